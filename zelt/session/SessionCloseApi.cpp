// Closing, listing and synchronising sessions.
#include <cctype>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ApiTrace.h"
#include "zelt/session/ExportedCall.h"
#include "zelt/events/EventManager.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/zoning/ZoningSwitchUndo.h"

namespace {

char const* const kSource = "orvaneacc/zelt/zelt_internal";
const int ERR_INVALID_PARAMETER = -3;
const int ERR_DOWNLOAD = -43;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_INVALID_SESSION = -222;
const unsigned int OBJTYPE_FABRIC = 9;
const unsigned int OBJTYPE_SESSION = 68;

std::string afterType(std::string const& text) { return text.size() > 4 ? text.substr(4) : std::string(); }

// The fabric's last session has closed: its notification is turned off and
// the host's event server stopped while the session, and with it its handle,
// still lives. Both make switch calls, so no session lock is held: a call
// that fails announces the lost connection, which reaches the session.
void endFabricEventing(Session* session, std::string const& fabricText, uint32_t sessionId) {
    if (!EventManager::exists() || fabricText.empty()) return;
    OID_t fabric;
    std::memset(&fabric, 0, sizeof fabric);
    std::strncpy(fabric.oid, fabricText.c_str(), sizeof fabric.oid - 1);
    fabric.sessionId = sessionId;
    EventManager* events = EventManager::instance();
    events->enableEventNotification(session, fabric, 0);
    events->stopEventServer(session, fabric);
}

}  // namespace

int Int_OrvAPI_CloseSession(OID_t* oid) {
    zelt::RoutineTrace trace("Int_OrvAPI_CloseSession", kSource);
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    int type = oidTypeOf(oid->oid);
    if (type != static_cast<int>(OBJTYPE_FABRIC) && type != static_cast<int>(OBJTYPE_SESSION))
        return ERR_INVALID_PARAMETER;
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    SessionRef ref = mgr->AcquireSession(oid);
    if (!ref) return ERR_INVALID_SESSION;
    Session* session = ref.get();
    // A firmware download marks the session for the whole transfer (and
    // holds it): the close refuses at once instead of closing under it.
    if (session->IsDownloadInProgress()) return ERR_DOWNLOAD;
    std::string given = afterType(std::string(oid->oid, strnlen(oid->oid, sizeof oid->oid)));
    std::string fabricText;
    {
        session->LockSession();
        bool closed = session->IsClosed();
        fabricText = session->GetFabricOIDText();
        // The fabric identifier may have been re-keyed by a re-synchronisation;
        // the session identifier handed out at opening still names the session.
        bool named = given == afterType(fabricText) || given == afterType(session->GetSessionOIDText());
        bool downloading = session->IsDownloadInProgress();
        session->UnlockSession();
        if (closed) return ERR_INVALID_SESSION;
        if (!named) return ERR_INVALID_PARAMETER;
        if (downloading) return ERR_DOWNLOAD;
    }
    // A zoning transaction left open where the switch keeps none is undone
    // first (elsewhere the switch drops it with the session's login).
    zoningundo::restoreOnClose(session);
    int fabricSessions = 0;
    if (!mgr->CloseSession(session, &fabricSessions)) return ERR_INVALID_SESSION;
    // Notification is the fabric's: another session of it keeps hearing its
    // events.
    if (fabricSessions < 2) endFabricEventing(session, fabricText, oid->sessionId);
    return 0;
}

int Int_CloseFabricSession(OID_t* oid) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    if (oid == nullptr) return ERR_INVALID_PARAMETER;
    zelt::RoutineTrace trace("Int_CloseFabricSession", kSource);
    return Int_OrvAPI_CloseSession(oid);
}

int Int_OrvAPI_CloseSessions() {
    zelt::RoutineTrace trace("Int_OrvAPI_CloseSessions", kSource);
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    SessionMgr* mgr = SessionMgr::PeekSessionMgr();
    if (mgr == nullptr) return 0;
    if (mgr->IsAnySessionDoingTheDownload()) return ERR_DOWNLOAD;
    std::vector<uint32_t> ids;
    mgr->GetAllSessionIDs(ids, nullptr);
    std::vector<SessionRef> open;
    for (uint32_t id : ids) {
        SessionRef ref = mgr->AcquireSession(id);
        if (ref) open.push_back(std::move(ref));
    }
    for (auto& ref : open) zoningundo::restoreOnClose(ref.get());
    mgr->CloseAllSessions();
    // Every fabric has lost its last session.
    std::set<std::string> ended;
    for (auto& ref : open) {
        std::string fabric = ref->GetFabricOIDText();
        if (ended.insert(fabric).second) endFabricEventing(ref.get(), fabric, static_cast<uint32_t>(ref->GetSessionID()));
    }
    return 0;
}

int Int_CloseFabricSessions() {
    zelt::RoutineTrace trace("Int_CloseFabricSessions", kSource);
    int rc = Int_OrvAPI_CloseSessions();
    // The proxy entries stay for the next start.
    if (rc == 0) InitializationMgr::shutdownAPI(false);
    return rc;
}

int Int_OrvAPI_ListSessions(OID_t* fabric, OID_t** list) {
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    if (list == nullptr) return ERR_INVALID_PARAMETER;
    zelt::RoutineTrace trace("Int_OrvAPI_ListSessions", kSource);
    return SessionMgr::GetSessionMgr()->ListSessions(fabric, list);
}

int Int_OrvAPI_SyncSession(OID_t* oid, OrvAPI_FabricSignature** signature) {
    ApiCallGuard guard;
    if (!guard.admitted()) return guard.refusal();
    if (oid == nullptr || signature == nullptr) return ERR_INVALID_PARAMETER;
    zelt::RoutineTrace trace("Int_OrvAPI_SyncSession", kSource);
    SessionRef ref = SessionMgr::GetSessionMgr()->AcquireSession(oid);
    if (!ref || ref->IsClosed()) return ERR_INVALID_SESSION;
    return ref->SyncFabricSnapshot(signature);
}

extern "C" {

int OrvAPI_CloseSession(OID_t* pSessionOID) {
    if (pSessionOID == nullptr) return ERR_INVALID_SESSION;
    return zelt::exportedCall("OrvAPI_CloseSession", kSource, [&] { return Int_OrvAPI_CloseSession(pSessionOID); });
}

int CloseFabricSession(OID_t* pSessionOID) {
    return zelt::exportedCall("CloseFabricSession", kSource, [&] { return Int_CloseFabricSession(pSessionOID); });
}

int OrvAPI_CloseSessions(void) {
    return zelt::exportedCall("OrvAPI_CloseSessions", kSource, [&] { return Int_OrvAPI_CloseSessions(); });
}

int CloseFabricSessions(void) {
    return zelt::exportedCall("CloseFabricSessions", kSource, [&] { return Int_CloseFabricSessions(); });
}

int OrvAPI_ListSessions(OID_t* pFabricOID, OID_t** ppList) {
    return zelt::exportedCall("OrvAPI_ListSessions", kSource, [&] { return Int_OrvAPI_ListSessions(pFabricOID, ppList); });
}

int OrvAPI_SyncSession(OID_t* pSessionOID, OrvAPI_FabricSignature** ppSignature) {
    return zelt::exportedCall("OrvAPI_SyncSession", kSource, [&] { return Int_OrvAPI_SyncSession(pSessionOID, ppSignature); });
}

}  // extern "C"
