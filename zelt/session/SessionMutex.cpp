#include "zelt/session/SessionMutex.h"

void SessionMutex::lock() {
    // Most locks of a session's code are nested in a hold of the same thread.
    if (lockAgainIfHeld()) return;
    CVstlMutex::lock();
    callwindow::held(this);
}

void SessionMutex::unlock() {
    if (unlockIfNested()) return;
    int const levels = levelsHeldByCaller();
    if (levels == 0) return;
    if (levels == 1 && callwindow::released(this)) watcher_.yieldingHoldEnded();
    CVstlMutex::unlock();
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
}
