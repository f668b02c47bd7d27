/*
 * Ties a connection handle to the client session it owns and runs switch calls over connections
 * borrowed from that session. createConxDescriptor fills the handle; holdConxDescriptor and
 * releaseConxDescriptor bracket its use, so that a destroy in between is put off until the last
 * hold goes. The invoke calls borrow a pooled connection, send one request and turn a transport
 * failure or a switch status into a single code. Statuses that may mean a segmented fabric first
 * pass through a check installed at run time.
 */
#include "switchcalls/ConxUtil.h"

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>

#include "foundation/ProtocolDescriptor.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "connection/ClientSession.h"
#include "rpc/remapi_xdr_bounds.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

namespace {

// Guards the holds and the closing mark of every handle.
std::mutex g_holdsMutex;

// Read without g_holdsMutex by clientOf, hence the acquire load, which pairs with the release
// store in destroyConxDescriptor.
bool isClosing(_CONX_DESCRIPTOR const* handle) { return __atomic_load_n(&handle->closing, __ATOMIC_ACQUIRE) != 0; }

// The handle owns its session, so both end here. The callers run this after leaving g_holdsMutex,
// so deleting a session does not keep other handles' holds waiting.
void destroyNow(_CONX_DESCRIPTOR* handle) {
    delete handle->clientSession;
    handle->clientSession = nullptr;
    handle->rpcHandle = nullptr;
    handle->session = nullptr;
    freeMemoryObject(handle);
}

ClientSession* clientOf(_CONX_DESCRIPTOR* handle) {
    if (handle == nullptr || handle->clientSession == nullptr || isClosing(handle))
        throw ConnectionException("Error session closed.", -222);
    return handle->clientSession;
}

// The connection the session lent, or what its absence means: -4 when the
// session still has its connection and another call kept it longer than
// this one's budget for the switch allowed (the session stays usable), -222
// when the session has none left.
Fabric_Connection_Impl_RPC* heldOrThrow(ClientSession* session, Fabric_Connection_Impl_RPC* c) {
    if (c != nullptr)
        return c;
    if (session->hasConnection())
        throw ConnectionException("The session's connection did not come back in time.", -4);
    throw ConnectionException("Error session closed.", -222);
}

}  // namespace

_CONX_DESCRIPTOR* ConxUtil::createConxDescriptor(ClientSession* clientSession, WWNAddress const* knownFabric) {
    if (clientSession == nullptr)
        throw ConnectionException("Error session closed.", -222);
    // Sessions judge segmentation through the fabric-version probe, which
    // runs over these switch calls.
    installSwitchCallVersionProbe();
    void* block = tnxlibMemAlloc(2, 1);
    if (block == nullptr)
        throw ConnectionException("Unable to allocate memory.", -10024);
    _CONX_DESCRIPTOR* handle = static_cast<_CONX_DESCRIPTOR*>(block);
    // Clearing also starts holds and closing at 0, the state of an open handle nobody holds.
    std::memset(handle, 0, sizeof *handle);
    Fabric_Connection_Impl_RPC* c = clientSession->getPrimaryConnection();
    if (c == nullptr) {
        // Only the block is freed on a failure: the session passes to the handle when creation
        // succeeds, and until then it stays the caller's.
        freeMemoryObject(handle);
        throw ConnectionException("Error session closed.", -222);
    }
    try {
        handle->rpcHandle = c->getHandle();
        handle->accessLevel = c->getAccessLevel();
        handle->clientSession = clientSession;
        c->setConx_Descriptor(handle);
        if (knownFabric != nullptr)
            knownFabric->copyDataArray(handle->fabricWWN);
        else
            c->getFabricWWNAddress().copyDataArray(handle->fabricWWN);
        c->getProxyWWNAddress().copyDataArray(handle->switchWWN);
    } catch (...) {
        // The connection must forget the handle before the block is freed, or it would go back to
        // the session pointing to freed memory.
        c->setConx_Descriptor(nullptr);
        clientSession->returnConnection(c);
        freeMemoryObject(handle);
        throw;
    }
    // The connection goes back at once; later calls borrow one again through the session.
    clientSession->returnConnection(c);
    return handle;
}

