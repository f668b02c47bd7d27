// Shared base of the zoning engine's tests against the simulated fabric: a
// zoning level scenario loaded, the library started with short RPC
// time-outs and no retries, a session opened on the proxy through the
// exported call, and the zoning transaction opened, committed and abandoned
// as the attribute writes on the zoning capabilities object do (start on the
// switch, flag and lock, both caches filled; commit: the switch's commit,
// flags 0, deleted objects destroyed, log ended, caches dropped; abandon:
// the switch's rollback, flags 0, the abort counted, the log replayed and
// ended, lock cleared, caches dropped).
//
//   class MyTest : public zoningfix::ZoningSession {};
//   TEST_F(MyTest, X) { ASSERT_NO_FATAL_FAILURE(openLevel(5)); Session* s = held(); ... }
#ifndef TESTS_ZELT_ZONING_ZONING_FIXTURE_H
#define TESTS_ZELT_ZONING_ZONING_FIXTURE_H

#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/CVstlMutex.h"
#include "foundation/sdd.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/scenario_test.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningUtil.h"

namespace zoningfix {

// The zoning capabilities object of the session's fabric; null without one.
inline sdd* capsOf(Session* s) {
    sdd* fabric = s == nullptr ? nullptr : s->FindFabricObject();
    std::string caps;
    if (fabric == nullptr || !fabric->setNext("setZoningCapabilities", caps)) return nullptr;
    return s->FindObject(caps);
}

inline unsigned short flagOf(sdd* object, char const* name) {
    unsigned short v = 0xffff;
    if (object != nullptr) object->get(name, &v);
    return v;
}

namespace detail {

// One transaction request to the switch; the access layer's "not supported
// at this level" counts as done when allowed.
template <class Op>
int switchStep(Session* s, bool allowUnsupported, Op&& op) {
    ZoningUtil zoning(s);
    int zire = 0;
    int rc = zoningcall::accessCall(zoning.getZireProxyVersion(s->GetFabricOIDText()), s->GetConxHandle(), &zire, op);
    if (rc == zoningcall::ZIRE_FAILED)
        return allowUnsupported && zire == ZIRE_ERR_NOT_SUPPORTED ? 0 : ZoningUtil::convertZireErrorToZeltError(zire);
    return rc;
}

}  // namespace detail

// Opens the session's zoning transaction: 0, or the code the start gives.
inline int openTransaction(Session* s) {
    std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
    sdd* caps = capsOf(s);
    if (caps == nullptr || !caps->exists("ZoneTransactionActive")) return -17;
    if (flagOf(caps, "ZoneTransactionActive") == 1) return -66;
    int rc = detail::switchStep(s, true, [](ZIRE_ZoningAccess_Ifc& a) { a.TransactionStart(); });
    if (rc != 0) return rc;
    caps->add("ZoneTransactionActive", static_cast<unsigned short>(1));
    s->SetTransactionLock(Session::TRANSACTION_ZONING);
    std::string fabric = s->GetFabricOIDText();
    if (fabric.empty()) return -29;
    ZoningUtil zoning(s);
    void* handle = s->GetConxHandle();
    rc = zoning.startZoningCache(handle, fabric, false);
    if (rc != 0) return rc;
    return zoning.startZoningCache(handle, fabric, true);
}

// Abandons it (rolls back): 0, -40 without one, or the switch's code.
inline int abandonTransaction(Session* s) {
    std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
    sdd* caps = capsOf(s);
    if (caps == nullptr || !caps->exists("ZoneTransactionActive")) return -17;
    if (flagOf(caps, "ZoneTransactionActive") == 0) return -40;
    int rc = detail::switchStep(s, true, [](ZIRE_ZoningAccess_Ifc& a) { a.TransactionRollback(); });
    if (rc != 0) return rc;
    caps->add("ZoneTransactionActive", static_cast<unsigned short>(0));
    caps->add("ZoneTransactionDirty", static_cast<unsigned short>(0));
    s->incZoneTransactionAbortCount();
    std::string fabric = s->GetFabricOIDText();
    if (fabric.empty()) return -17;
    ZoningUtil zoning(s);
    zoning.zoneRevertTransaction(fabric);
    zoning.zoneEndTransactionAfterRevert(fabric);
    s->ClearTransactionLock(Session::TRANSACTION_ZONING);
    zoning.clearCachedContentsForFabric(fabric, true);
    zoning.clearCachedContentsForFabric(fabric, false);
    return 0;
}

// Commits it: 0, -40 without one, or the switch's code (the transaction
// then stays open).
inline int commitTransaction(Session* s) {
    std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
    sdd* caps = capsOf(s);
    if (caps == nullptr || !caps->exists("ZoneTransactionCommit") || !caps->exists("ZoneTransactionActive"))
        return -17;
    if (flagOf(caps, "ZoneTransactionActive") != 1) return -40;
    int rc = detail::switchStep(s, false, [](ZIRE_ZoningAccess_Ifc& a) { a.TransactionCommit(); });
    if (rc != 0) return rc;
    if (flagOf(caps, "ZoneTransactionActive") != 1) return -40;
    for (char const* flag : {"ZoneTransactionCommit", "ZoneTransactionDirty", "ZoneTransactionActive"})
        caps->add(flag, static_cast<unsigned short>(0));
    std::string fabric = s->GetFabricOIDText();
    if (fabric.empty()) return -17;
    ZoningUtil zoning(s);
    zoning.deleteFinal(fabric);
    zoning.zoneEndTransactionAfterCommit(fabric);
    s->ClearTransactionLock(Session::TRANSACTION_ZONING);
    zoning.clearCachedContentsForFabric(fabric, true);
    zoning.clearCachedContentsForFabric(fabric, false);
    return 0;
}

// A zoning level scenario with a session on its proxy.
class ZoningSession : public orvtest::ScenarioTest {
protected:
    void TearDown() override {
        if (InitializationMgr::isInitialized()) {
            if (sessionId_.oid[0] != '\0') CloseFabricSession(&sessionId_);
            OrvAPI_ShutdownOrvaneAPI();
        }
        RPCConnectionSettings::resetDefaults();
    }

