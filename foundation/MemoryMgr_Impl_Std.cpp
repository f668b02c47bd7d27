#include "foundation/MemoryMgr_Impl_Std.h"

#include "foundation/APIStructDeallocUtil.h"
#include "foundation/CVstlSingleLock.h"

#include <orvane/orvapi.h>

#include <sanitizer/asan_interface.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>

// ------------------------------------------------------------------ allocators

namespace {

// The one object of an allocator class, made on first use and never destroyed.
template <typename Allocator>
Allocator *singleton()
{
    static Allocator *one = new Allocator();
    return one;
}

// One zeroed record.
template <typename Record>
void *allocateRecord()
{
    return std::calloc(1, sizeof(Record));
}

// Releases what the record points to, then the record.
template <typename Record>
void releaseRecord(void *block)
{
    if (block == nullptr)
        return;
    APIStructDeallocUtil::deallocStruct(static_cast<Record *>(block));
    std::free(block);
}

}  // namespace

Mem_Allocator_Impl_Bytes *Mem_Allocator_Impl_Bytes::instance()
{
    return singleton<Mem_Allocator_Impl_Bytes>();
}

void *Mem_Allocator_Impl_Bytes::allocateStructure(unsigned int count)
{
    return std::calloc(count > 0 ? count : 1, 1);
}

void Mem_Allocator_Impl_Bytes::deallocateStructure(void *block)
{
    std::free(block);
}

Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo *Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo::instance()
{
    return singleton<Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo>();
}

void *Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo::allocateStructure(unsigned int)
{
    return allocateRecord<OrvAPI_FabricDiscoveryInfo>();
}

void Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo::deallocateStructure(void *block)
{
    releaseRecord<OrvAPI_FabricDiscoveryInfo>(block);
}

Mem_Alloc_Impl_OrvAPI_FabricSignature *Mem_Alloc_Impl_OrvAPI_FabricSignature::instance()
{
    return singleton<Mem_Alloc_Impl_OrvAPI_FabricSignature>();
}

void *Mem_Alloc_Impl_OrvAPI_FabricSignature::allocateStructure(unsigned int)
{
    return allocateRecord<OrvAPI_FabricSignature>();
}

void Mem_Alloc_Impl_OrvAPI_FabricSignature::deallocateStructure(void *block)
{
    releaseRecord<OrvAPI_FabricSignature>(block);
}

Mem_Alloc_Impl_OrvAPI_ProxyEntryList *Mem_Alloc_Impl_OrvAPI_ProxyEntryList::instance()
{
    return singleton<Mem_Alloc_Impl_OrvAPI_ProxyEntryList>();
}

void *Mem_Alloc_Impl_OrvAPI_ProxyEntryList::allocateStructure(unsigned int)
{
    return allocateRecord<OrvAPI_ProxyEntryList>();
}

void Mem_Alloc_Impl_OrvAPI_ProxyEntryList::deallocateStructure(void *block)
{
    releaseRecord<OrvAPI_ProxyEntryList>(block);
}

Mem_Alloc_Impl_FabricIdentitiesType *Mem_Alloc_Impl_FabricIdentitiesType::instance()
{
    return singleton<Mem_Alloc_Impl_FabricIdentitiesType>();
}

void *Mem_Alloc_Impl_FabricIdentitiesType::allocateStructure(unsigned int count)
{
    // All zero: every element, and the ending one (empty text, no host list).
    return std::calloc(static_cast<size_t>(count) + 1, sizeof(FabricIdentitiesType));
}

void Mem_Alloc_Impl_FabricIdentitiesType::deallocateStructure(void *block)
{
    if (block == nullptr)
        return;
    FabricIdentitiesType *elements = static_cast<FabricIdentitiesType *>(block);
    for (FabricIdentitiesType *e = elements; e->ppcProxyHosts != nullptr && e->structOID.oid[0] != '\0';
         ++e)
        APIStructDeallocUtil::deallocStruct(e);
    std::free(block);
}

