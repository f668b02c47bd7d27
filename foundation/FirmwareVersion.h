// A switch firmware version text ("v3.1.0", "a3.0.1"), kept in a buffer of
// 32 bytes: a longer text is cut to 32 characters and then has no NUL, so
// every operation reads at most 32 characters.
#ifndef FOUNDATION_FIRMWAREVERSION_H
#define FOUNDATION_FIRMWAREVERSION_H

#include <memory>
#include <string>

class FirmwareVersion {
public:
    static const unsigned int INT_VER_LEN = 32;
    static const char *const STR_UNK_VER;  // "unknown"

    // A null pointer gives the empty text.
    explicit FirmwareVersion(char const *text);
    FirmwareVersion(FirmwareVersion const &other);
    FirmwareVersion &operator=(FirmwareVersion const &other);
    virtual ~FirmwareVersion();

    // A version holding "unknown".
    static FirmwareVersion VER_UNKNOWN();

    // True when the text's major and minor version fields (after one leading
    // "v" or "V") are major and minor, compared as numbers: v3.1.0 and 3.1.2
    // are 3.1, v3.10 is not.
    virtual bool isCompatible(unsigned int major, unsigned int minor) const;
    // False when the text is "unknown", true for any other text.
    virtual bool unknownVer() const;
    // A new 32-byte buffer (new[]) with the text; the caller releases it with delete[].
    virtual char *getDataArrayCopy() const;
    // The first 32 characters are equal.
    virtual bool equals(FirmwareVersion const &other) const;
    // Negative, 0 or positive. A text starting with "/" is above one that does
    // not. Otherwise one leading non-digit character ("v") is skipped on each
    // side and the rest compared field by field: runs of digits as numbers
    // (v10.0 is above v9.0, v3.10 above v3.9), other characters byte-wise.
    virtual int compareVersion(FirmwareVersion const &other) const;
    virtual std::string toString() const;

    // The comparison of compareVersion on two plain texts (each read to its
    // NUL or at most maxChars characters).
    static int compareVersionTexts(char const *a, char const *b, size_t maxChars);

private:
    std::unique_ptr<char[]> m_text;
};

#endif
