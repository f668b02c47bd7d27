/*
 * Checks how the connection listener counts the connections of each fabric and what follows from
 * the count: the first one starts eventing, and the loss of the last one is reported to the event
 * manager. Each connection is a made-up pointer that the resolver turns into a session, whose
 * fabric text selects the count. The counts are read through a static call but vanish with the
 * listener, so each test builds its own listener and starts from an empty table.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>

#include "zelt/events/RPCConnectionListenerImpl.h"
#include "zelt/events/EventManager.h"
#include "zelt/session/Session.h"

namespace {

// Connections stand for sessions in these tests: the resolver maps the
// pointer values below to sessions; nothing dereferences them.
std::map<Fabric_Connection_Impl_RPC const*, Session*>& owners() {
    static std::map<Fabric_Connection_Impl_RPC const*, Session*> m;
    return m;
}

Session* resolve(Fabric_Connection_Impl_RPC const* c) {
    auto it = owners().find(c);
    if (it == owners().end()) return nullptr;
    // The caller gets a reference of its own; the one made by new stays with the fixture until
    // TearDown releases it.
    it->second->AddRef();
    return it->second;
}

Fabric_Connection_Impl_RPC const* conn(int n) {
    // The array is static so that a number gives the same pointer in each call; only 0 to 7 stay
    // inside it.
    static char slots[8];
    return reinterpret_cast<Fabric_Connection_Impl_RPC const*>(&slots[n]);
}

class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The tests compare the manager's counters with fixed numbers, so a manager left by an
        // earlier test has to go first.
        EventManager::dispose();
        EventManager::initEventMgr();
        RPCConnectionListenerImpl::setSessionResolver(resolve);
        for (int i = 0; i < 3; ++i) {
            sessions[i] = new Session();
            sessions[i]->SetSessionID(100 + i);
        }
        sessions[0]->SetFabricOIDText("00091000000000000001");
        sessions[1]->SetFabricOIDText("00091000000000000001");
        sessions[2]->SetFabricOIDText("00091000000000000002");
        for (int i = 0; i < 3; ++i) owners()[conn(i)] = sessions[i];
    }
    void TearDown() override {
        // The map and the resolver go first, so that no lookup can reach a session already
        // released.
        owners().clear();
        RPCConnectionListenerImpl::setSessionResolver(nullptr);
        for (auto* s : sessions) s->Release();
        EventManager::dispose();
    }
    Session* sessions[3];
};

}  // namespace

TEST_F(ListenerTest, FirstConnectionStartsEventingAndLastOneReportsLoss) {
    RPCConnectionListenerImpl listener;
    EventManager* events = EventManager::instance();
    sessions[0]->eventTurnedOn(true);
    listener.connectionCreated(conn(0));
    listener.connectionCreated(conn(1));
    EXPECT_EQ(2, RPCConnectionListenerImpl::countOf("00091000000000000001"));
    // Two connections but one start: only the step from none to one starts eventing.
    EXPECT_EQ(1, events->startedServers());
    listener.connectionLost(conn(1));
    EXPECT_EQ(1, RPCConnectionListenerImpl::countOf("00091000000000000001"));
    EXPECT_EQ(0, events->lostConnections());
    listener.connectionLost(conn(0));
    EXPECT_EQ(0, RPCConnectionListenerImpl::countOf("00091000000000000001"));
    EXPECT_EQ(1, events->lostConnections());
    // Coming back after zero counts again and starts eventing again.
    listener.connectionCreated(conn(0));
    EXPECT_EQ(1, RPCConnectionListenerImpl::countOf("00091000000000000001"));
    EXPECT_EQ(2, events->startedServers());
    // Another fabric keeps its own count.
    listener.connectionCreated(conn(2));
    EXPECT_EQ(1, RPCConnectionListenerImpl::countOf("00091000000000000002"));
}

TEST_F(ListenerTest, LostConnectionEndsTransactions) {
    RPCConnectionListenerImpl listener;
    listener.connectionCreated(conn(0));
    // Two locks are held but only zoning is dirty; the loss must clear both locks and the mark.
    sessions[0]->SetTransactionLock(Session::TRANSACTION_ZONING | Session::TRANSACTION_SECURITY);
    sessions[0]->SetTransactionDirty(Session::TRANSACTION_ZONING);
    listener.connectionLost(conn(0));
    EXPECT_EQ(0, sessions[0]->GetTransactionLock());
    EXPECT_FALSE(sessions[0]->IsTransactionDirty(Session::TRANSACTION_ZONING));
    // A session without transactions is only uncounted.
    listener.connectionCreated(conn(2));
    listener.connectionLost(conn(2));
    EXPECT_EQ(0, RPCConnectionListenerImpl::countOf("00091000000000000002"));
}

TEST_F(ListenerTest, EventServerStartedAndUnknownConnections) {
    RPCConnectionListenerImpl listener;
    listener.connectionCreated(conn(0));
    listener.connectionCreated(conn(1));
    OID_t fabric = {};
    std::strcpy(fabric.oid, "00091000000000000001");
    // A fabric already counted keeps its two connections, while the unknown one below is entered
    // with a count of one.
    listener.eventServerStarted(fabric);
    EXPECT_EQ(2, RPCConnectionListenerImpl::countOf("00091000000000000001"));
    std::strcpy(fabric.oid, "00091000000000000009");
    listener.eventServerStarted(fabric);
    EXPECT_EQ(1, RPCConnectionListenerImpl::countOf("00091000000000000009"));
    // A connection without a session is ignored.
    listener.connectionCreated(conn(5));
    listener.connectionLost(conn(5));
    // Destroying a connection does not count as losing it: the fabric stays at two.
    listener.connectionDestroyed(conn(0));
    EXPECT_EQ(2, RPCConnectionListenerImpl::countOf("00091000000000000001"));
}

TEST(ListenerTable, DestroyingTheListenerEmptiesTheTable) {
    {
        RPCConnectionListenerImpl listener;
        OID_t fabric = {};
        std::strcpy(fabric.oid, "00091000000000000007");
        listener.eventServerStarted(fabric);
        EXPECT_EQ(1, RPCConnectionListenerImpl::countOf("00091000000000000007"));
    }
    // -1 means the table has no entry, unlike the 0 of a known fabric whose connections are all
    // lost.
    EXPECT_EQ(-1, RPCConnectionListenerImpl::countOf("00091000000000000007"));
}
