// Guard that holds a session the session manager has found and locked for a
// caller, and releases it when the caller's scope ends.
#ifndef FOUNDATION_SESSIONLOCK_H
#define FOUNDATION_SESSIONLOCK_H

class Session;

class SessionLock {
public:
    SessionLock();                       // holds no session
    explicit SessionLock(Session *held); // a session the creator has already locked
    virtual ~SessionLock();              // Session::UnlockSession() when one is held
    SessionLock(SessionLock const &) = delete;
    SessionLock &operator=(SessionLock const &) = delete;

    // Makes the guard hold that (locked) session. A guard is given one session;
    // handing it another while it holds one releases the level held before, so
    // no session is left locked.
    virtual void setSession(Session *held);
    Session *getSession() const { return m_session; }

private:
    Session *m_session;
};

#endif