// ------------------------------------------------------------------- slabs

namespace {

// The blocks of one allocMany lie together in slabs: the slab's head counts
// its blocks not yet released, and each block's own head names its slab and
// the body's size. Both heads take 16 bytes, so bodies keep malloc's
// alignment. Under AddressSanitizer a block's head is unaddressable while
// the block lives, and its body once it is released, so that a record
// written past its end or used after its release is still reported while
// the rest of its slab lives.
struct SlabHead {
    std::atomic<size_t> live;
    size_t pad;
};
struct SlabBlockHead {
    SlabHead *slab;
    size_t size;
};
static_assert(sizeof(SlabHead) == 16 && sizeof(SlabBlockHead) == 16, "heads keep bodies 16-byte aligned");

// A slab lives while any of its blocks does, so a caller that keeps one
// record of a listing keeps the whole slab: a slab takes in no more bytes
// than kSlabShare times what its smallest block takes, and no more than
// kSlabBytes unless one block alone needs more. A kept block therefore
// holds at most kSlabShare times its own room (and one slab head), where a
// slab of 64 KiB kept some 200 records of a zone listing with one. A slab of
// kSlabShare blocks still saves most of the allocations a block of its own
// each would cost.
constexpr size_t kSlabShare = 4;
constexpr size_t kSlabBytes = 64 * 1024;

// The bytes a block takes in its slab: its head and its body rounded up to
// 16 (at least 16, so that each block is distinct).
size_t slabSpan(unsigned int size)
{
    size_t body = size == 0 ? 16 : (static_cast<size_t>(size) + 15) & ~static_cast<size_t>(15);
    return sizeof(SlabBlockHead) + body;
}

SlabBlockHead *slabHeadOf(void *block)
{
    return reinterpret_cast<SlabBlockHead *>(static_cast<char *>(block) - sizeof(SlabBlockHead));
}

// A block of a slab: releasing it releases the slab with its last block.
class Mem_Allocator_Impl_SlabBlock : public Mem_Allocator_Ifc {
public:
    // Blocks come only from allocMany.
    void *allocateStructure(unsigned int) override { return nullptr; }
    void deallocateStructure(void *block) override
    {
        if (block == nullptr)
            return;
        SlabBlockHead *head = slabHeadOf(block);
        ASAN_UNPOISON_MEMORY_REGION(head, sizeof *head);
        SlabHead *slab = head->slab;
        ASAN_POISON_MEMORY_REGION(head, sizeof *head + head->size);
        if (slab->live.fetch_sub(1, std::memory_order_acq_rel) == 1)
            std::free(slab);
    }
};

// The blocks from `first` on that share its slab: their number, and in
// *bytes the room they take together.
size_t slabRun(size_t first, size_t n, unsigned int const *sizes, size_t *bytes)
{
    size_t total = 0, smallest = 0, count = 0;
    for (size_t i = first; i < n; ++i) {
        size_t const span = slabSpan(sizes[i]);
        size_t const least = count == 0 ? span : std::min(smallest, span);
        if (count > 0 && (total + span > kSlabShare * least || total + span > kSlabBytes))
            break;
        total += span;
        smallest = least;
        ++count;
    }
    *bytes = total;
    return count;
}

// Releases the slabs of the blocks made so far (blocks[0..made), each slab's
// blocks one after another) and clears the list.
void releaseSlabs(void **blocks, size_t made, size_t n)
{
    SlabHead *last = nullptr;
    for (size_t i = 0; i < made; ++i) {
        SlabBlockHead *head = slabHeadOf(blocks[i]);
        ASAN_UNPOISON_MEMORY_REGION(head, sizeof *head);
        SlabHead *slab = head->slab;
        ASAN_POISON_MEMORY_REGION(head, sizeof *head);
        if (slab != last && last != nullptr)
            std::free(last);
        last = slab;
    }
    std::free(last);
    for (size_t i = 0; i < n; ++i)
        blocks[i] = nullptr;
}

} // namespace

