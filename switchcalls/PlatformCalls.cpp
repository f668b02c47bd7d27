/*
 * Turns each management-server call into one MsCall: the arguments are checked, the key goes into
 * the request's union arm, and send or read brings the result. Reads copy the part of the answer
 * they want into a typed block and hand it out last, so a failed read leaves null in *out.
 * RtrapSvrRequest goes another way: it borrows a pooled connection, calls the trap server directly
 * and returns the status found in the reply.
 */
#include "switchcalls/PlatformCalls.h"

#include <cstring>

#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/MsCall.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

namespace {

const int DEVICE_BLOCK = 256;

// Traces entry on construction and exit through done, which passes the code on unchanged. The exit
// line appears only for 0, so a call that fails or returns early leaves just its entry line in the
// trace.
struct Traced {
    explicit Traced(char const* method) : method(method) { switchCallTrace("Entering ", method); }
    int done(int rc) {
        if (rc == 0)
            switchCallTrace("Exiting ", method);
        return rc;
    }
    char const* method;
};

// Stands first in each reader's argument test: || goes left to right, so *out is already null when
// the handle or key is then refused.
template <class T>
bool startRead(T** out) {
    if (out == nullptr)
        return false;
    *out = nullptr;
    return true;
}

// A block of 'size' bytes, zeroed.
void* zeroBlock(size_t size) { return copyToBlock(nullptr, size); }

int clearCounters(char const* method, _CONX_DESCRIPTOR* handle, int code, int operation,
                  unsigned char const* port) {
    Traced t(method);
    if (handle == nullptr || port == nullptr || operation != 1)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(code);
    // The two clear commands use different union arms: the statistics request carries the
    // operation in pstats.value, the error request in perrs.port_index, the field in which
    // portGetPerrs sends an index.
    if (code == MS_PORT_SET_PSTATS) {
        std::memcpy(call.arm().pstats.wwn, port, 8);
        call.arm().pstats.value = operation;
    } else {
        std::memcpy(call.arm().perrs.wwn, port, 8);
        call.arm().perrs.port_index = operation;
    }
    return t.done(call.send(handle));
}

int device(char const* method, _CONX_DESCRIPTOR* handle, int code, uint32_t value, unsigned char** out) {
    Traced t(method);
    if (!startRead(out) || handle == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(code);
    call.arm().device_index = value;
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    unsigned char* block = static_cast<unsigned char*>(zeroBlock(DEVICE_BLOCK));
    if (block == nullptr)
        return SWC_ERR_NO_MEMORY;
    if (code == MS_DEVICE_GET) {
        std::memcpy(block, call.answer().device_api1, sizeof(ms_gdevice_resp_api1));
    } else {
        unsigned char const* answer = reinterpret_cast<unsigned char const*>(call.answer().device);
        // The fifth byte gives the length to copy: 32 gives 36 bytes. The remainder keeps n
        // between 0 and 255, inside the 256-byte block; 252 gives 0 and 255 gives 3.
        size_t n = (static_cast<size_t>(answer[4]) + 4) % DEVICE_BLOCK;
        std::memcpy(block, answer, n);
    }
    *out = block;
    return t.done(0);
}

}  // namespace

extern "C" {

int platGetNameList(_CONX_DESCRIPTOR* handle, PlatNameList** out) {
    Traced t("platGetNameList");
    if (!startRead(out) || handle == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_PLAT_GET_NAME_LIST);
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    auto const& names = call.answer().plat_names;
    // A null list counts as empty whatever its length says, so the size and the copy below agree.
    u_int n = names.ms_plat_name_list_val == nullptr ? 0 : names.ms_plat_name_list_len;
    size_t size = sizeof(PlatNameList) + static_cast<size_t>(n) * sizeof(ms_plat_name);
    PlatNameList* block = static_cast<PlatNameList*>(zeroBlock(size));
    if (block == nullptr)
        return SWC_ERR_NO_MEMORY;
    block->count = static_cast<int32_t>(n);
    // With n = 0 this points just past the block's end, so callers must go by count and not test
    // names for null.
    block->names = reinterpret_cast<ms_plat_name*>(block + 1);
    if (n > 0)
        std::memcpy(block->names, names.ms_plat_name_list_val, static_cast<size_t>(n) * sizeof(ms_plat_name));
    *out = block;
    return t.done(0);
}

int platGetAttrib(_CONX_DESCRIPTOR* handle, ms_plat_name const* name, ms_plat_attrib** out) {
    Traced t("platGetAttrib");
    if (!startRead(out) || handle == nullptr || name == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_PLAT_GET_ATTRIB);
    call.arm().plat_name = *name;
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    ms_plat_attrib const& a = call.answer().plat_attrib;
    u_int na = a.mgmt_addrs.mgmt_addrs_val == nullptr ? 0 : a.mgmt_addrs.mgmt_addrs_len;
    u_int nn = a.node_names.node_names_val == nullptr ? 0 : a.node_names.node_names_len;
    size_t addrs = static_cast<size_t>(na) * sizeof(ms_ama_name);
    size_t nodes = static_cast<size_t>(nn) * sizeof(pwwn_t);
    // One allocation lets a single freeMemoryObject release record and lists together. With 2
    // addresses and 3 node names, the addresses start at sizeof(ms_plat_attrib) and the node names
    // 2 * sizeof(ms_ama_name) bytes after them.
    char* block = static_cast<char*>(zeroBlock(sizeof(ms_plat_attrib) + addrs + nodes));
    if (block == nullptr)
        return SWC_ERR_NO_MEMORY;
    ms_plat_attrib* copy = reinterpret_cast<ms_plat_attrib*>(block);
    *copy = a;
    // The assignment above also copied the answer's list pointers. They are replaced by pointers
    // into the block, or null for an empty list, so that the caller's record does not refer to the
    // reply.
    copy->mgmt_addrs.mgmt_addrs_len = na;
    copy->mgmt_addrs.mgmt_addrs_val = na > 0 ? reinterpret_cast<ms_ama_name*>(block + sizeof(ms_plat_attrib)) : nullptr;
    copy->node_names.node_names_len = nn;
    copy->node_names.node_names_val =
        nn > 0 ? reinterpret_cast<pwwn_t*>(block + sizeof(ms_plat_attrib) + addrs) : nullptr;
    if (na > 0)
        std::memcpy(copy->mgmt_addrs.mgmt_addrs_val, a.mgmt_addrs.mgmt_addrs_val, addrs);
    if (nn > 0)
        std::memcpy(copy->node_names.node_names_val, a.node_names.node_names_val, nodes);
    *out = copy;
    return t.done(0);
}

int platRegister(_CONX_DESCRIPTOR* handle, ms_plat_attrib const* record) {
    Traced t("platRegister");
    if (handle == nullptr || record == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // Checked before the request is built, as a length without an array would make the encoder
    // read through null.
    if ((record->mgmt_addrs.mgmt_addrs_len > 0 && record->mgmt_addrs.mgmt_addrs_val == nullptr) ||
        (record->node_names.node_names_len > 0 && record->node_names.node_names_val == nullptr))
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_PLAT_REGISTER);
    ms_plat_attrib& a = call.arm().plat_attrib;
    // A shallow copy: the lists stay the caller's and must remain valid until send returns.
    a = *record;
    if (a.mgmt_addrs.mgmt_addrs_len == 0)
        a.mgmt_addrs.mgmt_addrs_val = nullptr;
    if (a.node_names.node_names_len == 0)
        a.node_names.node_names_val = nullptr;
    return t.done(call.send(handle));
}

int platDeregister(_CONX_DESCRIPTOR* handle, ms_plat_name const* name) {
    Traced t("platDeregister");
    if (handle == nullptr || name == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_PLAT_DEREGISTER);
    call.arm().plat_name = *name;
    return t.done(call.send(handle));
}

int portGetPstats(_CONX_DESCRIPTOR* handle, unsigned char const* port, ms_resp_pstats** out) {
    Traced t("portGetPstats");
    if (!startRead(out) || handle == nullptr || port == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_PORT_GET_PSTATS);
    std::memcpy(call.arm().pstats.wwn, port, 8);
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    *out = static_cast<ms_resp_pstats*>(copyToBlock(&call.answer().pstats, sizeof(ms_resp_pstats)));
    return t.done(*out == nullptr ? SWC_ERR_NO_MEMORY : 0);
}

int portSetPstats(_CONX_DESCRIPTOR* handle, int operation, unsigned char const* port) {
    return clearCounters("portSetPstats", handle, MS_PORT_SET_PSTATS, operation, port);
}

int portGetPerrs(_CONX_DESCRIPTOR* handle, unsigned char const* port, int32_t portIndex, ms_resp_perrs** out) {
    Traced t("portGetPerrs");
    if (!startRead(out) || handle == nullptr || port == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // The index goes into the request in both cases, so the query by WWN carries -1 there.
    MsCall call(portIndex != -1 ? MS_PORT_GET_PERRS_INDEX : MS_PORT_GET_PERRS);
    std::memcpy(call.arm().perrs.wwn, port, 8);
    call.arm().perrs.port_index = portIndex;
    int rc = call.read(handle);
    if (rc != 0)
        return rc;
    *out = static_cast<ms_resp_perrs*>(copyToBlock(&call.answer().perrs, sizeof(ms_resp_perrs)));
    return t.done(*out == nullptr ? SWC_ERR_NO_MEMORY : 0);
}

int portSetPerrs(_CONX_DESCRIPTOR* handle, int operation, unsigned char const* port) {
    return clearCounters("portSetPerrs", handle, MS_PORT_SET_PERRS, operation, port);
}

int deviceGet(_CONX_DESCRIPTOR* handle, uint32_t value, unsigned char** out) {
    return device("deviceGet", handle, MS_DEVICE_GET, value, out);
}

int deviceGet2(_CONX_DESCRIPTOR* handle, uint32_t value, unsigned char** out) {
    return device("deviceGet2", handle, MS_DEVICE_GET2, value, out);
}

int RtrapSvrRequest(_CONX_DESCRIPTOR* handle, rtrap_req_arg* request, void*) {
    if (request == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    rtrap_result res;
    std::memset(&res, 0, sizeof res);
    clnt_stat st;
    // Two failures are kept apart: false here means the call had no connection, while st tells
    // whether the remote call itself went through.
    if (!callOnBorrowed(handle, false, &st,
                        [&](Fabric_Connection_Impl_RPC* c) { return c->rtrap_svr_request_1(request, &res); }))
        return SWC_ERR_NO_CONNECTION;
    if (st != RPC_SUCCESS) {
        setLastErrorString("RtrapSvrRequest call failed");
        return SWC_ERR_RPC_FAILED;
    }
    // The reply's message becomes the last error text even with status 0. Message and status are
    // both taken before xdr_free, which releases the memory the decoder allocated for the reply.
    setLastErrorString(res.msg);
    int status = res.status;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_rtrap_result), reinterpret_cast<char*>(&res));
    return status;
}

}  // extern "C"
