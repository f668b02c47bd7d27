// The set-member exports and the zoning name check. AddSetMember and
// RemoveSetMember edit no set themselves: with the target's session locked
// for the whole call they find the object, apply the fabric level's rule and
// hand the edit to the owner of the object's type (the matrix class, the
// platform registration, the switch's syslog addresses, the zoning engine,
// the security manager). The zoning engine's edits and the name check hold
// the session's zoning-state lock for the whole call, taken before the
// session's lock, and give the session's lock up while the switch answers.
// ZoningObjectNameExists asks the zoning engine whether a zone set, zone or
// alias of a name exists in the fabric's defined zone database and answers
// every failure as "no".
#include <cstring>
#include <new>
#include <string>
#include <utility>

#include <orvane/orvapi.h>

#include "foundation/APIException.h"
#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"
#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "zelt/access/GuardedCall.h"
#include "zelt/access/ZoningObjectCalls.h"
#include "zelt/objects/KVRMatrix.h"
#include "zelt/objects/Platform.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/objects/Switch.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/ZoningLock.h"
#include "foundation/CallWindow.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

char const* const kSource = "orvaneacc/zelt/zoningObjects";

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_CONX_FAILED = -4;
const int ERR_BAD_OBJECT = -17;
const int ERR_BAD_OBJ_TYPE = -20;
const int ERR_NOT_FOUND = -21;
const int ERR_INVALID_ATTR = -34;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_INVALID_SESSION = -222;

const unsigned short TYPE_FULL_ZONE_DB = 24;

const unsigned long TAG_ZONE_MEMBERS = 0x800b0a06UL;
const unsigned long TAG_ALIAS_MEMBERS = 0x800b0a08UL;
const unsigned long TAG_ZONE_SET_MEMBERS = 0x800b0b02UL;
const unsigned long TAG_POLICY_MEMBERS = 0x800b0e9bUL;
const unsigned long TAG_POLICY_SETS = 0x800b0e99UL;
const unsigned long TAG_SWITCH_GROUP = 0x000b0225UL;

// Texts of the caller traced no longer than this.
const size_t MAX_TRACED_NAME = 256;

template <class Detail>
void trace(char const* prefix, char const* method, Detail&& detail) {
    zelt::apiTrace(Vstl_Zoning, prefix, method, kSource, 0, std::forward<Detail>(detail));
}

std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

OID_t bounded(OID_t const& given) {
    OID_t copy;
    std::memset(&copy, 0, sizeof copy);
    std::memcpy(copy.oid, given.oid, sizeof copy.oid - 1);
    copy.sessionId = given.sessionId;
    return copy;
}

// Below this object-model level the fabric has no security policies or
// switch groups to edit.
bool levelChecked(unsigned long tag) {
    return tag == TAG_POLICY_MEMBERS || tag == TAG_POLICY_SETS || tag == TAG_SWITCH_GROUP;
}

int changeSetMember(bool add, OID_t* target, unsigned long tag, void* value) {
    char const* const method = add ? "AddSetMember" : "RemoveSetMember";
    trace("Entering Method", method, [&] {
        return "TargetOid=" + textOf(*target) + "AttributeTag=" + std::to_string(tag);
    });
    OID_t oid = bounded(*target);
    // A zone, zone set or alias (by its identifier's type) is edited under
    // its session's zoning-state lock, taken before the session's lock.
    int const named = oidTypeOf(oid.oid);
    bool const zoningObject = named == 10 || named == 11 || named == 20;
    ZoningHold zoningState;
    SessionLock held;
    Session* session = zoningObject ? findSessionForZoning(&oid, zoningState, held)
                                    : SessionMgr::GetSessionMgr()->FindSession(&oid, &held);
    if (session == nullptr) return ERR_NOT_FOUND;
    // The owners of the set get the target with the id of the session found
    // (the caller's may be 0), against which they check the members.
    oid.sessionId = static_cast<uint32_t>(session->GetSessionID());
    sdd* object = session->FindObject(oid.oid);
    if (object == nullptr) return ERR_BAD_OBJECT;
    sdd* fabric = session->FindFabricObject();
    unsigned short level = 0;
    if (fabric == nullptr || !fabric->get("fabVersion", &level)) return ERR_INVALID_PARAMETER;
    if (level < 22600 && levelChecked(tag)) return ERR_INVALID_ATTR;
    unsigned short type = 0;
    if (!object->get("ObjType", &type)) return ERR_BAD_OBJ_TYPE;
    void* handle = nullptr;
    if (GetCnxHdl(object, &handle) != 0) return ERR_CONX_FAILED;

    switch (type) {
    case 129: {
        auto* matrix = dynamic_cast<KVRMatrix*>(object->getVerObj());
        if (matrix == nullptr) return ERR_CONX_FAILED;
        return add ? matrix->AddSetMember(object, tag, value, session)
                   : matrix->RemoveSetMember(object, tag, value, session);
    }
    case 15: {
        // The switch is waited for with the session's lock given up; what
        // was found above stays in memory meanwhile (the session's graveyard).
        callwindow::Allow unlockedCalls;
        return add ? platformAddSetMember(object, tag, value) : platformRemoveSetMember(object, tag, value);
    }
    case 2: {
        callwindow::Allow unlockedCalls;
        return add ? switchAddSetMember(session, &oid, tag, value) : switchRemoveSetMember(session, &oid, tag, value);
    }
    case 10: case 11: case 20: {
        // The engine's switch calls give the session's lock up; the
        // zoning-state lock keeps the zoning state as it was found (zoning
        // objects are keyed by their type).
        if (!zoningState.holds()) return ERR_BAD_OBJECT;
        callwindow::Allow unlockedCalls;
        ZoningUtil zoning(session);
        int rc = add ? zoning.addSetMember_ZoningObject(object, &oid, handle, tag, value)
                     : zoning.removeSetMember_ZoningObject(object, &oid, handle, tag, value);
        return rc == 0 && session->IsClosed() ? ERR_INVALID_SESSION : rc;
    }
    default:
        break;
    }
    if (tag == TAG_POLICY_MEMBERS) {
        SecureManager* security = SecureManager::instance();
        int rc = add ? security->addSecurityMembers(session, object, value)
                     : security->removeSecurityMembers(session, object, value);
        if (rc != 0) return rc;
    }
    switch (tag) {
    case TAG_POLICY_MEMBERS: case TAG_ZONE_SET_MEMBERS: case TAG_ZONE_MEMBERS: case TAG_ALIAS_MEMBERS:
        // The zoning tags on an object of another type change nothing.
        trace("Exiting Method", method, "");
        return 0;
    default:
        return ERR_INVALID_ATTR;
    }
}

