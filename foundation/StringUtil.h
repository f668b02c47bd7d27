// Integer and truth-value conversions to VestrelString, and the re-entrant tokenizer.
#ifndef FOUNDATION_STRINGUTIL_H
#define FOUNDATION_STRINGUTIL_H

#include "foundation/VestrelString.h"

class StringUtil {
public:
    static VestrelString itos_vstl(int value);     // "%i"
    static VestrelString btos_vstl(bool value);    // "true" / "false"
    // Standard re-entrant tokenizer: first call passes the text, later calls null
    // and the same state. Writes NULs into the text.
    static char *strtok_vstl(char *text, char const *delimiters, char **state);
};

#endif
