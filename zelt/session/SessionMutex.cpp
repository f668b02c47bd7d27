#include "zelt/session/SessionMutex.h"

void SessionMutex::lock() {
    // Most locks of a session's code are nested in a hold of the same thread.
    if (lockAgainIfHeld()) return;
    CVstlMutex::lock();
    callwindow::held(this);
    runDeferred();
}

void SessionMutex::unlock() {
    if (unlockIfNested()) return;
    int const levels = levelsHeldByCaller();
    if (levels == 0) return;
    runDeferred();
    if (levels == 1 && callwindow::released(this)) watcher_.yieldingHoldEnded();
    CVstlMutex::unlock();
    // Work left while this thread held the lock, after it looked: it runs
    // here unless another thread holds the lock now (whose hold runs it).
    if (deferred_.load() && tryLock()) {
        callwindow::held(this);
        unlock();
    }
}

int SessionMutex::giveUpForCall(bool firstOfHold) {
    if (firstOfHold) watcher_.yieldingHoldBegan();
    int levels = 0;
    while (heldByCaller()) {
        CVstlMutex::unlock();
        ++levels;
    }
    return levels;
}

void SessionMutex::takeBackAfterCall(int levels) {
    for (int i = 0; i < levels; ++i) CVstlMutex::lock();
    runDeferred();
}

void SessionMutex::runWhenFree() {
    deferred_.store(true);
    if (heldByCaller()) {
        runDeferred();
        return;
    }
    if (!tryLock()) return;  // the holder runs it
    callwindow::held(this);
    runDeferred();
    unlock();
}

void SessionMutex::runDeferred() {
    // Every lock and unlock of the session passes here: a plain read first,
    // so that the common case (nothing left) writes nothing shared.
    if (deferred_.load() && deferred_.exchange(false)) watcher_.deferredWorkDue();
}
