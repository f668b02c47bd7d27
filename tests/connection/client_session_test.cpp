// The client session's hold on its primary connection, its identity, the
// replacement of the primary connection, and the proxy choices over
// switches that cannot be reached.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rpc/ConnectionDescriptor.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "rpc/RPCConnectionSettings.h"
#include "switchcalls/ConxUtil.h"
#include "connection/ClientSession.h"
#include "zelt/session/SessionUtil.h"

namespace {

// A connection that has no RPC client and never logs in.
Fabric_Connection_Impl_RPC* offlineConnection(FabricProxyEntry const& entry) {
    ProtocolDescriptor rpc = ProtocolDescriptor::createProtocolDescriptor(1, 100);
    return new Fabric_Connection_Impl_RPC(nullptr, ConnectionDescriptor(rpc, entry, ConnectionDescriptor::INT_UNKNOWN_MODE));
}

FabricProxyEntry entryFor(char const* host) { return FabricProxyEntry("admin", "pw", IPAddress(host)); }

TEST(ClientSession, PrimaryConnectionIsHeldByOneCallerAtATime) {
    FabricProxyEntry e = entryFor("127.0.0.1");
    Fabric_Connection_Impl_RPC* primary = offlineConnection(e);
    ClientSession cs(e, primary, false);
    EXPECT_EQ(int(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE), cs.getSecureSANMode());

    Fabric_Connection_Impl_RPC* held = cs.getPrimaryConnection();
    ASSERT_EQ(primary, held);
    std::atomic<bool> returned{false};
    std::atomic<bool> sawReturned{false};
    Fabric_Connection_Impl_RPC* second = nullptr;
    std::thread waiter([&] {
        second = cs.getPooledRPCConnection();  // the same hold as the primary
        sawReturned = returned.load();
        cs.returnConnection(second);
    });
    returned = true;
    cs.returnConnection(held);
    waiter.join();
    EXPECT_EQ(primary, second);
    EXPECT_TRUE(sawReturned) << "the second caller got the connection before it was given back";
    // Given back: available again at once.
    EXPECT_EQ(primary, cs.getPrimaryConnection());
    cs.returnConnection(primary);
}

TEST(ClientSession, EqualEntriesMakeEqualSessions) {
    FabricProxyEntry e = entryFor("127.0.0.1");
    ClientSession a(e, offlineConnection(e), false);
    ClientSession b(e, offlineConnection(e), true);
    ClientSession c(entryFor("127.0.0.2"), offlineConnection(e), false);
    EXPECT_TRUE(a.equals(&b));
    EXPECT_EQ(a.hashCode(), b.hashCode());
    EXPECT_FALSE(a.equals(&c));
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_TRUE(b.isSecureSANSession());
    EXPECT_EQ(int(ConnectionDescriptor::INT_SECURE_SAN_MODE), b.getSecureSANMode());
    EXPECT_EQ("127.0.0.2", c.getProxyEntry().addressText());
}

TEST(ClientSession, FailedReplacementLeavesNoPrimaryAndNoWaiterBlocked) {
    // No client can be made for an empty address: the replacement fails.
    FabricProxyEntry e = entryFor("");
    RPCConnectionSettings::setCallTimeoutMs(2000);
    ClientSession cs(e, offlineConnection(e), false);
    Fabric_Connection_Impl_RPC* held = cs.getPrimaryConnection();
    EXPECT_THROW(cs.replaceConnection(held, 0), ConnectionException);
    // The session has no connection left; callers are told so instead of
    // waiting for a holder that no longer holds anything.
    EXPECT_EQ(nullptr, cs.getPrimaryConnection());
    EXPECT_EQ(-1, cs.getAccessLevel());
    RPCConnectionSettings::resetDefaults();
}

TEST(ConxUtil, HandleOfAClosedSessionRefusesConnections) {
    _CONX_DESCRIPTOR handle{};
    EXPECT_THROW(ConxUtil::getPooledRPCConn(&handle), ConnectionException);
    try {
        ConxUtil::getPrimaryRPCConn(&handle);
    } catch (ConnectionException const& ex) {
        EXPECT_EQ(-222, ex.getCode());
    }
    EXPECT_EQ(nullptr, conxGetSwitchName(&handle));  // all-zero WWN
    EXPECT_NE(nullptr, conxGetFabricName(&handle));  // handed out even when zero
    EXPECT_EQ(nullptr, conxGetFabricName(nullptr));
    ConxUtil::returnAnyConn(nullptr, &handle);  // nothing to give back: no effect
    ConxUtil::destroyConxDescriptor(nullptr);
}

TEST(SessionUtil, ProxyChoicesOverNothingReachable) {
    RPCConnectionSettings::setCallTimeoutMs(2000);
    SessionUtil util;
    std::vector<FabricProxyEntry> none;
    ProxyConnectionInfo* a = util.getOptimalSecureProxyConnection(none);
    EXPECT_EQ(nullptr, a->getConnection());
    EXPECT_EQ(0, a->getStatus());
    delete a;
    std::vector<FabricProxyEntry> unreachable{entryFor("")};
    ProxyConnectionInfo* b = util.getOptimalSecureProxyConnection(unreachable);
    EXPECT_EQ(nullptr, b->getConnection());
    EXPECT_EQ(nullptr, b->getProxyEntry());
    EXPECT_EQ(-10023, b->getStatus());
    delete b;
    ProxyConnectionInfo* c = util.getOptimalNonsecureProxyConnection(unreachable);
    EXPECT_EQ(nullptr, c->getConnection());
    EXPECT_EQ(0, c->getStatus());
    delete c;
    RPCConnectionSettings::resetDefaults();
}

}  // namespace
