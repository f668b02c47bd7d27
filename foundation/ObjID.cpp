/*
 * Stores and compares object identifiers as fixed 48-character fields, and converts between that
 * text and its numeric type and WWN bytes. The constructors funnel into one zero-filled buffer
 * plus a session id, and whole-field comparison and copying rely on that zero fill. Parsing goes
 * through one bounded digit reader. The record helpers work on caller-owned OID_t text and leave
 * session ids alone, whereas copying out of a wrapper also writes the session.
 */
#include "foundation/ObjID.h"

#include <cstring>

#include "foundation/StringUtil.h"
#include "foundation/WWNAddress.h"

namespace {

// Reads up to maxDigits hexadecimal digits at text[pos] (pos < limit).
// Answers the number of digits read.
int readHex(char const *text, size_t limit, size_t &pos, int maxDigits, unsigned int &value) {
    int digits = 0;
    value = 0;
    while (digits < maxDigits && pos < limit) {
        int v = StringUtil::hexDigit(text[pos]);
        if (v < 0)
            break;
        // Each digit shifts the earlier ones up by four bits: "1f" gives 1, then 1 * 16 + 15 = 31.
        // Callers ask for at most 4 digits, so the value stays within 0xffff.
        value = value * 16 + static_cast<unsigned int>(v);
        ++pos;
        ++digits;
    }
    return digits;
}

// Writes the type as four lower-case hexadecimal digits without a NUL.
void putType(char *field, unsigned short type) {
    OIDUtil::writeHex(field, type, 4);
}

}  // namespace

// ---- ObjID ----

ObjID::ObjID(OID_t const *oid) : m_session(0) {
    std::memset(m_text, 0, sizeof m_text);
    if (oid != nullptr) {
        m_session = oid->sessionId;
        copyBuffer(oid->oid, INT_OID_LEN);
    }
}

// A null record still yields an identifier: session 0 and just the four type digits.
ObjID::ObjID(unsigned short type, OID_t const *oid) : ObjID(oid) {
    writeType(type);
}

ObjID::ObjID(uint32_t session, char const *text) : m_session(session) {
    std::memset(m_text, 0, sizeof m_text);
    if (text != nullptr)
        copyBuffer(text, INT_OID_LEN);
}

// Passing c_str() means a NUL embedded in the string ends the identifier there.
ObjID::ObjID(uint32_t session, std::string const &text) : ObjID(session, text.c_str()) {}

ObjID::ObjID(ObjID const &other, std::string const &text) : ObjID(other.getSessionID(), text) {}

ObjID::ObjID(uint32_t session, unsigned short type, WWNAddress const &wwn) : m_session(session) {
    std::memset(m_text, 0, sizeof m_text);
    unsigned char bytes[WWNAddress::INT_WWN_LEN];
    // The 20 characters written next leave the zeros from position 20 on as terminator and
    // padding.
    wwn.copyDataArray(bytes);
    OIDUtil::writeTypeAndWWN(m_text, type, bytes);
}

ObjID::~ObjID() = default;

void ObjID::copyBuffer(char const *text, size_t maxChars) {
    // Only the characters before the NUL are taken, so identifiers whose
    // records differ only in bytes after the NUL compare equal.
    std::memset(m_text, 0, sizeof m_text);
    std::memcpy(m_text, text, StringUtil::boundedLength(text, maxChars < INT_OID_LEN ? maxChars : INT_OID_LEN));
}

void ObjID::writeType(unsigned short type) {
    putType(m_text, type);
}

bool ObjID::operator==(ObjID const &other) const {
    if (this == &other)
        return true;
    if (getSessionID() != other.getSessionID())
        return false;
    // Comparing the whole field is sound because the constructors zero everything after the text.
    return std::memcmp(m_text, other.m_text, INT_OID_LEN) == 0;
}

char ObjID::operator[](unsigned int index) const {
    // The index is unsigned, so a negative argument becomes a huge value and also gives NUL.
    return index < INT_OID_LEN ? m_text[index] : '\0';
}

char const *ObjID::toCharArray() const {
    return m_text;
}

std::string ObjID::toString() const {
    return std::string(m_text, StringUtil::boundedLength(m_text, INT_OID_LEN));
}

