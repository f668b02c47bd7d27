/*
 * Carries a request from preparation to a checked reply. startRequest clears the request and sets
 * its command, then msRequest, mpsRequest or passThroughCall clears the reply, runs the matching
 * request core and compares the reply's command with the expected one. After a 0 the reply's
 * memory belongs to the caller until releaseReply or releaseAnswer; after any other code the
 * caller has nothing to release.
 */
#include "switchcalls/CallHelpers.h"

#include <cstring>

#include "switchcalls/ConxUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

namespace {

template <class Res>
void release(xdrproc_t proc, Res* reply) {
    // Frees only what the reply points to, not the reply itself, which may be on the caller's
    // stack; the clearing that follows leaves no pointer to freed memory.
    xdr_free(proc, reinterpret_cast<char*>(reply));
    std::memset(reply, 0, sizeof *reply);
}

// The request core, then the check of the reply's command.
template <class Req, class Res, class Core>
int serverRequest(_CONX_DESCRIPTOR* handle, Req* request, Res* reply, int arm, Core core) {
    if (handle == nullptr || request == nullptr || reply == nullptr) return SWC_ERR_BAD_ARGUMENT;
    std::memset(reply, 0, sizeof *reply);
    int rc = core(handle, request, reply);
    if (rc != 0) return rc;
    // The body is a union chosen by the code, so reading it under another command would misread
    // its memory. With arm 5, a reply of code 7 is released and refused; a negative arm skips the
    // test.
    if (arm >= 0 && static_cast<int>(reply->resp.code) != arm) {
        releaseReply(reply);
        return SWC_ERR_NO_MEMORY;
    }
    return 0;
}

}  // namespace

void startRequest(ms_req_arg* request, ms_cmd_code code) {
    std::memset(request, 0, sizeof *request);
    request->code = code;
}

void startRequest(mps_req_arg* request, mps_cmd_code code) {
    std::memset(request, 0, sizeof *request);
    request->code = code;
}

void startRequest(fc_ng2_req_arg* request, fc_ng2_cmd_code code) {
    std::memset(request, 0, sizeof *request);
    request->code = code;
}

int msRequest(_CONX_DESCRIPTOR* handle, ms_req_arg* request, ms_result* reply, int arm) {
    return serverRequest(handle, request, reply, arm, MSSvrRequest);
}

int mpsRequest(_CONX_DESCRIPTOR* handle, mps_req_arg* request, mps_result* reply, int arm) {
    return serverRequest(handle, request, reply, arm, MPSSvrCall);
}

void releaseReply(ms_result* reply) { release(reinterpret_cast<xdrproc_t>(xdr_ms_result), reply); }
void releaseReply(mps_result* reply) { release(reinterpret_cast<xdrproc_t>(xdr_mps_result), reply); }

int msCommand(_CONX_DESCRIPTOR* handle, ms_req_arg* request) {
    ms_result reply;
    int rc = msRequest(handle, request, &reply, -1);
    if (rc == 0) releaseReply(&reply);
    return rc;
}

int mpsCommand(_CONX_DESCRIPTOR* handle, mps_req_arg* request) {
    mps_result reply;
    int rc = mpsRequest(handle, request, &reply, -1);
    if (rc == 0) releaseReply(&reply);
    return rc;
}

int passThroughCall(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int word, fc_ng2_req_arg* request,
                    fc_ng2_res_arg* answer, bool checkRpcHandle) {
    if (handle == nullptr || wwn == nullptr || request == nullptr || answer == nullptr ||
        (checkRpcHandle && handle->rpcHandle == nullptr))
        return SWC_ERR_BAD_ARGUMENT;
    std::memset(answer, 0, sizeof *answer);
    // A failing call leaves nothing in the answer to free: invokeFCMgmtServer itself frees one it
    // could decode only in part.
    int rc = SwitchCallUtil::invokeFCMgmtServer(handle, reinterpret_cast<char*>(wwn), word, request, answer);
    if (rc != 0) return rc;
    if (answer->code != request->code) {
        releaseAnswer(answer);
        return SWC_ERR_NO_MEMORY;
    }
    return 0;
}

void releaseAnswer(fc_ng2_res_arg* answer) { release(reinterpret_cast<xdrproc_t>(xdr_fc_ng2_res_arg), answer); }

bool breaksStructure(char const* text, char const* separators) {
    if (text == nullptr) return false;
    // Line breaks count even when separators is null.
    if (std::strpbrk(text, "\r\n") != nullptr) return true;
    return separators != nullptr && std::strpbrk(text, separators) != nullptr;
}

char* textBlock(char const* bytes, size_t n) {
    char* block = static_cast<char*>(tnxlibMemAlloc(1, static_cast<unsigned>(n + 1)));
    if (block == nullptr) return nullptr;
    // With n of 0 the bytes are not read, and the block holds just the NUL.
    if (n > 0) std::memcpy(block, bytes, n);
    block[n] = '\0';
    return block;
}