// ---------------------------------------------------------- deep-release rules

void APIStructDeallocUtil::deallocStruct(OrvAPI_ProxyEntry *entry)
{
    if (entry == nullptr)
        return;
    std::free(entry->pcHostName);
    entry->pcHostName = nullptr;
    std::free(entry->pcPassword);
    entry->pcPassword = nullptr;
    std::free(entry->pcUser);
    entry->pcUser = nullptr;
}

void APIStructDeallocUtil::deallocStruct(OrvAPI_ProxyEntryList *list)
{
    if (list == nullptr || list->iNumEntries <= 0 || list->pEntries == nullptr)
        return;
    for (int32_t i = 0; i < list->iNumEntries; ++i)
        deallocStruct(&list->pEntries[i]);
    std::free(list->pEntries);
    list->pEntries = nullptr;
}

void APIStructDeallocUtil::deallocStruct(OrvAPI_OIDList *list)
{
    if (list == nullptr || list->iNumOIDs <= 0)
        return;
    std::free(list->pOIDs);
    list->pOIDs = nullptr;
}

void APIStructDeallocUtil::deallocStruct(OrvAPI_FabricSignature *signature)
{
    if (signature == nullptr)
        return;
    deallocStruct(&signature->structSwitchOIDs);
}

void APIStructDeallocUtil::deallocStruct(OrvAPI_FabricIdentity *identity)
{
    if (identity == nullptr)
        return;
    deallocStruct(&identity->structProxyEntries);
    deallocStruct(&identity->structFabSig);
}

void APIStructDeallocUtil::deallocStruct(OrvAPI_FabricIdentityList *list)
{
    if (list == nullptr || list->iNumIdentities < 1 || list->pIdentities == nullptr)
        return;
    for (int32_t i = 0; i < list->iNumIdentities; ++i)
        deallocStruct(&list->pIdentities[i]);
    std::free(list->pIdentities);
    list->pIdentities = nullptr;
}

void APIStructDeallocUtil::deallocStruct(OrvAPI_FabricDiscoveryInfo *info)
{
    if (info == nullptr)
        return;
    deallocStruct(&info->structUnreachableEntries);
    deallocStruct(&info->structUnstableEntries);
    deallocStruct(&info->structFabIdentities);
}

void APIStructDeallocUtil::deallocStruct(FabricIdentitiesType *element)
{
    if (element == nullptr || element->ppcProxyHosts == nullptr)
        return;
    for (char **host = element->ppcProxyHosts; *host != nullptr; ++host) {
        bool last = (*host)[0] == '\0';
        std::free(*host);
        *host = nullptr;
        if (last)
            break;
    }
    std::free(element->ppcProxyHosts);
    element->ppcProxyHosts = nullptr;
}

void APIStructDeallocUtil::deallocStruct(OID_t *oid)
{
    std::free(oid);
}

// ------------------------------------------------------------------- manager

namespace {
// Releases the blocks still held when the process ends. The manager itself
// stays, so a release that comes later still answers (with -13) safely.
struct ExitRelease {
    explicit ExitRelease(MemoryMgr_Impl_Std *m) : mgr(m) {}
    ~ExitRelease() { mgr->releaseAll(); }
    MemoryMgr_Impl_Std *mgr;
};
} // namespace

MemoryMgr_Impl_Std::MemoryMgr_Impl_Std() = default;

MemoryMgr_Impl_Std::~MemoryMgr_Impl_Std()
{
    releaseAll();
}

MemoryMgr_Impl_Std *MemoryMgr_Impl_Std::getMgr()
{
    static MemoryMgr_Impl_Std *mgr = new MemoryMgr_Impl_Std();
    static ExitRelease atExit(mgr);
    return mgr;
}

void MemoryMgr_Impl_Std::init() {}

void MemoryMgr_Impl_Std::shutdown() {}

