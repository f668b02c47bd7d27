// The zoning engine's part in zone events: the raw-event callback, and the
// clean-up of a session's zoning state after another party ended its
// transaction (also run when the session's connection is lost).
//
// The callback runs on the event manager's delivery thread with no library
// lock held, and never waits for a session's zoning-state lock (a zoning
// operation may hold it for as long as its switch takes): a session's own
// abandon raises its abort count before the rollback is sent, so the count
// tells its report apart without that lock, and the clean-up after another
// party's abort runs at once where the zoning state is free, else when the
// zoning operation holding it ends (ZoningHold::cleanUpWhenFree).
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/CVstlMutex.h"
#include "foundation/LogManager.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {
const int ERR_INVALID_PARAMETER = -3;
const int ERR_CONX_FAILED = -4;
const int ERR_BAD_OBJECT = -17;
const int ERR_NOT_FOUND = -21;
const int ERR_RECONNECTED_TRANS_ABORTED = -226;
}  // namespace

void ZoningUtil::registerZoneEventCallback(API_eventTypeEnum type) {
    EventManager* events = EventManager::instance();
    if (events != nullptr) events->registerRawEventCallback(type, &ZoningUtil::zoneEventCallBack);
}

void ZoningUtil::zoneEventCallBack(API_eventInfoType* event) {
    if (event == nullptr || event->zoneSubkind != 0) return;
    try {
        __wwn wwn;
        std::memcpy(wwn.bytes, event->reporterWwn, sizeof wwn.bytes);
        std::string text;
        WWNUtil::keyFromTypeWWN(ORV_OBJTYPE_FABRIC, wwn, text);
        OID_t fabric;
        std::memset(&fabric, 0, sizeof fabric);
        text.copy(fabric.oid, sizeof fabric.oid - 1);
        SessionMgr::BackgroundUse use;
        SessionMgr* mgr = use.manager();
        if (mgr == nullptr) return;
        // Each session is held through the session manager while it is
        // looked at; one closed meanwhile is left alone.
        std::vector<uint32_t> ids;
        mgr->GetAllSessionIDs(ids, &fabric);
        // The report of a session's own abandon belongs to that session
        // alone: the session that waits for one consumes it and no other is
        // touched (another may have opened a new transaction meanwhile,
        // which the switch keeps).
        for (uint32_t id : ids) {
            SessionRef held = mgr->AcquireSession(id);
            if (!held || held->IsClosed()) continue;
            std::lock_guard<CVstlMutex> hold(held->GetSessionMutex());
            if (held->getZoneTransactionAbortCount() > 0) {
                held->decZoneTransactionAbortCount();
                return;
            }
        }
        // Another party's abort: every session of the fabric cleans up (a
        // session whose zoning state a zoning call holds, when it ends).
        for (uint32_t id : ids) {
            SessionRef held = mgr->AcquireSession(id);
            if (!held || held->IsClosed()) continue;
            ZoningHold::cleanUpWhenFree(held.get());
        }
    } catch (...) {
        // Nothing reaches the event manager's delivery thread.
    }
}

int ZoningUtil::ZoneDBCleanupOnEventTransactionAbort(OID_t* fabric) {
    return zoningcall::guarded([&] { return cleanupTransaction(fabric, true); });
}

int ZoningUtil::ZoneDBCleanupAfterTransactionLost(OID_t* fabric) {
    return zoningcall::guarded([&] { return cleanupTransaction(fabric, false); });
}

int ZoningUtil::cleanupTransaction(OID_t* fabric, bool reported) {
    if (fabric == nullptr) return ERR_INVALID_PARAMETER;
    if (session_ == nullptr) return ERR_NOT_FOUND;
    ZoningHold zoningState(session_);
    std::lock_guard<CVstlMutex> hold(session_->GetSessionMutex());
    if (session_->IsClosed()) return ERR_NOT_FOUND;
    std::string fabricText(fabric->oid, strnlen(fabric->oid, sizeof fabric->oid));
    sdd* fabricObject = session_->FindObject(fabricText);
    if (fabricObject == nullptr) return ERR_NOT_FOUND;
    if (reported) {
        // A report of an abort this session made itself is consumed.
        if (session_->decZoneTransactionAbortCount() >= 0) return 0;
        void* handle = nullptr;
        if (GetCnxHdl(fabricObject, &handle) != 0) return ERR_CONX_FAILED;
    }
    std::string capsOid;
    fabricObject->setNext("setZoningCapabilities", capsOid);
    sdd* caps = capsOid.empty() ? nullptr : session_->FindObject(capsOid);
    if (caps == nullptr) return ERR_BAD_OBJECT;
    unsigned short active = 0;
    caps->get("ZoneTransactionActive", &active);
    caps->add("ZoneTransactionActive", static_cast<unsigned short>(0));
    caps->add("ZoneTransactionDirty", static_cast<unsigned short>(0));
    zoneRevertTransaction(fabricText);
    zoneEndTransactionAfterRevert(fabricText);
    // A transaction still open on the login is given up: the connection ends
    // that login before it carries anything else, so nothing of it stays
    // open on the switch (the report may be of another transaction's abort).
    session_->ClearTransactionLock(Session::TRANSACTION_ZONING);
    session_->ClearTransactionDirty(Session::TRANSACTION_ZONING);
    if (reported) session_->resetZoneTransactionAbortCount();
    if (active == 1) {
        session_->MarkTransactionLost(Session::TRANSACTION_ZONING);
        LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu ended without it: %s",
                           session_->GetSessionID(),
                           reported ? "the switch reported an abort" : "the login carrying it ended");
    }
    clearCachedContentsForFabric(fabricText, true);
    clearCachedContentsForFabric(fabricText, false);
    return 0;
}

int ZoningUtil::zoningTransactionLost(char const* during) {
    if (session_ != nullptr) {
        LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu lost during %s: the login carrying it ended",
                           session_->GetSessionID(), during);
        ZoningHold::cleanUpWhenFree(session_, ZoningMutex::CLEANUP_LOST);
    }
    return ERR_RECONNECTED_TRANS_ABORTED;
}
