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

// ---- zstate: state of a session, levels and converters ---------------------------
EnumProxyVersion ZoningUtil::getZireProxyVersion(std::string) { return EnumProxyVersion::Version_2_2; }
EnumProxyVersion ZoningUtil::proxyVersionOfText(std::string const&) { return EnumProxyVersion::Version_2_2; }
int ZoningUtil::convertZireErrorToZeltError(int) { return -1000; }
int ZoningUtil::convertZeltZOTypeToZireZOType(unsigned short) { return -1; }
unsigned short ZoningUtil::convertZireToZeltZoneType(EnumZoningObjectType) { return 0; }
unsigned short ZoningUtil::convertZireMemberTypeToZeltZoneType(EnumMemberType) { return 0; }
std::string ZoningUtil::zmTypeToString(int) { return std::string(); }
void ZoningUtil::getObjectType(OID_t, unsigned short* type) {
    if (type != nullptr) *type = 0;
}
std::string ZoningUtil::removeSpaceFromString(std::string& text) { return text; }
void ZoningUtil::vestrelDelay(int) {}

// ---- zstate: zone database cache ------------------------------------------------------
int ZoningUtil::startZoningCache(void*, std::string, bool) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::getCachedContentsForFabric(std::string, bool, ZIRE_ObjectVector**) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::setCachedContentsForFabric(std::string, ZIRE_ObjectVector const*, bool) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::clearCachedContentsForFabric(std::string, bool) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::getZoningObjectFromCache(std::string, ZIRE_ZoningObject**) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::updateCachedContentsForFabric(std::string, std::string, ZIRE_ZoningObject*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::updateCachedContentsForFabric(std::string, EnumZoningObjectType, ZIRE_ObjectVector const*) {
    return ERR_NOT_SUPPORTED;
}
int ZoningUtil::checkCachedContentsForFabric(std::string, EnumZoningObjectType) { return 0; }
int ZoningUtil::getNoOfObjects(ZIRE_ObjectVector const*, unsigned short) { return 0; }

// ---- zstate: transaction log ------------------------------------------------------------
void ZoningUtil::enterTransactionInverse(std::string, std::string, std::string, std::string, std::string,
                                         ZoningNameMap* savedMap) {
    delete savedMap;
}
void ZoningUtil::zoneRevertTransaction(std::string) {}
void ZoningUtil::zoneEndTransactionAfterRevert(std::string) {}
void ZoningUtil::zoneEndTransactionAfterCommit(std::string) {}
void ZoningUtil::deleteAfterCommit(std::string, std::string) {}
void ZoningUtil::deleteFinal(std::string) {}

// ---- zstate: zone object tree -------------------------------------------------------------
int ZoningUtil::createZoneSetMapObject(sdd*, std::string, unsigned short, OID_t*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::createZoneAliasMapObject(sdd*, std::string, OID_t*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::createZoneMapObject(sdd*, std::string, unsigned short, OID_t*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::createZoneMemberMapObject(sdd*, std::string, EnumMemberType, OID_t*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::createUndefinedMapObject(sdd*, std::string, OID_t*) { return ERR_NOT_SUPPORTED; }
void ZoningUtil::deleteExcessObjectFromGlobalMap(void*, std::string, std::string, sdd*) {}
int ZoningUtil::updateZoningObjectMemberMap(void*, std::string, std::string, sdd*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::getSubVector(ZIRE_ObjectVector const*, unsigned short, ZIRE_ObjectVector** out) {
    if (out != nullptr) *out = nullptr;
    return ERR_NOT_SUPPORTED;
}
int ZoningUtil::fullZoneDbCleanup(std::string) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::activeZoneDbCleanup(std::string) { return ERR_NOT_SUPPORTED; }

// ---- zstate: default zoning behaviour -------------------------------------------------------
int ZoningUtil::getFabricDZB(void*, EnumProxyVersion, int*) { return ERR_NOT_SUPPORTED; }
int ZoningUtil::setFabricDZB(void*, EnumProxyVersion, int) { return ERR_NOT_SUPPORTED; }

// ---- zstate: zoning capabilities --------------------------------------------------------------
int ZCaps_2_2::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZCaps_2_3::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZCaps_2_0::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZCaps_2_2::CreateActiveZoneDBObject(sdd*) { return 0; }
int ZCaps_2_2::CreateFullZoneDBObject(sdd*) { return 0; }

// ---- version classes of the full database, zone sets, zones, aliases and members (later issues) ------
int FullZoneDB::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZoneSet::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int Zone::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZoneAlias::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZoneMember::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
