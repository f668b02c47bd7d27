// The fabric snapshot of a new session and the re-synchronisation of a
// session with its fabric.
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>

#include "fdmi/FDMIManager.h"
#include "ficon/FICONManager.h"
#include "foundation/CallWindow.h"
#include "foundation/WWNBytes.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "rpc/ConnectionException.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/SecurityCalls.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/Fabric.h"
#include "zelt/objects/ISL_NG_1.h"
#include "zelt/session/FabSegUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/SessionUtil.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

const unsigned short OBJTYPE_SWITCH = 2;
const unsigned short OBJTYPE_FABRIC = 9;
const unsigned short OBJTYPE_SESSION = 68;
const int SUCCESS_NO_ISL = 500;
const int SUCCESS_NOT_PRIMARY_FCS = 501;
const int ERR_INVALID_SESSION = -222;
const int ERR_FABRIC_CHANGE_UNSTABLE = -209;
const int ERR_FABRIC_SYNC_ERROR = -96;
const int ERR_FABRIC_LOGICAL_BUSY = -86;
const uint32_t SECURE_MODE = 1;
const uint32_t PRIMARY_FCS = 1;

std::string idText(unsigned short type, unsigned char const* wwn) {
    __wwn value;
    std::memcpy(value.bytes, wwn, sizeof value.bytes);
    std::string text;
    WWNUtil::keyFromTypeWWN(type, value, text);
    return text;
}

}  // namespace

void Session::initializeFabricCounter(sdd* fabric) {
    if (fabric == nullptr) return;
    uint32_t number = 0;
    if (fabric->get("FabricCounter", &number)) return;
    fabric->add("FabricCounter", static_cast<uint32_t>(CounterMgr::GetCounter()));
}

int Session::GetFabricSnapshot(_CONX_DESCRIPTOR* handle, char* fabricWWN) {
    if (handle == nullptr || fabricWWN == nullptr) return -3;
    unsigned char const* wwn = reinterpret_cast<unsigned char const*>(fabricWWN);
    sdd* fabric = CreateObject(OBJTYPE_FABRIC, wwn);
    if (fabric == nullptr) return -2;
    SetFabricOIDText(idText(OBJTYPE_FABRIC, wwn));
    SetSessionOIDText(idText(OBJTYPE_SESSION, wwn));
    initializeFabricCounter(fabric);
    fabric->add("HDL", static_cast<void*>(handle));
    std::string proxy = idText(OBJTYPE_SWITCH, handle->switchWWN);
    if (!fabric->setExists("setProxy", proxy)) fabric->addSet("setProxy", proxy);
    SetProxySwitchOIDText(proxy);

    // The discovery and the links give the session's lock up while they wait
    // on the switches. No other thread reaches the session before it is
    // registered: the switches are built as the fabric's answer comes in.
    callwindow::Allow unlockedCalls;
    int rc;
    {
        std::lock_guard<CVstlMutex> hold(mutex_);
        Fabric discovery(this);
        discovery.BuildSwitchesAsDecoded(true);
        rc = discovery.DiscoverFabricHierarchy(handle, fabric);
    }
    if (rc != 0) return rc;
    int result = 0;
    {
        std::lock_guard<CVstlMutex> hold(mutex_);
        if (ISL_NG_1::buildTopology(this) != 0) result = SUCCESS_NO_ISL;
    }
    setZoningMapSet(ZoningMapSet::makeStandard());
    return result;
}

int Session::SyncFabricSnapshot(OrvAPI_FabricSignature** out) {
    if (out == nullptr) return -3;
    // The caller's reference keeps the session, and with it the handle,
    // alive. The discovery holds the lock, given up while it waits on the
    // switches; the caches, event management and the security queries
    // after it run with no session lock held.
    callwindow::Allow unlockedCalls;
    std::unique_lock<CVstlMutex> hold(mutex_);
    sdd* fabric = FindFabricObject();
    if (fabric == nullptr) return ERR_INVALID_SESSION;
    void* stored = nullptr;
    if (!fabric->get("HDL", &stored) || stored == nullptr) return ERR_INVALID_SESSION;
    _CONX_DESCRIPTOR* handle = static_cast<_CONX_DESCRIPTOR*>(stored);

    OID_t fabricId;
    std::memset(&fabricId, 0, sizeof fabricId);
    try {
        FabricSignature now = FabSegUtil::getFabricSignature(handle);
        if (now.isNullFabric()) return ERR_FABRIC_CHANGE_UNSTABLE;
        if (!FabSegUtil::canSync(handle, now)) return ERR_FABRIC_SYNC_ERROR;
        OrvAPI_FabricSignature* record = nullptr;
        FabSegUtil::convertSignature(GetSessionID(), now, &record);
        *out = record;
        fabricId = record->structFabricOID;
        std::string text(fabricId.oid, strnlen(fabricId.oid, sizeof fabricId.oid));
        if (text != fabricOID_) {
            // The fabric's WWN changed (a merge): the fabric object, and the
            // handle in it, moves to the new key. The session and proxy
            // switch identifiers stay those handed out at opening.
            // The object stays where it is (its entry takes the new key),
            // so 'fabric' stays valid.
            removals_.fetch_add(1, std::memory_order_acq_rel);  // the old key names it no longer
            auto moved = objects_.extract(fabricOID_);
            {
                std::lock_guard<std::mutex> ids(idsLock_);
                fabricOID_ = text.substr(0, 47);
            }
            fabric->add("OID", fabricOID_);
            if (!moved.empty()) {
                // An object already under the new key may be in use by a
                // build that gave the lock up: it goes as any removal does.
                auto there = objects_.find(fabricOID_);
                if (there != objects_.end()) discardObject(there);
                moved.setKey(fabricOID_);
                objects_.insert(std::move(moved));
            }
            now.getFabricAddress().copyDataArray(handle->fabricWWN);
        }
        Fabric discovery(this);
        int rc = discovery.DiscoverFabricHierarchy(handle, fabric);
        if (rc != 0 && rc != SUCCESS_NO_ISL) return ERR_FABRIC_SYNC_ERROR;
    } catch (ConnectionException const& e) {
        return e.getCode() == ERR_FABRIC_LOGICAL_BUSY ? ERR_FABRIC_CHANGE_UNSTABLE : ERR_FABRIC_SYNC_ERROR;
    }
    hold.unlock();

    FICONManager::instance()->fabricChanged(fabricId);
    FDMIManager::instance()->fabricChanged(fabricId);
    if (EventManager::exists()) EventManager::instance()->startEventServer(this, fabricId, nullptr);

    uint32_t state = 0;
    if (getMpsState(handle, &state) != 0 || state != SECURE_MODE) return 0;
    SessionUtil::markSecureFabric(WWNAddress(handle->fabricWWN));
    uint32_t role = 0;
    if (isPrimaryFCS(handle, &role) != 0) return ERR_FABRIC_SYNC_ERROR;
    return role == PRIMARY_FCS ? 0 : SUCCESS_NOT_PRIMARY_FCS;
}
