// A host address kept as text (a dotted IPv4 address or a host name), exactly
// as given; nothing is checked.
#ifndef FOUNDATION_IPADDRESS_H
#define FOUNDATION_IPADDRESS_H

#include <cstdint>
#include <memory>

class IPAddress {
public:
    // A null pointer gives the empty text.
    explicit IPAddress(char const *text);
    IPAddress(IPAddress const &other);
    IPAddress &operator=(IPAddress const &other);
    virtual ~IPAddress();

    // Byte-wise order of the texts.
    bool operator<(IPAddress const &other) const;
    bool operator<=(IPAddress const &other) const;
    bool operator==(IPAddress const &other) const;
    bool operator!=(IPAddress const &other) const { return !(*this == other); }
    bool operator>(IPAddress const &other) const;
    bool operator>=(IPAddress const &other) const;

    // VestrelHashUtil::hashNChars over the text.
    virtual uint32_t hashCode() const;
    // A new block (new[]) with the text and its NUL; the caller releases it
    // with delete[].
    virtual char *getDataArrayCopy() const;
    // Writes the text and its NUL to target, which holds length() + 1 bytes.
    virtual void copyDataArray(char *target) const;
    // Number of characters of the text.
    virtual unsigned int length() const;

    // The text itself, valid while the object lives and is not assigned to.
    char const *c_str() const { return m_text.get(); }

private:
    int compareTo(IPAddress const &other) const;
    void copyText(char const *text);

    std::unique_ptr<char[]> m_text;
    unsigned int m_length = 0;
};

#endif
