#include "zelt/session/ZoningLock.h"

#include <cstring>
#include <string>

#include "foundation/CallWindow.h"
#include "rpc/TransactionTicket.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

const int ERR_BUSY = -86;

// The clean-up after the session's transaction ended on the switch without it
// (the login carrying it was lost, another party's abort was reported):
// reverted as an abort another party made. Nothing thrown leaves.
void runCleanup(Session* session, int kinds) {
    try {
        std::string const fabric = session->GetFabricOIDText();
        if (fabric.empty()) return;
        OID_t oid;
        std::memset(&oid, 0, sizeof oid);
        fabric.copy(oid.oid, sizeof oid.oid - 1);
        oid.sessionId = static_cast<uint32_t>(session->GetSessionID());
        ZoningUtil zoning(session);
        if (kinds & ZoningMutex::CLEANUP_LOST) zoning.ZoneDBCleanupAfterTransactionLost(&oid);
        if (kinds & ZoningMutex::CLEANUP_REPORTED) zoning.ZoneDBCleanupOnEventTransactionAbort(&oid);
    } catch (...) {
    }
}

}  // namespace

void ZoningMutex::lock() {
    if (heldByCaller()) {
        ++levels_;
        return;
    }
    m_.lock();
    owner_.store(std::this_thread::get_id());
    levels_ = 1;
    holds_.fetch_add(1);
}

bool ZoningMutex::tryLock() {
    if (heldByCaller()) {
        ++levels_;
        return true;
    }
    if (!m_.try_lock()) return false;
    owner_.store(std::this_thread::get_id());
    levels_ = 1;
    holds_.fetch_add(1);
    return true;
}

void ZoningMutex::unlock() {
    if (!heldByCaller() || levels_ <= 0) return;
    if (--levels_ > 0) return;
    owner_.store(std::thread::id());
    m_.unlock();
}

int ZoningHold::take(Session* session) {
    release();
    if (session == nullptr) return 0;
    // A session whose count reached 0 is being destroyed: nobody else can
    // hold its zoning-state lock, and its count is never raised again.
    if (!session->TryAddRef()) return 0;
    counted_ = true;
    ZoningMutex& m = session->zoningMutex();
    if (!m.tryLock()) {
        auto holdsSessionLocks = [session] {
            return callwindow::holdsAny() || session->GetSessionMutex().heldByCaller();
        };
        if (!holdsSessionLocks()) {
            m.lock();
        } else {
            // Waited for with the session locks given up, as a switch call
            // does; the window's end takes them back after the zoning-state
            // lock.
            callwindow::Allow allow;
            callwindow::Window window;
            if (holdsSessionLocks()) {
                session->Release();
                counted_ = false;
                return ERR_BUSY;
            }
            m.lock();
        }
    }
    session_ = session;
    // The switch calls made for the session's zoning belong to its open
    // transaction, if any.
    TransactionCalls::enter();
    return 0;
}

void ZoningHold::adopt(Session* session) {
    // The caller holds one level of the lock, taken with tryLock.
    if (!session->TryAddRef()) {
        session->zoningMutex().unlock();
        return;
    }
    session_ = session;
    counted_ = true;
    TransactionCalls::enter();
}

void ZoningHold::release() {
    Session* s = session_;
    session_ = nullptr;
    if (s != nullptr) {
        TransactionCalls::leave();
        ZoningMutex& m = s->zoningMutex();
        if (m.levelsHeldByCaller() > 1) {
            m.unlock();
        } else {
            // The outermost hold: a clean-up marked meanwhile runs first. One
            // marked after the last look finds the lock free (and runs at
            // once) or is taken up by the next holder.
            for (;;) {
                if (int kinds = m.takeCleanup()) runCleanup(s, kinds);
                m.unlock();
                if (!m.cleanupMarked() || !m.tryLock()) break;
            }
        }
    }
    if (counted_ && s != nullptr) s->Release();
    counted_ = false;
}

void ZoningHold::cleanUpWhenFree(Session* session, int kinds) {
    if (session == nullptr) return;
    ZoningMutex& m = session->zoningMutex();
    m.markCleanup(kinds);
    // This thread's own hold (a zoning call whose switch call found the
    // connection lost) runs it when it ends.
    if (m.heldByCaller()) return;
    if (!m.tryLock()) return;
    ZoningHold hold;
    hold.adopt(session);
}

namespace {

Session* lockForZoning(SessionRef ref, ZoningHold& zoning, SessionLock& guard) {
    if (!ref || ref->IsClosed()) return nullptr;
    Session* s = ref.get();
    if (zoning.take(s) != 0) return nullptr;
    s->LockSession();  // takes its own reference
    if (s->IsClosed()) {
        s->UnlockSession();
        zoning.release();
        return nullptr;
    }
    guard.setSession(s);
    return s;
}

}  // namespace

Session* findSessionForZoning(OID_t* oid, ZoningHold& zoning, SessionLock& guard) {
    if (oid == nullptr) return nullptr;
    return lockForZoning(SessionMgr::GetSessionMgr()->AcquireSession(oid), zoning, guard);
}

Session* findSessionForZoning(unsigned long id, ZoningHold& zoning, SessionLock& guard) {
    if (id == 0) return nullptr;
    return lockForZoning(SessionMgr::GetSessionMgr()->AcquireSession(id), zoning, guard);
}
