// The replaced operator new of the allocation-counting test programs: each
// call counts for its thread, then takes its block from malloc (so that the
// sanitizers still see every block, freed by the replaced operator delete).
// The aligned forms stay the runtime's own.
#include <cstdlib>
#include <new>

#include "support/alloc_count.h"

namespace {

thread_local std::size_t t_allocations = 0;

void* counted(std::size_t size) {
    ++t_allocations;
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

void* countedNoThrow(std::size_t size) noexcept {
    ++t_allocations;
    return std::malloc(size == 0 ? 1 : size);
}

}  // namespace

namespace orvtest {
std::size_t allocationsOfThisThread() { return t_allocations; }
}  // namespace orvtest

void* operator new(std::size_t size) { return counted(size); }
void* operator new[](std::size_t size) { return counted(size); }
void* operator new(std::size_t size, std::nothrow_t const&) noexcept { return countedNoThrow(size); }
void* operator new[](std::size_t size, std::nothrow_t const&) noexcept { return countedNoThrow(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, std::nothrow_t const&) noexcept { std::free(p); }
void operator delete[](void* p, std::nothrow_t const&) noexcept { std::free(p); }
