/*
 * Turns nodes of a parsed XML request into plain values for the command handlers: texts,
 * attributes, identifiers and numbers. Searches by element name go through elementsByName,
 * attribute look-ups through attributeNode and most text reads through firstTextChild, so the
 * rules for null nodes and for what counts as text sit in these few helpers. fetchAttrValue feeds
 * extractSessionID, and both identifier readers combine that session id with a text copied by
 * copyOIDText. Numbers take separate routes: lowBitsOfNumber wraps and stops at the first foreign
 * character, while numberInRange refuses such input. Nothing is kept between calls, and results
 * are copies, except for element pointers, which still belong to the document.
 */
#include "teqlite/TeqDomReader.h"

#include <cstdlib>
#include <cstring>
#include <exception>

#include <xercesc/dom/DOMAttr.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNodeList.hpp>

#include "foundation/ApiErrorNames.h"
#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"
#include "foundation/StringUtil.h"
#include "foundation/UnicodeText.h"

using namespace xercesc;

namespace teq {

char const *const kCommandSource = "orvaneacc/teqlite/teqdcmd";

XmlTraceScope::XmlTraceScope(char const *method, char const *source)
    : m_method(method), m_source(source), m_exceptions(std::uncaught_exceptions())
{
    zelt::apiTrace(Vstl_API_XML, "Entering ", m_method, m_source);
}

XmlTraceScope::~XmlTraceScope()
{
    // Comparing with the count taken at entry, not with zero, keeps the exit record right when the
    // scope itself runs inside a destructor during unwinding. A higher count means this function
    // is being left by an exception, and then no exit is traced.
    if (std::uncaught_exceptions() == m_exceptions)
        zelt::apiTrace(Vstl_API_XML, "Exiting ", m_method, m_source);
}

namespace {

// Names used in code are ASCII.
DomText domName(char const *name)
{
    DomText text;
    for (char const *p = name; p != nullptr && *p != '\0'; ++p)
        text += static_cast<char16_t>(static_cast<unsigned char>(*p));
    return text;
}

bool isBlank(char16_t c)
{
    return c == u' ' || c == u'\n' || c == u'\t' || c == u'\r';
}

XMLCh const *firstTextChild(DOMNode *node)
{
    if (node == nullptr)
        return nullptr;
    // An attribute's value is read from the attribute node itself, which lets extractText serve
    // elements and attributes alike.
    if (node->getNodeType() == DOMNode::ATTRIBUTE_NODE)
        return node->getNodeValue();
    for (DOMNode *child = node->getFirstChild(); child != nullptr; child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::TEXT_NODE)
            return child->getNodeValue();
    }
    return nullptr;
}

DomText firstTextOfName(DOMElement *element, char const *name)
{
    for (DOMElement *candidate : elementsByName(element, name)) {
        // A match without a text child is passed over, so the text may come from a later element
        // than the one fetchNodeByName returns for the same name.
        if (XMLCh const *text = firstTextChild(candidate))
            return DomText(text);
    }
    return DomText();
}

DOMNode *attributeNode(DOMNode *node, char const *name)
{
    if (node == nullptr || node->getNodeType() != DOMNode::ELEMENT_NODE)
        return nullptr;
    DomText const wanted = domName(name);
    return static_cast<DOMElement *>(node)->getAttributeNode(wanted.c_str());
}

}  // namespace

std::string localText(DomText const &text)
{
    std::string out;
    utf::appendUtf8FromUtf16(out, text.data(), text.size());
    return out;
}

std::vector<DOMElement *> elementsByName(DOMElement *element, char const *name)
{
    std::vector<DOMElement *> found;
    if (element == nullptr || name == nullptr)
        return found;
    DomText const wanted = domName(name);
    DOMNodeList *list = element->getElementsByTagName(wanted.c_str());
    if (list == nullptr)
        return found;
    // The DOM list is live and belongs to the document; copying its pointers gives callers a fixed
    // sequence to walk.
    XMLSize_t const count = list->getLength();
    found.reserve(count);
    for (XMLSize_t i = 0; i < count; ++i)
        found.push_back(static_cast<DOMElement *>(list->item(i)));
    return found;
}

DomText extractText(DOMNode *node)
{
    XmlTraceScope trace("extractText", kCommandSource);
    XMLCh const *value = firstTextChild(node);
    // A string must not be built from a null pointer, so a missing text child becomes an empty
    // text here.
    DomText text = value == nullptr ? DomText() : DomText(value);
    std::size_t end = text.size();
    // Only the end is trimmed: " ab \n" becomes " ab", with its leading blank kept.
    while (end > 0 && isBlank(text[end - 1]))
        --end;
    text.resize(end);
    return text;
}

DomText extractTextRaw(DOMNode *node)
{
    XmlTraceScope trace("extractTextRaw", kCommandSource);
    DomText text;
    for (DOMNode *child = node == nullptr ? nullptr : node->getFirstChild(); child != nullptr;
         child = child->getNextSibling()) {
        if (child->getNodeType() == DOMNode::CDATA_SECTION_NODE)
            text += child->getNodeValue();
    }
    return text;
}

DomText extractText(DOMElement *element, char const *name)
{
    XmlTraceScope trace("extractText", kCommandSource);
    return firstTextOfName(element, name);
}

DomText fetchChildText(DOMElement *element, char const *name)
{
    DomText const text = firstTextOfName(element, name);
    DomText kept;
    for (char16_t c : text) {
        // Blanks inside the text go too, so "1 2\t3" becomes "123".
        if (c != u' ' && c != u'\t' && c != u'\n')
            kept += c;
    }
    return kept;
}

