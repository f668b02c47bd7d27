// libFuzzer target for the reply decoders of the switch RPC program.
// The first input byte picks the result kind, the rest is the reply; each
// decoded record is released with xdr_free, so the sanitizers see any
// overrun or leak in decoding or freeing.
//
// Build with clang, the library instrumented for coverage:
//   cmake -S . -B build-fuzz -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DORV_SANITIZE=ON \
//         -DCMAKE_C_FLAGS=-fsanitize=fuzzer-no-link -DCMAKE_CXX_FLAGS=-fsanitize=fuzzer-no-link
//   cmake --build build-fuzz --target remapi_reply_fuzz
//   build-fuzz/tests/rpc/fuzz/remapi_reply_fuzz -max_total_time=120 corpus/
#include <cstddef>
#include <cstdint>
#include <vector>

#include "tests/rpc/remapi_samples.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<xdrtest::Sample> samples = xdrtest::replySamples();
    if (size < 1) return 0;
    const xdrtest::Sample& s = samples[data[0] % samples.size()];
    std::vector<char> rec(s.recSize, 0);
    XDR x;
    xdrmem_create(&x, (char*)data + 1, u_int(size - 1), XDR_DECODE);
    s.proc(&x, rec.data());
    xdr_destroy(&x);
    xdr_free(s.proc, rec.data());
    return 0;
}