void ConxUtil::destroyConxDescriptor(_CONX_DESCRIPTOR* handle) {
    if (handle == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(g_holdsMutex);
        // With calls still holding the handle, it is only marked. For example, with two holds the
        // mark is set here, the first release leaves one hold, and the second reaches 0 and
        // destroys the handle.
        if (handle->holds > 0) {
            handle->session = nullptr;
            __atomic_store_n(&handle->closing, 1u, __ATOMIC_RELEASE);
            return;
        }
    }
    destroyNow(handle);
}

void ConxUtil::holdConxDescriptor(_CONX_DESCRIPTOR* handle) {
    if (handle == nullptr)
        throw ConnectionException("Error session closed.", -222);
    std::lock_guard<std::mutex> hold(g_holdsMutex);
    // Tested under the mutex that also covers the marking, so no hold can be added once the handle
    // is marked as closing.
    if (handle->clientSession == nullptr || isClosing(handle))
        throw ConnectionException("Error session closed.", -222);
    ++handle->holds;
}

void ConxUtil::releaseConxDescriptor(_CONX_DESCRIPTOR* handle) {
    if (handle == nullptr)
        return;
    {
        std::lock_guard<std::mutex> hold(g_holdsMutex);
        if (handle->holds > 0)
            --handle->holds;
        // Both conditions are needed: a handle without holds stays alive until someone asks for
        // its destruction.
        if (handle->holds > 0 || !isClosing(handle))
            return;
    }
    destroyNow(handle);
}

Fabric_Connection_Impl_RPC* ConxUtil::getPrimaryRPCConn(_CONX_DESCRIPTOR* handle) {
    ClientSession* session = clientOf(handle);
    return heldOrThrow(session, session->getPrimaryConnection());
}

Fabric_Connection_Impl_RPC* ConxUtil::tryPrimaryRPCConn(_CONX_DESCRIPTOR* handle) {
    // Throws for a closed session like the other getters, but hands on the session's answer as it
    // is, without heldOrThrow.
    return clientOf(handle)->tryPrimaryConnection();
}

Fabric_Connection_Impl_RPC* ConxUtil::getPrimaryRPCConn_NonConst(_CONX_DESCRIPTOR* handle) {
    return getPrimaryRPCConn(handle);
}

Fabric_Connection_Impl_RPC* ConxUtil::getPooledRPCConn(_CONX_DESCRIPTOR* handle) {
    ClientSession* session = clientOf(handle);
    return heldOrThrow(session, session->getPooledRPCConnection());
}

Fabric_Connection_Ifc* ConxUtil::getHTTPConn(_CONX_DESCRIPTOR* handle) {
    ClientSession* cs = clientOf(handle);
    return cs->getPooledConnection(ProtocolDescriptor::createProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_HTTP(),
                                                                               ProtocolDescriptor::INT_TYPE_HTTP()));
}

void ConxUtil::returnRPCConn(Fabric_Connection_Impl_RPC const* connection, _CONX_DESCRIPTOR* handle) {
    returnAnyConn(connection, handle);
}

void ConxUtil::returnHTTPConn(Fabric_Connection_Ifc const* connection, _CONX_DESCRIPTOR* handle) {
    returnAnyConn(connection, handle);
}

void ConxUtil::returnAnyConn(Fabric_Connection_Ifc const* connection, _CONX_DESCRIPTOR* handle) {
    // Does not go through clientOf, which throws once the handle is closing: a call that still
    // holds the handle must be able to give its connection back.
    if (handle == nullptr || handle->clientSession == nullptr || connection == nullptr)
        return;
    handle->clientSession->returnConnection(connection);
}

