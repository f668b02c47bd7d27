// Counts the heap allocations made through operator new by the calling thread
// (tests/alloc_count.cpp, linked only into the programs named *_alloc_test and
// *_alloc_simtest: it replaces operator new for the whole program).
#ifndef TESTS_SUPPORT_ALLOC_COUNT_H
#define TESTS_SUPPORT_ALLOC_COUNT_H

#include <cstddef>

namespace orvtest {

// operator new calls of this thread so far.
std::size_t allocationsOfThisThread();

// The allocations this thread made while the body ran.
template <class Body>
std::size_t allocationsDuring(Body&& body) {
    std::size_t before = allocationsOfThisThread();
    body();
    return allocationsOfThisThread() - before;
}

}  // namespace orvtest

#endif
