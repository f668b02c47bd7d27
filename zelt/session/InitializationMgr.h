// The library's one life cycle: initialisation creates the process-wide
// managers in a fixed order, shutdown waits until no exported call is in
// flight and releases them in another fixed order.
#ifndef ZELT_INITIALIZATIONMGR_H
#define ZELT_INITIALIZATIONMGR_H

#include <atomic>
#include <cstdint>
#include <memory>

#include "rpc/CallDeadline.h"

class ShutdownLock;

class InitializationMgr {
public:
    enum State : int32_t { NOT_INITIALIZED = 0, INITIALIZING = 1, INITIALIZED = 2, SHUTTING_DOWN = 3 };

    static std::atomic<int32_t> BOOL_API_INIT_FLAG;

    static bool isInitialized() { return BOOL_API_INIT_FLAG.load() == INITIALIZED; }
    static bool isInitializing() { return BOOL_API_INIT_FLAG.load() == INITIALIZING; }
    // Also while a shutdown waits for the calls in flight to end.
    static bool isShuttingDown() { return BOOL_API_INIT_FLAG.load() == SHUTTING_DOWN || shutdownWaiting(); }
    static bool shutdownWaiting();
    static int32_t state() { return BOOL_API_INIT_FLAG.load(); }
    static void setInitialized(int state) { BOOL_API_INIT_FLAG.store(state); }

    // Runs only from state 0. A step that throws undoes the steps already run
    // and leaves the state 0 before the exception goes on to the caller, so a
    // later call can try again. clearProxies empties the proxy entry list.
    static void initializeAPI(bool clearProxies);
    // The on-demand start of the calls that initialise the library (called
    // under their guard): -216 while it shuts down, -230 while another caller
    // initialises it (or when it is still not initialised afterwards), else
    // runs initializeAPI(false) when needed and answers 0.
    static int initializeOnDemand();
    // Runs only from state 2, once no guarded call is in flight or the
    // shutdown guard's bounded wait for them has run out (traced); the
    // library stops either way. From the moment it starts waiting, new
    // guarded calls are refused with -216 (a thread already inside a guarded
    // call is still let in), so the wait ends when the calls in flight have.
    static void shutdownAPI(bool clearProxies);
    static void shutdownAPI() { shutdownAPI(true); }

    // Counts a guarded call in, in the same hold of the lifecycle mutex as the
    // state test: the guard is made only when the state is 2 (requireInit) or
    // always (the calls that initialise on demand).
    // Refused: null, with *refusal -216 while a shutdown waits for the calls
    // in flight, -98 when the library is not initialised (its stop steps
    // running included).
    static std::unique_ptr<ShutdownLock> enterCall(bool requireInitialized, int* refusal = nullptr);
    // Calls in flight (guards alive).
    static int32_t callsInFlight();

    // How long the shutdown sleeps between looks at the calls in flight
    // (the shutdown guard's polling setting, default 1000 ms); the bound of
    // the whole wait is ShutdownLock::setShutdownWaitSeconds (900 s).
    static void setShutdownPollMillis(int millis);

    // Called with the step number (1 to 13) before each start step; used by
    // fault-injection tests to make a step fail.
    typedef void (*StepHook)(int step);
    static void setStartStepHook(StepHook hook);
};

// The guard pattern of a guarded exported call; the call's budget for the
// switches that do not answer (rpc/CallDeadline.h) lasts as long as it.
class ApiCallGuard {
public:
    // Counts the call in when the library is initialised.
    ApiCallGuard();
    ~ApiCallGuard();
    // False when the library was not initialised or shuts down: the call
    // returns refusal().
    bool admitted() const { return lock_ != nullptr; }
    // -98 (not initialised) or -216 (a shutdown waits).
    int refusal() const { return refusal_; }

private:
    CallDeadline::Scope deadline_;
    int refusal_ = -98;
    std::unique_ptr<ShutdownLock> lock_;
};

#endif
