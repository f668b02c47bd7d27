// Fuzz target: Base64. The input is decoded as text (within the room
// Base64DecodeBufSize promises), and encoded and decoded again, which must
// give it back unchanged.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "foundation/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const *data, size_t size)
{
    if (size == 0)
        return 0;
    uint32_t n = static_cast<uint32_t>(size);

    std::vector<unsigned char> decoded(Base64DecodeBufSize(n));
    uint32_t decodedLength = 0;
    if (Base64Decode(reinterpret_cast<char const *>(data), decoded.data(), n, &decodedLength) == 0 &&
        decodedLength >= decoded.size())
        __builtin_trap();

    std::vector<char> text(Base64EncodeBufSize(n));
    uint32_t textLength = 0;
    if (Base64Encode(data, text.data(), n, &textLength) != 0 || textLength >= text.size() ||
        text[textLength] != '\0' || textLength % 4 != 0)
        __builtin_trap();
    std::vector<unsigned char> back(Base64DecodeBufSize(textLength));
    uint32_t backLength = 0;
    if (Base64Decode(text.data(), back.data(), textLength, &backLength) != 0 || backLength != n ||
        std::memcmp(back.data(), data, n) != 0)
        __builtin_trap();
    return 0;
}
