/*
 * Checks the guard that counts library calls in flight, the shutdown that waits for that count to
 * reach zero, and the scoped guard that gives back one level of a session's lock. The shutdown
 * tests share a process-wide counter and process-wide timing settings, so a test has to end with
 * no guard alive, and the fixture restores the default timings. Worker threads hold a guard while
 * the test thread runs startShutDown. The session tests take the lock first, hand it to a guard,
 * then inspect lock ownership and reference count.
 */
#include "zelt/session/SessionLock.h"
#include "foundation/ShutdownLock.h"
#include "zelt/session/Session.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>
#include <vector>

using namespace std::chrono_literals;

namespace {
class ShutdownLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A 5 ms poll notices the falling count quickly, while the 60 s limit lies far above the
        // sleeps used here, so a slow machine does not turn a wait into a timeout.
        ShutdownLock::setShutdownPollMillis(5);
        ShutdownLock::setShutdownWaitSeconds(60);
    }
    void TearDown() override
    {
        ShutdownLock::setShutdownPollMillis(ShutdownLock::DEFAULT_SHUTDOWN_POLL_MILLIS);
        ShutdownLock::setShutdownWaitSeconds(ShutdownLock::DEFAULT_SHUTDOWN_WAIT_SECONDS);
    }
};

void guardedCallThatThrows()
{
    // The exception leaves while the guard is alive, so it is stack unwinding that has to lower
    // the count.
    ShutdownLock guard(false);
    throw std::runtime_error("inside the library");
}
} // namespace

TEST_F(ShutdownLockTest, NoCallInFlightReturnsAtOnce)
{
    EXPECT_EQ(0, ShutdownLock::INT_NUM_CLIENT_THREADS.load());
    EXPECT_TRUE(ShutdownLock::startShutDown());
}

TEST_F(ShutdownLockTest, ReturnsOnlyAfterTheCallInFlight)
{
    std::atomic<bool> entered{false}, finished{false};
    std::thread call([&] {
        ShutdownLock guard(false);
        entered = true;
        std::this_thread::sleep_for(200ms);
        finished = true;   // still inside the guarded call
    });
    // Without this wait startShutDown could run before the thread has raised the count, and would
    // return with finished still false.
    while (!entered)
        std::this_thread::sleep_for(1ms);
    EXPECT_TRUE(ShutdownLock::startShutDown());
    // The flag is set before the guard's destructor runs, so a return caused by the count reaching
    // zero must find it true.
    EXPECT_TRUE(finished.load());
    EXPECT_EQ(0, ShutdownLock::INT_NUM_CLIENT_THREADS.load());
    call.join();
}

TEST_F(ShutdownLockTest, CountIsExactUnderConcurrentCalls)
{
    const int threads = 8, calls = 20000;
    std::atomic<bool> sawNegative{false}, go{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&] {
            // The threads spin until all are created, so that their raises and drops of the count
            // really overlap.
            while (!go)
                std::this_thread::yield();
            for (int i = 0; i < calls; ++i) {
                ShutdownLock outer(false);
                ShutdownLock inner(false);   // nested exported calls count twice
                // This thread holds two guards itself, so whatever the others do the count must
                // read at least 2. A lost update would show up here or in the final zero check.
                if (ShutdownLock::INT_NUM_CLIENT_THREADS.load() < 2)
                    sawNegative = true;
            }
        });
    go = true;
    ShutdownLock::startShutDown();   // may see a moment with no call in flight
    for (auto &t : pool)
        t.join();
    EXPECT_FALSE(sawNegative.load());
    EXPECT_EQ(0, ShutdownLock::INT_NUM_CLIENT_THREADS.load());
    EXPECT_TRUE(ShutdownLock::startShutDown());
}

