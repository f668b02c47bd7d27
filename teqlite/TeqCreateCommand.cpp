// The XML command CreateFabricObject: the definition record of a zone, zone
// set, alias, zone member, domain-and-port or WWN reference, platform,
// defined security policy or performance-monitor matrix read from the
// request, the object created below its fabric, and the new object's
// reference answered. The handler writes its own fault block.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <xercesc/dom/DOMNode.hpp>

#include <orvane/orvapi.h>

#include "foundation/AttributeUtil.h"
#include "teqlite/TeqAnswerParts.h"
#include "teqlite/TeqCreateCommand.h"
#include "teqlite/TeqDomReader.h"

using namespace xercesc;

namespace {

int32_t const ERR_INVALID_PARAMETER = -3;

uint16_t const TYPE_ZONE = ORV_OBJTYPE_ZONE;
uint16_t const TYPE_ZONE_SET = ORV_OBJTYPE_ZONE_SET;
uint16_t const TYPE_PLATFORM = ORV_OBJTYPE_PLATFORM;
uint16_t const TYPE_ZONE_ALIAS = ORV_OBJTYPE_ZONE_ALIAS;
uint16_t const TYPE_ZONE_MEMBER = ORV_OBJTYPE_ZONE_MEMBER;
uint16_t const TYPE_DEFINED_POLICY = 49;
uint16_t const TYPE_KVR_MATRIX = ORV_OBJTYPE_KVR_MATRIX;
uint16_t const TYPE_DOMAIN_PORT_REF = ORV_OBJTYPE_DOMAIN_PORT_REF;
uint16_t const TYPE_UNTYPED_WWN = ORV_OBJTYPE_UNTYPED_WWN;
uint16_t const TYPE_UNKNOWN_WWN = ORV_OBJTYPE_UNKNOWN_WWN;

// The shortest WWN text: eight pairs of digits and seven separators.
std::size_t const kWwnTextMin = 23;

// A refusal of the request: the command ends with its code.
struct Refused {
    int32_t code;
};

[[noreturn]] void refuse() { throw Refused{ERR_INVALID_PARAMETER}; }

std::string nameOf(DOMNode const *node)
{
    return teq::localText(teq::DomText(node->getNodeName()));
}

// The direct child elements of the node named name, in order.
std::vector<DOMElement *> childElements(DOMNode *node, char const *name)
{
    std::vector<DOMElement *> out;
    if (node == nullptr)
        return out;
    for (DOMNode *c = node->getFirstChild(); c != nullptr; c = c->getNextSibling()) {
        if (c->getNodeType() == DOMNode::ELEMENT_NODE && nameOf(c) == name)
            out.push_back(static_cast<DOMElement *>(c));
    }
    return out;
}

std::size_t childNodeCount(DOMNode *node)
{
    std::size_t n = 0;
    for (DOMNode *c = node->getFirstChild(); c != nullptr; c = c->getNextSibling())
        ++n;
    return n;
}

// The text of the first attribute that has one, in the order given.
std::string firstText(DOMElement *object, char const *first, char const *second)
{
    std::string text = teq::fetchAttrValue(object, first);
    if (text.empty())
        text = teq::fetchAttrValue(object, second);
    return text;
}

// A number field of a definition, written as VstlStringToInt reads it
// ("0x" and hexadecimal digits, or decimal) and read whole: an empty or
// absent one is 0, one that is no number or lies outside low..high refuses
// the request, so that the record never holds another number than the
// request writes.
int64_t numberField(DOMElement *object, char const *name, int64_t low, int64_t high)
{
    std::string const text = teq::fetchAttrValue(object, name);
    int64_t value = 0;
    if (!text.empty() && !teq::numberInRange(text, low, high, value, teq::NumberForm::WithHex))
        refuse();
    return value;
}

uint16_t field16(DOMElement *object, char const *name)
{
    return static_cast<uint16_t>(numberField(object, name, 0, UINT16_MAX));
}

uint32_t field32(DOMElement *object, char const *name)
{
    return static_cast<uint32_t>(numberField(object, name, 0, UINT32_MAX));
}

// Everything a definition record points to, kept until the export returns.
class Definition {
public:
    // The members of a Set: one entry per non-empty SetMember (text and
    // session id), ended by an empty entry.
    OID_t *members(DOMElement *set, std::size_t &count)
    {
        auto list = std::make_unique<std::vector<OID_t>>(childNodeCount(set) + 1);
        std::memset(list->data(), 0, list->size() * sizeof(OID_t));
        count = 0;
        for (DOMElement *m : childElements(set, "SetMember")) {
            std::string const text = teq::localText(teq::extractText(m));
            if (text.empty())
                continue;
            teq::copyOIDText((*list)[count], text);
            (*list)[count].sessionId = teq::extractSessionID(m);
            ++count;
        }
        OID_t *data = list->data();
        m_lists.push_back(std::move(list));
        return data;
    }
    // A list holding only its end entry.
    OID_t *endOnly()
    {
        auto list = std::make_unique<std::vector<OID_t>>(1);
        std::memset(list->data(), 0, sizeof(OID_t));
        OID_t *data = list->data();
        m_lists.push_back(std::move(list));
        return data;
    }
    // Management addresses: up to 256 characters of each non-empty member,
    // its whole length as the count; an empty entry ends the array.
    String_t *texts(DOMElement *set)
    {
        auto list = std::make_unique<std::vector<String_t>>(childNodeCount(set) + 1);
        std::memset(list->data(), 0, list->size() * sizeof(String_t));
        std::size_t n = 0;
        for (DOMElement *m : childElements(set, "SetMember")) {
            std::string const text = teq::localText(teq::extractText(m));
            if (text.empty())
                continue;
            fill((*list)[n++], text);
        }
        String_t *data = list->data();
        m_texts.push_back(std::move(list));
        return data;
    }
    char *text(std::string const &value)
    {
        m_strings.push_back(std::make_unique<std::string>(value));
        return &(*m_strings.back())[0];
    }
    template <class Record>
    Record *record(uint16_t type)
    {
        auto block = std::make_unique<std::vector<unsigned char>>(sizeof(Record), 0);
        Record *r = reinterpret_cast<Record *>(block->data());
        r->objType = type;
        m_record = std::move(block);
        return r;
    }
    ObjTypeGeneric *head() const { return reinterpret_cast<ObjTypeGeneric *>(m_record->data()); }

