// The record of a fabric's full (defined) zone database object (24). Every
// build reads the defined database again (from the switch, or inside the
// session's open zoning transaction from its cached copy), brings the zone
// set, zone and alias objects below the database in line with it (new names
// get objects, vanished ones lose theirs with their members and member
// maps), rebuilds the "FZDB" name map and lists the identifiers.
//
// Only an empty answer of the switch (no objects) counts as an empty
// database; any other failure of the read fails the build and leaves the
// zoning objects as they are.
#include <algorithm>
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

char const* const kOp = "BuildObject(FullZoneDB)";

bool isEmptyAnswer(int zire) { return zire == ZIRE_ERR_NOT_FOUND || zire == ZIRE_ERR_NO_CURRENT_CFG; }

// The identifier "FZDB" holds for the name while the session still holds
// its object; empty otherwise.
std::string knownOid(Session* session, ZoningNameMap const& names, std::string const& name) {
    auto const found = names.find(name);
    if (found == names.end()) return "";
    return session->FindObject(found->second.c_str()) != nullptr ? found->second : "";
}

std::string nameOf(ZIRE_ZoningObject const* record) {
    return record != nullptr && record->getZoningObjectName() != nullptr ? record->getZoningObjectName() : "";
}

// The name of the zone set in effect: empty when none is (or it cannot be
// told). 0, -2 without an access object, -56 when a cache step meets a
// failed switch call.
int activeName(ZoningUtil& zoning, std::string const& fabric, EnumProxyVersion level, void* handle, bool transaction,
               std::string* name) {
    name->clear();
    int zire = 0;
    if (transaction) {
        Objects active;
        zoning.getCachedContentsForFabric(fabric, true, active.out());
        if (active.get() == nullptr) {
            int rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
                active.reset(access.GetZoningObjects(true, false, true));
            });
            if (rc == zoningcall::ZIRE_FAILED) {
                if (zire == ZIRE_ERR_NO_CURRENT_CFG) zoning.activeZoneDbCleanup(fabric);
            } else if (rc != 0) {
                if (rc == ORV_ERR_NO_MEMORY) return rc;
            }
            if (active.get() != nullptr && level != EnumProxyVersion::Version_2_2)
                zoning.setCachedContentsForFabric(fabric, active.get(), true);
        }
        if (active.get() == nullptr) return 0;
        for (ZIRE_ZoningObject const* o : *active.get()) {
            if (o != nullptr && o->getZoningObjectType() == EnumZoningObjectType::ZoneSet) {
                *name = nameOf(o);
                break;
            }
        }
        return 0;
    }
    Names names;
    int rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
        names.reset(access.GetZoningObjectNames(EnumZoningObjectType::ZoneSet, true));
    });
    if (rc == ORV_ERR_NO_MEMORY) return rc;
    // A failed read leaves no names: no zone set is taken as active.
    if (rc != 0 || names.get() == nullptr) return 0;
    for (char const* n : *names.get())
        if (n != nullptr) *name = n;  // the last one counts
    return 0;
}

// Destroys a zone set, zone or alias object that left the database, with
// the member and undefined objects it holds, and drops its member map.
void dropVanished(ZoningUtil& zoning, Session* session, std::string const& name, std::string const& oid,
                  ZoningMemberMaps& zones, ZoningMemberMaps& aliases, ZoningMemberMaps* zoneSets) {
    sdd* object = session->FindObject(oid.c_str());
    if (object != nullptr) {
        for (std::string const& member : vectorOf(object, "setMember")) {
            sdd* child = session->FindObject(member.c_str());
            if (child == nullptr) continue;
            unsigned short type = 0;
            child->get("ObjType", &type);
            if (type == 22 || type == 65531) zoning.destroyObject(member);
        }
        zoning.destroyObject(oid);
    }
    for (ZoningMemberMaps* maps : {&zones, &aliases, zoneSets}) {
        if (maps == nullptr) continue;
        auto const found = maps->find(name);
        if (found == maps->end()) continue;
        delete found->second;
        maps->erase(found);
        if (maps != zoneSets) break;
    }
}

}  // namespace

