/*
 * Implements an owned text whose length is not stored but counted with strlen when needed.
 * Constructors and assignment copy through copyContents, while append and removeLastChar fill a
 * block themselves. In the changing methods the member pointer is switched only once the new block
 * is complete, so it keeps leading to a NUL-terminated block that this object alone deletes.
 */
#include "foundation/VestrelString.h"

#include <cstring>

char *VestrelString::copyContents(char const *text)
{
    if (text == nullptr)
        text = "";
    size_t len = std::strlen(text);
    char *block = new char[len + 1];
    std::memcpy(block, text, len + 1);
    return block;
}

VestrelString::VestrelString() : m_text(copyContents(nullptr)) {}

VestrelString::VestrelString(char const *text) : m_text(copyContents(text)) {}

VestrelString::VestrelString(std::string const &text) : m_text(copyContents(text.c_str())) {}

VestrelString::VestrelString(VestrelString const &other) : m_text(copyContents(other.m_text)) {}

VestrelString::~VestrelString()
{
    delete[] m_text;
}

VestrelString &VestrelString::operator=(VestrelString const &other)
{
    if (this != &other) {
        // Copied before the old block goes, so a throwing new leaves the string as it was.
        char *copy = copyContents(other.m_text);
        delete[] m_text;
        m_text = copy;
    }
    return *this;
}

bool VestrelString::operator==(VestrelString const &other) const
{
    return std::strcmp(m_text, other.m_text) == 0;
}

bool VestrelString::operator<(VestrelString const &other) const
{
    // strcmp compares the bytes as unsigned char.
    return std::strcmp(m_text, other.m_text) < 0;
}

VestrelString &VestrelString::operator+(VestrelString const &other)
{
    append(other);
    return *this;
}

void VestrelString::append(char const *text)
{
    if (text == nullptr)
        return;
    size_t oldLen = std::strlen(m_text);
    size_t addLen = std::strlen(text);
    char *block = new char[oldLen + addLen + 1];
    std::memcpy(block, m_text, oldLen);
    // text may point into m_text (appending a string to itself): copy before release.
    std::memcpy(block + oldLen, text, addLen + 1);
    delete[] m_text;
    m_text = block;
}

void VestrelString::append(VestrelString const &other)
{
    append(other.c_str());
}

unsigned int VestrelString::size() const
{
    return static_cast<unsigned int>(std::strlen(m_text));
}

unsigned int VestrelString::length() const
{
    return size();
}

void VestrelString::removeLastChar()
{
    size_t len = std::strlen(m_text);
    // Without this test len - 1 would wrap around for the empty text.
    if (len < 1)
        return;
    // len bytes hold len - 1 characters and the NUL: "abc" becomes "ab" in a block of 3.
    char *block = new char[len];
    std::memcpy(block, m_text, len - 1);
    block[len - 1] = '\0';
    delete[] m_text;
    m_text = block;
}

char const *VestrelString::c_str() const
{
    return m_text;
}
