// The event manager's record of one fabric: registers the host's event
// receiver with the fabric's proxy switch and removes it, keeps the fabric's
// event mask and notification flag, owns the fabric's heartbeat monitor,
// reports heart failure and recovery as events and tries to restore eventing
// while the heart fails, and follows the fabric when it changes (new
// switches, a new fabric name, fabrics that merge into it).
//
// Start, stop and restart of one handler are serialised by its operation
// lock; no session lock is held around it (what a session gives, its
// connection handle, is read before it, with a reference on the session).
// The fields are guarded by a state lock held only briefly.
#ifndef ZELT_EVENTS_FABRICHANDLER_H
#define ZELT_EVENTS_FABRICHANDLER_H

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"  // API_socketAddrType
#include "zelt/events/EventManager.h"
#include "zelt/session/Session.h"

// What a heartbeat monitor tells its owner at the end of a period.
class HeartbeatOwner {
public:
    virtual ~HeartbeatOwner() = default;
    virtual void heartFailure(bool failing, bool notify) = 0;
};

// Counts the periods that pass without a heartbeat: every 9th reports heart
// failure with notify (while monitoring), the others above 9 without; the
// first period after a beat that follows a reported failure reports recovery.
class EventManager::HeartbeatMonitor {
public:
    HeartbeatMonitor(HeartbeatOwner* owner, int interval);
    ~HeartbeatMonitor();  // dispose()
    // Starts the thread and returns once it runs: false when it cannot start.
    bool start();
    // Ends the thread: wakes it and waits until its loop has ended (at once
    // when called on the monitor's own thread or when it never ran).
    void dispose();
    void updateBeat();
    void startMonitor();
    void stopMonitor();
    void incMissedCount();
    int interval() const { return interval_.load(); }
    void interval(int seconds) { interval_.store(seconds); }
    bool monitoring() const;
    int missed() const;
    // Whether the loop goes on (default: the library is initialised); tests
    // replace it to run a monitor on its own.
    typedef bool (*LiveCheck)();
    static void setLiveCheck(LiveCheck check);

private:
    void run();
    long periodMillis() const;
    HeartbeatOwner* owner_;
    std::atomic<int> interval_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    int missed_ = 0;
    bool monitoring_ = true;
    bool running_ = false;
    bool disposed_ = false;
    bool ended_ = false;
    std::thread thread_;
};

class EventManager::FabricHandler : public HeartbeatOwner {
public:
    FabricHandler(OID_t const& fabric, Fabric_Connection_Impl_RPC const* connection);
    ~FabricHandler() override;

    bool handled(OID_t const& fabric) const;
    bool hasSwitch(char const* switchOID) const;
    // The switch is one of the current switches: the handler takes over the
    // fabric identifier text.
    bool hasSwitch(char const* fabricOID, char const* switchOID);
    bool fabricSegmented(OID_t const& fabric);
    void handleFabricChange(OID_t const& fabric);

    int startEventServer(Session* session, int interval, unsigned short mask,
                         Fabric_Connection_Impl_RPC const* connection);
    int stopEventServer(Session* session);
    void restartEventServer();
    int connectionLost(Session* session);
    bool shouldStartEventServer() const;
    bool serverStarted() const { return serverStarted_.load(); }

    int enableEventNotification(Session* session, unsigned short mask);
    int disableEventNotification();
    // Puts back a notification state (after a re-registration).
    void restoreNotification(bool on, unsigned short mask);
    bool notificationEnabled() const;
    unsigned short eventMask() const;

    void heartFailure(bool failing, bool notify) override;
    int heartFailures() const { return failures_.load(); }
    // The connection handle of the fabric's session, held with its session:
    // 0, -5 (no such fabric object) or -12 (no handle).
    static int getConxHandle(OID_t const& fabric, ConxHandleRef& handle);

    void updateBeat();
    int interval() const;
    void interval(int seconds);

    OID_t fabric() const;
    std::string registeringProxy() const;
    void registeringProxy(std::string const& proxy);
    std::set<std::string> registeredSwitches() const;
    std::set<std::string> currentSwitches() const;

private:
    // The fabric's switches as identifier texts; false when they cannot be had.
    bool switchesOf(OID_t const& fabric, Session* session, Fabric_Connection_Impl_RPC const* connection,
                    std::set<std::string>& out);
    int waitForReceiver(API_socketAddrType& address);

    mutable std::mutex stateLock_;
    OID_t fabric_;
    std::string registeringProxy_;
    std::atomic<bool> serverStarted_{false};
    bool notification_ = false;
    unsigned short mask_ = 0;
    std::set<std::string> currentSwitches_;
    std::set<std::string> registeredSwitches_;
    std::atomic<int> failures_{0};
    // Serialises the registrations, removals and restarts of the fabric's
    // event receiver, which borrow the session's connection while they hold
    // it: taken after the session's lock (never while holding it across a
    // wait) and before the connection. A thread that holds a connection (its
    // failure and reconnection announcements) never waits for it.
    std::recursive_mutex opLock_;
    std::unique_ptr<HeartbeatMonitor> monitor_;  // made by the first registration, under opLock_
    std::atomic<HeartbeatMonitor*> monitorView_{nullptr};
};

#endif
