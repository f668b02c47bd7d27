// Fuzz target: the name server's answers. The input is a reply of the
// name-server procedure, decoded as the remote call decodes it (within one
// memory budget); its value is then made into the typed block the query of
// the answer's command hands out, walked and freed, so the sanitizers see any
// read or write outside the decoded lists.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "rpc/remapi_xdr_bounds.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/TypedBlocks.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    orv_xdr_set_decode_limit(64 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    static char empty[4];
    ns_result res;
    std::memset(&res, 0, sizeof res);
    XDR x;
    xdrmem_create(&x, size > 0 ? (char*)data : empty, static_cast<u_int>(size), XDR_DECODE);
    bool const decoded = orv_xdr_decode_reply(reinterpret_cast<xdrproc_t>(xdr_ns_result), &x, &res);
    xdr_destroy(&x);
    if (decoded) {
        void* block = nullptr;
        int const code = static_cast<int>(res.resp.cmd);
        if (nsAnswerBlock(code, res.resp, &block) == 0 && block != nullptr) {
            if (code == NS_GET_ALL_ENTRIES) {
                // The table as snsGetNsAll hands it out: a count, then the entries.
                int32_t count = 0;
                std::memcpy(&count, block, sizeof count);
                if (count < 0 || static_cast<u_int>(count) != res.resp.ns_resp_res_u.all_entries.all_entries_len)
                    __builtin_trap();
                auto const* entries = reinterpret_cast<snsSimpleEntryStruct const*>(static_cast<char*>(block) + 4);
                unsigned sum = 0;
                for (int32_t i = 0; i < count; ++i) sum += entries[i].port_id[0];
                (void)sum;
            }
            freeMemoryObject(block);
        }
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ns_result), reinterpret_cast<char*>(&res));
    if (orv_xdr_budget_left() != orv_xdr_decode_limit()) __builtin_trap();  // a budget left open
    return 0;
}
