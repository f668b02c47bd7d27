/*
 * Keeps the process-wide tuning values of the RPC connections in atomics, so that threads can read
 * and change them without a lock, and answers a connection's questions about its host. Each getter
 * reads the current value, so a change applies from the next read on. The call budget is worked
 * out from three of these values on every request and never stored. The event receiver's address
 * comes through a function pointer installed at run time; until then the answer is "not ready".
 */
#include "rpc/RPCConnectionSettings.h"

#include <atomic>
#include <initializer_list>

#include "foundation/AtomicSetting.h"
#include "rpc/ARPMngr.h"
#include "foundation/LocalHost.h"

namespace {
// The initial value given here is also the one resetDefaults returns to.
AtomicSetting<unsigned int> g_retryCount{3};
AtomicSetting<unsigned int> g_retryWait{10};
AtomicSetting<unsigned int> g_callTimeoutMs{25000};
AtomicSetting<unsigned int> g_secTimeoutMs{60000};
AtomicSetting<unsigned int> g_eventAttempts{7};
AtomicSetting<unsigned int> g_eventWaitMs{1000};
AtomicSetting<unsigned int> g_connectionWaitMs{0};

std::atomic<RPCHostServices::EventServerAddrFn> g_eventServer{nullptr};
}  // namespace

unsigned int RPCConnectionSettings::retryCount() { return g_retryCount.get(); }
void RPCConnectionSettings::setRetryCount(unsigned int v) { g_retryCount.set(v); }
unsigned int RPCConnectionSettings::retryWait() { return g_retryWait.get(); }
void RPCConnectionSettings::setRetryWait(unsigned int v) { g_retryWait.set(v); }
unsigned int RPCConnectionSettings::callTimeoutMs() { return g_callTimeoutMs.get(); }
void RPCConnectionSettings::setCallTimeoutMs(unsigned int v) { g_callTimeoutMs.set(v); }
unsigned int RPCConnectionSettings::securityServerTimeoutMs() { return g_secTimeoutMs.get(); }
void RPCConnectionSettings::setSecurityServerTimeoutMs(unsigned int v) { g_secTimeoutMs.set(v); }
unsigned int RPCConnectionSettings::eventServerAttempts() { return g_eventAttempts.get(); }
void RPCConnectionSettings::setEventServerAttempts(unsigned int v) { g_eventAttempts.set(v); }
unsigned int RPCConnectionSettings::eventServerWaitMs() { return g_eventWaitMs.get(); }
void RPCConnectionSettings::setEventServerWaitMs(unsigned int v) { g_eventWaitMs.set(v); }

// Widened to long long before the arithmetic, since retries + 1 would wrap to 0 in unsigned int at
// its largest value. With the defaults: (3 + 1) x 25000 + 3 x 10000 = 130000. The three settings
// are read one after another, so a setter running meanwhile can give a mix of old and new.
long long RPCConnectionSettings::callBudgetMs() {
    long long const retries = g_retryCount.get();
    long long const tryMs = g_callTimeoutMs.get();
    long long const waitMs = 1000LL * g_retryWait.get();
    return (retries + 1) * tryMs + retries * waitMs;
}

unsigned int RPCConnectionSettings::connectionWaitMs() { return g_connectionWaitMs.get(); }
void RPCConnectionSettings::setConnectionWaitMs(unsigned int v) { g_connectionWaitMs.set(v); }

// Resets the values one by one, not as a unit, and leaves the installed event server function in
// place. A new setting must be added to this list.
void RPCConnectionSettings::resetDefaults() {
    for (AtomicSetting<unsigned int>* s : {&g_retryCount, &g_retryWait, &g_callTimeoutMs, &g_secTimeoutMs,
                                           &g_eventAttempts, &g_eventWaitMs, &g_connectionWaitMs})
        s->reset();
}

void RPCHostServices::setEventServerAddr(EventServerAddrFn fn) { g_eventServer = fn; }

uint32_t RPCHostServices::localHost() { return getLocalHost(); }

int RPCHostServices::eventServerAddr(API_socketAddrType* out) {
    // Read once into a local, so that the pointer tested for null is the one called even if
    // another thread replaces it in between.
    EventServerAddrFn fn = g_eventServer;
    if (fn == nullptr || out == nullptr) return EVENT_SERVER_NOT_READY;
    return fn(out);
}

bool RPCHostServices::arrReceiver(uint16_t* port) {
    if (port == nullptr || ARPMngr::instance() == nullptr) return false;
    *port = ARPMngr::listenPort();
    // Port 0 means nothing is listening; the caller's variable has been set to 0 by then.
    return *port != 0;
}
