// The library's one hash function: h = h * 5 + v over the characters, modulo 2^32.
#ifndef FOUNDATION_VESTRELHASHUTIL_H
#define FOUNDATION_VESTRELHASHUTIL_H

#include <cstdint>
#include <string>

class VestrelHashUtil {
public:
    // Characters up to the first NUL, each as a signed 8-bit value.
    static uint32_t hashVestrelString(std::string const &text);
    // count characters, each as a signed 8-bit value.
    static uint32_t hashNChars(char const *chars, unsigned int count);
    // count bytes, each as an unsigned value.
    static uint32_t hashNUChars(unsigned char const *bytes, unsigned int count);
    // hashNChars over the text's length (0 for null).
    static uint32_t hashChars(char const *text);
};

#endif