void ObjID::copyToOID(OID_t *target) const {
    if (target == nullptr)
        return;
    // Copying the full field, zeros included, leaves nothing of the target's earlier text behind.
    std::memcpy(target->oid, m_text, INT_OID_LEN);
    target->sessionId = m_session;
}

WWNAddress ObjID::getWWNAddress() const {
    unsigned int type = 0;
    unsigned char bytes[WWNAddress::INT_WWN_LEN] = {0};
    // The field count is ignored: a text that is too short gives a WWN whose unread bytes are
    // zero.
    OIDUtil::scanTypeAndWWN(m_text, INT_OID_LEN, &type, bytes);
    return WWNAddress(bytes);
}

unsigned short ObjID::getOIDType() const {
    unsigned int type = 0;
    size_t pos = 0;
    readHex(m_text, INT_OID_LEN, pos, 4, type);
    return static_cast<unsigned short>(type);
}

uint32_t ObjID::getSessionID() const {
    return m_session;
}

bool ObjID::sameSession(ObjID const &other) const {
    return getSessionID() == other.getSessionID();
}

// ---- OIDUtil ----

void OIDUtil::copyOID(OID_t *target, OID_t const *source) {
    if (target == nullptr || source == nullptr || target == source)
        return;
    // The zeroed local buffer supplies the padding, so bytes after the source's NUL are not
    // carried over.
    char text[ORV_OID_TEXT_LEN] = {0};
    std::memcpy(text, source->oid, StringUtil::boundedLength(source->oid, ORV_OID_TEXT_LEN));
    std::memcpy(target->oid, text, ORV_OID_TEXT_LEN);
}

int OIDUtil::compareOID(OID_t const &a, OID_t const &b) {
    return std::strncmp(a.oid, b.oid, ORV_OID_TEXT_LEN);
}

void OIDUtil::createOID(OID_t *target, unsigned short type, OID_t const *source) {
    if (target == nullptr || source == nullptr)
        return;
    // When target and source are the same record the copy does nothing, and only the type digits
    // are rewritten in place.
    copyOID(target, source);
    putType(target->oid, type);
}

int OIDUtil::scanTypeAndWWN(char const *text, size_t maxChars, unsigned int *type,
                            unsigned char wwn[8]) {
    unsigned int scratchType = 0;
    unsigned int &t = type != nullptr ? *type : scratchType;
    t = 0;
    if (wwn != nullptr)
        std::memset(wwn, 0, 8);
    if (text == nullptr)
        return 0;
    size_t limit = StringUtil::boundedLength(text, maxChars);
    size_t pos = 0;
    int digits = readHex(text, limit, pos, 4, t);
    if (digits == 0)
        return 0;
    int fields = 1;
    // A short type ends the scan: "12" gives type 0x12 and 1 field.
    if (digits < 4)
        return fields;
    for (int i = 0; i < 8; ++i) {
        unsigned int byte = 0;
        digits = readHex(text, limit, pos, 2, byte);
        if (digits == 0)
            break;
        if (wwn != nullptr)
            wwn[i] = static_cast<unsigned char>(byte);
        ++fields;
        // A lone digit still counts as a byte but is the last one read: "00021" gives type 2,
        // first byte 1 and 2 fields.
        if (digits < 2)
            break;
    }
    return fields;
}

char *OIDUtil::writeHex(char *out, unsigned int value, int digits) {
    static char const hex[] = "0123456789abcdef";
    // Filling from the right takes the lowest digit first: 0x1a2 in 4 digits becomes "01a2", and
    // digits beyond the width are dropped.
    for (int i = digits - 1; i >= 0; --i) {
        out[i] = hex[value & 0xf];
        value >>= 4;
    }
    return out + digits;
}

char *OIDUtil::writeTypeAndWWN(char *out, unsigned short type, unsigned char const wwn[8]) {
    // Written in place: every object a discovery makes is keyed by one.
    static char const hex[] = "0123456789abcdef";
    for (int i = 0; i < 4; ++i)
        out[i] = hex[(type >> (12 - 4 * i)) & 0xf];
    // Byte i occupies positions 4 + 2i and 5 + 2i, so a first byte of 0x5e puts '5' at 4 and 'e'
    // at 5.
    for (int i = 0; i < 8; ++i) {
        out[4 + 2 * i] = hex[wwn[i] >> 4];
        out[5 + 2 * i] = hex[wwn[i] & 0xf];
    }
    return out + 20;
}
