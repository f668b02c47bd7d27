/*
 * Writes attributes and reference elements as XML text at the end of a string the caller owns.
 * Most values pass through openAttribute, a value writer and closeAttribute, while 32-bit
 * hexadecimal values are put together in one stack buffer first. With enc set, an attribute name
 * found in the attribute dictionary is replaced by an underscore and its tag in hexadecimal; other
 * names stay as they are. The string-returning forms run the appending forms on a fresh string.
 * FormXML_OIDSet also works with a per-thread listener, which can place a reference itself or be
 * told where one was written.
 */
#include "teqlite/XMLBuilder.h"

#include <cstring>
#include <new>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "foundation/AttributeDictionary.h"
#include "foundation/AttributeUtil.h"
#include "foundation/Base64.h"
#include "teqlite/XMLElementText.h"
#include "teqlite/XmlText.h"

namespace {

char const kHexDigits[] = "0123456789abcdef";

// The digits of value in lower-case hexadecimal without leading zeros,
// written to end at end; answers where they start.
char *hexDigitsBefore(char *end, uint32_t value)
{
    // The digits are made from the lowest up, so they are filled in backwards from end. The loop
    // runs at least once, so 0 gives "0"; 0x1a0 gives "1a0". A 32-bit value needs at most 8
    // digits, and the caller must have that much room before end.
    char *p = end;
    do {
        *--p = kHexDigits[value & 0xF];
        value >>= 4;
    } while (value != 0);
    return p;
}

// The value in decimal, a minus sign before a negative one.
void appendDecimal(std::string &out, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters.
    char text[12];
    char *const end = text + sizeof text;
    char *p = end;
    // The sign is removed in unsigned arithmetic because the lowest int32_t has no positive
    // counterpart: -2147483648 becomes 2147483648 here, where a signed negation would overflow.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    do {
        *--p = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        *--p = '-';
    out.append(p, static_cast<std::size_t>(end - p));
}

// An attribute's name as written, put at text (room for kNameRoom bytes):
// its length, or 0 when it does not fit (the caller then writes it through
// EmitTag).
constexpr std::size_t kNameRoom = 96;

// Declared ahead because nameInto needs it and its definition follows tagsByName.
uint32_t tagOf(bool enc, char const *name);

std::size_t nameInto(char *text, bool enc, char const *name)
{
    // A null or empty name also answers 0, so the caller's fallback handles it together with the
    // names that are too long.
    if (name == nullptr)
        return 0;
    if (enc) {
        uint32_t const tag = tagOf(enc, name);
        // Tag 0 means the dictionary does not know the name, which is then written plainly below.
        // A known name needs at most 9 bytes, the underscore and 8 digits, so its own length does
        // not matter here.
        if (tag != 0) {
            char digits[8];
            char *const end = digits + sizeof digits;
            char const *const first = hexDigitsBefore(end, tag);
            std::size_t const count = static_cast<std::size_t>(end - first);
            text[0] = '_';
            std::memcpy(text + 1, first, count);
            return count + 1;
        }
    }
    std::size_t const length = std::strlen(name);
    // The limit leaves the callers' buffers room for what they add: a name of exactly 96 bytes
    // still fits. No terminating zero is copied, so callers must use the returned length.
    if (length == 0 || length > kNameRoom)
        return 0;
    std::memcpy(text, name, length);
    return length;
}

// The start of an attribute: its name and "=\"".
void openAttribute(std::string &out, bool enc, char const *name)
{
    // The 2 extra bytes hold the equals sign and the opening quotation mark.
    char text[kNameRoom + 2];
    std::size_t const length = nameInto(text, enc, name);
    if (length == 0) {
        XMLBuilder::EmitTag(out, enc, name);
        out.append("=\"", 2);
        return;
    }
    text[length] = '=';
    text[length + 1] = '"';
    out.append(text, length + 2);
}

void closeAttribute(std::string &out)
{
    // The blank after the quotation mark separates this attribute from the next, so writers can be
    // called one after another without adding separators.
    out.append("\" ", 2);
}

// name="0x..." and its blank, written in one piece.
void hexAttribute(std::string &out, uint32_t value, char const *name, bool enc)
{
    // Beyond the name, at most 14 bytes follow: 4 for the equals sign, quotation mark and "0x", 8
    // digits, then the closing quotation mark and blank. Any change to this layout must keep
    // within the 16 bytes allowed.
    char text[kNameRoom + 16];
    std::size_t const length = nameInto(text, enc, name);
    if (length == 0) {
        // The name did not fit the buffer, so the same text is appended piece by piece.
        openAttribute(out, enc, name);
        char digits[8];
        char *const end = digits + sizeof digits;
        char const *const first = hexDigitsBefore(end, value);
        out.append("0x", 2);
        out.append(first, static_cast<std::size_t>(end - first));
        closeAttribute(out);
        return;
    }
    char *p = text + length;
    *p++ = '=';
    *p++ = '"';
    *p++ = '0';
    *p++ = 'x';
    char digits[8];
    char *const end = digits + sizeof digits;
    char const *const first = hexDigitsBefore(end, value);
    std::size_t const count = static_cast<std::size_t>(end - first);
    std::memcpy(p, first, count);
    p += count;
    *p++ = '"';
    *p++ = ' ';
    out.append(text, static_cast<std::size_t>(p - text));
}

// The XML names of the attribute dictionary with the tag of the first row
// carrying each, made once.
std::unordered_map<std::string_view, uint32_t> const &tagsByName()
{
    // Built on the first call, and the language makes that initialisation safe between threads.
    // The keys are views of the dictionary's own names, so those names must stay in place for as
    // long as the program looks tags up.
    static std::unordered_map<std::string_view, uint32_t> const tags = [] {
        std::unordered_map<std::string_view, uint32_t> made;
        made.reserve(attributeDictionarySize);
        // emplace leaves an existing key alone, which is what makes the first row win when several
        // rows carry the same name.
        for (std::size_t i = 0; i < attributeDictionarySize; ++i)
            made.emplace(attributeDictionary[i].xmlName, attributeDictionary[i].tag);
        return made;
    }();
    return tags;
}

uint32_t tagOf(bool enc, char const *name)
{
    return enc ? XMLBuilder::ulTagFromDefName(name) : 0;
}

char const kTopIntSuffix[] = "_Top_Int";

// A writer's text as a string of its own.
template <class Write>
std::string textOf(Write write)
{
    std::string out;
    write(out);
    return out;
}

}  // namespace

