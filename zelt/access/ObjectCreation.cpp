// CreateFabricObject: the record's type chooses the maker; the call finds the
// session of the fabric identifier (locked until it returns; for a zoning
// object its zoning-state lock first, and the session's lock given up while
// the zoning engine waits on the switch), the fabric object and its
// connection handle, and on success gives both identifiers the session's id.
#include "zelt/access/ObjectCreation.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "foundation/APIException.h"
#include "foundation/ApiTrace.h"
#include "foundation/ObjID.h"
#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "zelt/access/GuardedCall.h"
#include "zelt/objects/KVRMatrix.h"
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

char const* const kSource = "orvaneacc/zelt/create";

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_INVALID_FABRIC = -5;
const int ERR_NO_FABRIC = -12;
const int ERR_NOT_FOUND = -21;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_INVALID_SESSION = -222;

template <class Detail>
void trace(char const* prefix, Detail&& detail) {
    zelt::apiTrace(zelt::CAT_EXT_API, prefix, "CreateFabricObject", kSource, 0, std::forward<Detail>(detail));
}

std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

// A matrix is made through a matrix the fabric already holds: the first of
// its capabilities object's "setKVRMatrix".
int createMatrix(sdd* fabric, ObjTypeGeneric* record, OID_t* out) {
    SanElement* element = fabric->getVerObj();
    Session* session = element == nullptr ? nullptr : element->GetSession();
    if (session == nullptr) return ERR_INVALID_PARAMETER;
    std::string capsText = objmodel::firstSetMember(fabric, "setKVRCapabilities");
    sdd* caps = capsText.empty() ? nullptr : session->FindObject(capsText);
    if (caps == nullptr) return ERR_INVALID_PARAMETER;
    std::string matrixText = objmodel::firstSetMember(caps, "setKVRMatrix");
    sdd* matrix = matrixText.empty() ? nullptr : session->FindObject(matrixText);
    auto* maker = matrix == nullptr ? nullptr : dynamic_cast<KVRMatrix*>(matrix->getVerObj());
    if (maker == nullptr) return ERR_INVALID_PARAMETER;
    return maker->Create(fabric, record, out);
}

bool zoningType(unsigned short type) {
    switch (type) {
    case 10: case 11: case 20: case 22: case 61440: case 65527: case 65529: return true;
    default: return false;
    }
}

int Int_CreateFabricObject(OID_t* fabricOid, ObjTypeGeneric* record, OID_t* out, uint32_t& saved) {
    unsigned short const type = record->objType;
    bool const zoningObject = zoningType(type);
    // A zoning object is made under the session's zoning-state lock, taken
    // before the session's lock; its switch calls give the session's lock up.
    ZoningHold zoningState;
    SessionLock held;
    OID_t lookup;
    std::memset(&lookup, 0, sizeof lookup);
    std::memcpy(lookup.oid, fabricOid->oid, sizeof lookup.oid - 1);
    lookup.sessionId = fabricOid->sessionId;
    Session* session = zoningObject ? findSessionForZoning(&lookup, zoningState, held)
                                    : SessionMgr::GetSessionMgr()->FindSession(&lookup, &held);
    if (session == nullptr) return ERR_NOT_FOUND;
    saved = static_cast<uint32_t>(session->GetSessionID());
    // The makers get the fabric identifier of the session found, so that a
    // caller's session id 0 does not make the session's own members look
    // like another session's.
    lookup.sessionId = saved;
    std::string text = textOf(lookup);
    sdd* fabric = session->FindObject(text);
    if (fabric == nullptr) return ERR_NO_FABRIC;
    void* handle = nullptr;
    if (!fabric->get("HDL", &handle)) return ERR_INVALID_FABRIC;

    int rc;
    if (zoningObject) {
        callwindow::Allow unlockedCalls;
        ZoningUtil zoning(session);
        rc = zoning.createFabricObject_ZoningObject(&lookup, fabric, handle, record, out);
        // Closed while the switch answered: nothing is handed out (the
        // session's transaction ends with it).
        if (rc == 0 && session->IsClosed()) {
            std::memset(out->oid, 0, sizeof out->oid);
            return ERR_INVALID_SESSION;
        }
    } else if (type == 15) {
        callwindow::Allow unlockedCalls;  // the switch is waited for with the session's lock given up
        rc = CreateFabricObject_Platform(&lookup, fabric, handle, record, out);
    } else if (type == 49) {
        rc = SecureManager::instance()->createSecurityObject(fabric, handle, record, out);
    } else if (type == 129) {
        rc = createMatrix(fabric, record, out);
        if (rc == ERR_INVALID_PARAMETER) return rc;
    } else {
        return ERR_INVALID_PARAMETER;
    }
    if (rc == 0) {
        fabricOid->sessionId = saved;
        out->sessionId = saved;
    }
    trace("Exiting Method", "");
    return rc;
}

}  // namespace

int OIDtoWWN(OID_t oid, unsigned char* wwn) {
    unsigned int type = 0;
    unsigned char bytes[8];
    OIDUtil::scanTypeAndWWN(oid.oid, sizeof oid.oid, &type, bytes);
    if (wwn != nullptr) std::memcpy(wwn, bytes, sizeof bytes);
    return static_cast<int>(type);
}

int CreateFabricObject_Platform(OID_t*, sdd* fabric, void*, ObjTypeGeneric* record, OID_t* out) {
    return platformCreate(fabric, record, out);
}

extern "C" int CreateFabricObject(OID_t* pFabricOID, ObjTypeGeneric* pObject, OID_t* pNewOID) {
    if (pFabricOID == nullptr || pNewOID == nullptr || pObject == nullptr) return ERR_INVALID_PARAMETER;
    uint32_t saved = pFabricOID->sessionId;
    try {
        trace("Entering Method",
              [&] { return "FabricOid=" + textOf(*pFabricOID) + " ObjectType=" + objTypeToString(pObject->objType); });
        // The guard keeps a shutdown from taking the session away meanwhile.
        // Before the library starts no session holds a fabric.
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal() == ERR_API_NOT_INITIALIZED ? ERR_NOT_FOUND : guard.refusal();
        return Int_CreateFabricObject(pFabricOID, pObject, pNewOID, saved);
    } catch (std::bad_alloc const&) {
        pFabricOID->sessionId = saved;
        return ERR_NO_MEMORY;
    } catch (APIException const& e) {
        return accesscall::exceptionCode(e);
    } catch (...) {
        return ERR_NO_MEMORY;
    }
}
