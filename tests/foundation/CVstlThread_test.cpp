#include "foundation/CVstlCondition.h"
#include "foundation/CVstlThread.h"

#include <gtest/gtest.h>

#include "support/test_wait.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {
using orvtest::eventually;
struct Flag {
    std::atomic<bool> *set;
    ~Flag() { *set = true; }
};

// Runs once, recording its thread.
class OnceThread : public CVstlThread {
public:
    OnceThread() : CVstlThread("once") {}
    ~OnceThread() override { stopAndWait(); }
    void run() override { ranOn = threadId(); done = true; }
    std::atomic<unsigned long> ranOn{0};
    std::atomic<bool> done{false};
};

// Blocks in waits (cancellation points) until cancelled; reports its unwinding.
class BlockingThread : public CVstlThread {
public:
    BlockingThread(std::atomic<bool> *inRun, std::atomic<bool> *unwound)
        : CVstlThread("blocker"), m_inRun(inRun), m_unwound(unwound) {}
    ~BlockingThread() override { stopAndWait(); }
    void run() override
    {
        Flag f{m_unwound};
        *m_inRun = true;
        for (;;) {
            m_cond.reset();
            m_cond.checkThenWait(1);
        }
    }

private:
    std::atomic<bool> *m_inRun, *m_unwound;
    CVstlCondition m_cond;
};

// Relies on the base destructor alone: its run() touches only base state.
class BaseOnlyThread : public CVstlThread {
public:
    explicit BaseOnlyThread(std::atomic<bool> *unwound) : CVstlThread("base"), m_unwound(unwound) {}
    void run() override
    {
        Flag f{m_unwound};
        for (;;) {
            name("spinning");   // reads and writes the object: must never run on freed memory
            usleep(5000);
        }
    }

private:
    std::atomic<bool> *m_unwound;
};

class SelfDeletingThread : public CVstlThread {
public:
    explicit SelfDeletingThread(std::atomic<bool> *gone) : CVstlThread("self"), m_gone(gone) {}
    ~SelfDeletingThread() override { *m_gone = true; }
    void run() override { delete this; }

private:
    std::atomic<bool> *m_gone;
};
} // namespace

TEST(CVstlThread, RunsOnItsOwnThreadAndEnds)
{
    for (bool detach : {true, false}) {
        OnceThread t;
        EXPECT_EQ("once", t.name());
        ASSERT_EQ(0, t.start(detach, PTHREAD_SCOPE_SYSTEM));
        ASSERT_TRUE(eventually([&] { return !t.running(); }));
        EXPECT_TRUE(t.done.load());
        EXPECT_NE(0ul, t.ranOn.load());
        EXPECT_NE(CVstlThread::threadId(), t.ranOn.load());
        // A finished thread can be started again.
        t.done = false;
        ASSERT_EQ(0, t.start(detach, PTHREAD_SCOPE_SYSTEM));
        ASSERT_TRUE(eventually([&] { return t.done.load(); }));
    }
}

TEST(CVstlThread, StopNeverStartedDoesNothing)
{
    OnceThread t;
    t.stop();
    t.stopAndWait();
    EXPECT_FALSE(t.running());
}

TEST(CVstlThread, StopCancelsABlockedThread)
{
    std::atomic<bool> inRun{false}, unwound{false};
    BlockingThread t(&inRun, &unwound);
    ASSERT_EQ(0, t.start(true, PTHREAD_SCOPE_SYSTEM));
    ASSERT_TRUE(eventually([&] { return inRun.load(); }));
    EXPECT_EQ(EBUSY, t.start(true, PTHREAD_SCOPE_SYSTEM));   // still running
    t.stop();
    ASSERT_TRUE(eventually([&] { return !t.running(); }));
    EXPECT_TRUE(unwound.load());   // cancellation unwound run()'s stack
    t.stop();                       // nothing known any more: no second cancel
}

TEST(CVstlThread, DestroyedWhileRunningStopsAndWaits)
{
    for (bool detach : {true, false}) {
        std::atomic<bool> unwound{false};
        auto *t = new BaseOnlyThread(&unwound);
        ASSERT_EQ(0, t->start(detach, PTHREAD_SCOPE_SYSTEM));
        ASSERT_TRUE(eventually([&] { return t->name() == "spinning"; }));
        delete t;   // must stop and wait; ASan reports any later use of *t
        EXPECT_TRUE(unwound.load());
    }
}

TEST(CVstlThread, DestroyedRightAfterStart)
{
    for (int i = 0; i < 50; ++i) {
        std::atomic<bool> inRun{false}, unwound{false};
        auto *t = new BlockingThread(&inRun, &unwound);
        ASSERT_EQ(0, t->start(true, PTHREAD_SCOPE_SYSTEM));
        delete t;
        EXPECT_EQ(inRun.load(), unwound.load());
    }
}

TEST(CVstlThread, RunMayDeleteItsObject)
{
    std::atomic<bool> gone{false};
    auto *t = new SelfDeletingThread(&gone);
    ASSERT_EQ(0, t->start(true, PTHREAD_SCOPE_SYSTEM));
    EXPECT_TRUE(eventually([&] { return gone.load(); }));
}

TEST(CVstlThread, PriorityAndScopeAreRecorded)
{
    OnceThread t;
    int initial = t.priority();
    EXPECT_GE(initial, 0);
    t.priority(5);            // refused by Linux under the default policy, kept all the same
    EXPECT_EQ(5, t.priority());
    t.name("renamed");
    EXPECT_EQ("renamed", t.name());
    // Process contention scope does not exist on Linux: recorded, and the start succeeds.
    ASSERT_EQ(0, t.start(true, PTHREAD_SCOPE_PROCESS));
    EXPECT_EQ(PTHREAD_SCOPE_PROCESS, t.scope());
    t.priority(9);            // ignored once started
    EXPECT_EQ(5, t.priority());
    ASSERT_TRUE(eventually([&] { return t.done.load(); }));
}

// Ends by itself once asked; never cancelled.
class AskedThread : public CVstlThread {
public:
    AskedThread() : CVstlThread("asked") {}
    ~AskedThread() override { waitForEnd(); }
    void run() override
    {
        for (int i = 0; i < 200 && !ask.load(); ++i)
            usleep(5000);
        std::this_thread::sleep_for(30ms);   // a wait cancellation would trip over
        ended = true;
    }
    std::atomic<bool> ask{false};
    std::atomic<bool> ended{false};
};

TEST(CVstlThread, WaitForEndLetsTheRunFinishUncancelled)
{
    AskedThread t;
    t.waitForEnd();   // no thread yet: returns at once
    ASSERT_EQ(0, t.start(false, PTHREAD_SCOPE_SYSTEM));
    t.ask = true;
    t.waitForEnd();
    EXPECT_TRUE(t.ended.load());
    EXPECT_FALSE(t.running());
}
