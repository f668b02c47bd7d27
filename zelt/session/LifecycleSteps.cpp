/*
 * Maps step numbers to the calls that start, undo and stop the process-wide managers.
 * InitializationMgr counts through the start steps, goes back through the undo steps when one
 * throws, and runs the stop steps at shutdown. Start and undo share one numbering; stop has its
 * own, so the same number can mean another manager there. A number without a case does nothing.
 */
#include "zelt/session/LifecycleSteps.h"

#include "connection/Connection_Mgr_Impl_Std.h"
#include "foundation/CertMgr.h"
#include "foundation/MemoryMgr_Impl_Std.h"
#include "foundation/SecurityMgr.h"
#include "foundation/SecurityUtil.h"
#include "rpc/ARPMngr.h"
#include "rpc/RPCConnectionNotifier.h"
#include "fdmi/FDMIManager.h"
#include "fdmi/ZIRE_KVRAccessFactory.h"
#include "ficon/FICONManager.h"
#include "zelt/admin/CfgManager.h"
#include "zelt/admin/KtManager.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/DiagEventManager.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/session/FabricDiscoveryMgr.h"
#include "zelt/session/SessionUtil.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zelt/session/SessionMgr.h"

// One function serves for both registering and unregistering, so the event manager is given the
// same address each time.
void addcallback(API_eventInfoType* event) { DiagEventManager::forwardRawEvent(event); }

namespace lifecycle {

namespace {
const int DIAG_EVENT_TYPE = 199;
const int ZONE_EVENT_TYPE = 162;

// Withdraws the raw event callback before the diagnostic manager is disposed of. The exists()
// tests let it run when either manager is absent.
void closeDiagEventMgr() {
    if (DiagEventManager::exists()) DiagEventManager::instance()->disableService();
    if (EventManager::exists()) EventManager::instance()->unregisterRawEventCallback(DIAG_EVENT_TYPE, addcallback);
    DiagEventManager::dispose();
}
}  // namespace

// Exceptions pass to the caller, which counts a step as started only after it returns: when step 9
// throws, the undo begins at 8.
void runStartStep(int step) {
    switch (step) {
    case 1: MemoryMgr_Impl_Std::init(); break;
    case 2: FabricDiscoveryMgr::initialize(); break;
    case 3: RPCMgr::initRPC(); break;
    case 4: Connection_Mgr_Impl_Std::initialize(Connection_Mgr_Impl_Std::poolLimit()); break;
    case 5: SecurityMgr_Ifc::initialize(SecurityConstants::INT_BASIC_SECURITY()); break;
    case 6: CertMgr::initialize(); break;
    case 7: SessionUtil::initialize(); break;
    case 8: EventManager::initEventMgr(); break;
    case 9:
        // Needs the event manager made in step 8.
        EventManager::instance()->registerRawEventCallback(DIAG_EVENT_TYPE, addcallback);
        DiagEventManager::instance()->enableService();
        break;
    case 10: ZoningUtil::registerZoneEventCallback(ZONE_EVENT_TYPE); break;
    case 11: KtManager::initKtMgr(); break;
    case 12: CfgManager::initCfgMgr(); break;
    case 13: ARPMngr::initARPMngr(); break;  // a receiver without a port is traced; nothing is announced
    default: break;
    }
}

// Steps 1, 3, 10 and 13 have no undo here, so what they set up stays after a failed start and a
// later attempt runs them again.
void undoStartStep(int step) {
    switch (step) {
    case 2: FabricDiscoveryMgr::shutdown(); break;
    case 4: Connection_Mgr_Impl_Std::shutdown(); break;
    case 5: SecurityMgr_Ifc::shutdown(); break;
    case 6: CertMgr::shutdown(); break;
    case 7: SessionUtil::shutdown(); break;
    case 8: EventManager::dispose(); break;
    case 9: closeDiagEventMgr(); break;
    case 11: KtManager::dispose(); break;
    case 12: CfgManager::dispose(); break;
    default: break;
    }
}

// The caller clears the proxy entry list right after step 8 when asked to, so renumbering these
// steps also moves that action.
void runStopStep(int step) {
    switch (step) {
    // Sessions go first, while the connection, RPC and event managers still exist.
    case 1: SessionMgr::KillSessionMgr(); break;
    case 2: SessionUtil::shutdown(); break;
    case 3: SecurityMgr_Ifc::shutdown(); break;
    case 4: Connection_Mgr_Impl_Std::shutdown(); break;
    case 5: RPCMgr::shutdownRPC(); break;
    case 6: ARPMngr::closeARPMngr(); break;
    case 7: FDMIManager::dispose(); break;
    case 8: FICONManager::dispose(); break;
    case 9: FabricDiscoveryMgr::shutdown(); break;
    case 10: closeDiagEventMgr(); break;
    // Must stay ahead of step 11, because it unregisters its callback from the event manager
    // disposed of there.
    case 11: EventManager::dispose(); break;
    case 12: KtManager::dispose(); break;
    case 13: CfgManager::dispose(); break;
    case 14: MemoryMgr_Impl_Std::shutdown(); break;  // handed-out blocks stay valid
    case 15: SecureManager::dispose(); break;
    case 16: ZIRE_KVRAccessFactory::KillInstance(); break;
    case 17: CertMgr::shutdown(); break;
    default: break;
    }
}

}  // namespace lifecycle
