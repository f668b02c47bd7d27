// The process-wide notifier of RPC connection life events (created,
// destroyed, reconnected, lost) and the RPC layer's start-up and shut-down
// hooks.
//
// Locking: the notifier's lock guards only its set of listeners. A
// notification copies the set under the lock and calls the listeners after
// releasing it, on the raising thread. Lost and reconnected notifications are
// raised while the raising connection holds its own lock, so the notifier's
// lock is never held inside a connection's lock while a listener runs: a
// listener that takes a session's lock can therefore not deadlock against a
// thread that holds a session lock and raises a notification for another
// connection. A listener removed while a notification is under way is not
// called by it any more, and removeListener waits until a call into that
// listener running on another thread has returned.
#ifndef RPC_RPCCONNECTIONNOTIFIER_H
#define RPC_RPCCONNECTIONNOTIFIER_H

#include <condition_variable>
#include <map>
#include <mutex>
#include <set>

class Fabric_Connection_Impl_RPC;

class RPCConnectionListener {
public:
    virtual void connectionCreated(Fabric_Connection_Impl_RPC const* connection) = 0;
    virtual void connectionDestroyed(Fabric_Connection_Impl_RPC const* connection) = 0;
    virtual void connectionReconnected(Fabric_Connection_Impl_RPC const* connection) = 0;
    virtual void connectionLost(Fabric_Connection_Impl_RPC const* connection) = 0;

protected:
    ~RPCConnectionListener() = default;
};

// Orders listener pointers by address.
struct PRPCConnectionListener_CompareFunctor {
    bool operator()(RPCConnectionListener const* a, RPCConnectionListener const* b) const {
        return std::less<RPCConnectionListener const*>()(a, b);
    }
};

class RPCConnectionNotifier {
public:
    virtual ~RPCConnectionNotifier();

    virtual void clearAllListeners();
    // Inserts the listener; a listener already present is kept once.
    virtual void addListener(RPCConnectionListener* listener);
    // Removes the listener (nothing when absent) and waits until no other
    // thread is still calling it. Must not be called from inside a callback.
    virtual void removeListener(RPCConnectionListener* listener);
    virtual void notifyConnectionCreated(Fabric_Connection_Impl_RPC const* connection);
    virtual void notifyConnectionDestroyed(Fabric_Connection_Impl_RPC const* connection);
    virtual void notifyReconnected(Fabric_Connection_Impl_RPC const* connection);
    virtual void notifyConnectionLost(Fabric_Connection_Impl_RPC const* connection);

    // The one notifier, made on first use.
    static RPCConnectionNotifier* instance();

    // Number of listeners registered now.
    size_t listenerCount();

private:
    RPCConnectionNotifier() = default;
    RPCConnectionNotifier(RPCConnectionNotifier const&) = delete;
    RPCConnectionNotifier& operator=(RPCConnectionNotifier const&) = delete;

    enum Kind { Created, Destroyed, Reconnected, Lost };
    void notify(Kind kind, Fabric_Connection_Impl_RPC const* connection);

    std::mutex lock_;
    std::condition_variable idle_;
    std::set<RPCConnectionListener*, PRPCConnectionListener_CompareFunctor> listeners_;
    std::map<RPCConnectionListener*, int> running_;  // calls in progress, per listener
};

// Start-up and shut-down hooks of the RPC layer; they have nothing to do.
class RPCMgr {
public:
    static void initRPC() {}
    static void shutdownRPC() {}
};

#endif