using accesscall::guarded;

int setMemberCall(bool add, OID_t* target, unsigned long tag, void* value) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    // The guard keeps a shutdown from taking the session away meanwhile.
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    if (target == nullptr || value == nullptr) return ERR_INVALID_PARAMETER;
    return guarded([&] { return changeSetMember(add, target, tag, value); });
}

// 1 the name exists, 0 it does not; -3 a reference that names no full zone
// database (an empty one included), -21 one that no session holds.
int nameExists(OID_t* database, char* name, OID_t* out) {
    trace("Entering Method", "ZoningObjectNameExists", [&] {
        return "FullZoneDBOid=" + textOf(*database) +
               " ZoningObjectName=" + std::string(name, strnlen(name, MAX_TRACED_NAME));
    });
    OID_t oid = bounded(*database);
    if (oid.oid[0] == '\0') return ERR_INVALID_PARAMETER;
    ZoningHold zoningState;
    SessionLock held;
    Session* session = findSessionForZoning(&oid, zoningState, held);
    if (session == nullptr) return ERR_NOT_FOUND;
    sdd* db = session->FindObject(oid.oid);
    unsigned short type = 0;
    if (db == nullptr) return ERR_NOT_FOUND;
    if (!db->get("ObjType", &type) || type != TYPE_FULL_ZONE_DB) return ERR_INVALID_PARAMETER;
    oid.sessionId = static_cast<uint32_t>(session->GetSessionID());
    // The switch's answer is waited for with the session's lock given up.
    callwindow::Allow unlockedCalls;
    ZoningUtil zoning(session);
    int found = zoning.zoningObjectNameExists(&oid, name, out);
    trace("Exiting Method", "ZoningObjectNameExists", "");
    // A session closed while the switch answered finds nothing.
    if (found == 1 && session->IsClosed()) {
        std::memset(out->oid, 0, sizeof out->oid);
        return 0;
    }
    return found == 1 ? 1 : 0;
}

}  // namespace

extern "C" {

int AddSetMember(OID_t* pTargetOID, unsigned long ulTag, void* pValue) {
    return setMemberCall(true, pTargetOID, ulTag, pValue);
}

int RemoveSetMember(OID_t* pTargetOID, unsigned long ulTag, void* pValue) {
    return setMemberCall(false, pTargetOID, ulTag, pValue);
}

int ZoningObjectNameExists(OID_t* pFullZoneDBOID, char* pcName, OID_t* pFoundOID) {
    int const rc = ZoningObjectNameLookup(pFullZoneDBOID, pcName, pFoundOID);
    return rc == ERR_API_NOT_INITIALIZED || rc == 1 ? rc : 0;
}

}  // extern "C"

int ZoningObjectNameLookup(OID_t* database, char* name, OID_t* found) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    if (database == nullptr || name == nullptr || found == nullptr) return ERR_INVALID_PARAMETER;
    try {
        return nameExists(database, name, found);
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    } catch (...) {
        return 0;
    }
}
