// The worker of the exported objects-by-type call, for the classes that list
// records of their own through it.
#ifndef ZELT_ACCESS_OBJECTRETRIEVAL_H
#define ZELT_ACCESS_OBJECTRETRIEVAL_H

#include <orvane/orvapi.h>

// The records of one type under the parent (a fabric, or every session when
// null or empty) as a null-terminated array freed with orvFreeObject; with
// lock, each session visited is locked while it gathers. -21 when none.
int GetObjectsByType_Internal(OID_t* parent, unsigned short type, ObjTypeGeneric*** out, bool lock);

#endif
