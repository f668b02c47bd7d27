/*
 * Holds the installed services in an atomic pointer and falls back to a stateless set of "no
 * session" answers.
 */
#include "foundation/SessionServices.h"

#include <atomic>

SessionServices::~SessionServices() = default;

namespace {

class NoSessions : public SessionServices {
public:
    std::string fabricOID(Session*) override { return std::string(); }
    uint32_t sessionId(Session*) override { return 0; }
    _CONX_DESCRIPTOR* conxHandle(Session*) override { return nullptr; }
    sdd* findObject(Session*, std::string const&) override { return nullptr; }
    sdd* createObject(Session*, std::string const&) override { return nullptr; }
};

NoSessions g_none;
std::atomic<SessionServices*> g_services{nullptr};

}  // namespace

SessionServices& SessionServices::get() {
    // Loaded once, so the null test and the dereference see the same pointer.
    SessionServices* s = g_services.load();
    return s != nullptr ? *s : g_none;
}

// The previous services are not deleted; their owner must keep them alive while references from
// get are in use.
void SessionServices::install(SessionServices* services) { g_services.store(services); }
