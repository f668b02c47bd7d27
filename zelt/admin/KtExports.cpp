// The exported threshold-monitoring calls: identifier encoding and decoding,
// the write template, the record write and the threshold-entry write.
#include <cstring>
#include <utility>

#include <orvane/orvapi.h>

#include "zelt/admin/KtManager.h"
#include "zelt/admin/AdminCall.h"
#include "zelt/objects/KVRRecordUtil.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"

namespace {

// Puts a C interface over KtManager: each call hands its work to ktCall, which runs it through
// admincall::run and returns an int code, 0 for success. The encode and decode calls translate
// between a switch identifier with its class, area and index and one packed identifier.
// GetObjectTemplate uses the same decoding to prefill a new record, and ModifyObject takes such a
// record back for writing. Both write calls first find the session by an identifier and keep its
// SessionLock until the manager's write has returned.
char const* const kSource = "orvaneacc/zelt/ktMngr";
const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_BAD_OBJECT = -17;
const int ERR_NOT_FOUND = -21;
const int ERR_API_NOT_INITIALIZED = -98;

// The calls here with the manager they work on (made at the library's start,
// so it exists while a call is counted in flight).
template <class F>
int ktCall(char const* name, admincall::Trace trace, F&& body) {
    // The manager is looked up inside the callable, not before it, because it is only sure to
    // exist once the call is counted. A null instance answers -98 and the body never runs.
    return admincall::run(name, kSource, trace, [&] {
        KtManager* kt = KtManager::instance();
        return kt == nullptr ? ERR_API_NOT_INITIALIZED : body(*kt);
    });
}

template <class F>
int ktCall(char const* name, F&& body) {
    return ktCall(name, admincall::Trace::Always, std::forward<F>(body));
}

// These numbers serve both as the type part of an identifier and, for 36 and 37, as a record's
// objType. In the form oid_to_wwnstr reads, with four hexadecimal digits of type first, 36 is
// spelled 0024, 37 is 0025 and 55 is 0037.
const int TYPE_KT_CLASS_AREA = 36;
const int TYPE_KT_THRESHOLD_ENTRY = 37;
const int TYPE_KT_CLASS = 55;

// True for an identifier of that type: a decoder reads its fields only from
// an identifier of its own kind (those of another kind would decode as
// fields they are not).
bool ofType(OID_t const* oid, int type) { return oid != nullptr && oidTypeOf(kvr::oidText(*oid).c_str()) == type; }

}  // namespace