int FullZoneDB::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ORV_ERR_INVALID_PARAMETER;
    std::string const text = textOf(oid);
    zoningObjectTrace(true, kOp, [&] { return "FullZoneDBOid=" + text; }, __LINE__);
    Session* session = GetSession();
    if (session == nullptr) return ORV_ERR_INVALID_SESSION;
    // Under the session's zoning-state lock (taken again when the caller holds it).
    ZoningHold zoningState;
    if (int busy = zoningState.take(session)) return busy;
    ZoningUtil zoning(session);
    sdd* db = session->FindObject(text.c_str());
    if (db == nullptr) return ORV_ERR_INVALID_ZONEDB;
    void* handle = nullptr;
    int rc = GetCnxHdl(db, &handle);
    if (rc != 0) return rc;
    std::string const capsText = objmodel::firstSetMember(db, "setParent");
    sdd* caps = capsText.empty() ? nullptr : session->FindObject(capsText.c_str());
    if (caps == nullptr) return ORV_ERR_INVALID_ZONECAPS;
    std::string const fabric = objmodel::firstSetMember(caps, "setParent");
    if (fabric.empty()) return ORV_ERR_BAD_OBJECT;
    ZoningNameMap* names = zoning.getNameMap(ZoningKeys::FZDB);
    ZoningMemberMaps* zoneMaps = zoning.getMemberMaps(ZoningKeys::FZDBZ);
    ZoningMemberMaps* aliasMaps = zoning.getMemberMaps(ZoningKeys::FZDBZALIAS);
    if (names == nullptr || zoneMaps == nullptr || aliasMaps == nullptr) return ORV_ERR_BAD_OBJECT;
    ZoningMemberMaps* setMaps = zoning.getMemberMaps(ZoningKeys::FZDBZSET);
    EnumProxyVersion const level = zoning.getZireProxyVersion(fabric);
    bool const transaction = flag16(caps, "ZoneTransactionActive") == 1;

    // The defined database.
    Objects all;
    if (transaction) zoning.getCachedContentsForFabric(fabric, false, all.out());
    if (all.get() == nullptr) {
        int zire = 0;
        rc = zoningcall::accessCall(level, handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
            all.reset(access.GetZoningObjects(false, true, transaction));
        });
        if (rc == zoningcall::ZIRE_FAILED) {
            // An empty answer is an empty database; any other failure leaves
            // the objects as they are.
            if (!isEmptyAnswer(zire)) return ZoningUtil::convertZireErrorToZeltError(zire);
        } else if (rc != 0) {
            return rc;
        } else if (transaction && all.get() != nullptr) {
            zoning.setCachedContentsForFabric(fabric, all.get(), false);
        }
    }

    Objects sets, standard, ql, fa, aliases;
    if (all.get() != nullptr) {
        struct Part {
            EnumZoningObjectType type;
            Objects* into;
        } const parts[] = {{EnumZoningObjectType::ZoneSet, &sets},
                           {EnumZoningObjectType::ZoneStd, &standard},
                           {EnumZoningObjectType::ZoneQl, &ql},
                           {EnumZoningObjectType::ZoneFa, &fa},
                           {EnumZoningObjectType::ZoneAlias, &aliases}};
        for (Part const& part : parts) {
            rc = ZoningUtil::getSubVector(all.get(), static_cast<unsigned short>(part.type), part.into->out());
            if (rc != 0) return rc;
        }
        all.reset(nullptr);
    }

    std::vector<std::string> const unused = vectorOf(db, "setMember");
    size_t const nSets = sets.size(), nAliases = aliases.size();
    size_t const nZones = standard.size() + ql.size() + fa.size();
    if (nSets + nAliases + nZones + unused.size() > kMaxEntries) return ORV_ERR_NO_MEMORY;
    size_t const entries = nSets + nAliases + nZones + unused.size() + 4;
    Block block;
    if (!block.allocate(sizeof(ObjTypeFullZoneDB) + entries * sizeof(OID_t))) return ORV_ERR_NO_MEMORY;
    uint32_t const sid = static_cast<uint32_t>(session->GetSessionID());
    auto* record = reinterpret_cast<ObjTypeFullZoneDB*>(block.get());
    record->objType = ORV_OBJTYPE_FULL_ZONE_DB;
    objmodel::fillOid(record->oid, text, sid);
    OID_t* const setList = reinterpret_cast<OID_t*>(block.get() + sizeof(ObjTypeFullZoneDB));
    OID_t* const aliasList = setList + nSets + 1;
    OID_t* const zoneList = aliasList + nAliases + 1;
    OID_t* const unusedList = zoneList + nZones + 1;

    std::string active;
    rc = activeName(zoning, fabric, level, handle, transaction, &active);
    if (rc != 0) return rc;

    // Zone sets, aliases and zones: a known name keeps its object, a new one
    // gets one (which joins the database's vector as it is made); one that
    // cannot be made is left out.
    auto place = [&](Objects const& list, char const* key, auto make) {
        if (list.get() == nullptr) return;
        for (ZIRE_ZoningObject const* o : *list.get()) {
            std::string const name = nameOf(o);
            std::string const known = knownOid(session, *names, name);
            if (!known.empty()) {
                db->addVec(key, known);
                continue;
            }
            OID_t made;
            std::memset(&made, 0, sizeof made);
            make(o, name, &made);
        }
    };
    db->clearVec("setZoneSet");
    place(sets, "setZoneSet", [&](ZIRE_ZoningObject const*, std::string const& name, OID_t* made) {
        zoning.createZoneSetMapObject(db, name, static_cast<unsigned short>(name == active ? 1 : 0), made);
    });
    db->clearVec("setZoneAlias");
    place(aliases, "setZoneAlias", [&](ZIRE_ZoningObject const*, std::string const& name, OID_t* made) {
        zoning.createZoneAliasMapObject(db, name, made);
    });
    db->clearVec("setZone");
    for (Objects const* kind : {&standard, &ql, &fa}) {
        place(*kind, "setZone", [&](ZIRE_ZoningObject const* o, std::string const& name, OID_t* made) {
            zoning.createZoneMapObject(db, name, ZoningUtil::convertZireToZeltZoneType(o->getZoningObjectType()),
                                       made);
        });
    }
    std::vector<std::string> const setOids = vectorOf(db, "setZoneSet");
    std::vector<std::string> const aliasOids = vectorOf(db, "setZoneAlias");
    std::vector<std::string> const zoneOids = vectorOf(db, "setZone");
    fillList(setList, nSets, setOids, sid);
    fillList(aliasList, nAliases, aliasOids, sid);
    fillList(zoneList, nZones, zoneOids, sid);
    fillList(unusedList, unused.size(), unused, sid);
    record->ZoneSet = setList;
    record->ZoneAlias = aliasList;
    record->Zone = zoneList;
    record->UnusedZoneMembers = unusedList;
    short clear = 0;
    db->get("ClearFullZoneDb", &clear);
    record->ClearFullZoneDb = clear;
    objmodel::fillOid(record->Owner, capsText, sid);

    // What left the database loses its objects and member maps.
    auto listed = [&](std::string const& o) {
        for (auto const* v : {&setOids, &aliasOids, &zoneOids})
            if (std::find(v->begin(), v->end(), o) != v->end()) return true;
        return false;
    };
    std::vector<std::pair<std::string, std::string>> vanished;
    for (auto const& entry : *names)
        if (!listed(entry.second)) vanished.push_back(entry);
    for (auto const& entry : vanished)
        dropVanished(zoning, session, entry.first, entry.second, *zoneMaps, *aliasMaps, setMaps);

    // The name map anew; a name keeps its first identifier.
    names->clear();
    struct Kind {
        std::vector<std::string> const* oids;
        char const* nameKey;
    } const kinds[] = {{&setOids, "ZoneSetName"}, {&aliasOids, "ZoneAliasName"}, {&zoneOids, "ZoneName"}};
    for (Kind const& kind : kinds) {
        for (std::string const& o : *kind.oids) {
            sdd* object = session->FindObject(o.c_str());
            std::string name;
            if (object == nullptr || !object->get(kind.nameKey, name)) continue;
            names->emplace(name, o);
        }
    }

    *out = block.handOut();
    zoningObjectTrace(false, kOp, "", __LINE__);
    return 0;
}
