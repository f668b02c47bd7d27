// A connection listener for tests: records every notification in order, with
// an optional journal hook so that tests can interleave them with other
// events they log.
#ifndef TESTS_RPC_RECORDING_LISTENER_H
#define TESTS_RPC_RECORDING_LISTENER_H

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "rpc/RPCConnectionNotifier.h"

class RecordingListener : public RPCConnectionListener {
public:
    struct Event {
        std::string kind;
        Fabric_Connection_Impl_RPC const* connection;
    };

    RecordingListener() { RPCConnectionNotifier::instance()->addListener(this); }
    virtual ~RecordingListener() { RPCConnectionNotifier::instance()->removeListener(this); }

    void connectionCreated(Fabric_Connection_Impl_RPC const* c) override { add("created", c); }
    void connectionDestroyed(Fabric_Connection_Impl_RPC const* c) override { add("destroyed", c); }
    void connectionReconnected(Fabric_Connection_Impl_RPC const* c) override { add("reconnected", c); }
    void connectionLost(Fabric_Connection_Impl_RPC const* c) override { add("lost", c); }

    // The kinds of the events of one connection (all when null), in order.
    std::vector<std::string> kinds(Fabric_Connection_Impl_RPC const* only = nullptr) {
        std::lock_guard<std::mutex> hold(mu_);
        std::vector<std::string> out;
        for (auto const& e : events_)
            if (only == nullptr || e.connection == only) out.push_back(e.kind);
        return out;
    }
    void clear() {
        std::lock_guard<std::mutex> hold(mu_);
        events_.clear();
    }
    std::function<void(std::string const&)> onEvent;

private:
    void add(char const* kind, Fabric_Connection_Impl_RPC const* c) {
        {
            std::lock_guard<std::mutex> hold(mu_);
            events_.push_back({kind, c});
        }
        if (onEvent) onEvent(kind);
    }
    std::mutex mu_;
    std::vector<Event> events_;
};

#endif
