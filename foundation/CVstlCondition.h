// Latched condition: once notified it stays signalled until reset().
// Every time-out is in seconds; timed waits use an absolute wall-clock deadline.
#ifndef FOUNDATION_CVSTLCONDITION_H
#define FOUNDATION_CVSTLCONDITION_H

#include <pthread.h>

class CVstlCondition {
public:
    CVstlCondition();   // signalled
    ~CVstlCondition();
    CVstlCondition(CVstlCondition const &) = delete;
    CVstlCondition &operator=(CVstlCondition const &) = delete;

    bool reset();        // signalled = false; true
    int notify();        // signalled = true, wakes one waiter
    int notifyAll();     // signalled = true, wakes all waiters
    // One wait when not signalled; 0 when no wait was needed, else the wait's result.
    int checkThenWait();
    int checkThenWait(long seconds);   // ETIMEDOUT when the deadline passed
    // One wait whatever the flag.
    int wait();
    int wait(long seconds);

    // The absolute wall-clock deadline seconds from now.
    static struct timespec deadline(long seconds);

private:
    pthread_cond_t m_cond;
    pthread_mutex_t m_mutex;
    bool m_signalled;
};

#endif
