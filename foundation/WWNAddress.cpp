/*
 * Keeps eight WWN bytes inside the object and copies, compares, prints and tests them. The
 * converting constructors zero the array before filling it, so missing input gives the all-zero
 * WWN that isNullWWN recognizes. Ordering goes through the virtual compare, while equality looks
 * at the bytes directly; an override of compare therefore changes the order but not equality.
 */
#include "foundation/WWNAddress.h"

#include <cstring>

#include "foundation/ObjID.h"

WWNAddress::WWNAddress(unsigned char const *bytes) : m_bytes() {
    if (bytes != nullptr)
        std::memcpy(m_bytes, bytes, INT_WWN_LEN);
}

WWNAddress::WWNAddress(OID_t const *oid) : m_bytes() {
    if (oid != nullptr) {
        unsigned int type = 0;
        // The scan delivers the type as well; it is not kept, so two identifiers that differ only
        // in type give equal WWNs.
        OIDUtil::scanTypeAndWWN(oid->oid, ORV_OID_TEXT_LEN, &type, m_bytes);
    }
}

WWNAddress::WWNAddress(WWNAddress const &other) {
    std::memcpy(m_bytes, other.m_bytes, INT_WWN_LEN);
}

WWNAddress &WWNAddress::operator=(WWNAddress const &other) {
    if (this != &other)
        std::memcpy(m_bytes, other.m_bytes, INT_WWN_LEN);
    return *this;
}

WWNAddress::~WWNAddress() = default;

bool WWNAddress::operator==(WWNAddress const &other) const {
    return std::memcmp(m_bytes, other.m_bytes, INT_WWN_LEN) == 0;
}

bool WWNAddress::operator<(WWNAddress const &other) const {
    if (this == &other)
        return false;
    return compare(other) < 0;
}

unsigned char WWNAddress::operator[](unsigned int index) const {
    return index < INT_WWN_LEN ? m_bytes[index] : 0;
}

std::string WWNAddress::toString() const {
    // Eight pairs of digits and seven colons make 23 characters. No NUL is written, as the string
    // is built from the range text to p.
    char text[3 * INT_WWN_LEN];
    char *p = text;
    for (unsigned int i = 0; i < INT_WWN_LEN; ++i) {
        if (i > 0)
            *p++ = ':';
        p = OIDUtil::writeHex(p, m_bytes[i], 2);
    }
    return std::string(text, p);
}

int WWNAddress::compare(WWNAddress const &other) const {
    // memcmp compares as unsigned char, first byte first, and does not stop at
    // zero bytes.
    return std::memcmp(m_bytes, other.m_bytes, INT_WWN_LEN);
}

unsigned char *WWNAddress::getDataArrayCopy() const {
    unsigned char *copy = new unsigned char[INT_WWN_LEN];
    std::memcpy(copy, m_bytes, INT_WWN_LEN);
    return copy;
}

void WWNAddress::copyDataArray(unsigned char *target) const {
    if (target != nullptr)
        std::memcpy(target, m_bytes, INT_WWN_LEN);
}

bool WWNAddress::isNullWWN() const {
    for (unsigned int i = 0; i < INT_WWN_LEN; ++i)
        if (m_bytes[i] != 0)
            return false;
    return true;
}
