// Text copied into the XML answers. Every answer is well-formed UTF-8 XML
// whatever the text holds: the double quotation mark, the ampersand and the
// less-than sign become numeric character references ("&#x22;", "&#x26;",
// "&#x3c;"); a byte that does not start well-formed UTF-8 becomes the
// reference of its Latin-1 value ("&#xe9;"); control characters that XML 1.0
// forbids (and U+FFFE, U+FFFF) become "?".
#ifndef TEQLITE_XMLTEXT_H
#define TEQLITE_XMLTEXT_H

#include <cstddef>
#include <string>

namespace teq {

// The text of an attribute value: tab, line feed and carriage return become
// references as well, so that a reader's attribute normalisation keeps them.
void appendAttrText(std::string &out, char const *text, std::size_t length);
// Up to the NUL; a null text appends nothing.
void appendAttrText(std::string &out, char const *text);
// The same for a fixed text field: read up to its NUL, at most size bytes.
void appendAttrField(std::string &out, char const *field, std::size_t size);

// True when every byte of the text is one an attribute value copies as it
// is, so that appendAttrText would append the text unchanged. (Text with
// other bytes may still come out unchanged, UTF-8 for one.)
bool attrTextIsPlain(char const *text, std::size_t length);

// The text of an element: tab and line feed stay, a carriage return becomes a
// reference, and a ">" after "]]" becomes "&#x3e;" (element text must not
// hold "]]>").
void appendElementText(std::string &out, char const *text, std::size_t length);
void appendElementText(std::string &out, std::string const &text);

// The content of a CDATA section (the caller writes "<![CDATA[" before and
// "]]>" after): copied unchanged but for "]]>", which is split over two
// sections, bytes that are not UTF-8, which leave the section for their
// reference, and forbidden control characters, which become "?".
void appendCDataText(std::string &out, char const *text, std::size_t length);

// The escaped form of a switch configuration text replaces out's content:
// the double quotation mark, caret, percent sign, greater-than and less-than
// signs and the ampersand become "&#x%02x;" references; a control character
// in kept (a NUL-terminated set) stays as it is; tab, line feed, carriage
// return and 127 outside it become references as well; the other control
// characters, which no XML 1.0 document may hold in any form, become "?"; a
// byte that does not start well-formed UTF-8 becomes the reference of its
// Latin-1 value; everything else, UTF-8 characters included, stays.
void XMLstrecpy(std::string &out, char const *text, char const *kept);

// " name=\"value\"" with the value escaped as an attribute value.
void appendAttribute(std::string &out, char const *name, char const *value);

}  // namespace teq

#endif
