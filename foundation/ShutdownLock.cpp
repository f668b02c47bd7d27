/*
 * Counts live guards twice: in a process-wide atomic that startShutDown polls, and in a per-thread
 * counter that tells a thread how many it holds itself. Nothing here stops new guards from being
 * created during or after the wait, so a true answer describes only the moment of the check.
 */
#include "foundation/ShutdownLock.h"

#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"
#include "foundation/VestrelString.h"

#include <chrono>
#include <string>

#include <unistd.h>

std::atomic<int32_t> ShutdownLock::INT_NUM_CLIENT_THREADS(0);
std::atomic<int> ShutdownLock::s_waitSeconds(DEFAULT_SHUTDOWN_WAIT_SECONDS);
std::atomic<int> ShutdownLock::s_pollMillis(DEFAULT_SHUTDOWN_POLL_MILLIS);

namespace {
// Touched only by its own thread, so it needs no atomic.
thread_local int t_held = 0;
}

ShutdownLock::ShutdownLock(bool flag) : m_flag(flag)
{
    INT_NUM_CLIENT_THREADS.fetch_add(1);
    ++t_held;
}

ShutdownLock::~ShutdownLock()
{
    --t_held;
    INT_NUM_CLIENT_THREADS.fetch_sub(1);
}

int ShutdownLock::heldByThisThread()
{
    return t_held;
}

bool ShutdownLock::startShutDown()
{
    using Clock = std::chrono::steady_clock;
    // The bound is fixed here, on a clock that wall-time changes do not move; a later
    // setShutdownWaitSeconds does not shift a wait already running.
    Clock::time_point limit = Clock::now() + std::chrono::seconds(s_waitSeconds.load());
    for (;;) {
        // Tested before the limit, so even a wait of 0 seconds answers true when nothing is in
        // flight.
        int32_t inFlight = INT_NUM_CLIENT_THREADS.load();
        if (inFlight <= 0)
            return true;
        if (Clock::now() >= limit) {
            zelt::traceMessage(Vstl_API_State, [&] {
                return "ShutdownLock::startShutDown(): gave up waiting after " + std::to_string(s_waitSeconds.load()) +
                       " seconds with " + std::to_string(inFlight) + " calls in flight";
            });
            return false;
        }
        Clock::duration left = limit - Clock::now();
        // Read again each round, so a new polling step takes effect during a wait.
        Clock::duration step = std::chrono::milliseconds(s_pollMillis.load());
        if (left < step)
            step = left;
        usleep(static_cast<useconds_t>(
            std::chrono::duration_cast<std::chrono::microseconds>(step).count() + 1));
    }
}

void ShutdownLock::setShutdownWaitSeconds(int seconds)
{
    s_waitSeconds.store(seconds < 0 ? 0 : seconds);
}

int ShutdownLock::shutdownWaitSeconds()
{
    return s_waitSeconds.load();
}

void ShutdownLock::setShutdownPollMillis(int millis)
{
    // A step of 0 would make the wait loop check almost without pause.
    s_pollMillis.store(millis < 1 ? 1 : millis);
}

int ShutdownLock::shutdownPollMillis()
{
    return s_pollMillis.load();
}
