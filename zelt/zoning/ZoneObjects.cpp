// The records of a fabric's zones (10), zone sets (11), aliases (20) and
// zone members (22). Every build reads its object again (from the switch,
// or inside the session's open zoning transaction from the cached zone
// databases), brings the object's members in step (known member names keep
// their objects through the member maps and "FZDB", new ones get objects,
// vanished ones lose theirs) and builds the record from the refreshed
// object.
//
// A zone or member of the active zone database whose switch answers that
// nothing is in effect drops the whole active zone database, itself among
// it: the build then answers -57 and touches neither its container nor its
// version object again.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/sdd.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoneBuildSupport.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zelt/zoning/ZoningTrace.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_main.h"
#include "zelt/objects/ObjectModelUtil.h"

using namespace zonebuild;

namespace {

// True when the type shares at least one bit with the mask. A mask of several kinds joined with |
// therefore asks for any one of them, not for all.
bool hasBits(EnumMemberType type, uint32_t bits) { return (static_cast<uint32_t>(type) & bits) != 0; }

// A null record and a record without a name both give the empty string, so the result can be
// assigned to a std::string without a check.
std::string nameOf(ZIRE_ZoningObject const* record) {
    return record != nullptr && record->getZoningObjectName() != nullptr ? record->getZoningObjectName() : "";
}

// The first record of that name (byte comparison), or null.
ZIRE_ZoningObject* recordNamed(ZIRE_ObjectVector* records, std::string const& name) {
    // A missing list counts as an empty one. Zone::BuildObject relies on this when the switch read
    // succeeds but delivers no list: the zone is then reported as not found.
    if (records == nullptr) return nullptr;
    // Entries that are null or carry no name are passed over. The result points into the list and
    // is valid only as long as the list is.
    for (ZIRE_ZoningObject* o : *records)
        if (o != nullptr && o->getZoningObjectName() != nullptr && name == o->getZoningObjectName()) return o;
    return nullptr;
}

// The identifier the map holds for the name while the session still holds
// its object; empty otherwise.
std::string liveEntry(Session* session, ZoningNameMap const* map, std::string const& name) {
    // A null map is a normal input here: memberMapOf gives null for a zone, zone set or alias that
    // has no member map yet. Every name then counts as new.
    if (map == nullptr) return "";
    auto const found = map->find(name);
    if (found == map->end()) return "";
    // The map can outlive an object it names. An entry whose object is gone is answered like a
    // missing one, so the caller makes a new object instead of listing a dead identifier.
    return session->HoldsObject(found->second.text()) ? found->second : "";
}

// Picks, out of the maps of all zones, zone sets or aliases, the one holding the members of the
// named one. Null stands for "nothing known yet", which liveEntry accepts.
ZoningNameMap const* memberMapOf(ZoningMemberMaps const* maps, std::string const& name) {
    if (maps == nullptr) return nullptr;
    auto const found = maps->find(name);
    return found == maps->end() ? nullptr : found->second;
}

// A QL zone names a switch by its WWN text ("xx:xx:...:xx"): the identifier
// of that switch's object when the session holds it; empty otherwise.
std::string switchOfWwnText(Session* session, std::string const& name) {
    // Eight pairs of digits and seven colons make 8 * 2 + 7 = 23 characters. With this check done
    // first, the fixed offsets used in the loop stay inside the string.
    if (name.size() < 23) return "";
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i) {
        // Each pair with its colon takes three characters, so pair i starts at i * 3. For i = 1
        // the digits are at 3 and 4 and the colon at 5; the last pair, at 21 and 22, has no colon
        // after it.
        char const hi = name[static_cast<size_t>(i) * 3], lo = name[static_cast<size_t>(i) * 3 + 1];
        // The casts matter: isxdigit is undefined for negative values, which a plain char can
        // hold. Names that are not WWN text are ordinary input and end here with an empty result.
        if (!std::isxdigit(static_cast<unsigned char>(hi)) || !std::isxdigit(static_cast<unsigned char>(lo)))
            return "";
        if (i < 7 && name[static_cast<size_t>(i) * 3 + 2] != ':') return "";
        // Both characters are known to be hexadecimal digits, so stoi cannot throw and the value
        // fits one byte; "1a" gives 26.
        bytes[i] = static_cast<unsigned char>(std::stoi(name.substr(static_cast<size_t>(i) * 3, 2), nullptr, 16));
    }
    // The identifier is computed from the WWN alone, then looked up. A well-formed WWN whose
    // switch the session does not hold gives the empty string, and the caller treats the name as
    // an ordinary member.
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    WWNtoOID(bytes, 2, &oid);
    std::string const text = textOf(oid);
    return session->FindObject(text.c_str()) != nullptr ? text : "";
}

// Derives the subtype from the spelling of the name alone. Without a slash there is none, so "VIP"
// gives NONE. With one, "IP" is looked for before "VI", anywhere in the name: "a/VI" gives VI,
// "a/VIP" contains both and gives IP, and "a/b" gives OTHER.
uint32_t zoneSubTypeOf(std::string const& name) {
    if (name.find('/') == std::string::npos) return ORV_ZONE_SUBTYPE_NONE;
    if (name.find("IP") != std::string::npos) return ORV_ZONE_SUBTYPE_IP;
    if (name.find("VI") != std::string::npos) return ORV_ZONE_SUBTYPE_VI;
    return ORV_ZONE_SUBTYPE_OTHER;
}

