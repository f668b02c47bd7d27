/*
 * Tests the connection manager's pools with factories that hand out fake connections and count
 * what they create and destroy. Most tests borrow with getConnection, give back with
 * returnConnection, and then compare pointers and counters to see whether a connection was reused,
 * newly made or destroyed. The manager is reached through static calls: initialize has to come
 * before getConnectionManager, and after shutdown there is none. It keeps plain pointers to the
 * factories, so the pools must be gone before a factory is. The closing tests cover the
 * reconnection listeners and the factories that initialize registers by itself.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "adapters/http/HTTPConnection.h"
#include "connection/Connection_Mgr_Impl_Std.h"
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"
#include "tests/support/fake_connection.h"

namespace {

using orvtest::FakeConnection;

// The interface's methods are const, so the counters are mutable, and they are atomic because
// borrowers on several threads can create connections at the same time.
class CountingFactory : public Fabric_Connection_Factory_Ifc {
public:
    Fabric_Connection_Ifc* createFabricConnection(ConnectionDescriptor const& d) const override {
        // Thrown before the count is raised, so created holds successful creations only.
        if (fail) throw ConnectionException("Unable to establish RPC connnection", -10023);
        ++created;
        return new FakeConnection(d);
    }
    void destroyFabricConnection(Fabric_Connection_Ifc* c) const override {
        ++destroyed;
        delete c;
    }
    mutable std::atomic<int> created{0};
    mutable std::atomic<int> destroyed{0};
    bool fail = false;
};

// A factory whose first creation waits until released.
class SlowFactory : public CountingFactory {
public:
    Fabric_Connection_Ifc* createFabricConnection(ConnectionDescriptor const& d) const override {
        // fetch_add returns the value before the addition, so just one caller sees 0 and waits.
        // That also keeps set_value to a single call, as a promise can be fulfilled only once.
        if (calls.fetch_add(1) == 0) {
            firstStarted.set_value();
            releaseFirst.wait();
        }
        return CountingFactory::createFabricConnection(d);
    }
    mutable std::atomic<int> calls{0};
    mutable std::promise<void> firstStarted;
    // Has to be assigned before the first creation, because waiting on a future without shared
    // state is undefined.
    std::shared_future<void> releaseFirst;
};

// The protocol pair is the one under which the fixture registers its counting factory. Host, mode
// and user are the parts the tests vary to reach different pools.
ConnectionDescriptor desc(char const* host, int mode = 101, char const* user = "admin") {
    return ConnectionDescriptor(ProtocolDescriptor(2, 101), FabricProxyEntry(user, "pw", IPAddress(host)), mode);
}

class ConnMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        Connection_Mgr_Impl_Std::initialize(5);
        mgr = Connection_Mgr_Impl_Std::getConnectionManager();
        // initialize has already registered the HTTP factory for this pair, so this must come
        // after it for the requests to reach the counting factory.
        mgr->addConnectionFactory(ProtocolDescriptor(2, 101), &factory);
    }
    // Runs while the factory member still exists, so the pools can still destroy their connections
    // through it.
    void TearDown() override { Connection_Mgr_Impl_Std::shutdown(); }
    CountingFactory factory;
    Connection_Mgr_Impl_Std* mgr = nullptr;
};

}  // namespace

TEST_F(ConnMgrTest, LimitWaitAndReuseInReturnOrder) {
    std::vector<Fabric_Connection_Ifc*> lent;
    for (int i = 0; i < 5; ++i) lent.push_back(mgr->getConnection(desc("10.0.0.1")));
    EXPECT_EQ(5u, std::set<Fabric_Connection_Ifc*>(lent.begin(), lent.end()).size());
    EXPECT_EQ(5, factory.created.load());

    // Needs its own thread because all five connections are lent. Whether it asks before or after
    // the return below, lent[2] is the only one it can get.
    auto sixth = std::async(std::launch::async, [&] { return mgr->getConnection(desc("10.0.0.1")); });
    mgr->returnConnection(lent[2]);
    EXPECT_EQ(lent[2], sixth.get());  // the returned one, not a new one
    EXPECT_EQ(5, factory.created.load());

    mgr->returnConnection(lent[4]);
    mgr->returnConnection(lent[0]);
    // Were the connection queued twice, two later borrowers could be given the same one.
    mgr->returnConnection(lent[0]);  // a second return changes nothing
    EXPECT_EQ(lent[4], mgr->getConnection(desc("10.0.0.1")));
    EXPECT_EQ(lent[0], mgr->getConnection(desc("10.0.0.1")));
    mgr->returnConnection(nullptr);
}

TEST_F(ConnMgrTest, PoolsAreKeptApartBySecurityModeAndLogin) {
    // Given back at once, so a free connection is on hand that a mix-up of pools would lend to the
    // requests below.
    Fabric_Connection_Ifc* unknownMode = mgr->getConnection(desc("10.0.0.2", 102));
    mgr->returnConnection(unknownMode);
    Fabric_Connection_Ifc* secure = mgr->getConnection(desc("10.0.0.2", 100));
    EXPECT_NE(unknownMode, secure);  // never the connection that did not log in
    EXPECT_EQ(100, secure->getConnectionDescriptor().getFabricSecurityMode());
    Fabric_Connection_Ifc* otherUser = mgr->getConnection(desc("10.0.0.2", 102, "guest"));
    EXPECT_NE(unknownMode, otherUser);
    EXPECT_EQ(unknownMode, mgr->getConnection(desc("10.0.0.2", 102)));
    // Mode 102 for admin, mode 100 for admin and mode 102 for guest make three. The fourth request
    // was served from the first pool.
    EXPECT_EQ(3, factory.created.load());
}

TEST_F(ConnMgrTest, ByIdentityReplaceAndFactoryErrors) {
    Fabric_Connection_Ifc* c = mgr->getConnection(desc("10.0.0.3"));
    int never = 0;
    // The address of a local variable serves as an identity that no connection has. The answer is
    // null both where a pool exists and where none does, and neither request creates a connection.
    EXPECT_EQ(nullptr, mgr->getConnection(desc("10.0.0.3"), ConnectionID(&never)));
    EXPECT_EQ(nullptr, mgr->getConnection(desc("10.9.9.9"), ConnectionID(&never)));
    EXPECT_EQ(1, factory.created.load());

    auto waiter = std::async(std::launch::async, [&] { return mgr->getConnection(desc("10.0.0.3"), c->getID()); });
    mgr->returnConnection(c);
    EXPECT_EQ(c, waiter.get());

    // The waiter's request has lent c again, so it counts as lent here and is destroyed when the
    // new connection takes its place.
    Fabric_Connection_Ifc* r = mgr->replaceConnection(c, 0);
    EXPECT_NE(nullptr, r);
    EXPECT_EQ(1, factory.destroyed.load());
    mgr->returnConnection(r);

    // Replacing a connection that is not lent destroys nothing.
    FakeConnection stray(desc("10.0.0.3"));
    // As r was returned just before, it is free, and the call lends it instead of making another
    // connection.
    Fabric_Connection_Ifc* r2 = mgr->replaceConnection(&stray, 0);
    EXPECT_EQ(r, r2);
    EXPECT_EQ(1, factory.destroyed.load());

    factory.fail = true;
    try {
        // A new address has no free connection to lend, so the request must go to the factory,
        // whose exception reaches the borrower with its code unchanged.
        mgr->getConnection(desc("10.0.0.4"));
        FAIL();
    } catch (ConnectionException const& e) {
        EXPECT_EQ(-10023, e.getCode());
    }
    try {
        // No factory is registered for this pair, so the error is the manager's own, with a code
        // different from the factory's.
        mgr->getConnection(ConnectionDescriptor(ProtocolDescriptor(3, 103), FabricProxyEntry(IPAddress("h")), 102));
        FAIL();
    } catch (ConnectionException const& e) {
        EXPECT_EQ(2000, e.getCode());
        EXPECT_EQ("Unable to locate appropriate connection factory.", e.getMessage());
    }
}

TEST_F(ConnMgrTest, LastSessionOfAnAddressDestroysItsPools) {
    FabricProxyEntry a("u1", "p", IPAddress("10.0.0.5"));
    FabricProxyEntry b("u2", "p", IPAddress("10.0.0.5"));
    mgr->sessionEstablished(a);
    mgr->sessionEstablished(b);
    // Leaves one free connection in the pool, made for a user who is neither u1 nor u2. Its
    // destruction below shows that sessions are counted by address and not by login.
    mgr->returnConnection(mgr->getConnection(desc("10.0.0.5")));
    EXPECT_EQ(2, mgr->sessionCount("10.0.0.5"));
    mgr->sessionEnded(a);
    EXPECT_TRUE(mgr->hasPoolTable("10.0.0.5"));
    mgr->sessionEnded(b);
    EXPECT_FALSE(mgr->hasPoolTable("10.0.0.5"));
    EXPECT_EQ(1, factory.destroyed.load());
    mgr->sessionEnded(b);  // no count: ignored
    // The address works again after its pools are gone, with a new connection that brings the
    // creations to two.
    EXPECT_NE(nullptr, mgr->getConnection(desc("10.0.0.5")));
    EXPECT_EQ(2, factory.created.load());
}

TEST_F(ConnMgrTest, ASlowConnectDoesNotHoldUpOtherBorrowers) {
    SlowFactory slow;
    std::promise<void> release;
    slow.releaseFirst = release.get_future().share();
    mgr->addConnectionFactory(ProtocolDescriptor(1, 100), &slow);
    ConnectionDescriptor d(ProtocolDescriptor(1, 100), FabricProxyEntry("u", "p", IPAddress("10.0.0.7")), 101);
    auto first = std::async(std::launch::async, [&] { return mgr->getConnection(d); });
    // Makes sure the first creation is really under way, as otherwise the second borrower might
    // become the one that waits.
    slow.firstStarted.get_future().wait();
    // While the first connection is still being made, a second borrower of
    // the same pool gets a connection of its own.
    Fabric_Connection_Ifc* second = mgr->getConnection(d);
    ASSERT_NE(nullptr, second);
    // Released only after the second loan has succeeded. If the manager held a lock while
    // connecting, the test would hang before this line.
    release.set_value();
    Fabric_Connection_Ifc* firstConn = first.get();
    EXPECT_NE(firstConn, second);
    mgr->returnConnection(second);
    mgr->returnConnection(firstConn);
    // slow is a local variable and is destroyed before TearDown runs. TearDown then calls shutdown
    // a second time, which has to be harmless.
    Connection_Mgr_Impl_Std::shutdown();  // the pools go before the factory
}

TEST_F(ConnMgrTest, ConcurrentBorrowersNeverShareAConnection) {
    std::mutex m;
    std::set<Fabric_Connection_Ifc*> held;
    std::atomic<int> shared{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                Fabric_Connection_Ifc* c = mgr->getConnection(desc("10.0.0.6"));
                {
                    std::lock_guard<std::mutex> hold(m);
                    // insert reports false when the pointer is already in the set, which means
                    // another thread holds the same connection.
                    if (!held.insert(c).second) ++shared;
                }
                std::this_thread::yield();
                {
                    std::lock_guard<std::mutex> hold(m);
                    // Taken out before the connection is returned. In the other order the next
                    // borrower could insert it first and be counted as sharing.
                    held.erase(c);
                }
                mgr->returnConnection(c);
            }
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(0, shared.load());
    // An upper bound only, since eight threads do not necessarily hold five connections at the
    // same moment.
    EXPECT_LE(factory.created.load(), 5);
}

#include "connection/Reconnection_Mgr.h"

namespace {
struct NullListener : ReconnectionListener {
    void onEvent(Session*, bool) override {}
};
}  // namespace

TEST(ReconnectionMgr, ListenerIsHeldOnce) {
    NullListener l;
    // The listener manager is shared by the whole process, so the test measures against the count
    // it finds.
    size_t before = Reconnection_Mgr::instance().listenerCount();
    Reconnection_Mgr::instance().addConnectionListener(&l);
    Reconnection_Mgr::instance().addConnectionListener(&l);
    EXPECT_EQ(before + 1, Reconnection_Mgr::instance().listenerCount());
    // One removal undoes both additions, and it must happen before l goes out of scope.
    Reconnection_Mgr::instance().removeConnectionListener(&l);
    EXPECT_EQ(before, Reconnection_Mgr::instance().listenerCount());
}

TEST(ConnMgrLifecycle, InitializeRegistersTheRpcAndHttpFactories) {
    // Started without the fixture, which would put its own factory in place of the HTTP one looked
    // up below.
    Connection_Mgr_Impl_Std::initialize(5);
    Connection_Mgr_Impl_Std* mgr = Connection_Mgr_Impl_Std::getConnectionManager();
    ASSERT_NE(nullptr, mgr);
    EXPECT_EQ(Fabric_Connection_Factory_Impl_RPC::getFactory(), mgr->factoryFor(ProtocolDescriptor(1, 100)));
    EXPECT_EQ(HTTPConnectionFactory::getInstance(), mgr->factoryFor(ProtocolDescriptor(2, 101)));
    EXPECT_EQ(nullptr, mgr->factoryFor(ProtocolDescriptor(3, 103)));
    ConnectionDescriptor snmp(ProtocolDescriptor(3, 103), FabricProxyEntry(IPAddress("127.0.0.1")), 102);
    EXPECT_THROW(mgr->getConnection(snmp), ConnectionException);
    Connection_Mgr_Impl_Std::shutdown();
    EXPECT_EQ(nullptr, Connection_Mgr_Impl_Std::getConnectionManager());
}
