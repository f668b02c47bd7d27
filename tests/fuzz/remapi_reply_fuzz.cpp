// Fuzz target: replies of the switch RPC program. The first input byte picks
// the result kind, the rest is the reply, decoded the way a remote call
// decodes it (within one memory budget) and released with xdr_free, so the
// sanitizers see any overrun or leak in decoding or freeing.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "rpc/remapi_xdr_bounds.h"
#include "tests/rpc/remapi_samples.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // A small budget, so that inputs of a few kilobytes can reach it.
    orv_xdr_set_decode_limit(64 * 1024);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    static const std::vector<xdrtest::Sample> samples = xdrtest::replySamples();
    if (size < 1)
        return 0;
    xdrtest::Sample const &s = samples[data[0] % samples.size()];
    std::vector<char> rec(s.recSize, 0);
    XDR x;
    static char empty[4];
    xdrmem_create(&x, size > 1 ? (char *)data + 1 : empty, u_int(size - 1), XDR_DECODE);
    orv_xdr_decode_reply(s.proc, &x, rec.data());
    xdr_destroy(&x);
    xdr_free(s.proc, rec.data());
    if (orv_xdr_budget_left() != orv_xdr_decode_limit())
        __builtin_trap();   // a budget left open
    return 0;
}
