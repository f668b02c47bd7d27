// The library's own owned text class.
#ifndef FOUNDATION_VESTRELSTRING_H
#define FOUNDATION_VESTRELSTRING_H

#include <string>

// A NUL-terminated byte string in a heap block of its own that holds exactly the
// text and its NUL. The text is never absent: an empty string is a block holding
// only the NUL. Every change builds a new block and releases the old one.
class VestrelString {
public:
    VestrelString();
    VestrelString(char const *text);          // null gives the empty text
    VestrelString(std::string const &text);   // characters up to the first NUL
    VestrelString(VestrelString const &other);
    virtual ~VestrelString();

    VestrelString &operator=(VestrelString const &other);
    bool operator==(VestrelString const &other) const;
    bool operator!=(VestrelString const &other) const { return !(*this == other); }
    bool operator<(VestrelString const &other) const;   // unsigned byte order
    // Appends the other's text to this string itself and returns this string.
    VestrelString &operator+(VestrelString const &other);

    virtual void append(char const *text);              // null appends nothing
    virtual void append(VestrelString const &other);
    virtual unsigned int size() const;                  // bytes before the NUL
    virtual unsigned int length() const;                // the same, through size()
    virtual void removeLastChar();                      // empty stays empty
    // Valid until the string next changes or is destroyed; never null.
    virtual char const *c_str() const;

protected:
    // A fresh block holding a copy of text (the empty text for null).
    static char *copyContents(char const *text);

private:
    char *m_text;
};

#endif
