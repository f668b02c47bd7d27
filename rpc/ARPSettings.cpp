#include "rpc/ARPSettings.h"

#include <algorithm>
#include <atomic>

namespace {

constexpr int kCallerWait = 120;
constexpr int kSupportDumpWait = 600;
constexpr int kAbandon = 240;
constexpr int kReceiveTimeout = 10;
constexpr int kWorkerWait = 10;
constexpr int kInitialWorkers = 1;
constexpr int kMaxWorkers = 25;
constexpr int kQueueSize = 20;

std::atomic<int> g_callerWait{kCallerWait};
std::atomic<int> g_supportDumpWait{kSupportDumpWait};
std::atomic<int> g_abandon{kAbandon};
std::atomic<int> g_receiveTimeout{kReceiveTimeout};
std::atomic<int> g_workerWait{kWorkerWait};
std::atomic<int> g_initialWorkers{kInitialWorkers};
std::atomic<int> g_maxWorkers{kMaxWorkers};
std::atomic<int> g_queueSize{kQueueSize};
std::atomic<int> g_listenPort{0};

// Upper bounds keep a mistaken value from turning into an unbounded wait or pool.
constexpr int kMaxSeconds = 24 * 3600;
constexpr int kWorkerCap = 256;
constexpr int kQueueCap = 4096;

} // namespace

int ARPSettings::callerWaitSeconds() { return g_callerWait.load(); }
void ARPSettings::setCallerWaitSeconds(int s) { g_callerWait = std::clamp(s, 1, kMaxSeconds); }
int ARPSettings::supportDumpWaitSeconds() { return g_supportDumpWait.load(); }
void ARPSettings::setSupportDumpWaitSeconds(int s) { g_supportDumpWait = std::clamp(s, 1, kMaxSeconds); }
int ARPSettings::messageAbandonSeconds() { return g_abandon.load(); }
void ARPSettings::setMessageAbandonSeconds(int s) { g_abandon = std::clamp(s, 1, kMaxSeconds); }
int ARPSettings::receiveTimeoutSeconds() { return g_receiveTimeout.load(); }
void ARPSettings::setReceiveTimeoutSeconds(int s) { g_receiveTimeout = std::clamp(s, 1, kMaxSeconds); }
int ARPSettings::workerWaitSeconds() { return g_workerWait.load(); }
void ARPSettings::setWorkerWaitSeconds(int s) { g_workerWait = std::clamp(s, 1, kMaxSeconds); }
int ARPSettings::initialWorkers() { return g_initialWorkers.load(); }
void ARPSettings::setInitialWorkers(int n) { g_initialWorkers = std::clamp(n, 1, kWorkerCap); }
int ARPSettings::maxWorkers() { return g_maxWorkers.load(); }
void ARPSettings::setMaxWorkers(int n) { g_maxWorkers = std::clamp(n, 1, kWorkerCap); }
int ARPSettings::queueSize() { return g_queueSize.load(); }
void ARPSettings::setQueueSize(int n) { g_queueSize = std::clamp(n, 1, kQueueCap); }

int ARPSettings::listenPort() { return g_listenPort.load(); }
void ARPSettings::setListenPort(int port) { g_listenPort = std::clamp(port, 0, 65535); }

void ARPSettings::resetDefaults()
{
    g_listenPort = 0;
    g_callerWait = kCallerWait;
    g_supportDumpWait = kSupportDumpWait;
    g_abandon = kAbandon;
    g_receiveTimeout = kReceiveTimeout;
    g_workerWait = kWorkerWait;
    g_initialWorkers = kInitialWorkers;
    g_maxWorkers = kMaxWorkers;
    g_queueSize = kQueueSize;
}
