// UTF-8 and UTF-16 conversions of the library's text boundaries: the XML
// parser hands out UTF-16, the XML answers are UTF-8, and the Java bridge
// passes Java strings (UTF-16) both ways. Header only: the code unit type of
// the UTF-16 side is the caller's (the parser's XMLCh, Java's jchar).
#ifndef FOUNDATION_UNICODETEXT_H
#define FOUNDATION_UNICODETEXT_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace utf {

constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The length (1 to 4) of the well-formed UTF-8 sequence at the start of the
// n bytes at p, storing its code point in cp; 0 when the bytes there are not
// one (a stray continuation byte, a cut or overlong sequence, a surrogate, a
// value above U+10FFFF) or n is 0.
inline std::size_t decodeUtf8(unsigned char const *p, std::size_t n, uint32_t &cp)
{
    if (n == 0)
        return 0;
    unsigned char const b = p[0];
    if (b < 0x80) {
        cp = b;
        return 1;
    }
    std::size_t len;
    uint32_t value;
    uint32_t min;
    if (b >= 0xC2 && b <= 0xDF) {
        len = 2, value = b & 0x1Fu, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        len = 3, value = b & 0x0Fu, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        len = 4, value = b & 0x07u, min = 0x10000;
    } else {
        return 0;
    }
    if (n < len)
        return 0;
    for (std::size_t i = 1; i < len; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return 0;
        value = (value << 6) | (p[i] & 0x3Fu);
    }
    if (value < min || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return 0;
    cp = value;
    return len;
}

// Appends the UTF-8 form of a code point (at most U+10FFFF, no surrogate).
inline void appendUtf8(std::string &out, uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

// Appends n UTF-16 code units as UTF-8. A surrogate pair becomes one 4-byte
// sequence; a surrogate without its partner becomes U+FFFD.
template <class Unit>
void appendUtf8FromUtf16(std::string &out, Unit const *s, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i) {
        uint32_t const u = static_cast<uint16_t>(s[i]);
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < n) {
            uint32_t const low = static_cast<uint16_t>(s[i + 1]);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        appendUtf8(out, (u >= 0xD800 && u <= 0xDFFF) ? REPLACEMENT_CHARACTER : u);
    }
}

// The UTF-8 form of a NUL-terminated UTF-16 text (null: empty).
template <class Unit>
std::string utf8FromUtf16(Unit const *s)
{
    std::string out;
    if (s == nullptr)
        return out;
    std::size_t n = 0;
    while (s[n] != 0)
        ++n;
    appendUtf8FromUtf16(out, s, n);
    return out;
}

// Appends the n bytes of UTF-8 text as UTF-16 code units to out (a container
// of the unit type with push_back): characters above U+FFFF as surrogate
// pairs, every byte that does not start a well-formed sequence as U+FFFD.
template <class Units>
void appendUtf16FromUtf8(Units &out, char const *s, std::size_t n)
{
    typedef typename Units::value_type Unit;
    unsigned char const *p = reinterpret_cast<unsigned char const *>(s);
    std::size_t i = 0;
    while (i < n) {
        uint32_t cp = 0;
        std::size_t len = decodeUtf8(p + i, n - i, cp);
        if (len == 0) {
            cp = REPLACEMENT_CHARACTER;
            len = 1;
        }
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<Unit>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<Unit>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<Unit>(cp));
        }
    }
}

}  // namespace utf

#endif
