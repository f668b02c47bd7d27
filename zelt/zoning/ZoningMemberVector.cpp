// Member list conversion: the member records that the zoning access takes
// for a list of member identifiers of the session, each with the member's
// name as the switch knows it and the type bits of that member alone.
#include <cstdio>
#include <new>
#include <string>

#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningEditSupport.h"

using namespace zoningedit;

namespace {

EnumMemberType modifierBit(sdd const* member) {
    unsigned short code = 0;
    member->get("ZMType", &code);
    switch (code) {
    case 1: return EnumMemberType::Lun;
    case 2: return EnumMemberType::QlAlpa;
    case 3: return EnumMemberType::Fahost;
    default: return EnumMemberType::Undefined;
    }
}

EnumMemberType targetBit(sdd const* member) {
    std::string target;
    if (!member->get("ZoneMemberTarget", target)) return EnumMemberType::Undefined;
    switch (oidTypeOf(target.c_str())) {
    case TYPE_DOMAINPORTREF: return EnumMemberType::DomainPort;
    case TYPE_NODE:
    case TYPE_NPORT:
    case TYPE_UNTYPEDWWN:
    case TYPE_UNKNOWNWWN: return EnumMemberType::Untyped;
    default: return EnumMemberType::Undefined;
    }
}

EnumMemberType zoneBit(sdd const* zone) {
    unsigned short zoneType = 0;
    zone->get("ZoneType", &zoneType);
    switch (zoneType) {
    case 1: return EnumMemberType::ZoneStd;
    case 2: return EnumMemberType::ZoneQl;
    case 3: return EnumMemberType::ZoneFa;
    default: return EnumMemberType::Undefined;
    }
}

// Name and type of one member: 0, or the code that refuses it.
int convert(Session* session, std::string const& oid, std::string& name, EnumMemberType& type) {
    name.clear();
    type = EnumMemberType::Undefined;
    sdd* object = session == nullptr ? nullptr : session->FindObject(oid.c_str());
    if (object == nullptr) return ERR_NOT_FOUND;
    unsigned short objType = 0;
    if (!object->get("ObjType", &objType)) return ERR_BAD_OBJ_TYPE;
    switch (objType) {
    case TYPE_ZONEMEMBER:
        object->get("MemberName", name);
        type = modifierBit(object) | targetBit(object);
        return 0;
    case TYPE_ZONEALIAS:
        object->get("ZoneAliasName", name);
        type = EnumMemberType::ZoneAlias;
        return 0;
    case TYPE_ZONE:
        object->get("ZoneName", name);
        type = zoneBit(object);
        return 0;
    case TYPE_UNDEFINED:
        object->get("UndefinedObjName", name);
        return 0;
    case TYPE_SWITCH: {
        auto* wwn = static_cast<unsigned char*>(object->get("WWN"));
        if (wwn == nullptr) return ERR_BAD_OBJECT;
        char* text = nullptr;
        if (WWNtoStr(wwn, &text) == 0 && text != nullptr) {
            name = text;
            orvFreeObject(text);
        }
        type = EnumMemberType::Unknown;
        return 0;
    }
    default: return ERR_INVALID_MEMBER_TYPE;
    }
}

}  // namespace

int ZoningUtil::populateZoningMemberVector(void* list, ZIRE_MemberVector** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    auto const* members = static_cast<OID_t const*>(list);
    std::size_t const count = countMembers(members);
    if (count == 0) return ERR_INVALID_PARAMETER;
    MemberVectorGuard vector;
    *out = nullptr;
    try {
        *vector.address() = new ZIRE_MemberVector();
        for (std::size_t i = 0; i < count; ++i) {
            std::string name;
            EnumMemberType type;
            int rc = convert(getSession(), oidText(members[i]), name, type);
            if (rc != 0) {
                // One member reports why; of several, those that cannot be
                // converted are left out.
                if (count == 1) return rc;
                continue;
            }
            vector.get()->push_back(nullptr);
            vector.get()->back() = new ZIRE_ZoningMemberObject(name.c_str(), type);
        }
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
    // A list of several members none of which converts is refused as an
    // empty list would be: the switch gets no empty change.
    if (vector.get()->empty()) return ERR_INVALID_PARAMETER;
    *out = vector.get();
    *vector.address() = nullptr;
    return 0;
}
