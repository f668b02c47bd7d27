/*
 * Runs one process-wide manager that starts switch eventing for fabrics and keeps a handler for
 * each fabric in a shared set. The first start builds the event queue, two delivery threads and a
 * receiver thread. It then finds or makes the fabric's handler, which does the registering with
 * the session. Later calls to stop, change the mask, report a lost connection or record a
 * heartbeat look that handler up by fabric identifier. Separate locks guard the listeners, the
 * machinery, the handler set and the client tables. Work that may block or call back is mostly
 * done after the lock is released.
 */
#include "zelt/events/EventManager.h"

#include <algorithm>
#include <chrono>
#include <system_error>
#include <cstdlib>
#include <cstring>
#include <new>

#include "connection/InstanceHolder.h"
#include "connection/Reconnection_Mgr.h"
#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"
#include "foundation/ObjID.h"
#include "rpc/RPCConnectionNotifier.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/EventReceiver.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/ThresholdCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "zelt/events/FabricHandler.h"
#include "zelt/events/RPCConnectionListenerImpl.h"
#include "zelt/events/ReconnectionListenerImpl.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

const char* const kSource = "zelt/events/EventManager.cpp";

// The function-local static is built on the first call, so the holder exists whenever it is asked
// for, even during another file's static initialization.
InstanceHolder<EventManager>& eventHolder() {
    static InstanceHolder<EventManager> h;
    return h;
}

// Entry and exit traces of an operation (category Vstl_Eventing).
struct Traced {
    // Only the pointer is kept and the destructor reads it again, so pass a string literal or
    // other text that outlives the object. Tracing the exit in the destructor covers early returns
    // as well.
    char const* method;
    explicit Traced(char const* m) : method(m) { zelt::apiTrace(Vstl_Eventing, "Entering ", method, kSource); }
    ~Traced() { zelt::apiTrace(Vstl_Eventing, "Exiting ", method, kSource); }
};

// The strnlen bound keeps the scan inside the field even when the text fills it without a
// terminator.
bool emptyText(OID_t const& oid) { return strnlen(oid.oid, sizeof oid.oid) == 0; }

std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

bool libraryInitialized() { return InitializationMgr::isInitialized(); }

// The raw-event registration point of the fabric-service caches, filled
// while a manager exists.
void addRaw(API_eventTypeEnum type, RawEventCallback callback) {
    // Without a manager the registration is dropped and the caller is not told, so caches have to
    // register after initEventMgr has run.
    EventManager* m = EventManager::instance();
    if (m != nullptr) m->registerRawEventCallback(type, callback);
}

void removeRaw(API_eventTypeEnum type, RawEventCallback callback) {
    EventManager* m = EventManager::instance();
    if (m != nullptr) m->unregisterRawEventCallback(type, callback);
}

// A referenced, open session of the fabric: the one the identifier names,
// else the first whose switch reports that fabric name (asked with no
// session lock held).
SessionRef fabricSession(SessionMgr& mgr, OID_t const& fabric) {
    SessionRef named = mgr.AcquireSession(&fabric);
    // The identifier may name a session that is closed or now belongs to a different fabric, so
    // its fabric text must match before it is used.
    if (named && !named->IsClosed() && named->GetFabricOIDText() == textOf(fabric)) return named;
    // The identifiers are copied first and each session is then acquired by number. One that ended
    // in between yields an empty reference and is skipped.
    std::vector<uint32_t> ids;
    mgr.GetAllSessionIDs(ids, nullptr);
    for (uint32_t id : ids) {
        SessionRef s = mgr.AcquireSession(id);
        if (!s || s->IsClosed()) continue;
        void* name = nullptr;
        if (dscGetFabricName(s->GetConxHandle(), &name) != 0) continue;
        unsigned char wwn[8];
        // The name is parsed into the local array before its memory is released, because nothing
        // may read it after freeMemoryObject.
        int parsed = wwnscanf(static_cast<char const*>(name), wwn);
        freeMemoryObject(name);
        OID_t candidate;
        if (parsed != 0 || WWNtoOID(wwn, 9, &candidate) != 0) continue;
        if (textOf(candidate) == textOf(fabric)) return s;
    }
    return SessionRef();
}

}  // namespace

