#include "support/HeapCount.h"

#include <malloc.h>
#include <unistd.h>

#include <cerrno>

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
std::atomic<bool> g_on{true};

bool on() { return g_on.load(std::memory_order_relaxed); }

[[maybe_unused]] void counted(void* p) {
    if (p == nullptr || !on()) return;
    long long size = static_cast<long long>(malloc_usable_size(p));
    long long now = g_heapNow.fetch_add(size) + size;
    long long peak = g_heapPeak.load(std::memory_order_relaxed);
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

[[maybe_unused]] void uncounted(void* p) {
    if (p != nullptr && on()) g_heapNow.fetch_sub(static_cast<long long>(malloc_usable_size(p)));
}

}  // namespace

namespace orvbench {
namespace heap {

bool counting() { return ORV_BENCH_COUNT_HEAP != 0; }
long long now() { return g_heapNow.load(); }
long long peak() { return g_heapPeak.load(); }
void restartPeak() { g_heapPeak.store(g_heapNow.load()); }
void setCounting(bool on) { g_on.store(on); }

}  // namespace heap
}  // namespace orvbench

#if ORV_BENCH_COUNT_HEAP
// The program's own malloc family, counting what every allocation holds and
// passing it on to the C library's allocator: the library's C++ objects (the
// C++ run-time's operator new allocates with malloc), its C blocks, the RPC
// library's and the XML parser's memory are all counted. (glibc's allocator
// is replaced this way, by defining these functions in the program.)
extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void __libc_free(void*);
void* __libc_memalign(size_t, size_t);

void* malloc(size_t n) {
    void* p = __libc_malloc(n);
    counted(p);
    return p;
}
void* calloc(size_t n, size_t size) {
    void* p = __libc_calloc(n, size);
    counted(p);
    return p;
}
void* realloc(void* old, size_t n) {
    long long before = old == nullptr || !on() ? 0 : static_cast<long long>(malloc_usable_size(old));
    void* p = __libc_realloc(old, n);
    if (p == nullptr) return nullptr;  // the old block stays, counted
    g_heapNow.fetch_sub(before);
    counted(p);
    return p;
}
void free(void* p) {
    uncounted(p);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t n) {
    void* p = __libc_memalign(alignment, n);
    counted(p);
    return p;
}
void* aligned_alloc(size_t alignment, size_t n) { return memalign(alignment, n); }
int posix_memalign(void** out, size_t alignment, size_t n) {
    void* p = memalign(alignment, n);
    if (p == nullptr) return ENOMEM;
    *out = p;
    return 0;
}
void* valloc(size_t n) { return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n); }
void* pvalloc(size_t n) {
    size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    return memalign(page, (n + page - 1) / page * page);
}
}
#endif
