#include "foundation/IPAddress.h"

#include <cstring>

#include "foundation/VestrelHashUtil.h"

IPAddress::IPAddress(char const *text) {
    copyText(text);
}

IPAddress::IPAddress(IPAddress const &other) {
    copyText(other.m_text.get());
}

IPAddress &IPAddress::operator=(IPAddress const &other) {
    if (this != &other)
        copyText(other.m_text.get());
    return *this;
}

IPAddress::~IPAddress() = default;

void IPAddress::copyText(char const *text) {
    if (text == nullptr)
        text = "";
    size_t n = std::strlen(text);
    // The new block is filled before it replaces the old one, so an allocation that throws leaves
    // the address unchanged.
    std::unique_ptr<char[]> block(new char[n + 1]);
    std::memcpy(block.get(), text, n + 1);
    m_text = std::move(block);
    m_length = static_cast<unsigned int>(n);
}

int IPAddress::compareTo(IPAddress const &other) const {
    if (this == &other)
        return 0;
    return std::strcmp(m_text.get(), other.m_text.get());
}

bool IPAddress::operator<(IPAddress const &other) const { return compareTo(other) < 0; }
bool IPAddress::operator<=(IPAddress const &other) const { return compareTo(other) <= 0; }
bool IPAddress::operator==(IPAddress const &other) const { return compareTo(other) == 0; }
bool IPAddress::operator>(IPAddress const &other) const { return compareTo(other) > 0; }
bool IPAddress::operator>=(IPAddress const &other) const { return compareTo(other) >= 0; }

uint32_t IPAddress::hashCode() const {
    return VestrelHashUtil::hashNChars(m_text.get(), m_length);
}

char *IPAddress::getDataArrayCopy() const {
    char *copy = new char[m_length + 1];
    // The + 1 carries the NUL along.
    std::memcpy(copy, m_text.get(), m_length + 1);
    return copy;
}

void IPAddress::copyDataArray(char *target) const {
    if (target != nullptr)
        std::memcpy(target, m_text.get(), m_length + 1);
}

unsigned int IPAddress::length() const {
    return m_length;
}
