// Abstract lockable object: the base of the library's mutex wrappers.
#ifndef FOUNDATION_CVSTLSYNCHOBJECT_H
#define FOUNDATION_CVSTLSYNCHOBJECT_H

#include <pthread.h>

#include <atomic>
#include <string>

class CVstlSynchObject {
public:
    CVstlSynchObject();
    virtual ~CVstlSynchObject();
    CVstlSynchObject(CVstlSynchObject const &) = delete;
    CVstlSynchObject &operator=(CVstlSynchObject const &) = delete;

    virtual void lock() = 0;
    virtual void unlock() = 0;
    virtual bool isLocked() = 0;

    std::string name() const { return m_name; }
    void name(std::string const &n) { m_name = n; }

protected:
    std::string m_name;
    // The holding thread; 0 (no thread) while free. Only CVstlMutex uses it.
    std::atomic<pthread_t> m_owner;
};

#endif