uint32_t XMLBuilder::ulTagFromDefName(char const *name)
{
    // The result 0 stands for both a null name and an unknown one. The match is exact, upper and
    // lower case included.
    if (name == nullptr)
        return 0;
    auto const &tags = tagsByName();
    auto const found = tags.find(std::string_view(name));
    return found == tags.end() ? 0 : found->second;
}

void XMLBuilder::EmitTag(std::string &out, bool enc, char const *name)
{
    if (name == nullptr)
        return;
    if (enc) {
        uint32_t const tag = ulTagFromDefName(name);
        if (tag != 0) {
            // One underscore and up to 8 digits, without a terminating zero: tag 0x1001 is written
            // as "_1001".
            char text[9];
            char *const end = text + sizeof text;
            char *p = hexDigitsBefore(end, tag);
            *--p = '_';
            out.append(p, static_cast<std::size_t>(end - p));
            return;
        }
    }
    out.append(name);
}

std::string XMLBuilder::EmitTag(bool enc, char const *name)
{
    return textOf([&](std::string &out) { EmitTag(out, enc, name); });
}

void XMLBuilder::EmitUnsignedShort(std::string &out, uint16_t value, char const *name, bool enc)
{
    hexAttribute(out, value, name, enc);
}

void XMLBuilder::EmitShort(std::string &out, int16_t value, char const *name, bool enc)
{
    // The value is widened with its sign before it is written, so -1 gives "0xffffffff" and not
    // "0xffff". EmitUnsignedShort writes 65535 as "0xffff".
    hexAttribute(out, static_cast<uint32_t>(static_cast<int32_t>(value)), name, enc);
}

void XMLBuilder::EmitUnsignedLong(std::string &out, uint32_t value, char const *name, bool enc)
{
    hexAttribute(out, value, name, enc);
}

void XMLBuilder::EmitUnsignedInt(std::string &out, unsigned int value, char const *name, bool enc)
{
    hexAttribute(out, value, name, enc);
}

void XMLBuilder::EmitBoolean(std::string &out, int value, char const *name, bool enc)
{
    // The value is not reduced to 0 or 1: 5 is written as "0x5".
    hexAttribute(out, static_cast<uint32_t>(value), name, enc);
}

void XMLBuilder::EmitLong(std::string &out, int32_t value, char const *name, bool enc)
{
    // Negative values appear as their two's complement, so -3 gives "0xfffffffd".
    hexAttribute(out, static_cast<uint32_t>(value), name, enc);
}

