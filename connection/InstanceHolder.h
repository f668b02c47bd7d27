// One process-wide instance of a class kept under its own lock: made on
// demand, handed out, and taken away again (deleted outside the lock).
#ifndef CONNECTION_INSTANCEHOLDER_H
#define CONNECTION_INSTANCEHOLDER_H

#include <mutex>

template <class T>
struct InstanceHolder {
    std::mutex mutex;
    T* object = nullptr;

    // The instance, made by make() when there is none yet. A class whose
    // constructor is private passes a maker written inside its own members.
    template <class Make>
    T* create(Make make) {
        std::lock_guard<std::mutex> hold(mutex);
        if (object == nullptr) object = make();
        return object;
    }
    T* create() {
        return create([] { return new T(); });
    }
    void destroy() {
        T* gone;
        {
            std::lock_guard<std::mutex> hold(mutex);
            gone = object;
            object = nullptr;
        }
        delete gone;
    }
    // Calls f with the instance under the holder's lock when there is one
    // (nothing is made): destroy() waits until such a call has returned. For
    // callbacks and listeners, which must not revive a disposed instance.
    template <class F>
    bool with(F&& f) {
        std::lock_guard<std::mutex> hold(mutex);
        if (object == nullptr) return false;
        f(*object);
        return true;
    }
    T* get() {
        std::lock_guard<std::mutex> hold(mutex);
        return object;
    }
};

// A function-local holder for a class that only exists or not
// (holder<Class>() gives it).
#define ORV_INSTANCE_HOLDER(Class)                   \
    namespace {                                      \
    InstanceHolder<Class>& holder##Class() {         \
        static InstanceHolder<Class> h;              \
        return h;                                    \
    }                                                \
    }

#endif
