// The zoning engine's part in zone events: the raw-event callback, and the
// clean-up of a session's zoning state after its transaction ended on the
// switch without it (another party aborted it, or the login carrying it was
// lost).
//
// The callback runs on the event manager's delivery thread with no library
// lock held, and never waits for a session's zoning-state lock (a zoning
// operation may hold it for as long as its switch takes): the clean-up after
// a report runs at once where the zoning state is free, else when the
// zoning operation holding it ends (ZoningHold::cleanUpWhenFree).
//
// A report names no transaction: it may be of the session's own abandon (its
// reply lost, or late), of another session's, or come late, after the
// session opened a new transaction that the switch keeps. So a report never
// ends an open transaction on its own word: the switch is asked whether it
// still holds the transaction for the login that carries it, and only a
// transaction it no longer holds (or whose state it does not tell) ends. A
// session without an open transaction counts its own abandons, so that the
// report of one is consumed by it alone.
//
// Where the switch reports no aborts (a session without eventing), the
// switch is asked before and after each call of the transaction, before a
// listing made inside it, and when another session's start finds the
// fabric's transaction held.
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "foundation/CVstlMutex.h"
#include "foundation/CallWindow.h"
#include "foundation/LogManager.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_ZoningAccess_Ifc.h"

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
        // alone: a session without an open transaction that waits for one
        // consumes it, and no other session without one is touched.
        bool consumed = false;
        for (uint32_t id : ids) {
            SessionRef held = mgr->AcquireSession(id);
            if (!held || held->IsClosed() || held->IsTransactionLocked(Session::TRANSACTION_ZONING)) continue;
            std::lock_guard<CVstlMutex> hold(held->GetSessionMutex());
            if (held->getZoneTransactionAbortCount() > 0) {
                held->decZoneTransactionAbortCount();
                consumed = true;
                break;
            }
        }
        // Every session with an open transaction asks the switch whether it
        // still holds it; without one consumed, every other session cleans
        // up (a session whose zoning state a zoning call holds, when it ends).
        for (uint32_t id : ids) {
            SessionRef held = mgr->AcquireSession(id);
            if (!held || held->IsClosed()) continue;
            if (consumed && !held->IsTransactionLocked(Session::TRANSACTION_ZONING)) continue;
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
    std::string capsOid;
    fabricObject->setNext("setZoningCapabilities", capsOid);
    sdd* caps = capsOid.empty() ? nullptr : session_->FindObject(capsOid);
    std::shared_ptr<TransactionTicket> const ticket = session_->GetTransactionTicket(Session::TRANSACTION_ZONING);
    unsigned short active = 0;
    if (caps != nullptr) caps->get("ZoneTransactionActive", &active);
    if (reported) {
        if (active == 1 && ticket && ticket->open()) {
            // The report may be of another transaction than this one: the
            // switch tells.
            if (transactionHeldOnSwitch(nullptr) == TransactionHeld::Held) {
                LogManager::tracef(Vstl_Zoning,
                                   "Zoning transaction of session %lu: a report of an abort of another "
                                   "transaction; the switch holds this one",
                                   session_->GetSessionID());
                return 0;
            }
            caps = session_->FindObject(capsOid);
            active = 0;
            if (caps != nullptr) caps->get("ZoneTransactionActive", &active);
        } else {
            // A report of an abort this session made itself is consumed.
            if (session_->decZoneTransactionAbortCount() >= 0) return 0;
            void* handle = nullptr;
            if (GetCnxHdl(fabricObject, &handle) != 0) return ERR_CONX_FAILED;
        }
    }
    if (caps == nullptr) return ERR_BAD_OBJECT;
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
        // The caller learns of it at its next call of the transaction,
        // unless the call that found it lost answered so itself.
        ZoningTransactionState* state = getTransactionState();
        if (state != nullptr && state->loss != ZoningTransactionState::Loss::Told)
            state->loss = ZoningTransactionState::Loss::Untold;
        LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu ended without it: %s",
                           session_->GetSessionID(),
                           reported ? "the switch reported an abort" : "the login carrying it ended");
    }
    clearCachedContentsForFabric(fabricText, true);
    clearCachedContentsForFabric(fabricText, false);
    return 0;
}

int ZoningUtil::zoningTransactionLost(char const* during, bool told) {
    if (session_ != nullptr) {
        LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu lost during %s: the login carrying it ended",
                           session_->GetSessionID(), during);
        if (told) {
            if (ZoningTransactionState* state = getTransactionState()) state->loss = ZoningTransactionState::Loss::Told;
        }
        ZoningHold::cleanUpWhenFree(session_, ZoningMutex::CLEANUP_LOST);
    }
    return ERR_RECONNECTED_TRANS_ABORTED;
}

// ---- whether the switch still holds the transaction -----------------------------------

