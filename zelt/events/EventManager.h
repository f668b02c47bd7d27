// Event management: the process-wide event manager. It starts eventing per
// fabric (registering the host's event receiver with the fabric's proxy
// switch and watching its heartbeat), turns raw switch events into numbered
// event records through a fixed code table, keeps the records in a bounded
// queue for pollers (GetEvents) and delivers them to in-process callbacks and
// socket clients (as XML text); in-library listeners get the raw events of
// the types they asked for, whatever the fabric's notification state.
//
// Threads: one event-waiting thread runs the host's event receiver; two
// delivery threads (records, raw events) call the clients; every fabric
// handler has one heartbeat thread. The machinery starts with the first
// start of eventing for any fabric and ends when the manager is disposed.
//
// Ownership of records: the queue owns what it holds; a record GetEvents
// hands out is the caller's; the record delivery thread works on a copy of
// its own, so a record stays valid for the clients even when a poller takes
// it or the queue drops it.
#ifndef ZELT_EVENTS_EVENTMANAGER_H
#define ZELT_EVENTS_EVENTMANAGER_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "switchcalls/RawEventInfo.h"
#include "zelt/events/EventBacklog.h"

class Session;
class Fabric_Connection_Impl_RPC;
class CVstlClientSocket;
class ReconnectionListenerImpl;
class RPCConnectionListenerImpl;
struct _CONX_DESCRIPTOR;

class EventManager {
public:
    typedef void (*ClientCallback)(EventMessage_t*);

    static const int QUEUE_CAPACITY = 100;
    static const int HEARTBEAT_INTERVAL = 10;  // seconds announced to the switches

    // ---- lifecycle ---------------------------------------------------------
    // Makes a new manager (the library's start-up, once per initialisation).
    static void initEventMgr();
    // The manager, null outside the library's initialised life.
    static EventManager* instance();
    // Destroys the manager: removes its connection listeners, ends the
    // receiver, the delivery threads and every fabric handler.
    static void dispose();
    static bool exists();
    // Set when a fabric whose object-model level supports events is prepared.
    void eventSupported(bool on) { support_.store(on); }
    bool isEventSupported() const { return support_.load(); }
    // The machinery (queue and threads) runs.
    bool IsServerStarted() const { return started_.load(); }
    // Called before each step of building the machinery with its number (1
    // the queue, 2 the record delivery thread, 3 the raw delivery thread, 4
    // the event-waiting thread); fault-injection tests make a step fail by
    // throwing std::bad_alloc or std::system_error from it. Null removes it.
    typedef void (*StartStepHook)(int step);
    static void setStartStepHook(StartStepHook hook);

    // ---- records ------------------------------------------------------------
    // The central handler of every raw switch event (the event-waiting thread).
    void eventCallback(API_eventInfoType* event);
    // The receiver is reading a switch's data: the record delivery thread is
    // woken ahead of the record (EventDeliverThread::expect), and the
    // round's records after its first are handed over together when the
    // round ends (eventArrived).
    void eventArriving();
    void eventArrived();
    // Queues and delivers a copy of a record made elsewhere in the library
    // with a new id; the caller keeps its record.
    void eventCallback(EventMessage_t* record);
    // Fills code, subtype and details from the code table; false rejects.
    static bool getEventCodeAndDescription(API_eventInfoType* event, EventMessage_t* record);
    // The affected objects of the event's family (and the threshold record
    // behind an array of 'slots' entries); false when an identifier cannot
    // be formed or the type belongs to no family.
    static bool buildAffectedObjects(API_eventInfoType* event, EventMessage_t* record, size_t slots);
    // Entries of the affected-object array of a record made from the event
    // (closing entry included); 0 for types of no family.
    static size_t affectedObjectSlots(API_eventInfoType const* event);
    // Conversions of threshold values into the API's codes.
    static int32_t toApiClass(int32_t switchClass);
    static int32_t toApiArea(int32_t switchClass, int32_t area);
    static int32_t toApiEventType(int32_t rawType);
    static int32_t toApiState(int32_t state);
    static void fillKtObjectAttributes(OID_t const& switchOID, ObjTypeThresholdEvent* record,
                                       API_eventInfoType* event);
    // Time texts: "09:05:03 01/02/2004"; "01/02/2004" and "09:05:03".
    static bool getTime(long t, struct tm* out, bool utc);
    static void getTimeInfo(long t, String_t& out, bool utc);
    static void getTimeInfo(long t, String_t& date, String_t& time, bool utc);
    bool eventNotificationEnabled(OID_t const& fabric);
    static bool isZeroWwn(unsigned char const* wwn);

