// Name lookup and member target resolution: a zoning object name becomes the
// identifier of its object in the session's zone object tree (made on first
// use), and a zone member object becomes the identifier of what it names (a
// domain-and-port reference, a port, node or switch by WWN, a WWN the fabric
// does not know, or a zone or alias by name).
#include "zelt/zoning/ZoningUtil.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "foundation/APIException.h"
#include "foundation/sdd.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningTrace.h"
#include "zoning/ZIRE_main.h"
#include "zelt/objects/ObjectModelUtil.h"

namespace {

char const* const kNameOp = "zoningObjectNameExists";
char const* const kTargetOp = "Discovering TargetOid";

bool has(EnumMemberType type, EnumMemberType bit) {
    return (static_cast<uint32_t>(type) & static_cast<uint32_t>(bit)) != 0;
}

// The member's target text: its name without the modifier its type bits
// select (Lun "x(3)", Fahost "H{x}", QlAlpa "x[2]"), tested in that order.
// Every cut stays within the name; a missing delimiter keeps the rest.
std::string cutModifier(std::string const& name, EnumMemberType type) {
    if (has(type, EnumMemberType::Lun)) return name.substr(0, name.find('('));
    if (has(type, EnumMemberType::Fahost)) {
        size_t const start = std::min<size_t>(2, name.size());
        size_t const end = name.find('}', start);
        return name.substr(start, end == std::string::npos ? std::string::npos : end - start);
    }
    if (has(type, EnumMemberType::QlAlpa)) return name.substr(0, name.find('['));
    return name;
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Eight colon-separated hexadecimal fields, each at most ff. A text without
// eight fields gives the zero WWN; a field above ff ends the reading there,
// keeping the bytes read before it.
void readWwn(std::string const& text, unsigned char wwn[8]) {
    std::memset(wwn, 0, 8);
    unsigned char bytes[8] = {};
    size_t pos = 0;
    for (int field = 0; field < 8; ++field) {
        if (field > 0) {
            if (pos >= text.size() || text[pos] != ':') return;
            ++pos;
        }
        unsigned value = 0;
        size_t digits = 0;
        while (pos < text.size() && hexDigit(text[pos]) >= 0) {
            value = value * 16 + static_cast<unsigned>(hexDigit(text[pos]));
            if (value > 0xffff) value = 0xffff;  // stays above ff however long the field runs
            ++pos;
            ++digits;
        }
        if (digits == 0) return;
        if (value > 0xff) {
            std::memcpy(wwn, bytes, static_cast<size_t>(field));
            return;
        }
        bytes[field] = static_cast<unsigned char>(value);
    }
    std::memcpy(wwn, bytes, 8);
}

std::string wwnOidText(unsigned type, unsigned char const w[8]) {
    char text[32];
    std::snprintf(text, sizeof text, "%04x%02x%02x%02x%02x%02x%02x%02x%02x", type, w[0], w[1], w[2], w[3], w[4], w[5],
                  w[6], w[7]);
    return text;
}

// The object type of the tree's object for a switch-side kind; 0 for a
// kind no object stands for.
int apiTypeOf(EnumZoningObjectType type) {
    switch (type) {
    case EnumZoningObjectType::ZoneSet: return 11;
    case EnumZoningObjectType::ZoneAlias: return 20;
    case EnumZoningObjectType::ZoneStd:
    case EnumZoningObjectType::ZoneQl:
    case EnumZoningObjectType::ZoneFa:
    case EnumZoningObjectType::ZonePro: return 10;
    default: return 0;
    }
}

void setText(OID_t* oid, std::string const& text) {
    std::memset(oid->oid, 0, sizeof oid->oid);
    std::memcpy(oid->oid, text.data(), std::min(text.size(), sizeof oid->oid - 1));
}

}  // namespace

int ZoningUtil::zoningObjectNameExists(OID_t* database, char* name, OID_t* out) {
    if (session_ == nullptr || database == nullptr || name == nullptr || out == nullptr) return 0;
    // Under the session's zoning-state lock (taken again when the caller holds it).
    ZoningHold zoningState;
    if (zoningState.take(session_) != 0) return 0;
    std::string const dbText(database->oid, strnlen(database->oid, sizeof database->oid - 1));
    zoningTrace(true, kNameOp, [&] { return std::string("Name=") + name; }, __LINE__);
    sdd* db = session_->FindObject(dbText.c_str());
    if (db == nullptr) return 0;
    void* handle = nullptr;
    if (GetCnxHdl(db, &handle) != 0) return 0;
    std::string capsText = objmodel::firstSetMember(db, "setParent");
    sdd* caps = capsText.empty() ? nullptr : session_->FindObject(capsText.c_str());
    if (caps == nullptr) return 0;
    std::string const fabric = objmodel::firstSetMember(caps, "setParent");
    if (fabric.empty()) return 0;
    unsigned short active = 0;
    caps->get("ZoneTransactionActive", &active);
    auto* names = static_cast<ZoningNameMap*>(getZoningMapForFabric(fabric, "FZDB"));
    if (names == nullptr) return 0;
    std::memset(out->oid, 0, sizeof out->oid);

    std::unique_ptr<ZIRE_ZoningObject> record;
    if (active != 1) {
        try {
            std::unique_ptr<ZIRE_ZoningAccess_Ifc> access(ZIRE_ZoningSessionStart::getZoningAccess(
                getZireProxyVersion(fabric), static_cast<_CONX_DESCRIPTOR*>(handle)));
            if (!access) return 0;
            record.reset(access->ZoningObjectExists(name));
        } catch (ZIRE_ZoningException const&) {
            record.reset();
        } catch (APIException const&) {  // the session's connection is gone
            record.reset();
        }
    } else {
        ZIRE_ZoningObject* cached = nullptr;
        getZoningObjectFromCache(name, &cached);
        record.reset(cached);
    }
    if (!record) {
        zoningTrace(false, kNameOp, "", __LINE__);
        return 0;
    }
    uint32_t const sessionId = static_cast<uint32_t>(session_->GetSessionID());
    EnumZoningObjectType const type = record->getZoningObjectType();
    auto const known = names->find(name);
    // An entry whose object the session no longer holds, or one of another
    // kind than the switch's object of that name, counts as absent: the
    // object is made anew below.
    if (known != names->end() && !known->second.empty() && oidTypeOf(known->second.c_str()) == apiTypeOf(type) &&
        session_->FindObject(known->second.c_str()) != nullptr) {
        setText(out, known->second);
        out->sessionId = sessionId;
        zoningTrace(false, kNameOp, known->second.text(), __LINE__);
        return 1;
    }
    if (known != names->end()) names->erase(known);
    int rc = -1;
    switch (type) {
    case EnumZoningObjectType::ZoneSet: rc = createZoneSetMapObject(db, name, 1, out); break;
    case EnumZoningObjectType::ZoneAlias: rc = createZoneAliasMapObject(db, name, out); break;
    case EnumZoningObjectType::ZoneStd:
    case EnumZoningObjectType::ZoneQl:
    case EnumZoningObjectType::ZoneFa:
    case EnumZoningObjectType::ZonePro:  // a zone of ZoneType 4
        rc = createZoneMapObject(db, name, convertZireToZeltZoneType(type), out);
        break;
    default: break;  // no object stands for such a name
    }
    out->sessionId = sessionId;
    if (rc != 0) return 0;
    std::string const made(out->oid, strnlen(out->oid, sizeof out->oid - 1));
    (*names)[name] = made;
    zoningTrace(false, kNameOp, made, __LINE__);
    return 1;
}

int ZoningUtil::GetTargetOid(sdd* owner, char* memberOid, EnumMemberType type, OID_t* out) {
    if (memberOid == nullptr || out == nullptr || session_ == nullptr) return ORV_ERR_INVALID_PARAMETER;
    std::string const member(memberOid);
    zoningTrace(true, kTargetOp, [&] { return "Member=" + member; }, __LINE__);
    void* handle = nullptr;
    int const rc = GetCnxHdl(owner, &handle);
    if (rc != 0) return rc;
    uint32_t const sessionId = static_cast<uint32_t>(session_->GetSessionID());
    out->sessionId = sessionId;
    std::string text = member;
    sdd* object = session_->FindObject(text.c_str());
    if (object == nullptr) return ORV_ERR_INVALID_ZONEMEMBER;
    std::string name;
    object->get("MemberName", name);
    std::string const target = cutModifier(name, type);

    if (has(type, EnumMemberType::DomainPort)) {
        int domain = 0;
        int port = 0;
        if (std::sscanf(target.c_str(), "%d,%d", &domain, &port) == 2) return EncodeDomainPortRef(domain, port, out);
    }
    if (has(type, EnumMemberType::Port) || has(type, EnumMemberType::Untyped) || has(type, EnumMemberType::Node) ||
        has(type, EnumMemberType::Unknown)) {
        unsigned char wwn[8];
        readWwn(target, wwn);
        unsigned kind = 0;
        if (has(type, EnumMemberType::Port)) {
            kind = 26;
        } else if (has(type, EnumMemberType::Node)) {
            kind = 4;
        } else if (session_->FindObject(wwnOidText(2, wwn).c_str()) != nullptr) {
            kind = 65528;
        } else if (has(type, EnumMemberType::Untyped)) {
            kind = 65527;
        } else {
            kind = session_->FindObject(wwnOidText(1, wwn).c_str()) != nullptr ? 65528 : 65529;
        }
        std::string const made = wwnOidText(kind, wwn);
        setText(out, made);
        zoningTrace(false, kTargetOp, made, __LINE__);
        return 0;
    }

    // A zoning object named by the member: looked up in the database the
    // member's owner belongs to.
    std::string parent = objmodel::firstSetMember(object, "setParent");
    if (parent.empty()) return ORV_ERR_INVALID_ZONE;
    std::string databaseText = parent;
    if (parent.compare(0, 4, "0018") != 0) {
        sdd* container = session_->FindObject(parent.c_str());
        databaseText = objmodel::firstSetMember(container, "setParent");
        if (databaseText.empty()) return ORV_ERR_INVALID_ZONE;
    }
    OID_t database;
    std::memset(&database, 0, sizeof database);
    setText(&database, databaseText);
    database.sessionId = sessionId;
    std::string targetName = target;
    if (zoningObjectNameExists(&database, &targetName[0], out) == 1) {
        zoningTrace(false, kTargetOp, [&] {
            return std::string(out->oid, strnlen(out->oid, sizeof out->oid - 1));
        }, __LINE__);
        return 0;
    }
    zoningTrace(false, kTargetOp, "", __LINE__);
    return ORV_ERR_INVALID_TARGET;
}
