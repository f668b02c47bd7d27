#include "foundation/StringUtil.h"

#include <cstdio>
#include <cstring>

VestrelString StringUtil::itos_vstl(int value)
{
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
    if (text == nullptr && *state == nullptr)
        return nullptr;
    return strtok_r(text, delimiters, state);
}
