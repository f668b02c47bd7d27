// The lock of one session's zoning state: the zoning map set (name and member
// maps, the transaction log, the deletion set, the cached zone databases),
// the session's zoning objects and the zoning flags of its zoning
// capabilities object change only under it.
//
// Order: a session's zoning-state lock comes before its session lock (and
// before any other session's lock). A zoning operation takes it first, holds
// it for the whole operation and takes the session's lock inside it; its
// switch calls give the session's lock up while they wait (callwindow::
// Allow) and keep the zoning-state lock, so the other calls on the session go
// on meanwhile and two zoning operations of one session still run one after
// the other. A thread holds one session's zoning-state lock at a time.
//
// A thread that already holds the session's lock and must take the
// zoning-state lock (a zoning record reached through a generic path) never
// waits for it holding the session's lock: it gives its session locks up
// while it waits, as a switch call does, and takes them back once it holds
// the zoning-state lock (what it found before stays in memory through the
// session's graveyard, and is found again after). Where it cannot give them
// up it does not wait (the operation answers -86, busy).
//
// Zone events and the clean-up after a lost connection (announced on the
// thread whose call failed, perhaps inside a switch call or a zoning
// operation) never wait for it: a clean-up that finds it held is left to the
// holder, which runs it when its hold ends (ZoningHold::cleanUpWhenFree).
#ifndef ZELT_SESSION_ZONINGLOCK_H
#define ZELT_SESSION_ZONINGLOCK_H

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include <orvane/orvapi.h>

class Session;
class SessionLock;

// Re-entrant mutex that knows its holder, and the mark of a clean-up left
// to the holder (see ZoningHold).
class ZoningMutex {
public:
    ZoningMutex() = default;
    ZoningMutex(ZoningMutex const&) = delete;
    ZoningMutex& operator=(ZoningMutex const&) = delete;

    void lock();
    bool tryLock();
    // Releases one level of the calling thread's hold.
    void unlock();
    bool heldByCaller() const { return owner_.load() == std::this_thread::get_id(); }
    // The levels the calling thread holds.
    int levelsHeldByCaller() const { return heldByCaller() ? levels_ : 0; }
    // True while any thread holds it (tests and checks).
    bool isLocked() const { return owner_.load() != std::thread::id(); }
    // The count of the holds taken so far (each outermost lock of a thread)
    // and of the marked clean-ups run: while the caller holds the lock, a
    // count one above the one it read during an earlier hold says that
    // nothing has held the zoning state between that hold and this one.
    uint64_t holdsTaken() const { return holds_.load(); }

    // A clean-up of the zoning state that could not run when it was asked
    // for (the lock was held) is marked here; the holder runs it when its
    // hold ends. Kinds: after a reported abort (the report's count is
    // consumed first), after the loss of the login carrying the transaction.
    static constexpr int CLEANUP_REPORTED = 1;
    static constexpr int CLEANUP_LOST = 2;
    void markCleanup(int kinds = CLEANUP_REPORTED) { cleanup_.fetch_or(kinds); }
    int takeCleanup() {
        int const kinds = cleanup_.exchange(0);
        if (kinds != 0) holds_.fetch_add(1);
        return kinds;
    }
    bool cleanupMarked() const { return cleanup_.load() != 0; }

private:
    std::mutex m_;
    std::atomic<std::thread::id> owner_{};
    int levels_ = 0;  // the holder's
    std::atomic<int> cleanup_{0};
    std::atomic<uint64_t> holds_{0};
};

// Holds a session's zoning-state lock (and a reference on the session) for its
// scope. When the outermost hold of a thread ends it first runs a clean-up
// marked meanwhile.
class ZoningHold {
public:
    ZoningHold() = default;
    // take(session) at once, for callers that hold no session lock (it
    // cannot fail then).
    explicit ZoningHold(Session* session) { take(session); }
    ~ZoningHold() { release(); }
    ZoningHold(ZoningHold const&) = delete;
    ZoningHold& operator=(ZoningHold const&) = delete;

    // Takes the session's zoning-state lock in the order above (null: nothing):
    // 0, or -86 (nothing held) where the caller's session locks cannot be
    // given up while it would wait. A session being destroyed is taken as
    // held (no other thread can reach it).
    int take(Session* session);
    void release();
    bool holds() const { return session_ != nullptr; }

    // A clean-up of the session's zoning state after its transaction ended
    // on the switch without it (its connection was lost, another party
    // aborted the fabric's transaction): run at once when the zoning-state
    // lock is free, else marked for the holder, which runs it when its hold
    // ends. Never waits for the zoning-state lock. Kinds as ZoningMutex's.
    static void cleanUpWhenFree(Session* session, int kinds = ZoningMutex::CLEANUP_REPORTED);

private:
    void adopt(Session* session);

    Session* session_ = nullptr;
    bool counted_ = false;  // a reference taken
};

// The session of the identifier as SessionMgr::FindSession finds it, with its
// zoning-state lock taken (into zoning) before its session lock (into guard):
// null, nothing held, when there is no such open session.
Session* findSessionForZoning(OID_t* oid, ZoningHold& zoning, SessionLock& guard);
Session* findSessionForZoning(unsigned long id, ZoningHold& zoning, SessionLock& guard);

#endif
