// The process-wide registry of reconnection listeners; the event manager
// registers its listener here. A listener is held once however often added.
#ifndef CONNECTION_RECONNECTION_MGR_H
#define CONNECTION_RECONNECTION_MGR_H

#include <mutex>
#include <set>

class Session;

class ReconnectionListener {
public:
    virtual ~ReconnectionListener();
    virtual void onEvent(Session* session, bool reconnected) = 0;
};

class Reconnection_Mgr {
public:
    static Reconnection_Mgr& instance();
    void addConnectionListener(ReconnectionListener* listener);
    void removeConnectionListener(ReconnectionListener* listener);
    size_t listenerCount();

private:
    Reconnection_Mgr() = default;
    std::mutex mutex_;
    std::set<ReconnectionListener*> listeners_;
};

#endif