unsigned char* conxGetSwitchName(_CONX_DESCRIPTOR* handle) {
    static unsigned char const zero[8] = {0, 0, 0, 0, 0, 0, 0, 0};
    // A switch name of eight zero bytes, as the clearing in createConxDescriptor leaves it, counts
    // as no name. Otherwise the answer points into the handle and is valid only as long as the
    // handle.
    if (handle == nullptr || wwncmp(handle->switchWWN, zero) == 0)
        return nullptr;
    return handle->switchWWN;
}

unsigned char* conxGetFabricName(_CONX_DESCRIPTOR* handle) {
    return handle == nullptr ? nullptr : handle->fabricWWN;
}

namespace {

// Only a procedure the remote program does not offer is told apart; every other transport failure
// gives the same code.
int rpcFailure(clnt_stat status) { return status == RPC_PROCUNAVAIL ? SWC_ERR_NOT_SUPPORTED : SWC_ERR_RPC_FAILED; }

// Runs call(connection) on a pooled connection of the handle's session: 0, or
// the code of a missing connection or a failed transport.
template <class Call>
int callPooled(_CONX_DESCRIPTOR* handle, Call call) {
    clnt_stat st;
    // The status is read only after a true answer, since without a connection no call has set it.
    if (!callOnBorrowed(handle, false, &st, call))
        return SWC_ERR_NO_CONNECTION;
    return st == RPC_SUCCESS ? 0 : rpcFailure(st);
}

// The code a switch status other than 0 reports; the result is freed.
int failedStatus(_CONX_DESCRIPTOR* handle, int status, xdrproc_t freeResult, void* result) {
    int code = SwitchCallUtil::getSegAssertedErrCode(handle, status);
    xdr_free(freeResult, static_cast<char*>(result));
    return code;
}

}  // namespace

BorrowedRPCConn::BorrowedRPCConn(_CONX_DESCRIPTOR* handle, bool primary) : handle_(handle) {
    try {
        // A failure to borrow becomes a null connection instead of an exception, so the difference
        // between -4 and -222 is lost here.
        conn_ = primary ? ConxUtil::getPrimaryRPCConn(handle) : ConxUtil::getPooledRPCConn(handle);
    } catch (...) {
        conn_ = nullptr;
    }
}

void BorrowedRPCConn::giveBack() {
    if (conn_ != nullptr)
        ConxUtil::returnRPCConn(conn_, handle_);
    // Cleared so that a second giveBack returns nothing twice.
    conn_ = nullptr;
}

