/*
 * Holds the receiver's tunable values as file-level settings, each built from its default, its
 * lowest and its highest value. The static setters pass the caller's number to the setting, which
 * keeps it inside that range, and the getters return what is held now. Each setting stands alone,
 * so changing several is not one step and a reader may see some new values beside old ones.
 * resetDefaults walks all of them.
 */
#include "rpc/ARPSettings.h"

#include <initializer_list>

#include "foundation/AtomicSetting.h"
#include "rpc/ARPArrResp.h"

namespace {

// Upper bounds keep a mistaken value from turning into an unbounded wait or pool.
constexpr int kMaxSeconds = 24 * 3600;
// Shared by the initial, maximum and per-switch worker counts.
constexpr int kWorkerCap = 256;
// Bounds both the queue and the places one switch may hold.
constexpr int kQueueCap = 4096;

// The lower bound of 1 rules out a zero or negative wait: setting 0 gives 1, and setting 100000
// gives 86400, one day.
AtomicSetting<int> g_callerWait{120, 1, kMaxSeconds};
AtomicSetting<int> g_supportDumpWait{600, 1, kMaxSeconds};
AtomicSetting<int> g_abandon{240, 1, kMaxSeconds};
AtomicSetting<int> g_receiveTimeout{10, 1, kMaxSeconds};
AtomicSetting<int> g_workerWait{10, 1, kMaxSeconds};
AtomicSetting<int> g_initialWorkers{1, 1, kWorkerCap};
AtomicSetting<int> g_maxWorkers{25, 1, kWorkerCap};
AtomicSetting<int> g_queueSize{64, 1, kQueueCap};
AtomicSetting<int> g_placesPerSwitch{16, 1, kQueueCap};
AtomicSetting<int> g_workersPerSwitch{8, 1, kWorkerCap};
// Zero is a valid value here, unlike in the other settings, because it lets the system choose the
// port.
AtomicSetting<int> g_listenPort{0, 0, 65535};
// The default is also the upper bound, so this limit can be lowered but not raised above
// ARP_MSG_BUFFER_SIZE.
AtomicSetting<int> g_messageMax{static_cast<int>(ARP_MSG_BUFFER_SIZE), 1, static_cast<int>(ARP_MSG_BUFFER_SIZE)};
// Starts at 33,554,432 bytes and may go up to 1,073,741,824, which still fits an int.
AtomicSetting<int> g_receiverMax{32 * 1024 * 1024, 1, 1 << 30};

} // namespace

int ARPSettings::callerWaitSeconds() { return g_callerWait.get(); }
void ARPSettings::setCallerWaitSeconds(int s) { g_callerWait.set(s); }
int ARPSettings::supportDumpWaitSeconds() { return g_supportDumpWait.get(); }
void ARPSettings::setSupportDumpWaitSeconds(int s) { g_supportDumpWait.set(s); }
int ARPSettings::messageAbandonSeconds() { return g_abandon.get(); }
void ARPSettings::setMessageAbandonSeconds(int s) { g_abandon.set(s); }
int ARPSettings::receiveTimeoutSeconds() { return g_receiveTimeout.get(); }
void ARPSettings::setReceiveTimeoutSeconds(int s) { g_receiveTimeout.set(s); }
int ARPSettings::workerWaitSeconds() { return g_workerWait.get(); }
void ARPSettings::setWorkerWaitSeconds(int s) { g_workerWait.set(s); }
int ARPSettings::initialWorkers() { return g_initialWorkers.get(); }
void ARPSettings::setInitialWorkers(int n) { g_initialWorkers.set(n); }
int ARPSettings::maxWorkers() { return g_maxWorkers.get(); }
void ARPSettings::setMaxWorkers(int n) { g_maxWorkers.set(n); }
int ARPSettings::queueSize() { return g_queueSize.get(); }
void ARPSettings::setQueueSize(int n) { g_queueSize.set(n); }
int ARPSettings::placesPerSwitch() { return g_placesPerSwitch.get(); }
void ARPSettings::setPlacesPerSwitch(int n) { g_placesPerSwitch.set(n); }
int ARPSettings::workersPerSwitch() { return g_workersPerSwitch.get(); }
void ARPSettings::setWorkersPerSwitch(int n) { g_workersPerSwitch.set(n); }

int ARPSettings::messageMaxBytes() { return g_messageMax.get(); }
void ARPSettings::setMessageMaxBytes(int n) { g_messageMax.set(n); }
int ARPSettings::receiverMaxBytes() { return g_receiverMax.get(); }
void ARPSettings::setReceiverMaxBytes(int n) { g_receiverMax.set(n); }

int ARPSettings::listenPort() { return g_listenPort.get(); }
void ARPSettings::setListenPort(int port) { g_listenPort.set(port); }

void ARPSettings::resetDefaults()
{
    // The list holds pointers so that the settings themselves are reset, not copies. A new setting
    // must be added here too, or it keeps its changed value after a reset.
    for (AtomicSetting<int> *s : {&g_listenPort, &g_callerWait, &g_supportDumpWait, &g_abandon,
                                  &g_receiveTimeout, &g_workerWait, &g_initialWorkers, &g_maxWorkers,
                                  &g_queueSize, &g_placesPerSwitch, &g_workersPerSwitch, &g_messageMax,
                                  &g_receiverMax})
        s->reset();
}
