// The lock of one session: re-entrant, and a window lock (foundation/
// CallWindow.h): where a caller allows it, the holder gives it up while it
// waits on a switch and takes it back afterwards, so a slow or failing
// switch, a reconnection and the listeners it announces to never run under
// it. The session learns when a hold that gave the lock up ends, so that
// objects removed meanwhile stay in memory until no such holder can still
// use them.
#ifndef ZELT_SESSIONMUTEX_H
#define ZELT_SESSIONMUTEX_H

#include "foundation/CVstlMutex.h"
#include "foundation/CallWindow.h"

class SessionMutex : public CVstlMutex, public CallWindowLock {
public:
    // Told, with the lock held: a hold that gave the lock up began giving it
    // up (first) or ended (last).
    class Watcher {
    public:
        virtual void yieldingHoldBegan() = 0;
        virtual void yieldingHoldEnded() = 0;

    protected:
        ~Watcher() = default;
    };

    explicit SessionMutex(Watcher& watcher) : watcher_(watcher) {}

    void lock() override;
    void unlock() override;

    int giveUpForCall(bool firstOfHold) override;
    void takeBackAfterCall(int levels) override;

private:
    Watcher& watcher_;
};

#endif
