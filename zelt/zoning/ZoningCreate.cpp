// Creating zoning objects: the dispatch of the object creation call for the
// zoning types, and the creation of zones, aliases and zone sets inside the
// client's open transaction (a zone set optionally activated at once, which
// ends the transaction as committed). Each creation reaches the switch first;
// only then the session's tree, name maps and cache follow, every change with
// the inverse step that a revert replays.
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "foundation/WWNUtil.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningEditSupport.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zelt/zoning/ZoningReadBack.h"
#include "zelt/objects/ObjectModelUtil.h"

using namespace zoningedit;

// Entry point for creating any zoning object below a fabric. It takes the zoning-state lock, walks
// from the fabric to its capabilities object and on to the full zone database, and hands the
// request to the creation routine for its type. The lock is held in a local, so it covers the
// whole creation including the switch call's preparation and the tree changes after it.
int ZoningUtil::createFabricObject_ZoningObject(OID_t* parentOid, sdd* parent, void* handle, ObjTypeGeneric* request,
                                                OID_t* newOid) {
    return guarded([&]() -> int {
        Session* session = getSession();
        if (parent == nullptr || request == nullptr || newOid == nullptr || session == nullptr)
            return ERR_INVALID_PARAMETER;
        // Under the session's zoning-state lock (taken again when the caller holds it).
        ZoningHold zoningState;
        if (int busy = zoningState.take(session)) return busy;
        sdd* caps = session->FindObject(objmodel::firstSetMember(parent, "setZoningCapabilities").c_str());
        if (caps == nullptr) return ERR_INVALID_ZONECAPS;
        unsigned short const type = request->objType;
        // These four types describe what a zone may contain and can be made without an open
        // transaction. Any other type, even one the switch below does not know, must pass the
        // transaction check first; an unknown type therefore gets ERR_INVALID_PARAMETER only while
        // a transaction is open.
        bool const reference = type == TYPE_ZONEMEMBER || type == TYPE_DOMAINPORTREF || type == TYPE_UNTYPEDWWN ||
                               type == TYPE_UNKNOWNWWN;
        if (!reference) {
            // Without an open transaction nothing is sent.
            unsigned short active = 0;
            // A capabilities object without the attribute counts as having no open transaction,
            // the same as a value other than 1.
            if (!caps->get("ZoneTransactionActive", &active) || active != 1) return noTransactionAnswer();
        }
        checkConnection(handle);
        sdd* fullZoneDb = session->FindObject(objmodel::firstSetMember(caps, "setFullZoneDB").c_str());
        if (fullZoneDb == nullptr) return ERR_INVALID_ZONEDB;
        switch (type) {
        case TYPE_ZONE: return CreateFullZoneDBObject_Zone(parentOid, fullZoneDb, handle, request, newOid);
        case TYPE_ZONEALIAS: return CreateFullZoneDBObject_ZoneAlias(parentOid, fullZoneDb, handle, request, newOid);
        case TYPE_ZONESET: return CreateFullZoneDBObject_ZoneSet(parentOid, fullZoneDb, handle, request, newOid);
        case TYPE_ZONEMEMBER: return CreateFullZoneDBObject_Member(fullZoneDb, handle, request, newOid);
        case TYPE_DOMAINPORTREF: return CreateFullZoneDBObject_DomainPortRef(request, newOid);
        case TYPE_UNTYPEDWWN:
        case TYPE_UNKNOWNWWN: return CreateFullZoneDBObject_WWN(request, newOid);
        default: return ERR_INVALID_PARAMETER;
        }
    });
}

