// The record of a fabric's active zone database object (25): the zone set in
// force and its zones. Every build reads the active database again (from the
// switch, or inside the session's open zoning transaction from its cached
// copy), brings the active part of the zone object tree up to date (the
// object's zone set name and zone objects, the activation flags of the
// defined zone sets) and builds the record from the refreshed object.
#include <cstring>
#include <memory>
#include <string>

#include "foundation/sdd.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zelt/zoning/ZoningTrace.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_main.h"
#include "zelt/objects/ObjectModelUtil.h"

namespace {

char const* const kOp = "BuildObject(ActiveZoneDB)";

void release(ZIRE_ObjectVector*& objects) {
    if (objects == nullptr) return;
    try {
        ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&objects);
    } catch (ZIRE_ZoningException const&) {
    }
    objects = nullptr;
}

// Sets "ActivateZoneSet" of the defined zone set named name (the first one
// with that name); answers whether one was found.
bool flagZoneSet(Session* session, sdd* fzdb, std::string const& name, unsigned short flag) {
    sdd::VecIterator cursor;
    if (!fzdb->getIteratorStart("setZoneSet", &cursor)) return false;
    std::string oid;
    while (fzdb->vecNext("setZoneSet", oid, &cursor)) {
        sdd* set = session->FindObject(oid.c_str());
        std::string setName;
        if (set == nullptr || !set->get("ZoneSetName", setName)) continue;
        if (setName == name) {
            set->add("ActivateZoneSet", flag);
            return true;
        }
    }
    return false;
}

}  // namespace

