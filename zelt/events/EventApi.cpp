// The exported event calls: GetEvents, RegisterForEvents,
// RegisterForEventsCallback and UnRegisterForEvents.
#include <orvane/orvapi.h>

#include "foundation/ApiTrace.h"
#include "foundation/ShutdownLock.h"
#include "zelt/events/EventManager.h"
#include "zelt/session/InitializationMgr.h"

namespace {

const char* const kSource = "zelt/events/EventApi.cpp";
const int ERR_NO_MEMORY = -2;
const int ERR_NO_EVENTSERVER = -44;
const int ERR_API_NOT_INITIALIZED = -98;

// The boundary of each call: the initialisation check, the shutdown guard,
// entry and exit traces, and no exception leaving the library.
template <class F>
int eventCall(char const* name, F&& body) {
    try {
        if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
        ShutdownLock guard;
        zelt::apiTrace(zelt::CAT_EXT_API, "Entering ", name, kSource);
        EventManager* m = EventManager::instance();
        int rc = m == nullptr ? ERR_NO_EVENTSERVER : body(*m);
        zelt::apiTrace(zelt::CAT_EXT_API, "Exiting ", name, kSource);
        return rc;
    } catch (...) {
        return ERR_NO_MEMORY;
    }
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
    return eventCall("UnRegisterForEvents", [&](EventManager& m) { return m.unregisterCallback(); });
}

}  // extern "C"
