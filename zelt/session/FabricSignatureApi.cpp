// OrvAPI_GetFabricSignature: the signature of a session's fabric as it is now.
#include <orvane/orvapi.h>

#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/CallWindow.h"
#include "foundation/ObjID.h"
#include "zelt/session/SessionLock.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "zelt/session/APIStructConvertUtil.h"
#include "zelt/session/DiscTrace.h"
#include "zelt/session/FabSegUtil.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

// The type digits of an identifier text, or -1 when they are not four
// hexadecimal digits.
int oidType(OID_t const* oid) {
    // Each digit shifts the earlier ones by a factor of 16: "0044" gives 0, 0, 4, then 4 * 16 + 4
    // = 68. A text shorter than four characters ends the loop at its terminator, which is no
    // hexadecimal digit, so nothing beyond it is read.
    unsigned int type = 0;
    for (int i = 0; i < 4; ++i) {
        char c = oid->oid[i];
        int v;
        if (c >= '0' && c <= '9') v = c - '0';
        else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
        else return -1;
        type = type * 16 + static_cast<unsigned int>(v);
    }
    return static_cast<int>(type);
}

}  // namespace

// Finds the session, asks the switch for the present signature, converts it to a record and checks
// that record against the session's objects. The record is handed out with 0 and with 502; on the
// other returns *out stays untouched.
int Int_OrvAPI_GetFabricSignature(OID_t* fabricOID, OrvAPI_FabricSignature** out) {
    // Comes before the argument checks, so an uninitialised library answers -98 even for null
    // arguments. It lives until the return, keeping the call counted as in flight.
    ApiCallGuard guard;
    if (!guard.admitted())
        return guard.refusal();
    if (fabricOID == nullptr || out == nullptr)
        return -3;
    if (oidType(fabricOID) != ORV_OBJTYPE_FABRIC)
        return -3;
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    if (mgr == nullptr)
        return -21;
    SessionLock lock;
    Session* session = mgr->FindSession(fabricOID, &lock);
    if (session == nullptr)
        return -21;
    std::string own = session->GetFabricOIDText();
    // The session's own identifier must match the caller's text, not merely lead to the same
    // session.
    if (std::strncmp(own.c_str(), fabricOID->oid, ORV_OID_TEXT_LEN) != 0)
        return -3;
    _CONX_DESCRIPTOR* handle = session->GetConxHandle();
    OrvAPI_FabricSignature* rec = nullptr;
    try {
        // The switch is waited for with the session's lock given up.
        FabricSignature now = [&] {
            // The allowance ends with the lambda, before the conversion and the object lookups.
            callwindow::Allow unlockedCalls;
            return FabSegUtil::getFabricSignature(handle);
        }();
        FabSegUtil::convertSignature(session->GetSessionID(), now, &rec);
    } catch (ConnectionException const& e) {
        // A failed connection is reported with the exception's own code.
        return static_cast<int>(e.getCode());
    }
    // The record carries the fabric identifier the caller asked with, whatever the conversion put
    // there. Clearing the field and copying one byte less than its length keeps it terminated.
    std::memset(rec->structFabricOID.oid, 0, ORV_OID_TEXT_LEN);
    std::memcpy(rec->structFabricOID.oid, fabricOID->oid, ORV_OID_TEXT_LEN - 1);
    rec->structFabricOID.sessionId = static_cast<uint32_t>(session->GetSessionID());
    int rc = 0;
    if (session->FindFabricObject() == nullptr) {
        // 502 means that the session lacks the fabric object or at least one listed switch; the
        // first one missing settles it.
        rc = 502;
    } else {
        for (int32_t i = 0; i < rec->structSwitchOIDs.iNumOIDs; ++i) {
            if (session->FindObject(rec->structSwitchOIDs.pOIDs[i].oid) == nullptr) {
                rc = 502;
                break;
            }
        }
    }
    *out = rec;
    return rc;
}

extern "C" int OrvAPI_GetFabricSignature(OID_t* pFabricOID, OrvAPI_FabricSignature** ppSignature) {
    int rc;
    try {
        ORV_DISC_TRACE(Vstl_Ext_API, "Entering ", "OrvAPI_GetFabricSignature");
        rc = Int_OrvAPI_GetFabricSignature(pFabricOID, ppSignature);
        ORV_DISC_TRACE(Vstl_Ext_API, "Exiting ", "OrvAPI_GetFabricSignature");
    } catch (...) {
        // No exception may leave through the C interface, so whatever escapes becomes -2.
        rc = -2;
    }
    return rc;
}
