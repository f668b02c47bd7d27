// The exported event calls: GetEvents, RegisterForEvents,
// RegisterForEventsCallback and UnRegisterForEvents.
#include <orvane/orvapi.h>

#include "foundation/ShutdownLock.h"
#include "zelt/events/EventManager.h"
#include "zelt/session/ExportedCall.h"
#include "zelt/session/InitializationMgr.h"

namespace {

const char* const kSource = "zelt/events/EventApi.cpp";
const int ERR_NO_EVENTSERVER = -44;
const int ERR_API_NOT_INITIALIZED = -98;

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

}  // extern "C"