// A record of fixed part T, n + 1 identifier entries taken from the
// object's "setMember" and the name behind them.
template <class T>
bool memberRecord(Block& block, sdd* object, size_t n, std::string const& name, uint32_t sid, OID_t** array,
                  char** copy) {
    // Bounding both counts first keeps the size computed below from overflowing. A false result
    // covers an exceeded bound as well as a failed allocation, and the callers answer
    // ORV_ERR_NO_MEMORY for both.
    if (n > kMaxEntries || name.size() > kMaxEntries) return false;
    // One block holds the fixed part, the identifiers and the name, in that order. For n = 2 and
    // the name "Z1" that is sizeof(T) + 3 * sizeof(OID_t) + 3 bytes. The name comes last so that
    // its length does not shift the identifiers, and the record's pointers stay valid as long as
    // the block does.
    if (!block.allocate(sizeof(T) + (n + 1) * sizeof(OID_t) + name.size() + 1)) return false;
    *array = reinterpret_cast<OID_t*>(block.get() + sizeof(T));
    *copy = reinterpret_cast<char*>(block.get() + sizeof(T) + (n + 1) * sizeof(OID_t));
    std::memcpy(*copy, name.c_str(), name.size() + 1);
    // The identifiers come from the refreshed object, not from the switch's list, so the caller
    // must have finished "setMember" before it asks for the record.
    fillList(*array, n, vectorOf(object, "setMember"), sid);
    return true;
}

// The members of a defined zone, zone set or alias: inside a transaction
// from the cached full database (a cached entry without members is read
// from the switch and put back into the cache), else from the switch. 0
// with the list in *members (owned by copy or by own), or the API code.
struct DefinedRead {
    // At most one of the two owners backs the members pointer: copy when the cached database was
    // used, own when the switch was read directly. Resetting that owner leaves members dangling,
    // so callers take the count first.
    Objects copy;
    Members own;
    ZIRE_MemberVector* members = nullptr;
    EnumZoningObjectType type = EnumZoningObjectType::ZoneStd;
};

int readDefined(ZoningUtil& zoning, std::string const& fabric, EnumProxyVersion level, void* handle,
                bool transaction, bool typing, std::string const& name, bool askType, EnumZoningObjectType knownType,
                DefinedRead* read) {
    // The caller's type stands unless askType replaces it. Zone sets and aliases know their type
    // beforehand; a zone asks, because its members are treated differently for a QL zone.
    read->type = knownType;
    int zire = 0;
    int rc = 0;
    // Outside a transaction copy stays null and the switch is read below. The same happens inside
    // a transaction when no full database is cached.
    if (transaction) zoning.getCachedContentsForFabric(fabric, false, read->copy.out());
    if (read->copy.get() != nullptr) {
        ZIRE_ZoningObject* cached = recordNamed(read->copy.get(), name);
        // Once a cached database exists it decides which names there are. A name missing from it
        // is not looked for on the switch, where the open transaction's changes may not be in
        // effect.
        if (cached == nullptr) return ORV_ERR_NOT_FOUND;
        if (askType) read->type = cached->getZoningObjectType();
        // A null member list means that the members have not been fetched yet, which is different
        // from a list without entries. Only the first case costs a call to the switch.
        if (cached->getZoningObjectMembers() == nullptr) {
            ZIRE_MemberVector* got = nullptr;
            rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
                got = access.GetZoningObjectMembers(name.c_str(), read->type, false, typing, true);
            });
            // accessCall has two kinds of failure. ZIRE_FAILED means that the reason is in zire
            // and must be converted; any other nonzero value is already an API code and is passed
            // on as it is.
            if (rc == zoningcall::ZIRE_FAILED) return ZoningUtil::convertZireErrorToZeltError(zire);
            if (rc != 0) return rc;
            // The fetched list is attached to the cached record before the record is put back, so
            // that the next read of this name finds its members in the cache.
            cached->setZoningObjectMembers(got);
            zoning.updateCachedContentsForFabric(fabric, "ADD", cached);
        }
        // Points into the cached copy held by read. It can still be null when the switch delivered
        // no list, so callers check it even after a result of 0.
        read->members = cached->getZoningObjectMembers();
        return 0;
    }
    rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
        // The type must be settled before the next call, which passes it on to select the object
        // whose members are wanted.
        if (askType) read->type = access.ZoningObjectGetType(name.c_str(), false);
        read->own.reset(access.GetZoningObjectMembers(name.c_str(), read->type, false, typing, transaction));
    });
    if (rc == zoningcall::ZIRE_FAILED) return ZoningUtil::convertZireErrorToZeltError(zire);
    if (rc != 0) return rc;
    read->members = read->own.get();
    return 0;
}

// Places an undefined member of object: the database's zoning object of
// that name (not asked of a 4.1 switch), else the object the member map
// already names, else a new undefined object. 0, or the API code.
int placeUndefinedMember(ZoningUtil& zoning, Session* session, sdd* object, OID_t dbOid, std::string member,
                         ZoningNameMap const* known, EnumProxyVersion level) {
    // The database is asked before the member map. A name that was undefined at the last build may
    // have been defined since, and then the real zoning object has to replace the undefined one
    // the map still names.
    if (level != EnumProxyVersion::Version_4_1) {
        OID_t found;
        std::memset(&found, 0, sizeof found);
        // Both the database identifier and the member name are passed by mutable pointer, which is
        // why this function takes them by value and works on its own copies.
        if (zoning.zoningObjectNameExists(&dbOid, &member[0], &found) == 1) {
            object->addVec("setMember", textOf(found));
            return 0;
        }
    }
    std::string const mapped = liveEntry(session, known, member);
    if (!mapped.empty()) {
        object->addVec("setMember", mapped);
        return 0;
    }
    OID_t made;
    std::memset(&made, 0, sizeof made);
    // The object is handed over as the parent, and no "setMember" entry is added here, unlike in
    // the two branches above that reuse an existing identifier.
    return zoning.createUndefinedMapObject(object, member, &made);
}

}  // namespace

