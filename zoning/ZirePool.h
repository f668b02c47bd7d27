// Blocks of one size for the zoning records (zones and their members): a
// zone database read makes and frees tens of thousands of them at once, more
// than the allocator's small per-thread caches hold, so each comes from and
// goes back to a free list of its own size, through a cache of the thread's
// own. The list grows in chunks (the first small, doubling to 64 KiB) that
// stay with the process. Sanitizer
// builds take every block from the ordinary allocator, so that a block used
// after it was freed is still reported.
#ifndef ZONING_ZIREPOOL_H
#define ZONING_ZIREPOOL_H

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define ZIRE_POOL_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZIRE_POOL_PLAIN 1
#endif
#endif

namespace zire {

// The shared free list of one block size. Blocks are handed out one at a
// time (take, give) or in batches of up to BATCH (takeBatch, giveBatch: the
// threads' caches below), each under the list's lock. A batch holds its
// blocks' addresses in an array of its own, so that a cache hands blocks out
// and takes them back without reading or writing the blocks themselves: a
// database read takes tens of thousands of blocks lying apart, and a list
// linked through them would make each take wait for the block before it.
// Used by BlockPool and tested on its own, as sanitizer builds leave
// BlockPool to the ordinary allocator.
template <std::size_t Size>
class FreeList {
public:
    static constexpr std::size_t BATCH = 128;
    union Node {
        Node* next;
        alignas(std::max_align_t) unsigned char bytes[Size];
    };
    struct Batch {
        std::size_t count = 0;
        void* blocks[BATCH];
    };

    void* take() {
        std::lock_guard<std::mutex> hold(lock_);
        if (loose_ == nullptr && !full_.empty()) {
            Batch* b = full_.back();
            void* block = b->blocks[--b->count];
            if (b->count == 0) {
                full_.pop_back();
                keepEmpty(b);
            }
            return block;
        }
        if (loose_ == nullptr) refill();
        return pop();
    }
    void give(void* block) noexcept {
        std::lock_guard<std::mutex> hold(lock_);
        push(block);
    }
    // A batch of one to BATCH blocks (the list grows when it has none); null
    // when no batch could be made.
    Batch* takeBatch() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!full_.empty()) {
            Batch* b = full_.back();
            full_.pop_back();
            return b;
        }
        Batch* b = emptyLocked();
        if (b == nullptr) return nullptr;
        if (loose_ == nullptr) {
            try {
                refill();
            } catch (...) {
                keepEmpty(b);
                throw;
            }
        }
        while (b->count < BATCH && loose_ != nullptr) b->blocks[b->count++] = pop();
        return b;
    }
    // An empty batch for a cache to fill; null when none could be made.
    Batch* emptyBatch() noexcept {
        std::lock_guard<std::mutex> hold(lock_);
        return emptyLocked();
    }
    // Takes the batch back, with the blocks it holds (an empty one is kept
    // for the next cache that needs one).
    void giveBatch(Batch* b) noexcept {
        if (b == nullptr) return;
        std::lock_guard<std::mutex> hold(lock_);
        if (b->count == 0) return keepEmpty(b);
        try {
            full_.push_back(b);
        } catch (...) {  // no room to keep it: its blocks join the single ones
            while (b->count > 0) push(b->blocks[--b->count]);
            keepEmpty(b);
        }
    }

private:
    void push(void* block) noexcept {
        Node* n = static_cast<Node*>(block);
        n->next = loose_;
        loose_ = n;
    }
    void* pop() noexcept {
        Node* n = loose_;
        loose_ = n->next;
        return n;
    }
    void refill() {
        Node* chunk = static_cast<Node*>(::operator new(chunk_ * sizeof(Node)));
        for (std::size_t i = chunk_; i-- > 0;) push(&chunk[i]);  // handed out in address order
        if (chunk_ * sizeof(Node) < 64 * 1024) chunk_ *= 2;
    }
    Batch* emptyLocked() noexcept {
        if (!empty_.empty()) {
            Batch* b = empty_.back();
            empty_.pop_back();
            return b;
        }
        return new (std::nothrow) Batch;
    }
    void keepEmpty(Batch* b) noexcept {
        b->count = 0;
        try {
            empty_.push_back(b);
        } catch (...) {
            delete b;
        }
    }
    std::mutex lock_;
    Node* loose_ = nullptr;      // single blocks, linked through themselves
    std::vector<Batch*> full_;   // batches given back
    std::vector<Batch*> empty_;  // batches without blocks, kept for reuse
    std::size_t chunk_ = 32;     // blocks in the next chunk
};

// One thread's blocks of one size: taken from and given back to the shared
// list a batch at a time, so that a thread making and freeing a database's
// records takes the list's lock once every BATCH blocks. It holds at most two
// batches; what it holds goes back to the shared list when the thread ends.
// Nothing to construct or destroy: a thread's cache is usable from its
// first block to its last.
template <std::size_t Size>
class LocalCache {
public:
    using List = FreeList<Size>;
    using Batch = typename List::Batch;
    // How far ahead of its use a block is fetched.
    static constexpr std::size_t AHEAD = 4;

