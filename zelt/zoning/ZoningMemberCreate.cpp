// Zone member creation: a member object of the session (type 22) for one
// target (an N-port, a node, a bare WWN, a domain-and-port pair or a QL zone)
// with an optional modifier, filed under its parent. Nothing changes on the
// switch; at most two name-server queries decide whether a bare WWN names a
// port or a node of the fabric.
//
// A bare WWN or domain-and-port target that the session does not hold is
// named by its identifier alone: no reference object is entered in the
// session for it, so none outlives the call, and a reference object the
// session held before is used as it is and left in place.
#include <cstdio>
#include <cstring>
#include <string>

#include "foundation/StringUtil.h"
#include "foundation/WWNUtil.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningEditSupport.h"
#include "zelt/zoning/ZoningObjects.h"

using namespace zoningedit;

namespace {

std::string wwnText(unsigned char const* w) {
    char text[32];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5],
                  w[6], w[7]);
    return text;
}

bool knownTargetType(int type) {
    switch (type) {
    case TYPE_ZONE:
    case TYPE_NPORT:
    case TYPE_NODE:
    case TYPE_UNKNOWNWWN:
    case TYPE_UNTYPEDWWN:
    case TYPE_DOMAINPORTREF: return true;
    default: return false;
    }
}

// True when the name server answers a port identifier for the WWN through
// the query (as a port name or as a node name).
bool nameServerKnows(int (*query)(_CONX_DESCRIPTOR*, unsigned char const*, void**), void* handle,
                     unsigned char const* wwn) {
    if (handle == nullptr) return false;
    void* block = nullptr;
    int rc = query(static_cast<_CONX_DESCRIPTOR*>(handle), wwn, &block);
    if (block != nullptr) freeMemoryObject(block);
    return rc == 0;
}

std::string keyText(unsigned short type, unsigned char const* bytes) {
    __wwn wwn;
    std::memcpy(wwn.bytes, bytes, sizeof wwn.bytes);
    std::string key;
    WWNUtil::keyFromTypeWWN(type, wwn, key);
    return key;
}

}  // namespace

