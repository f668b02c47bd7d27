// The exported object calls: one record by identifier, the records of an
// identifier list, of every session or of one session, and of one object
// type. Lists are null-terminated arrays of record pointers from the memory
// manager; an object whose record could not be built is represented by an
// error record (object type 0xFF00) and the call answers -221.
#include <cctype>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "fdmi/FDMIManager.h"
#include "foundation/CallWindow.h"
#include "ficon/FICONManager.h"
#include "zelt/access/ObjectRetrieval.h"
#include "foundation/APIException.h"
#include "zelt/objects/DiagPortProfile.h"
#include "zelt/session/ExportedCall.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

char const* const kRetrievalSource = "orvaneacc/zelt/gorlib";
char const* const kByTypeSource = "orvaneacc/zelt/objectsByType";

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_NO_FABRIC = -12;
const int ERR_BAD_OBJ_TYPE = -20;
const int ERR_NOT_FOUND = -21;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_CHECK_OBJECTS = -221;
const int ERR_INVALID_SESSION = -222;
const unsigned short OBJTYPE_SESSION = 68;
const unsigned short OBJTYPE_ERROR = 0xFF00;

void freeAll(std::vector<ObjTypeGeneric*>& records) {
    for (ObjTypeGeneric* record : records) orvFreeObject(record);
    records.clear();
}

// Hands the gathered records out as one null-terminated array: -21 when
// there are none, -2 when the array cannot be had (the records are given
// back), else -221 when an error record is among them, or 0.
int handOut(std::vector<ObjTypeGeneric*>& records, ObjTypeGeneric*** out) {
    if (records.empty()) return ERR_NOT_FOUND;
    size_t const bytes = (records.size() + 1) * sizeof(ObjTypeGeneric*);
    auto** array = bytes > 0x7fffffff ? nullptr : static_cast<ObjTypeGeneric**>(orvLibMemAlloc(static_cast<int>(bytes)));
    if (array == nullptr) {
        freeAll(records);
        return ERR_NO_MEMORY;
    }
    bool errors = false;
    for (size_t i = 0; i < records.size(); ++i) {
        array[i] = records[i];
        if (records[i]->objType == OBJTYPE_ERROR) errors = true;
    }
    array[records.size()] = nullptr;
    records.clear();
    *out = array;
    return errors ? ERR_CHECK_OBJECTS : 0;
}

// The record of a session's own object; a session without a connection
// throws its closing code.
int buildSessionRecord(Session* session, OID_t const& oid, ObjTypeGeneric** out) {
    try {
        return session->BuildObject(oid, out);
    } catch (APIException const& e) {
        return static_cast<int>(e.getCode());
    }
}

// The FICON cache's record of one of its four types.
int ficonRecord(Session* session, int type, OID_t const& oid, ObjTypeGeneric** out) {
    FICONManager* ficon = FICONManager::instance();
    switch (type) {
    case 81: return ficon->getRNIDObject(session, oid, reinterpret_cast<ObjTypeELSNodeRNID**>(out));
    case 82: return ficon->getLIRRObject(session, oid, reinterpret_cast<ObjTypeELSLIRR**>(out));
    case 83: return ficon->getRLIRObject(session, oid, reinterpret_cast<ObjTypeELSRLIR**>(out));
    default: return ficon->getSwitchRNIDObject(session, oid, reinterpret_cast<ObjTypeELSSwitchRNID**>(out));
    }
}

// The stored zoning objects: zones, zone sets, aliases, the zoning
// capabilities, zone members, the two zone databases and undefined names.
bool zoningObjectType(int type) {
    switch (type) {
    case 10: case 11: case 20: case 21: case 22: case 24: case 25: case 0xFFFB: return true;
    default: return false;
    }
}

