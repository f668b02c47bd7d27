// The interconnect-element list of one call (dscGetIEList), released when the
// holder goes.
#ifndef ZELT_OBJECTS_IEELEMENTLIST_H
#define ZELT_OBJECTS_IEELEMENTLIST_H

#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

struct IEElementList {
    void* block = nullptr;
    IEElementList() = default;
    // Two holders of one block would both free it, so copying is barred.
    IEElementList(IEElementList const&) = delete;
    IEElementList& operator=(IEElementList const&) = delete;
    ~IEElementList() {
        if (block != nullptr) freeMemoryObject(block);
    }
    // A missing block, missing elements or a negative count all give 0, so a loop up to count() is
    // skipped.
    int count() const {
        auto const* head = static_cast<TnxListHead const*>(block);
        if (head == nullptr || head->elements == nullptr || head->count < 0) return 0;
        return head->count;
    }
    // Does no checking: i must lie from 0 to count() - 1.
    DscIEElement const& at(int i) const {
        return static_cast<DscIEElement const*>(static_cast<TnxListHead const*>(block)->elements)[i];
    }
};

#endif
