// Integer and truth-value conversions to VestrelString, the re-entrant tokenizer,
// and the small text scanning helpers shared by the parsers.
#ifndef FOUNDATION_STRINGUTIL_H
#define FOUNDATION_STRINGUTIL_H

#include <cstddef>

#include "foundation/VestrelString.h"

class StringUtil {
public:
    static VestrelString itos_vstl(int value);     // "%i"
    static VestrelString btos_vstl(bool value);    // "true" / "false"
    // Standard re-entrant tokenizer: first call passes the text, later calls null
    // and the same state. Writes NULs into the text.
    static char *strtok_vstl(char *text, char const *delimiters, char **state);
    // Value of one hexadecimal digit of either case; -1 for any other character.
    static int hexDigit(char c);
    // Length of text up to its NUL, reading at most maxChars characters (fixed
    // text fields need not be NUL-terminated).
    static size_t boundedLength(char const *text, size_t maxChars);
    // True when each of the length bytes is printable ASCII, blank to "~":
    // the bytes a switch takes in a name, and the bytes the attribute store
    // keeps of a text as they are.
    static bool printableAscii(char const *text, size_t length);
};

#endif
