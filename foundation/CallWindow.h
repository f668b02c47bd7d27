// Locks that their holder gives up while it waits on a switch.
//
// A thread that holds such a lock (a session's) and borrows a connection to
// call a switch gives the lock up for as long as it holds the connection,
// and takes it back, with all its levels, once the connection is returned:
// a slow or failing switch, a reconnection and the listeners it announces
// to then run with no such lock held, and the other calls on the session go
// on meanwhile. Giving up happens only where the code above has said it can
// bear it (an Allow scope) and nothing forbids it (a Pin scope: a lock of
// the caller's own is held, which must never be followed by one given up).
//
// Connections are borrowed with no window lock held, so no thread ever
// waits for a connection while holding one; taking one back while holding a
// connection therefore cannot close a cycle.
#ifndef FOUNDATION_CALLWINDOW_H
#define FOUNDATION_CALLWINDOW_H

class CallWindowLock {
public:
    // Releases every level the calling thread holds (it holds at least one)
    // and answers how many. firstOfHold: the first time in the thread's
    // present hold of the lock (its first level taken till its last released).
    virtual int giveUpForCall(bool firstOfHold) = 0;
    // Takes that many levels back.
    virtual void takeBackAfterCall(int levels) = 0;

protected:
    ~CallWindowLock() = default;
};

namespace callwindow {

// Bookkeeping of the lock's own lock and unlock: the calling thread took its
// first level, or released its last. released answers whether that hold was
// given up for a call at some point (what the holder read before a call may
// have changed meanwhile, and what another thread removed may still be in
// use by it until then).
void held(CallWindowLock* lock);
bool released(CallWindowLock* lock);

// The switch calls of this scope may give up the thread's window locks.
class Allow {
public:
    Allow();
    ~Allow();
    Allow(Allow const&) = delete;
    Allow& operator=(Allow const&) = delete;
};

// The switch calls of this scope give up nothing (a lock the caller holds
// must not be followed by one taken back).
class Pin {
public:
    Pin();
    ~Pin();
    Pin(Pin const&) = delete;
    Pin& operator=(Pin const&) = delete;
};

// A scope that waits on a switch as a borrow does (enterCall at its start,
// leaveCall at its end): for code that must take a lock of its own before
// its calls, with the window locks given up first.
class Window {
public:
    Window();
    ~Window();
    Window(Window const&) = delete;
    Window& operator=(Window const&) = delete;
};

// A connection is borrowed (enter) and returned (leave) on the calling
// thread. The outermost borrow gives up the window locks the thread holds
// when allowed and not pinned; its return takes them back, in the order
// they were first taken. Balanced per thread.
void enterCall();
void leaveCall();

// Window locks the calling thread holds now, given up for a call or not
// (tests and checks).
int heldCount();
// True when the calling thread holds a window lock it has not given up (a
// thread that must wait for a lock taken before the window locks checks
// this after giving them up).
bool holdsAny();

}  // namespace callwindow

#endif
