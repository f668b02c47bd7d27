// The XML commands that change objects: one attribute written on a list of
// objects. Each handler writes its own fault block; a successful write answers
// with the envelope alone.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"
#include "foundation/AttributeDictionary.h"
#include "teqlite/TeqAttributeValues.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"

using namespace xercesc;

namespace {

int32_t const ERR_NO_MEMORY = -2;
int32_t const ERR_INVALID_PARAMETER = -3;

// The objects of every ObjectReference in document order, then the end entry.
// A reference's leading blanks go; at most 47 characters of it are kept.
std::vector<OID_t> referenceList(DOMElement *root)
{
    std::vector<DOMElement *> const refs = teq::elementsByName(root, "ObjectReference");
    std::vector<OID_t> list(refs.size() + 1);
    std::memset(list.data(), 0, list.size() * sizeof(OID_t));
    for (std::size_t i = 0; i < refs.size(); ++i) {
        std::string const text = teq::localText(teq::extractText(refs[i]));
        std::size_t const start = text.find_first_not_of(' ');
        teq::copyOIDText(list[i], start == std::string::npos ? std::string() : text.substr(start));
        list[i].sessionId = teq::extractSessionID(refs[i]);
    }
    return list;
}

int32_t addAttributes(DOMElement *root)
{
    std::vector<OID_t> list = referenceList(root);
    std::vector<DOMElement *> const attributes = teq::elementsByName(root, "TeqAttribute");
    if (attributes.empty())
        return ERR_INVALID_PARAMETER;
    DOMElement *const attribute = attributes.front();
    // The dictionary's one row without an XML name is never matched: an
    // empty name is looked up as "null", which no row carries.
    AttributeDictionaryEntry const *row = nullptr;
    if (teq::hasAttr(attribute, "name")) {
        std::string name = teq::fetchAttrValue(attribute, "name");
        if (name.empty())
            name = "null";
        row = attrEntryByXmlName(name.c_str());
    }
    std::string value;
    bool const hasValue = teq::hasAttr(attribute, "value");
    if (hasValue)
        value = teq::fetchAttrValue(attribute, "value");
    if (row == nullptr || row->tag == 0)
        return ERR_INVALID_PARAMETER;
    teq::AttributeValue converted;
    int const rc = teq::convertAttributeValue(*row, hasValue ? &value : nullptr, converted);
    if (rc != 0)
        return rc;
    return AddAttributes(list.data(), row->tag, converted.word());
}

}  // namespace

int32_t TEQAddAttributes(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQAddAttributes", teq::kCommandSource);
    int32_t rc = 0;
    try {
        rc = addAttributes(root);
    } catch (std::bad_alloc const &) {
        rc = ERR_NO_MEMORY;
    }
    emitApiError(out, static_cast<uint32_t>(rc));
    return rc;
}