namespace {

// A zone or alias being made: what differs between the two.
struct GroupKind {
    // True for a zone, false for an alias. It decides how the request record is read, which
    // members are accepted, which counter and name map are used, and which error codes come back.
    bool zone;
    char const* method;
};

// The name the switch and the session keep: the caller's text without
// blanks; false when it would change the switch's texts, would not read back
// as itself or is empty.
bool takeName(char const* given, std::string& name) {
    // The raw text is checked before blanks are taken out, and the stripped name is checked again
    // afterwards. A name made only of blanks passes into the second step but ends up empty there
    // and is refused.
    if (given == nullptr || !safeSwitchText(given, true)) return false;
    name = given;
    ZoningUtil::removeSpaceFromString(name);
    return !name.empty() && readsBackAsName(name);
}

// WWNtoStr hands over an allocated text, which is copied and then released with orvFreeObject. On
// failure the result is empty and *failed is set, so callers must test the flag and not the text.
std::string wwnText(unsigned char* wwn, bool* failed) {
    char* text = nullptr;
    *failed = WWNtoStr(wwn, &text) != 0 || text == nullptr;
    if (*failed) return std::string();
    std::string copy(text);
    orvFreeObject(text);
    return copy;
}

// Combines two sources into one bit set: the member's ZMType code gives the base, and the type of
// the object it targets is added. With code 2 and a port as target the result is QlAlpa together
// with Port. If neither is recognised it stays Undefined.
EnumMemberType zoneMemberBits(sdd const* member) {
    EnumMemberType bits = EnumMemberType::Undefined;
    unsigned short code = 0;
    if (member->get("ZMType", &code)) {
        if (code == 1) bits = EnumMemberType::Lun;
        if (code == 2) bits = EnumMemberType::QlAlpa;
        if (code == 3) bits = EnumMemberType::Fahost;
    }
    std::string target;
    member->get("ZoneMemberTarget", target);
    switch (oidTypeOf(target.c_str())) {
    case TYPE_DOMAINPORTREF: bits |= EnumMemberType::DomainPort; break;
    case TYPE_NODE: bits |= EnumMemberType::Node; break;
    case TYPE_NPORT: bits |= EnumMemberType::Port; break;
    case TYPE_UNTYPEDWWN: bits |= EnumMemberType::Untyped; break;
    case TYPE_UNKNOWNWWN: bits |= EnumMemberType::Unknown; break;
    default: break;
    }
    return bits;
}

// Decides by the type encoded in the target's identifier. A port that the session does not know is
// let through, since there is nothing to check it against; a known port must carry a PortType of
// 324 or 325, and one without that attribute is refused.
bool aliasTargetAccepted(Session* session, std::string const& target) {
    switch (oidTypeOf(target.c_str())) {
    case TYPE_DOMAINPORTREF:
    case TYPE_NODE:
    case TYPE_UNKNOWNWWN:
    case TYPE_UNTYPEDWWN:
    case TYPE_ZONE: return true;
    case TYPE_NPORT: {
        sdd* port = session->FindObject(target.c_str());
        if (port == nullptr) return true;
        unsigned short portType = 0;
        return port->get("PortType", &portType) && (portType == 324 || portType == 325);
    }
    default: return false;
    }
}

// The subtype of a zone from its name.
void setZoneSubType(sdd* zone, std::string const& name) {
    // The tests run over the whole name and the first match wins, so their order matters: "a/VIP"
    // contains both "VI" and "IP" and becomes IP. A name with a slash but none of the three texts
    // gets no ZoneSubType at all.
    if (name.find('/') == std::string::npos)
        zone->add("ZoneSubType", static_cast<unsigned short>(ORV_ZONE_SUBTYPE_NONE));
    else if (name.find("IP") != std::string::npos)
        zone->add("ZoneSubType", static_cast<unsigned short>(ORV_ZONE_SUBTYPE_IP));
    else if (name.find("VI") != std::string::npos)
        zone->add("ZoneSubType", static_cast<unsigned short>(ORV_ZONE_SUBTYPE_VI));
    else if (name.find("FCP") != std::string::npos)
        zone->add("ZoneSubType", static_cast<unsigned short>(ORV_ZONE_SUBTYPE_OTHER));
}

// The activation of a zone set just created inside the session's open
// transaction (the activation commits it), sent once on the login carrying
// the transaction. A reply that is lost or garbled is answered from the
// switch: 0 only when it holds exactly the transaction's result with the new
// set in effect, -226 when it does not, -56 when it cannot be read (the
// transaction then ends as the switch's did). A level without transactions
// sends it as any call.
int activateInTransaction(Session* session, EnumProxyVersion level, void* handle, std::string const& name) {
    int rc = callInTransaction(
        session, "a zone set activation", level, handle,
        [&](ZIRE_ZoningAccess_Ifc& access) { access.ZoneSetActivate(name.c_str()); },
        [&] { return zoningreadback::lostInTransaction(session, level, handle, &name); });
    // A code from the call itself is final. Only after a 0 is reportedDuringEnd asked, and its
    // answer then becomes the result of the activation.
    if (rc != 0) return rc;
    return zoningreadback::reportedDuringEnd(session, level, handle, &name);
}

}  // namespace

