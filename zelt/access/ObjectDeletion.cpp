// DeleteObjects and DeleteSingleObject: each entry of an identifier list is
// deleted by the owner of its type, under the lock of its own session (taken
// when the entry's session is found, released when the entry is done; a
// zoning object's zoning-state lock before it, and the session's lock given up
// while the zoning engine waits on the switch): the
// zoning engine (zones, zone sets, aliases, members), the platform
// registration, the switch (physical switch groups), the security manager
// (defined policies) or the session alone (performance-monitor matrices).
// A zoning capabilities object is passed over and turns the result into
// -20; any other failure ends the list, the deletions before it staying.
#include "zelt/access/ObjectDeletion.h"

#include <cstring>
#include <new>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/APIException.h"
#include "foundation/ApiTrace.h"
#include "foundation/sdd.h"
#include "zelt/access/GuardedCall.h"
#include "switchcalls/SwitchInfoCalls.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/Platform.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/ZoningLock.h"
#include "foundation/CallWindow.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

char const* const kSource = "orvaneacc/zelt/deleteObjects";

const int ERR_NO_MEMORY = -2;
const int ERR_CONX_FAILED = -4;
const int ERR_BAD_OBJECT = -17;
const int ERR_BAD_OBJ_TYPE = -20;
const int ERR_NOT_FOUND = -21;
const int ERR_NO_TRANSACTION = -40;
const int ERR_INVALID_SGROUP = -47;
const int ERR_INVALID_SGROUPNAME = -48;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_INVALID_SESSION = -222;

void trace(char const* prefix, char const* method) { zelt::apiTrace(zelt::CAT_EXT_API, prefix, method, kSource); }

bool deletable(unsigned short type) {
    switch (type) {
    case 10: case 11: case 15: case 20: case 21: case 22: case 35: case 49: case 129: return true;
    default: return false;
    }
}

// A platform or zoning capabilities object is handled only while it has a
// parent and the session's fabric object names a zoning capabilities object
// the session holds.
bool belongsToFabric(Session* session, sdd* object) {
    if (objmodel::firstSetMember(object, "setParent").empty()) return false;
    sdd* fabric = session->FindFabricObject();
    if (fabric == nullptr) return false;
    std::string caps = objmodel::firstSetMember(fabric, "setZoningCapabilities");
    return !caps.empty() && session->FindObject(caps) != nullptr;
}

// Deletes the group on the switch, then takes it out of its switches' group
// sets and out of the session.
int deleteSwitchGroup(Session* session, sdd* group, std::string const& text, void* handle) {
    void const* wwn = group->get("WWN");
    std::string name;
    if (!group->get("PhysGroupName", name)) return ERR_INVALID_SGROUPNAME;
    if (switchDelSGroup(static_cast<_CONX_DESCRIPTOR*>(handle), static_cast<unsigned char const*>(wwn), name.c_str()) != 0)
        return ERR_INVALID_SGROUP;
    objmodel::forgetSwitchGroup(session, group, text);
    return 0;
}

// A matrix leaves its capabilities object's list and the session; nothing is
// sent to a switch.
int deleteMatrix(Session* session, sdd* matrix, std::string& text) {
    std::string parentText = objmodel::firstSetMember(matrix, "setParent");
    sdd* parent = parentText.empty() ? nullptr : session->FindObject(parentText);
    if (parent == nullptr) return ERR_BAD_OBJECT;
    parent->deleteSet("setKVRMatrix", matrix);
    session->RemoveObjects(text, false);
    return 0;
}

