// Reading a parsed XML request: elements found by name anywhere below an
// element (document order, the first one winning), their texts with fixed
// rules for blanks, attribute values, session identifiers and numbers. An
// absent element gives a null node, an absent text an empty text, an
// unreadable session identifier 0; the command handlers decide what an empty
// argument means, and a number that must be whole and in its range tells
// them when it is not (numberInRange).
//
// DOM texts are the parser's UTF-16; local texts are UTF-8.
#ifndef TEQLITE_TEQDOMREADER_H
#define TEQLITE_TEQDOMREADER_H

#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <orvane/orvapi.h>

namespace teq {

// The parser's text unit is char16_t, so DOM texts are u16strings.
static_assert(std::is_same<XMLCh, char16_t>::value, "XMLCh is char16_t");
typedef std::u16string DomText;

// The source path the command handlers and these readers trace under.
extern char const *const kCommandSource;  // "orvaneacc/teqlite/teqdcmd"

// Entry and exit trace records (category Vstl_API_XML) of one function: the
// entry when made, the exit when the function returns normally.
class XmlTraceScope {
public:
    XmlTraceScope(char const *method, char const *source);
    ~XmlTraceScope();
    XmlTraceScope(XmlTraceScope const &) = delete;
    XmlTraceScope &operator=(XmlTraceScope const &) = delete;

private:
    char const *m_method;
    char const *m_source;
    int m_exceptions;
};

// The UTF-8 form of a DOM text.
std::string localText(DomText const &text);

// Every element named name below element (not element itself), at any depth,
// in document order. Empty for a null element.
std::vector<xercesc::DOMElement *> elementsByName(xercesc::DOMElement *element, char const *name);

// The value of the node's first text child (an attribute node: its value)
// with trailing blanks, tabs, line feeds and carriage returns removed; empty
// when there is none. CDATA sections, comments and child elements are not
// text children.
DomText extractText(xercesc::DOMNode *node);
// Every CDATA section that is a child of the node, in order, as one text,
// unchanged (a text holding "]]>" needs two sections); empty when there is
// none. Text children, blanks and comments around the sections play no part.
DomText extractTextRaw(xercesc::DOMNode *node);
// Among the elements named name below element, the first with a text child
// gives that child's value, unchanged; empty when there is none.
DomText extractText(xercesc::DOMElement *element, char const *name);
// The same text with every blank, tab and line feed removed wherever it
// stands (carriage returns stay).
DomText fetchChildText(xercesc::DOMElement *element, char const *name);
// The first element named name below element, or null.
xercesc::DOMElement *fetchNodeByName(xercesc::DOMElement *element, char const *name);
// The node's attribute of that name as local text, trailing blanks removed;
// empty for a null node, a node without attributes or without that one.
std::string fetchAttrValue(xercesc::DOMNode *node, char const *name);
// True when the node has an attribute of that name (an empty one included).
bool hasAttr(xercesc::DOMNode *node, char const *name);
// The node's SessionID attribute: its first 31 characters read as
// hexadecimal after "0x" or "0X" (no digit: 0), otherwise as a decimal in
// the manner of atoi; 0 when absent.
uint32_t extractSessionID(xercesc::DOMNode *node);
// Hexadecimal for a text of more than two characters starting "0x" or "0X",
// otherwise decimal in the manner of atoi; 0 for a null text.
int32_t VstlStringToInt(char const *text);
// True for a null or empty text.
bool isNullValue(char const *text);

// A number of the request in the manner of atoi (base 10: blanks skipped,
// one sign, digits up to the first other character; base 16: hexadecimal
// digits), kept to its low 32 bits however long it is: nothing overflows.
// Only for the numbers whose reading is defined so: session identifiers and
// object types.
uint32_t lowBitsOfNumber(char const *text, int base);
// How a number of a request may be written: decimal digits after one
// optional sign, or (WithHex) also "0x" or "0X" and hexadecimal digits, as
// VstlStringToInt reads them.
enum class NumberForm { Decimal, WithHex };
// A number of the request read whole into value: blanks may stand around
// it, anything else besides the number makes it no number. False, value
// untouched, for a text that is no number of the form or whose number lies
// outside low..high (however many digits it has: nothing overflows), so that
// a request never names another value than the one it writes.
bool numberInRange(std::string const &text, int64_t low, int64_t high, int64_t &value,
                   NumberForm form = NumberForm::Decimal);
// The same into a variable of the field's own type (a negative number into
// an unsigned one: the number of its bits, where the range allows it).
template <class T>
bool numberOf(std::string const &text, int64_t low, int64_t high, T &value, NumberForm form = NumberForm::Decimal)
{
    int64_t number = 0;
    if (!numberInRange(text, low, high, number, form))
        return false;
    value = static_cast<T>(number);
    return true;
}
// Copies at most the first 47 characters of the text into the identifier's
// text, terminated; the session id is left as it is.
void copyOIDText(OID_t &oid, std::string const &text);
// The first element named name below root; null, with the fault block of
// code written into out, when there is none.
xercesc::DOMElement *requiredElement(xercesc::DOMElement *root, char const *name, std::string &out, int32_t code);
// The identifier an element's OID and SessionID attributes give.
OID_t identifierOf(xercesc::DOMNode *element);
// The identifier an element holds as its text (ObjectReference and the like),
// with the element's session id.
OID_t textIdentifierOf(xercesc::DOMNode *element);

}  // namespace teq

#endif
