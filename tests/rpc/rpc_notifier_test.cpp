/*
 * Checks how RPCConnectionNotifier keeps its listeners and calls them, with no real connection
 * involved. Single-threaded tests send notifications to recording listeners and compare the shared
 * log for order, duplicates and removal. The threaded test holds one callback open with atomic
 * flags while other threads add, remove and raise, which shows that the notifier's lock is not
 * held during callbacks. The notifier is one shared instance and the listeners are locals of the
 * tests, so the fixture empties it before and after each test.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "rpc/RPCConnectionNotifier.h"

namespace {

// Records which listener was called, in one shared sequence.
struct Probe : RPCConnectionListener {
    explicit Probe(std::vector<std::pair<Probe*, std::string>>* log) : log(log) {}
    void connectionCreated(Fabric_Connection_Impl_RPC const*) override { log->push_back({this, "created"}); }
    void connectionDestroyed(Fabric_Connection_Impl_RPC const*) override { log->push_back({this, "destroyed"}); }
    void connectionReconnected(Fabric_Connection_Impl_RPC const*) override { log->push_back({this, "reconnected"}); }
    void connectionLost(Fabric_Connection_Impl_RPC const*) override { log->push_back({this, "lost"}); }
    // Not owned; probes share one log so that the order of calls across listeners can be compared,
    // not just the calls to each.
    std::vector<std::pair<Probe*, std::string>>* log;
};

// A made-up address that serves only as a token. The listeners here ignore it or pass it on, and
// must not dereference it.
auto const* kConn = reinterpret_cast<Fabric_Connection_Impl_RPC const*>(0x1000);

class NotifierTest : public ::testing::Test {
protected:
    void SetUp() override { n->clearAllListeners(); }
    void TearDown() override { n->clearAllListeners(); }
    RPCConnectionNotifier* n = RPCConnectionNotifier::instance();
};

}  // namespace

TEST_F(NotifierTest, OneInstanceAndNothingToCallWithoutListeners) {
    EXPECT_EQ(n, RPCConnectionNotifier::instance());
    n->notifyConnectionLost(kConn);  // nothing registered: no effect, no crash
    EXPECT_EQ(0u, n->listenerCount());
}

TEST_F(NotifierTest, ListenersHeldOnceCalledInAddressOrderUntilRemovedOrCleared) {
    std::vector<std::pair<Probe*, std::string>> log;
    // An array fixes the address order, which separate locals would not: element 0 lies below
    // element 1.
    Probe probes[2] = {Probe(&log), Probe(&log)};
    Probe* low = &probes[0];
    Probe* high = &probes[1];
    // The higher address is registered first and then once more, so calls in registration order or
    // a duplicate entry would both show up in the log.
    n->addListener(high);
    n->addListener(low);
    n->addListener(high);
    EXPECT_EQ(2u, n->listenerCount());

    n->notifyConnectionCreated(kConn);
    n->notifyConnectionLost(kConn);
    n->notifyReconnected(kConn);
    n->notifyConnectionDestroyed(kConn);
    // Four notifications to two listeners give eight entries, the lower address first in each
    // pair.
    std::vector<std::pair<Probe*, std::string>> want = {
        {low, "created"}, {high, "created"}, {low, "lost"}, {high, "lost"},
        {low, "reconnected"}, {high, "reconnected"}, {low, "destroyed"}, {high, "destroyed"}};
    EXPECT_EQ(want, log);

    Probe never(&log);
    n->removeListener(&never);  // not registered: no change
    n->removeListener(low);
    log.clear();
    n->notifyConnectionLost(kConn);
    EXPECT_EQ((std::vector<std::pair<Probe*, std::string>>{{high, "lost"}}), log);

    n->clearAllListeners();
    log.clear();
    n->notifyConnectionLost(kConn);
    EXPECT_TRUE(log.empty());
}

namespace {
// Blocks inside its callback until released; checks that it is never called
// after its removal returned.
struct SlowListener : RPCConnectionListener {
    // Atomic because the test's thread and the raising thread use them at the same time; each flag
    // marks one step of the handshake.
    std::atomic<bool> inside{false}, release{false}, removed{false}, calledAfterRemoval{false};
    // Tests the removal flag on entry and again after the wait, so a removal that completes while
    // the callback is still running is caught as well.
    void hit() {
        if (removed) calledAfterRemoval = true;
        inside = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (removed) calledAfterRemoval = true;
    }
    void connectionCreated(Fabric_Connection_Impl_RPC const*) override { hit(); }
    void connectionDestroyed(Fabric_Connection_Impl_RPC const*) override { hit(); }
    void connectionReconnected(Fabric_Connection_Impl_RPC const*) override { hit(); }
    void connectionLost(Fabric_Connection_Impl_RPC const*) override { hit(); }
};

// Calls back into the notifier from inside a callback.
struct ReentrantListener : RPCConnectionListener {
    int lost = 0, reconnected = 0;
    void connectionCreated(Fabric_Connection_Impl_RPC const*) override {}
    void connectionDestroyed(Fabric_Connection_Impl_RPC const*) override {}
    void connectionReconnected(Fabric_Connection_Impl_RPC const*) override { ++reconnected; }
    // Raises a second notification while the first is still being delivered. The recursion ends
    // there, because the reconnected callback only counts.
    void connectionLost(Fabric_Connection_Impl_RPC const* c) override {
        ++lost;
        RPCConnectionNotifier::instance()->notifyReconnected(c);
    }
};
}  // namespace

TEST_F(NotifierTest, CallbacksRunWithoutTheNotifierLock) {
    // A listener blocked in a callback on one thread does not stop another
    // thread from adding listeners or raising notifications, and a removal
    // returns only once the running callback has finished.
    SlowListener slow;
    n->addListener(&slow);
    std::thread raiser([&] { n->notifyConnectionLost(kConn); });
    while (!slow.inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    ReentrantListener other;
    n->addListener(&other);          // would block if the lock were held
    n->removeListener(&other);       // not being called: returns at once

    std::atomic<bool> removeReturned{false};
    // Runs on its own thread because this removal is expected to block until the slow callback
    // ends.
    std::thread remover([&] {
        n->removeListener(&slow);
        removeReturned = true;
    });
    // Gives the remover time to return too early; without the pause the next check could pass just
    // because the thread had not started.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(removeReturned);
    // Has to precede both joins: the raiser is stuck in the callback and the remover is waiting
    // for it.
    slow.release = true;
    raiser.join();
    remover.join();
    // Set only after the removal has returned, so a call to the listener from here on is recorded
    // as an error. The release flag is still set, so such a call would fail the check and not
    // hang.
    slow.removed = true;
    n->notifyConnectionLost(kConn);
    EXPECT_FALSE(slow.calledAfterRemoval);
}

// The nested notification reaches the same listener on the same thread. One count of each kind
// shows that it neither deadlocks nor is delivered twice.
TEST_F(NotifierTest, ListenerMayRaiseAFurtherNotificationOnItsThread) {
    ReentrantListener r;
    n->addListener(&r);
    n->notifyConnectionLost(kConn);
    EXPECT_EQ(1, r.lost);
    EXPECT_EQ(1, r.reconnected);
}
