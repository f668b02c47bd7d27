// Sessions on switches of the simulated fabric: the session record read from
// the live primary connection, the connection probes, the live transaction
// check across sessions, and the handle released when the session closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/ObjID.h"
#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/scenario_test.h"
#include "support/sim_session.h"
#include "switchcalls/ConxUtil.h"
#include "connection/ClientSession.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/SessionUtil.h"

// The sanitizer settings for libtirpc are given once per program (in the
// discovery simtest of this folder).

namespace {

enum { BLUE1, BLUE2, RED1, RED2 };

class SessionSimTest : public orvtest::ScenarioTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadScenario("two_fabrics.scn"));
        RPCConnectionSettings::setCallTimeoutMs(5000);
        RPCConnectionSettings::setRetryCount(0);
        ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    }
    void TearDown() override {
        OrvAPI_ShutdownOrvaneAPI();  // the registry closes the sessions and their handles
        RPCConnectionSettings::resetDefaults();
    }

    // A registered session kept on the proxy switch, as the openers make it.
    Session* open(int proxy) {
        _CONX_DESCRIPTOR* handle = orvtest::openPlainHandle(addr(proxy));
        if (handle == nullptr) return nullptr;
        Session* session = orvtest::newSessionKeeping(handle);
        if (session == nullptr) return nullptr;
        uint32_t id = handle->sessionId;
        ObjID sessionId(id, 68, WWNAddress(handle->fabricWWN));
        ObjID switchId(id, 2, WWNAddress(handle->switchWWN));
        session->SetSessionOIDText(sessionId.toString());
        session->SetProxySwitchOIDText(switchId.toString());
        EXPECT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
        return session;
    }

};

}  // namespace

TEST_F(SessionSimTest, RecordAndProbesUseTheLivePrimaryConnection) {
    Session* s = open(RED1);
    ASSERT_NE(nullptr, s);
    EXPECT_NE(nullptr, s->getClientSession());
    EXPECT_FALSE(s->ConnectionLost());

    OID_t own;
    s->GetSessionOID(&own);
    ObjTypeGeneric* rec = nullptr;
    ASSERT_EQ(0, s->BuildObject(own, &rec));
    auto* sess = reinterpret_cast<ObjTypeSession*>(rec);
    EXPECT_STREQ("0009100000051e000a00", sess->fabric.oid);
    EXPECT_EQ(0u, sess->retryCount);  // the primary connection's setting
    EXPECT_STREQ("0002100000051e000a01", sess->pProxySwitches[0].oid);
    EXPECT_EQ(0, orvFreeObject(rec));
}

TEST_F(SessionSimTest, TransactionCheckAsksTheSwitchesWhichFabricTheyServe) {
    Session* red1 = open(RED1);
    Session* red2 = open(RED2);
    Session* blue1 = open(BLUE1);
    ASSERT_TRUE(red1 && red2 && blue1);
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    OID_t id = {};
    id.sessionId = static_cast<uint32_t>(red1->GetSessionID());
    blue1->SetTransactionLock(Session::TRANSACTION_ZONING);
    EXPECT_FALSE(mgr->checkFabricZoningTransactionStatus(&id));  // another fabric
    red2->SetTransactionLock(Session::TRANSACTION_ZONING);
    EXPECT_TRUE(mgr->checkFabricZoningTransactionStatus(&id));  // same fabric, other proxy
    size_t fabricQueries = sim.journalOf(fab.address(RED1), 2).size() + sim.journalOf(fab.address(RED2), 2).size() +
                           sim.journalOf(fab.address(BLUE1), 2).size();
    EXPECT_GE(fabricQueries, 3u);

    // Closing a session releases its handle and client session.
    unsigned long redId = red2->GetSessionID();
    EXPECT_TRUE(mgr->RemoveSession(redId));
    EXPECT_FALSE(mgr->checkFabricZoningTransactionStatus(&id));
}
