// Operations of the zoning engine and the zoning objects that are not built
// yet: each answers -36 (not supported), or does nothing where it answers
// nothing, and writes no output. Whoever builds one moves its body out of
// this file into the file that implements it.
#include "foundation/sdd.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {
const int ERR_NOT_SUPPORTED = -36;
}  // namespace

// ---- zlist: objects by type, records of the databases ------------------------------------------
int ZoningUtil::getZoningObjectsByType(unsigned short, std::vector<ObjTypeGeneric*>&) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::activeZoneDbRecords(unsigned short, ZIRE_ObjectVector*, std::vector<ObjTypeGeneric*>&) {
    return ERR_NOT_SUPPORTED;
}
int ZoningUtil::fullZoneDbRecords(unsigned short, ZIRE_ObjectVector*, char const*, std::vector<ObjTypeGeneric*>&) {
    return ERR_NOT_SUPPORTED;
}

// ---- zlist: names and member targets ------------------------------------------------------------
int ZoningUtil::zoningObjectNameExists(OID_t*, char*, OID_t*) { return 0; }
int ZoningUtil::GetTargetOid(sdd*, char*, EnumMemberType, OID_t*) { return ERR_NOT_SUPPORTED; }

// ---- zlist: reference objects and superficial records ------------------------------------------
int ZoningUtil::CreateFullZoneDBObject_DomainPortRef(ObjTypeGeneric*, OID_t*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::CreateFullZoneDBObject_WWN(ObjTypeGeneric*, OID_t*) { return ERR_NOT_SUPPORTED; }
// Until references are built, no such object is found (as before the engine).
int ZoningUtil::BuildSuperficialObject(OID_t, ObjTypeGeneric**) { return -21; }

// ---- zlist: active zone database and undefined zoning object records ----------------------------
int ActiveZoneDB::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int UndefinedZoningObj::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }

// ---- zedit: creation dispatch, zones, aliases, zone sets, members ---------------------------------
int ZoningUtil::createFabricObject_ZoningObject(OID_t*, sdd*, void*, ObjTypeGeneric*, OID_t*) {
    return ERR_NOT_SUPPORTED;
}
int ZoningUtil::CreateFullZoneDBObject_Zone(OID_t*, sdd*, void*, ObjTypeGeneric*, OID_t*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::CreateFullZoneDBObject_ZoneAlias(OID_t*, sdd*, void*, ObjTypeGeneric*, OID_t*) {
    return ERR_NOT_SUPPORTED;
}
int ZoningUtil::CreateFullZoneDBObject_ZoneSet(OID_t*, sdd*, void*, ObjTypeGeneric*, OID_t*) {
    return ERR_NOT_SUPPORTED;
}
int ZoningUtil::CreateFullZoneDBObject_Member(sdd*, void*, ObjTypeGeneric*, OID_t*) { return ERR_NOT_SUPPORTED; }

// ---- zedit: member list conversion ----------------------------------------------------------------
int ZoningUtil::populateZoningMemberVector(void*, ZIRE_MemberVector** out) {
    if (out != nullptr) *out = nullptr;
    return ERR_NOT_SUPPORTED;
}

// ---- zedit: deletion and set members --------------------------------------------------------------
void ZoningUtil::checkConnection(void*) {}
int ZoningUtil::deleteObjects_ZoningObject(sdd*, unsigned short, void*, OID_t*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::addSetMember_ZoningObject(sdd*, OID_t*, void*, uint32_t, void*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::removeSetMember_ZoningObject(sdd*, OID_t*, void*, uint32_t, void*) { return ERR_NOT_SUPPORTED; }

// ---- version classes of the full database, zone sets, zones, aliases and members (later issues) ------
int FullZoneDB::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZoneSet::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int Zone::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZoneAlias::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZoneMember::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
