#include "teqlite/XmlText.h"

#include <cstdint>
#include <cstring>

#include "foundation/StringUtil.h"
#include "foundation/UnicodeText.h"

namespace teq {

namespace {

enum class Mode { Attribute, Element, CData };

// "&#x%02x;" of a byte's value.
void appendReference(std::string &out, unsigned value)
{
    static char const digits[] = "0123456789abcdef";
    char const ref[6] = {'&', '#', 'x', digits[(value >> 4) & 0xF], digits[value & 0xF], ';'};
    out.append(ref, sizeof ref);
}

// For each form, the bytes copied as they are whatever stands around them:
// printable ASCII but for the three that always become references, and in
// element text and CDATA tab and line feed; ">" only in attribute values
// (elsewhere it may close "]]>").
struct PlainBytes {
    bool plain[3][256];
    PlainBytes()
    {
        for (int m = 0; m < 3; ++m)
            for (int b = 0; b < 256; ++b) {
                bool ok = b >= 0x20 && b < 0x80 && b != '"' && b != '&' && b != '<';
                if (b == '>' && m != static_cast<int>(Mode::Attribute))
                    ok = false;
                if ((b == '\t' || b == '\n') && m != static_cast<int>(Mode::Attribute))
                    ok = true;
                plain[m][b] = ok;
            }
    }
};

PlainBytes const kPlain;

// The character at p (a byte of 0x80 or above) of n bytes: UTF-8 copied
// (U+FFFE and U+FFFF, which XML forbids, as "?"), a byte that does not start
// UTF-8 as the reference of its Latin-1 value (outside a CDATA section, which
// cannot hold a reference). Answers the bytes taken.
std::size_t appendNonAscii(std::string &out, unsigned char const *p, std::size_t n, bool inCData)
{
    uint32_t cp = 0;
    std::size_t const len = utf::decodeUtf8(p, n, cp);
    if (len == 0) {
        if (inCData)
            out += "]]>";
        appendReference(out, p[0]);
        if (inCData)
            out += "<![CDATA[";
        return 1;
    }
    if (cp == 0xFFFE || cp == 0xFFFF)
        out += '?';
    else
        out.append(reinterpret_cast<char const *>(p), len);
    return len;
}

// The one walk behind every form: what each byte or character becomes.
void appendEscaped(std::string &out, char const *text, std::size_t length, Mode mode)
{
    if (text == nullptr)
        return;
    unsigned char const *p = reinterpret_cast<unsigned char const *>(text);
    bool const *plain = kPlain.plain[static_cast<int>(mode)];
    std::size_t i = 0;
    while (i < length) {
        // The run of bytes that stay as they are goes in one piece.
        std::size_t run = i;
        while (run < length && plain[p[run]])
            ++run;
        if (run > i) {
            out.append(text + i, run - i);
            i = run;
            if (i == length)
                break;
        }
        unsigned char const b = p[i];
        if (b >= 0x80) {
            i += appendNonAscii(out, p + i, length - i, mode == Mode::CData);
            continue;
        }
        switch (b) {
        case '"':
        case '&':
        case '<':
            if (mode == Mode::CData)
                out += static_cast<char>(b);
            else
                appendReference(out, b);
            break;
        case '>':
            if (mode != Mode::Attribute && i >= 2 && p[i - 1] == ']' && p[i - 2] == ']') {
                if (mode == Mode::CData)
                    out += "]]><![CDATA[>";
                else
                    appendReference(out, b);
            } else {
                out += '>';
            }
            break;
        case '\t':
        case '\n':
            if (mode == Mode::Attribute)
                appendReference(out, b);
            else
                out += static_cast<char>(b);
            break;
        case '\r':
            if (mode == Mode::CData)
                out += '\r';
            else
                appendReference(out, b);
            break;
        default:
            out += b < 0x20 ? '?' : static_cast<char>(b);
            break;
        }
        ++i;
    }
}

}  // namespace

void appendAttrText(std::string &out, char const *text, std::size_t length)
{
    appendEscaped(out, text, length, Mode::Attribute);
}

void appendAttrText(std::string &out, char const *text)
{
    if (text != nullptr)
        appendEscaped(out, text, std::strlen(text), Mode::Attribute);
}

bool attrTextIsPlain(char const *text, std::size_t length)
{
    bool const *plain = kPlain.plain[static_cast<int>(Mode::Attribute)];
    unsigned char const *p = reinterpret_cast<unsigned char const *>(text);
    bool all = true;
    for (std::size_t i = 0; i < length; ++i)
        all &= plain[p[i]];
    return all;
}

void appendAttrField(std::string &out, char const *field, std::size_t size)
{
    if (field != nullptr)
        appendEscaped(out, field, StringUtil::boundedLength(field, size), Mode::Attribute);
}

void appendElementText(std::string &out, char const *text, std::size_t length)
{
    appendEscaped(out, text, length, Mode::Element);
}

void appendElementText(std::string &out, std::string const &text)
{
    appendEscaped(out, text.data(), text.size(), Mode::Element);
}

void appendCDataText(std::string &out, char const *text, std::size_t length)
{
    appendEscaped(out, text, length, Mode::CData);
}

void XMLstrecpy(std::string &out, char const *text, char const *kept)
{
    out.clear();
    if (text == nullptr)
        return;
    if (kept == nullptr)
        kept = "";
    unsigned char const *p = reinterpret_cast<unsigned char const *>(text);
    std::size_t const length = std::strlen(text);
    std::size_t i = 0;
    while (i < length) {
        unsigned char const b = p[i];
        if (b >= 0x80) {
            i += appendNonAscii(out, p + i, length - i, false);
            continue;
        }
        switch (b) {
        case '"':
        case '^':
        case '%':
        case '>':
        case '<':
        case '&':
            appendReference(out, b);
            break;
        default:
            if (b < 0x20 || b == 0x7f) {
                if (std::strchr(kept, static_cast<char>(b)) != nullptr)
                    out += static_cast<char>(b);
                else if (b == '\t' || b == '\n' || b == '\r' || b == 0x7f)
                    appendReference(out, b);
                else
                    out += '?';
            } else {
                out += static_cast<char>(b);
            }
            break;
        }
        ++i;
    }
}

void appendAttribute(std::string &out, char const *name, char const *value)
{
    out += ' ';
    out += name;
    out += "=\"";
    appendAttrText(out, value);
    out += '"';
}

}  // namespace teq