    void* take(List& shared) {
        if (local_ == nullptr || local_->count == 0) {
            if (spare_ != nullptr && spare_->count > 0) {
                std::swap(local_, spare_);
            } else {
                Batch* b = shared.takeBatch();
                if (b == nullptr) return shared.take();
                shared.giveBatch(local_);  // empty: kept by the list
                local_ = b;
            }
        }
        std::size_t const at = --local_->count;
        if (at >= AHEAD) __builtin_prefetch(local_->blocks[at - AHEAD], 1);
        return local_->blocks[at];
    }
    void give(List& shared, void* block) noexcept {
        if (local_ == nullptr && (local_ = shared.emptyBatch()) == nullptr) return shared.give(block);
        local_->blocks[local_->count++] = block;
        if (local_->count < List::BATCH) return;
        shared.giveBatch(spare_);
        spare_ = local_;
        local_ = nullptr;
    }
    void flush(List& shared) noexcept {
        shared.giveBatch(local_);
        shared.giveBatch(spare_);
        local_ = spare_ = nullptr;
    }
    std::size_t held() const {
        return (local_ != nullptr ? local_->count : 0) + (spare_ != nullptr ? spare_->count : 0);
    }

private:
    Batch* local_ = nullptr;
    Batch* spare_ = nullptr;
};

template <std::size_t Size>
class BlockPool {
public:
    static void* take() {
#ifdef ZIRE_POOL_PLAIN
        return ::operator new(Size);
#else
        Local& mine = local();
        if (mine.ended) return list().take();
        flushAtThreadEnd();
        return mine.cache.take(list());
#endif
    }
    static void give(void* block) noexcept {
        if (block == nullptr) return;
#ifdef ZIRE_POOL_PLAIN
        ::operator delete(block);
#else
        Local& mine = local();
        if (mine.ended) return list().give(block);
        flushAtThreadEnd();
        mine.cache.give(list(), block);
#endif
    }

private:
    // Never destroyed (nor its chunks): blocks may come back while the
    // process ends.
    static FreeList<Size>& list() {
        static FreeList<Size>* l = new FreeList<Size>;
        return *l;
    }
#ifndef ZIRE_POOL_PLAIN
    // The thread's cache. Made without code and never destroyed, so that
    // blocks given back after the thread's end began (destructors of
    // statics on the main thread) still find it, marked ended: they go to
    // the shared list.
    struct Local {
        LocalCache<Size> cache;
        bool ended = false;
    };
    static Local& local() {
        static thread_local Local l;
        return l;
    }
    struct Flush {
        ~Flush() {
            Local& mine = local();
            mine.cache.flush(list());
            mine.ended = true;
        }
    };
    // The first block a thread takes or gives back registers the return of
    // its cache at its end.
    static void flushAtThreadEnd() {
        static thread_local Flush f;
        (void)f;
    }
#endif
};

// The allocator of the zoning records' small vectors: blocks of up to 64
// bytes (a zone's few members) from the pools, larger ones from the ordinary
// allocator.
template <class T>
class PoolAllocator {
public:
    using value_type = T;
    PoolAllocator() = default;
    template <class U>
    PoolAllocator(PoolAllocator<U> const&) noexcept {}

    T* allocate(std::size_t n) {
        std::size_t const bytes = n * sizeof(T);
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_alloc();
        if (bytes <= 16) return static_cast<T*>(BlockPool<16>::take());
        if (bytes <= 32) return static_cast<T*>(BlockPool<32>::take());
        if (bytes <= 64) return static_cast<T*>(BlockPool<64>::take());
        return static_cast<T*>(::operator new(bytes));
    }
    void deallocate(T* block, std::size_t n) noexcept {
        std::size_t const bytes = n * sizeof(T);
        if (bytes <= 16)
            BlockPool<16>::give(block);
        else if (bytes <= 32)
            BlockPool<32>::give(block);
        else if (bytes <= 64)
            BlockPool<64>::give(block);
        else
            ::operator delete(block);
    }
    friend bool operator==(PoolAllocator const&, PoolAllocator const&) noexcept { return true; }
    friend bool operator!=(PoolAllocator const&, PoolAllocator const&) noexcept { return false; }
};

}  // namespace zire

// The class-specific allocation of a record kept in the pool of its size.
#define ZIRE_POOLED(Class)                                                                                  \
    static void* operator new(std::size_t size) {                                                        \
        return size == sizeof(Class) ? zire::BlockPool<sizeof(Class)>::take() : ::operator new(size);     \
    }                                                                                                    \
    static void operator delete(void* block, std::size_t size) noexcept {                               \
        if (size == sizeof(Class))                                                                       \
            zire::BlockPool<sizeof(Class)>::give(block);                                                 \
        else                                                                                             \
            ::operator delete(block);                                                                    \
    }

#endif
