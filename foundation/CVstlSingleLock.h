// Scope lock over a CVstlSynchObject: unlocks in its destructor when held.
#ifndef FOUNDATION_CVSTLSINGLELOCK_H
#define FOUNDATION_CVSTLSINGLELOCK_H

#include "foundation/CVstlSynchObject.h"

class CVstlSingleLock {
public:
    CVstlSingleLock(CVstlSynchObject *target, bool lockNow);
    ~CVstlSingleLock();
    CVstlSingleLock(CVstlSingleLock const &) = delete;
    CVstlSingleLock &operator=(CVstlSingleLock const &) = delete;

    void lock();      // takes one level; nothing when already held by this guard
    void unlock();    // releases that level; nothing when not held
    bool locked() const { return m_held; }

private:
    CVstlSynchObject *m_target;
    bool m_held;
};

#endif