void XMLBuilder::EmitInt(std::string &out, int value, char const *name, bool enc)
{
    hexAttribute(out, static_cast<uint32_t>(value), name, enc);
}

void XMLBuilder::EmitLongErrorCode(std::string &out, int32_t value, char const *name, bool enc)
{
    // Unlike the other integer writers this one uses signed decimal, so -3 reads "-3" in the
    // answer.
    openAttribute(out, enc, name);
    appendDecimal(out, value);
    closeAttribute(out);
}

void XMLBuilder::EmitCNT64_t(std::string &out, CNT64_t const &value, char const *name, bool enc)
{
    // The counter becomes two attributes, the low word first. With low 2 and high 1, the name X
    // gives X="0x2" X_Top_Int="0x1". With enc set each name is looked up separately, so one may be
    // encoded while the other stays plain.
    hexAttribute(out, value.low, name, enc);
    // The high word's name is the name with "_Top_Int" after it.
    std::size_t const length = name == nullptr ? 0 : std::strlen(name);
    char top[128];
    // sizeof counts the suffix's terminating zero, so 9 bytes are needed after the name and names
    // of up to 119 bytes use the stack buffer. The copy below brings that zero along, which
    // hexAttribute needs.
    if (length + sizeof kTopIntSuffix <= sizeof top) {
        if (length > 0)
            std::memcpy(top, name, length);
        std::memcpy(top + length, kTopIntSuffix, sizeof kTopIntSuffix);
        hexAttribute(out, value.high, top, enc);
    } else {
        std::string const longer = std::string(name) + kTopIntSuffix;
        hexAttribute(out, value.high, longer.c_str(), enc);
    }
}

void XMLBuilder::EmitWWN_t(std::string &out, unsigned char const *wwn, char const *name, bool enc)
{
    openAttribute(out, enc, name);
    if (wwn != nullptr) {
        // Eight bytes of two digits each and the seven colons between them make 23 characters. A
        // null wwn leaves the attribute with an empty value.
        char text[23];
        for (int i = 0; i < 8; ++i) {
            text[i * 3] = kHexDigits[wwn[i] >> 4];
            text[i * 3 + 1] = kHexDigits[wwn[i] & 0xF];
            if (i < 7)
                text[i * 3 + 2] = ':';
        }
        out.append(text, sizeof text);
    }
    closeAttribute(out);
}

void XMLBuilder::EmitString(std::string &out, char const *text, char const *name, bool enc)
{
    openAttribute(out, enc, name);
    teq::appendAttrText(out, text);
    closeAttribute(out);
}

void XMLBuilder::EmitField(std::string &out, char const *field, std::size_t size, char const *name, bool enc)
{
    openAttribute(out, enc, name);
    teq::appendAttrField(out, field, size);
    closeAttribute(out);
}

void XMLBuilder::EmitString_t(std::string &out, String_t const &text, char const *name, bool enc)
{
    // The stored length is capped at ORV_STRING_T_LEN, so a larger one does not make EmitField
    // read further than that.
    std::size_t const count = text.length > ORV_STRING_T_LEN ? ORV_STRING_T_LEN : text.length;
    EmitField(out, text.text, count, name, enc);
}

void XMLBuilder::EmitEncodedString(std::string &out, unsigned char const *bytes, int32_t count, char const *name,
                                   bool enc)
{
    // Remembers where the attribute starts, so that running out of memory leaves no half-written
    // attribute behind.
    std::size_t const mark = out.size();
    try {
        openAttribute(out, enc, name);
        if (bytes != nullptr && count > 0) {
            uint32_t const room = Base64EncodeBufSize(static_cast<uint32_t>(count));
            char small[512];
            std::vector<char> large;
            char *encoded = small;
            // Short results are encoded on the stack; the vector is allocated only when more than
            // 512 bytes are needed. It is declared outside this block because encoded may point
            // into it until the append.
            if (room > sizeof small) {
                large.resize(room);
                encoded = large.data();
            }
            uint32_t length = 0;
            // When encoding fails the attribute is still written, with an empty value. A reader
            // must work out the dropped padding from the length: the single byte 0x41 is written
            // as "QQ" instead of "QQ==".
            if (Base64Encode(bytes, encoded, static_cast<uint32_t>(count), &length) == 0) {
                // The padding is never written.
                while (length > 0 && encoded[length - 1] == '=')
                    --length;
                out.append(encoded, length);
            }
        }
        closeAttribute(out);
    } catch (std::bad_alloc const &) {
        // Shrinking needs no memory, so this works even now. The caller gets no error; the
        // attribute is simply absent. Other exceptions pass through.
        out.resize(mark);
    }
}