// ---- lifecycle -------------------------------------------------------------------

void EventManager::initEventMgr() {
    eventHolder().create([] { return new EventManager(); });
    // The registry receives two free functions that look up the manager on each call, so it holds
    // no manager pointer that could dangle after dispose.
    RawEventRegistry::install(&addRaw, &removeRaw);
}

EventManager* EventManager::instance() { return eventHolder().get(); }

bool EventManager::exists() { return eventHolder().get() != nullptr; }

void EventManager::dispose() { eventHolder().destroy(); }

EventManager::EventManager() = default;

namespace {
std::atomic<EventManager::StartStepHook> g_startStepHook{nullptr};

void startStep(int step) {
    // The hook is loaded once, so the null check and the call use the same pointer even if another
    // thread replaces it in between. Steps 1 to 4 come just before the queue, the record thread,
    // the raw thread and the receiver thread are made. A hook that throws bad_alloc or
    // system_error at a step is handled like a real failure there.
    EventManager::StartStepHook hook = g_startStepHook.load();
    if (hook != nullptr) hook(step);
}
}  // namespace

void EventManager::setStartStepHook(StartStepHook hook) { g_startStepHook.store(hook); }

// Called from startEventServer with initLock_ held. Both exceptions become -2 here, whereas a
// system_error while the threads are being started becomes -211.
int EventManager::init() {
    if (queue_) return 0;  // a start that failed part-way builds what is missing below
    try {
        startStep(1);
        queue_.reset(new EventQueue(QUEUE_CAPACITY));
    } catch (std::bad_alloc const&) {
        return -2;
    } catch (std::system_error const&) {
        return -2;
    }
    return 0;
}

