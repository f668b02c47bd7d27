// The connection manager against the simulated fabric: pooled RPC
// connections are made through the registered factory over real sockets,
// logged in according to their descriptor's security mode, and lent only to
// requests of the same descriptor; the pools' limit setting; a session's
// switch calls on pooled connections while its primary one is held, and
// exported calls of several threads through one session's pool while its
// calls are dropped and while the session closes.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "connection/Connection_Mgr_Impl_Std.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/scenario_test.h"
#include "support/sim_session.h"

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
        Connection_Mgr_Impl_Std::resetPoolLimit();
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

TEST_F(PoolSimTest, TheLibraryStartsItsPoolsWithTheLimitSetting) {
    // Default: a pool lends to sixteen borrowers at once.
    EXPECT_EQ(16, Connection_Mgr_Impl_Std::poolLimit());
    ConnectionDescriptor plain = rpc("admin", "password", ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
    std::vector<Fabric_Connection_Ifc*> lent;
    for (int i = 0; i < 16; ++i) lent.push_back(mgr->getConnection(plain));
    EXPECT_EQ(16u, std::set<Fabric_Connection_Ifc*>(lent.begin(), lent.end()).size());
    for (auto* c : lent) mgr->returnConnection(c);

    // A limit set before the start: the next borrower waits for a return.
    OrvAPI_ShutdownOrvaneAPI();
    Connection_Mgr_Impl_Std::setPoolLimit(2);
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    mgr = Connection_Mgr_Impl_Std::getConnectionManager();
    Fabric_Connection_Ifc* a = mgr->getConnection(plain);
    Fabric_Connection_Ifc* b = mgr->getConnection(plain);
    std::atomic<Fabric_Connection_Ifc*> third{nullptr};
    std::thread waiter([&] { third = mgr->getConnection(plain); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(nullptr, third.load());
    mgr->returnConnection(a);
    waiter.join();
    EXPECT_EQ(a, third.load());
    mgr->returnConnection(third.load());
    mgr->returnConnection(b);
    Connection_Mgr_Impl_Std::setPoolLimit(0);  // kept within 1 to 1024
    EXPECT_EQ(1, Connection_Mgr_Impl_Std::poolLimit());
    Connection_Mgr_Impl_Std::resetPoolLimit();
    EXPECT_EQ(16, Connection_Mgr_Impl_Std::poolLimit());
}

TEST_F(PoolSimTest, SwitchCallsOfASessionUseAPooledConnectionWhileThePrimaryIsHeld) {
    _CONX_DESCRIPTOR* handle = orvtest::openPlainHandle(proxy);
    ASSERT_NE(nullptr, handle);
    EXPECT_EQ(1u, sim.journalOf(proxy, PROC_LOGIN).size());

    // Nobody holds the primary connection: a switch call takes it.
    pwwn_t wwn;
    clnt_stat st = RPC_FAILED;
    ASSERT_TRUE(callOnBorrowed(handle, false, &st,
                               [&](Fabric_Connection_Impl_RPC* c) { return c->rswitch_name_1(nullptr, wwn); }));
    EXPECT_EQ(RPC_SUCCESS, st);
    EXPECT_EQ(1u, sim.journalOf(proxy, PROC_LOGIN).size());

    // While a caller holds it (a zoning transaction, say), the session's other
    // switch calls go through a pooled connection logged in as the session is,
    // instead of waiting.
    Fabric_Connection_Impl_RPC* primary = ConxUtil::getPrimaryRPCConn(handle);
    std::atomic<int> done{0};
    std::vector<std::thread> callers;
    for (int i = 0; i < 4; ++i)
        callers.emplace_back([&] {
            pwwn_t w;
            clnt_stat s = RPC_FAILED;
            BorrowedRPCConn c(handle, false);
            if (c.get() != nullptr && c.get() != primary) s = c.get()->rswitch_name_1(nullptr, w);
            if (s == RPC_SUCCESS) ++done;
        });
    for (auto& t : callers) t.join();
    EXPECT_EQ(4, done.load());
    auto logins = sim.journalOf(proxy, PROC_LOGIN);
    EXPECT_GE(logins.size(), 2u);
    EXPECT_LE(logins.size(), 5u);
    for (auto const& l : logins) EXPECT_EQ("admin", l.get("user")) << l.line;
    for (auto const& call : sim.journalOf(proxy, 3)) EXPECT_EQ("ok", call.get("auth")) << call.line;
    ConxUtil::returnRPCConn(primary, handle);

    // Returned, the primary connection is taken first again.
    size_t before = logins.size();
    {
        BorrowedRPCConn c(handle, false);
        EXPECT_EQ(primary, c.get());
    }
    EXPECT_EQ(before, sim.journalOf(proxy, PROC_LOGIN).size());
    ConxUtil::destroyConxDescriptor(handle);
}

// Eight threads make an exported call (a port's record: two management
// calls) through one session whose pool holds two connections, so that they
// meet on the session's own connection and on the pool's and wait for them.
// The switch drops some of their calls (the connection reconnects and the
// call is tried again), and at last the session is closed under them. Every
// call answers 0 until the close; after it a call in flight answers 0 or
// -222 (its session closed) and a later one -21 (no such session). The
// calls went over more than one connection, each logged in.
TEST_F(PoolSimTest, ThreadsOfOneSessionShareItsPoolThroughDroppedCallsAndTheClose) {
    OrvAPI_ShutdownOrvaneAPI();
    Connection_Mgr_Impl_Std::setPoolLimit(2);
    RPCConnectionSettings::setRetryCount(2);
    RPCConnectionSettings::setRetryWait(0);
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    mgr = Connection_Mgr_Impl_Std::getConnectionManager();
    OID_t session{}, fabric{};
    ASSERT_EQ(0, OrvAPI_EstablishFabricSessionEx(proxy.c_str(), "admin", "password", &session, &fabric));
    ObjTypeGeneric** ports = nullptr;
    ASSERT_EQ(0, GetObjectsByType(&fabric, ORV_OBJTYPE_PORT, &ports));
    ASSERT_NE(nullptr, ports);
    ASSERT_NE(nullptr, ports[0]);
    OID_t const port = reinterpret_cast<ObjTypePort const*>(ports[0])->oid;
    for (size_t i = 0; ports[i] != nullptr; ++i) orvFreeObject(ports[i]);
    orvFreeObject(ports);
    ASSERT_TRUE(sim.clearJournal(proxy));

    constexpr int kThreads = 8;
    auto record = [&port] {
        OID_t oid = port;
        ObjTypeGeneric* r = nullptr;
        int rc = GetSingleObject(&oid, &r);
        if (r != nullptr) orvFreeObject(r);
        return rc;
    };
    // Each thread's codes other than 0, and how often the closed session answered.
    std::vector<std::vector<int>> failed(kThreads);
    std::atomic<bool> closing{false};
    std::vector<int> afterClose(kThreads, 0);
    auto run = [&](int calls) {
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t, calls] {
                // Without a count: until the closed session has answered
                // three times, or anything else has (a bound in any case).
                for (int i = 0; i < (calls > 0 ? calls : 2000); ++i) {
                    int rc = record();
                    if ((rc == -21 || rc == -222) && closing.load()) {
                        if (++afterClose[t] == 3) return;
                    } else if (rc != 0) {
                        failed[t].push_back(rc);
                        if (calls == 0) return;
                    }
                }
            });
        return threads;
    };

    // Four management calls dropped on whatever connection they come.
    ASSERT_TRUE(sim.dropAfter(proxy, 0, 40, 4));
    for (auto& t : run(20)) t.join();
    for (int t = 0; t < kThreads; ++t) EXPECT_TRUE(failed[t].empty()) << "thread " << t << ": " << failed[t][0];
    std::set<std::string> connections;
    size_t dropped = 0;
    for (auto const& call : sim.journalOf(proxy, 40)) {
        connections.insert(call.get("conn"));
        if (call.get("reply") == "dropped")
            ++dropped;
        else
            EXPECT_EQ("ok", call.get("auth")) << call.line;
    }
    EXPECT_EQ(4u, dropped);
    EXPECT_GE(connections.size(), 2u);

    // The close under the calling threads' feet.
    closing = true;
    std::vector<std::thread> threads = run(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(0, OrvAPI_CloseSession(&session));
    for (auto& t : threads) t.join();
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_TRUE(failed[t].empty()) << "thread " << t << ": " << failed[t][0];
        EXPECT_EQ(3, afterClose[t]);
    }
    EXPECT_FALSE(mgr->hasPoolTable(proxy));
}
