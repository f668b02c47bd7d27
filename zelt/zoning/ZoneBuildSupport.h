// Small pieces the record builds of the defined zoning objects share: the
// first entry of a set, identifier entries, lists and vectors of the zoning
// access layer released on every path, and the blocks of the records.
#ifndef ZELT_ZONING_ZONEBUILDSUPPORT_H
#define ZELT_ZONING_ZONEBUILDSUPPORT_H

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "zoning/ZIRE_main.h"
#include "zelt/objects/ObjectModelUtil.h"

namespace zonebuild {

// Bound of one record's entries and texts, far above any zone database a
// switch holds, so that a block's size always fits the allocator's int.
const size_t kMaxEntries = 1u << 20;

inline std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid - 1)); }

// The entries of an object's vector, copied (the builds change vectors).
inline std::vector<std::string> vectorOf(sdd* object, char const* key) {
    std::vector<std::string> out;
    sdd::VecIterator cursor;
    if (object == nullptr || !object->getIteratorStart(key, &cursor)) return out;
    std::string entry;
    while (object->vecNext(key, entry, &cursor)) out.push_back(entry);
    return out;
}

inline unsigned short flag16(sdd* object, char const* key) {
    unsigned short value = 0;
    if (object != nullptr) object->get(key, &value);
    return value;
}

// Owners of what the zoning access layer hands out, each released with the
// layer's own call; failures while releasing are ignored.
template <class V, void (*Release)(V**)>
class ZireVector {
public:
    ZireVector() = default;
    ZireVector(ZireVector const&) = delete;
    ZireVector& operator=(ZireVector const&) = delete;
    ~ZireVector() { reset(nullptr); }
    V* get() const { return v_; }
    V** out() {
        reset(nullptr);
        return &v_;
    }
    void reset(V* v) {
        if (v_ != nullptr && v_ != v) {
            try {
                Release(&v_);
            } catch (ZIRE_ZoningException const&) {
            }
        }
        v_ = v;
    }
    size_t size() const { return v_ == nullptr ? 0 : v_->size(); }
    // Gives the list up (to a record that takes it over).
    V* release() {
        V* v = v_;
        v_ = nullptr;
        return v;
    }

private:
    V* v_ = nullptr;
};

using Objects = ZireVector<ZIRE_ObjectVector, &ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete>;
using Members = ZireVector<ZIRE_MemberVector, &ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete>;
using Names = ZireVector<ZIRE_NameVector, &ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete>;

// A record block that is freed unless it is handed out.
class Block {
public:
    Block() = default;
    Block(Block const&) = delete;
    Block& operator=(Block const&) = delete;
    ~Block() {
        if (p_ != nullptr) orvFreeObject(p_);
    }
    // False when the size is beyond any zone database or memory runs out.
    bool allocate(size_t bytes) {
        if (bytes > kMaxEntries * 2 * sizeof(OID_t)) return false;
        p_ = static_cast<unsigned char*>(orvLibMemAlloc(static_cast<int>(bytes)));
        return p_ != nullptr;
    }
    unsigned char* get() const { return p_; }
    ObjTypeGeneric* handOut() {
        unsigned char* p = p_;
        p_ = nullptr;
        return reinterpret_cast<ObjTypeGeneric*>(p);
    }

private:
    unsigned char* p_ = nullptr;
};

// Fills an identifier array of capacity entries (the terminator not
// counted) from the texts, in order; the entry after the last one written
// stays empty (the block is zero-filled).
inline void fillList(OID_t* array, size_t capacity, std::vector<std::string> const& texts, uint32_t sessionId) {
    size_t used = 0;
    for (std::string const& text : texts) {
        if (used >= capacity) break;
        if (text.empty()) continue;
        objmodel::fillOid(array[used++], text, sessionId);
    }
}

}  // namespace zonebuild

#endif