// ---- zones ------------------------------------------------------------------------------

int Zone::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    static char const* const kOp = "BuildObject(Zone)";
    // *out is written only at the very end, after the last step that can fail. On every error the
    // caller's pointer keeps the value it had.
    if (out == nullptr) return ORV_ERR_INVALID_PARAMETER;
    std::string const text = textOf(oid);
    zoningObjectTrace(true, kOp, [&] { return "ZoneOid=" + text; }, __LINE__);
    Session* session = GetSession();
    if (session == nullptr) return ORV_ERR_INVALID_SESSION;
    // Under the session's zoning-state lock (taken again when the caller holds it).
    ZoningHold zoningState;
    if (int busy = zoningState.take(session)) return busy;
    ZoningUtil zoning(session);
    sdd* zone = session->FindObject(text.c_str());
    if (zone == nullptr) return ORV_ERR_INVALID_ZONE;
    void* handle = nullptr;
    int rc = GetCnxHdl(zone, &handle);
    if (rc != 0) return rc;
    std::string name;
    if (!zone->get("ZoneName", name)) return ORV_ERR_INVALID_ZONE;
    // The parents lead from the zone to its database, on to the zoning capabilities and from there
    // to the fabric. Each missing link has its own error code, which tells the caller how far the
    // chain held.
    std::string const dbText = objmodel::firstSetMember(zone, "setParent");
    if (dbText.empty()) return ORV_ERR_INVALID_ZONE;
    sdd* db = session->FindObject(dbText.c_str());
    if (db == nullptr) return ORV_ERR_INVALID_ZONEDB;
    std::string const capsText = objmodel::firstSetMember(db, "setParent");
    if (capsText.empty()) return ORV_ERR_INVALID_ZONEDB;
    sdd* caps = session->FindObject(capsText.c_str());
    if (caps == nullptr) return ORV_ERR_INVALID_ZONECAPS;
    std::string const fabric = objmodel::firstSetMember(caps, "setParent");
    if (fabric.empty()) return ORV_ERR_INVALID_ZONECAPS;
    ZoningMemberMaps* activeMaps = zoning.getMemberMaps(ZoningKeys::AZDBZ);
    ZoningNameMap* names = zoning.getNameMap(ZoningKeys::FZDB);
    ZoningMemberMaps* zoneMaps = zoning.getMemberMaps(ZoningKeys::FZDBZ);
    // All three maps are required whichever database the zone belongs to, although the active
    // branch works with the first and the other branch with the remaining two.
    if (activeMaps == nullptr || names == nullptr || zoneMaps == nullptr) return ORV_ERR_BAD_OBJECT;
    OID_t dbOid;
    objmodel::fillOid(dbOid, dbText, static_cast<uint32_t>(session->GetSessionID()));
    unsigned short dbType = 0;
    // The type of the parent database selects the branch below: zones in effect are matched
    // against the list of active objects, defined ones are read by name through readDefined.
    ZoningUtil::getObjectType(dbOid, &dbType);
    bool const transaction = flag16(caps, "ZoneTransactionActive") == 1;
    bool const typing = flag16(caps, "ZoneMemberTargetTyping") == 1;
    EnumProxyVersion const level = zoning.getZireProxyVersion(fabric);
    uint32_t const sid = static_cast<uint32_t>(session->GetSessionID());

    EnumZoningObjectType switchType = EnumZoningObjectType::ZoneStd;
    size_t n = 0;
    if (dbType == ORV_OBJTYPE_ACTIVE_ZONE_DB) {
        // Owns the list that record points into further down, so it must stay filled until the
        // last use of record.
        Objects active;
        // The flag true selects the active database; readDefined passes false for the full one.
        if (transaction) zoning.getCachedContentsForFabric(fabric, true, active.out());
        if (active.get() == nullptr) {
            int zire = 0;
            rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
                active.reset(access.GetZoningObjects(true, false, transaction));
            });
            if (rc == zoningcall::ZIRE_FAILED) {
                int const code = ZoningUtil::convertZireErrorToZeltError(zire);
                // Nothing in effect: the active zone database goes, this zone
                // and its version object with it; neither is touched again.
                if (zire == ZIRE_ERR_NO_CURRENT_CFG) zoning.activeZoneDbCleanup(fabric);
                return code;
            }
            if (rc != 0) return rc;
            // The first zone built in a transaction stores the whole active list, and the builds
            // after it are served from the cache. At Version_2_2 nothing is stored, so each build
            // reads the switch again.
            if (transaction && active.get() != nullptr && level != EnumProxyVersion::Version_2_2)
                zoning.setCachedContentsForFabric(fabric, active.get(), true);
        }
        ZIRE_ZoningObject const* record = recordNamed(active.get(), name);
        if (record == nullptr) return ORV_ERR_NOT_FOUND;
        // A null list ends the build here. The active branch does not fetch members separately as
        // readDefined does.
        if (record->getZoningObjectMembers() == nullptr) return ORV_ERR_INVALID_ZONEDB;
        switchType = record->getZoningObjectType();
        // The members as of the last build of this zone, or null when it has no map yet, in which
        // case new objects are made for its members.
        ZoningNameMap const* known = memberMapOf(activeMaps, name);
        // Cleared only after the read has succeeded and the record was found, so a failed read
        // leaves the previous member list as it was.
        zone->clearVec("setMember");
        for (ZIRE_ZoningMemberObject const* m : *record->getZoningObjectMembers()) {
            if (m == nullptr || m->getZoningMemberName() == nullptr) continue;
            std::string const member = m->getZoningMemberName();
            // Tried before the member map: in a QL zone a WWN that names a known switch is
            // represented by the switch object itself, and no zone member object is made for it.
            if (switchType == EnumZoningObjectType::ZoneQl) {
                std::string const sw = switchOfWwnText(session, member);
                if (!sw.empty()) {
                    zone->addVec("setMember", sw);
                    continue;
                }
            }
            // Reusing the mapped object keeps a member's identifier the same from one build to the
            // next, so identifiers already given to callers remain usable.
            std::string const mapped = liveEntry(session, known, member);
            if (!mapped.empty()) {
                zone->addVec("setMember", mapped);
                continue;
            }
            OID_t made;
            std::memset(&made, 0, sizeof made);
            // The zone is passed as parent and nothing is added to "setMember" here. This differs
            // from aliases in a defined zone, which are made under the database and then added by
            // hand.
            rc = zoning.createZoneMemberMapObject(zone, member, m->getZoningMemberType(), &made);
            if (rc != 0) return rc;
        }
        // Must be read before the reset below, which frees the list that record belongs to.
        n = record->getZoningObjectMembers()->size();
        active.reset(nullptr);
        // Runs only now because "setMember" has to name all members still present before the
        // objects of vanished ones are dropped. The map is then updated from the same refreshed
        // zone, ready for the next build.
        zoning.deleteExcessObjectFromGlobalMap(activeMaps, ZoningKeys::AZDBZ, name, zone);
        rc = zoning.updateZoningObjectMemberMap(activeMaps, ZoningKeys::AZDBZ, name, zone);
        if (rc != 0) return rc;
    } else {
        auto const current = names->find(name);
        // The name must still lead to this very object. If a zone was removed and another created
        // under the same name, the map holds the newer identifier and a build of the older object
        // is refused.
        if (current == names->end() || current->second != text) return ORV_ERR_NOT_FOUND;
        DefinedRead read;
        rc = readDefined(zoning, fabric, level, handle, transaction, typing, name, true, EnumZoningObjectType::ZoneStd,
                         &read);
        if (rc != 0) return rc;
        // A read can succeed without a list. This is answered before "setMember" is cleared, so
        // the zone keeps its old members.
        if (read.members == nullptr) return ORV_ERR_INVALID_ZONE;
        switchType = read.type;
        ZoningNameMap const* known = memberMapOf(zoneMaps, name);
        zone->clearVec("setMember");
        for (ZIRE_ZoningMemberObject const* m : *read.members) {
            if (m == nullptr || m->getZoningMemberName() == nullptr) continue;
            std::string member = m->getZoningMemberName();
            EnumMemberType const type = m->getZoningMemberType();
            OID_t made;
            std::memset(&made, 0, sizeof made);
            if (type == EnumMemberType::ZoneAlias) {
                // Aliases belong to the database and are shared by its zones, so they are looked
                // up by name in "FZDB" and not in this zone's own member map.
                std::string const alias = liveEntry(session, names, member);
                if (!alias.empty()) {
                    zone->addVec("setMember", alias);
                    continue;
                }
                // Made under the database, then listed in the zone and entered in "FZDB". If two
                // zones list the alias "A1", the first build makes the object and the second finds
                // it through the map.
                rc = zoning.createZoneAliasMapObject(db, member, &made);
                if (rc != 0) return rc;
                zone->addVec("setMember", textOf(made));
                (*names)[member] = textOf(made);
                continue;
            }
            if (type == EnumMemberType::Undefined) {
                // May place a defined zoning object, a known undefined one or a new one. The
                // zone's own map is passed along for the second case.
                rc = placeUndefinedMember(zoning, session, zone, dbOid, member, known, level);
                if (rc != 0) return rc;
                continue;
            }
            // Defined zones report a type for each member, so the WWN lookup is limited to untyped
            // or unknown members of a QL zone. Others go straight to the member map.
            if (hasBits(type, static_cast<uint32_t>(EnumMemberType::Untyped) |
                                  static_cast<uint32_t>(EnumMemberType::Unknown)) &&
                switchType == EnumZoningObjectType::ZoneQl) {
                std::string const sw = switchOfWwnText(session, member);
                if (!sw.empty()) {
                    zone->addVec("setMember", sw);
                    continue;
                }
            }
            // Reached by typed members and by those that did not name a known switch. From here on
            // the handling is the same as for a zone in effect.
            std::string const mapped = liveEntry(session, known, member);
            if (!mapped.empty()) {
                zone->addVec("setMember", mapped);
                continue;
            }
            rc = zoning.createZoneMemberMapObject(zone, member, type, &made);
            if (rc != 0) return rc;
        }
        // Taken while the list still exists; the two resets that follow free whichever owner holds
        // it, and read.members must not be used after them.
        n = read.members->size();
        read.copy.reset(nullptr);
        read.own.reset(nullptr);
        zoning.deleteExcessObjectFromGlobalMap(zoneMaps, ZoningKeys::FZDBZ, name, zone);
        rc = zoning.updateZoningObjectMemberMap(zoneMaps, ZoningKeys::FZDBZ, name, zone);
        if (rc != 0) return rc;
    }

    Block block;
    OID_t* array = nullptr;
    char* copy = nullptr;
    // By now the session's zone and maps are already refreshed. A failure here costs the caller
    // the record but does not undo that work.
    if (!memberRecord<ObjTypeZone>(block, zone, n, name, sid, &array, &copy)) return ORV_ERR_NO_MEMORY;
    auto* record = reinterpret_cast<ObjTypeZone*>(block.get());
    record->objType = ORV_OBJTYPE_ZONE;
    objmodel::fillOid(record->oid, text, sid);
    record->ZoneName = copy;
    record->ZoneType = ZoningUtil::convertZireToZeltZoneType(switchType);
    record->ZoneSubType = zoneSubTypeOf(name);
    record->Member = array;
    // The owner reported for a zone is its database, the same parent that was used above to choose
    // the branch.
    objmodel::fillOid(record->Owner, dbText, sid);
    *out = block.handOut();
    if (dbType != ORV_OBJTYPE_ACTIVE_ZONE_DB) zoningObjectTrace(false, kOp, "", __LINE__);
    return 0;
}

