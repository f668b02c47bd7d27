#include "rpc/RPCConnectionNotifier.h"

#include <vector>

namespace {
// Depth of notifications running on this thread: removeListener from inside
// a callback must not wait for itself.
thread_local int t_notifyDepth = 0;
}  // namespace

RPCConnectionNotifier::~RPCConnectionNotifier() = default;

RPCConnectionNotifier* RPCConnectionNotifier::instance() {
    static RPCConnectionNotifier notifier;
    return &notifier;
}

void RPCConnectionNotifier::clearAllListeners() {
    std::lock_guard<std::mutex> hold(lock_);
    listeners_.clear();
}

void RPCConnectionNotifier::addListener(RPCConnectionListener* listener) {
    if (listener == nullptr) return;
    std::lock_guard<std::mutex> hold(lock_);
    listeners_.insert(listener);
}

void RPCConnectionNotifier::removeListener(RPCConnectionListener* listener) {
    std::unique_lock<std::mutex> hold(lock_);
    listeners_.erase(listener);
    // A notification on another thread may be inside this listener right now;
    // wait until it has left. From inside a callback there is nothing to wait
    // for that could finish.
    if (t_notifyDepth > 0) return;
    idle_.wait(hold, [&] { return running_.find(listener) == running_.end(); });
}

size_t RPCConnectionNotifier::listenerCount() {
    std::lock_guard<std::mutex> hold(lock_);
    return listeners_.size();
}

void RPCConnectionNotifier::notify(Kind kind, Fabric_Connection_Impl_RPC const* connection) {
    std::vector<RPCConnectionListener*> snapshot;
    {
        std::lock_guard<std::mutex> hold(lock_);
        if (listeners_.empty()) return;
        snapshot.assign(listeners_.begin(), listeners_.end());
    }
    ++t_notifyDepth;
    struct Depth {
        ~Depth() { --t_notifyDepth; }
    } depth;
    for (RPCConnectionListener* l : snapshot) {
        {
            // Skip a listener removed since the copy was taken.
            std::lock_guard<std::mutex> hold(lock_);
            if (listeners_.find(l) == listeners_.end()) continue;
            ++running_[l];
        }
        struct Leave {
            RPCConnectionNotifier* n;
            RPCConnectionListener* l;
            ~Leave() {
                std::lock_guard<std::mutex> hold(n->lock_);
                auto it = n->running_.find(l);
                if (it != n->running_.end() && --it->second == 0) n->running_.erase(it);
                n->idle_.notify_all();
            }
        } leave{this, l};
        switch (kind) {
            case Created: l->connectionCreated(connection); break;
            case Destroyed: l->connectionDestroyed(connection); break;
            case Reconnected: l->connectionReconnected(connection); break;
            case Lost: l->connectionLost(connection); break;
        }
    }
}

void RPCConnectionNotifier::notifyConnectionCreated(Fabric_Connection_Impl_RPC const* c) { notify(Created, c); }
void RPCConnectionNotifier::notifyConnectionDestroyed(Fabric_Connection_Impl_RPC const* c) { notify(Destroyed, c); }
void RPCConnectionNotifier::notifyReconnected(Fabric_Connection_Impl_RPC const* c) { notify(Reconnected, c); }
void RPCConnectionNotifier::notifyConnectionLost(Fabric_Connection_Impl_RPC const* c) { notify(Lost, c); }
