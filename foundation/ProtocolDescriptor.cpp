/*
 * Compares and hashes the (family, type) pair; the other three orderings are derived from
 * operator<, so the sort order is decided there alone.
 */
#include "foundation/ProtocolDescriptor.h"

#include <cstdint>

bool ProtocolDescriptor::equals(ProtocolDescriptor const &other) const {
    return this == &other || (m_family == other.m_family && m_type == other.m_type);
}

// Unequal pairs can share a value: (2, 102) gives 2000 + 1020 = 3020, and so does (1, 202).
int ProtocolDescriptor::hashCode() const {
    // Wrapping arithmetic: any family and type give a value, never overflow.
    uint32_t h = static_cast<uint32_t>(m_family) * 1000u + static_cast<uint32_t>(m_type) * 10u;
    return static_cast<int>(h);
}

bool ProtocolDescriptor::operator<(ProtocolDescriptor const &other) const {
    // Type decides only within one family: (1, 106) sorts before (2, 101).
    if (m_family != other.m_family)
        return m_family < other.m_family;
    return m_type < other.m_type;
}

bool ProtocolDescriptor::operator<=(ProtocolDescriptor const &other) const {
    return !(other < *this);
}

bool ProtocolDescriptor::operator>(ProtocolDescriptor const &other) const {
    return other < *this;
}

bool ProtocolDescriptor::operator>=(ProtocolDescriptor const &other) const {
    return !(*this < other);
}
