#include "support/HeapCount.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ORV_BENCH_COUNT_HEAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORV_BENCH_COUNT_HEAP 0
#endif
#endif
#ifndef ORV_BENCH_COUNT_HEAP
#define ORV_BENCH_COUNT_HEAP 1
#endif

namespace {

std::atomic<long long> g_heapNow{0};
std::atomic<long long> g_heapPeak{0};

[[maybe_unused]] void counted(void* p) {
    if (p == nullptr) return;
    long long size = static_cast<long long>(malloc_usable_size(p));
    long long now = g_heapNow.fetch_add(size) + size;
    long long peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

[[maybe_unused]] void uncounted(void* p) {
    if (p != nullptr) g_heapNow.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

namespace orvbench {
namespace heap {

bool counting() { return ORV_BENCH_COUNT_HEAP != 0; }
long long now() { return g_heapNow.load(); }
long long peak() { return g_heapPeak.load(); }
void restartPeak() { g_heapPeak.store(g_heapNow.load()); }

}  // namespace heap
}  // namespace orvbench

#if ORV_BENCH_COUNT_HEAP
// The replacements below pair malloc with free themselves; the compiler's
// check of new/delete pairs cannot see that through the replaced operators.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t n) {
    void* p = std::malloc(n == 0 ? 1 : n);
    if (p == nullptr) throw std::bad_alloc();
    counted(p);
    return p;
}
void* operator new[](std::size_t n) { return operator new(n); }
void* operator new(std::size_t n, std::nothrow_t const&) noexcept {
    void* p = std::malloc(n == 0 ? 1 : n);
    counted(p);
    return p;
}
void* operator new[](std::size_t n, std::nothrow_t const& t) noexcept { return operator new(n, t); }
void operator delete(void* p) noexcept {
    uncounted(p);
    std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#pragma GCC diagnostic pop
#endif