// One entry: 0 (deleted), 1 (a zoning capabilities object, passed over) or
// the code that ends the list.
int deleteEntry(OID_t const& given) {
    OID_t entry;
    std::memset(&entry, 0, sizeof entry);
    std::memcpy(entry.oid, given.oid, sizeof entry.oid - 1);
    entry.sessionId = given.sessionId;
    // A zoning object (by its identifier's type) is deleted under its
    // session's zoning-state lock, taken before the session's lock.
    int const named = oidTypeOf(entry.oid);
    bool const zoningObject = named == 10 || named == 11 || named == 20 || named == 22;
    ZoningHold zoningState;
    SessionLock held;
    Session* session = zoningObject ? findSessionForZoning(&entry, zoningState, held)
                                    : SessionMgr::GetSessionMgr()->FindSession(&entry, &held);
    if (session == nullptr) return ERR_NOT_FOUND;
    entry.sessionId = static_cast<uint32_t>(session->GetSessionID());
    std::string text(entry.oid);
    sdd* object = session->FindObject(text);
    if (object == nullptr && named == objmodel::TYPE_SWITCH_GROUP) {
        // A physical switch group is read from its switch when first asked for.
        callwindow::Allow unlockedCalls;
        if (session->BuildOwnerOf(text) == 0) object = session->FindObject(text);
        if (session->IsClosed()) return ERR_INVALID_SESSION;
    }
    if (object == nullptr) return ERR_BAD_OBJECT;
    unsigned short type = 0;
    if (!object->get("ObjType", &type) || !deletable(type)) return ERR_BAD_OBJECT;
    void* handle = nullptr;
    if (GetCnxHdl(object, &handle) != 0) return ERR_CONX_FAILED;

    switch (type) {
    case 129:
        return deleteMatrix(session, object, text);
    case 10: case 11: case 20: case 22: {
        // The engine's switch call gives the session's lock up; the
        // zoning-state lock keeps the zoning state as it was found. (Zoning
        // objects are keyed by their type: one whose identifier names another
        // type is not one the engine made.)
        if (!zoningState.holds()) return ERR_BAD_OBJECT;
        callwindow::Allow unlockedCalls;
        ZoningUtil zoning(session);
        int rc = zoning.deleteObjects_ZoningObject(object, type, handle, &entry);
        return rc == 0 && session->IsClosed() ? ERR_INVALID_SESSION : rc;
    }
    case 15: {
        if (!belongsToFabric(session, object)) return ERR_BAD_OBJECT;
        // The switch is waited for with the session's lock given up; what
        // was found above stays in memory meanwhile (the session's graveyard).
        callwindow::Allow unlockedCalls;
        return platformDelete(object);
    }
    case 21:
        return belongsToFabric(session, object) ? 1 : ERR_BAD_OBJECT;
    case 35: {
        callwindow::Allow unlockedCalls;
        return deleteSwitchGroup(session, object, text, handle);
    }
    case 49:
        if (!session->IsTransactionLocked(Session::TRANSACTION_SECURITY)) return ERR_NO_TRANSACTION;
        return SecureManager::instance()->deleteObject(session, object);
    default:
        return ERR_BAD_OBJECT;
    }
}

int deleteList(OID_t const* list) {
    int status = 0;
    for (OID_t const* entry = list; entry->oid[0] != '\0'; ++entry) {
        int rc = deleteEntry(*entry);
        if (rc == 1)
            status = ERR_BAD_OBJ_TYPE;
        else if (rc != 0)
            return rc;
    }
    return status;
}

using accesscall::guarded;

}  // namespace

// The worker: the list is only read.
int DeleteObjects(OID_t** list) {
    if (list == nullptr || *list == nullptr) return 0;
    return deleteList(*list);
}

extern "C" {

int DeleteSingleObject(OID_t* pOID) {
    if (pOID == nullptr) return ERR_BAD_OBJECT;
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return guarded([&] {
        trace("Entering ", "DeleteSingleObject");
        // The guard keeps a shutdown from taking the sessions away meanwhile.
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
        OID_t list[2];
        std::memset(list, 0, sizeof list);
        std::memcpy(list[0].oid, pOID->oid, sizeof list[0].oid - 1);
        list[0].sessionId = pOID->sessionId;
        OID_t* first = list;
        int rc = DeleteObjects(&first);
        trace("Exiting ", "DeleteSingleObject");
        return rc;
    });
}

int DeleteObjects(OID_t* pOIDList) {
    return guarded([&] {
        trace("Entering ", "DeleteObjects");
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
        if (pOIDList == nullptr) {
            trace("Exiting ", "DeleteObjects");
            return 0;
        }
        int rc = DeleteObjects(&pOIDList);
        trace("Exiting ", "DeleteObjects");
        return rc;
    });
}

}  // extern "C"
