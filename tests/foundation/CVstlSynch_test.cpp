/*
 * Exercises the locking primitives with real threads: a re-entrant mutex, a latched condition, a
 * scoped guard and a mutex with a wait built in. Atomics carry facts between the threads, while
 * the monitor case shares plain integers that are touched only with its mutex held. Helper threads
 * are joined before the final checks, so those read settled values. Where a thread must still be
 * blocked, a short sleep gives it the chance to get through wrongly.
 */
#include "foundation/CVstlCondition.h"
#include "foundation/CVstlMutex.h"
#include "foundation/CVstlSingleLock.h"
#include "foundation/CVstlWaitMutex.h"

#include <gtest/gtest.h>

#include "support/test_wait.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

using namespace std::chrono_literals;

using orvtest::eventually;

TEST(CVstlMutex, ReentrantNeedsBalancedUnlocks)
{
    CVstlMutex m;
    m.lock();
    m.lock();
    m.lock();
    std::atomic<bool> got{false};
    std::thread other([&] {
        m.lock();
        got = true;
        m.unlock();
    });
    // Two of three levels are given back, so the other thread must still be shut out; only the
    // third unlock lets it in.
    m.unlock();
    m.unlock();
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(got.load());
    m.unlock();
    other.join();
    EXPECT_TRUE(got.load());
    EXPECT_FALSE(m.isLocked());
    m.unlock();   // a fourth unlock changes nothing
    EXPECT_FALSE(m.isLocked());
}

TEST(CVstlMutex, UnlockByNonHolderReleasesNothing)
{
    CVstlMutex m;
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        m.lock();
        held = true;
        while (!release)
            std::this_thread::sleep_for(1ms);
        m.unlock();
    });
    // The foreign unlock has to happen while the holder really owns the mutex, and the holder
    // keeps it until release is set after the check.
    ASSERT_TRUE(eventually([&] { return held.load(); }));
    m.unlock();   // not ours
    EXPECT_TRUE(m.isLocked());
    release = true;
    holder.join();
    EXPECT_FALSE(m.isLocked());
}

TEST(CVstlMutex, IsLockedSeesAnyHolderAndLeavesItFree)
{
    CVstlMutex m;
    EXPECT_FALSE(m.isLocked());
    EXPECT_FALSE(m.isLocked());
    m.lock();
    EXPECT_TRUE(m.isLocked());
    EXPECT_TRUE(m.heldByCaller());
    std::atomic<bool> seen{false};
    std::thread([&] { seen = m.isLocked(); }).join();
    EXPECT_TRUE(seen.load());
    m.unlock();
    EXPECT_FALSE(m.heldByCaller());
    // The mutex is re-entrant, so a level left over by isLocked would go unnoticed on this thread;
    // a second thread would block here and the join would hang.
    std::thread([&] { m.lock(); m.unlock(); }).join();   // not left locked by isLocked
}

TEST(CVstlCondition, LatchedFlag)
{
    CVstlCondition c;
    EXPECT_EQ(0, c.checkThenWait());          // fresh: signalled
    EXPECT_EQ(0, c.checkThenWait(2));
    EXPECT_TRUE(c.reset());
    EXPECT_EQ(ETIMEDOUT, c.checkThenWait(1)); // blocks until the deadline
    EXPECT_EQ(0, c.notify());
    EXPECT_EQ(0, c.checkThenWait());          // stays signalled ...
    EXPECT_EQ(0, c.checkThenWait());
    EXPECT_EQ(0, c.checkThenWait(1));
    EXPECT_EQ(ETIMEDOUT, c.wait(1));          // ... but wait() waits whatever the flag
    c.reset();
    c.notifyAll();
    EXPECT_EQ(0, c.checkThenWait());
}

TEST(CVstlCondition, ResetBlocksUntilNotify)
{
    CVstlCondition c;
    c.reset();
    std::atomic<int> rc{-1};
    std::thread waiter([&] { rc = c.checkThenWait(5); });
    // Gives the waiter time to block first. If it is slower than that, the latched flag still
    // makes its later call return 0.
    std::this_thread::sleep_for(50ms);
    c.notify();
    waiter.join();
    EXPECT_EQ(0, rc.load());
}

TEST(CVstlSingleLock, ScopeAndIdempotence)
{
    CVstlMutex m;
    m.lock();
    { CVstlSingleLock never(&m, false); EXPECT_FALSE(never.locked()); }
    EXPECT_TRUE(m.heldByCaller());   // the idle guard released nothing
    m.unlock();
    EXPECT_FALSE(m.isLocked());
    {
        CVstlSingleLock g(&m, true);
        EXPECT_TRUE(g.locked());
        g.lock();            // already held: no second level
        g.unlock();
        EXPECT_FALSE(m.isLocked());
        g.unlock();          // not held: nothing
        g.lock();
        EXPECT_TRUE(m.isLocked());
    }
    EXPECT_FALSE(m.isLocked());
    CVstlSingleLock none(nullptr, true);
    EXPECT_FALSE(none.locked());
}

TEST(CVstlWaitMutex, MonitorHandsOffEveryItem)
{
    CVstlWaitMutex mon;
    int pending = 0, consumed = 0;
    const int items = 2000;
    std::thread consumer([&] {
        for (;;) {
            mon.lock();
            // The count is tested again after each wait, so a timeout or a wake-up without an item
            // only loops.
            while (pending == 0)
                mon.wait(5);
            --pending;
            ++consumed;
            // Decided while the mutex is held; the consumer leaves only after waking the producer
            // and unlocking.
            bool last = consumed == items;
            mon.notifyAll();
            mon.unlock();
            if (last)
                return;
        }
    });
    for (int i = 0; i < items; ++i) {
        mon.lock();
        while (pending >= 4)
            mon.wait(5);
        ++pending;
        mon.notify();
        mon.unlock();
    }
    consumer.join();
    EXPECT_EQ(items, consumed);
}

TEST(CVstlWaitMutex, TimedWaitTimesOutAndKeepsTheMutex)
{
    CVstlWaitMutex mon;
    mon.lock();
    EXPECT_EQ(ETIMEDOUT, mon.wait(1));
    EXPECT_TRUE(mon.mutex().heldByCaller());
    mon.unlock();
    EXPECT_FALSE(mon.mutex().isLocked());
}
