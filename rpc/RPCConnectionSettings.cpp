#include "rpc/RPCConnectionSettings.h"

#include <atomic>

#include "rpc/ARPMngr.h"
#include "switchcalls/SwitchCallUtil.h"

namespace {
std::atomic<unsigned int> g_retryCount{3};
std::atomic<unsigned int> g_retryWait{10};
std::atomic<unsigned int> g_callTimeoutMs{25000};
std::atomic<unsigned int> g_secTimeoutMs{60000};
std::atomic<unsigned int> g_eventAttempts{7};
std::atomic<unsigned int> g_eventWaitMs{1000};

std::atomic<RPCHostServices::EventServerAddrFn> g_eventServer{nullptr};
}  // namespace

unsigned int RPCConnectionSettings::retryCount() { return g_retryCount; }
void RPCConnectionSettings::setRetryCount(unsigned int v) { g_retryCount = v; }
unsigned int RPCConnectionSettings::retryWait() { return g_retryWait; }
void RPCConnectionSettings::setRetryWait(unsigned int v) { g_retryWait = v; }
unsigned int RPCConnectionSettings::callTimeoutMs() { return g_callTimeoutMs; }
void RPCConnectionSettings::setCallTimeoutMs(unsigned int v) { g_callTimeoutMs = v; }
unsigned int RPCConnectionSettings::securityServerTimeoutMs() { return g_secTimeoutMs; }
void RPCConnectionSettings::setSecurityServerTimeoutMs(unsigned int v) { g_secTimeoutMs = v; }
unsigned int RPCConnectionSettings::eventServerAttempts() { return g_eventAttempts; }
void RPCConnectionSettings::setEventServerAttempts(unsigned int v) { g_eventAttempts = v; }
unsigned int RPCConnectionSettings::eventServerWaitMs() { return g_eventWaitMs; }
void RPCConnectionSettings::setEventServerWaitMs(unsigned int v) { g_eventWaitMs = v; }

void RPCConnectionSettings::resetDefaults() {
    g_retryCount = 3;
    g_retryWait = 10;
    g_callTimeoutMs = 25000;
    g_secTimeoutMs = 60000;
    g_eventAttempts = 7;
    g_eventWaitMs = 1000;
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
