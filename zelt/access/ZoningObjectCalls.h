// The name check of the zoning exports as the XML command puts it: the
// exported call answers 0 for every failure, this one tells them apart.
#ifndef ZELT_ACCESS_ZONINGOBJECTCALLS_H
#define ZELT_ACCESS_ZONINGOBJECTCALLS_H

#include <orvane/orvapi.h>

// 1 when a zone set, zone or alias of the name exists in the full zone
// database that database names (its identifier then in found), 0 when none
// does; -98 before the library starts, -3 a missing argument or a reference
// that names no full zone database, -21 a reference no session holds, -2
// no memory, -216 while the library shuts down.
int ZoningObjectNameLookup(OID_t* database, char* name, OID_t* found);

#endif
