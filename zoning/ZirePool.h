// Blocks of one size for the zoning records (zones and their members): a
// zone database read makes and frees tens of thousands of them at once, more
// than the allocator's small per-thread caches hold, so each comes from and
// goes back to a free list of its own size. The list grows in chunks (the
// first small, doubling to 64 KiB) that stay with the process. Sanitizer
// builds take every block from the ordinary allocator, so that a block used
// after it was freed is still reported.
#ifndef ZONING_ZIREPOOL_H
#define ZONING_ZIREPOOL_H

#include <cstddef>
#include <mutex>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#define ZIRE_POOL_PLAIN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZIRE_POOL_PLAIN 1
#endif
#endif

namespace zire {

// The free list of one block size (used by BlockPool; tested on its own, as
// sanitizer builds leave BlockPool to the ordinary allocator).
template <std::size_t Size>
class FreeList {
public:
    void* take() {
        std::lock_guard<std::mutex> hold(lock_);
        if (free_ == nullptr) refill();
        Node* n = free_;
        free_ = n->next;
        return n;
    }
    void give(void* block) noexcept {
        std::lock_guard<std::mutex> hold(lock_);
        Node* n = static_cast<Node*>(block);
        n->next = free_;
        free_ = n;
    }

private:
    union Node {
        Node* next;
        alignas(std::max_align_t) unsigned char bytes[Size];
    };
    void refill() {
        Node* chunk = static_cast<Node*>(::operator new(chunk_ * sizeof(Node)));
        for (std::size_t i = 0; i < chunk_; ++i) {
            chunk[i].next = free_;
            free_ = &chunk[i];
        }
        if (chunk_ * sizeof(Node) < 64 * 1024) chunk_ *= 2;
    }
    std::mutex lock_;
    Node* free_ = nullptr;
    std::size_t chunk_ = 32;  // blocks in the next chunk
};

template <std::size_t Size>
class BlockPool {
public:
    static void* take() {
#ifdef ZIRE_POOL_PLAIN
        return ::operator new(Size);
#else
        return list().take();
#endif
    }
    static void give(void* block) noexcept {
        if (block == nullptr) return;
#ifdef ZIRE_POOL_PLAIN
        ::operator delete(block);
#else
        list().give(block);
#endif
    }

private:
    // Never destroyed (nor its chunks): blocks may come back while the
    // process ends.
    static FreeList<Size>& list() {
        static FreeList<Size>* l = new FreeList<Size>;
        return *l;
    }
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