// ---- zone sets ----------------------------------------------------------------------------

int ZoneSet::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    static char const* const kOp = "BuildObject(ZoneSet)";
    if (out == nullptr) return ORV_ERR_INVALID_PARAMETER;
    std::string const text = textOf(oid);
    zoningObjectTrace(true, kOp, [&] { return "ZoneSetOid=" + text; }, __LINE__);
    Session* session = GetSession();
    if (session == nullptr) return ORV_ERR_INVALID_SESSION;
    // Under the session's zoning-state lock (taken again when the caller holds it).
    ZoningHold zoningState;
    if (int busy = zoningState.take(session)) return busy;
    ZoningUtil zoning(session);
    sdd* set = session->FindObject(text.c_str());
    if (set == nullptr) return ORV_ERR_INVALID_ZONESET;
    std::string const dbText = objmodel::firstSetMember(set, "setParent");
    if (dbText.empty()) return ORV_ERR_INVALID_ZONESET;
    sdd* db = session->FindObject(dbText.c_str());
    if (db == nullptr) return ORV_ERR_INVALID_ZONEDB;
    void* handle = nullptr;
    int rc = GetCnxHdl(set, &handle);
    if (rc != 0) return rc;
    std::string name;
    if (!set->get("ZoneSetName", name)) return ORV_ERR_INVALID_ZONESET;
    sdd* caps = objmodel::parentOf(*this, db);
    if (caps == nullptr) return ORV_ERR_INVALID_ZONECAPS;
    std::string const fabric = objmodel::firstSetMember(caps, "setParent");
    if (fabric.empty()) return ORV_ERR_INVALID_ZONECAPS;
    ZoningNameMap* names = zoning.getNameMap(ZoningKeys::FZDB);
    ZoningMemberMaps* setMaps = zoning.getMemberMaps(ZoningKeys::FZDBZSET);
    if (names == nullptr || setMaps == nullptr) return ORV_ERR_BAD_OBJECT;
    auto const current = names->find(name);
    // As for defined zones, the name must still map to this identifier, so an object left over
    // from an earlier zone set of the same name is refused.
    if (current == names->end() || current->second != text) return ORV_ERR_NOT_FOUND;
    EnumProxyVersion const level = zoning.getZireProxyVersion(fabric);
    bool const transaction = flag16(caps, "ZoneTransactionActive") == 1;
    bool const typing = flag16(caps, "ZoneMemberTargetTyping") == 1;
    uint32_t const sid = static_cast<uint32_t>(session->GetSessionID());

    DefinedRead read;
    // No type is asked for, as the object is known to be a zone set. With a cached database that
    // still holds the members, this step needs no call to the switch.
    rc = readDefined(zoning, fabric, level, handle, transaction, typing, name, false, EnumZoningObjectType::ZoneSet,
                     &read);
    if (rc != 0) return rc;
    if (read.members == nullptr) return ORV_ERR_INVALID_ZONESET;

    // Is this the zone set in effect?
    bool haveActive = false;
    std::string active;
    int zire = 0;
    if (transaction) {
        Objects cached;
        zoning.getCachedContentsForFabric(fabric, true, cached.out());
        if (cached.get() != nullptr) {
            // The cached active database lists zones beside the zone set, so the entries are
            // filtered by type and the first zone set found is taken.
            for (ZIRE_ZoningObject const* o : *cached.get()) {
                if (o != nullptr && o->getZoningObjectType() == EnumZoningObjectType::ZoneSet) {
                    active = nameOf(o);
                    haveActive = true;
                    break;
                }
            }
        }
    } else {
        Names found;
        rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
            found.reset(access.GetZoningObjectNames(EnumZoningObjectType::ZoneSet, true));
        });
        if (rc == zoningcall::ZIRE_FAILED) {
            // The switch states that nothing is in effect. As haveActive stays false, the
            // comparison further down does not run, and the flag has to be cleared here.
            if (zire == ZIRE_ERR_NO_CURRENT_CFG) set->add("ActivateZoneSet", static_cast<unsigned short>(0));
            // Among the failures reported through zire, only refused access ends the build. After
            // the others the build goes on with the flag it has, because the members were already
            // read successfully.
            if (zire == ZIRE_ERR_ACCESS) return ZoningUtil::convertZireErrorToZeltError(zire);
        } else if (rc != 0) {
            return rc;
        } else if (found.get() != nullptr) {
            for (char const* n : *found.get()) {
                if (n == nullptr) continue;
                // Copies the text, which is needed because found and its strings are gone at the
                // end of this block.
                active = n;  // the last one counts
                haveActive = true;
            }
        }
    }
    if (haveActive && active == name) {
        // The other zone sets are visited only when this one was not marked before. If A is marked
        // and B has taken effect, building B clears A and then marks B; building B again finds the
        // flag set and skips the loop.
        if (flag16(set, "ActivateZoneSet") == 0) {
            for (std::string const& other : vectorOf(db, "setZoneSet")) {
                sdd* o = session->FindObject(other.c_str());
                if (o != nullptr && flag16(o, "ActivateZoneSet") != 0)
                    o->add("ActivateZoneSet", static_cast<unsigned short>(0));
            }
            set->add("ActivateZoneSet", static_cast<unsigned short>(1));
        }
    } else if (haveActive) {
        // Another zone set is in effect. Only this object's flag is cleared; the active one is
        // marked when it is built itself.
        set->add("ActivateZoneSet", static_cast<unsigned short>(0));
    }

    // The members: zones through "FZDB" (made when new), other names
    // through the zone set's undefined objects.
    ZoningNameMap const* known = memberMapOf(setMaps, name);
    set->clearVec("setMember");
    for (ZIRE_ZoningMemberObject const* m : *read.members) {
        if (m == nullptr || m->getZoningMemberName() == nullptr) continue;
        std::string member = m->getZoningMemberName();
        EnumMemberType const type = m->getZoningMemberType();
        OID_t made;
        std::memset(&made, 0, sizeof made);
        unsigned short const zoneType = ZoningUtil::convertZireMemberTypeToZeltZoneType(type);
        // Zero means that the member type does not stand for a kind of zone. Such a member is kept
        // only if it is undefined, which is tested further down.
        if (zoneType != 0) {
            // Zones, like aliases, are shared through "FZDB": two zone sets that list the same
            // zone name refer to one zone object.
            std::string const zone = liveEntry(session, names, member);
            if (!zone.empty()) {
                set->addVec("setMember", zone);
                continue;
            }
            // The new zone belongs to the database, not to the zone set, so it is added to
            // "setMember" by hand and entered in "FZDB" for the next zone set that names it.
            rc = zoning.createZoneMapObject(db, member, zoneType, &made);
            if (rc != 0) return rc;
            set->addVec("setMember", textOf(made));
            (*names)[member] = textOf(made);
            continue;
        }
        if (type != EnumMemberType::Undefined) continue;
        OID_t dbOid;
        objmodel::fillOid(dbOid, dbText, sid);
        // The set's own member map serves only these undefined names; defined zones were already
        // handled through "FZDB" above.
        rc = placeUndefinedMember(zoning, session, set, dbOid, member, known, level);
        if (rc != 0) return rc;
    }
    // Read before the resets, since read.members points into one of the two owners.
    size_t const n = read.members->size();
    read.copy.reset(nullptr);
    read.own.reset(nullptr);
    zoning.deleteExcessObjectFromGlobalMap(setMaps, ZoningKeys::FZDBZSET, name, set);
    rc = zoning.updateZoningObjectMemberMap(setMaps, ZoningKeys::FZDBZSET, name, set);
    if (rc != 0) return rc;

    Block block;
    OID_t* array = nullptr;
    char* copy = nullptr;
    if (!memberRecord<ObjTypeZoneSet>(block, set, n, name, sid, &array, &copy)) return ORV_ERR_NO_MEMORY;
    auto* record = reinterpret_cast<ObjTypeZoneSet*>(block.get());
    record->objType = ORV_OBJTYPE_ZONE_SET;
    objmodel::fillOid(record->oid, text, sid);
    record->ZoneSetName = copy;
    // Starts at 0 because the result of the get below is not examined. The flag was settled
    // earlier in this build, before the members were brought in step.
    short flag = 0;
    set->get("ActivateZoneSet", &flag);
    record->ActivateZoneSet = flag;
    record->Member = array;
    objmodel::fillOid(record->Owner, dbText, sid);
    *out = block.handOut();
    zoningObjectTrace(false, kOp, "", __LINE__);
    return 0;
}

