// Object creation: the exported CreateFabricObject hands a record to the
// maker of its type (the zoning engine for zones, zone sets, aliases,
// members and member references; the platform registration; the security
// manager for defined policies; the matrix class for performance-monitor
// matrices), and OIDtoWWN, the reader of the type and WWN at the start of
// an identifier that the engine and the other subsystems share.
#ifndef ZELT_ACCESS_OBJECTCREATION_H
#define ZELT_ACCESS_OBJECTCREATION_H

#include <orvane/orvapi.h>

class sdd;

// The object type in the identifier text's first (up to) four hexadecimal
// digits, and the eight bytes of the up to sixteen digits after them (two a
// byte, in order) in wwn: bytes whose digits the text does not hold come
// out 0, and nothing past the 48-character field is read. 0 when the text
// does not start with a hexadecimal digit. A null wwn gets nothing.
int OIDtoWWN(OID_t oid, unsigned char* wwn);

// The platform maker: platformCreate of the fabric object, the record and
// the output identifier (the fabric identifier and the handle are not used).
int CreateFabricObject_Platform(OID_t* fabricOid, sdd* fabric, void* handle, ObjTypeGeneric* record, OID_t* out);

#endif
