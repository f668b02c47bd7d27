// Fuzz target: the line compression of asynchronous responses. The first
// input byte picks the mode: even, the rest is a compressed stream to decode
// (never past its end, lines within their buffer); odd, the rest is text
// whose lines are compressed and decoded again, which must give back exactly
// the lines that are not empty, in order (empty lines included in the
// history on both sides).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "rpc/ARPCompression.h"

namespace {

void decodeStream(uint8_t const *data, size_t size)
{
    ARPDecompressor d(data, static_cast<int>(size));
    std::vector<char> line(static_cast<size_t>(d.lineCapacityNeeded()));
    size_t total = 0;
    for (;;) {
        int n = d.getDecompressedLine(line.data(), static_cast<int>(line.size()));
        if (n <= 0)
            break;
        if (static_cast<size_t>(n) >= line.size() || line[static_cast<size_t>(n)] != '\0' ||
            std::strlen(line.data()) > static_cast<size_t>(n))
            __builtin_trap();
        total += static_cast<size_t>(n);
    }
    (void)total;
}

void roundTrip(uint8_t const *data, size_t size)
{
    // Lines of 7-bit characters without zero bytes, at most 255 long: what the
    // format carries.
    std::vector<std::string> lines(1);
    for (size_t i = 0; i < size && lines.size() < 400; ++i) {
        unsigned char c = data[i] & 0x7F;
        if (c == '\n') {
            lines.emplace_back();
            continue;
        }
        if (lines.back().size() < 255)
            lines.back().push_back(static_cast<char>(c == 0 ? 1 : c));
    }
    std::vector<unsigned char> out(lines.size() * 260 + 260);
    ARPCompressor z(out.data(), static_cast<int>(out.size()));
    std::vector<std::string> want;
    for (std::string const &l : lines) {
        std::vector<char> buf(l.begin(), l.end());
        buf.push_back('\0');
        if (z.compressLine(buf.data()) != 0)
            __builtin_trap();
        if (!l.empty())
            want.push_back(l);
    }
    ARPDecompressor d(out.data(), z.getCompressorOlen());
    std::vector<char> line(static_cast<size_t>(d.lineCapacityNeeded()));
    std::vector<std::string> got;
    for (;;) {
        int n = d.getDecompressedLine(line.data(), static_cast<int>(line.size()));
        if (n < 0)
            __builtin_trap();
        if (n == 0)
            break;
        got.emplace_back(line.data(), static_cast<size_t>(n));
    }
    if (got != want)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    if (size < 1)
        return 0;
    if ((data[0] & 1) == 0)
        decodeStream(data + 1, size - 1);
    else
        roundTrip(data + 1, size - 1);
    return 0;
}
