// One client's session. This is the part the foundation's guards use: the
// session's re-entrant lock and the time of its last access.
//
// Lifetime: a session is reference counted. Whoever creates it holds one
// reference; every LockSession takes one more and the matching UnlockSession
// drops it. The session is deleted when the last reference goes.
#ifndef ZELT_SESSION_H
#define ZELT_SESSION_H

#include <atomic>
#include <ctime>

#include "foundation/CVstlMutex.h"

class Session {
public:
    Session();
    Session(Session const &) = delete;
    Session &operator=(Session const &) = delete;

    // ---- lifetime --------------------------------------------------------
    void AddRef();
    // Drops a reference; deletes the session when it was the last.
    void Release();
    int RefCount() const { return refs_.load(); }

    time_t GetStartTime() const { return startTime_; }
    time_t GetLastAccessTime() const { return lastAccess_.load(); }
    unsigned long GetAccessCount() const { return accessCount_.load(); }

    // ---- lock --------------------------------------------------------------
    // Takes the session lock (re-entrant) and counts an access.
    void LockSession();
    // Stamps the last-access time and releases one level of the lock.
    void UnlockSession();
    bool IsSessionLocked();
    CVstlMutex &GetSessionMutex() { return mutex_; }

private:
    ~Session();   // through Release() only

    std::atomic<int> refs_{1};
    time_t startTime_;
    std::atomic<time_t> lastAccess_;
    CVstlMutex mutex_;
    std::atomic<unsigned long> accessCount_{0};
};

#endif