TEST_F(ShutdownLockTest, ShutdownDuringConcurrentCallsWaitsForAll)
{
    std::atomic<int> running{0};
    std::atomic<bool> release{false};
    std::vector<std::thread> pool;
    for (int t = 0; t < 6; ++t)
        pool.emplace_back([&] {
            ShutdownLock guard(false);
            ++running;
            // The running count drops before the guard ends, so once the guards are gone running
            // must be 0.
            while (!release)
                std::this_thread::sleep_for(1ms);
            --running;
        });
    while (running.load() < 6)
        std::this_thread::sleep_for(1ms);
    // The release comes from another thread because the test thread is blocked in startShutDown by
    // then.
    std::thread releaser([&] {
        std::this_thread::sleep_for(100ms);
        release = true;
    });
    EXPECT_TRUE(ShutdownLock::startShutDown());
    EXPECT_TRUE(release.load());
    EXPECT_EQ(0, running.load());
    releaser.join();
    for (auto &t : pool)
        t.join();
}

TEST_F(ShutdownLockTest, ExceptionStillLowersTheCount)
{
    EXPECT_THROW(guardedCallThatThrows(), std::runtime_error);
    EXPECT_EQ(0, ShutdownLock::INT_NUM_CLIENT_THREADS.load());
}

TEST_F(ShutdownLockTest, WaitIsBoundedAndReportsGivingUp)
{
    ShutdownLock::setShutdownWaitSeconds(1);
    // The guard lives on the thread that calls startShutDown, so the count cannot fall during the
    // wait and the call can end only by giving up.
    ShutdownLock stuck(false);   // a call that never ends
    EXPECT_FALSE(ShutdownLock::startShutDown());
    EXPECT_EQ(1, ShutdownLock::INT_NUM_CLIENT_THREADS.load());
    // A negative limit is stored as 0; with the count still 1, shutdown then gives up again.
    ShutdownLock::setShutdownWaitSeconds(-5);
    EXPECT_EQ(0, ShutdownLock::shutdownWaitSeconds());
    EXPECT_FALSE(ShutdownLock::startShutDown());
}

TEST(SessionLock, EmptyGuardUnlocksNothing)
{
    Session *s = new Session();
    s->LockSession();
    { SessionLock none; EXPECT_EQ(nullptr, none.getSession()); }
    EXPECT_TRUE(s->GetSessionMutex().heldByCaller());
    s->UnlockSession();
    EXPECT_FALSE(s->IsSessionLocked());
    s->Release();
}

TEST(SessionLock, ReleasesOneLevelAndStampsAccess)
{
    Session *s = new Session();
    // With the reference from creation this makes the 2 checked at the end, so the guards must
    // leave the reference count balanced.
    s->AddRef();   // keep it alive for the checks below
    s->LockSession();   // the caller's own level
    {
        s->LockSession();   // the level a finder takes for the guard
        SessionLock guard;
        guard.setSession(s);
        EXPECT_EQ(s, guard.getSession());
    }
    EXPECT_TRUE(s->GetSessionMutex().heldByCaller());   // the caller's level remains
    EXPECT_GE(s->GetLastAccessTime(), s->GetStartTime());
    {
        SessionLock again;
        s->LockSession();
        again.setSession(s);
        // Levels now stand at 3: the caller's and two taken here. Setting the same session again
        // drops one, the guard's end another, and the caller's 1 is left for the unlock below.
        s->LockSession();
        again.setSession(s);   // handed the same session again: the earlier level goes
    }
    s->UnlockSession();
    EXPECT_FALSE(s->IsSessionLocked());
    EXPECT_EQ(2, s->RefCount());
    s->Release();
    s->Release();
}

TEST(SessionLock, GuardsOnOneSessionRunOneAfterTheOther)
{
    Session *s = new Session();
    std::atomic<int> inside{0}, maxInside{0};
    auto worker = [&] {
        for (int i = 0; i < 200; ++i) {
            s->LockSession();
            SessionLock guard(s);
            int now = ++inside;
            // Compare and store are separate steps, which is enough because the session lock
            // admits one thread at a time.
            if (now > maxInside)
                maxInside = now;
            // Yielding while the lock is held invites the other thread in, so a lock that failed
            // to exclude would push maxInside to 2.
            std::this_thread::yield();
            --inside;
        }
    };
    std::thread a(worker), b(worker);
    a.join();
    b.join();
    EXPECT_EQ(1, maxInside.load());
    EXPECT_FALSE(s->IsSessionLocked());
    EXPECT_EQ(1, s->RefCount());
    s->Release();
}
