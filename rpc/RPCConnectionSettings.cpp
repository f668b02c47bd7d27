#include "rpc/RPCConnectionSettings.h"

#include <atomic>
#include <initializer_list>

#include "foundation/AtomicSetting.h"
#include "rpc/ARPMngr.h"
#include "foundation/LocalHost.h"

namespace {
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

unsigned int RPCConnectionSettings::connectionWaitMs() {
    unsigned int set = g_connectionWaitMs.get();
    if (set != 0) return set;
    unsigned long long const retries = g_retryCount.get();
    unsigned long long const call = g_callTimeoutMs.get();
    unsigned long long const waits = retries > 1 ? (retries - 1) * 1000ull * g_retryWait.get() : 0;
    unsigned long long const ms = (retries + 1) * call + retries * call + waits + call;
    return ms > 0xffffffffull ? 0xffffffffu : static_cast<unsigned int>(ms);
}
void RPCConnectionSettings::setConnectionWaitMs(unsigned int v) { g_connectionWaitMs.set(v); }

void RPCConnectionSettings::resetDefaults() {
    for (AtomicSetting<unsigned int>* s : {&g_retryCount, &g_retryWait, &g_callTimeoutMs, &g_secTimeoutMs,
                                           &g_eventAttempts, &g_eventWaitMs, &g_connectionWaitMs})
        s->reset();
}

void RPCHostServices::setEventServerAddr(EventServerAddrFn fn) { g_eventServer = fn; }

uint32_t RPCHostServices::localHost() { return getLocalHost(); }

int RPCHostServices::eventServerAddr(API_socketAddrType* out) {
    EventServerAddrFn fn = g_eventServer;
    if (fn == nullptr || out == nullptr) return EVENT_SERVER_NOT_READY;
    return fn(out);
}

bool RPCHostServices::arrReceiver(uint16_t* port) {
    if (port == nullptr || ARPMngr::instance() == nullptr) return false;
    *port = ARPMngr::listenPort();
    return *port != 0;
}
