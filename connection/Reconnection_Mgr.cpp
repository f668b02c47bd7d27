/*
 * Keeps listener pointers in a set behind one mutex: adding null or a pointer already held changes
 * nothing, and the set never deletes a listener, so its owner should remove it before destroying
 * it.
 */
#include "connection/Reconnection_Mgr.h"

ReconnectionListener::~ReconnectionListener() = default;

Reconnection_Mgr& Reconnection_Mgr::instance() {
    static Reconnection_Mgr mgr;
    return mgr;
}

void Reconnection_Mgr::addConnectionListener(ReconnectionListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::mutex> hold(mutex_);
    listeners_.insert(listener);
}

void Reconnection_Mgr::removeConnectionListener(ReconnectionListener* listener) {
    std::lock_guard<std::mutex> hold(mutex_);
    listeners_.erase(listener);
}

size_t Reconnection_Mgr::listenerCount() {
    std::lock_guard<std::mutex> hold(mutex_);
    return listeners_.size();
}
