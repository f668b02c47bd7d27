// The exported calls that hand out many records at once: every object of
// every open session, of one session, and of one object type. Each answer is
// a null-terminated array of record pointers from the memory manager; an
// object whose record could not be built is represented by an error record
// (object type 0xFF00) and the call answers -221.
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "zelt/session/ExportedCall.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

char const* const kListSource = "zelt/gorlib";
char const* const kByTypeSource = "zelt/objectsByType";

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_NO_FABRIC = -12;
const int ERR_BAD_OBJ_TYPE = -20;
const int ERR_NOT_FOUND = -21;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_CHECK_OBJECTS = -221;
const int ERR_INVALID_SESSION = -222;
const unsigned short TYPE_SESSION = 68;

// The records gathered for one call; those not handed out are freed.
struct Gathered {
    std::vector<ObjTypeGeneric*> records;
    Gathered() = default;
    Gathered(Gathered const&) = delete;
    Gathered& operator=(Gathered const&) = delete;
    ~Gathered() {
        for (ObjTypeGeneric* r : records) orvFreeObject(r);
    }
};

// Hands the records out as one null-terminated array: -21 when there are
// none, -2 when the array cannot be had, else -221 when an error record is
// among them, or 0.
int handOut(Gathered& gathered, ObjTypeGeneric*** out) {
    std::vector<ObjTypeGeneric*>& records = gathered.records;
    if (records.empty()) return ERR_NOT_FOUND;
    size_t bytes = (records.size() + 1) * sizeof(ObjTypeGeneric*);
    auto** array = bytes > 0x7fffffff ? nullptr : static_cast<ObjTypeGeneric**>(orvLibMemAlloc(static_cast<int>(bytes)));
    if (array == nullptr) return ERR_NO_MEMORY;
    bool errors = false;
    for (size_t i = 0; i < records.size(); ++i) {
        array[i] = records[i];
        if (records[i]->objType == ORV_OBJTYPE_ERROR) errors = true;
    }
    array[records.size()] = nullptr;
    records.clear();
    *out = array;
    return errors ? ERR_CHECK_OBJECTS : 0;
}

int Int_GetAllObjects(ObjTypeGeneric*** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    std::vector<uint32_t> ids;
    SessionMgr::GetSessionMgr()->GetAllSessionIDs(ids, nullptr);
    Gathered gathered;
    for (uint32_t id : ids) {
        Session* session = SessionMgr::GetSessionMgr()->FindSession(id, true);
        if (session == nullptr) continue;
        SessionLock held(session);
        session->GetAllObjects(gathered.records);
    }
    return handOut(gathered, out);
}

int Int_GetAllObjectsBySession(OID_t* oid, ObjTypeGeneric*** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    if (oid == nullptr || oid->sessionId == 0) return ERR_INVALID_SESSION;
    SessionRef ref = SessionMgr::GetSessionMgr()->AcquireSession(oid->sessionId);
    if (!ref || ref->IsClosed()) return ERR_INVALID_SESSION;
    Gathered gathered;
    ref->GetAllObjects(gathered.records);
    return handOut(gathered, out);
}

bool acceptedType(unsigned short type) {
    switch (type) {
    case 1: case 2: case 4: case 5: case 7: case 9: case 10: case 11: case 20: case 22: case 23: case 24: case 25:
    case 26: case 38: case 51: case 52: case 53: case 68: case 81: case 82: case 83: case 84: case 96: case 97:
    case 129: case 65524: case 65525: case 65526: case 65531: case 65535:
        return true;
    default:
        return false;
    }
}

bool zoningType(unsigned short type) {
    switch (type) {
    case 10: case 11: case 20: case 22: case 24: case 25: case 65524: case 65525: case 65526: case 65531:
        return true;
    default:
        return false;
    }
}

void gatherOne(Session* session, unsigned short type, std::vector<ObjTypeGeneric*>& records) {
    if (zoningType(type)) {
        ZoningUtil zoning(session);
        zoning.getZoningObjectsByType(type, records);
    } else if (type == TYPE_SESSION) {
        session->GetSessionObject(records);
    } else {
        session->GetObjectsByType(type, records, true);
    }
}

}  // namespace

// The worker of GetObjectsByType: with lock, each session visited is locked
// while it gathers; without, no session lock is taken or released here.
int GetObjectsByType_Internal(OID_t* parent, unsigned short type, ObjTypeGeneric*** out, bool lock) {
    ApiCallGuard guard;
    if (!guard.admitted()) return ERR_API_NOT_INITIALIZED;
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    // Port diagnostics profiles: their class is not in this library yet.
    if (type == 96 || type == 97) return ERR_NOT_FOUND;
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    bool withParent = parent != nullptr && parent->oid[0] != '\0';
    std::vector<uint32_t> ids;
    if (type == TYPE_SESSION || !withParent) {
        mgr->GetAllSessionIDs(ids, withParent ? parent : nullptr);
    } else {
        SessionRef ref = mgr->AcquireSession(parent);
        if (!ref || ref->IsClosed()) return ERR_INVALID_PARAMETER;
        std::string given(parent->oid, strnlen(parent->oid, sizeof parent->oid));
        if (given != ref->GetFabricOIDText()) return ERR_NO_FABRIC;
        ids.push_back(static_cast<uint32_t>(ref->GetSessionID()));
    }
    Gathered gathered;
    for (uint32_t id : ids) {
        if (lock) {
            Session* session = mgr->FindSession(id, true);
            if (session == nullptr) continue;
            SessionLock held(session);
            gatherOne(session, type, gathered.records);
        } else {
            SessionRef ref = mgr->AcquireSession(id);
            if (ref && !ref->IsClosed()) gatherOne(ref.get(), type, gathered.records);
        }
    }
    *out = nullptr;
    return handOut(gathered, out);
}

extern "C" {

int GetAllObjects(ObjTypeGeneric*** pppObjects) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return zelt::exportedCall("GetAllObjects", kListSource, [&] {
        ApiCallGuard guard;
        if (!guard.admitted()) return ERR_API_NOT_INITIALIZED;
        return Int_GetAllObjects(pppObjects);
    });
}

int OrvAPI_GetAllObjectsBySession(OID_t* pSessionOID, ObjTypeGeneric*** pppObjects) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return zelt::exportedCall("GetAllObjects", kListSource, [&] {
        ApiCallGuard guard;
        if (!guard.admitted()) return ERR_API_NOT_INITIALIZED;
        return Int_GetAllObjectsBySession(pSessionOID, pppObjects);
    });
}

int GetObjectsByType(OID_t* pParent, unsigned short usType, ObjTypeGeneric*** pppObjects) {
    if (!acceptedType(usType)) return ERR_BAD_OBJ_TYPE;
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return zelt::exportedCall("GetObjectsByType", kByTypeSource,
                              [&] { return GetObjectsByType_Internal(pParent, usType, pppObjects, true); });
}

}  // extern "C"
