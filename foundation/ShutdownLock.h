// Guard held by each exported call that works on the library's state: it counts
// the calls in flight so that the library's shutdown can wait until none is left.
#ifndef FOUNDATION_SHUTDOWNLOCK_H
#define FOUNDATION_SHUTDOWNLOCK_H

#include <atomic>
#include <cstdint>

class ShutdownLock {
public:
    // Calls in flight: the number of guards alive. Changed only atomically.
    static std::atomic<int32_t> INT_NUM_CLIENT_THREADS;

    // Default bound of startShutDown's wait, in seconds, and its polling step.
    static constexpr int DEFAULT_SHUTDOWN_WAIT_SECONDS = 900;
    static constexpr int DEFAULT_SHUTDOWN_POLL_MILLIS = 1000;

    explicit ShutdownLock(bool flag = false);
    virtual ~ShutdownLock();
    ShutdownLock(ShutdownLock const &) = delete;
    ShutdownLock &operator=(ShutdownLock const &) = delete;

    // Waits, one polling step at a time, until no call is in flight: true.
    // When calls are still in flight after the wait bound it gives up, traces
    // that, and answers false (the caller decides whether to go on). The caller
    // must hold no ShutdownLock itself.
    static bool startShutDown();

    // Guards alive on the calling thread.
    static int heldByThisThread();

    // Settings: the bound of the wait (seconds; 0 or less: give up at once when
    // calls are in flight) and the polling step (milliseconds, at least 1).
    static void setShutdownWaitSeconds(int seconds);
    static int shutdownWaitSeconds();
    static void setShutdownPollMillis(int millis);
    static int shutdownPollMillis();

private:
    bool m_flag;   // given by the creator; not read
    static std::atomic<int> s_waitSeconds;
    static std::atomic<int> s_pollMillis;
};

#endif
