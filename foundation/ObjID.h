// Object identifiers. Callers hold the plain record OID_t (48-character text,
// then the session id); ObjID wraps one with its operations, OIDUtil works on
// the plain record directly.
//
// Text layout: four lower-case hexadecimal digits of the object type, then the
// object's key (for objects named by a WWN, its 8 bytes as two hexadecimal
// digits each: 20 characters in all). The text field holds at most 48
// characters; a text of 48 characters has no terminating NUL, so every
// operation reads at most 48 characters.
#ifndef FOUNDATION_OBJID_H
#define FOUNDATION_OBJID_H

#include <cstddef>
#include <cstdint>
#include <string>

#include <orvane/orvapi.h>

class WWNAddress;

class ObjID {
public:
    static const unsigned int INT_OID_LEN = ORV_OID_TEXT_LEN;

    // The record's session id and text (read up to its NUL, at most 48
    // characters; the rest of the field is zero). A null record gives an
    // empty text and session 0.
    explicit ObjID(OID_t const *oid);
    // As above, then the first four characters replaced by the type ("%04x").
    ObjID(unsigned short type, OID_t const *oid);
    ObjID(uint32_t session, char const *text);
    ObjID(uint32_t session, std::string const &text);
    // The other identifier's session id with a new text.
    ObjID(ObjID const &other, std::string const &text);
    // The type and the 8 WWN bytes as "%04x" and "%02x" each (20 characters).
    ObjID(uint32_t session, unsigned short type, WWNAddress const &wwn);
    ObjID(ObjID const &other) = default;
    ObjID &operator=(ObjID const &other) = default;

    // Same session id and same 48-byte text field.
    virtual bool operator==(ObjID const &other) const;
    // The character at index 0 to 47; 0 for an index out of range.
    virtual char operator[](unsigned int index) const;
    virtual ~ObjID();
    // The 48-byte text field itself (not NUL-terminated when full).
    virtual char const *toCharArray() const;
    // The text up to its NUL, at most 48 characters.
    virtual std::string toString() const;
    // Writes the 48 bytes of text and the session id into the record.
    virtual void copyToOID(OID_t *target) const;
    // The WWN in the 16 hexadecimal digits after the type digits.
    virtual WWNAddress getWWNAddress() const;
    // The first four characters as a hexadecimal number; 0 when the text does
    // not begin with a hexadecimal digit.
    virtual unsigned short getOIDType() const;
    virtual uint32_t getSessionID() const;

    bool operator!=(ObjID const &other) const { return !(*this == other); }
    bool sameSession(ObjID const &other) const;

private:
    void copyBuffer(char const *text, size_t maxChars);
    void writeType(unsigned short type);

    uint32_t m_session;
    char m_text[INT_OID_LEN];
};

class OIDUtil {
public:
    // Copies the text, at most 48 characters, zero-filling the rest of the
    // target's field; the target's session id is left as it was.
    static void copyOID(OID_t *target, OID_t const *source);
    // Three-way byte-wise comparison of the two texts over at most 48
    // characters; session ids play no part.
    static int compareOID(OID_t const &a, OID_t const &b);
    // The target's text becomes the source's with its first four characters
    // replaced by the type ("%04x"); the target's session id is left as it was.
    static void createOID(OID_t *target, unsigned short type, OID_t const *source);

    // Reads an identifier text the way "%04x%02x%02x%02x%02x%02x%02x%02x%02x"
    // scans it, within at most maxChars characters: up to four hexadecimal
    // digits of type, then up to two per WWN byte; reading stops at the first
    // field that is short of digits. Bytes not reached are 0. Answers the
    // number of fields read (0 to 9).
    static int scanTypeAndWWN(char const *text, size_t maxChars, unsigned int *type,
                              unsigned char wwn[8]);

    // Writes the low `digits` hexadecimal digits of the value, lower case and
    // zero-padded as "%0<digits>x" writes them when the value fits, without a
    // NUL; answers the place after them.
    static char *writeHex(char *out, unsigned int value, int digits);
    // The identifier text of an object named by a WWN: the type as "%04x"
    // and each WWN byte as "%02x" (20 characters, no NUL); answers the place
    // after them.
    static char *writeTypeAndWWN(char *out, unsigned short type, unsigned char const wwn[8]);
};

// Ordering of OID_t by text alone, for ordered sets of identifiers: two
// identifiers that differ only in their session id are one element.
struct OID_CompareFunctor_NonConst {
    bool operator()(OID_t const &a, OID_t const &b) const {
        return OIDUtil::compareOID(a, b) < 0;
    }
};

#endif
