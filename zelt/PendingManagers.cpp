/*
 * Holds one process-wide object per manager class, each in an InstanceHolder that is a static
 * inside its own accessor function. Callers reach the object through static members, which either
 * ask the holder to create it or only look at what it holds. EventManager has the most state: a
 * fixed table of callbacks and two counters, shared between threads under one mutex. Zoning
 * start-up feeds that table, while many of the other operations accept their call and do nothing.
 */
#include "zelt/PendingManagers.h"

#include <atomic>

#include <orvane/orvapi.h>

#include "connection/InstanceHolder.h"
#include "zelt/Session.h"

// ---- EventManager -----------------------------------------------------------

namespace {
// The holder is built on the first call, and the language makes that safe when several threads
// arrive at once.
InstanceHolder<EventManager>& eventHolder() {
    static InstanceHolder<EventManager> h;
    return h;
}
}  // namespace

void EventManager::initEventMgr() { instance(); }

EventManager* EventManager::instance() {
    return eventHolder().create([] { return new EventManager(); });
}

// Asks get() instead of instance(), because instance() goes through create() and the question
// itself would bring the manager into being.
bool EventManager::exists() { return eventHolder().get() != nullptr; }

void EventManager::dispose() { eventHolder().destroy(); }

// The same type and callback pair is kept once, so repeating a registration changes nothing. One
// callback may still be stored under several types.
void EventManager::registerRawEventCallback(API_eventTypeEnum type, RawEventCallback cb) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (int i = 0; i < count_; ++i)
        if (entries_[i].type == type && entries_[i].cb == cb) return;
    // The bound follows the array's declared size, now 32. With 32 pairs stored, count_ is 32 and
    // a new pair is not added.
    if (count_ < static_cast<int>(sizeof entries_ / sizeof entries_[0])) entries_[count_++] = {type, cb};
}

void EventManager::unregisterRawEventCallback(API_eventTypeEnum type, RawEventCallback cb) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].type == type && entries_[i].cb == cb) {
            // The last entry fills the gap, so order is not kept: removing A from A, B, C leaves
            // C, B with count_ at 2. Returning at the first match is enough because registration
            // admits no duplicates.
            entries_[i] = entries_[--count_];
            return;
        }
    }
}

// Session's destructor calls this with mask 0 while it holds the session's mutex and the reference
// count is already zero, so a body put here must not keep the pointer.
void EventManager::enableEventNotification(Session*, OID_t const&, unsigned short) {}

// Only the number of requests is kept; session, fabric and connection are ignored, and repeated
// calls for one fabric count separately.
int EventManager::startEventServer(Session*, OID_t const&, Fabric_Connection_Impl_RPC const*) {
    std::lock_guard<std::mutex> hold(mutex_);
    ++started_;
    return 0;
}

void EventManager::connectionLost(OID_t const&, Session*) {
    std::lock_guard<std::mutex> hold(mutex_);
    ++lost_;
}

int EventManager::startedServers() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return started_;
}

int EventManager::lostConnections() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lost_;
}

int EventManager::callbackCount() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return count_;
}

// ---- DiagEventManager -------------------------------------------------------

namespace {
InstanceHolder<DiagEventManager>& diagHolder() {
    static InstanceHolder<DiagEventManager> h;
    return h;
}
}  // namespace

DiagEventManager* DiagEventManager::instance() {
    return diagHolder().create([] { return new DiagEventManager(); });
}
void DiagEventManager::dispose() { diagHolder().destroy(); }
bool DiagEventManager::exists() { return diagHolder().get() != nullptr; }
void DiagEventManager::enableService() { enabled_ = true; }
void DiagEventManager::disableService() { enabled_ = false; }
void DiagEventManager::addEventCallBackFunc(API_eventInfoType*) {}

// ---- Zoning -----------------------------------------------------------------

namespace {
// Does nothing with the event; its address is what gets registered, the same for each event type.
void zoneEventCallBack(API_eventInfoType*) {}
}  // namespace

// Without a session there are no flags to clear. The fabric identifier plays no part in the
// choice.
void ZoningUtil::ZoneDBCleanupOnEventTransactionAbort(char const*) {
    if (session_ == nullptr) return;
    session_->ClearTransactionLock(Session::TRANSACTION_ZONING);
    session_->ClearTransactionDirty(Session::TRANSACTION_ZONING);
}

// Goes through instance(), so registering also creates the event manager if need be.
void ZoningUtil::registerZoneEventCallback(API_eventTypeEnum type) {
    EventManager::instance()->registerRawEventCallback(type, zoneEventCallBack);
}

// ---- Managers that only exist or not ----------------------------------------

#define ORV_SIMPLE_SINGLETON(Class)                      \
    namespace {                                          \
    InstanceHolder<Class>& holder##Class() {             \
        static InstanceHolder<Class> h;                  \
        return h;                                        \
    }                                                    \
    }

// The macro defines holderKtManager(), so it has to stand before the members that call it.
ORV_SIMPLE_SINGLETON(KtManager)
void KtManager::initKtMgr() { holderKtManager().create(); }
void KtManager::dispose() { holderKtManager().destroy(); }
// Uses get(), not create(): initKtMgr() has to run first, unlike the managers whose instance()
// creates.
KtManager* KtManager::instance() { return holderKtManager().get(); }

ORV_SIMPLE_SINGLETON(CfgManager)
void CfgManager::initCfgMgr() { holderCfgManager().create(); }
void CfgManager::dispose() { holderCfgManager().destroy(); }
// Needs initCfgMgr() beforehand, since this lookup creates nothing.
CfgManager* CfgManager::instance() { return holderCfgManager().get(); }

ORV_SIMPLE_SINGLETON(FDMIManager)
FDMIManager* FDMIManager::instance() { return holderFDMIManager().create(); }
void FDMIManager::dispose() { holderFDMIManager().destroy(); }
void FDMIManager::connectionLost(OID_t const&) {}
bool FDMIManager::exists() { return holderFDMIManager().get() != nullptr; }

ORV_SIMPLE_SINGLETON(FICONManager)
FICONManager* FICONManager::instance() { return holderFICONManager().create(); }
void FICONManager::dispose() { holderFICONManager().destroy(); }
void FICONManager::connectionLost(OID_t const&) {}
bool FICONManager::exists() { return holderFICONManager().get() != nullptr; }

ORV_SIMPLE_SINGLETON(SecureManager)
SecureManager* SecureManager::instance() { return holderSecureManager().create(); }
void SecureManager::dispose() { holderSecureManager().destroy(); }

ORV_SIMPLE_SINGLETON(ZIRE_KVRAccessFactory)
ZIRE_KVRAccessFactory* ZIRE_KVRAccessFactory::instance() { return holderZIRE_KVRAccessFactory().create(); }
void ZIRE_KVRAccessFactory::KillInstance() { holderZIRE_KVRAccessFactory().destroy(); }

