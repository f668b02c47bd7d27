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
// time (take, give) or in chains of up to BATCH (takeChain, giveChain: the
// threads' caches below), each under the list's lock. Used by BlockPool and
// tested on its own, as sanitizer builds leave BlockPool to the ordinary
// allocator.
template <std::size_t Size>
class FreeList {
public:
    static constexpr std::size_t BATCH = 128;
    union Node {
        Node* next;
        alignas(std::max_align_t) unsigned char bytes[Size];
    };
    // Blocks linked by next, the last one's next null; empty: all null.
    struct Chain {
        Node* head = nullptr;
        Node* tail = nullptr;
        std::size_t count = 0;
    };

    void* take() {
        std::lock_guard<std::mutex> hold(lock_);
        if (loose_.head == nullptr) {
            if (chains_.empty()) {
                refill();
            } else {
                loose_ = chains_.back();
                chains_.pop_back();
            }
        }
        return pop(loose_);
    }
    void give(void* block) noexcept {
        std::lock_guard<std::mutex> hold(lock_);
        push(loose_, block);
    }
    // A chain of one to BATCH blocks (the list grows when it has none).
    Chain takeChain() {
        std::lock_guard<std::mutex> hold(lock_);
        if (!chains_.empty()) {
            Chain c = chains_.back();
            chains_.pop_back();
            return c;
        }
        if (loose_.head == nullptr) refill();
        Chain c;
        c.head = loose_.head;
        c.tail = c.head;
        c.count = 1;
        while (c.count < BATCH && c.tail->next != nullptr) {
            c.tail = c.tail->next;
            ++c.count;
        }
        loose_.head = c.tail->next;
        loose_.count -= c.count;
        if (loose_.head == nullptr) loose_.tail = nullptr;
        c.tail->next = nullptr;
        return c;
    }
    void giveChain(Chain c) noexcept {
        if (c.head == nullptr) return;
        std::lock_guard<std::mutex> hold(lock_);
        try {
            chains_.push_back(c);
        } catch (...) {  // no room to keep it apart: it joins the single blocks
            c.tail->next = loose_.head;
            if (loose_.head == nullptr) loose_.tail = c.tail;
            loose_.head = c.head;
            loose_.count += c.count;
        }
    }

    static void push(Chain& c, void* block) noexcept {
        Node* n = static_cast<Node*>(block);
        n->next = c.head;
        if (c.head == nullptr) c.tail = n;
        c.head = n;
        ++c.count;
    }
    static void* pop(Chain& c) noexcept {
        Node* n = c.head;
        c.head = n->next;
        --c.count;
        if (c.head == nullptr)
            c.tail = nullptr;
        else
            __builtin_prefetch(c.head, 1);  // blocks go by the thousand: the next is fetched meanwhile
        return n;
    }

private:
    void refill() {
        Node* chunk = static_cast<Node*>(::operator new(chunk_ * sizeof(Node)));
        for (std::size_t i = 0; i < chunk_; ++i) push(loose_, &chunk[i]);
        if (chunk_ * sizeof(Node) < 64 * 1024) chunk_ *= 2;
    }
    std::mutex lock_;
    Chain loose_;                // single blocks, and what a chain was cut from
    std::vector<Chain> chains_;  // chains given back whole
    std::size_t chunk_ = 32;     // blocks in the next chunk
};

// One thread's blocks of one size: taken from and given back to the shared
// list a chain at a time, so that a thread making and freeing a database's
// records takes the list's lock once every BATCH blocks. It holds at most two
// chains; what it holds goes back to the shared list when the thread ends.
// Nothing to construct or destroy: a thread's cache is usable from its
// first block to its last.
template <std::size_t Size>
class LocalCache {
public:
    using List = FreeList<Size>;
    void* take(List& shared) {
        if (local_.head == nullptr) {
            if (spare_.head != nullptr) {
                local_ = spare_;
                spare_ = typename List::Chain();
            } else {
                local_ = shared.takeChain();
            }
        }
        return List::pop(local_);
    }
    void give(List& shared, void* block) noexcept {
        List::push(local_, block);
        if (local_.count < List::BATCH) return;
        shared.giveChain(spare_);
        spare_ = local_;
        local_ = typename List::Chain();
    }
    void flush(List& shared) noexcept {
        shared.giveChain(local_);
        shared.giveChain(spare_);
        local_ = spare_ = typename List::Chain();
    }
    std::size_t held() const { return local_.count + spare_.count; }

private:
    typename List::Chain local_;
    typename List::Chain spare_;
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
