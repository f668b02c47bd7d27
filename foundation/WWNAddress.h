// A World Wide Name: the 8-byte name of a switch, fabric, node or port.
// Text form: eight two-digit lower-case hexadecimal groups joined by ":".
#ifndef FOUNDATION_WWNADDRESS_H
#define FOUNDATION_WWNADDRESS_H

#include <string>

#include <orvane/orvapi.h>

class WWNAddress {
public:
    static const unsigned int INT_WWN_LEN = 8;

    // Copies 8 bytes; a null pointer gives the null WWN.
    explicit WWNAddress(unsigned char const *bytes);
    // The WWN written in an identifier text: the 16 hexadecimal digits that
    // follow the 4 type digits; bytes the text does not supply are 0.
    explicit WWNAddress(OID_t const *oid);
    WWNAddress(WWNAddress const &other);
    WWNAddress &operator=(WWNAddress const &other);
    virtual ~WWNAddress();

    bool operator==(WWNAddress const &other) const;
    bool operator!=(WWNAddress const &other) const { return !(*this == other); }
    // Order of the bytes as unsigned values, first byte first (the order of
    // the text forms).
    bool operator<(WWNAddress const &other) const;
    // Byte at index 0 to 7; 0 for an index out of range.
    unsigned char operator[](unsigned int index) const;

    // "10:00:02:a5:3c:80:0a:1c" (23 characters).
    virtual std::string toString() const;
    // Negative, 0 or positive.
    virtual int compare(WWNAddress const &other) const;
    // A new 8-byte array (new[]); the caller releases it with delete[].
    virtual unsigned char *getDataArrayCopy() const;
    // Writes the 8 bytes to target (which holds at least 8 bytes).
    virtual void copyDataArray(unsigned char *target) const;
    virtual bool isNullWWN() const;

private:
    // Held in the object itself: sets and maps of WWNs copy them without
    // a heap block per WWN.
    unsigned char m_bytes[INT_WWN_LEN];
};

#endif