int ActiveZoneDB::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return ORV_ERR_INVALID_PARAMETER;
    std::string const text(oid.oid, strnlen(oid.oid, sizeof oid.oid - 1));
    zoningObjectTrace(true, kOp, [&] { return "ActiveZoneDBOid=" + text; }, __LINE__);
    Session* session = GetSession();
    if (session == nullptr) return ORV_ERR_INVALID_SESSION;
    // Under the session's zoning-state lock (taken again when the caller holds it).
    ZoningHold zoningState;
    if (int busy = zoningState.take(session)) return busy;
    ZoningUtil zoning(session);
    sdd* azdb = session->FindObject(text.c_str());
    if (azdb == nullptr) return ORV_ERR_INVALID_ZONEDB;
    void* handle = nullptr;
    int rc = GetCnxHdl(azdb, &handle);
    if (rc != 0) return rc;

    std::string const capsText = objmodel::firstSetMember(azdb, "setParent");
    if (capsText.empty()) return ORV_ERR_INVALID_ZONEDB;
    sdd* caps = session->FindObject(capsText.c_str());
    if (caps == nullptr) return ORV_ERR_INVALID_ZONECAPS;
    std::string const fabric = objmodel::firstSetMember(caps, "setParent");
    if (fabric.empty()) return ORV_ERR_INVALID_ZONECAPS;
    std::string const fzdbText = objmodel::firstSetMember(caps, "setFullZoneDB");
    if (fzdbText.empty()) return ORV_ERR_INVALID_ZONECAPS;
    sdd* fzdb = session->FindObject(fzdbText.c_str());
    if (fzdb == nullptr) return ORV_ERR_INVALID_ZONEDB;
    auto* zones = static_cast<ZoningNameMap*>(zoning.getZoningMapForFabric(fabric, "AZDB"));
    if (zones == nullptr) return ORV_ERR_BAD_OBJECT;
    unsigned short active = 0;
    caps->get("ZoneTransactionActive", &active);
    bool const transaction = active == 1;
    EnumProxyVersion const level = zoning.getZireProxyVersion(fzdbText);

    // The active database: the cached copy inside a transaction, else (or
    // when nothing is cached) the switch.
    ZIRE_ObjectVector* objects = nullptr;
    if (transaction) zoning.getCachedContentsForFabric(fabric, true, &objects);
    if (objects == nullptr) {
        try {
            std::unique_ptr<ZIRE_ZoningAccess_Ifc> access(
                ZIRE_ZoningSessionStart::getZoningAccess(level, static_cast<_CONX_DESCRIPTOR*>(handle)));
            if (!access) return ORV_ERR_NO_MEMORY;
            objects = access->GetZoningObjects(true, true, transaction);
        } catch (ZIRE_ZoningException const& e) {
            release(objects);
            if (e.getErrorCode() == ZIRE_ERR_NO_CURRENT_CFG) {
                // Nothing is in effect: the zone set that was is no longer.
                std::string was;
                if (azdb->get("ZoneSetName", was) && !was.empty()) flagZoneSet(session, fzdb, was, 0);
                zoning.activeZoneDbCleanup(fabric);
            }
            return zoning.convertZireErrorToZeltError(e.getErrorCode());
        }
        if (transaction && objects != nullptr) zoning.setCachedContentsForFabric(fabric, objects, true);
    }
    if (objects == nullptr) return ORV_ERR_INVALID_ZONEDB;

    ZIRE_ZoningObject const* zoneSet = nullptr;
    for (ZIRE_ZoningObject const* o : *objects) {
        if (o != nullptr && o->getZoningObjectType() == EnumZoningObjectType::ZoneSet) {
            zoneSet = o;
            break;
        }
    }
    if (zoneSet == nullptr || zoneSet->getZoningObjectMembers() == nullptr) {
        release(objects);
        return ORV_ERR_NO_CURRENT_CFG;
    }
    std::string const newName = zoneSet->getZoningObjectName() != nullptr ? zoneSet->getZoningObjectName() : "";
    std::string oldName;
    azdb->get("ZoneSetName", oldName);

    // The defined zone sets' activation flags follow the zone set in force.
    if (oldName.empty()) {
        sdd::VecIterator cursor;
        if (fzdb->getIteratorStart("setZoneSet", &cursor)) {
            std::string setOid;
            while (fzdb->vecNext("setZoneSet", setOid, &cursor)) {
                sdd* set = session->FindObject(setOid.c_str());
                std::string setName;
                if (set == nullptr || !set->get("ZoneSetName", setName)) continue;
                set->add("ActivateZoneSet", static_cast<unsigned short>(setName == newName ? 1 : 0));
            }
        }
    } else if (oldName != newName) {
        // Another zone set became active: the old one is no longer, the new
        // one is, and the active database is rebuilt from nothing.
        flagZoneSet(session, fzdb, oldName, 0);
        flagZoneSet(session, fzdb, newName, 1);
        zoning.activeZoneDbCleanup(fabric);
    }

    // The zones of the zone set in force, in its member order.
    azdb->addExact("ZoneSetName", newName);
    azdb->clearVec("setMember");
    ZIRE_MemberVector const& members = *zoneSet->getZoningObjectMembers();
    size_t const n = members.size();
    for (ZIRE_ZoningMemberObject const* m : members) {
        if (m == nullptr || m->getZoningMemberName() == nullptr) continue;
        std::string const name = m->getZoningMemberName();
        auto const known = zones->find(name);
        // An entry whose zone object the session no longer holds counts as
        // absent: the zone is made anew.
        if (known != zones->end() && session->FindObject(known->second.c_str()) != nullptr) {
            azdb->addVec("setMember", known->second);
            continue;
        }
        OID_t made;
        std::memset(&made, 0, sizeof made);
        // The new zone's identifier joins "setMember" as it is made; a zone
        // that cannot be made is left out.
        zoning.createZoneMapObject(azdb, name, zoning.convertZireMemberTypeToZeltZoneType(m->getZoningMemberType()),
                                   &made);
    }
    release(objects);

    zoning.deleteExcessObjectFromGlobalMap(zones, "AZDB", "", azdb);
    rc = zoning.updateZoningObjectMemberMap(zones, "AZDB", "", azdb);
    if (rc != 0) return rc;

    size_t const size = sizeof(ObjTypeActiveZoneDB) + (n + 1) * sizeof(OID_t) + newName.size() + 1;
    if (n > (1u << 20) || newName.size() > (1u << 20)) return ORV_ERR_NO_MEMORY;  // beyond any zone set
    auto* block = static_cast<unsigned char*>(orvLibMemAlloc(static_cast<int>(size)));
    if (block == nullptr) return ORV_ERR_NO_MEMORY;
    auto* record = reinterpret_cast<ObjTypeActiveZoneDB*>(block);
    auto* array = reinterpret_cast<OID_t*>(block + sizeof(ObjTypeActiveZoneDB));
    char* name = reinterpret_cast<char*>(block + sizeof(ObjTypeActiveZoneDB) + (n + 1) * sizeof(OID_t));
    uint32_t const sid = GetSessionID();
    record->objType = 25;
    objmodel::fillOid(record->oid, text, sid);
    objmodel::fillOid(record->Owner, capsText, sid);
    std::memcpy(name, newName.c_str(), newName.size() + 1);
    record->ZoneSetName = name;
    short deactivate = 0;
    azdb->get("DeactivateActiveZoneDb", &deactivate);
    record->DeactivateActiveZoneDb = deactivate;
    // At most n entries: the array was sized for the zone set's members.
    size_t used = 0;
    sdd::VecIterator cursor;
    if (azdb->getIteratorStart("setMember", &cursor)) {
        std::string zone;
        while (used < n && azdb->vecNext("setMember", zone, &cursor)) objmodel::fillOid(array[used++], zone, sid);
    }
    record->Zone = array;
    *out = reinterpret_cast<ObjTypeGeneric*>(record);
    zoningObjectTrace(false, kOp, "", __LINE__);
    return 0;
}