    // Loads zoning_level<level>.scn (or another scenario file) and opens a
    // session on its proxy switch through the exported call.
    void openLevel(int level) { openScenario("zoning_level" + std::to_string(level) + ".scn"); }
    void openScenario(std::string const& file) {
        ASSERT_NO_FATAL_FAILURE(loadScenario(file));
        RPCConnectionSettings::setCallTimeoutMs(3000);
        RPCConnectionSettings::setRetryCount(0);
        InitializationMgr::setShutdownPollMillis(5);
        if (!InitializationMgr::isInitialized()) {
            ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        }
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_);
        ASSERT_TRUE(rc == 0 || rc == 500) << rc;
        ASSERT_NE(0u, fabricId_.sessionId);
    }

    // The session (held while the reference lives).
    SessionRef held() const { return SessionMgr::GetSessionMgr()->AcquireSession(fabricId_.sessionId); }
    // The identifier of the fabric's object of that type ("0015", "0018",
    // "0019" + the fabric's WWN digits), in the session.
    OID_t zoningOid(char const* type) const {
        OID_t o;
        std::memset(&o, 0, sizeof o);
        std::string text = std::string(type) + std::string(fabricId_.oid + 4);
        text.copy(o.oid, sizeof o.oid - 1);
        o.sessionId = fabricId_.sessionId;
        return o;
    }
    OID_t capsId() const { return zoningOid("0015"); }
    OID_t const& fabricId() const { return fabricId_; }
    std::string fabricText() const { return fabricId_.oid; }

    OID_t sessionId_{};
    OID_t fabricId_{};
};

}  // namespace zoningfix

#endif
