#include "foundation/CVstlThread.h"

#include "foundation/CVstlSingleLock.h"

#include <cerrno>

// Shared by the object and its thread, so the thread can report its end even
// after the object is gone, and the object can wait for that end. Plain POSIX
// primitives: a thread cancelled while it waits here unwinds cleanly.
struct CVstlThread::RunState {
    pthread_mutex_t mutex;
    pthread_cond_t ended;
    bool running = false;     // from start() until run() has ended
    bool entered = false;     // threadProc has set up its end marker
    bool cancelAsked = false; // a stop came before the thread entered
    bool joinable = false;
    pthread_t tid = pthread_t();

    RunState()
    {
        pthread_mutex_init(&mutex, nullptr);
        pthread_cond_init(&ended, nullptr);
    }
    ~RunState()
    {
        pthread_cond_destroy(&ended);
        pthread_mutex_destroy(&mutex);
    }
};

namespace {
struct StateGuard {
    explicit StateGuard(pthread_mutex_t *m) : m_(m) { pthread_mutex_lock(m_); }
    ~StateGuard() { pthread_mutex_unlock(m_); }
    StateGuard(StateGuard const &) = delete;
    StateGuard &operator=(StateGuard const &) = delete;
    pthread_mutex_t *m_;
};
} // namespace

// Marks the run ended on every way out of threadProc, cancellation included.
struct CVstlThreadEndMarker {
    std::shared_ptr<CVstlThread::RunState> state;
    ~CVstlThreadEndMarker()
    {
        StateGuard g(&state->mutex);
        state->running = false;
        pthread_cond_broadcast(&state->ended);
    }
};

extern "C" void *threadProc(void *arg)
{
    if (arg == nullptr)
        return nullptr;
    CVstlThread *self = static_cast<CVstlThread *>(arg);
    CVstlThreadEndMarker marker{self->m_state};
    int old = 0;
    pthread_setcancelstate(PTHREAD_CANCEL_ENABLE, &old);
    pthread_setcanceltype(PTHREAD_CANCEL_DEFERRED, &old);
    bool cancelNow;
    {
        StateGuard g(&marker.state->mutex);
        marker.state->entered = true;
        cancelNow = marker.state->cancelAsked;
    }
    if (cancelNow)
        return nullptr;
    self->run();   // run() may destroy self; it is not touched afterwards
    return nullptr;
}

CVstlThread::CVstlThread(char const *name)
    : m_name(name != nullptr ? name : ""), m_started(false), m_priority(-1),
      m_threadId(pthread_t()), m_mutex(nullptr), m_scope(PTHREAD_SCOPE_SYSTEM),
      m_state(std::make_shared<RunState>())
{
    pthread_attr_init(&m_attr);
    int s = PTHREAD_SCOPE_SYSTEM;
    if (pthread_attr_getscope(&m_attr, &s) == 0)
        m_scope = s;
}

CVstlThread::~CVstlThread()
{
    stopAndWait();
    bool joinHere = false;
    pthread_t tid;
    {
        StateGuard g(&m_state->mutex);
        tid = m_state->tid;
        if (m_state->joinable) {
            m_state->joinable = false;
            joinHere = true;
        }
    }
    if (joinHere) {
        if (pthread_equal(tid, pthread_self()))
            pthread_detach(tid);   // destroyed by its own thread
        else
            pthread_join(tid, nullptr);
    }
    pthread_attr_destroy(&m_attr);
}

int CVstlThread::start(bool detach, int scope)
{
    StateGuard g(&m_state->mutex);
    if (m_state->running)
        return EBUSY;
    if (m_state->joinable) {   // an earlier run has ended: release its thread
        pthread_join(m_state->tid, nullptr);
        m_state->joinable = false;
    }
    int current = PTHREAD_SCOPE_SYSTEM;
    if (pthread_attr_getscope(&m_attr, &current) != 0 || current != scope) {
        // Process scope is refused on Linux: record it and go on with the default.
        pthread_attr_setscope(&m_attr, scope);
        m_scope = scope;
    }
    m_started = true;
    m_state->running = true;
    m_state->entered = false;
    m_state->cancelAsked = false;
    pthread_t tid;
    int rc = pthread_create(&tid, &m_attr, threadProc, this);
    if (rc != 0) {
        m_state->running = false;
        return rc;
    }
    m_threadId = tid;
    m_state->tid = tid;
    if (detach) {
        rc = pthread_detach(tid);
        m_state->joinable = rc != 0;
    } else {
        m_state->joinable = true;
    }
    return rc;
}

// Under the state lock: the thread cannot exit before it has marked its end
// under the same lock, so while running is set its identifier is valid. Before
// the thread has entered threadProc, it is asked to end as soon as it does.
static void cancelLocked(CVstlThread::RunState &st)
{
    if (!st.running)
        return;
    if (st.entered)
        pthread_cancel(st.tid);
    else
        st.cancelAsked = true;
}

void CVstlThread::stop()
{
    StateGuard g(&m_state->mutex);
    if (m_threadId == pthread_t())
        return;
    cancelLocked(*m_state);
    m_threadId = pthread_t();
}

void CVstlThread::stopAndWait()
{
    StateGuard g(&m_state->mutex);
    if (!m_state->running || pthread_equal(m_state->tid, pthread_self()))
        return;
    cancelLocked(*m_state);
    m_threadId = pthread_t();
    while (m_state->running)
        pthread_cond_wait(&m_state->ended, &m_state->mutex);
}

void CVstlThread::waitForEnd()
{
    StateGuard g(&m_state->mutex);
    if (pthread_equal(m_state->tid, pthread_self()))
        return;
    while (m_state->running)
        pthread_cond_wait(&m_state->ended, &m_state->mutex);
}

bool CVstlThread::running() const
{
    StateGuard g(&m_state->mutex);
    return m_state->running;
}

int CVstlThread::priority()
{
    CVstlSingleLock g(&m_mutex, true);
    if (m_priority < 0) {
        struct sched_param p;
        if (pthread_attr_getschedparam(&m_attr, &p) == 0)
            m_priority = p.sched_priority;
    }
    return m_priority;
}

void CVstlThread::priority(int value)
{
    CVstlSingleLock g(&m_mutex, true);
    if (m_started || value == m_priority)
        return;
    m_priority = value;
    struct sched_param p;
    if (pthread_attr_getschedparam(&m_attr, &p) == 0) {
        p.sched_priority = value;
        // Linux refuses priorities outside the policy's range: keep the value only.
        pthread_attr_setschedparam(&m_attr, &p);
    }
}

int CVstlThread::scope() const
{
    return m_scope;
}

std::string CVstlThread::name() const
{
    CVstlSingleLock g(&m_mutex, true);
    return m_name;
}

void CVstlThread::name(std::string const &value)
{
    CVstlSingleLock g(&m_mutex, true);
    m_name = value;
}

unsigned long CVstlThread::threadId()
{
    return static_cast<unsigned long>(pthread_self());
}
