// Blocks of one size, carved from chunks, for the entries of a session's
// object store (each an object with its key). A fabric's model holds several
// objects per port, each of some four hundred bytes: taken one by one from
// the C library's allocator they cost it a search on every allocation, a
// merge with their neighbours on every release and pages scattered over the
// heap. The pool hands them out of chunks it allocates in growing sizes and
// keeps the blocks given back for the next ones; its chunks go back to the
// heap when the pool goes, after the store whose blocks they held. It takes
// no lock of its own: every block comes and goes through the store, under
// the lock that guards the store.
#ifndef ZELT_SESSION_NODEPOOL_H
#define ZELT_SESSION_NODEPOOL_H

#include <cstddef>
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

#endif
