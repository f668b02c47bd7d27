// The XML commands that change objects: one attribute written on a list of
// objects, members added to or removed from a set-valued attribute, objects
// deleted, and the name check of the zone database. Each handler writes its
// own fault block; a successful change answers with the envelope alone.
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiErrorNames.h"
#include "foundation/AttributeDictionary.h"
#include "teqlite/TeqAttributeValues.h"
#include "teqlite/TeqAnswerParts.h"
#include "teqlite/TeqCreateCommand.h"
#include "teqlite/TeqDomReader.h"
#include "teqlite/TeqHandlers.h"
#include "zelt/access/ZoningObjectCalls.h"

using namespace xercesc;

namespace {

int32_t const ERR_NO_MEMORY = -2;
int32_t const ERR_INVALID_PARAMETER = -3;
// The platform's management addresses take text members; every other set
// takes identifiers.
AttributeTag const TAG_MANAGEMENT_ADDR_SET = 0x80110E03;
std::size_t const kMemberTextMax = ORV_STRING_T_LEN - 1;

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

// The tag of the set attribute a TeqAttribute names; 0 for a missing or
// empty name (never the dictionary's row without an XML name) or one no row
// carries.
AttributeTag setAttributeTag(DOMElement *attribute)
{
    if (!teq::hasAttr(attribute, "name"))
        return 0;
    std::string const name = teq::fetchAttrValue(attribute, "name");
    if (name.empty())
        return 0;
    AttributeDictionaryEntry const *row = attrEntryByXmlName(name.c_str());
    return row != nullptr ? row->tag : 0;
}

typedef int (*SetMemberExport)(OID_t *, unsigned long, void *);

int32_t changeSetMembers(DOMElement *root, SetMemberExport change)
{
    DOMElement *const reference = teq::fetchNodeByName(root, "ObjectReference");
    if (reference == nullptr)
        return ERR_INVALID_PARAMETER;
    OID_t owner = teq::textIdentifierOf(reference);
    if (owner.oid[0] == '\0')
        return ERR_INVALID_PARAMETER;
    std::vector<DOMElement *> const attributes = teq::elementsByName(root, "TeqAttribute");
    if (attributes.empty())
        return ERR_INVALID_PARAMETER;
    AttributeTag const tag = setAttributeTag(attributes.front());
    if (tag == 0)
        return ERR_INVALID_PARAMETER;
    if (tag == TAG_MANAGEMENT_ADDR_SET) {
        std::vector<String_t> texts(attributes.size() + 1);
        std::memset(texts.data(), 0, texts.size() * sizeof(String_t));
        for (std::size_t i = 0; i < attributes.size(); ++i) {
            std::string const value = teq::fetchAttrValue(attributes[i], "value");
            std::size_t const n = value.size() < kMemberTextMax ? value.size() : kMemberTextMax;
            std::memcpy(texts[i].text, value.data(), n);
            texts[i].length = static_cast<uint32_t>(n);
        }
        return change(&owner, tag, texts.data());
    }
    std::vector<OID_t> members(attributes.size() + 1);
    std::memset(members.data(), 0, members.size() * sizeof(OID_t));
    for (std::size_t i = 0; i < attributes.size(); ++i) {
        teq::copyOIDText(members[i], teq::fetchAttrValue(attributes[i], "value"));
        members[i].sessionId = teq::extractSessionID(attributes[i]);
    }
    return change(&owner, tag, members.data());
}

int32_t deleteObjects(DOMElement *root)
{
    std::vector<DOMElement *> const refs = teq::elementsByName(root, "ObjectReference");
    if (refs.empty())
        return ERR_INVALID_PARAMETER;
    std::vector<OID_t> list;
    for (DOMElement *ref : refs) {
        OID_t const oid = teq::textIdentifierOf(ref);
        if (oid.oid[0] != '\0')
            list.push_back(oid);
    }
    OID_t end;
    std::memset(&end, 0, sizeof end);
    list.push_back(end);
    return DeleteObjects(list.data());
}

// Runs a handler's work, its exceptions turned into codes, and writes the
// fault block of a failure.
template <class Work>
int32_t answered(char const *method, std::string &out, Work work)
{
    teq::XmlTraceScope trace(method, teq::kCommandSource);
    int32_t rc = 0;
    try {
        rc = work();
    } catch (std::bad_alloc const &) {
        rc = ERR_NO_MEMORY;
    }
    emitApiError(out, static_cast<uint32_t>(rc));
    return rc;
}

int addMembers(OID_t *owner, unsigned long tag, void *members) { return AddSetMember(owner, tag, members); }
int removeMembers(OID_t *owner, unsigned long tag, void *members) { return RemoveSetMember(owner, tag, members); }

}  // namespace

int32_t TEQAddSetMember(DOMElement *root, std::string &out)
{
    return answered("TEQAddSetMember", out, [root] { return changeSetMembers(root, addMembers); });
}

int32_t TEQRemoveSetMember(DOMElement *root, std::string &out)
{
    return answered("TEQRemoveSetMember", out, [root] { return changeSetMembers(root, removeMembers); });
}

int32_t TEQCreateFabricObject(DOMElement *root, std::string &out)
{
    return answered("TEQCreateFabricObject", out, [root, &out] { return teq::createFabricObject(root, out); });
}

int32_t TEQDeleteObjects(DOMElement *root, std::string &out)
{
    return answered("TEQDeleteObjects", out, [root] { return deleteObjects(root); });
}

bool TEQZoningObjectNameExists(DOMElement *root, std::string &out)
{
    teq::XmlTraceScope trace("TEQZoningObjectNameExists", teq::kCommandSource);
    OID_t database;
    std::memset(&database, 0, sizeof database);
    if (DOMElement *reference = teq::fetchNodeByName(root, "ObjectReference"))
        database = teq::textIdentifierOf(reference);
    // A request that names nothing or no session's full zone database, and
    // a check that fails, answer their fault before the "No", so that a
    // plain "No" always means the name is free (the exported call answers 0
    // for all of them).
    DOMElement *const specs = teq::fetchNodeByName(root, "ObjectSpecs");
    std::string name = specs != nullptr ? teq::fetchAttrValue(specs, "ObjName") : std::string();
    if (name.empty()) {
        emitApiError(out, static_cast<uint32_t>(ERR_INVALID_PARAMETER));
        return false;
    }
    OID_t found;
    std::memset(&found, 0, sizeof found);
    int rc = 0;
    try {
        rc = ZoningObjectNameLookup(&database, &name[0], &found);
    } catch (std::bad_alloc const &) {
        rc = ERR_NO_MEMORY;
    }
    if (rc < 0)
        emitApiError(out, static_cast<uint32_t>(rc));
    if (rc != 1)
        return false;
    teq::appendIdentifierElement(out, "ObjectReference", found);
    out += '\n';
    return true;
}

int32_t TEQAddAttributes(DOMElement *root, std::string &out)
{
    return answered("TEQAddAttributes", out, [root] { return addAttributes(root); });
}
