// The mutex, condition, scope lock and monitor wrappers.
#include "foundation/CVstlCondition.h"
#include "foundation/CVstlMutex.h"
#include "foundation/CVstlSingleLock.h"
#include "foundation/CVstlWaitMutex.h"

#include <sys/time.h>

#include <cerrno>

// ---- CVstlSynchObject ----

CVstlSynchObject::CVstlSynchObject() : m_owner(pthread_t()) {}

CVstlSynchObject::~CVstlSynchObject() = default;

// ---- CVstlMutex ----

CVstlMutex::CVstlMutex(pthread_mutexattr_t *attr) : m_count(0)
{
    pthread_mutex_init(&m_mutex, attr);
}

CVstlMutex::~CVstlMutex()
{
    pthread_mutex_destroy(&m_mutex);
}

bool CVstlMutex::heldByCaller() const
{
    // A thread's own identifier can be in m_owner only if that thread stored it, so the answer
    // holds without taking the mutex. The second test rules out the value that marks a free mutex.
    return pthread_equal(m_owner.load(), pthread_self()) != 0 && m_owner.load() != pthread_t();
}

void CVstlMutex::lock()
{
    // Re-entry only counts: after three lock() calls by one thread m_count is 3 while the pthread
    // mutex is locked once, and the third unlock() releases it.
    if (heldByCaller()) {
        ++m_count;
        return;
    }
    pthread_mutex_lock(&m_mutex);
    m_owner.store(pthread_self());
    m_count = 1;
}

void CVstlMutex::unlock()
{
    // Only the holder may release; anything else (an unbalanced unlock, or
    // another thread's unlock) would release a mutex this thread does not hold.
    if (!heldByCaller())
        return;
    if (m_count > 1) {
        --m_count;
        return;
    }
    m_count = 0;
    // The owner is cleared while the mutex is still held. Clearing it after the release could wipe
    // the identifier the next holder has just stored, and that holder's unlock() would then do
    // nothing.
    m_owner.store(pthread_t());
    pthread_mutex_unlock(&m_mutex);
}

bool CVstlMutex::tryLock()
{
    if (heldByCaller()) {
        ++m_count;
        return true;
    }
    if (pthread_mutex_trylock(&m_mutex) != 0)
        return false;
    m_owner.store(pthread_self());
    m_count = 1;
    return true;
}

bool CVstlMutex::isLocked()
{
    // Probes by taking the mutex for a moment, so another thread's tryLock() can fail meanwhile.
    // The answer may be out of date once returned.
    int rc = pthread_mutex_trylock(&m_mutex);
    if (rc == 0) {
        pthread_mutex_unlock(&m_mutex);
        return false;
    }
    return rc == EBUSY;
}

// ---- CVstlCondition ----

namespace {
// A thread cancelled in pthread_cond_wait takes the mutex back before its stack unwinds, so the
// unlock in the destructor is always matched.
struct RawGuard {
    explicit RawGuard(pthread_mutex_t *m) : m_(m) { pthread_mutex_lock(m_); }
    ~RawGuard() { pthread_mutex_unlock(m_); }
    pthread_mutex_t *m_;
};
} // namespace

struct timespec CVstlCondition::deadline(long seconds)
{
    struct timeval now;
    gettimeofday(&now, nullptr);
    struct timespec ts;
    // The timed wait needs an absolute time. Zero or negative seconds give the present moment, so
    // the wait expires at once.
    ts.tv_sec = now.tv_sec + (seconds > 0 ? seconds : 0);
    ts.tv_nsec = static_cast<long>(now.tv_usec) * 1000;
    return ts;
}

// Starts signalled: checkThenWait() returns at once until reset() is called.
CVstlCondition::CVstlCondition() : m_signalled(true)
{
    pthread_cond_init(&m_cond, nullptr);
    pthread_mutex_init(&m_mutex, nullptr);
}

CVstlCondition::~CVstlCondition()
{
    pthread_cond_destroy(&m_cond);
    pthread_mutex_destroy(&m_mutex);
}

bool CVstlCondition::reset()
{
    RawGuard g(&m_mutex);
    m_signalled = false;
    return true;
}

int CVstlCondition::notify()
{
    RawGuard g(&m_mutex);
    m_signalled = true;
    return pthread_cond_signal(&m_cond);
}

int CVstlCondition::notifyAll()
{
    RawGuard g(&m_mutex);
    m_signalled = true;
    return pthread_cond_broadcast(&m_cond);
}

int CVstlCondition::checkThenWait()
{
    RawGuard g(&m_mutex);
    if (m_signalled)
        return 0;
    // Waits once, without a loop, so a spurious wakeup also returns 0.
    return pthread_cond_wait(&m_cond, &m_mutex);
}

int CVstlCondition::checkThenWait(long seconds)
{
    struct timespec until = deadline(seconds);
    RawGuard g(&m_mutex);
    if (m_signalled)
        return 0;
    return pthread_cond_timedwait(&m_cond, &m_mutex, &until);
}

int CVstlCondition::wait()
{
    RawGuard g(&m_mutex);
    // Ignores m_signalled: a notify made before this call does not end the wait.
    return pthread_cond_wait(&m_cond, &m_mutex);
}

int CVstlCondition::wait(long seconds)
{
    struct timespec until = deadline(seconds);
    RawGuard g(&m_mutex);
    return pthread_cond_timedwait(&m_cond, &m_mutex, &until);
}

// ---- CVstlSingleLock ----

CVstlSingleLock::CVstlSingleLock(CVstlSynchObject *target, bool lockNow)
    : m_target(target), m_held(false)
{
    if (lockNow)
        lock();
}

CVstlSingleLock::~CVstlSingleLock()
{
    if (m_held)
        unlock();
}

void CVstlSingleLock::lock()
{
    // With a null target m_held stays false, so unlock() and the destructor do nothing.
    if (m_held || m_target == nullptr)
        return;
    m_held = true;
    m_target->lock();
}

void CVstlSingleLock::unlock()
{
    if (!m_held)
        return;
    m_held = false;
    m_target->unlock();
}

// ---- CVstlWaitMutex ----

CVstlWaitMutex::CVstlWaitMutex() = default;

CVstlWaitMutex::~CVstlWaitMutex() = default;

void CVstlWaitMutex::wait()
{
    // The reset comes before the release, so a notify made by a thread that
    // took the mutex after our release is seen by checkThenWait.
    m_cond.reset();
    // Releases one level only: with m_count at 2 the mutex would stay locked and a notifier could
    // not get in.
    m_mutex.unlock();
    m_cond.checkThenWait();
    m_mutex.lock();
}

int CVstlWaitMutex::wait(long seconds)
{
    m_cond.reset();
    m_mutex.unlock();
    int rc = m_cond.checkThenWait(seconds);
    // Taken back after a timeout too, so the call can last longer than the given seconds.
    m_mutex.lock();
    return rc;
}
