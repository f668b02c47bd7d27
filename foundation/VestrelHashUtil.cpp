/*
 * Hashes runs of bytes with wrapping 32-bit arithmetic: "ab" gives 97 * 5 + 98 = 583.
 */
#include "foundation/VestrelHashUtil.h"

#include <cstring>

uint32_t VestrelHashUtil::hashNChars(char const *chars, unsigned int count)
{
    uint32_t h = 0;
    if (chars == nullptr)
        return h;
    // The casts fix the sign whatever the platform's char is: byte 0xFF adds -1 here but 255 in
    // hashNUChars.
    for (unsigned int i = 0; i < count; ++i)
        h = h * 5u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(chars[i])));
    return h;
}

uint32_t VestrelHashUtil::hashNUChars(unsigned char const *bytes, unsigned int count)
{
    uint32_t h = 0;
    if (bytes == nullptr)
        return h;
    for (unsigned int i = 0; i < count; ++i)
        h = h * 5u + bytes[i];
    return h;
}

uint32_t VestrelHashUtil::hashVestrelString(std::string const &text)
{
    return hashChars(text.c_str());
}

uint32_t VestrelHashUtil::hashChars(char const *text)
{
    if (text == nullptr)
        return 0;
    return hashNChars(text, static_cast<unsigned int>(std::strlen(text)));
}
