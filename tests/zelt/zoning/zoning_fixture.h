// Shared base of the zoning engine's tests against the simulated fabric: a
// zoning level scenario loaded, the library started with short RPC
// time-outs and no retries, a session opened on the proxy through the
// exported call, and the zoning transaction opened, committed and abandoned
// through the attribute writes on the zoning capabilities object
// (AddAttributes).
//
//   class MyTest : public zoningfix::ZoningSession {};
//   TEST_F(MyTest, X) { ASSERT_NO_FATAL_FAILURE(openLevel(5)); Session* s = held(); ... }
#ifndef TESTS_ZELT_ZONING_ZONING_FIXTURE_H
#define TESTS_ZELT_ZONING_ZONING_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/CVstlMutex.h"
#include "foundation/sdd.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/oid_text.h"
#include "support/scenario_test.h"
#include "tests/zelt/access/zoning_txn_model.h"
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

// The zoning transaction's attribute writes on the session's zoning
// capabilities object, through AddAttributes.
inline int capsWrite(Session* s, unsigned long tag, short value) {
    sdd* caps = s == nullptr ? nullptr : capsOf(s);
    std::string oid;
    if (caps == nullptr || !caps->get("OID", oid)) return -17;
    OID_t list[2];
    std::memset(list, 0, sizeof list);
    oid.copy(list[0].oid, sizeof list[0].oid - 1);
    list[0].sessionId = static_cast<uint32_t>(s->GetSessionID());
    return AddAttributes(list, tag, &value);
}

// Opens the session's zoning transaction: 0, or the code the start gives.
inline int openTransaction(Session* s) { return capsWrite(s, 0xa0b23, 1); }
// Abandons it (rolls back): 0, -40 without one, or the switch's code.
inline int abandonTransaction(Session* s) { return capsWrite(s, 0xa0b23, 0); }
// Commits it: 0 (the transaction then ends), -40 without one, or a failure
// code.
inline int commitTransaction(Session* s) { return capsWrite(s, 0xa0b24, 1); }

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
        ASSERT_EQ(0, rc);
        ASSERT_NE(0u, fabricId_.sessionId);
    }

    // The session (held while the reference lives).
    SessionRef held() const { return SessionMgr::GetSessionMgr()->AcquireSession(fabricId_.sessionId); }
    // The identifier of the fabric's object of that type ("0015", "0018",
    // "0019" + the fabric's WWN digits), in the session.
    OID_t zoningOid(char const* type) const { return zoningdb::Calls(fabricId_).zoning(type); }
    OID_t capsId() const { return zoningOid("0015"); }
    OID_t const& fabricId() const { return fabricId_; }
    std::string fabricText() const { return fabricId_.oid; }
    // A zoning object made under the fabric through the exported call; *oid
    // (if given) gets the new object's identifier, or "" when it failed.
    int create(ObjTypeGeneric* record, std::string* oid = nullptr) {
        return zoningdb::Calls(fabricId_).create(record, oid);
    }

    // A free zone member naming domain 3 and the port ("3,<port>").
    int portMember(int port, std::string* oid) { return zoningdb::Calls(fabricId_).portMember(port, oid); }
    // A zone (type 10) or alias (20) of one new member "3,<port>"; *oid (if
    // given) gets its identifier.
    int group(unsigned short type, char const* name, int port, std::string* oid = nullptr) {
        return zoningdb::Calls(fabricId_).group(type, name, port, oid);
    }

    OID_t sessionId_{};
    OID_t fabricId_{};
};

}  // namespace zoningfix

#endif