// ------------------------------------------------------------ block table

size_t MemoryMgr_Impl_Std::BlockTable::home(void const *block) const
{
    // Blocks are aligned: the low bits say nothing; a multiplicative hash
    // spreads the rest.
    uint64_t key = reinterpret_cast<uintptr_t>(block) >> 4;
    return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> 20) & m_mask;
}

bool MemoryMgr_Impl_Std::BlockTable::grow()
{
    size_t capacity = m_mask == 0 ? 1024 : (m_mask + 1) * 2;
    std::unique_ptr<Slot[]> fresh(new (std::nothrow) Slot[capacity]());
    if (!fresh)
        return false;
    std::unique_ptr<Slot[]> old = std::move(m_slots);
    size_t oldCapacity = m_mask == 0 ? 0 : m_mask + 1;
    m_slots = std::move(fresh);
    m_mask = capacity - 1;
    for (size_t i = 0; i < oldCapacity; ++i) {
        if (old[i].block == nullptr)
            continue;
        size_t at = home(old[i].block);
        while (m_slots[at].block != nullptr)
            at = (at + 1) & m_mask;
        m_slots[at] = old[i];
    }
    return true;
}

bool MemoryMgr_Impl_Std::BlockTable::reserve(size_t extra)
{
    while ((m_used + extra) * 2 > m_mask + 1) {
        if (!grow())
            return false;
    }
    return true;
}

bool MemoryMgr_Impl_Std::BlockTable::put(void *block, Mem_Allocator_Ifc *allocator)
{
    if ((m_used + 1) * 2 > m_mask + 1 && !grow())
        return false;
    size_t at = home(block);
    while (m_slots[at].block != nullptr) {
        // An address seen before belongs to a block that is gone: record anew.
        if (m_slots[at].block == block) {
            m_slots[at].allocator = allocator;
            return true;
        }
        at = (at + 1) & m_mask;
    }
    m_slots[at] = Slot{block, allocator};
    ++m_used;
    return true;
}

void MemoryMgr_Impl_Std::BlockTable::removeAt(size_t at)
{
    // Backward-shift deletion: the entries after the hole that may sit in it
    // move up, so that every probe still finds its entry without tombstones.
    size_t hole = at;
    for (size_t next = (hole + 1) & m_mask; m_slots[next].block != nullptr; next = (next + 1) & m_mask) {
        size_t want = home(m_slots[next].block);
        // The entry may fill the hole when its home is not within (hole, next].
        bool between = hole <= next ? (hole < want && want <= next) : (hole < want || want <= next);
        if (!between) {
            m_slots[hole] = m_slots[next];
            hole = next;
        }
    }
    m_slots[hole] = Slot{nullptr, nullptr};
    --m_used;
}

Mem_Allocator_Ifc *MemoryMgr_Impl_Std::BlockTable::take(void *block)
{
    if (m_used == 0 || block == nullptr)
        return nullptr;
    for (size_t at = home(block); m_slots[at].block != nullptr; at = (at + 1) & m_mask) {
        if (m_slots[at].block == block) {
            Mem_Allocator_Ifc *allocator = m_slots[at].allocator;
            removeAt(at);
            return allocator;
        }
    }
    return nullptr;
}

void *MemoryMgr_Impl_Std::BlockTable::takeAny(Mem_Allocator_Ifc **allocator)
{
    if (m_used == 0)
        return nullptr;
    for (size_t at = 0;; ++at) {
        if (m_slots[at].block == nullptr)
            continue;
        void *block = m_slots[at].block;
        *allocator = m_slots[at].allocator;
        removeAt(at);
        return block;
    }
}

// ---------------------------------------------------------------- manager

void *MemoryMgr_Impl_Std::allocMem(unsigned int size)
{
    return allocMem(size, Mem_Allocator_Impl_Bytes::instance());
}

