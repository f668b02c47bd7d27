// The least form of the process-wide managers of subsystems that are not
// built yet: what the library's start-up and shutdown need of them (create
// and dispose, and the event-callback registration the start-up makes).
// Each class moves to its own subsystem, with its real behaviour, when that
// subsystem is built; its entry here is then removed.
#ifndef ZELT_PENDINGMANAGERS_H
#define ZELT_PENDINGMANAGERS_H

#include <mutex>

struct API_eventInfoType;  // raw switch event record of the event receiver
typedef int API_eventTypeEnum;
typedef void (*RawEventCallback)(API_eventInfoType*);

class Session;

// Event management.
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
    int startEventServer(Session* session, struct OID_t const& fabric, class Fabric_Connection_Impl_RPC const* conn);
    // The fabric's switch connection was lost.
    void connectionLost(struct OID_t const& fabric, Session* session);
    int startedServers() const;
    int lostConnections() const;
    // Turns a fabric's event delivery for a session on (mask not 0) or off.
    void enableEventNotification(Session* session, struct OID_t const& fabric, unsigned short mask);

private:
    EventManager() = default;
    struct Entry {
        API_eventTypeEnum type;
        RawEventCallback cb;
    };
    mutable std::mutex mutex_;
    Entry entries_[32] = {};
    int count_ = 0;
    int started_ = 0;
    int lost_ = 0;
};

// Diagnostic events of the object model.
class DiagEventManager {
public:
    static DiagEventManager* instance();
    static void dispose();
    static bool exists();
    void enableService();
    void disableService();
    bool enabled() const { return enabled_; }
    void addEventCallBackFunc(API_eventInfoType* event);

private:
    DiagEventManager() = default;
    bool enabled_ = false;
};

// Zoning engine: the zone-change callback the start-up registers.
class ZoningUtil {
public:
    explicit ZoningUtil(Session* session) : session_(session) {}
    Session* getSession() const { return session_; }
    static void registerZoneEventCallback(API_eventTypeEnum type);
    // Drops the session's uncommitted zoning state after a transaction was
    // aborted by another party (least form: clears the session's zoning
    // transaction flags).
    void ZoneDBCleanupOnEventTransactionAbort(char const* fabricOID);

private:
    Session* session_;
};

// Threshold monitoring and configuration transfer.
class KtManager {
public:
    static void initKtMgr();
    static void dispose();
    static KtManager* instance();
};
class CfgManager {
public:
    static void initCfgMgr();
    static void dispose();
    static CfgManager* instance();
};

// Fabric services caches, security policies and performance monitors.
class FDMIManager {
public:
    void connectionLost(struct OID_t const& fabric);
    static FDMIManager* instance();
    static void dispose();
    static bool exists();
};
class FICONManager {
public:
    void connectionLost(struct OID_t const& fabric);
    static FICONManager* instance();
    static void dispose();
    static bool exists();
};
class SecureManager {
public:
    static SecureManager* instance();
    static void dispose();
};
class ZIRE_KVRAccessFactory {
public:
    static ZIRE_KVRAccessFactory* instance();
    static void KillInstance();
};

// Session opener and fabric discovery of this subsystem.
#include "zelt/FabricDiscoveryMgr.h"
#include "zelt/SessionUtil.h"

#endif