namespace {

// The session's fabric as the clean-ups take it.
OID_t fabricOidOf(Session* session) {
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    session->GetFabricOIDText().copy(oid.oid, sizeof oid.oid - 1);
    oid.sessionId = static_cast<uint32_t>(session->GetSessionID());
    return oid;
}

bool transactionOpen(Session* session) {
    sdd* fabric = session->FindFabricObject();
    std::string capsOid;
    if (fabric == nullptr || !fabric->setNext("setZoningCapabilities", capsOid)) return false;
    sdd* caps = session->FindObject(capsOid);
    unsigned short active = 0;
    return caps != nullptr && caps->get("ZoneTransactionActive", &active) && active == 1;
}

}  // namespace

ZoningUtil::TransactionHeld ZoningUtil::transactionHeldOnSwitch(void* handle) {
    if (session_ == nullptr) return TransactionHeld::Unknown;
    std::shared_ptr<TransactionTicket> const ticket = session_->GetTransactionTicket(Session::TRANSACTION_ZONING);
    if (!ticket) return TransactionHeld::Unknown;
    if (!ticket->open()) return TransactionHeld::Gone;
    if (handle == nullptr) handle = session_->GetConxHandle();
    int zire = 0;
    // On the login carrying the transaction: a call of it (sent once; no
    // usable reply ends that login, and so the transaction). The session's
    // lock is given up while it waits, as a zoning operation's calls give it.
    callwindow::Allow unlockedCall;
    int rc = zoningcall::accessCall(getZireProxyVersion(session_->GetFabricOIDText()), handle, &zire,
                                    [](ZIRE_ZoningAccess_Ifc& access) { access.TransactionGetStatus(); });
    if (!ticket->open()) return TransactionHeld::Gone;
    if (rc == 0) return TransactionHeld::Held;
    if (rc == zoningcall::ZIRE_FAILED && (zire == 3 || zire == 1)) return TransactionHeld::Gone;
    return TransactionHeld::Unknown;
}

bool ZoningUtil::runMarkedCleanup() {
    if (session_ == nullptr || !session_->zoningMutex().heldByCaller()) return false;
    int const kinds = session_->zoningMutex().takeCleanup();
    if (kinds == 0) return false;
    OID_t oid = fabricOidOf(session_);
    if (kinds & ZoningMutex::CLEANUP_LOST) ZoneDBCleanupAfterTransactionLost(&oid);
    if (kinds & ZoningMutex::CLEANUP_REPORTED) ZoneDBCleanupOnEventTransactionAbort(&oid);
    return true;
}

int ZoningUtil::confirmTransaction(void* handle, char const* during, bool ask) {
    if (session_ == nullptr || !transactionOpen(session_)) return 0;
    std::shared_ptr<TransactionTicket> const ticket = session_->GetTransactionTicket(Session::TRANSACTION_ZONING);
    if (!ticket) return 0;  // a level whose switch keeps no transaction
    runMarkedCleanup();
    if (transactionOpen(session_) && (ask || !session_->eventTurnedOn()) &&
        transactionHeldOnSwitch(handle) == TransactionHeld::Gone) {
        LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu: the switch holds it no longer",
                           session_->GetSessionID());
        runMarkedCleanup();
        if (transactionOpen(session_)) {
            OID_t oid = fabricOidOf(session_);
            ZoneDBCleanupAfterTransactionLost(&oid);
        }
    }
    if (transactionOpen(session_)) return 0;
    return during != nullptr ? noTransactionAnswer() : 0;
}

bool ZoningUtil::fabricTransactionOpen(OID_t* entry) {
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    if (entry == nullptr || !mgr->checkFabricZoningTransactionStatus(entry)) return false;
    SessionRef own = mgr->AcquireSession(entry->sessionId);
    if (!own) return true;
    std::string const fabricText = own->GetFabricOIDText();
    OID_t fabric;
    std::memset(&fabric, 0, sizeof fabric);
    fabricText.copy(fabric.oid, sizeof fabric.oid - 1);
    std::vector<uint32_t> ids;
    mgr->GetAllSessionIDs(ids, &fabric);
    for (uint32_t id : ids) {
        if (id == own->GetSessionID()) continue;
        SessionRef other = mgr->AcquireSession(id);
        if (!other || other->IsClosed() || !other->IsTransactionLocked(Session::TRANSACTION_ZONING)) continue;
        // A session busy with a zoning call learns of it itself.
        ZoningMutex& m = other->zoningMutex();
        if (!m.tryLock()) continue;
        ZoningHold hold;
        int const busy = hold.take(other.get());
        m.unlock();  // the hold keeps a level of its own
        if (busy != 0) continue;
        ZoningUtil zoning(other.get());
        if (other->IsClosed() || !transactionOpen(other.get())) continue;
        if (zoning.transactionHeldOnSwitch(nullptr) != TransactionHeld::Gone) continue;
        LogManager::tracef(Vstl_Zoning, "Zoning transaction of session %lu: the switch holds it no longer",
                           other->GetSessionID());
        OID_t oid = fabricOidOf(other.get());
        zoning.ZoneDBCleanupAfterTransactionLost(&oid);
    }
    return mgr->checkFabricZoningTransactionStatus(entry);
}