// Teardown follows a fixed order: listeners, so no new announcement comes in; fabric handlers,
// while the receiver still listens; the receiver thread; the delivery threads and queue; and last
// the client and raw callback tables.
EventManager::~EventManager() {
    started_.store(false);
    // The listeners are taken out under the lock and removed outside it: the
    // removal waits for an announcement in progress in them, which may be
    // starting eventing through this manager.
    ReconnectionListenerImpl* reconnection;
    RPCConnectionListenerImpl* connection;
    {
        std::lock_guard<std::mutex> hold(listenerLock_);
        reconnection = reconnectionListener_;
        connection = connectionListener_;
        reconnectionListener_ = nullptr;
        connectionListener_ = nullptr;
    }
    if (reconnection != nullptr) {
        Reconnection_Mgr::instance().removeConnectionListener(reconnection);
        delete reconnection;
    }
    if (connection != nullptr) {
        RPCConnectionNotifier::instance()->removeListener(connection);
        delete connection;
    }
    // The fabric handlers go first, while the receiver still listens: each
    // removes its registration from its proxy switch (which needs the
    // receiver's address) and ends its heartbeat thread.
    std::vector<std::shared_ptr<FabricHandler>> handlers;
    {
        std::lock_guard<std::mutex> hold(handlerLock_);
        handlers.swap(handlers_);
    }
    // This drops the set's references. A handler that another thread still holds through
    // findHandler is destroyed only when that thread lets go of it.
    handlers.clear();
    // The receiver ends at its next look at the stop request; one that had
    // not started listening yet when the first request came is asked again.
    if (waitingThread_.joinable()) {
        // The stop request is repeated every 20 ms until the receiver thread sets waitingDone_ as
        // its last act. A single request followed by join could wait forever if it came before the
        // receiver was listening.
        while (!waitingDone_.load()) {
            terminateEventServer();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        waitingThread_.join();
    }
    cleanUp();
    // The map is swapped out so that the socket handlers are destroyed without clientLock_ held.
    // clientFunctionsChanged is called while the lock is held, after the table has been emptied.
    std::map<std::pair<std::string, int>, std::shared_ptr<LeaseTimeHandler>> sockets;
    {
        std::lock_guard<std::mutex> hold(clientLock_);
        sockets.swap(socketClients_);
        clientFunctions_.clear();
        clientFunctionsChanged();
    }
    sockets.clear();
    std::lock_guard<std::mutex> hold(rawLock_);
    rawCallbacks_.clear();
}

void EventManager::cleanUp() {
    // Taken out under the lock, ended outside it: a callback still running
    // may look at the record thread (UnRegisterForEvents) meanwhile.
    std::unique_ptr<EventDeliverThread> records, raw;
    // The queue stays in queue_ until the record thread has been disposed of, and only then is it
    // taken out and destroyed. The raw thread is ended last. Any of the three may be null if no
    // start got that far.
    std::unique_ptr<EventQueue> queue;
    {
        std::lock_guard<std::mutex> hold(initLock_);
        records.swap(recordThread_);
        raw.swap(rawThread_);
    }
    if (records) records->dispose();
    records.reset();
    {
        std::lock_guard<std::mutex> hold(initLock_);
        queue.swap(queue_);
    }
    queue.reset();
    if (raw) raw->dispose();
    raw.reset();
}

// ---- handler set -------------------------------------------------------------------

std::shared_ptr<EventManager::FabricHandler> EventManager::findHandler(OID_t const& fabric) {
    // The handler's own handled() decides the match, and the first match wins. The returned
    // shared_ptr keeps the handler alive after the lock is released, even if a fabric merger
    // erases it from the set meanwhile.
    std::lock_guard<std::mutex> hold(handlerLock_);
    for (auto& h : handlers_)
        if (h->handled(fabric)) return h;
    return nullptr;
}

std::vector<std::shared_ptr<EventManager::FabricHandler>> EventManager::handlers() {
    std::lock_guard<std::mutex> hold(handlerLock_);
    // Returns a copy, so callers can call into the handlers without holding handlerLock_.
    return handlers_;
}

std::string EventManager::lastStartedFabric() {
    std::lock_guard<std::mutex> hold(lastLock_);
    return lastStarted_;
}

std::string EventManager::lastStoppedFabric() {
    std::lock_guard<std::mutex> hold(lastLock_);
    return lastStopped_;
}

size_t EventManager::handlerCount() {
    std::lock_guard<std::mutex> hold(handlerLock_);
    return handlers_.size();
}

// ---- eventing per fabric -----------------------------------------------------------

int EventManager::startEventServer(Session* session, OID_t const& fabric, Fabric_Connection_Impl_RPC const* conn) {
    // Entry point with the default heartbeat interval and mask 1. It installs the two connection
    // listeners once and leaves the rest to the overload below. The listeners stay installed even
    // if that start fails.
    Traced t("EventManager::startEventServer");
    // The call count and the last fabric are recorded before any check, so they also cover starts
    // that are refused.
    startCalls_.fetch_add(1);
    {
        std::lock_guard<std::mutex> hold(lastLock_);
        lastStarted_ = textOf(fabric);
    }
    if (!libraryInitialized()) return -98;
    if (!support_.load()) return -36;
    {
        std::lock_guard<std::mutex> hold(listenerLock_);
        if (reconnectionListener_ == nullptr) {
            reconnectionListener_ = new ReconnectionListenerImpl();
            Reconnection_Mgr::instance().addConnectionListener(reconnectionListener_);
        }
        if (connectionListener_ == nullptr) {
            connectionListener_ = new RPCConnectionListenerImpl();
            RPCConnectionNotifier::instance()->addListener(connectionListener_);
        }
    }
    int rc = startEventServer(session, fabric, HEARTBEAT_INTERVAL, 1, conn);
    if (rc == 0) {
        // The listener is told without the manager's lock held: it takes its
        // count table, under which it may be starting eventing itself. It
        // lives as long as the manager.
        RPCConnectionListenerImpl* listener;
        {
            std::lock_guard<std::mutex> hold(listenerLock_);
            listener = connectionListener_;
        }
        if (listener != nullptr) listener->eventServerStarted(fabric);
    }
    return rc;
}

// Returns -98 without an initialized library, -3 for an empty fabric or null session, -2 when
// memory runs out and -211 when a thread cannot be started. Otherwise the result is the handler's
// own. The machinery is shared by all fabrics and built once under initLock_.
int EventManager::startEventServer(Session* session, OID_t const& fabric, int interval, unsigned short mask,
                                   Fabric_Connection_Impl_RPC const* conn) {
    Traced t("EventManager::startEventServer");
    if (!libraryInitialized()) return -98;
    if (emptyText(fabric)) return -3;
    if (session == nullptr) return -3;
    {
        std::lock_guard<std::mutex> hold(initLock_);
        // Each start builds what an earlier, failed start left out; only a
        // complete machinery counts as started.
        if (!started_.load()) {
            int rc = init();
            if (rc != 0) return rc;
            try {
                if (!recordThread_) {
                    startStep(2);
                    // The thread object moves into the member only after start() has succeeded. If
                    // start() throws, the member stays null and the next call tries this step
                    // again.
                    std::unique_ptr<EventDeliverThread> th(new EventDeliverThread(this, false));
                    th->start();
                    recordThread_ = std::move(th);
                }
                if (!rawThread_) {
                    startStep(3);
                    std::unique_ptr<EventDeliverThread> th(new EventDeliverThread(this, true));
                    th->start();
                    rawThread_ = std::move(th);
                }
                if (!waitingThread_.joinable()) {
                    startStep(4);
                    // Cleared before the thread exists. Clearing it afterwards could overwrite the
                    // true set by a receiver that ended at once, and the destructor would then
                    // loop forever.
                    waitingDone_.store(false);
                    waitingThread_ = std::thread([this] {
                        waitForEventsNotifying(&triggerEventCallback, &triggerEventArriving, &triggerEventArrived);
                        waitingDone_.store(true);
                    });
                }
            } catch (std::bad_alloc const&) {
                return -2;
            } catch (std::system_error const&) {
                return -211;
            }
            started_.store(true);
        }
    }
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    // A known fabric goes straight to its handler, and its recorded registering proxy is left
    // unchanged on this path.
    if (h) return h->startEventServer(session, interval, mask, conn);
    try {
        // Built outside handlerLock_, so two threads may each make a handler for the same fabric.
        // The second look below, under the lock, decides which one is kept.
        h = std::make_shared<FabricHandler>(fabric, conn);
    } catch (std::bad_alloc const&) {
        return -2;
    }
    {
        std::lock_guard<std::mutex> hold(handlerLock_);
        // Another thread may have made the fabric's handler meanwhile.
        for (auto& other : handlers_)
            if (other->handled(fabric)) {
                h = other;
                break;
            }
        // If the loop switched h to another thread's handler, find locates it and nothing is
        // added. Otherwise the new handler goes in, so the set keeps one per fabric.
        if (std::find(handlers_.begin(), handlers_.end(), h) == handlers_.end()) handlers_.push_back(h);
    }
    // The handler is already in the set and stays there even if this call fails, so a later start
    // for the fabric reuses it.
    int rc = h->startEventServer(session, interval, mask, conn);
    // Cut to 47 characters, the same cut enableKestruneEvents makes before it compares proxies.
    // Changing one without the other would make long identifiers never match.
    if (h->registeringProxy().empty()) h->registeringProxy(session->GetProxySwitchOIDText().substr(0, 47));
    return rc;
}

int EventManager::stopEventServer(Session* session, OID_t const& fabric) {
    Traced t("EventManager::stopEventServer");
    stopCalls_.fetch_add(1);
    {
        std::lock_guard<std::mutex> hold(lastLock_);
        lastStopped_ = textOf(fabric);
    }
    if (!libraryInitialized()) return -98;
    if (emptyText(fabric)) return -3;
    // A fabric without a handler has nothing to stop, which counts as success. Stopping leaves the
    // handler in the set and the shared threads running for other fabrics.
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    return h ? h->stopEventServer(session) : 0;
}

int EventManager::connectionLost(OID_t const& fabric, Session* session) {
    Traced t("EventManager::connectionLost");
    lostCalls_.fetch_add(1);
    if (!libraryInitialized()) return -98;
    if (emptyText(fabric)) return -3;
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    return h ? h->connectionLost(session) : 0;
}

unsigned short EventManager::eventServerStarted(OID_t const& fabric) {
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    // Returns the mask rather than a plain flag. Zero means either that there is no handler or
    // that its mask is empty.
    return h ? h->eventMask() : 0;
}

int EventManager::enableEventNotification(Session* session, OID_t const& fabric, unsigned short mask) {
    Traced t("EventManager::enableEventNotification");
    if (!libraryInitialized()) return -98;
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    if (!h) return -44;
    // Mask 0 turns everything off. The outcome of the threshold switch-off is not reported; the
    // result is the handler's.
    if (mask == 0) {
        disableKestruneEvent(session, fabric);
        return h->disableEventNotification();
    }
    // At least one of the two low bits must be set. Mask 4 gives 4 & 3 = 0 and is refused with -3,
    // while mask 5 gives 1 and is passed on whole.
    if ((mask & 3) == 0) return -3;
    // Read before the handler takes the new mask, because the old bit 2 decides whether threshold
    // events need turning off. Going from 3 to 1 disables them on the switches; going from 1 to 1
    // leaves the switches alone. If the threshold call fails, its error is returned but the
    // handler keeps the new mask.
    unsigned short old = h->eventMask();
    int rc = h->enableEventNotification(session, mask);
    if (rc != 0) return rc;
    if (mask & 2) return enableKestruneEvent(session, fabric);
    if (old & 2) return disableKestruneEvent(session, fabric);
    return rc;
}

int EventManager::enableKestruneEvent(Session* session, OID_t const& fabric) {
    if (!libraryInitialized()) return -98;
    OID_t* list = nullptr;
    int rc = getSwitchList(session, fabric, list, nullptr);
    if (rc != 0) return rc;
    rc = enableKestruneEvents(session, list);
    // The list comes from calloc in getSwitchList and belongs to the caller, so it is released
    // with free. When getSwitchList fails, the list is null and nothing needs freeing.
    std::free(list);
    return rc;
}

int EventManager::disableKestruneEvent(Session* session, OID_t const& fabric) {
    if (!libraryInitialized()) return -98;
    OID_t* list = nullptr;
    int rc = getSwitchList(session, fabric, list, nullptr);
    if (rc != 0) return rc;
    rc = disableKestruneEvents(session, list);
    std::free(list);
    return rc;
}

namespace {

// Calls the threshold-event switch on every switch of the list through the
// session's handle: 0 when one succeeded, -6 at the first switch unknown to
// the session, else the last failure translated (0 for an empty list).
int eachSwitch(Session* session, OID_t* switches, int (*call)(_CONX_DESCRIPTOR*, unsigned char const*)) {
    if (session == nullptr || switches == nullptr) return -3;
    _CONX_DESCRIPTOR* handle = session->GetConxHandle();
    bool anySuccess = false;
    int last = 0;
    // The array has no count; an entry with empty text ends it. Results of 0, 5 and 0 return 0, so
    // one success hides a failure elsewhere. A return of -6 leaves the switches already handled as
    // they are.
    for (OID_t* s = switches; !emptyText(*s); ++s) {
        std::string key = textOf(*s);
        sdd* object = session->FindObject(key);
        unsigned char wwn[8];
        if (object == nullptr) return -6;
        unsigned int type = 0;
        // The identifier text carries the WWN the object's "WWN" holds.
        if (OIDUtil::scanTypeAndWWN(s->oid, sizeof s->oid, &type, wwn) != 9) return -6;
        int rc = call(handle, wwn);
        if (rc == 0)
            anySuccess = true;
        else
            last = rc;
    }
    return anySuccess ? 0 : errTranslation(last);
}

}  // namespace

int EventManager::enableKestruneEvents(Session* session, OID_t* switches) {
    Traced t("EventManager::enableKestruneEvents");
    if (!libraryInitialized()) return -98;
    if (session == nullptr) return -3;
    OID_t fabric;
    std::memset(&fabric, 0, sizeof fabric);
    std::string fabricText = session->GetFabricOIDText();
    // Copies at most one byte less than the field into zeroed memory, so the text stays
    // terminated.
    std::strncpy(fabric.oid, fabricText.c_str(), sizeof fabric.oid - 1);
    fabric.sessionId = static_cast<uint32_t>(session->GetSessionID());
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    // Threshold events need eventing already started for the fabric, hence -44 without a handler
    // or with an empty mask.
    if (!h || h->eventMask() == 0) return -44;
    std::string proxy = session->GetProxySwitchOIDText().substr(0, 47);
    bool known = false;
    // The proxy counts as known if any handler registered through it, including one for a
    // different fabric.
    for (auto& other : handlers())
        if (other->registeringProxy() == proxy) known = true;
    if (!known) {
        // The receiver is registered again through this session's proxy
        // switch; the fabric keeps its notification state and mask, and the
        // handler records the new proxy.
        bool on = h->notificationEnabled();
        // State and mask are read before the stop because the restart asks for mask 1. A mask of 3
        // would lose its threshold bit if it were not put back afterwards.
        unsigned short mask = h->eventMask();
        stopEventServer(session, fabric);
        startEventServer(session, fabric, nullptr);
        h->restoreNotification(on, mask);
        // Must be set explicitly: the restart finds the existing handler and returns before the
        // place where a new handler's proxy is recorded.
        h->registeringProxy(proxy);
    }
    return eachSwitch(session, switches, &enableKtEvents);
}

int EventManager::disableKestruneEvents(Session* session, OID_t* switches) {
    Traced t("EventManager::disableKestruneEvents");
    if (!libraryInitialized()) return -98;
    return eachSwitch(session, switches, &disableKtEvents);
}

int EventManager::getSwitchList(Session* session, OID_t const& fabric, OID_t*& list,
                                Fabric_Connection_Impl_RPC const* connection) {
    Traced t("EventManager::getSwitchList");
    // Cleared first so that the caller sees null on each error return. On success the caller owns
    // the array and must free it, even when it holds no switch.
    list = nullptr;
    // No session lock is held across the switch calls: they may reconnect,
    // which announces to listeners that take other locks. A reference keeps
    // a session found here (and so its connection handle) alive meanwhile.
    SessionMgr::BackgroundUse use;
    // Declared after the background use, so it is destroyed first: the session reference is
    // released while that use is still in force.
    SessionRef found;
    void* block = nullptr;
    // A given connection is asked directly and its error is translated. Otherwise the session is
    // asked, or one found for the fabric if none was passed, and its error comes back
    // untranslated.
    if (connection != nullptr) {
        int rc = dscGetIEListNoCache(nullptr, &block, const_cast<Fabric_Connection_Impl_RPC*>(connection));
        if (rc != 0) return errTranslation(rc);
    } else {
        SessionMgr* mgr = use.manager();
        if (session == nullptr && mgr != nullptr) {
            found = fabricSession(*mgr, fabric);
            session = found.get();
        }
        if (session == nullptr) return -3;
        int rc = dscGetIEListNoCache(session->GetConxHandle(), &block, nullptr);
        if (rc != 0) return rc;
    }
    TnxListHead* head = static_cast<TnxListHead*>(block);
    int32_t count = head != nullptr && head->count > 0 ? head->count : 0;
    // One entry more than the element count leaves room for the empty entry that ends the list. A
    // null head or a negative count is treated as 0 and still gives a valid, empty list.
    OID_t* out = static_cast<OID_t*>(std::calloc(static_cast<size_t>(count) + 1, sizeof(OID_t)));
    if (out == nullptr) {
        freeMemoryObject(block);
        return -2;
    }
    DscIEElement const* el = count > 0 ? static_cast<DscIEElement const*>(head->elements) : nullptr;
    int used = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Only type 1 elements are kept, and used advances only when the conversion succeeds, so
        // the result has no gaps. With element types 1, 2, 1 the entries 0 and 1 are filled and
        // entry 2 ends the list.
        if (el[i].type != 1) continue;
        if (WWNtoOID(const_cast<unsigned char*>(el[i].name), 2, &out[used]) == 0) ++used;
    }
    // calloc already zeroed this entry, but a conversion that failed may have written into it.
    // Clearing it again guarantees the end mark.
    std::memset(&out[used], 0, sizeof(OID_t));
    // The elements lie behind this block, so it is released only after the loop has read them.
    freeMemoryObject(block);
    list = out;
    return 0;
}