int Int_GetSingleObject(OID_t* oid, ObjTypeGeneric** out) {
    if (oid == nullptr || out == nullptr || oid->oid[0] == '\0') return ERR_INVALID_PARAMETER;
    OID_t copy;
    std::memset(&copy, 0, sizeof copy);
    std::memcpy(copy.oid, oid->oid, sizeof copy.oid);
    copy.oid[sizeof copy.oid - 1] = '\0';
    copy.sessionId = oid->sessionId;
    int const type = oidTypeOf(copy.oid);
    // Domain-and-port references and WWN references stand for no stored
    // object: the zoning engine builds them from the identifier alone, with
    // the named session (none for session id 0) and without its lock.
    if (type == 0xF000 || type == 0xFFF7 || type == 0xFFF8 || type == 0xFFF9) {
        SessionRef owner;
        if (copy.sessionId != 0) {
            owner = SessionMgr::GetSessionMgr()->AcquireSession(copy.sessionId);
            if (!owner || owner->IsClosed()) return ERR_NOT_FOUND;
        }
        ZoningUtil zoning(owner.get());
        return zoning.BuildSuperficialObject(copy, out);
    }
    // A zoning object's record is built under its session's zoning-state
    // lock, taken before the session's lock (the build gives the session's
    // lock up while it waits on the switch, never the zoning-state lock).
    ZoningHold zoningState;
    SessionLock guard;
    Session* session = zoningObjectType(type) ? findSessionForZoning(&copy, zoningState, guard)
                                              : SessionMgr::GetSessionMgr()->FindSession(&copy, &guard);
    if (session == nullptr) return ERR_NOT_FOUND;
    // The adapter and FICON caches read the switch with the session's lock
    // given up meanwhile, as the record builds do.
    callwindow::Allow unlockedCalls;
    // A zoning record is never built from a transaction the switch no
    // longer holds.
    if (zoningObjectType(type)) ZoningUtil(session).confirmTransaction(session->GetConxHandle(), nullptr);
    int rc = 0;
    switch (type) {
    case OBJTYPE_SESSION:
        return buildSessionRecord(session, copy, out);
    case 7: {
        ObjTypeHBA* hba = nullptr;
        rc = FDMIManager::instance()->getHBAObject(session, *oid, &hba);
        *out = reinterpret_cast<ObjTypeGeneric*>(hba);
        break;
    }
    case 81: case 82: case 83: case 84:
        rc = ficonRecord(session, type, *oid, out);
        break;
    default:  // threshold-monitoring records go on to their manager from there
        return session->GetSingleObjectInSession(copy, out);
    }
    if (rc == 0 && session->IsClosed()) {
        if (*out != nullptr) orvFreeObject(*out);
        *out = nullptr;
        rc = ERR_INVALID_SESSION;
    }
    return rc;
}

int Int_GetObjects(OID_t* list, ObjTypeGeneric*** out) {
    if (list == nullptr || out == nullptr || list[0].oid[0] == '\0') return ERR_INVALID_PARAMETER;
    std::vector<ObjTypeGeneric*> records;
    try {
        for (OID_t* entry = list; entry->oid[0] != '\0'; ++entry) {
            ObjTypeGeneric* record = nullptr;
            int rc = GetSingleObject(entry, &record);
            if (rc == 0 && record != nullptr) {
                records.push_back(record);
                continue;
            }
            if (record != nullptr) orvFreeObject(record);
            ObjTypeGeneric* error = Session::MakeErrorRecord(entry->sessionId, *entry, rc == 0 ? ERR_NOT_FOUND : rc);
            if (error == nullptr) {
                freeAll(records);
                return ERR_NO_MEMORY;
            }
            records.push_back(error);
        }
    } catch (...) {
        freeAll(records);
        throw;
    }
    return handOut(records, out);
}

// The zoning records of one type of one session: its zoning-state lock, then
// its session lock, held while it gathers; the switch calls give the
// session's lock up. A session closed meanwhile hands out nothing. 0, or
// the engine's code when it could not read the database (a database with
// nothing of the type is no failure): that session's records are dropped,
// so that a failure never reads as a shorter list.
int gatherZoning(unsigned long id, unsigned short type, std::vector<ObjTypeGeneric*>& records) {
    ZoningHold zoningState;
    SessionLock held;
    Session* session = findSessionForZoning(id, zoningState, held);
    if (session == nullptr) return 0;
    size_t const before = records.size();
    callwindow::Allow unlockedCalls;
    ZoningUtil zoning(session);
    // Never a listing of a transaction the switch no longer holds (the switch
    // is asked: the listing may read nothing else of it).
    zoning.confirmTransaction(session->GetConxHandle(), nullptr, true);
    // This hold holds the listing alone.
    int rc = zoning.getZoningObjectsByType(type, records, true);
    // The session's transaction ended during the listing (the login carrying
    // it was lost, an abort was reported): what it listed was the
    // transaction's view; the switch's is listed instead.
    if (zoning.runMarkedCleanup()) {
        for (size_t i = before; i < records.size(); ++i) orvFreeObject(records[i]);
        records.resize(before);
        rc = zoning.getZoningObjectsByType(type, records, false);
    }
    if (rc == ERR_NOT_FOUND) rc = 0;
    if (rc != 0 || session->IsClosed()) {
        for (size_t i = before; i < records.size(); ++i) orvFreeObject(records[i]);
        records.resize(before);
    }
    return session->IsClosed() ? 0 : rc;
}