    // ---- queue --------------------------------------------------------------
    // 0, -3 (null out), -2, -44 (no queue yet), -98 (library not initialised).
    int getEvents(unsigned int first, unsigned int last, int max, EventMessage_t*** out);

    // ---- clients ---------------------------------------------------------------
    void registerRawEventCallback(API_eventTypeEnum type, RawEventCallback callback);
    void unregisterRawEventCallback(API_eventTypeEnum type, RawEventCallback callback);
    // 0; -3 for null, -2 without memory (nothing registered).
    int registerCallback(ClientCallback callback);
    // Connects to the client first: 0; -4 when the connection fails (nothing
    // changes), -3 for a null host, -2.
    int registerCallback(char const* host, int port, bool stream, long lease);
    // Removes every callback and socket client: 0. It returns once a
    // delivery to them in progress on another thread has ended, so nothing
    // reaches a removed client afterwards; called from inside a callback it
    // returns at once and takes effect when the callback returns. Given
    // 'later', the wait for the delivery is left to the caller
    // (DeliveryWait::wait), e.g. after it has left the library's guard.
    class DeliveryWait;
    int unregisterCallback(DeliveryWait* later = nullptr);
    size_t callbackCount();       // client callbacks
    size_t socketClientCount();   // socket clients still served
    size_t rawCallbackCount();    // raw listeners of all types
    bool hasRawListener(API_eventTypeEnum type);  // a raw listener of the type is registered
    // Events dropped because a consumer's backlog was full: of the client
    // callbacks, of the raw listeners, of the socket clients registered now.
    uint64_t callbackDrops();
    uint64_t rawDrops();
    uint64_t socketClientDrops();

    // ---- XML ------------------------------------------------------------------
    // The record's XML text; Host and Port only with a host and a port above 0.
    static void getXmlEventString(EventMessage_t const* record, std::string& out, char const* host, int port);

    // ---- eventing per fabric --------------------------------------------------
    int startEventServer(Session* session, OID_t const& fabric, Fabric_Connection_Impl_RPC const* connection);
    int startEventServer(Session* session, OID_t const& fabric, int interval, unsigned short mask,
                         Fabric_Connection_Impl_RPC const* connection);
    int stopEventServer(Session* session, OID_t const& fabric);
    int connectionLost(OID_t const& fabric, Session* session);
    // The fabric handler's event mask; 0 without a handler.
    unsigned short eventServerStarted(OID_t const& fabric);
    // Mask 0 turns notification off; a mask with bit 0 or 1 turns it on (bit
    // 1 also enables the threshold events of every switch of the fabric).
    int enableEventNotification(Session* session, OID_t const& fabric, unsigned short mask);
    int enableKestruneEvent(Session* session, OID_t const& fabric);
    int disableKestruneEvent(Session* session, OID_t const& fabric);
    int enableKestruneEvents(Session* session, OID_t* switches);
    int disableKestruneEvents(Session* session, OID_t* switches);
    // The switch identifiers of the fabric (malloc'd, freed by the caller with
    // free), ended by an entry with an empty text.
    int getSwitchList(Session* session, OID_t const& fabric, OID_t*& list,
                      Fabric_Connection_Impl_RPC const* connection);
    void handleFabricChange(OID_t const& fabric);
    void updateBeat(OID_t const& fabric, OID_t const& switchOID);
    int beatInterval(OID_t const& fabric);
    void beatInterval(OID_t const& fabric, int seconds);
    size_t handlerCount();

    // Calls of the three-argument start, of stopEventServer and of
    // connectionLost seen, and the fabrics of the last start and stop
    // (diagnosis).
    int startedServers() const { return startCalls_.load(); }
    int stoppedServers() const { return stopCalls_.load(); }
    int lostConnections() const { return lostCalls_.load(); }
    std::string lastStartedFabric();
    std::string lastStoppedFabric();

    class FabricHandler;
    class HeartbeatMonitor;
    class EventQueue;
    class EventDeliverThread;
    class LeaseTimeHandler;
    struct DeliveryState;

    ~EventManager();  // through dispose()

private:
    EventManager();
    EventManager(EventManager const&) = delete;
    EventManager& operator=(EventManager const&) = delete;