// ---- aliases -------------------------------------------------------------------------------

int ZoneAlias::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    static char const* const kOp = "BuildObject(ZoneAlias)";
    if (out == nullptr) return ORV_ERR_INVALID_PARAMETER;
    std::string const text = textOf(oid);
    zoningObjectTrace(true, kOp, [&] { return "ZoneAliasOid=" + text; }, __LINE__);
    Session* session = GetSession();
    if (session == nullptr) return ORV_ERR_INVALID_SESSION;
    // Under the session's zoning-state lock (taken again when the caller holds it).
    ZoningHold zoningState;
    if (int busy = zoningState.take(session)) return busy;
    ZoningUtil zoning(session);
    sdd* alias = session->FindObject(text.c_str());
    if (alias == nullptr) return ORV_ERR_INVALID_ZONEALIAS;
    void* handle = nullptr;
    int rc = GetCnxHdl(alias, &handle);
    if (rc != 0) return rc;
    std::string name;
    if (!alias->get("ZoneAliasName", name)) return ORV_ERR_INVALID_ZONEALIAS;
    std::string const dbText = objmodel::firstSetMember(alias, "setParent");
    sdd* db = dbText.empty() ? nullptr : session->FindObject(dbText.c_str());
    // Every broken link between the alias and its fabric is answered with the same code, whereas
    // zones and zone sets name the missing object.
    if (db == nullptr) return ORV_ERR_BAD_OBJECT;
    sdd* caps = objmodel::parentOf(*this, db);
    if (caps == nullptr) return ORV_ERR_BAD_OBJECT;
    std::string const fabric = objmodel::firstSetMember(caps, "setParent");
    if (fabric.empty()) return ORV_ERR_BAD_OBJECT;
    ZoningNameMap* names = zoning.getNameMap(ZoningKeys::FZDB);
    ZoningMemberMaps* aliasMaps = zoning.getMemberMaps(ZoningKeys::FZDBZALIAS);
    if (names == nullptr || aliasMaps == nullptr) return ORV_ERR_BAD_OBJECT;
    auto const current = names->find(name);
    // The same test as for zones and zone sets: the name has to lead to this identifier, or the
    // alias counts as gone.
    if (current == names->end() || current->second != text) return ORV_ERR_NOT_FOUND;
    bool const transaction = flag16(caps, "ZoneTransactionActive") == 1;
    bool const typing = flag16(caps, "ZoneMemberTargetTyping") == 1;
    EnumProxyVersion const level = zoning.getZireProxyVersion(fabric);
    uint32_t const sid = static_cast<uint32_t>(session->GetSessionID());

    DefinedRead read;
    rc = readDefined(zoning, fabric, level, handle, transaction, typing, name, false,
                     EnumZoningObjectType::ZoneAlias, &read);
    if (rc != 0) return rc;
    if (read.members == nullptr) return ORV_ERR_INVALID_ZONEALIAS;
    ZoningNameMap const* known = memberMapOf(aliasMaps, name);
    alias->clearVec("setMember");
    for (ZIRE_ZoningMemberObject const* m : *read.members) {
        if (m == nullptr || m->getZoningMemberName() == nullptr) continue;
        std::string const member = m->getZoningMemberName();
        // This is the plainest of the member loops. Whatever its type, a member is either reused
        // through the alias's map or made new under the alias; there is no special path for
        // switches, undefined names or nested aliases.
        std::string const mapped = liveEntry(session, known, member);
        if (!mapped.empty()) {
            alias->addVec("setMember", mapped);
            continue;
        }
        OID_t made;
        std::memset(&made, 0, sizeof made);
        rc = zoning.createZoneMemberMapObject(alias, member, m->getZoningMemberType(), &made);
        if (rc != 0) return rc;
    }
    size_t const n = read.members->size();
    read.copy.reset(nullptr);
    read.own.reset(nullptr);
    // The list has been released, but the alias still carries the new "setMember", which is what
    // these two calls work from. The record is built afterwards from the same object.
    zoning.deleteExcessObjectFromGlobalMap(aliasMaps, ZoningKeys::FZDBZALIAS, name, alias);
    rc = zoning.updateZoningObjectMemberMap(aliasMaps, ZoningKeys::FZDBZALIAS, name, alias);
    if (rc != 0) return rc;

    Block block;
    OID_t* array = nullptr;
    char* copy = nullptr;
    if (!memberRecord<ObjTypeZoneAlias>(block, alias, n, name, sid, &array, &copy)) return ORV_ERR_NO_MEMORY;
    auto* record = reinterpret_cast<ObjTypeZoneAlias*>(block.get());
    record->objType = ORV_OBJTYPE_ZONE_ALIAS;
    objmodel::fillOid(record->oid, text, sid);
    record->ZoneAliasName = copy;
    record->Member = array;
    objmodel::fillOid(record->Owner, dbText, sid);
    *out = block.handOut();
    zoningObjectTrace(false, kOp, "", __LINE__);
    return 0;
}

