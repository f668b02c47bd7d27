#include "foundation/MemoryMgr_Impl_Std.h"

#include "foundation/APIStructDeallocUtil.h"
#include "foundation/CVstlSingleLock.h"

#include <orvane/orvapi.h>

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
    try {
        CVstlSingleLock hold(&m_mapLock, true);
        // An address seen before belongs to a block that is gone: record anew.
        m_blocks[block] = allocator;
    } catch (std::bad_alloc const &) {
        allocator->deallocateStructure(block);
        return nullptr;
    }
    return block;
}

int MemoryMgr_Impl_Std::freeMem(void *block)
{
    if (block == nullptr)
        return INT_NOT_ALLOCATED;
    CVstlSingleLock hold(&m_mapLock, true);
    auto it = m_blocks.find(block);
    if (it == m_blocks.end())
        return INT_NOT_ALLOCATED;
    Mem_Allocator_Ifc *allocator = it->second;
    m_blocks.erase(it);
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
    while (!m_blocks.empty()) {
        auto it = m_blocks.begin();
        void *block = it->first;
        Mem_Allocator_Ifc *allocator = it->second;
        m_blocks.erase(it);
        allocator->deallocateStructure(block);
    }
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