extern "C" {

int EncodeKTClassOID(OID_t* pSwitchOID, KTClass_t ktClass, OID_t* pOut) {
    return ktCall("EncodeKTClassOID", [&](KtManager& kt) {
        if (pSwitchOID == nullptr || pOut == nullptr) return ERR_INVALID_PARAMETER;
        // Built in a local, so a failure leaves *pOut untouched and pOut may point at the switch
        // identifier itself.
        OID_t made;
        int rc = kt.createKTObjectOid(made, *pSwitchOID, TYPE_KT_CLASS, ktClass);
        if (rc == 0) *pOut = made;
        return rc;
    });
}

int DecodeKTClassOID(OID_t* pClassOID, OID_t* pSwitchOut, KTClass_t* pClassOut) {
    return ktCall("DecodeKTClassOID", [&](KtManager& kt) {
        if (!ofType(pClassOID, TYPE_KT_CLASS)) return ERR_INVALID_PARAMETER;
        return kt.decodeKTObjectOid(*pClassOID, pSwitchOut, pClassOut);
    });
}

int EncodeKTClassAreaOID(OID_t* pSwitchOID, KTClass_t ktClass, KTArea_t ktArea, OID_t* pOut) {
    return ktCall("EncodeKTClassAreaOID", [&](KtManager& kt) {
        if (pSwitchOID == nullptr || pOut == nullptr) return ERR_INVALID_PARAMETER;
        OID_t made;
        int rc = kt.createKTObjectOid(made, *pSwitchOID, TYPE_KT_CLASS_AREA, ktClass, ktArea, 0);
        if (rc == 0) *pOut = made;
        return rc;
    });
}

int DecodeKTClassAreaOID(OID_t* pClassAreaOID, OID_t* pSwitchOut, KTClass_t* pClassOut, KTArea_t* pAreaOut) {
    return ktCall("DecodeKTClassAreaOID", [&](KtManager& kt) {
        if (!ofType(pClassAreaOID, TYPE_KT_CLASS_AREA)) return ERR_INVALID_PARAMETER;
        // The decoder also yields an index, which an area identifier has no use for; it is dropped
        // here, matching the fixed 0 the encoder passes.
        int index = 0;
        return kt.decodeKTObjectOid(*pClassAreaOID, pSwitchOut, pClassOut, pAreaOut, &index);
    });
}

int EncodeKTThresholdEntryOID(OID_t* pSwitchOID, KTClass_t ktClass, KTArea_t ktArea, int index, OID_t* pOut) {
    return ktCall("EncodeKTThresholdEntryOID", [&](KtManager& kt) {
        if (pSwitchOID == nullptr || pOut == nullptr) return ERR_INVALID_PARAMETER;
        OID_t made;
        int rc = kt.createKTObjectOid(made, *pSwitchOID, TYPE_KT_THRESHOLD_ENTRY, ktClass, ktArea, index);
        if (rc == 0) *pOut = made;
        return rc;
    });
}

int DecodeKTThresholdEntryOID(OID_t* pEntryOID, OID_t* pSwitchOut, KTClass_t* pClassOut, KTArea_t* pAreaOut,
                              int* pIndexOut) {
    return ktCall("DecodeKTThresholdEntryOID", [&](KtManager& kt) {
        if (!ofType(pEntryOID, TYPE_KT_THRESHOLD_ENTRY)) return ERR_INVALID_PARAMETER;
        return kt.decodeKTObjectOid(*pEntryOID, pSwitchOut, pClassOut, pAreaOut, pIndexOut);
    });
}

// The identifier's type selects the record layout. On success the caller owns the new record,
// which is released with orvFreeObject; on failure *ppTemplate is not written.
int GetObjectTemplate(OID_t* pOID, ObjTypeGeneric** ppTemplate) {
    return ktCall("GetObjectTemplate", [&](KtManager& kt) -> int {
        if (pOID == nullptr || ppTemplate == nullptr) return ERR_INVALID_PARAMETER;
        int type = oidTypeOf(kvr::oidText(*pOID).c_str());
        // A class identifier (55) can be encoded and decoded but has no record here, so it gets
        // -17.
        if (type != 36 && type != 37) return ERR_BAD_OBJECT;
        OID_t sw;
        int rc;
        ObjTypeGeneric* record;
        if (type == 36) {
            auto* r = static_cast<ObjTypeKTClassArea*>(orvLibMemAlloc(sizeof(ObjTypeKTClassArea)));
            if (r == nullptr) return ERR_NO_MEMORY;
            // The template goes in before the decode; in the reverse order its values could
            // replace the decoded class and area.
            kt.makeConfigTemplate(*r);
            int index = 0;
            rc = kt.decodeKTObjectOid(*pOID, &sw, &r->KTClass, &r->KTArea, &index);
            r->Switch = sw;
            record = reinterpret_cast<ObjTypeGeneric*>(r);
        } else {
            auto* r = static_cast<ObjTypeKTThresholdEntry*>(orvLibMemAlloc(sizeof(ObjTypeKTThresholdEntry)));
            if (r == nullptr) return ERR_NO_MEMORY;
            kt.makeThresholdTemplate(*r);
            rc = kt.decodeKTObjectOid(*pOID, &sw, &r->KTClass, &r->KTArea, &r->KTIndex);
            r->Switch = sw;
            record = reinterpret_cast<ObjTypeGeneric*>(r);
        }
        if (rc != 0) {
            orvFreeObject(record);
            return rc;
        }
        // ModifyObject picks the record layout by this field and finds the session by the
        // identifier copied below, so both must be set for the record to be written back.
        record->objType = static_cast<uint16_t>(type);
        std::memcpy(record->oid.oid, pOID->oid, sizeof record->oid.oid);
        // A text filling the whole field loses its last character to the terminator.
        record->oid.oid[sizeof record->oid.oid - 1] = '\0';
        record->oid.sessionId = pOID->sessionId;
        *ppTemplate = record;
        return 0;
    });
}

int ModifyObject(ObjTypeGeneric* pObject) {
    return ktCall("ModifyObject", admincall::Trace::None, [&](KtManager& kt) {
        if (pObject == nullptr) return ERR_INVALID_PARAMETER;
        SessionMgr* mgr = SessionMgr::PeekSessionMgr();
        if (mgr == nullptr) return ERR_NOT_FOUND;
        // Declared before the session pointer and in the same scope, so the lock outlives the
        // pointer's last use in the manager's write.
        SessionLock lock;
        OID_t own = pObject->oid;
        Session* session = mgr->FindSession(&own, &lock);
        if (session == nullptr) return ERR_NOT_FOUND;
        // The caller's objType alone decides how the memory is read, so it must match the
        // structure really passed. The session is looked up first: an unsupported type with no
        // session answers -21, not -17.
        if (pObject->objType == 36) {
            auto* r = reinterpret_cast<ObjTypeKTClassArea*>(pObject);
            return kt.setConfig(session, r->Switch, *r);
        }
        if (pObject->objType == 37) {
            auto* r = reinterpret_cast<ObjTypeKTThresholdEntry*>(pObject);
            return kt.setThreshold(session, r->Switch, *r);
        }
        return ERR_BAD_OBJECT;
    });
}

// Unlike ModifyObject, the target switch comes from the parameter; the entry's own Switch and
// objType are not consulted here. A null entry answers -3, a null switch identifier -21.
int KtSetThreshold(OID_t* pSwitchOID, ObjTypeKTThresholdEntry* pEntry) {
    return ktCall("KtSetThreshold", [&](KtManager& kt) {
        if (pEntry == nullptr) return ERR_INVALID_PARAMETER;
        SessionMgr* mgr = SessionMgr::PeekSessionMgr();
        if (pSwitchOID == nullptr || mgr == nullptr) return ERR_NOT_FOUND;
        SessionLock lock;
        OID_t sw = *pSwitchOID;
        Session* session = mgr->FindSession(&sw, &lock);
        if (session == nullptr) return ERR_NOT_FOUND;
        return kt.setThreshold(session, sw, *pEntry);
    });
}

}  // extern "C"
