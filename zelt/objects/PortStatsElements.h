// Classes of a port's reading children: its statistics (type 18, "0012" +
// the port's WWN), error counters (type 19, "0013" + the WWN of a switch port
// or of an N-port) and availability (type 54, "0036" + the port's WWN). One
// class serves every level that has these objects; each BuildObject asks the
// switch afresh and hands out one record block (orvFreeObject).
#ifndef ZELT_OBJECTS_PORTSTATSELEMENTS_H
#define ZELT_OBJECTS_PORTSTATSELEMENTS_H

#include <string>

#include <orvane/orvapi.h>

#include "remapi.h"
#include "zelt/objects/LogSanElement.h"
#include "zelt/objects/PhySanElement.h"

class PortStats_2_3 : public PhySanElement {
public:
    explicit PortStats_2_3(Session* session) : PhySanElement(session) {}
    // The statistics of the port in the object's "setParent": 0, -3 (no
    // output), -8 (unknown object), -7 (no parent port), the handle lookup's
    // code, the switch's code translated, or -2.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // A new record (every field but the identifier) from the reply, the byte
    // counters turned from 4-byte words into bytes: 0, or -2.
    static int CopyPortStats(ObjTypePortStats** out, ms_resp_pstats* reply);
};

class PortErrors_2_3 : public PhySanElement {
public:
    explicit PortErrors_2_3(Session* session) : PhySanElement(session) {}
    // The error counters of the parent: a switch port by its WWN, or for an
    // N-port (port type 324 or 325) the switch port it is attached to, asked
    // with the N-port's port identifier. 0, -3, -9 (unknown object), -7 (no
    // parent, or no attached switch port), the handle lookup's code, the
    // switch's code translated, or -2.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    // A new record (every field but the identifier) from the reply: 0, or -2.
    static int CopyPortErrors(ObjTypePortErrors** out, ms_resp_perrs* reply);
};

// Completes a port's statistics (type 18) or errors (type 19) object as the
// port's discovery leaves it: the port's identifier in its "setParent" and,
// when it has none, its level object (level 0). The session calls it when it
// makes such an object on first use (Session::AddPortCounters).
void completePortCounter(sdd* counter, Session* session, unsigned short type, std::string const& portOid);

class PortAvailability : public LogSanElement {
public:
    explicit PortAvailability(Session* session) : LogSanElement(session) {}
    // The availability of the port whose WWN the identifier carries: 0, -3,
    // -222 without a session (*out untouched), the switch's code translated
    // (*out null), or -2 (*out untouched).
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

#endif
