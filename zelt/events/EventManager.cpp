#include "zelt/events/EventManager.h"

#include <cstring>

#include <orvane/orvapi.h>

#include "connection/InstanceHolder.h"
#include "switchcalls/EventReceiver.h"

namespace {
InstanceHolder<EventManager>& eventHolder() {
    static InstanceHolder<EventManager> h;
    return h;
}
}  // namespace

void EventManager::initEventMgr() { instance(); }

EventManager* EventManager::instance() {
    return eventHolder().create([] { return new EventManager(); });
}

bool EventManager::exists() { return eventHolder().get() != nullptr; }

void EventManager::dispose() {
    // The event receiver runs for the event manager: it stops with it.
    terminateEventServer();
    eventHolder().destroy();
}

void EventManager::registerRawEventCallback(API_eventTypeEnum type, RawEventCallback cb) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (int i = 0; i < count_; ++i)
        if (entries_[i].type == type && entries_[i].cb == cb) return;
    if (count_ < static_cast<int>(sizeof entries_ / sizeof entries_[0])) entries_[count_++] = {type, cb};
}

void EventManager::unregisterRawEventCallback(API_eventTypeEnum type, RawEventCallback cb) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (int i = 0; i < count_; ++i) {
        if (entries_[i].type == type && entries_[i].cb == cb) {
            entries_[i] = entries_[--count_];
            return;
        }
    }
}

void EventManager::enableEventNotification(Session*, OID_t const&, unsigned short) {}

namespace {
std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }
}  // namespace

int EventManager::startEventServer(Session*, OID_t const& fabric, Fabric_Connection_Impl_RPC const*) {
    std::lock_guard<std::mutex> hold(mutex_);
    ++started_;
    lastStarted_ = textOf(fabric);
    return 0;
}

void EventManager::stopEventServer(Session*, OID_t const& fabric) {
    std::lock_guard<std::mutex> hold(mutex_);
    ++stopped_;
    lastStopped_ = textOf(fabric);
}

int EventManager::stoppedServers() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return stopped_;
}

std::string EventManager::lastStartedFabric() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lastStarted_;
}

std::string EventManager::lastStoppedFabric() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lastStopped_;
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
