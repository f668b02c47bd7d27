// The exported event calls: GetEvents, RegisterForEvents,
// RegisterForEventsCallback, UnRegisterForEvents and debugTriggerEvent.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include <orvane/orvapi.h>

#include "foundation/ShutdownLock.h"
#include "zelt/events/EventManager.h"
#include "zelt/session/ExportedCall.h"
#include "zelt/session/InitializationMgr.h"

namespace {

const char* const kSource = "zelt/events/EventApi.cpp";
const int ERR_NO_EVENTSERVER = -44;
const int ERR_API_NOT_INITIALIZED = -98;
// The most WWNs of an extended RSCN handed in that are copied; a longer list
// is not (the event then makes no record).
const uint32_t EXT_RSCN_COPY_MAX = 65536;

// The boundary of each call: the initialisation check and the shutdown
// guard inside the traced, exception-proof shape of the exported calls.
template <class F>
int eventCall(char const* name, F&& body) {
    return zelt::exportedCall(name, kSource, [&] {
        if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
        ShutdownLock guard;
        EventManager* m = EventManager::instance();
        return m == nullptr ? ERR_NO_EVENTSERVER : body(*m);
    });
}

// The copy of a caller's raw event the central handler works on: it frees
// an extended RSCN's list when it is done, so the list is a copy too.
struct InjectedEvent {
    API_eventInfoType event;
    explicit InjectedEvent(API_eventInfoType const& from) : event(from) {
        event.wwnList = nullptr;
        if (event.eventType < 96 || event.eventType > 127 || from.wwnList == nullptr) return;
        if (event.wwnCount == 0 || event.wwnCount > EXT_RSCN_COPY_MAX) return;
        size_t bytes = size_t(event.wwnCount) * sizeof from.wwnList[0];
        event.wwnList = static_cast<unsigned char(*)[8]>(std::malloc(bytes));
        if (event.wwnList != nullptr) std::memcpy(event.wwnList, from.wwnList, bytes);
    }
    ~InjectedEvent() { std::free(event.wwnList); }  // null once the handler has freed it
    InjectedEvent(InjectedEvent const&) = delete;
    InjectedEvent& operator=(InjectedEvent const&) = delete;
};

}  // namespace

extern "C" {

int GetEvents(unsigned int first, unsigned int last, int max, EventMessage_t*** out) {
    return eventCall("GetEvents", [&](EventManager& m) { return m.getEvents(first, last, max, out); });
}

int RegisterForEvents(const char* host, int port) {
    return eventCall("RegisterForEvents", [&](EventManager& m) { return m.registerCallback(host, port, true, -1); });
}

int RegisterForEventsCallback(void (*callback)(EventMessage_t*)) {
    return eventCall("RegisterForEventsCallback", [&](EventManager& m) { return m.registerCallback(callback); });
}

int UnRegisterForEvents(void) {
    // The wait for a delivery in progress comes after the call has left the
    // shutdown guard: a callback of that delivery may be shutting the library
    // down, which waits for the calls inside the guard.
    EventManager::DeliveryWait delivery;
    int rc = eventCall("UnRegisterForEvents", [&](EventManager& m) { return m.unregisterCallback(&delivery); });
    delivery.wait();
    return rc;
}

void debugTriggerEvent(API_eventInfoType* event) {
    try {
        if (event == nullptr) return;
        // Counted in as a call in flight, so the manager cannot go while the
        // event is handled; refused before the start and once a shutdown has
        // begun.
        ApiCallGuard guard;
        if (!guard.admitted()) return;
        EventManager* m = EventManager::instance();
        if (m == nullptr) return;
        InjectedEvent copy(*event);
        m->eventCallback(&copy.event);
    } catch (...) {
    }
}

}  // extern "C"