DOMElement *fetchNodeByName(DOMElement *element, char const *name)
{
    XmlTraceScope trace("fetchNodeByName", kCommandSource);
    std::vector<DOMElement *> const found = elementsByName(element, name);
    return found.empty() ? nullptr : found.front();
}

std::string fetchAttrValue(DOMNode *node, char const *name)
{
    XmlTraceScope trace("fetchAttrValue", kCommandSource);
    DOMNode *attr = attributeNode(node, name);
    // An absent attribute and an empty one both come back as an empty string; hasAttr tells them
    // apart.
    return attr == nullptr ? std::string() : localText(extractText(attr));
}

bool hasAttr(DOMNode *node, char const *name)
{
    return attributeNode(node, name) != nullptr;
}

uint32_t extractSessionID(DOMNode *node)
{
    XmlTraceScope trace("extractSessionID", kCommandSource);
    std::string text = fetchAttrValue(node, "SessionID");
    // The cut comes before the prefix test, so a hexadecimal id keeps at most 29 digits after its
    // "0x". It also decides which digits are the last ones, and those supply the low 32 bits.
    if (text.size() > 31)
        text.resize(31);
    // The prefix must stand at the very start: " 0x10" is read as decimal and gives 0, since
    // reading stops at the x.
    if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return lowBitsOfNumber(text.c_str() + 2, 16);
    return lowBitsOfNumber(text.c_str(), 10);
}

uint32_t lowBitsOfNumber(char const *text, int base)
{
    if (text == nullptr)
        return 0;
    char const *p = text;
    bool negative = false;
    if (base == 10) {
        while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
            ++p;
        // The increment steps over either sign, but only a minus sets the flag.
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
    }
    uint32_t value = 0;  // unsigned arithmetic wraps: the low bits are kept
    for (;; ++p) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<unsigned>(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = static_cast<unsigned>(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = static_cast<unsigned>(*p - 'A' + 10);
        else
            break;
        // For example, "4294967297" leaves 1.
        value = value * static_cast<uint32_t>(base) + digit;
    }
    // Negation is modulo 2^32 as well: "-1" gives 4294967295.
    return negative ? 0u - value : value;
}

bool numberInRange(std::string const &text, int64_t low, int64_t high, int64_t &value, NumberForm form)
{
    std::size_t begin = 0, end = text.size();
    while (begin < end && isBlank(static_cast<char16_t>(text[begin])))
        ++begin;
    while (end > begin && isBlank(static_cast<char16_t>(text[end - 1])))
        --end;
    // A bare "0x" is too short for this form and fails below as a decimal, at its x. A signed
    // "-0x10" fails the same way, because the prefix must come first.
    bool const hex = form == NumberForm::WithHex && end - begin > 2 && text[begin] == '0' &&
                     (text[begin + 1] == 'x' || text[begin + 1] == 'X');
    bool negative = false;
    if (hex) {
        begin += 2;
    } else if (begin < end && (text[begin] == '+' || text[begin] == '-')) {
        negative = text[begin] == '-';
        ++begin;
    }
    // Catches an empty or all-blank text and a lone sign.
    if (begin == end)
        return false;
    // Past this bound the number is outside every 32-bit range asked for.
    int64_t const cap = int64_t(1) << 40;
    int64_t magnitude = 0;
    for (std::size_t i = begin; i < end; ++i) {
        int const digit = hex ? StringUtil::hexDigit(text[i]) : (text[i] >= '0' && text[i] <= '9' ? text[i] - '0' : -1);
        if (digit < 0)
            return false;
        // Once the cap is reached, further digits are still checked but no longer added. Twenty
        // nines stop growing at thirteen, 9999999999999, which is beyond any 32-bit range and far
        // from overflowing int64_t. A caller's low and high must therefore stay below 2^40 in
        // magnitude.
        if (magnitude < cap)
            magnitude = magnitude * (hex ? 16 : 10) + digit;
    }
    int64_t const number = negative ? -magnitude : magnitude;
    if (number < low || number > high)
        return false;
    value = number;
    return true;
}

void copyOIDText(OID_t &oid, std::string const &text)
{
    // Clearing the whole field first supplies the terminator, as the copy below leaves at least
    // the last byte untouched.
    std::memset(oid.oid, 0, sizeof oid.oid);
    std::memcpy(oid.oid, text.data(), text.size() < sizeof oid.oid - 1 ? text.size() : sizeof oid.oid - 1);
}

DOMElement *requiredElement(DOMElement *root, char const *name, std::string &out, int32_t code)
{
    DOMElement *element = fetchNodeByName(root, name);
    // On null the fault block is already in out, so a caller should not add a second one for the
    // same element.
    if (element == nullptr)
        emitApiError(out, static_cast<uint32_t>(code));
    return element;
}

OID_t identifierOf(DOMNode *element)
{
    OID_t oid;
    // With no OID attribute the identifier's text stays empty, which callers can test by its first
    // character.
    std::memset(&oid, 0, sizeof oid);
    copyOIDText(oid, fetchAttrValue(element, "OID"));
    oid.sessionId = extractSessionID(element);
    return oid;
}

OID_t textIdentifierOf(DOMNode *element)
{
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    copyOIDText(oid, localText(extractText(element)));
    oid.sessionId = extractSessionID(element);
    return oid;
}

int32_t VstlStringToInt(char const *text)
{
    if (text == nullptr)
        return 0;
    // The cast keeps the bit pattern, so "0xFFFFFFFF" gives -1.
    if (std::strlen(text) > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return static_cast<int32_t>(std::strtoul(text + 2, nullptr, 16));
    return static_cast<int32_t>(std::strtol(text, nullptr, 10));
}

bool isNullValue(char const *text)
{
    return text == nullptr || text[0] == '\0';
}

}  // namespace teq