// Lets one session gather its records, its lock held (the gathering takes
// it again, nested).
template <class Gather>
void gatherLocked(unsigned long id, std::vector<ObjTypeGeneric*>& records, Gather gather) {
    SessionLock held;
    Session* session = SessionMgr::GetSessionMgr()->FindSession(id, &held);
    if (session == nullptr) return;
    gather(session, records);
}

int Int_GetAllObjects(ObjTypeGeneric*** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    std::vector<uint32_t> ids;
    SessionMgr::GetSessionMgr()->GetAllSessionIDs(ids, nullptr);
    std::vector<ObjTypeGeneric*> records;
    try {
        for (uint32_t id : ids)
            gatherLocked(id, records, [](Session* s, std::vector<ObjTypeGeneric*>& r) { s->GetAllObjects(r); });
    } catch (...) {
        freeAll(records);
        throw;
    }
    return handOut(records, out);
}

int Int_GetAllObjectsBySession(OID_t* oid, ObjTypeGeneric*** out) {
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    if (oid == nullptr || oid->sessionId == 0) return ERR_INVALID_SESSION;
    SessionRef ref = SessionMgr::GetSessionMgr()->AcquireSession(oid->sessionId);
    if (!ref || ref->IsClosed()) return ERR_INVALID_SESSION;
    std::vector<ObjTypeGeneric*> records;
    try {
        ref->GetAllObjects(records);
    } catch (...) {
        freeAll(records);
        throw;
    }
    // Closed while the walk waited on the switch with its lock given up.
    if (ref->IsClosed()) {
        freeAll(records);
        return ERR_INVALID_SESSION;
    }
    return handOut(records, out);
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

}  // namespace

// The worker of GetObjectsByType: with lock, each session visited is locked
// while it gathers; without, no session lock is taken or released here.
int GetObjectsByType_Internal(OID_t* parent, unsigned short type, ObjTypeGeneric*** out, bool lock) {
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    // Port diagnostics profiles come from the switches' test reports.
    if (type == 96 || type == 97) return DiagPortProfile::GetObjectsByType(parent, type, out);
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    bool const withParent = parent != nullptr && parent->oid[0] != '\0';
    std::vector<uint32_t> ids;
    if (type == OBJTYPE_SESSION || !withParent) {
        mgr->GetAllSessionIDs(ids, withParent ? parent : nullptr);
    } else {
        SessionRef ref = mgr->AcquireSession(parent);
        if (!ref || ref->IsClosed()) return ERR_INVALID_PARAMETER;
        std::string const given(parent->oid, strnlen(parent->oid, sizeof parent->oid));
        if (given != ref->GetFabricOIDText()) return ERR_NO_FABRIC;
        ids.push_back(static_cast<uint32_t>(ref->GetSessionID()));
    }
    std::vector<ObjTypeGeneric*> records;
    auto gather = [type](Session* s, std::vector<ObjTypeGeneric*>& r) {
        if (type == OBJTYPE_SESSION) {
            s->GetSessionObject(r);
        } else {
            s->GetObjectsByType(type, r, true);
        }
    };
    try {
        for (uint32_t id : ids) {
            if (zoningType(type)) {
                int const rc = gatherZoning(id, type, records);
                if (rc != 0) {
                    freeAll(records);
                    *out = nullptr;
                    return rc;
                }
            } else if (lock) {
                gatherLocked(id, records, gather);
            } else {
                SessionRef ref = mgr->AcquireSession(id);
                if (ref && !ref->IsClosed()) gather(ref.get(), records);
            }
        }
    } catch (...) {
        freeAll(records);
        throw;
    }
    *out = nullptr;
    return handOut(records, out);
}

extern "C" {

int GetSingleObject(OID_t* pOID, ObjTypeGeneric** ppObject) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return zelt::exportedCall("GetSingleObject", kRetrievalSource, [&] {
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
        return Int_GetSingleObject(pOID, ppObject);
    });
}

int GetObjects(OID_t* pOIDList, ObjTypeGeneric*** pppObjects) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return zelt::exportedCall("GetObjects", kRetrievalSource, [&] {
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
        return Int_GetObjects(pOIDList, pppObjects);
    });
}

int GetAllObjects(ObjTypeGeneric*** pppObjects) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return zelt::exportedCall("GetAllObjects", kRetrievalSource, [&] {
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
        return Int_GetAllObjects(pppObjects);
    });
}

int OrvAPI_GetAllObjectsBySession(OID_t* pSessionOID, ObjTypeGeneric*** pppObjects) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return zelt::exportedCall("GetAllObjects", kRetrievalSource, [&] {
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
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
