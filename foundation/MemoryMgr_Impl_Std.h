// The one memory manager for everything handed to callers. It records, for each
// block it hands out, the allocator that made it; releasing a block asks that
// allocator to release it, so structured records go with everything they point
// to, and a pointer the library did not hand out is refused.
#ifndef FOUNDATION_MEMORYMGR_IMPL_STD_H
#define FOUNDATION_MEMORYMGR_IMPL_STD_H

#include "foundation/CVstlMutex.h"
#include "foundation/Mem_Allocators.h"

#include <cstddef>
#include <cstdint>
#include <memory>

class MemoryMgr_Impl_Std {
public:
    // The result of releasing a block the manager does not hold.
    static constexpr int INT_NOT_ALLOCATED = -13;

    // The process's manager, created on first use (safely from any thread).
    // Blocks still held when the process ends are released then.
    static MemoryMgr_Impl_Std *getMgr();

    // Steps of the library's start-up and shutdown; they do nothing: records a
    // caller still holds stay valid after shutdown.
    static void init();
    static void shutdown();

    // A zeroed block of size bytes (Mem_Allocator_Impl_Bytes).
    void *allocMem(unsigned int size);
    // A block from the allocator, recorded; null (nothing recorded) when the
    // allocator gives none or is null.
    void *allocMem(unsigned int count, Mem_Allocator_Ifc *allocator);
    // Zeroed blocks of the given sizes in bytes, for the many records of one
    // listing: blocks[i] of sizes[i] (a size of 0 gets a block all the same).
    // Each is a block like any other, released on its own with freeMem; they
    // are carved from shared slabs (a slab goes once its last block has; a
    // block a caller keeps holds at most about four times its own room) and
    // recorded under one hold of the lock. False, with nothing made or
    // recorded, when memory runs out.
    bool allocMany(size_t n, unsigned int const *sizes, void **blocks);
    // 0, or INT_NOT_ALLOCATED for null, a foreign pointer, a pointer into a block
    // or a block already released (nothing is released then).
    int freeMem(void *block);

    void LockMemMap();
    void UnlockMemMap();
    bool IsMemMapLocked();

    // Number of blocks handed out and not yet released.
    size_t outstandingBlocks();
    // Releases every recorded block through its allocator.
    void releaseAll();

    ~MemoryMgr_Impl_Std();

private:
    MemoryMgr_Impl_Std();
    MemoryMgr_Impl_Std(MemoryMgr_Impl_Std const &) = delete;
    MemoryMgr_Impl_Std &operator=(MemoryMgr_Impl_Std const &) = delete;

    // The blocks handed out, each with its allocator: an open-addressing
    // table of linear probing, at most half full, so that recording and
    // releasing a block take no allocation of their own (the table grows by
    // doubling).
    class BlockTable {
    public:
        // False when the table could not grow (nothing recorded).
        bool put(void *block, Mem_Allocator_Ifc *allocator);
        // Room for extra more blocks, so that as many puts need no growth;
        // false when the table could not grow.
        bool reserve(size_t extra);
        // The block's allocator, taken out of the table; null when it holds none.
        Mem_Allocator_Ifc *take(void *block);
        // Any recorded block (null when none), taken out with its allocator.
        void *takeAny(Mem_Allocator_Ifc **allocator);
        size_t size() const { return m_used; }

    private:
        struct Slot {
            void *block;
            Mem_Allocator_Ifc *allocator;
        };
        size_t home(void const *block) const;
        bool grow();
        void removeAt(size_t at);
        std::unique_ptr<Slot[]> m_slots;
        size_t m_mask = 0;  // capacity - 1; capacity 0 before the first block
        size_t m_used = 0;
    };

    CVstlMutex m_mapLock;
    BlockTable m_blocks;
};

#endif
