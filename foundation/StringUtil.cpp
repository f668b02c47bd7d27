/*
 * Stateless text helpers; the tokenizer's position lives in the caller's state pointer.
 */
#include "foundation/StringUtil.h"

#include <cstdio>
#include <cstring>

VestrelString StringUtil::itos_vstl(int value)
{
    // The longest int, -2147483648, takes 11 characters and the NUL.
    char buf[16];
    std::snprintf(buf, sizeof buf, "%i", value);
    return VestrelString(buf);
}

VestrelString StringUtil::btos_vstl(bool value)
{
    return VestrelString(value ? "true" : "false");
}

char *StringUtil::strtok_vstl(char *text, char const *delimiters, char **state)
{
    if (delimiters == nullptr || state == nullptr)
        return nullptr;
    // Null text means "continue", which needs a position saved by an earlier call.
    if (text == nullptr && *state == nullptr)
        return nullptr;
    return strtok_r(text, delimiters, state);
}

int StringUtil::hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

size_t StringUtil::boundedLength(char const *text, size_t maxChars)
{
    size_t n = 0;
    // The bound is tested first, so text[maxChars] is never read.
    while (n < maxChars && text[n] != '\0')
        ++n;
    return n;
}

// Length 0 gives true; a NUL within the length gives false, being below 0x20.
bool StringUtil::printableAscii(char const *text, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        unsigned char const c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 || c > 0x7e)
            return false;
    }
    return true;
}
