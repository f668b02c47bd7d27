/*
 * Keeps a firmware version text in a fixed 32-byte buffer and answers equality, ordering and
 * major/minor questions about it. Construction and assignment fill the whole buffer, so a short
 * text is followed by zero bytes, while a text of 32 characters fills it with no room for a NUL.
 * Comparing, copying and converting are therefore bounded by the buffer size. compareVersion
 * passes both buffers to the static compareVersionTexts, which holds the ordering rules;
 * isCompatible parses the fields through VersionUtil instead.
 */
#include "foundation/FirmwareVersion.h"

#include <cstring>

#include "foundation/StringUtil.h"
#include "foundation/VersionUtil.h"

const char *const FirmwareVersion::STR_UNK_VER = "unknown";

namespace {

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

}  // namespace

// The empty parentheses zero the buffer, which ends a text shorter than 32 characters without a
// separate write.
FirmwareVersion::FirmwareVersion(char const *text) : m_text(new char[INT_VER_LEN]()) {
    if (text != nullptr)
        std::memcpy(m_text.get(), text, StringUtil::boundedLength(text, INT_VER_LEN));
}

FirmwareVersion::FirmwareVersion(FirmwareVersion const &other) : m_text(new char[INT_VER_LEN]) {
    std::memcpy(m_text.get(), other.m_text.get(), INT_VER_LEN);
}

FirmwareVersion &FirmwareVersion::operator=(FirmwareVersion const &other) {
    if (this != &other)
        std::memcpy(m_text.get(), other.m_text.get(), INT_VER_LEN);
    return *this;
}

FirmwareVersion::~FirmwareVersion() = default;

FirmwareVersion FirmwareVersion::VER_UNKNOWN() {
    return FirmwareVersion(STR_UNK_VER);
}

bool FirmwareVersion::isCompatible(unsigned int major, unsigned int minor) const {
    // The string copy supplies the ending NUL that c_str() promises and a full buffer lacks.
    std::string text = toString();
    VersionUtil::VersionFields fields;
    if (!VersionUtil::parseVersionFields(text.c_str(), "vV", &fields) || fields.count < 2)
        return false;
    return fields.major == major && fields.minor == minor;
}

bool FirmwareVersion::unknownVer() const {
    return std::strncmp(m_text.get(), STR_UNK_VER, INT_VER_LEN) != 0;
}

char *FirmwareVersion::getDataArrayCopy() const {
    char *copy = new char[INT_VER_LEN];
    std::memcpy(copy, m_text.get(), INT_VER_LEN);
    return copy;
}

bool FirmwareVersion::equals(FirmwareVersion const &other) const {
    return std::strncmp(m_text.get(), other.m_text.get(), INT_VER_LEN) == 0;
}

int FirmwareVersion::compareVersion(FirmwareVersion const &other) const {
    return compareVersionTexts(m_text.get(), other.m_text.get(), INT_VER_LEN);
}

int FirmwareVersion::compareVersionTexts(char const *a, char const *b, size_t maxChars) {
    if (a == nullptr)
        a = "";
    if (b == nullptr)
        b = "";
    size_t la = StringUtil::boundedLength(a, maxChars);
    size_t lb = StringUtil::boundedLength(b, maxChars);
    bool slashA = la > 0 && a[0] == '/';
    bool slashB = lb > 0 && b[0] == '/';
    if (slashA && !slashB)
        return 1;
    if (!slashA && slashB)
        return -1;

    // Skip the leading letter ("v", "a") or "/"; a text that starts with a
    // digit keeps it.
    size_t i = (la > 0 && !isDigit(a[0])) ? 1 : 0;
    size_t j = (lb > 0 && !isDigit(b[0])) ? 1 : 0;
    // With v3.10 and v3.9 both sides start at index 1, the 3 and the dot match, and the run 10 is
    // longer than 9, so the result is 1.
    while (i < la && j < lb) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Compare the digit runs as numbers: drop leading zeros, then a
            // longer run is the larger number, equal lengths compare digit-wise.
            while (i < la && a[i] == '0' && i + 1 < la && isDigit(a[i + 1]))
                ++i;
            // The last digit of a run is kept, so a field of zeros still counts as 0 and 3.01 ties
            // with 3.1.
            while (j < lb && b[j] == '0' && j + 1 < lb && isDigit(b[j + 1]))
                ++j;
            size_t ea = i, eb = j;
            while (ea < la && isDigit(a[ea]))
                ++ea;
            while (eb < lb && isDigit(b[eb]))
                ++eb;
            if (ea - i != eb - j)
                return (ea - i) < (eb - j) ? -1 : 1;
            // Runs of equal length order the same byte-wise as numerically, so no conversion is
            // needed and a long field cannot overflow.
            int c = std::memcmp(a + i, b + j, ea - i);
            if (c != 0)
                return c < 0 ? -1 : 1;
            i = ea;
            j = eb;
            continue;
        }
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[j]);
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    // One text ran out while all before it matched; the one with characters left is higher, so
    // v3.1.0 is above v3.1.
    if (i < la)
        return 1;
    if (j < lb)
        return -1;
    return 0;
}

std::string FirmwareVersion::toString() const {
    return std::string(m_text.get(), StringUtil::boundedLength(m_text.get(), INT_VER_LEN));
}
