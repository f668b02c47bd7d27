// Port-test events: switches report the progress of their port tests as raw
// events of type 199. The manager takes them from the event manager's raw
// delivery (queued while it is enabled), and its own worker turns each into
// one API event per reported port: code 13 while the port's test runs, 14
// when it is idle, 0 otherwise, subtype 208, the port as the affected object,
// the fabric holding the switch as FabricOID and "state=<name>
// status=<name>" as details. The events reach clients through the event
// manager like every other event.
//
// The start-up makes the manager, registers the raw callback and enables it;
// the shutdown disables it, removes the callback and disposes of it. Raw
// events that arrive while it is disabled (or after it is gone) are dropped.
#ifndef ZELT_OBJECTS_DIAGEVENTMANAGER_H
#define ZELT_OBJECTS_DIAGEVENTMANAGER_H

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include <orvane/orvapi.h>

struct API_eventInfoType;

// One queued raw event: its source WWN, kind (1: port diagnostics) and text
// (at most TEXT_BYTES bytes, cut at a NUL).
struct DiagEvent_t {
    static constexpr size_t TEXT_BYTES = 2048;
    unsigned char source[8] = {};
    uint16_t kind = 0;
    uint16_t reserved = 0;
    std::string text;
};

// What one port-test event text says: the switch, the port count and the
// list of state and status words. False for a text that does not hold the
// eleven fields (eight WWN numbers, an unused number, the count, the list).
struct DiagEventText {
    unsigned char switchWwn[8] = {};
    int32_t portCount = 0;
    std::string portList;  // up to the first blank
    static bool parse(std::string const& text, DiagEventText& out);
};

class DiagEventManager {
public:
    static constexpr int EVENT_TYPE = 199;
    static constexpr int SUBTYPE = 208;

    // The manager, made on first use.
    static DiagEventManager* instance();
    // Stops the worker when enabled and destroys the manager with the events
    // still queued; nothing without a manager.
    static void dispose();
    static bool exists();
    // The raw-event callback the start-up registers: hands the event to the
    // manager when there is one (never makes one).
    static void forwardRawEvent(API_eventInfoType* event);

    // Starts (stops) the worker; raw events are taken only while enabled.
    void enableService();
    void disableService();
    bool enabled() const { return enabled_.load(); }
    // Events waiting for the worker.
    size_t queued();

    // Queues a raw event of type 199 (others, and a null event, are ignored).
    void addEventCallBackFunc(API_eventInfoType* event);
    // Queues an event of the kind with the source's 8 bytes (zero when null)
    // and at most 'size' (and TEXT_BYTES) bytes of data, cut at a NUL; null
    // data is ignored.
    void addEvent(unsigned short kind, unsigned char const* source, char const* data, size_t size);

    // The API events of one port-diagnostics event (also what the worker
    // sends); the ports are found in the sessions holding the switch.
    static void sendPortDiagEvent(DiagEvent_t const* event);

    // The state and status names and the event code of a state word.
    static char const* stateName(unsigned stateWord);
    static char const* statusName(unsigned statusWord);
    static int32_t codeOf(unsigned stateWord);

    ~DiagEventManager();

private:
    DiagEventManager() = default;
    void run();
    std::unique_ptr<DiagEvent_t> popFront();

    std::atomic<bool> enabled_{false};
    std::mutex mutex_;  // queue, work flag and running flag
    std::condition_variable work_;
    bool signalled_ = false;
    bool running_ = false;
    std::deque<std::unique_ptr<DiagEvent_t>> queue_;
    std::thread worker_;
};

#endif