    int init();
    void cleanUp();
    std::shared_ptr<FabricHandler> findHandler(OID_t const& fabric);
    std::vector<std::shared_ptr<FabricHandler>> handlers();
    bool fabricMergerHandled(FabricHandler* keeper, OID_t const& fabric);
    uint32_t nextId() { return nextEventId_.fetch_add(1); }
    void queueAndDeliver(EventMessage_t* record);

    std::mutex clientLock_;  // the two client sets
    std::atomic<uint64_t> removals_{0};  // removals of clients so far (changed under clientLock_)
    std::set<ClientCallback> clientFunctions_;
    // The callbacks in clientFunctions_'s order, replaced whole at each
    // change (under clientLock_): a delivery takes the list it meets.
    std::shared_ptr<std::vector<ClientCallback> const> functionList_;
    void clientFunctionsChanged();
    std::map<std::pair<std::string, int>, std::shared_ptr<LeaseTimeHandler>> socketClients_;
    std::mutex rawLock_;  // the raw-callback map
    std::map<API_eventTypeEnum, std::set<RawEventCallback>> rawCallbacks_;
    std::mutex handlerLock_;  // the handler set (never held while one is destroyed)
    std::vector<std::shared_ptr<FabricHandler>> handlers_;
    std::mutex initLock_;  // start of the machinery
    std::atomic<bool> started_{false};
    std::atomic<bool> support_{false};
    std::atomic<uint32_t> nextEventId_{1};
    std::unique_ptr<EventQueue> queue_;
    std::unique_ptr<EventDeliverThread> recordThread_;
    std::unique_ptr<EventDeliverThread> rawThread_;
    std::thread waitingThread_;
    std::atomic<bool> waitingDone_{false};
    std::mutex listenerLock_;
    ReconnectionListenerImpl* reconnectionListener_ = nullptr;
    RPCConnectionListenerImpl* connectionListener_ = nullptr;
    std::atomic<int> startCalls_{0};
    std::atomic<int> stopCalls_{0};
    std::atomic<int> lostCalls_{0};
    std::mutex lastLock_;
    std::string lastStarted_, lastStopped_;
};

// Hands a raw event to the manager's central handler (the receiver loop's
// callback).
void triggerEventCallback(API_eventInfoType* event);
// The receiver loop's notices that a switch's data is being read, and that
// the round that read it has ended.
void triggerEventArriving();
void triggerEventArrived();

// The bounded FIFO of records (oldest first) that pollers take from.
class EventManager::EventQueue {
public:
    explicit EventQueue(int capacity);
    ~EventQueue();  // frees every record held
    // Takes the record over; beyond the capacity the oldest is freed.
    void addEvent(EventMessage_t* record);
    // 0, -2, -44 (empty while the manager's machinery is not running).
    int getEvents(unsigned int first, unsigned int last, int max, EventMessage_t*** out, bool managerStarted);
    size_t size();

private:
    int capacity_;
    std::mutex mutex_;
    std::deque<EventMessage_t*> fifo_;
};

// A delivery thread: records to client callbacks and socket clients, or raw
// events to the raw listeners of their type. Producers only append to the
// pending list (bounded: EventBacklog); the thread takes the entries out one
// by one, copies the client lists under the registry lock and calls the
// clients without any lock held, so clients may (un)register from a callback.
// Socket clients only get the record queued: each sends on a thread of its
// own, so a slow one holds up neither the callbacks nor the others.
//
// What the thread works on (its pending list, its stop flag, the number of
// the pass in progress) lives in a DeliveryState it shares: a callback that
// shuts the library down disposes the thread from the thread itself, which
// is then detached and, once the callback returns, touches nothing but that
// state before it ends.
class EventManager::EventDeliverThread {
public:
    EventDeliverThread(EventManager* owner, bool raw);
    ~EventDeliverThread();  // dispose(); pending entries are freed undelivered
    void start();
    // A copy of the record is delivered (the caller keeps its record).
    void deliverEvent(EventMessage_t const* record);
    // A copy of the record for deliverCopy (null without memory): most come
    // from blocks the thread has delivered before, so that making a copy
    // and releasing it after its delivery on the other thread takes nothing
    // of the heap.
    EventMessage_t* copyOf(EventMessage_t const* record);
    // Delivers a copy made by copyOf and releases it after.
    void deliverCopy(EventMessage_t* copy);
    // A receiving round begins on the calling thread (an event is being
    // read): an idle thread is woken now, so that it runs by the time the
    // entry is appended. Waking a sleeping thread takes tens of microseconds
    // where an idle processor must be woken first, about as long as reading
    // and decoding the event; a thread woken so that finds nothing waits
    // again. The round's first entry wakes the thread if it sleeps (that
    // event's latency); later ones are left for endRound, which wakes it for
    // those it has not taken yet. A round that begins right after one that
    // carried events ended is part of a run of events: none of its entries
    // wakes the thread before its end, and it is not woken ahead. So a run
    // of events read together costs the thread a wake-up per round, not one
    // per event.
    void expect();
    void endRound();
    // A copy of the raw record (its WWN list not copied) is delivered.
    void deliverEvent(API_eventInfoType const* event);
    // Stops the thread and waits for it to end; on the thread itself (a
    // callback that shuts the library down) it detaches it instead.
    void dispose();
    // Records the delivery in progress on another thread (none on this one)
    // in 'wait'.
    void passInProgress(DeliveryWait& wait);
    uint64_t drops();

private:
    static void run(std::shared_ptr<DeliveryState> state, EventManager* owner, bool raw);
    // False when the thread was stopped meanwhile (the owner may be gone).
    static bool deliver(DeliveryState& state, EventManager* owner, EventMessage_t* record);
    static bool deliver(DeliveryState& state, EventManager* owner, API_eventInfoType* event);
    void append(EventMessage_t* record, API_eventInfoType* event);
    std::shared_ptr<DeliveryState> state_;
    EventManager* owner_;
    bool raw_;
    std::thread thread_;
};