void *MemoryMgr_Impl_Std::allocMem(unsigned int count, Mem_Allocator_Ifc *allocator)
{
    if (allocator == nullptr)
        return nullptr;
    void *block = allocator->allocateStructure(count);
    if (block == nullptr)
        return nullptr;
    bool recorded = false;
    {
        CVstlSingleLock hold(&m_mapLock, true);
        recorded = m_blocks.put(block, allocator);
    }
    if (!recorded) {
        allocator->deallocateStructure(block);
        return nullptr;
    }
    return block;
}

bool MemoryMgr_Impl_Std::allocMany(size_t n, unsigned int const *sizes, void **blocks)
{
    if (n == 0)
        return true;
    if (sizes == nullptr || blocks == nullptr)
        return false;
    static Mem_Allocator_Impl_SlabBlock *const allocator = new Mem_Allocator_Impl_SlabBlock();
    size_t made = 0;
    while (made < n) {
        size_t bytes = 0;
        size_t const count = slabRun(made, n, sizes, &bytes);
        auto *slab = static_cast<SlabHead *>(std::calloc(1, sizeof(SlabHead) + bytes));
        if (slab == nullptr) {
            releaseSlabs(blocks, made, n);
            return false;
        }
        new (&slab->live) std::atomic<size_t>(count);
        char *at = reinterpret_cast<char *>(slab + 1);
        for (size_t i = made; i < made + count; ++i) {
            auto *head = reinterpret_cast<SlabBlockHead *>(at);
            head->slab = slab;
            head->size = sizes[i];
            ASAN_POISON_MEMORY_REGION(head, sizeof *head);
            blocks[i] = at + sizeof(SlabBlockHead);
            at += slabSpan(sizes[i]);
        }
        made += count;
    }
    bool recorded = false;
    try {
        CVstlSingleLock hold(&m_mapLock, true);
        recorded = m_blocks.reserve(n);
        if (recorded)
            for (size_t i = 0; i < n; ++i)
                m_blocks.put(blocks[i], allocator);  // no growth: the room is reserved
    } catch (...) {
        recorded = false;
    }
    if (!recorded)
        releaseSlabs(blocks, n, n);
    return recorded;
}

int MemoryMgr_Impl_Std::freeMem(void *block)
{
    if (block == nullptr)
        return INT_NOT_ALLOCATED;
    CVstlSingleLock hold(&m_mapLock, true);
    Mem_Allocator_Ifc *allocator = m_blocks.take(block);
    if (allocator == nullptr)
        return INT_NOT_ALLOCATED;
    allocator->deallocateStructure(block);
    return 0;
}

void MemoryMgr_Impl_Std::LockMemMap()
{
    m_mapLock.lock();
}

void MemoryMgr_Impl_Std::UnlockMemMap()
{
    m_mapLock.unlock();
}

bool MemoryMgr_Impl_Std::IsMemMapLocked()
{
    return m_mapLock.isLocked();
}

size_t MemoryMgr_Impl_Std::outstandingBlocks()
{
    CVstlSingleLock hold(&m_mapLock, true);
    return m_blocks.size();
}

void MemoryMgr_Impl_Std::releaseAll()
{
    CVstlSingleLock hold(&m_mapLock, true);
    Mem_Allocator_Ifc *allocator = nullptr;
    while (void *block = m_blocks.takeAny(&allocator))
        allocator->deallocateStructure(block);
}

// ------------------------------------------------------- exported interface

extern "C" void *orvLibMemAlloc(int size)
{
    try {
        if (size < 0)
            return nullptr;
        return MemoryMgr_Impl_Std::getMgr()->allocMem(static_cast<unsigned int>(size));
    } catch (...) {
        return nullptr;
    }
}

extern "C" int orvFreeObject(void *block)
{
    try {
        return MemoryMgr_Impl_Std::getMgr()->freeMem(block);
    } catch (...) {
        return MemoryMgr_Impl_Std::INT_NOT_ALLOCATED;
    }
}
