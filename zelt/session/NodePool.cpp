/*
 * Serves blocks from the returned ones first, then from the untouched rest of the newest chunk,
 * then from a new chunk. A returned block holds the list's link in its own first bytes, so giving
 * back needs no memory. Chunks are freed only in the destructor, which destroys no objects still
 * lying in them.
 */
#include "zelt/session/NodePool.h"

#include <cstdlib>
#include <new>

namespace {

// Every block starts on the strictest alignment any node may need.
std::size_t roundedBlock(std::size_t bytes)
{
    std::size_t const align = alignof(std::max_align_t);
    // Rounds up to a multiple of align: with an alignment of 16, 100 bytes become 115 / 16 * 16 =
    // 112.
    return (bytes + align - 1) / align * align;
}

}  // namespace

NodePool::~NodePool()
{
    for (void* chunk : chunks_)
        std::free(chunk);
}

void* NodePool::take(std::size_t bytes)
{
    if (blockBytes_ == 0)
        blockBytes_ = bytes;
    if (bytes != blockBytes_)
        return nullptr;
    if (free_ != nullptr) {
        Free* block = free_;
        free_ = block->next;
        return block;
    }
    std::size_t const step = roundedBlock(blockBytes_);
    if (unusedBlocks_ == 0) {
        chunks_.reserve(chunks_.size() + 1);  // before the chunk, so that it cannot leak
        void* chunk = std::malloc(step * nextChunk_);
        if (chunk == nullptr)
            throw std::bad_alloc();
        chunks_.push_back(chunk);
        unused_ = static_cast<char*>(chunk);
        unusedBlocks_ = nextChunk_;
        capacity_ += nextChunk_;
        if (nextChunk_ < LARGEST_CHUNK)
            nextChunk_ *= 2;
    }
    void* block = unused_;
    unused_ += step;
    --unusedBlocks_;
    return block;
}

bool NodePool::give(void* block, std::size_t bytes) noexcept
{
    if (block == nullptr || bytes != blockBytes_)
        return false;
    Free* freed = static_cast<Free*>(block);
    // The link overwrites the block's start, so its object must already be destroyed.
    freed->next = free_;
    free_ = freed;
    return true;
}

std::size_t NodePool::capacity() const
{
    return capacity_;
}
