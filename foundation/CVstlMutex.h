// Re-entrant mutex: the holder may lock again; each lock needs its unlock.
#ifndef FOUNDATION_CVSTLMUTEX_H
#define FOUNDATION_CVSTLMUTEX_H

#include "foundation/CVstlSynchObject.h"

class CVstlMutex : public CVstlSynchObject {
public:
    // attr null (what every caller passes) means the default attributes.
    explicit CVstlMutex(pthread_mutexattr_t *attr = nullptr);
    ~CVstlMutex() override;

    void lock() override;
    // Lowers the hold count; at zero releases the mutex. An unlock by a thread
    // that does not hold the mutex (or an unbalanced one) changes nothing.
    void unlock() override;
    // True while any thread (the caller included) holds the mutex.
    bool isLocked() override;
    // Takes the mutex (another level when the caller holds it) without
    // waiting: false, with nothing changed, while another thread holds it.
    bool tryLock();

    // True when the calling thread holds the mutex.
    bool heldByCaller() const;
    // The levels the calling thread holds (0 when it holds none).
    int levelsHeldByCaller() const { return heldByCaller() ? m_count : 0; }

protected:
    // The nested lock and unlock of the holder, for a derived lock's own
    // lock and unlock: true when the calling thread held the mutex and the
    // hold count went up (or, above one level, down) by one; false, with
    // nothing changed, otherwise.
    bool lockAgainIfHeld()
    {
        if (!heldByCaller())
            return false;
        ++m_count;
        return true;
    }
    bool unlockIfNested()
    {
        if (!heldByCaller() || m_count <= 1)
            return false;
        --m_count;
        return true;
    }

private:
    friend class CVstlWaitMutex;
    pthread_mutex_t m_mutex;
    int m_count;
};

#endif
