// The connection manager against the simulated fabric: pooled RPC
// connections are made through the registered factory over real sockets,
// logged in according to their descriptor's security mode, and lent only to
// requests of the same descriptor.
#include <gtest/gtest.h>

#include <string>

#include <orvane/orvapi.h>

#include "connection/Connection_Mgr_Impl_Std.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/scenario_test.h"

namespace {

const uint32_t PROC_LOGIN = 1;

class PoolSimTest : public orvtest::ScenarioTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadScenario("basic.scn"));
        proxy = addr(0);
        RPCConnectionSettings::setRetryCount(0);
        RPCConnectionSettings::setCallTimeoutMs(5000);
        ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        mgr = Connection_Mgr_Impl_Std::getConnectionManager();
        ASSERT_NE(nullptr, mgr);
    }
    void TearDown() override {
        OrvAPI_ShutdownOrvaneAPI();
        RPCConnectionSettings::resetDefaults();
    }

    ConnectionDescriptor rpc(char const* user, char const* password, int mode) {
        return ConnectionDescriptor(ProtocolDescriptor(1, 100), FabricProxyEntry(user, password, IPAddress(proxy.c_str())),
                                    mode);
    }

    std::string proxy;
    Connection_Mgr_Impl_Std* mgr = nullptr;
};

}  // namespace

TEST_F(PoolSimTest, LoggedInConnectionsAreReusedAndKeptApartByMode) {
    ConnectionDescriptor plain = rpc("admin", "password", ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
    Fabric_Connection_Ifc* c1 = mgr->getConnection(plain);
    ASSERT_NE(nullptr, c1);
    EXPECT_EQ("10:00:00:05:1e:00:00:00", c1->getFabricWWNAddress().toString());
    mgr->returnConnection(c1);
    EXPECT_EQ(c1, mgr->getConnection(plain));  // reused, no second login
    EXPECT_EQ(1u, sim.journalOf(proxy, PROC_LOGIN).size());

    // A connection that never logged in is not lent to a logged-in user, and
    // the logged-in one is not lent to a request for no login.
    Fabric_Connection_Ifc* none = mgr->getConnection(rpc("admin", "password", ConnectionDescriptor::INT_UNKNOWN_MODE));
    ASSERT_NE(nullptr, none);
    EXPECT_NE(c1, none);
    EXPECT_EQ(1u, sim.journalOf(proxy, PROC_LOGIN).size());
    mgr->returnConnection(none);
    mgr->returnConnection(c1);

    // A wrong password fails the login; the pool stays empty for it.
    try {
        mgr->getConnection(rpc("admin", "wrong", ConnectionDescriptor::INT_NON_SECURE_SAN_MODE));
        FAIL() << "login with a wrong password succeeded";
    } catch (ConnectionException const& e) {
        EXPECT_EQ(-14, e.getCode());
    }

    // When the last session over the address ends, its connections go.
    FabricProxyEntry entry("admin", "password", IPAddress(proxy.c_str()));
    mgr->sessionEstablished(entry);
    mgr->sessionEnded(entry);
    EXPECT_FALSE(mgr->hasPoolTable(proxy));
    Fabric_Connection_Ifc* fresh = mgr->getConnection(plain);
    ASSERT_NE(nullptr, fresh);
    EXPECT_EQ(3u, sim.journalOf(proxy, PROC_LOGIN).size());  // the first, the refused one, the fresh one
    mgr->returnConnection(fresh);
}
