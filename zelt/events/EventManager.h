// Event management, in its least form: the raw event-callback registration
// the start-up makes, and records of the event servers started and stopped
// and of the connections lost, so that callers and tests can see them.
#ifndef ZELT_EVENTS_EVENTMANAGER_H
#define ZELT_EVENTS_EVENTMANAGER_H

#include <atomic>
#include <mutex>
#include <string>

struct API_eventInfoType;  // raw switch event record of the event receiver
typedef int API_eventTypeEnum;
typedef void (*RawEventCallback)(API_eventInfoType*);

class Session;
class Fabric_Connection_Impl_RPC;
struct OID_t;

class EventManager {
public:
    static void initEventMgr();
    static EventManager* instance();
    static void dispose();
    static bool exists();
    void registerRawEventCallback(API_eventTypeEnum type, RawEventCallback cb);
    void unregisterRawEventCallback(API_eventTypeEnum type, RawEventCallback cb);
    int callbackCount() const;
    // Starts the fabric's event server for a session (least form: records
    // the request and answers 0).
    int startEventServer(Session* session, OID_t const& fabric, Fabric_Connection_Impl_RPC const* conn);
    // Stops the fabric's event server for the host (least form: records the
    // request).
    void stopEventServer(Session* session, OID_t const& fabric);
    // The fabric's switch connection was lost.
    void connectionLost(OID_t const& fabric, Session* session);
    int startedServers() const;
    int stoppedServers() const;
    // Identifier text of the fabric of the last start and the last stop.
    std::string lastStartedFabric() const;
    std::string lastStoppedFabric() const;
    int lostConnections() const;
    // Turns a fabric's event delivery for a session on (mask not 0) or off.
    void enableEventNotification(Session* session, OID_t const& fabric, unsigned short mask);
    // Whether the managed fabric supports events (fabric discovery sets it).
    void eventSupported(bool supported) { supported_.store(supported); }
    bool isEventSupported() const { return supported_.load(); }

private:
    EventManager() = default;
    struct Entry {
        API_eventTypeEnum type;
        RawEventCallback cb;
    };
    mutable std::mutex mutex_;
    std::atomic<bool> supported_{false};
    Entry entries_[32] = {};
    int count_ = 0;
    int started_ = 0;
    int stopped_ = 0;
    std::string lastStarted_;
    std::string lastStopped_;
    int lost_ = 0;
};

#endif
