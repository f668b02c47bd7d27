#include "zelt/events/FabricHandler.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <new>

#include "foundation/LogManager.h"
#include "foundation/ObjID.h"
#include "foundation/sdd.h"
#include "rpc/CallDeadline.h"
#include "rpc/ConnectionException.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/EventReceiver.h"
#include "switchcalls/EventServerCalls.h"
#include "switchcalls/ThresholdCalls.h"
#include "zelt/events/EventSettings.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

bool defaultLive() { return InitializationMgr::isInitialized(); }
std::atomic<EventManager::HeartbeatMonitor::LiveCheck> g_live{&defaultLive};

bool live() { return g_live.load()(); }

void setOidText(OID_t& oid, std::string const& text) {
    std::memset(oid.oid, 0, sizeof oid.oid);
    std::strncpy(oid.oid, text.c_str(), sizeof oid.oid - 1);
}

}  // namespace

// ---- heartbeat monitor ---------------------------------------------------------------

void EventManager::HeartbeatMonitor::setLiveCheck(LiveCheck check) { g_live.store(check != nullptr ? check : &defaultLive); }

EventManager::HeartbeatMonitor::HeartbeatMonitor(HeartbeatOwner* owner, int interval)
    : owner_(owner), interval_(interval) {}

EventManager::HeartbeatMonitor::~HeartbeatMonitor() { dispose(); }

bool EventManager::HeartbeatMonitor::start() {
    std::unique_lock<std::mutex> hold(mutex_);
    try {
        thread_ = std::thread([this] { run(); });
    } catch (std::system_error const&) {
        return false;
    }
    wake_.wait(hold, [this] { return running_ || ended_; });
    return true;
}

long EventManager::HeartbeatMonitor::periodMillis() const {
    int setting = EventSettings::heartbeatPeriodMillis.get();
    if (setting > 0) return setting;
    return static_cast<long>(interval_.load()) * 1000;
}

void EventManager::HeartbeatMonitor::run() {
    std::unique_lock<std::mutex> hold(mutex_);
    running_ = true;
    wake_.notify_all();
    bool reported = false;
    for (;;) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(periodMillis());
        wake_.wait_until(hold, until, [this] { return disposed_; });
        if (disposed_ || !live()) break;
        ++missed_;
        int m = missed_;
        bool notify = monitoring_;
        hold.unlock();
        if (m > 0 && m % 9 == 0) {
            reported = true;
            owner_->heartFailure(true, notify);
        } else if (m > 9) {
            owner_->heartFailure(true, false);
        } else if (reported && m < 2) {
            reported = false;
            owner_->heartFailure(false, notify);
        }
        hold.lock();
    }
    running_ = false;
    ended_ = true;
    wake_.notify_all();
}

void EventManager::HeartbeatMonitor::dispose() {
    {
        std::lock_guard<std::mutex> hold(mutex_);
        disposed_ = true;
    }
    wake_.notify_all();
    if (!thread_.joinable()) return;
    if (thread_.get_id() == std::this_thread::get_id()) {
        thread_.detach();  // the loop ends when this call returns to it
        return;
    }
    thread_.join();
}

void EventManager::HeartbeatMonitor::updateBeat() {
    std::lock_guard<std::mutex> hold(mutex_);
    missed_ = 0;
}

void EventManager::HeartbeatMonitor::startMonitor() {
    std::lock_guard<std::mutex> hold(mutex_);
    monitoring_ = true;
}

void EventManager::HeartbeatMonitor::stopMonitor() {
    std::lock_guard<std::mutex> hold(mutex_);
    monitoring_ = false;
}

void EventManager::HeartbeatMonitor::incMissedCount() {
    std::lock_guard<std::mutex> hold(mutex_);
    ++missed_;
}

bool EventManager::HeartbeatMonitor::monitoring() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return monitoring_;
}

int EventManager::HeartbeatMonitor::missed() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return missed_;
}

// ---- fabric handler -------------------------------------------------------------------

EventManager::FabricHandler::FabricHandler(OID_t const& fabric, Fabric_Connection_Impl_RPC const* connection)
    : fabric_(fabric) {
    std::set<std::string> switches;
    if (switchesOf(fabric, nullptr, connection, switches)) {
        currentSwitches_ = switches;
        registeredSwitches_ = switches;
    }
}

EventManager::FabricHandler::~FabricHandler() {
    // The heartbeat thread ends first: its restart takes the operation lock,
    // which the stop below takes too.
    if (monitor_) monitor_->dispose();
    try {
        stopEventServer(nullptr);
    } catch (...) {
    }
}

