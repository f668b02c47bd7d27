#include "zelt/session/InitializationMgr.h"

#include <signal.h>

#include <mutex>

#include "connection/Connection_Mgr_Impl_Std.h"
#include "foundation/ShutdownLock.h"
#include "foundation/ApiTrace.h"
#include "zelt/session/FabricProxyEntryList.h"
#include "zelt/session/LifecycleSteps.h"
#include "zelt/session/SessionMgr.h"

std::atomic<int32_t> InitializationMgr::BOOL_API_INIT_FLAG{InitializationMgr::NOT_INITIALIZED};

namespace {

std::mutex& lifecycleMutex() {
    static std::mutex m;
    return m;
}

std::atomic<InitializationMgr::StepHook> g_stepHook{nullptr};

// Shutdowns waiting for the calls in flight (changed under the lifecycle
// mutex).
std::atomic<int> g_shutdownsWaiting{0};

char const* const kSource = "InitializationMgr";

void traceInit(char const* msg) {
    zelt::apiTrace(zelt::CAT_API_STATE, msg, "InitializationMgr::initializeAPI()", kSource);
}
void traceShutdown(char const* msg) {
    zelt::apiTrace(zelt::CAT_API_STATE, msg, "InitializationMgr::shutdownAPI()", kSource);
}

}  // namespace

int32_t InitializationMgr::callsInFlight() { return ShutdownLock::INT_NUM_CLIENT_THREADS.load(); }

void InitializationMgr::setShutdownPollMillis(int millis) { ShutdownLock::setShutdownPollMillis(millis); }

void InitializationMgr::setStartStepHook(StepHook hook) { g_stepHook.store(hook); }

bool InitializationMgr::shutdownWaiting() { return g_shutdownsWaiting.load() > 0; }

std::unique_ptr<ShutdownLock> InitializationMgr::enterCall(bool requireInitialized, int* refusal) {
    const int shuttingDown = -216, notInitialized = -98;
    std::lock_guard<std::mutex> hold(lifecycleMutex());
    // A waiting shutdown lets in only the threads whose calls it waits for.
    if (g_shutdownsWaiting.load() > 0 && ShutdownLock::heldByThisThread() == 0) {
        if (refusal != nullptr) *refusal = shuttingDown;
        return nullptr;
    }
    int32_t state = BOOL_API_INIT_FLAG.load();
    if (requireInitialized && state != INITIALIZED) {
        if (refusal != nullptr) *refusal = notInitialized;
        return nullptr;
    }
    return std::unique_ptr<ShutdownLock>(new ShutdownLock(false));
}

ApiCallGuard::ApiCallGuard() : lock_(InitializationMgr::enterCall(true, &refusal_)) {}
ApiCallGuard::~ApiCallGuard() = default;

int InitializationMgr::initializeOnDemand() {
    const int shuttingDown = -216, initializing = -230;
    if (isShuttingDown()) return shuttingDown;
    if (!isInitialized()) {
        if (isInitializing()) return initializing;
        initializeAPI(false);
        // Another caller may have changed the state meanwhile.
        if (isShuttingDown()) return shuttingDown;
        if (!isInitialized()) return initializing;
    }
    return 0;
}

void InitializationMgr::initializeAPI(bool clearProxies) {
    traceInit("Attempting to intialize Orvane API");
    {
        std::lock_guard<std::mutex> hold(lifecycleMutex());
        if (BOOL_API_INIT_FLAG.load() != NOT_INITIALIZED) {
            traceInit("Orvane API already intialized");
            return;
        }
        BOOL_API_INIT_FLAG.store(INITIALIZING);
    }
    traceInit("Initializing Orvane API");
    ::signal(SIGPIPE, SIG_IGN);

    int started = 0;
    try {
        for (int step = 1; step <= lifecycle::START_STEP_COUNT; ++step) {
            StepHook hook = g_stepHook.load();
            if (hook != nullptr) hook(step);
            lifecycle::runStartStep(step);
            started = step;
        }
    } catch (...) {
        // Undo what was started, newest first, and let a later call try again.
        for (int step = started; step >= 1; --step) {
            try {
                lifecycle::undoStartStep(step);
            } catch (...) {
            }
        }
        try {
            SessionMgr::KillSessionMgr();
        } catch (...) {
        }
        BOOL_API_INIT_FLAG.store(NOT_INITIALIZED);
        traceInit("Orvane API initialization failed");
        throw;
    }
    BOOL_API_INIT_FLAG.store(INITIALIZED);
    if (clearProxies) clearAPIProxyEntryList();
    traceInit("Orvane API initialized");
}

void InitializationMgr::shutdownAPI(bool clearProxies) {
    traceShutdown("Attempting to shut down Orvane API");
    if (BOOL_API_INIT_FLAG.load() != INITIALIZED) {
        traceShutdown("Orvane API already shut down");
        return;
    }
    traceShutdown("Shutting down Orvane API");
    // From here on new guarded calls are refused: the wait below ends when
    // the calls already in flight have, however many threads keep calling.
    struct Waiting {
        Waiting() {
            std::lock_guard<std::mutex> hold(lifecycleMutex());
            g_shutdownsWaiting.fetch_add(1);
        }
        ~Waiting() {
            std::lock_guard<std::mutex> hold(lifecycleMutex());
            g_shutdownsWaiting.fetch_sub(1);
        }
    } waiting;
    for (;;) {
        // The guard's bounded wait for the calls in flight; when they outlast
        // it, the guard traces that and the library stops all the same.
        bool drained = ShutdownLock::startShutDown();
        std::lock_guard<std::mutex> hold(lifecycleMutex());
        if (BOOL_API_INIT_FLAG.load() != INITIALIZED) return;  // another shutdown got there first
        if (!drained || ShutdownLock::INT_NUM_CLIENT_THREADS.load() <= 0) {
            BOOL_API_INIT_FLAG.store(SHUTTING_DOWN);
            break;
        }
        // A call counted itself in after the wait saw none in flight: wait
        // for it too. The state test and the counting-in share the mutex, so
        // no call starts once the state is 3.
    }
    for (int step = 1; step <= lifecycle::STOP_STEP_COUNT; ++step) {
        // A manager that fails to close does not keep the others open.
        try {
            lifecycle::runStopStep(step);
        } catch (...) {
        }
        if (step == 8 && clearProxies) clearAPIProxyEntryList();
    }
    BOOL_API_INIT_FLAG.store(NOT_INITIALIZED);
    traceShutdown("Orvane API shut down");
}
