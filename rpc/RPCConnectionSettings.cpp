#include "rpc/RPCConnectionSettings.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstring>

namespace {
std::atomic<unsigned int> g_retryCount{3};
std::atomic<unsigned int> g_retryWait{10};
std::atomic<unsigned int> g_callTimeoutMs{25000};
std::atomic<unsigned int> g_secTimeoutMs{60000};
std::atomic<unsigned int> g_eventAttempts{7};
std::atomic<unsigned int> g_eventWaitMs{1000};

std::atomic<RPCHostServices::LocalHostFn> g_localHost{nullptr};
std::atomic<RPCHostServices::EventServerAddrFn> g_eventServer{nullptr};
std::atomic<RPCHostServices::ArrReceiverFn> g_arrReceiver{nullptr};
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

void RPCHostServices::setLocalHost(LocalHostFn fn) { g_localHost = fn; }
void RPCHostServices::setEventServerAddr(EventServerAddrFn fn) { g_eventServer = fn; }
void RPCHostServices::setArrReceiver(ArrReceiverFn fn) { g_arrReceiver = fn; }

uint32_t RPCHostServices::defaultLocalHost() {
    char name[256];
    std::memset(name, 0, sizeof name);
    if (gethostname(name, sizeof name - 1) != 0) return 0;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return 0;
    uint32_t addr = 0;
    for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
            addr = reinterpret_cast<sockaddr_in const*>(a->ai_addr)->sin_addr.s_addr;
            break;
        }
    }
    freeaddrinfo(found);
    return addr;
}

uint32_t RPCHostServices::localHost() {
    LocalHostFn fn = g_localHost;
    return fn != nullptr ? fn() : defaultLocalHost();
}

int RPCHostServices::eventServerAddr(API_socketAddrType* out) {
    EventServerAddrFn fn = g_eventServer;
    if (fn == nullptr || out == nullptr) return EVENT_SERVER_NOT_READY;
    return fn(out);
}

bool RPCHostServices::arrReceiver(uint16_t* port) {
    ArrReceiverFn fn = g_arrReceiver;
    if (fn == nullptr || port == nullptr) return false;
    return fn(port);
}