// The wait for a delivery pass of a delivery thread to end (see
// unregisterCallback); it keeps the thread's state alive, not the manager.
class EventManager::DeliveryWait {
public:
    // Returns once the recorded pass has ended (at once when none was).
    void wait();

private:
    friend class EventManager::EventDeliverThread;
    std::shared_ptr<DeliveryState> state_;
    uint64_t pass_ = 0;
};

// One socket client: the library connects to the client's host and port at
// registration and sends each event as XML text from a sender thread of the
// client's own, which takes the records from the client's backlog (bounded:
// a client too slow to keep up loses its oldest events). A failed send is
// retried once on a new connection; after that the client is given up and
// the record delivery thread drops it from the registry.
class EventManager::LeaseTimeHandler {
public:
    LeaseTimeHandler(char const* host, int port, bool stream, long lease);
    ~LeaseTimeHandler();  // stop(); closes the connection
    bool connectSocket();
    // Starts the sender thread; false when it cannot be started.
    bool start();
    // Ends the sender thread: a send in progress is cut off, queued records
    // are dropped; returns when the thread has ended.
    void stop();
    std::string ipAddress() const { return host_; }
    int portId() const { return port_; }
    long lease() const { return lease_; }
    // Queues the record for the sender thread.
    void enqueue(std::shared_ptr<EventMessage_t const> const& record);
    // Given up after a send that failed on a new connection too.
    bool failed() const { return failed_.load(); }
    uint64_t drops();
    // Sends the record now: false when it could not be sent even on a new
    // connection (or the client is being stopped).
    bool eventCallback(EventMessage_t const* record);

private:
    void run();
    // Replaces the connection (under socketLock_): false when stopping.
    bool reconnect();
    std::string host_;
    int port_;
    bool stream_;
    long lease_;
    char localHost_[256];
    std::mutex queueLock_;  // backlog and stop flag
    std::condition_variable work_;
    EventBacklog<std::shared_ptr<EventMessage_t const>> backlog_;
    bool stopping_ = false;
    std::mutex socketLock_;  // replacing the connection against cutting it off
    std::unique_ptr<CVstlClientSocket> socket_;
    bool connected_ = false;
    std::atomic<bool> cut_{false};
    std::atomic<bool> failed_{false};
    std::thread thread_;
};

// Copies of records in one block each (the affected objects and the
// threshold record follow the fixed fields): made with orvLibMemAlloc when
// 'forCaller', else with the heap (freed with freeRecordCopy).
EventMessage_t* copyEventRecord(EventMessage_t const* source, bool withThreshold, bool forCaller);
void freeRecordCopy(EventMessage_t* record);
// The bytes such a copy takes (0 for a null record or one beyond any block's
// size), and the copy made in a block of that many zeroed bytes.
size_t eventRecordCopyBytes(EventMessage_t const* source, bool withThreshold);
EventMessage_t* copyEventRecordInto(void* block, EventMessage_t const* source, bool withThreshold);

#endif
