/*
 * Carries one management-server exchange and owns its decoded answer, and supplies the copy
 * helpers that move answer data into blocks which outlive it. The constructor sets the command,
 * the caller fills the request, and one of the sending methods fetches the answer. A flag records
 * whether an answer is held, so it is freed once, by the next send, an explicit release or the
 * destructor.
 */
#include "switchcalls/MsCall.h"

#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

MsCall::MsCall(int code) {
    std::memset(&req, 0, sizeof req);
    std::memset(&res, 0, sizeof res);
    req.code = static_cast<ms_cmd_code>(code);
}

int MsCall::send(_CONX_DESCRIPTOR* handle, ReplyElementVisitor* visitor) {
    // The earlier answer goes first, as the memset below would lose its pointers. The zeroed
    // record then makes decoding allocate afresh.
    release();
    std::memset(&res, 0, sizeof res);
    int rc = MSSvrRequestVisited(handle, &req, &res, visitor);
    held_ = rc == 0;
    return rc;
}

int MsCall::read(_CONX_DESCRIPTOR* handle, ReplyElementVisitor* visitor) {
    int rc = send(handle, visitor);
    if (rc != 0)
        return rc;
    // The code selects the union arm that was decoded, so reading another arm would misinterpret
    // its bytes.
    if (res.resp.code != req.code) {
        setLastErrorString("MSSvrRequest answer of another command");
        release();
        return SWC_ERR_NO_MEMORY;
    }
    return 0;
}

int MsCall::sendOn(Fabric_Connection_Impl_RPC* connection) {
    release();
    std::memset(&res, 0, sizeof res);
    if (connection == nullptr)
        return SWC_ERR_NO_CONNECTION;
    if (connection->rmgmt_svr_request_1(&req, &res) != RPC_SUCCESS) {
        setLastErrorString("MSSvrRequest call failed");
        return SWC_ERR_RPC_FAILED;
    }
    // Held even if the switch reports a failure, since the caller still reads the status from it.
    held_ = true;
    return 0;
}

void MsCall::release() {
    if (held_)
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(&res));
    held_ = false;
}

void freeBlock(void* block) {
    if (block != nullptr)
        freeMemoryObject(block);
}

void* copyToBlock(void const* from, size_t bytes) {
    if (bytes == 0 || bytes > UINT32_MAX)
        return nullptr;
    void* block = tnxlibMemAlloc(1, static_cast<unsigned>(bytes));
    if (block != nullptr) {
        if (from != nullptr)
            std::memcpy(block, from, bytes);
        else
            std::memset(block, 0, bytes);
    }
    return block;
}

bool copyListToBlock(uint32_t count, void const* from, size_t elemSize, void** to) {
    *to = nullptr;
    if (count == 0 || from == nullptr || elemSize == 0)
        return true;
    // The product is taken in 64 bits: 268435456 elements of 16 bytes make 4294967296, one more
    // than the limit, and are refused instead of wrapping to 0.
    if (static_cast<uint64_t>(count) * elemSize > UINT32_MAX)
        return false;
    *to = copyToBlock(from, static_cast<size_t>(count) * elemSize);
    return *to != nullptr;
}

void copyTextField(char* field, size_t size, char const* text) {
    std::memset(field, 0, size);
    if (text == nullptr)
        return;
    size_t n = 0;
    // A text that fills the field gets no terminator: "abcdef" in a field of 4 is stored as
    // "abcd".
    while (n < size && text[n] != '\0')
        ++n;
    std::memcpy(field, text, n);
}
