/*
 * Sends one pass-through request through the request core and accepts the answer only if it
 * carries the request's own command code. releaseAnswer frees what was decoded, and
 * breaksStructure looks for characters that would split a switch-side text.
 */
#include "switchcalls/PassThrough.h"

#include <cstring>

#include "switchcalls/ConxUtil.h"

int passThroughCall(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int word, fc_ng2_req_arg* request,
                    fc_ng2_res_arg* answer, bool checkRpcHandle) {
    if (handle == nullptr || wwn == nullptr || request == nullptr || answer == nullptr ||
        (checkRpcHandle && handle->rpcHandle == nullptr))
        return SWC_ERR_BAD_ARGUMENT;
    // Zeroed first, because the XDR decoder allocates where it finds null pointers and writes
    // through any others.
    std::memset(answer, 0, sizeof *answer);
    int rc = SwitchCallUtil::invokeFCMgmtServer(handle, reinterpret_cast<char*>(wwn), word, request, answer);
    if (rc != 0) return rc;
    if (answer->code != request->code) {
        releaseAnswer(answer);
        return SWC_ERR_NO_MEMORY;
    }
    return 0;
}

void releaseAnswer(fc_ng2_res_arg* answer) {
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_fc_ng2_res_arg), reinterpret_cast<char*>(answer));
    // Zeroed so that a second release finds no freed pointers.
    std::memset(answer, 0, sizeof *answer);
}

bool breaksStructure(char const* text, char const* separators) {
    if (text == nullptr) return false;
    if (std::strpbrk(text, "\r\n") != nullptr) return true;
    return separators != nullptr && std::strpbrk(text, separators) != nullptr;
}