    static void fill(String_t &field, std::string const &text)
    {
        std::memset(field.text, 0, sizeof field.text);
        std::memcpy(field.text, text.data(), text.size() < sizeof field.text ? text.size() : sizeof field.text);
        field.length = static_cast<uint32_t>(text.size());
    }

private:
    std::vector<std::unique_ptr<std::vector<OID_t>>> m_lists;
    std::vector<std::unique_ptr<std::vector<String_t>>> m_texts;
    std::vector<std::unique_ptr<std::string>> m_strings;
    std::unique_ptr<std::vector<unsigned char>> m_record;
};

// The members of the last Set of Sets; refused when there is no Set or
// (unless allowed) no member.
OID_t *lastSetMembers(Definition &d, DOMElement *sets, bool emptyAllowed)
{
    std::vector<DOMElement *> const all = childElements(sets, "Set");
    if (all.empty())
        refuse();
    std::size_t count = 0;
    OID_t *list = d.members(all.back(), count);
    if (count == 0 && !emptyAllowed)
        refuse();
    return list;
}

// The last Set of Sets whose name attribute is name; null when none.
DOMElement *namedSet(DOMElement *sets, char const *name)
{
    DOMElement *found = nullptr;
    for (DOMElement *s : childElements(sets, "Set")) {
        if (teq::fetchAttrValue(s, "name") == name)
            found = s;
    }
    return found;
}

std::string required(DOMElement *object, char const *first, char const *second)
{
    std::string const text = firstText(object, first, second);
    if (text.empty())
        refuse();
    return text;
}

void buildWwn(Definition &d, DOMElement *object, uint16_t type)
{
    std::string const text = teq::fetchAttrValue(object, "wwn");
    if (text.size() < kWwnTextMin)
        refuse();
    ObjTypeWWNObject *r = d.record<ObjTypeWWNObject>(type);
    __wwn wwn;
    unPrettyWWN(text.c_str(), &wwn);
    static_assert(sizeof wwn == sizeof r->WWN, "a WWN is 8 bytes");
    std::memcpy(r->WWN, &wwn, sizeof r->WWN);
}

void buildMatrix(Definition &d, DOMElement *object, DOMElement *sets)
{
    ObjTypeKVRMatrix *r = d.record<ObjTypeKVRMatrix>(TYPE_KVR_MATRIX);
    r->fabricOpCode = field16(object, "FabricOpCode");
    r->matrixOpCode = field16(object, "MatrixOpCode");
    r->numInitiators = field32(object, "NumberOfInitiators");
    r->numTargets = field32(object, "NumberOfTargets");
    if (teq::hasAttr(object, "MatrixMap"))
        r->matrixMap = d.text(teq::fetchAttrValue(object, "MatrixMap"));
    // The export reads as many entries of each list as the numbers say, so a
    // number beyond the members given would read past the list.
    std::size_t initiators = 0, targets = 0;
    if (DOMElement *set = namedSet(sets, "InitiatorNodePort"))
        r->initiators = d.members(set, initiators);
    if (DOMElement *set = namedSet(sets, "TargetNodePort"))
        r->targets = d.members(set, targets);
    if (r->numInitiators > initiators || r->numTargets > targets)
        refuse();
}

void buildPlatform(Definition &d, DOMElement *object, DOMElement *sets)
{
    std::string const name = teq::fetchAttrValue(object, "PlatformName");
    if (name.empty())
        refuse();
    ObjTypePlatform *r = d.record<ObjTypePlatform>(TYPE_PLATFORM);
    Definition::fill(r->PlatformName, name);
    if (!teq::fetchAttrValue(object, "PlatformType").empty())
        r->PlatformType = field16(object, "PlatformType");
    DOMElement *nodes = namedSet(sets, "PlatformNodeSet");
    if (nodes != nullptr && nodes->getFirstChild() != nullptr) {
        std::size_t count = 0;
        r->PlatformNode = d.members(nodes, count);
    }
    DOMElement *addresses = namedSet(sets, "ManagementAddrSet");
    if (addresses != nullptr && addresses->getFirstChild() != nullptr)
        r->ManagementAddrSet = d.texts(addresses);
}

// Builds the definition record of the object's type.
void buildDefinition(Definition &d, uint16_t type, DOMElement *object, DOMElement *sets)
{
    switch (type) {
    case TYPE_ZONE: {
        ObjTypeZone *r = d.record<ObjTypeZone>(type);
        r->ZoneName = d.text(required(object, "ZoneName", "ObjectName"));
        r->ZoneType = field16(object, "ZoneType");
        r->ZoneSubType = field32(object, "ZoneSubType");
        r->Member = lastSetMembers(d, sets, false);
        return;
    }
    case TYPE_ZONE_SET: {
        ObjTypeZoneSet *r = d.record<ObjTypeZoneSet>(type);
        r->ZoneSetName = d.text(required(object, "ZoneSetName", "ObjectName"));
        std::string const activate = teq::fetchAttrValue(object, "ActivateZoneSet");
        if (activate != "" && activate != "0" && activate != "1")
            refuse();
        r->ActivateZoneSet = activate == "1" ? 1 : 0;
        r->Member = lastSetMembers(d, sets, false);
        return;
    }
    case TYPE_ZONE_ALIAS: {
        ObjTypeZoneAlias *r = d.record<ObjTypeZoneAlias>(type);
        r->ZoneAliasName = d.text(required(object, "ZoneAliasName", "ObjectName"));
        r->Member = lastSetMembers(d, sets, false);
        return;
    }
    case TYPE_ZONE_MEMBER: {
        std::string const target = teq::fetchAttrValue(object, "ZoneMemberTarget");
        if (target.empty())
            refuse();
        ObjTypeZoneMember *r = d.record<ObjTypeZoneMember>(type);
        teq::copyOIDText(r->ZoneMemberTarget, target);
        r->ZoneMemberTarget.sessionId = teq::extractSessionID(object);
        r->ZMType = field16(object, "ZMType");
        std::string const modifier = teq::fetchAttrValue(object, "ZoneMemberModifier");
        if (!modifier.empty())
            r->ZoneMemberModifier = d.text(modifier);
        return;
    }
    case TYPE_DOMAIN_PORT_REF: {
        if (teq::fetchAttrValue(object, "DomainId").empty() || teq::fetchAttrValue(object, "PortId").empty())
            refuse();
        ObjTypeDomainPortRefObject *r = d.record<ObjTypeDomainPortRefObject>(type);
        r->DomainId = static_cast<int32_t>(numberField(object, "DomainId", INT32_MIN, INT32_MAX));
        r->PortId = static_cast<int32_t>(numberField(object, "PortId", INT32_MIN, INT32_MAX));
        return;
    }
    case TYPE_UNTYPED_WWN:
    case TYPE_UNKNOWN_WWN:
        buildWwn(d, object, type);
        return;
    case TYPE_PLATFORM:
        buildPlatform(d, object, sets);
        return;
    case TYPE_DEFINED_POLICY: {
        ObjTypeSecurityPolicy *r = d.record<ObjTypeSecurityPolicy>(type);
        r->PolicyName = d.text(required(object, "PolicyName", "ObjectName"));
        if (sets != nullptr) {
            r->PolicyMemberSet = lastSetMembers(d, sets, true);
        } else {
            r->PolicyMemberSet = d.endOnly();
        }
        return;
    }
    case TYPE_KVR_MATRIX:
        buildMatrix(d, object, sets);
        return;
    default:  // the switch group (35) and every type not listed
        refuse();
    }
}

bool needsSets(uint16_t type)
{
    return type != TYPE_ZONE_MEMBER && type != TYPE_DOMAIN_PORT_REF && type != TYPE_UNTYPED_WWN &&
           type != TYPE_UNKNOWN_WWN;
}

}  // namespace