bool EventManager::FabricHandler::switchesOf(OID_t const& fabric, Session* session,
                                             Fabric_Connection_Impl_RPC const* connection,
                                             std::set<std::string>& out) {
    EventManager* m = EventManager::instance();
    if (m == nullptr) return false;
    OID_t* list = nullptr;
    if (m->getSwitchList(session, fabric, list, connection) != 0 || list == nullptr) return false;
    out.clear();
    for (OID_t* s = list; strnlen(s->oid, sizeof s->oid) != 0; ++s) out.insert(textOf(*s));
    std::free(list);
    return true;
}

bool EventManager::FabricHandler::handled(OID_t const& fabric) const {
    std::lock_guard<std::mutex> hold(stateLock_);
    return strncmp(fabric_.oid, fabric.oid, sizeof fabric.oid) == 0;
}

OID_t EventManager::FabricHandler::fabric() const {
    std::lock_guard<std::mutex> hold(stateLock_);
    return fabric_;
}

bool EventManager::FabricHandler::hasSwitch(char const* switchOID) const {
    std::lock_guard<std::mutex> hold(stateLock_);
    return switchOID != nullptr && registeredSwitches_.count(switchOID) != 0;
}

bool EventManager::FabricHandler::hasSwitch(char const* fabricOID, char const* switchOID) {
    if (fabricOID == nullptr || switchOID == nullptr) return false;
    std::lock_guard<std::mutex> hold(stateLock_);
    if (currentSwitches_.count(switchOID) == 0) return false;
    setOidText(fabric_, fabricOID);
    return true;
}

bool EventManager::FabricHandler::fabricSegmented(OID_t const& fabric) {
    std::set<std::string> switches;
    if (!switchesOf(fabric, nullptr, nullptr, switches)) return false;
    std::lock_guard<std::mutex> hold(stateLock_);
    for (auto const& s : switches)
        if (currentSwitches_.count(s) != 0) {
            currentSwitches_ = switches;
            fabric_ = fabric;
            return true;
        }
    return false;
}

void EventManager::FabricHandler::handleFabricChange(OID_t const& fabric) {
    if (!live()) return;
    std::set<std::string> switches;
    if (!switchesOf(fabric, nullptr, nullptr, switches)) return;
    SessionMgr::BackgroundUse use;
    SessionMgr* mgr = use.manager();
    if (mgr == nullptr) return;
    // A reference, not the session's lock, is held across the switch calls.
    SessionRef session = mgr->AcquireSession(&fabric);
    if (!session || session->IsClosed()) return;
    std::set<std::string> known = registeredSwitches();
    for (auto const& s : switches) {
        if (known.count(s) != 0) continue;
        OID_t oid;
        std::memset(&oid, 0, sizeof oid);
        setOidText(oid, s);
        unsigned int type = 0;
        unsigned char wwn[8];
        if (OIDUtil::scanTypeAndWWN(oid.oid, sizeof oid.oid, &type, wwn) == 9)
            enableTcEvents(session->GetConxHandle(), wwn);  // its answer is not used
    }
    std::lock_guard<std::mutex> hold(stateLock_);
    registeredSwitches_ = switches;
    currentSwitches_ = switches;
}

bool EventManager::FabricHandler::shouldStartEventServer() const {
    return !serverStarted_.load() || failures_.load() > 0;
}

int EventManager::FabricHandler::waitForReceiver(API_socketAddrType& address) {
    // Up to the set number of requests with the set wait between two; each
    // wait ends as soon as the receiver listens.
    int requests = EventSettings::addressRequests.get();
    for (int i = 0; i < requests; ++i) {
        int wait = i + 1 < requests ? EventSettings::addressWaitMillis.get() : 0;
        if (waitEventServerAddr(&address, wait) == 0) return 0;
    }
    return -44;
}

