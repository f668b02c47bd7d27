// Thread base class: subclasses implement run(); start() runs it on a new thread.
//
// stop() cancels the thread (deferred: it takes effect at the thread's next
// cancellation point, such as a sleep, a wait or a blocking read). Cancellation
// unwinds the thread's stack and runs destructors, so scope locks are released;
// a run() that catches everything with catch (...) must rethrow, or the process
// ends. Pause in run() with the library's waits (CVstlCondition) or sleep()/usleep():
// a cancel inside std::this_thread::sleep_for trips AddressSanitizer's scope
// checks, and one inside std::condition_variable::wait ends the process.
//
// Destroying the object while its thread still runs stops the thread and waits
// for it to end, so the thread never runs on freed memory. A subclass whose run()
// uses the subclass's own members calls stopAndWait() first in its destructor,
// since they are gone by the time this base destructor runs. A run() may destroy
// its own object (delete this) as its last act. Waiting on a mutex is not a
// cancellation point: do not destroy the object while holding a lock its run()
// may be waiting for.
#ifndef FOUNDATION_CVSTLTHREAD_H
#define FOUNDATION_CVSTLTHREAD_H

#include "foundation/CVstlMutex.h"

#include <pthread.h>

#include <memory>
#include <string>

extern "C" void *threadProc(void *arg);

class CVstlThread {
public:
    explicit CVstlThread(char const *name);
    virtual ~CVstlThread();
    CVstlThread(CVstlThread const &) = delete;
    CVstlThread &operator=(CVstlThread const &) = delete;

    virtual void run() = 0;

    // Creates the thread (detached when detach is true) with the contention scope
    // given; 0 or the system error of creating or detaching. A scope the system
    // refuses is recorded and ignored. EBUSY while an earlier thread still runs.
    int start(bool detach = true, int scope = PTHREAD_SCOPE_SYSTEM);
    // Cancels the running thread, if any, and forgets its identifier.
    void stop();
    // stop(), then waits until run() has ended (returns at once when called by
    // the thread itself or when no thread runs).
    void stopAndWait();
    // Waits until run() has ended, without cancelling it (returns at once when
    // called by the thread itself or when no thread runs): for a run() that
    // ends by itself once asked through state of the subclass's own.
    void waitForEnd();
    // True from start() until run() has ended.
    bool running() const;

    int priority();
    // Kept and written into the attributes for the thread a later start() makes;
    // ignored once started. A priority the system refuses is kept all the same.
    void priority(int value);
    int scope() const;   // the recorded contention scope

    std::string name() const;
    void name(std::string const &value);

    // The calling thread's identifier.
    static unsigned long threadId();

    struct RunState;   // shared with the running thread

private:
    friend void *threadProc(void *arg);

    std::string m_name;
    bool m_started;
    int m_priority;
    pthread_t m_threadId;   // 0 while no thread is known
    pthread_attr_t m_attr;
    mutable CVstlMutex m_mutex;
    int m_scope;
    std::shared_ptr<RunState> m_state;
};

#endif