void XMLBuilder::EmitCharArray(std::string &out, unsigned char const *bytes, int32_t count, char const *name,
                               bool enc)
{
    openAttribute(out, enc, name);
    if (bytes != nullptr && count > 0) {
        // At most 1024 bytes are written, as 2048 digits, and the rest is dropped without a sign
        // in the text. Each byte keeps its leading zero, so 0x0a gives "0a", and there is no "0x"
        // in front.
        std::size_t const n = count > 1024 ? 1024 : static_cast<std::size_t>(count);
        std::size_t const at = out.size();
        // The string is grown once and filled in place. n is at least 1 here, so the address taken
        // next lies within the new part.
        out.resize(at + 2 * n);
        char *p = &out[at];
        for (std::size_t i = 0; i < n; ++i) {
            *p++ = kHexDigits[bytes[i] >> 4];
            *p++ = kHexDigits[bytes[i] & 0xF];
        }
    }
    closeAttribute(out);
}

void XMLBuilder::EmitRawString(std::string &out, char const *text, char const *name, bool enc)
{
    // Null text gives an attribute, while any other text, even an empty one, gives an element. The
    // caller must therefore append this where either form can stand.
    if (text == nullptr) {
        EmitString(out, nullptr, name, enc);
        return;
    }
    // The name is formed once so that the start and end tags agree, encoded or not.
    std::string tag;
    EmitTag(tag, enc, name);
    out += '<';
    out += tag;
    // The line break after the section's opening, and the line break and blank before its end, lie
    // inside the CDATA section, so a parser delivers them as part of the text.
    out.append(">\n<![CDATA[\n");
    teq::appendCDataText(out, text, std::strlen(text));
    out.append("\n ]]>\n</");
    out += tag;
    out.append(">\n");
}

std::string XMLBuilder::EmitUnsignedShort(uint16_t value, char const *name, bool enc)
{
    // The lambda picks the appending overload by its std::string argument, so both forms give the
    // same text.
    return textOf([&](std::string &out) { EmitUnsignedShort(out, value, name, enc); });
}

std::string XMLBuilder::EmitShort(int16_t value, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitShort(out, value, name, enc); });
}

std::string XMLBuilder::EmitUnsignedLong(uint32_t value, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitUnsignedLong(out, value, name, enc); });
}

std::string XMLBuilder::EmitUnsignedInt(unsigned int value, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitUnsignedInt(out, value, name, enc); });
}

std::string XMLBuilder::EmitBoolean(int value, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitBoolean(out, value, name, enc); });
}

std::string XMLBuilder::EmitLong(int32_t value, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitLong(out, value, name, enc); });
}

std::string XMLBuilder::EmitInt(int value, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitInt(out, value, name, enc); });
}

std::string XMLBuilder::EmitLongErrorCode(int32_t value, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitLongErrorCode(out, value, name, enc); });
}

std::string XMLBuilder::EmitCNT64_t(CNT64_t const &value, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitCNT64_t(out, value, name, enc); });
}

std::string XMLBuilder::EmitWWN_t(unsigned char const *wwn, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitWWN_t(out, wwn, name, enc); });
}

std::string XMLBuilder::EmitString(char const *text, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitString(out, text, name, enc); });
}

std::string XMLBuilder::EmitString_t(String_t const &text, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitString_t(out, text, name, enc); });
}

std::string XMLBuilder::EmitEncodedString(unsigned char const *bytes, int32_t count, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitEncodedString(out, bytes, count, name, enc); });
}

std::string XMLBuilder::EmitCharArray(unsigned char const *bytes, int32_t count, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitCharArray(out, bytes, count, name, enc); });
}

std::string XMLBuilder::EmitRawString(char const *text, char const *name, bool enc)
{
    return textOf([&](std::string &out) { EmitRawString(out, text, name, enc); });
}

int XMLBuilder::FormXML_Generic(ObjTypeGeneric const *record, std::string &out, bool enc)
{
    // A null record adds nothing and still answers 0, so the result does not tell whether anything
    // was written.
    if (record == nullptr)
        return 0;
    EmitUnsignedShort(out, record->objType, "ObjType", enc);
    return FormXML_OID(&record->oid, out, enc);
}

