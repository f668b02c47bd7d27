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

// ---- version classes of the full database, zone sets, zones, aliases and members (later issues) ------
int ZoneSet::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int Zone::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZoneAlias::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
int ZoneMember::BuildObject(OID_t, ObjTypeGeneric**) { return ERR_NOT_SUPPORTED; }
