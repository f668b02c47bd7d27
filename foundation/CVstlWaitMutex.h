// Monitor: a re-entrant mutex and a condition.
//   waiter:   lock(); while (!state) wait(); ...; unlock();
//   notifier: lock(); change state; notify(); unlock();
#ifndef FOUNDATION_CVSTLWAITMUTEX_H
#define FOUNDATION_CVSTLWAITMUTEX_H

#include "foundation/CVstlCondition.h"
#include "foundation/CVstlMutex.h"

class CVstlWaitMutex {
public:
    CVstlWaitMutex();
    virtual ~CVstlWaitMutex();

    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    // The caller holds the mutex exactly once. Resets the condition, releases the
    // mutex, waits until notified (a notify after the reset ends it at once), and
    // takes the mutex again. Callers re-check their state after it returns.
    void wait();
    int wait(long seconds);   // 0 or ETIMEDOUT
    int notify() { return m_cond.notify(); }
    int notifyAll() { return m_cond.notifyAll(); }

    CVstlMutex &mutex() { return m_mutex; }

private:
    CVstlMutex m_mutex;
    CVstlCondition m_cond;
};

#endif
