// The lock of one session: re-entrant, and a window lock (foundation/
// CallWindow.h): where a caller allows it, the holder gives it up while it
// waits on a switch and takes it back afterwards, so a slow or failing
// switch, a reconnection and the listeners it announces to never run under
// it. The session learns when a hold that gave the lock up ends, so that
// objects removed meanwhile stay in memory until no such holder can still
// use them.
//
// Work that must never wait for the lock (asked for on a thread that may hold
// what the lock's holder waits for, such as a connection in its failure
// path) is left to the lock: it runs at once when the lock is free, else on
// the holder's thread, before any other thread's hold begins and at the
// latest as the present hold ends.
#ifndef ZELT_SESSIONMUTEX_H
#define ZELT_SESSIONMUTEX_H

#include "foundation/CVstlMutex.h"
#include "foundation/CallWindow.h"

#include <atomic>

class SessionMutex : public CVstlMutex, public CallWindowLock {
public:
    // Told, with the lock held: a hold that gave the lock up began giving it
    // up (first) or ended (last).
    class Watcher {
    public:
        virtual void yieldingHoldBegan() = 0;
        virtual void yieldingHoldEnded() = 0;
        // The work left by runWhenFree is due.
        virtual void deferredWorkDue() = 0;

    protected:
        ~Watcher() = default;
    };

    explicit SessionMutex(Watcher& watcher) : watcher_(watcher) {}

    void lock() override;
    void unlock() override;

    int giveUpForCall(bool firstOfHold) override;
    void takeBackAfterCall(int levels) override;

    // Has the watcher's deferred work run as soon as a thread holds the lock
    // (this one at once when it can take it without waiting); never waits.
    void runWhenFree();

private:
    void runDeferred();

    Watcher& watcher_;
    std::atomic<bool> deferred_{false};
};

#endif