int EventManager::FabricHandler::startEventServer(Session* session, int interval, unsigned short,
                                                 Fabric_Connection_Impl_RPC const* connection) {
    if (session == nullptr && shouldStartEventServer()) return -3;
    // A start with a connection comes from that connection's listeners (it
    // was made or reconnected) on the thread that holds it: that thread
    // waits for neither the session's lock (the connection names its handle)
    // nor the operation lock, which another thread may hold while it waits
    // for the connection. A start or stop under way then decides, and the
    // heartbeat restores eventing that stays lost. Otherwise what the session
    // gives is read before the operation lock (order: session, then
    // operation lock, then the switch's connection).
    _CONX_DESCRIPTOR* handle = nullptr;
    if (connection != nullptr)
        handle = connection->getConx_Descriptor();
    if (handle == nullptr && session != nullptr) handle = session->GetConxHandle();
    std::unique_lock<std::recursive_mutex> op(opLock_, std::defer_lock);
    if (connection == nullptr) {
        op.lock();
    } else if (!op.try_lock()) {
        LogManager::tracef(Vstl_Eventing, "Event server start left to the operation under way");
        return 0;
    }
    if (!shouldStartEventServer()) return 0;
    API_socketAddrType address;
    std::memset(&address, 0, sizeof address);
    if (waitForReceiver(address) != 0) {
        serverStarted_.store(false);
        return -44;
    }
    LogManager::tracef(Vstl_Eventing, "Event server info: address %u, port %d", address.addr,
                       static_cast<int>(address.port));
    serverStarted_.store(true);
    int rc = createEventServer(handle, &address, interval,
                               const_cast<Fabric_Connection_Impl_RPC*>(connection));
    if (rc != 0) {
        serverStarted_.store(false);
        LogManager::tracef(Vstl_Eventing, "Event server registration failed: %d", rc);
        return -44;
    }
    session->eventTurnedOn(true);
    if (!monitor_) {
        std::unique_ptr<HeartbeatMonitor> m;
        try {
            m.reset(new HeartbeatMonitor(this, interval));
        } catch (std::bad_alloc const&) {
            return -2;
        }
        if (!m->start()) return -211;
        monitor_ = std::move(m);
        monitorView_.store(monitor_.get());
    } else {
        monitor_->startMonitor();
    }
    return 0;
}

int EventManager::FabricHandler::getConxHandle(OID_t const& fabric, ConxHandleRef& handle) {
    SessionMgr::BackgroundUse use;
    SessionMgr* mgr = use.manager();
    ObjectRef object = mgr != nullptr ? mgr->FindObject(&fabric) : ObjectRef();
    if (!object) return -5;
    void* value = nullptr;
    if (!object->get("HDL", &value) || value == nullptr) return -12;
    // The handle lives as long as its session: a reference on the session
    // keeps it once the session's lock is released.
    Session* owner = object.session();
    owner->AddRef();
    handle = ConxHandleRef(SessionRef(owner), static_cast<_CONX_DESCRIPTOR*>(value));
    return 0;
}

int EventManager::FabricHandler::stopEventServer(Session* session) {
    // The handle is found before the operation lock is taken: finding it
    // takes the session's lock for a moment, never inside the operation lock.
    _CONX_DESCRIPTOR* handle = nullptr;
    ConxHandleRef held;  // keeps the handle's session while the handle is used
    int found = 0;
    if (serverStarted_.load()) {
        if (session != nullptr) {
            handle = session->GetConxHandle();
        } else {
            found = getConxHandle(fabric(), held);
            handle = held.get();
        }
    }
    std::lock_guard<std::recursive_mutex> op(opLock_);
    if (!serverStarted_.load()) {
        std::lock_guard<std::mutex> hold(stateLock_);
        mask_ = 0;
        return 0;
    }
    if (found != 0) return found;
    if (handle == nullptr) return -12;  // started meanwhile by a session without a handle
    API_socketAddrType address;
    std::memset(&address, 0, sizeof address);
    if (waitForReceiver(address) != 0) return -44;
    serverStarted_.store(false);
    // Threshold events stay enabled on the switches of other fabrics: only
    // this fabric's switches are switched off before the removal.
    std::set<std::string> own = registeredSwitches();
    for (auto const& s : currentSwitches()) own.insert(s);
    for (auto const& s : own) {
        unsigned int type = 0;
        unsigned char wwn[8];
        if (OIDUtil::scanTypeAndWWN(s.c_str(), s.size(), &type, wwn) == 9 && isKtEventEnabled(wwn))
            disableKtEvents(handle, wwn);
    }
    int rc = removeEventServer(handle, &address);
    if (monitor_) monitor_->stopMonitor();
    {
        std::lock_guard<std::mutex> hold(stateLock_);
        mask_ = 0;
    }
    return rc == 0 ? 0 : -44;
}

