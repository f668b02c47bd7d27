// The version objects of the zoning objects of a session: each is bound to
// its object's attribute container (sdd::setVerObj), constructed with the
// session, and builds the object's record for callers (BuildObject, called
// with the session's lock held).
//
//   ZCaps_2_2, ZCaps_2_3, ZCaps_2_0  the zoning capabilities (21), below the
//                                    fabric; they make the two zone databases
//   FullZoneDB                       the defined zone database (24)
//   ActiveZoneDB                     the zone configuration in effect (25)
//   ZoneSet, Zone, ZoneAlias         zone sets (11), zones (10), aliases (20)
//   ZoneMember                       zone members (22)
//   UndefinedZoningObj               member names naming nothing (65531)
#ifndef ZELT_ZONING_ZONINGOBJECTS_H
#define ZELT_ZONING_ZONINGOBJECTS_H

#include <orvane/orvapi.h>

#include "zelt/objects/LogSanElement.h"

class sdd;

// The class of a fabric's zoning capabilities object: ZCaps_2_2 (fabric
// level 12200), ZCaps_2_3 (12300), ZCaps_2_0 (22600 and 33000).
enum class ZCapsClass { v2_2, v2_3, v2_0 };

// The fabric's zoning capabilities object ("0015" + the fabric's WWN), made
// once per fabric object at the end of discovery through the fabric's level
// object: 0 (also when the fabric has one), -12 without "HDL" (or "WWN"), -2
// without an access object, -56 when the active zone sets cannot be read
// (the object then stays unlinked and a later discovery completes it).
int createZoningCapabilities(SanElement* level, sdd* fabric, ZCapsClass kind);

class ZCaps_2_2 : public LogSanElement {
public:
    explicit ZCaps_2_2(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // Make (or re-link) the zone database objects below the capabilities
    // object ("0019"/"0018" + its WWN; none without "WWN"); 0.
    virtual int CreateActiveZoneDBObject(sdd* caps);
    virtual int CreateFullZoneDBObject(sdd* caps);

protected:
    // The record: 0, -29 (no such object), -3/-222 (no level object or
    // session), -2, -56 (switch call failed), or a library exception's code.
    int buildRecord(OID_t oid, ObjTypeGeneric** out, ZCapsClass kind);
};

class ZCaps_2_3 : public ZCaps_2_2 {
public:
    explicit ZCaps_2_3(Session* session) : ZCaps_2_2(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class ZCaps_2_0 : public ZCaps_2_3 {
public:
    explicit ZCaps_2_0(Session* session) : ZCaps_2_3(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class FullZoneDB : public LogSanElement {
public:
    explicit FullZoneDB(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class ActiveZoneDB : public LogSanElement {
public:
    explicit ActiveZoneDB(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class ZoneSet : public LogSanElement {
public:
    explicit ZoneSet(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class Zone : public LogSanElement {
public:
    explicit Zone(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class ZoneAlias : public LogSanElement {
public:
    explicit ZoneAlias(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class ZoneMember : public LogSanElement {
public:
    explicit ZoneMember(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

class UndefinedZoningObj : public LogSanElement {
public:
    explicit UndefinedZoningObj(Session* session) : LogSanElement(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

#endif