int ZoningUtil::CreateFullZoneDBObject_Member(sdd* parent, void* handle, ObjTypeGeneric* record, OID_t* out) {
    return guarded([&]() -> int {
        static char const* const kMethod = "Creating ZoneMember";
        if (record == nullptr) return ERR_INVALID_PARAMETER;
        auto const* in = reinterpret_cast<ObjTypeZoneMember const*>(record);
        traceEnter(kMethod, [&] { return "InputObject: Type=" + zmTypeToString(in->ZMType); }, __LINE__);
        Session* session = getSession();
        if (parent == nullptr || out == nullptr || session == nullptr) return ERR_INVALID_PARAMETER;

        // The target text: at least 20 characters, ended within its field.
        std::size_t const targetLength = strnlen(in->ZoneMemberTarget.oid, sizeof in->ZoneMemberTarget.oid);
        if (targetLength < 20 || targetLength == sizeof in->ZoneMemberTarget.oid) return ERR_INVALID_PARAMETER;
        std::string const targetText(in->ZoneMemberTarget.oid, targetLength);
        int targetType = oidTypeOf(targetText.c_str());
        if (!knownTargetType(targetType)) return ERR_INVALID_PARAMETER;
        // The sixteen digits after the type are the target's WWN or key; a
        // digit that is not hexadecimal would read as 0 and name another.
        for (std::size_t i = 4; i < 20; ++i)
            if (StringUtil::hexDigit(targetText[i]) < 0) return ERR_INVALID_PARAMETER;
        char wwnBytes[8] = {};
        WWNUtil::OIDtoWWN(in->ZoneMemberTarget, &wwnBytes);
        auto const* wwn = reinterpret_cast<unsigned char const*>(wwnBytes);

        // The modifier: without blanks; it must agree with the code.
        if (!safeSwitchText(in->ZoneMemberModifier, false)) return ERR_INVALID_PARAMETER;
        std::string modifier = in->ZoneMemberModifier == nullptr ? std::string() : std::string(in->ZoneMemberModifier);
        removeSpaceFromString(modifier);
        unsigned short const code = in->ZMType;
        if (((code == 1 || code == 2) && modifier.empty()) || ((code == 0 || code == 3) && !modifier.empty()))
            return ERR_INVALID_ZONEMEMBER_MODIFIER;
        if (int bad = checkModifier(code, modifier)) return bad;

        // The target: in the session, or as the name server knows its WWN.
        sdd* target = session->FindObject(targetText.c_str());
        if (target == nullptr && (targetType == TYPE_UNKNOWNWWN || targetType == TYPE_UNTYPEDWWN)) {
            std::string candidate = targetText;
            if (nameServerKnows(snsGetPortIdByPortName, handle, wwn))
                candidate = keyText(TYPE_NPORT, wwn);
            else if (nameServerKnows(snsGetPortIdByNodeName, handle, wwn))
                candidate = keyText(TYPE_NODE, wwn);
            targetType = oidTypeOf(candidate.c_str());
            target = session->FindObject(candidate.c_str());
        }

        std::string targetOid;
        std::string baseName;
        if (target == nullptr) {
            if (targetType == TYPE_ZONE) return ERR_BAD_TARGET;
            // A reference that stands for no stored object: an unknown WWN, or
            // the domain and port, named by its identifier.
            if (targetType != TYPE_DOMAINPORTREF) targetType = TYPE_UNKNOWNWWN;
            targetOid = keyText(static_cast<unsigned short>(targetType), wwn);
            target = session->FindObject(targetOid.c_str());
            if (target == nullptr && targetType == TYPE_UNKNOWNWWN) baseName = wwnText(wwn);
        } else {
            unsigned short stored = 0;
            if (target->get("ObjType", &stored)) targetType = stored;
            if (targetType == TYPE_NPORT) {
                unsigned short portType = 0;
                if (!target->get("PortType", &portType) || (portType != 324 && portType != 325))
                    return ERR_SWITCHPORT_TARGET_INVALID;
            } else if (targetType == TYPE_ZONE) {
                unsigned short zoneType = 0;
                if (!target->get("ZoneType", &zoneType) || zoneType != 2) return ERR_INVALID_TARGET;
                if (code != 2) return ERR_INVALID_MEMBER_TYPE;
            }
        }
        if (target != nullptr) {
            if (!target->get("OID", targetOid)) targetOid = targetText;
            if (targetType == TYPE_NPORT || targetType == TYPE_NODE || targetType == TYPE_UNKNOWNWWN ||
                targetType == TYPE_UNTYPEDWWN) {
                auto const* stored = static_cast<unsigned char const*>(target->get("WWN"));
                if (stored == nullptr) return ERR_INVALID_PARAMETER;
                baseName = wwnText(stored);
            } else if (targetType == TYPE_ZONE) {
                baseName = textOf(target, "ZoneName");
            }
        }
        if (targetType == TYPE_DOMAINPORTREF) {
            int domain = 0, port = 0;
            if (DecodeDomainPortRef(in->ZoneMemberTarget, &domain, &port) != 0) return ERR_INVALID_PARAMETER;
            char text[32];
            std::snprintf(text, sizeof text, "%u,%u", static_cast<unsigned>(domain), static_cast<unsigned>(port));
            baseName = text;
        }

        std::string name;
        switch (code) {
        case 1: name = baseName + "(" + modifier + ")"; break;
        case 2: name = baseName + "[" + modifier + "]"; break;
        case 3: name = "H{" + baseName + "}"; break;
        default: name = baseName; break;
        }

        // The member, keyed by the session's zone member counter.
        unsigned char key[8];
        LongToWWN(static_cast<unsigned long>(session->getZoneMemberCounter()), key);
        session->incZoneMemberCounter();
        sdd* member = session->CreateObject(TYPE_ZONEMEMBER, key);
        if (member == nullptr) return ERR_NO_MEMORY;
        member->addExact("MemberName", name);
        parent->addVec("setMember", member);
        member->addSet("setParent", parent);
        member->add("ZoneMemberModifier", modifier);
        member->add("ZMType", code);
        member->add("ZoneMemberTarget", targetOid);
        if (member->getVerObj() == nullptr) member->setVerObj(new ZoneMember(session));

        std::string memberOid = textOf(member, "OID");
        writeOid(out, memberOid);
        traceExit(kMethod, [&] { return "CreatedZoneMemberOid=" + memberOid; }, __LINE__);
        return 0;
    });
}