void EventManager::FabricHandler::restartEventServer() {
    if (!live()) return;
    // The probe and the re-registration spend one budget for the proxy, as
    // an exported call's requests do.
    CallDeadline::Scope deadline;
    SessionMgr::BackgroundUse use;
    SessionMgr* mgr = use.manager();
    if (mgr == nullptr) return;
    // A reference keeps the session and its handle; no session lock is held
    // across the probe and the registration, which call the switch.
    OID_t key = fabric();
    SessionRef session = mgr->AcquireSession(&key);
    if (!session || session->IsClosed()) return;
    _CONX_DESCRIPTOR* handle = session->GetConxHandle();
    // The probe takes the primary connection only when no call holds it: a
    // call that holds it finds out itself whether the switch still answers,
    // and the heartbeat never waits for it (nor holds the operation lock,
    // which a registration takes before it borrows a connection).
    try {
        Fabric_Connection_Impl_RPC* conn = ConxUtil::tryPrimaryRPCConn(handle);
        if (conn != nullptr) {
            struct Return {
                Fabric_Connection_Impl_RPC* conn;
                _CONX_DESCRIPTOR* handle;
                ~Return() { ConxUtil::returnRPCConn(conn, handle); }
            } giveBack{conn, handle};
            conn->checkConnection();
        }
    } catch (ConnectionException const&) {
        return;
    }
    if (failures_.load() > 1) startEventServer(session.get(), HEARTBEAT_INTERVAL, 1, nullptr);
}

// Made on a thread that holds the lost connection (inside its call's
// retries): it waits for no lock that a thread waiting for that connection
// may hold, the operation lock included. The flags are atomic and the
// monitor has a lock of its own.
int EventManager::FabricHandler::connectionLost(Session* session) {
    if (serverStarted_.exchange(false)) {
        if (HeartbeatMonitor* m = monitorView_.load()) m->stopMonitor();
    }
    if (session != nullptr) session->eventTurnedOn(false);
    return 0;
}

int EventManager::FabricHandler::enableEventNotification(Session* session, unsigned short mask) {
    if (shouldStartEventServer()) {
        int rc = startEventServer(session, HEARTBEAT_INTERVAL, 1, nullptr);
        if (rc != 0) return rc;
    }
    std::lock_guard<std::mutex> hold(stateLock_);
    notification_ = true;
    mask_ = mask;
    return 0;
}

int EventManager::FabricHandler::disableEventNotification() {
    std::lock_guard<std::mutex> hold(stateLock_);
    notification_ = false;
    mask_ = 0;
    return 0;
}

void EventManager::FabricHandler::restoreNotification(bool on, unsigned short mask) {
    std::lock_guard<std::mutex> hold(stateLock_);
    notification_ = on;
    mask_ = mask;
}

bool EventManager::FabricHandler::notificationEnabled() const {
    std::lock_guard<std::mutex> hold(stateLock_);
    return notification_;
}

unsigned short EventManager::FabricHandler::eventMask() const {
    std::lock_guard<std::mutex> hold(stateLock_);
    return mask_;
}

void EventManager::FabricHandler::heartFailure(bool failing, bool notify) {
    if (!live()) return;
    if (failing)
        failures_.fetch_add(1);
    else
        failures_.store(0);
    EventManager* m = EventManager::instance();
    if (m != nullptr && notify && notificationEnabled()) {
        EventMessage_t record;
        OID_t none[1];
        std::memset(&record, 0, sizeof record);
        std::memset(none, 0, sizeof none);
        record.code = ORV_EVENT_HEART;
        record.subtype = -1;
        EventManager::getTimeInfo(static_cast<long>(std::time(nullptr)), record.date, record.time, false);
        record.fabricOID = fabric();
        char const* text = failing ? "API: proxy switch heart failure" : "API: proxy switch heart healthy";
        std::strncpy(record.details.text, text, sizeof record.details.text - 1);
        record.details.length = static_cast<uint32_t>(std::strlen(text));
        record.affectedObjects = none;
        m->eventCallback(&record);
    }
    if (failures_.load() > 0) restartEventServer();
}

void EventManager::FabricHandler::updateBeat() {
    HeartbeatMonitor* m = monitorView_.load();
    if (m != nullptr && m->monitoring()) m->updateBeat();
}

int EventManager::FabricHandler::interval() const {
    HeartbeatMonitor* m = monitorView_.load();
    return m != nullptr ? m->interval() : -1;
}

void EventManager::FabricHandler::interval(int seconds) {
    HeartbeatMonitor* m = monitorView_.load();
    if (m != nullptr) m->interval(seconds);
}

std::string EventManager::FabricHandler::registeringProxy() const {
    std::lock_guard<std::mutex> hold(stateLock_);
    return registeringProxy_;
}

void EventManager::FabricHandler::registeringProxy(std::string const& proxy) {
    std::lock_guard<std::mutex> hold(stateLock_);
    registeringProxy_ = proxy.substr(0, 47);
}

std::set<std::string> EventManager::FabricHandler::registeredSwitches() const {
    std::lock_guard<std::mutex> hold(stateLock_);
    return registeredSwitches_;
}

std::set<std::string> EventManager::FabricHandler::currentSwitches() const {
    std::lock_guard<std::mutex> hold(stateLock_);
    return currentSwitches_;
}