int SwitchCallUtil::invokeMgmtServer(_CONX_DESCRIPTOR* handle, ms_req_arg* request, ms_result* result) {
    if (request == nullptr || result == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    int rc = callPooled(handle, [&](Fabric_Connection_Impl_RPC* c) { return c->rmgmt_svr_request_1(request, result); });
    if (rc != 0)
        return rc;
    // On 0 the result stays allocated for the caller to free; a nonzero status frees it in
    // failedStatus.
    if (result->status == 0)
        return 0;
    return failedStatus(handle, result->status, reinterpret_cast<xdrproc_t>(xdr_ms_result), result);
}

int SwitchCallUtil::invokeLogRequest(_CONX_DESCRIPTOR* handle, log_get_req_t* request, log_get_res_t* result) {
    if (request == nullptr || result == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    int rc = callPooled(handle, [&](Fabric_Connection_Impl_RPC* c) { return c->log_get_1(request, result); });
    if (rc != 0)
        return rc;
    if (*result == 0)
        return 0;
    return failedStatus(handle, *result, reinterpret_cast<xdrproc_t>(xdr_log_get_res_t), result);
}

// Wraps the request, encoded into a byte buffer, as the payload of a second request, and decodes
// the answer from that reply's payload. The answer must be cleared beforehand, because decoding
// allocates only where it finds null pointers and otherwise writes to the storage they name.
int SwitchCallUtil::invokeFCMgmtServer(_CONX_DESCRIPTOR* handle, char* wwn, int n, fc_ng2_req_arg* request,
                                       fc_ng2_res_arg* answer) {
    if (wwn == nullptr || request == nullptr || answer == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    ms2_req_arg req;
    ms2_result res;
    std::memset(&req, 0, sizeof req);
    std::memset(&res, 0, sizeof res);
    std::unique_ptr<char, void (*)(void*)> buffer(static_cast<char*>(std::malloc(FC_REQUEST_BUFFER)), std::free);
    if (!buffer)
        return SWC_ERR_NO_MEMORY;
    XDR enc;
    xdrmem_create(&enc, buffer.get(), FC_REQUEST_BUFFER, XDR_ENCODE);
    bool encoded = xdr_fc_ng2_req_arg(&enc, request);
    // The position after encoding is the payload's length: a request that encodes to 24 bytes
    // sends 24, not the whole buffer. One that does not fit in FC_REQUEST_BUFFER fails to encode
    // and ends as a bad argument.
    unsigned int length = xdr_getpos(&enc);
    xdr_destroy(&enc);
    if (!encoded)
        return SWC_ERR_BAD_ARGUMENT;
    req.first_word = 1;
    req.dest.kind = DEST_BY_WWN;
    std::memcpy(req.dest.destAddress_u.wwn, wwn, 8);
    req.value = n;
    req.payload.payload_len = length;
    // Borrowed, not copied: the buffer has to live until the call returns, and req is never passed
    // to xdr_free.
    req.payload.payload_val = buffer.get();
    int rc = callPooled(handle, [&](Fabric_Connection_Impl_RPC* c) { return c->rmgmt_svr_request2_1(&req, &res); });
    buffer.reset();
    if (rc != 0)
        return rc;
    if (res.status != 0)
        return failedStatus(handle, res.status, reinterpret_cast<xdrproc_t>(xdr_ms2_result), &res);
    XDR dec;
    xdrmem_create(&dec, res.payload.payload_val, res.payload.payload_len, XDR_DECODE);
    // The payload is part of the reply: decoded within a budget of its own.
    bool decoded = orv_xdr_decode_reply(reinterpret_cast<xdrproc_t>(xdr_fc_ng2_res_arg), &dec, answer);
    xdr_destroy(&dec);
    // The reply can go before the answer is used, since decoding copied the variable-length fields
    // into memory of their own.
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms2_result), reinterpret_cast<char*>(&res));
    if (!decoded) {
        // A decoding that fails part way leaves the pieces already allocated in the answer.
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_fc_ng2_res_arg), reinterpret_cast<char*>(answer));
        return SWC_ERR_NO_MEMORY;
    }
    return 0;
}

namespace {
std::atomic<SwitchCallUtil::SegmentationCheck> g_segmentationCheck{nullptr};
// Set while this thread runs the segmentation check: the switch calls the
// check makes report their own codes instead of starting it again.
thread_local bool t_inSegmentationCheck = false;
}  // namespace

void SwitchCallUtil::setSegmentationCheck(SegmentationCheck check) { g_segmentationCheck = check; }

int SwitchCallUtil::getSegAssertedErrCode(_CONX_DESCRIPTOR* handle, int code) {
    int translated = errTranslation(code);
    // The translation only decides whether to run the check. A code that translates to none of
    // these four comes back untranslated; one that translates to -86 gives whatever the check
    // answers for -86.
    if (translated != -86 && translated != -14 && translated != -21 && translated != -56)
        return code;
    // Loaded once, so the pointer tested is the one called even if setSegmentationCheck runs
    // meanwhile.
    SegmentationCheck check = g_segmentationCheck;
    if (check == nullptr || t_inSegmentationCheck)
        return code;
    t_inSegmentationCheck = true;
    // Clears the mark when the check throws as well; a mark left set would turn the check off for
    // the rest of this thread's life.
    struct Reset {
        ~Reset() { t_inSegmentationCheck = false; }
    } reset;
    return check(handle, translated);
}