void EventManager::handleFabricChange(OID_t const& fabric) {
    Traced t("EventManager::handleFabricChange");
    if (!libraryInitialized()) return;
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    if (!h) return;
    h->handleFabricChange(fabric);
    // Each pass removes at most one merged handler. With four handlers, two of them merged into
    // this one, the calls return false, false and true, and the loop ends. It also ends once fewer
    // than two handlers remain.
    while (handlerCount() >= 2)
        if (fabricMergerHandled(h.get(), fabric)) break;
}

// Returns true when there is nothing left to merge and false after taking one handler out, which
// tells the caller to try again.
bool EventManager::fabricMergerHandled(FabricHandler* keeper, OID_t const& fabric) {
    std::shared_ptr<FabricHandler> merged;
    std::set<std::string> keeperSwitches = keeper->registeredSwitches();
    {
        std::lock_guard<std::mutex> hold(handlerLock_);
        for (auto it = handlers_.begin(); it != handlers_.end(); ++it) {
            if ((*it)->handled(fabric) || it->get() == keeper) continue;
            OID_t other = (*it)->fabric();
            // The other fabric's identifier is rewritten as a switch identifier. If the keeper has
            // registered that switch, the other fabric has become part of this one.
            OID_t asSwitch = other;
            OIDUtil::createOID(&asSwitch, 2, &other);
            if (keeperSwitches.count(textOf(asSwitch)) == 0) continue;
            // The extra reference keeps the handler alive past the erase. The loop must stop right
            // after it, since erase invalidates the iterator.
            merged = *it;
            handlers_.erase(it);
            break;
        }
    }
    if (!merged) return true;
    zelt::whenTraced(Vstl_Eventing, [&] {
        LogManager::tracef(Vstl_Eventing, "Fabric %s merged into %s", textOf(merged->fabric()).c_str(),
                           textOf(fabric).c_str());
    });
    merged.reset();  // destroyed outside the set's lock: it waits for its heartbeat thread
    return false;
}

void EventManager::updateBeat(OID_t const& fabric, OID_t const& switchOID) {
    // Works on a copy of the set in three passes, from the strongest match to the weakest: the
    // fabric itself, then a handler that knows the switch, then one that reports the fabric as
    // segmented. Separate passes let an exact match late in the list win over a weaker one
    // earlier. At most one handler is updated.
    std::vector<std::shared_ptr<FabricHandler>> all = handlers();
    for (auto& h : all)
        if (h->handled(fabric)) {
            h->updateBeat();
            return;
        }
    std::string fabricText = textOf(fabric), switchText = textOf(switchOID);
    for (auto& h : all)
        if (h->hasSwitch(fabricText.c_str(), switchText.c_str())) {
            h->updateBeat();
            return;
        }
    for (auto& h : all)
        if (h->fabricSegmented(fabric)) {
            h->updateBeat();
            return;
        }
}

int EventManager::beatInterval(OID_t const& fabric) {
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    // -1 marks a fabric without a handler; the setter below ignores such a fabric.
    return h ? h->interval() : -1;
}

void EventManager::beatInterval(OID_t const& fabric, int seconds) {
    std::shared_ptr<FabricHandler> h = findHandler(fabric);
    if (h) h->interval(seconds);
}
