// Blocks of one size, carved from chunks, for the nodes and the objects of a
// session's object store. A fabric's model holds several objects per port,
// each larger than half a kilobyte: taken one by one from the C library's
// allocator they cost it a search on every allocation, a merge with their
// neighbours on every release and pages scattered over the heap. The pool
// hands them out of chunks it allocates in growing sizes and keeps the
// blocks given back for the next ones; its chunks go back to the heap when
// the pool goes, after the store whose blocks they held. It takes no lock of
// its own: every block comes and goes through the store, under the lock that
// guards the store.
#ifndef ZELT_SESSION_NODEPOOL_H
#define ZELT_SESSION_NODEPOOL_H

#include <cstddef>
#include <memory>
#include <new>
#include <vector>

class NodePool {
public:
    NodePool() = default;
    NodePool(NodePool const&) = delete;
    NodePool& operator=(NodePool const&) = delete;
    ~NodePool();

    // A block of that many bytes, or null when the pool keeps blocks of
    // another size (the first size asked for is the pool's).
    // std::bad_alloc when no chunk can be had.
    void* take(std::size_t bytes);
    // Gives a block taken with the same size back; false, with nothing done,
    // for a size the pool does not keep.
    bool give(void* block, std::size_t bytes) noexcept;

    // Blocks the chunks hold, in use or free (tests).
    std::size_t capacity() const;

private:
    struct Free {
        Free* next;
    };
    static constexpr std::size_t FIRST_CHUNK = 16;
    static constexpr std::size_t LARGEST_CHUNK = 1024;

    std::size_t blockBytes_ = 0;
    Free* free_ = nullptr;
    char* unused_ = nullptr;       // the last chunk's blocks never handed out
    std::size_t unusedBlocks_ = 0;
    std::size_t nextChunk_ = FIRST_CHUNK;
    std::size_t capacity_ = 0;
    std::vector<void*> chunks_;
};

// An allocator that takes single nodes of at least POOLED bytes from a pool
// and everything else (a hash table's bucket array) from the heap.
template <class T>
struct NodePoolAllocator {
    using value_type = T;
    static constexpr std::size_t POOLED = 48;

    explicit NodePoolAllocator(NodePool* p) noexcept : pool(p) {}
    template <class U>
    NodePoolAllocator(NodePoolAllocator<U> const& other) noexcept : pool(other.pool) {}

    T* allocate(std::size_t n)
    {
        if (n == 1 && sizeof(T) >= POOLED)
            if (void* block = pool->take(sizeof(T)))
                return static_cast<T*>(block);
        return std::allocator<T>().allocate(n);
    }
    void deallocate(T* p, std::size_t n) noexcept
    {
        if (n == 1 && sizeof(T) >= POOLED && pool->give(p, sizeof(T)))
            return;
        std::allocator<T>().deallocate(p, n);
    }

    NodePool* pool;
};

// An object held in a block of a pool, made with the handle and destroyed
// with it; the handle moves, the object stays where it is.
template <class T>
class PooledBox {
public:
    explicit PooledBox(NodePool* pool) : pool_(pool)
    {
        void* block = pool->take(sizeof(T));
        if (block == nullptr)
            block = ::operator new(sizeof(T));
        try {
            object_ = new (block) T();
        } catch (...) {
            release(block);
            throw;
        }
    }
    PooledBox(PooledBox&& other) noexcept : pool_(other.pool_), object_(other.object_) { other.object_ = nullptr; }
    PooledBox& operator=(PooledBox&& other) noexcept
    {
        if (this != &other) {
            reset();
            pool_ = other.pool_;
            object_ = other.object_;
            other.object_ = nullptr;
        }
        return *this;
    }
    PooledBox(PooledBox const&) = delete;
    PooledBox& operator=(PooledBox const&) = delete;
    ~PooledBox() { reset(); }

    T* get() const noexcept { return object_; }
    T& operator*() const noexcept { return *object_; }
    T* operator->() const noexcept { return object_; }

private:
    void reset() noexcept
    {
        if (object_ == nullptr)
            return;
        object_->~T();
        release(object_);
        object_ = nullptr;
    }
    void release(void* block) noexcept
    {
        if (!pool_->give(block, sizeof(T)))
            ::operator delete(block);
    }

    NodePool* pool_;
    T* object_ = nullptr;
};

template <class T, class U>
bool operator==(NodePoolAllocator<T> const& a, NodePoolAllocator<U> const& b) noexcept
{
    return a.pool == b.pool;
}
template <class T, class U>
bool operator!=(NodePoolAllocator<T> const& a, NodePoolAllocator<U> const& b) noexcept
{
    return a.pool != b.pool;
}

#endif