// Zone and alias creation, one design (the kind says which).
static int createGroup(ZoningUtil& util, GroupKind const& kind, OID_t* parentOid, sdd* fullZoneDb, void* handle,
                       ObjTypeGeneric* record, OID_t* newOid) {
    // Works in phases: read the request, check it, build the member records, send the creation to
    // the switch, then bring the session into line. Up to the switch call a return leaves both
    // sides as they were. After it the switch's transaction already holds the new object, so a new
    // check on the input belongs in the earlier phases.
    return guarded([&]() -> int {
        if (record == nullptr) return ERR_INVALID_PARAMETER;
        char const* givenName = nullptr;
        OID_t const* members = nullptr;
        unsigned short zoneType = 0;
        if (kind.zone) {
            // The same pointer is read as one of two record layouts. Nothing here checks objType
            // again; the dispatch above picked the routine by it, so kind and record must agree.
            auto const* in = reinterpret_cast<ObjTypeZone const*>(record);
            givenName = in->ZoneName;
            members = in->Member;
            zoneType = in->ZoneType;
            traceEnter(kind.method, [&] {
                return std::string("InputObject:Name=") + (givenName ? givenName : "") +
                       " Type=" + std::to_string(zoneType);
            }, __LINE__);
        } else {
            auto const* in = reinterpret_cast<ObjTypeZoneAlias const*>(record);
            givenName = in->ZoneAliasName;
            members = in->Member;
            traceEnter(kind.method, [&] {
                return std::string("InputObject:Name=") + (givenName ? givenName : "");
            }, __LINE__);
        }
        Session* session = util.getSession();
        if (session == nullptr || fullZoneDb == nullptr || parentOid == nullptr || newOid == nullptr)
            return ERR_INVALID_PARAMETER;
        // An empty first identifier means an empty member list. Zones and aliases without members
        // are refused.
        if (givenName == nullptr || members == nullptr || members[0].oid[0] == '\0') return ERR_INVALID_PARAMETER;
        std::string name;
        if (!takeName(givenName, name)) return ERR_INVALID_PARAMETER;

        // Walks upward through setParent, from the full zone database to the capabilities object
        // and on to the fabric. The fabric's identifier is the key for the cache, the name maps
        // and the inverse steps below.
        sdd* caps = session->FindObject(objmodel::firstSetMember(fullZoneDb, "setParent").c_str());
        if (caps == nullptr) return ERR_BAD_OBJECT;
        std::string const fabric = objmodel::firstSetMember(caps, "setParent");
        if (fabric.empty()) return ERR_BAD_OBJECT;
        std::string const fullZoneDbOid = textOf(fullZoneDb, "OID");

        // Every member is checked before anything is built or sent.
        std::size_t const count = countMembers(members);
        for (std::size_t i = 0; i < count; ++i) {
            sdd* member = session->FindObject(oidText(members[i]).c_str());
            if (member == nullptr) return ERR_INVALID_PARAMETER;
            unsigned short type = 0;
            if (!member->get("ObjType", &type)) return ERR_INVALID_PARAMETER;
            // A zone may hold zone members, aliases and switches; an alias may hold only zone
            // members, so aliases cannot be nested.
            bool const accepted = kind.zone ? (type == TYPE_ZONEMEMBER || type == TYPE_ZONEALIAS || type == TYPE_SWITCH)
                                            : type == TYPE_ZONEMEMBER;
            if (!accepted) return ERR_INVALID_PARAMETER;
            // Members must belong to the same session as the parent, because they are looked up in
            // this session's tree alone.
            if (members[i].sessionId != parentOid->sessionId) return ERR_CROSS_SESSION;
            if (type == TYPE_SWITCH && zoneType != 2) return ERR_INVALID_PARAMETER;
            // Aliases and switches are done at this point. The remaining checks concern zone
            // member objects, which belong to a single zone or alias.
            if (type != TYPE_ZONEMEMBER) continue;
            // Preset to 1, and tested together with hasReady, so a member without ZMReady is taken
            // as ready.
            unsigned short ready = 1;
            bool const hasReady = member->get("ZMReady", &ready);
            // A zone member not yet in use still has the full zone database as its parent; joining
            // a zone or alias changes that parent further down. A different parent therefore means
            // the member is taken. The test for an empty identifier keeps a member without any
            // parent from matching a database without an identifier.
            bool const ownParent = objmodel::firstSetMember(member, "setParent") == fullZoneDbOid && !fullZoneDbOid.empty();
            if (kind.zone) {
                // The two kinds test in opposite order, which shows in the answer: a member that
                // is both unready and already used gives ERR_INVALID_ZONEMEMBER for a zone but
                // ERR_ZONEMEMBER_USED for an alias.
                if (hasReady && ready == 0) return ERR_INVALID_ZONEMEMBER;
                if (!ownParent) return ERR_ZONEMEMBER_USED;
                // In a zone of type 2 the target's text has to begin with "fff9"; a text shorter
                // than four characters does not match either.
                if (zoneType == 2 && textOf(member, "ZoneMemberTarget").compare(0, 4, "fff9") != 0)
                    return ERR_INVALID_TARGET_TYPE;
            } else {
                if (!ownParent) return ERR_ZONEMEMBER_USED;
                if (hasReady && ready == 0) return ERR_INVALID_ZONEMEMBER;
                std::string target;
                if (!member->get("ZoneMemberTarget", target)) return ERR_INVALID_TARGET;
                if (!aliasTargetAccepted(session, target)) return ERR_INVALID_ZONEMEMBER;
            }
        }

        EnumProxyVersion const level = util.getZireProxyVersion(fabric);

        // The member records for the switch.
        MemberVectorGuard records;
        try {
            *records.address() = new ZIRE_MemberVector();
            for (std::size_t i = 0; i < count; ++i) {
                sdd* member = session->FindObject(oidText(members[i]).c_str());
                unsigned short type = 0;
                // The results of the lookup and of this read are not tested again, because the
                // loop above already refused members that are missing or have no type.
                member->get("ObjType", &type);
                std::string memberName;
                EnumMemberType bits = EnumMemberType::Undefined;
                // A switch is sent by its WWN in text form, an alias by its name, and a zone
                // member by its stored member name. The bits tell the switch which of these the
                // text is.
                if (type == TYPE_SWITCH) {
                    auto* wwn = static_cast<unsigned char*>(member->get("WWN"));
                    if (wwn != nullptr) {
                        bool failed = false;
                        memberName = wwnText(wwn, &failed);
                        if (failed) return ERR_INVALID_PARAMETER;
                    }
                    bits = EnumMemberType::Unknown;
                } else if (type == TYPE_ZONEALIAS) {
                    if (!member->get("ZoneAliasName", memberName)) return ERR_INVALID_PARAMETER;
                    bits = EnumMemberType::ZoneAlias;
                } else {
                    if (!member->get("MemberName", memberName))
                        return kind.zone ? ERR_INVALID_PARAMETER : ERR_INVALID_ZONEMEMBER;
                    bits = zoneMemberBits(member);
                }
                // The empty slot is added before the record is allocated. If the vector cannot
                // grow, no record exists yet that could be lost; if the allocation fails, the
                // vector merely ends in a null entry.
                records.get()->push_back(nullptr);
                records.get()->back() = new ZIRE_ZoningMemberObject(memberName.c_str(), bits);
            }
        } catch (std::bad_alloc const&) {
            // Nothing has been sent at this point, so running out of memory leaves the switch's
            // transaction as it was.
            return ERR_NO_MEMORY;
        }

        EnumZoningObjectType switchType = EnumZoningObjectType::ZoneAlias;
        if (kind.zone) {
            switch (zoneType) {
            case 1: switchType = EnumZoningObjectType::ZoneStd; break;
            case 2: switchType = EnumZoningObjectType::ZoneQl; break;
            case 3: switchType = EnumZoningObjectType::ZoneFa; break;
            case 4:
                // Type 4 goes to the switch as a standard zone but needs a slash in its name, from
                // which setZoneSubType later takes the subtype. For example, "a/IP" is sent as
                // ZoneStd and is kept in the tree with type 4 and subtype IP.
                if (name.find('/') == std::string::npos) return ERR_INVALID_PARAMETER;
                switchType = EnumZoningObjectType::ZoneStd;
                break;
            // Type 0 and anything above 4 end here, still ahead of the switch call.
            default: return ERR_INVALID_PARAMETER;
            }
        }

        // One vector serves three uses in turn: the creation on the switch, the note of the edit
        // and the cached copy. The last of them comes before the guard lets go of it.
        ZIRE_MemberVector const* memberRecords = records.get();
        int rc = editInTransaction(session, "a creation", level, handle, {name}, [&](ZIRE_ZoningAccess_Ifc& access) {
            access.ZoningObjectCreate(name.c_str(), switchType, memberRecords);
        });
        // On a failure the session's tree, maps and cache have not been touched, so there is
        // nothing to take back here.
        if (rc != 0) return rc;
        util.noteTransactionEdit(ZoningUtil::TransactionEdit::Create, name, switchType, memberRecords);

        {
            ZIRE_ZoningObject cached(name.c_str(), switchType, memberRecords, false);
            util.updateCachedContentsForFabric(fabric, "ADD", &cached);
        }
        records.release();

        // Two maps per fabric are updated. "FZDB" leads from a name to the object's identifier;
        // the second, which differs for zones and aliases, leads from the name to a map of its
        // members. The key text decides the type behind the returned pointer, so each cast must
        // match its key.
        auto* names = static_cast<ZoningNameMap*>(util.getZoningMapForFabric(fabric, "FZDB"));
        auto* maps = static_cast<ZoningMemberMaps*>(util.getZoningMapForFabric(fabric, kind.zone ? "FZDBZ" : "FZDBZALIAS"));
        if (names == nullptr || maps == nullptr) return ERR_BAD_OBJECT;
        // Held by a unique_ptr until the map has taken it in, so the returns in between free it.
        std::unique_ptr<ZoningNameMap> memberMap(new ZoningNameMap());

        unsigned char key[8];
        sdd* group = nullptr;
        if (kind.zone) {
            // The identifier of the new object is made from the session's running counter, written
            // as eight bytes. The counter moves on before the object is created and is set back if
            // that fails, so the number can be used by the next attempt.
            LongToWWN(static_cast<unsigned long>(session->getZoneCounter()), key);
            session->incZoneCounter();
            group = session->CreateObject(TYPE_ZONE, key);
            if (group == nullptr) {
                session->decZoneCounter();
                return ERR_INVALID_ZONE;
            }
            group->addExact("ZoneName", name);
            group->add("ZoneType", zoneType);
            fullZoneDb->addVec("setZone", group);
        } else {
            // Aliases have a counter of their own. The same number may occur for a zone and an
            // alias, as the object type passed to CreateObject differs.
            LongToWWN(static_cast<unsigned long>(session->getZoneAliasCounter()), key);
            session->incZoneAliasCounter();
            group = session->CreateObject(TYPE_ZONEALIAS, key);
            if (group == nullptr) {
                session->decZoneAliasCounter();
                return ERR_INVALID_ZONEALIAS;
            }
            group->addExact("ZoneAliasName", name);
            fullZoneDb->addVec("setZoneAlias", group);
        }
        group->addSet("setParent", fullZoneDb);
        std::string groupOid;
        if (!group->get("OID", groupOid)) return ERR_BAD_OBJECT;
        // The inverse steps below name the full zone database by its identifier. Without one they
        // could not be written, so the new object is removed from the tree again.
        if (fullZoneDbOid.empty()) {
            util.destroyObject(groupOid);
            return ERR_BAD_OBJECT;
        }

        // The members: each named in the new object; zone member objects move
        // from the full zone database into it.
        for (std::size_t i = 0; i < count; ++i) {
            std::string const m = oidText(members[i]);
            sdd* member = session->FindObject(m.c_str());
            // Each change to the tree is followed at once by the step that undoes it: an added
            // list entry gets a DELETEVEC, a removed one an ADDVEC, and the parent link ADD or
            // DELETE. A change added here needs its own inverse, or a revert would leave it
            // behind.
            group->addVec("setMember", m);
            util.enterTransactionInverse(fabric, "DELETEVEC", groupOid, "setMember", m, nullptr);
            // Preset for aliases, whose members were all shown to be zone members above. For a
            // zone the type is read again, since it may be mixed.
            unsigned short type = TYPE_ZONEMEMBER;
            if (kind.zone && member != nullptr) member->get("ObjType", &type);
            // Aliases and switches are listed in the zone but keep their own place in the tree, so
            // the same alias can appear in several zones.
            if (member == nullptr || type != TYPE_ZONEMEMBER) continue;
            // Moves the member. With database f, new group g and member m, m leaves f's setMember
            // and its parent changes from f to g. The recorded steps put m back into f, restore f
            // as its parent and remove g. This new parent is what makes a later request for m fail
            // with ERR_ZONEMEMBER_USED.
            fullZoneDb->deleteVec("setMember", m);
            util.enterTransactionInverse(fabric, "ADDVEC", fullZoneDbOid, "setMember", m, nullptr);
            member->deleteSet("setParent", fullZoneDbOid);
            util.enterTransactionInverse(fabric, "ADD", m, "setParent", fullZoneDbOid, nullptr);
            member->addSet("setParent", groupOid);
            util.enterTransactionInverse(fabric, "DELETE", m, "setParent", groupOid, nullptr);
            // The member map holds zone member objects only; aliases and switches left the loop
            // body before this line.
            memberMap->emplace(textOf(member, "MemberName"), textOf(member, "OID"));
        }
        // Ownership passes to the outer map only if the entry was really inserted. If the name is
        // already there, emplace leaves the old entry and the unique_ptr frees the new map.
        if (maps->emplace(name, memberMap.get()).second) memberMap.release();
        names->emplace(name, groupOid);

        if (kind.zone) {
            // Undo steps for the group itself: its entry in the database, its parent link, its
            // name and its member map. Both kinds enter the same four, in a different order and
            // with the list and map names of their kind.
            util.enterTransactionInverse(fabric, "DELETEVEC", fullZoneDbOid, "setZone", groupOid, nullptr);
            util.enterTransactionInverse(fabric, "DELETE", groupOid, "setParent", fullZoneDbOid, nullptr);
            util.enterTransactionInverse(fabric, "FZDBDELETE", "", name, groupOid, nullptr);
            util.enterTransactionInverse(fabric, "FZDBZDELETE", "", name, "", nullptr);
        } else {
            util.enterTransactionInverse(fabric, "FZDBDELETE", "", name, groupOid, nullptr);
            util.enterTransactionInverse(fabric, "FZDBZALIASDELETE", "", name, "", nullptr);
            util.enterTransactionInverse(fabric, "DELETEVEC", fullZoneDbOid, "setZoneAlias", groupOid, nullptr);
            util.enterTransactionInverse(fabric, "DELETE", groupOid, "setParent", fullZoneDbOid, nullptr);
        }
        // Marks the open transaction as holding changes. The capabilities record reports this flag
        // from the same object.
        caps->add("ZoneTransactionDirty", static_cast<unsigned short>(1));
        if (kind.zone) setZoneSubType(group, name);
        if (group->getVerObj() == nullptr) {
            if (kind.zone)
                group->setVerObj(new Zone(session));
            else
                group->setVerObj(new ZoneAlias(session));
        }
        // The caller's identifier is written last, so on the error returns above newOid keeps the
        // content it had.
        writeOid(newOid, groupOid);
        traceExit(kind.method, [&] {
            return (kind.zone ? "CreatedZoneOid=" : "CreatedZoneAliasOid=") + groupOid;
        }, __LINE__);
        return 0;
    });
}