// ---- zone members --------------------------------------------------------------------------

int ZoneMember::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    static char const* const kOp = "BuildObject(ZoneMember)";
    if (out == nullptr) return ORV_ERR_INVALID_PARAMETER;
    // Not const, unlike in the other builds, because GetTargetOid further down takes the text
    // through a mutable pointer.
    std::string text = textOf(oid);
    zoningObjectTrace(true, kOp, [&] { return "ZoneMemberOid=" + text; }, __LINE__);
    Session* session = GetSession();
    if (session == nullptr) return ORV_ERR_INVALID_SESSION;
    // Under the session's zoning-state lock (taken again when the caller holds it).
    ZoningHold zoningState;
    if (int busy = zoningState.take(session)) return busy;
    ZoningUtil zoning(session);
    sdd* member = session->FindObject(text.c_str());
    if (member == nullptr) return ORV_ERR_INVALID_ZONEMEMBER;
    std::string memberName;
    if (!member->get("MemberName", memberName)) return ORV_ERR_INVALID_ZONEMEMBER;
    std::string const ownerText = objmodel::firstSetMember(member, "setParent");
    sdd* owner = ownerText.empty() ? nullptr : session->FindObject(ownerText.c_str());
    if (owner == nullptr) return ORV_ERR_BAD_OBJECT;
    unsigned short const ownerType = flag16(owner, "ObjType");
    sdd* caps = nullptr;
    unsigned short dbType = ORV_OBJTYPE_FULL_ZONE_DB;
    // A member can hang directly below the full zone database or below an object inside a
    // database. In the first case the capabilities are one step up, in the second two, with the
    // database between them.
    if (ownerType == ORV_OBJTYPE_FULL_ZONE_DB) {
        caps = objmodel::parentOf(*this, owner);
        if (caps == nullptr) return ORV_ERR_INVALID_ZONECAPS;
    } else {
        sdd* db = objmodel::parentOf(*this, owner);
        if (db == nullptr) return ORV_ERR_INVALID_ZONEDB;
        caps = objmodel::parentOf(*this, db);
        if (caps == nullptr) return ORV_ERR_INVALID_ZONECAPS;
        // Only this path can find the active zone database; in the other one dbType keeps its
        // initial value, the full database.
        dbType = flag16(db, "ObjType");
    }
    bool const transaction = flag16(caps, "ZoneTransactionActive") == 1;
    bool const typing = flag16(caps, "ZoneMemberTargetTyping") == 1;
    std::string const fabric = objmodel::firstSetMember(caps, "setParent");
    void* handle = nullptr;
    // The connection is looked up through the owner, not through the member itself.
    int rc = GetCnxHdl(owner, &handle);
    if (rc != 0) return rc;
    EnumProxyVersion const level = zoning.getZireProxyVersion(fabric);
    int zire = 0;

    // A member of the active zone database is current only while something
    // is in effect (inside a transaction above the oldest level the cached
    // copy stands for the switch).
    if (dbType == ORV_OBJTYPE_ACTIVE_ZONE_DB && !(transaction && level != EnumProxyVersion::Version_2_2)) {
        rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
            // The names themselves are dropped. Only whether the call succeeds, and with which
            // zire code it fails, matters here.
            Names names;
            names.reset(access.GetZoningObjectNames(EnumZoningObjectType::ZoneSet, true));
        });
        if (rc == zoningcall::ZIRE_FAILED) {
            if (zire == ZIRE_ERR_NO_CURRENT_CFG) {
                // This member and its version object go with the active
                // zone database; neither is touched again.
                zoning.activeZoneDbCleanup(fabric);
                // Returned directly after the cleanup, because member and owner may no longer
                // exist and must not be used again.
                return ORV_ERR_NO_CURRENT_CFG;
            }
            return ZoningUtil::convertZireErrorToZeltError(zire);
        }
        if (rc != 0) return rc;
    }

    EnumMemberType type = EnumMemberType::Undefined;
    rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
        // The type is asked anew for each build from the member's name, since it decides how
        // GetTargetOid finds the target.
        type = access.ZoningMemberObjectGetType(memberName.c_str(), typing, false);
    });
    if (rc == zoningcall::ZIRE_FAILED) return ZoningUtil::convertZireErrorToZeltError(zire);
    if (rc != 0) return rc;
    OID_t target;
    std::memset(&target, 0, sizeof target);
    rc = zoning.GetTargetOid(owner, &text[0], type, &target);
    if (rc != 0) return rc;
    // The target is stored as a fixed 48 bytes. Zeroing first gives a defined tail if the
    // identifier is shorter, and the minimum keeps the copy inside both buffers.
    char stored[48];
    std::memset(stored, 0, sizeof stored);
    std::memcpy(stored, target.oid, std::min(sizeof stored, sizeof target.oid));
    member->add("ZoneMemberTarget", stored, static_cast<int>(sizeof stored));

    // The modifier is optional: when it is absent the string stays empty and the record carries an
    // empty text instead of a null pointer. The type below is required, and its absence ends the
    // build.
    std::string modifier;
    member->get("ZoneMemberModifier", modifier);
    unsigned short zmType = 0;
    if (!member->get("ZMType", &zmType)) return ORV_ERR_BAD_OBJECT;
    if (modifier.size() > kMaxEntries) return ORV_ERR_NO_MEMORY;
    Block block;
    // Sized for the fixed part, the modifier and its terminating zero. The text follows the record
    // directly, so the record's pointer remains valid for as long as the block exists.
    if (!block.allocate(sizeof(ObjTypeZoneMember) + modifier.size() + 1)) return ORV_ERR_NO_MEMORY;
    uint32_t const sid = static_cast<uint32_t>(session->GetSessionID());
    auto* record = reinterpret_cast<ObjTypeZoneMember*>(block.get());
    record->objType = 22;
    objmodel::fillOid(record->oid, text, sid);
    objmodel::fillOid(record->ZoneMemberTarget, textOf(target), sid);
    record->ZMType = zmType;
    char* copy = reinterpret_cast<char*>(block.get() + sizeof(ObjTypeZoneMember));
    std::memcpy(copy, modifier.c_str(), modifier.size() + 1);
    record->ZoneMemberModifier = copy;
    // The owner is the direct parent, which can be an object inside a database or the full zone
    // database itself.
    objmodel::fillOid(record->Owner, ownerText, sid);
    *out = block.handOut();
    zoningObjectTrace(false, kOp, "", __LINE__);
    return 0;
}
