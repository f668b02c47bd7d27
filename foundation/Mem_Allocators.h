// Allocators of the blocks handed to callers. Each is a process-wide singleton
// reached through instance(), created on first use and never destroyed. Every
// block comes zeroed, so a record whose fields the caller has not filled yet
// is released as empty rather than from garbage.
#ifndef FOUNDATION_MEM_ALLOCATORS_H
#define FOUNDATION_MEM_ALLOCATORS_H

class Mem_Allocator_Ifc {
public:
    // A block for count items (what an item is depends on the allocator); null
    // without memory.
    virtual void *allocateStructure(unsigned int count) = 0;
    // Releases the block with everything it points to.
    virtual void deallocateStructure(void *block) = 0;

protected:
    ~Mem_Allocator_Ifc() = default;   // singletons: never deleted through the interface
};

// count zero bytes (a block of one byte for count 0, so each block is distinct).
class Mem_Allocator_Impl_Bytes : public Mem_Allocator_Ifc {
public:
    static Mem_Allocator_Impl_Bytes *instance();
    void *allocateStructure(unsigned int count) override;
    void deallocateStructure(void *block) override;
};

// One OrvAPI_FabricDiscoveryInfo (count ignored).
class Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo : public Mem_Allocator_Ifc {
public:
    static Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo *instance();
    void *allocateStructure(unsigned int count) override;
    void deallocateStructure(void *block) override;
};

// One OrvAPI_FabricSignature (count ignored).
class Mem_Alloc_Impl_OrvAPI_FabricSignature : public Mem_Allocator_Ifc {
public:
    static Mem_Alloc_Impl_OrvAPI_FabricSignature *instance();
    void *allocateStructure(unsigned int count) override;
    void deallocateStructure(void *block) override;
};

// One OrvAPI_ProxyEntryList (count ignored).
class Mem_Alloc_Impl_OrvAPI_ProxyEntryList : public Mem_Allocator_Ifc {
public:
    static Mem_Alloc_Impl_OrvAPI_ProxyEntryList *instance();
    void *allocateStructure(unsigned int count) override;
    void deallocateStructure(void *block) override;
};

// count FabricIdentitiesType elements and the ending element after them (empty
// identifier text, null host list). Releasing walks the elements up to the
// first with no host list or an empty identifier.
class Mem_Alloc_Impl_FabricIdentitiesType : public Mem_Allocator_Ifc {
public:
    static Mem_Alloc_Impl_FabricIdentitiesType *instance();
    void *allocateStructure(unsigned int count) override;
    void deallocateStructure(void *block) override;
};

#endif