// Zone and alias creation are thin entries to createGroup; the flag and the trace text are all
// that they choose.
int ZoningUtil::CreateFullZoneDBObject_Zone(OID_t* parentOid, sdd* fullZoneDb, void* handle, ObjTypeGeneric* record,
                                            OID_t* newOid) {
    return createGroup(*this, GroupKind{true, "Creating Zone"}, parentOid, fullZoneDb, handle, record, newOid);
}

int ZoningUtil::CreateFullZoneDBObject_ZoneAlias(OID_t* parentOid, sdd* fullZoneDb, void* handle,
                                                 ObjTypeGeneric* record, OID_t* newOid) {
    return createGroup(*this, GroupKind{false, "Creating ZoneAlias"}, parentOid, fullZoneDb, handle, record, newOid);
}

// Creates a zone set from existing zones and, if the request asks for it, activates it straight
// away. Unlike createGroup, it checks the members and builds their records in one loop, which
// still ends before the switch is called. Zones are listed in the set, not moved, so one zone can
// belong to several sets.
int ZoningUtil::CreateFullZoneDBObject_ZoneSet(OID_t* parentOid, sdd* fullZoneDb, void* handle,
                                               ObjTypeGeneric* record, OID_t* newOid) {
    return guarded([&]() -> int {
        static char const* const kMethod = "Creating ZoneSet";
        if (record == nullptr) return ERR_INVALID_PARAMETER;
        auto const* in = reinterpret_cast<ObjTypeZoneSet const*>(record);
        traceEnter(kMethod, [&] {
            return std::string("InputObject:Name=") + (in->ZoneSetName ? in->ZoneSetName : "");
        }, __LINE__);
        Session* session = getSession();
        if (session == nullptr || fullZoneDb == nullptr || parentOid == nullptr || newOid == nullptr)
            return ERR_INVALID_PARAMETER;
        OID_t const* members = in->Member;
        if (members == nullptr || members[0].oid[0] == '\0' || in->ZoneSetName == nullptr) return ERR_INVALID_PARAMETER;
        std::string name;
        if (!takeName(in->ZoneSetName, name)) return ERR_INVALID_PARAMETER;

        // The capabilities object's identifier is kept because the access level is looked up with
        // it further down; the fabric's identifier serves the cache, the maps and the inverse
        // steps.
        std::string const capsOid = objmodel::firstSetMember(fullZoneDb, "setParent");
        sdd* caps = session->FindObject(capsOid.c_str());
        if (caps == nullptr) return ERR_BAD_OBJECT;
        std::string const fabric = objmodel::firstSetMember(caps, "setParent");
        if (fabric.empty()) return ERR_BAD_OBJECT;
        EnumProxyVersion const level = getZireProxyVersion(capsOid);

        std::size_t const count = countMembers(members);
        MemberVectorGuard records;
        try {
            *records.address() = new ZIRE_MemberVector();
            for (std::size_t i = 0; i < count; ++i) {
                sdd* zone = session->FindObject(oidText(members[i]).c_str());
                if (zone == nullptr) return ERR_INVALID_PARAMETER;
                unsigned short type = 0;
                // A set takes zones and nothing else. An alias or a single zone member is refused,
                // as is an object whose type cannot be read.
                if (!zone->get("ObjType", &type) || type != TYPE_ZONE) return ERR_INVALID_PARAMETER;
                if (members[i].sessionId != parentOid->sessionId) return ERR_CROSS_SESSION;
                std::string zoneName;
                if (!zone->get("ZoneName", zoneName)) return ERR_INVALID_PARAMETER;
                unsigned short zoneType = 0;
                zone->get("ZoneType", &zoneType);
                EnumMemberType bits = EnumMemberType::Undefined;
                // Tells the switch what kind of zone each member is. The codes 1, 2 and 3 have the
                // same meaning here as when createGroup picks the type for a new zone.
                if (zoneType == 1) bits = EnumMemberType::ZoneStd;
                if (zoneType == 2) bits = EnumMemberType::ZoneQl;
                if (zoneType == 3) bits = EnumMemberType::ZoneFa;
                // Slot first, record second, for the same reason as in createGroup: a failed
                // growth of the vector cannot lose an allocated record.
                records.get()->push_back(nullptr);
                records.get()->back() = new ZIRE_ZoningMemberObject(zoneName.c_str(), bits);
            }
        } catch (std::bad_alloc const&) {
            return ERR_NO_MEMORY;
        }

        ZIRE_MemberVector const* memberRecords = records.get();
        int rc = editInTransaction(session, "a zone set creation", level, handle, {name},
                                   [&](ZIRE_ZoningAccess_Ifc& access) {
                                       access.ZoningObjectCreate(name.c_str(), EnumZoningObjectType::ZoneSet,
                                                                 memberRecords);
                                   });
        // As with zones, a failed call returns before the note, the cache and the tree are
        // changed.
        if (rc != 0) return rc;
        noteTransactionEdit(TransactionEdit::Create, name, EnumZoningObjectType::ZoneSet, memberRecords);
        {
            ZIRE_ZoningObject cached(name.c_str(), EnumZoningObjectType::ZoneSet, memberRecords, false);
            updateCachedContentsForFabric(fabric, "ADD", &cached);
        }
        records.release();

        auto* names = static_cast<ZoningNameMap*>(getZoningMapForFabric(fabric, "FZDB"));
        if (names == nullptr) return ERR_BAD_OBJECT;
        unsigned char key[8];
        LongToWWN(static_cast<unsigned long>(session->getZoneSetCounter()), key);
        // Advanced before the creation and set back on failure, as for zones and aliases, with a
        // separate counter for zone sets.
        session->incZoneSetCounter();
        sdd* zoneSet = session->CreateObject(TYPE_ZONESET, key);
        if (zoneSet == nullptr) {
            session->decZoneSetCounter();
            return ERR_INVALID_ZONESET;
        }
        zoneSet->addExact("ZoneSetName", name);
        zoneSet->addSet("setParent", fullZoneDb);
        // The new set joins the database's list here, so the loop that clears the activation flags
        // further down will meet it too.
        fullZoneDb->addVec("setZoneSet", zoneSet);
        std::string const setOid = textOf(zoneSet, "OID");
        std::string const fullZoneDbOid = textOf(fullZoneDb, "OID");
        for (std::size_t i = 0; i < count; ++i) {
            std::string const m = oidText(members[i]);
            zoneSet->addVec("setMember", m);
            // The parent of the zone stays the full zone database, so taking the entry out of the
            // set's list is the only step needed to undo a membership.
            enterTransactionInverse(fabric, "DELETEVEC", setOid, "setMember", m, nullptr);
        }
        names->emplace(name, setOid);
        // Undo steps for the set itself: its name, its entry in the database and its parent link.
        // There is no member map for sets, so there is no step for one.
        enterTransactionInverse(fabric, "FZDBDELETE", "", name, setOid, nullptr);
        enterTransactionInverse(fabric, "DELETEVEC", fullZoneDbOid, "setZoneSet", setOid, nullptr);
        enterTransactionInverse(fabric, "DELETE", setOid, "setParent", fullZoneDbOid, nullptr);
        // Set before an activation is tried, because a failed activation returns directly and does
        // not reach the branch below that sets it again.
        caps->add("ZoneTransactionDirty", static_cast<unsigned short>(1));
        if (zoneSet->getVerObj() == nullptr) zoneSet->setVerObj(new ZoneSet(session));

        // Only the value 1 asks for activation; any other value leaves the set inactive in the
        // open transaction.
        if (in->ActivateZoneSet == 1) {
            rc = activateInTransaction(session, level, handle, name);
            if (rc != 0) return rc;
            // The new set is the one in force; the transaction ends committed.
            sdd::VecIterator at = 0;
            std::string other;
            // Clears the mark on whichever set was active before. This has to run before the new
            // set is marked, since the new set is already in the list and would lose its mark in
            // the same pass.
            if (fullZoneDb->getIteratorStart("setZoneSet", &at)) {
                while (fullZoneDb->vecNext("setZoneSet", other, &at)) {
                    sdd* set = session->FindObject(other.c_str());
                    unsigned short flag = 0;
                    if (set != nullptr && set->get("ActivateZoneSet", &flag) && flag == 1)
                        set->add("ActivateZoneSet", static_cast<unsigned short>(0));
                }
            }
            zoneSet->add("ActivateZoneSet", static_cast<unsigned short>(1));
            // The activation has committed the transaction on the switch, so the session ends its
            // own. With ZoneTransactionActive at 0, the next request for a zone, alias or zone set
            // is turned away until a transaction is opened again.
            caps->add("ZoneTransactionDirty", static_cast<unsigned short>(0));
            caps->add("ZoneTransactionActive", static_cast<unsigned short>(0));
            // Both cached contents of the fabric are dropped, one per value of the flag, because
            // the edits collected in them are now committed and a new set is in force.
            clearCachedContentsForFabric(fabric, true);
            clearCachedContentsForFabric(fabric, false);
            activeZoneDbCleanup(fabric);
            deleteFinal(fabric);
            zoneEndTransactionAfterCommit(fabric);
            // The ticket and the transaction lock are given up at the very end, after the flags,
            // caches and tree have been brought to the committed state.
            session->CloseTransactionTicket(Session::TRANSACTION_ZONING);
            session->ClearTransactionLock(Session::TRANSACTION_ZONING);
        } else {
            // Written out as 0 so that a reader of the attribute finds a definite value. The
            // transaction stays open, and the set waits in it for a commit or a revert.
            zoneSet->add("ActivateZoneSet", static_cast<unsigned short>(0));
            caps->add("ZoneTransactionDirty", static_cast<unsigned short>(1));
        }
        writeOid(newOid, setOid);
        traceExit(kMethod, [&] { return "CreatedZoneSetOid=" + setOid; }, __LINE__);
        return 0;
    });
}
