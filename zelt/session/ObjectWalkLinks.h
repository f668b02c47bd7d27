// What the object walks of a session read of a record: the identifiers of the
// record's children, by their place in the walk. Each record type has one
// reader; the fabric, switch, port-module, port, N-port and node records are
// read here, and the object model registers a reader for each further record
// type as it comes to build that record (enclosure, CP). A record of a type
// without a reader is a leaf of the walk.
#ifndef ZELT_SESSION_OBJECTWALKLINKS_H
#define ZELT_SESSION_OBJECTWALKLINKS_H

#include <cstdint>

#include <orvane/orvapi.h>

struct ObjectWalkLinks {
    OID_t const* switches = nullptr;     // fabric: switch set
    OID_t const* enclosure = nullptr;    // switch: its enclosure (one identifier)
    OID_t const* portModules = nullptr;  // switch: port-module set
    OID_t const* cps = nullptr;          // enclosure: CP set
    OID_t const* wwnCards = nullptr;     // enclosure: WWN-card set
    OID_t const* blades = nullptr;       // enclosure: blade set
    OID_t const* ports = nullptr;        // port module: port set
    uint16_t portType = 320;             // port: its port type
    OID_t const* attachedPorts = nullptr;  // port: attached-port set
    OID_t const* owner = nullptr;        // attached port: its node (one identifier)
    OID_t const* hba = nullptr;          // attached port: its adapter (one identifier)
    OID_t const* device = nullptr;       // node: its device (one identifier)
};

namespace objwalk {

// Fills links from a record of the reader's type; false when the record
// cannot be read (it is then a leaf).
typedef bool (*LinkReader)(ObjTypeGeneric const* record, ObjectWalkLinks& links);

// Registers (or, with null, removes) the reader of one record type; the
// built-in readers of types 9, 2, 23, 1, 26 and 4 can be replaced the same way.
void setLinkReader(uint16_t type, LinkReader reader);
// Restores the built-in readers and drops every registered one (tests).
void resetLinkReaders();
// The links of a record: empty for a null record, an error record or a
// type without a reader.
ObjectWalkLinks linksOf(ObjTypeGeneric const* record);

}  // namespace objwalk

#endif
