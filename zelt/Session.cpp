/*
 * Carries a session from its first reference to its deletion. Locking pairs a reference with the
 * re-entrant mutex, so a session cannot vanish while it is locked. Identifier texts are copied in
 * and out under that mutex, whereas counters, flags and times are atomics read without it.
 */
#include "zelt/Session.h"

#include <cstring>
#include <mutex>

#include "zelt/PendingManagers.h"

TransactionVerifier::~TransactionVerifier() = default;

Session::Session() : startTime_(::time(nullptr)), lastAccess_(startTime_) {}

// Locks the mutex directly because the count is already 0: LockSession and UnlockSession would
// raise it to 1, drop it again and delete the session a second time.
Session::~Session() {
    // The last reference is gone: no other thread holds the lock.
    mutex_.lock();
    if (!fabricOID_.empty()) {
        OID_t fabric;
        std::memset(&fabric, 0, sizeof fabric);
        std::strncpy(fabric.oid, fabricOID_.c_str(), sizeof fabric.oid - 1);
        fabric.sessionId = sessionId_.load();
        // The exists() test keeps a dying session from creating the event manager just to switch
        // events off.
        if (EventManager::exists()) EventManager::instance()->enableEventNotification(this, fabric, 0);
        ClearZoningMaps();
        ClearPlatformMap();
        ClearAllSessionObjects();
    }
    mutex_.unlock();
}

void Session::AddRef() { refs_.fetch_add(1); }

void Session::Release() {
    // fetch_sub returns the count before the drop, so 1 means this was the last reference.
    if (refs_.fetch_sub(1) == 1) delete this;
}

SessionRef& SessionRef::operator=(SessionRef&& o) noexcept {
    // Without this test, moving a reference onto itself would release it and leave null.
    if (this != &o) {
        reset();
        s_ = o.s_;
        o.s_ = nullptr;
    }
    return *this;
}

void SessionRef::reset() {
    if (s_ != nullptr) s_->Release();
    s_ = nullptr;
}

bool Session::TransactionEnabled() { return lockFlags_.load() != 0; }

int Session::ClearAllTransactionLocks() {
    lockFlags_.store(0);
    return 0;
}

int Session::decZoneTransactionAbortCount() {
    int32_t cur = abortCount_.load();
    for (;;) {
        // Stops at -1: 1 gives 0, 0 gives -1, and -1 stays. A failed exchange reloads cur, so next
        // is worked out afresh.
        int32_t next = cur - 1 < -1 ? -1 : cur - 1;
        if (abortCount_.compare_exchange_weak(cur, next)) return next;
    }
}

void Session::GetSessionOID(OID_t* out) {
    if (out == nullptr) return;
    std::string text = GetSessionOIDText();
    std::memset(out->oid, 0, sizeof out->oid);
    std::strncpy(out->oid, text.c_str(), sizeof out->oid - 1);
    out->sessionId = sessionId_.load();
}

// The caller owns the new record; if allocation fails, *out is left untouched.
void Session::GetSessionOID(OID_t** out) {
    if (out == nullptr) return;
    auto* rec = static_cast<OID_t*>(orvLibMemAlloc(sizeof(OID_t)));
    if (rec == nullptr) return;
    GetSessionOID(rec);
    *out = rec;
}

std::string Session::GetSessionOIDText() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    return sessionOID_;
}
std::string Session::GetFabricOIDText() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    return fabricOID_;
}
std::string Session::GetProxySwitchOIDText() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    return proxySwitchOID_;
}
void Session::SetSessionOIDText(std::string const& text) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    // Keeps at most 47 characters; a 50-character text loses its last three.
    sessionOID_ = text.substr(0, 47);
}
void Session::SetFabricOIDText(std::string const& text) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    fabricOID_ = text.substr(0, 47);
}
void Session::SetProxySwitchOIDText(std::string const& text) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    proxySwitchOID_ = text.substr(0, 47);
}

void Session::LockSession() {
    AddRef();
    mutex_.lock();
    accessCount_.fetch_add(1);
}

void Session::UnlockSession() {
    lastAccess_.store(::time(nullptr));
    // Unlocking must precede Release(), which may delete the session and this mutex with it.
    mutex_.unlock();
    Release();
}

bool Session::IsSessionLocked() { return mutex_.isLocked(); }

void Session::ClearPlatformMap() {
    // The destructor calls this with the mutex already held, which works only because the lock is
    // re-entrant.
    std::lock_guard<CVstlMutex> hold(mutex_);
    platformMap_.clear();
}
