// Bounded waiting for a condition another thread brings about: tests poll
// rather than sleep a fixed time, and a fault fails the test instead of
// hanging it.
#ifndef TESTS_SUPPORT_TEST_WAIT_H
#define TESTS_SUPPORT_TEST_WAIT_H

#include <chrono>
#include <thread>

namespace orvtest {

// Polls cond every 10 ms for at most ms milliseconds; answers its last value.
template <typename F>
bool eventually(F cond, int ms = 5000)
{
    for (int i = 0; i < ms / 10; ++i) {
        if (cond())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return cond();
}

}  // namespace orvtest

#endif
