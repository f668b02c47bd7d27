// Management platforms (object type 15): the entries of the fabric's
// platform database (a named host or management station with a type, the
// WWNs of its nodes and its management addresses). The switch keeps the
// database; the session mirrors each entry as one object per platform name
// (the session's platform map), with a made-up key as its identifier.
//
// Attributes of a platform object: "PlatformName" (byte array), its type
// "PlatformType" (unsigned 16-bit, from the last build), the sets
// "setParent" (the fabric), "setPlatformNodeSet" (node identifiers) and
// "setManagementAddrSet" (address texts), the last two refilled by every
// build. The fabric object lists its platforms in "setPlatform".
//
// Every operation answers an API code (0 for success) and writes no trace.
// A switch answer -20011 (the platform service is not active) gives -1507;
// other switch failures are translated with errTranslation.
#ifndef ZELT_OBJECTS_PLATFORM_H
#define ZELT_OBJECTS_PLATFORM_H

#include <string>

#include <orvane/orvapi.h>

#include "zelt/objects/LogSanElement.h"

class sdd;

namespace platform {

const int ERR_INVALID_PLATFORM = -10;
const int ERR_INVALID_ATTR = -34;
const int ERR_UPDATE_SINGLE_MEMBER_ONLY = -215;
const int ERR_CROSS_SESSION = -225;
const int ERR_PLATFORM_NO_PLATFORM_NAME = -1501;
const int ERR_PLATFORM_SERVICE_INACTIVATE = -1507;
// The switch's answer while its platform service is off.
const int SWITCH_PLATFORM_SERVICE_OFF = -20011;

// The identifier text of a platform object for a made-up key: "000f" and
// the key's 8 bytes as "%02x" each.
std::string platformOIDText(unsigned char const key[8]);

}  // namespace platform

class Platform_2_3 : public LogSanElement {
public:
    explicit Platform_2_3(Session* session) : LogSanElement(session) {}
    // Reads the platform's entry from the switch, refreshes its node and
    // address sets and builds its ObjTypePlatform: 0, -3 (null output), -10
    // (no such platform object), -2, or the connection handle's or switch
    // call's code.
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
};

// Rebuilds the fabric's "setPlatform" from the switch's platform name list,
// making objects for names the session does not know yet; *count receives
// the number of names listed (0 on failure). -3 without a fabric, count,
// "HDL" or a level object with a session.
int platformDiscover(sdd* fabric, int* count);

// Registers the platform of a filled ObjTypePlatform on the switch, finds or
// makes its object and writes its identifier (with the session's id) to
// *out. In order: -3 (no fabric, level object, record or output), -3 (no
// "fabVersion" or "HDL"), -1501 (name length 0 or above 255), -36 (fabric
// level 12200), -3 (no session). Nodes that name no object of the session
// (or one without a WWN) and addresses of 256 bytes or more are left out.
// The fabric's "setPlatform" is not changed: the next discovery adds it.
int platformCreate(sdd* fabric, ObjTypeGeneric* record, OID_t* out);

// Deregisters the platform on the switch; the object stays in the session.
// -3 (no object or "OID"), -21 (no "PlatformName").
int platformDelete(sdd* platformObject);

// Sets the platform type (tag 0x40e04, the number carried in the value
// pointer). After the service check (-36 when the switch's platform service
// cannot be asked): -34 (another tag), -21 (no "PlatformName").
int platformAddAttribute(sdd* platformObject, unsigned long tag, void* value);

// Register or deregister one node (tag 0x800b0e02: an OID_t list, its first
// entry used) or one management address (tag 0x80110e03: a String_t list,
// its first entry used; its length is recomputed from its text and written
// back). After the service check: -3 (empty or unusable entry), -215 (a
// second entry), -225 (adding a node of another session), -10 (no
// "PlatformName"), -34 (another tag). Removing a node takes its WWN from
// the identifier text alone.
int platformAddSetMember(sdd* platformObject, unsigned long tag, void* value);
int platformRemoveSetMember(sdd* platformObject, unsigned long tag, void* value);

#endif
