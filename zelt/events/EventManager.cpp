#include "zelt/events/EventManager.h"

#include <orvane/orvapi.h>

#include "connection/InstanceHolder.h"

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

void EventManager::dispose() { eventHolder().destroy(); }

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