namespace teq {

int32_t createFabricObject(DOMElement *root, std::string &out)
{
    DOMElement *const reference = teq::fetchNodeByName(root, "ObjectReference");
    if (reference == nullptr)
        return ERR_INVALID_PARAMETER;
    OID_t parent = teq::textIdentifierOf(reference);
    if (parent.oid[0] == '\0')
        return ERR_INVALID_PARAMETER;
    DOMElement *const object = teq::fetchNodeByName(root, "Object");
    if (teq::fetchNodeByName(root, "ObjectDefinition") == nullptr || object == nullptr)
        return ERR_INVALID_PARAMETER;
    std::string const typeText = firstText(object, "ObjType", "ObjectType");
    if (typeText.empty())
        return ERR_INVALID_PARAMETER;
    uint16_t const type = static_cast<uint16_t>(teq::VstlStringToInt(typeText.c_str()));
    DOMElement *const sets = teq::fetchNodeByName(root, "Sets");
    if (needsSets(type) && type != TYPE_DEFINED_POLICY && (sets == nullptr || sets->getFirstChild() == nullptr))
        return ERR_INVALID_PARAMETER;
    Definition definition;
    try {
        buildDefinition(definition, type, object, sets);
    } catch (Refused const &r) {
        return r.code;
    }
    OID_t created;
    std::memset(&created, 0, sizeof created);
    int32_t const rc = CreateFabricObject(&parent, definition.head(), &created);
    if (rc != 0)
        return rc;
    teq::appendIdentifierElement(out, "ObjectReference", created);
    return 0;
}

}  // namespace teq
