/*
 * Keeps the event layer's two registration calls in atomic pointers and forwards add and remove
 * requests to them, answering false while none is installed.
 */
#include "switchcalls/RawEventInfo.h"

#include <atomic>

namespace {
std::atomic<RawEventRegistry::Registrar> g_add{nullptr};
std::atomic<RawEventRegistry::Registrar> g_remove{nullptr};
}  // namespace

void RawEventRegistry::install(Registrar add, Registrar remove) {
    g_add.store(add);
    g_remove.store(remove);
}

bool RawEventRegistry::add(API_eventTypeEnum type, RawEventCallback callback) {
    // Loaded once, so that test and call see the same pointer even if install runs meanwhile.
    Registrar r = g_add.load();
    if (r == nullptr) return false;
    r(type, callback);
    return true;
}

bool RawEventRegistry::remove(API_eventTypeEnum type, RawEventCallback callback) {
    Registrar r = g_remove.load();
    if (r == nullptr) return false;
    r(type, callback);
    return true;
}