int XMLBuilder::FormXML_OID(OID_t const *oid, std::string &out, bool enc)
{
    if (oid == nullptr)
        return 0;
    // Only attributes are written; the caller supplies the element around them, as FormXML_OIDSet
    // does. OID must stay first, since referenceSpan expects it directly after the element name.
    EmitField(out, oid->oid, ORV_OID_TEXT_LEN, "OID", enc);
    EmitUnsignedLong(out, oid->sessionId, "SessionID", enc);
    return 0;
}

int XMLBuilder::FormXML_OIDSet(std::string const &name, OID_t const *set, std::string &out, bool enc)
{
    return FormXML_OIDSet(name.c_str(), set, out, enc);
}

int XMLBuilder::FormXML_OIDSet(char const *name, OID_t const *set, std::string &out, bool enc)
{
    // The set has no count: an entry with an empty text ends it, so a set without that entry would
    // be read past its end. An empty set gives no element, and name must not be null once there
    // are entries.
    if (set == nullptr || set->oid[0] == '\0')
        return 0;
    std::size_t const nameLength = std::strlen(name);
    // Looked up once for the whole set; it is null unless this thread's listener watches this very
    // string and this element name.
    teq::ReferenceListener *const listener = teq::referenceListenerFor(out, name, nameLength);
    using Before = teq::ReferenceListener::Before;
    for (OID_t const *entry = set; entry->oid[0] != '\0'; ++entry) {
        // Reading entry[1] is within the set because a non-empty entry is followed at least by the
        // ending one. The listener hears of the remaining entries before the current one is
        // handled, and nothing is announced for the last.
        if (listener != nullptr && entry[1].oid[0] != '\0')
            listener->comingReferences(name, nameLength, entry + 1, enc);
        Before const before =
            listener == nullptr ? Before::Write : listener->beforeReference(out, name, nameLength, *entry, enc);
        // The listener has dealt with this reference itself, so writing it here would duplicate
        // it.
        if (before == Before::Placed)
            continue;
        // Taken only after beforeReference, which is handed the string and could change its
        // length. The element name is written plainly even with enc set, which affects the
        // attributes alone.
        std::size_t const begin = out.size();
        out += '<';
        out.append(name, nameLength);
        out += ' ';
        FormXML_OID(entry, out, enc);
        out.append("/>\n", 3);
        if (before == Before::Tell)
            listener->referenceWritten(out, begin, name, nameLength);
    }
    return 0;
}

namespace teq {

ReferenceListener *&threadReferenceListener()
{
    // Each thread has its own pointer, at first null. It is returned by reference so that a caller
    // can set or clear it, and nothing here owns or deletes the listener.
    thread_local ReferenceListener *listener = nullptr;
    return listener;
}

ReferenceListener *referenceListenerFor(std::string const &out, char const *name, std::size_t nameLength)
{
    ReferenceListener *const listener = threadReferenceListener();
    // The string is compared by address, not content, so text built in a temporary string does not
    // reach the listener even if it is appended to the watched string later.
    if (listener == nullptr || listener->text != &out || !listener->listensFor(name, nameLength))
        return nullptr;
    return listener;
}

bool referenceSpan(std::string const &out, std::size_t begin, char const *name, std::size_t nameLength,
                   ReferenceSpan &span)
{
    char const *const text = out.data();
    char const *const stop = text + out.size();
    char const *const attribute = text + begin + 1 + nameLength;
    // Checks that " OID=\"" follows the element name. If enc replaced that name by its tag, the
    // check fails and no span is given.
    if (stop - attribute < 6 || std::memcmp(attribute, " OID=\"", 6) != 0)
        return false;
    // The OID value is escaped, so its first double quote ends it and no
    // ">" comes before the element's own; the element ends in "/>\n".
    char const *const value = attribute + 6;
    std::size_t const rest = static_cast<std::size_t>(stop - value);
    char const *const quote = static_cast<char const *>(std::memchr(value, '"', rest));
    char const *const close = static_cast<char const *>(std::memchr(value, '>', rest));
    if (quote == nullptr || close == nullptr)
        return false;
    std::size_t end = static_cast<std::size_t>(close - text) + 1;
    if (end < out.size() && text[end] == '\n')
        ++end;
    // For the text <A OID="1" SessionID="0x2" /> with its line break and begin 0, the last two
    // positions are 10, just after the OID's closing quotation mark, and 30, just after the line
    // break. The span keeps the name pointer, so the name must outlive it.
    span = {name, nameLength, begin, static_cast<std::size_t>(quote - text) + 1, end};
    return true;
}

}  // namespace teq
