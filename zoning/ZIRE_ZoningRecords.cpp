/*
 * Implements the ownership behind the zoning records: texts are held inline or in a heap block,
 * and member vectors are copied deeply. A zoning object builds its members through copyMembers,
 * and both its destructor and its setter give them up through releaseMembers. Whole listings are
 * freed by releaseZoningRecords, which prefetches ahead of its deletes.
 */
#include "zoning/ZIRE_ZoningRecords.h"

#include <cstring>

#include "zoning/ZIRE_ZoningAccess_Ifc.h"

void ZireText::set(char const* text) {
    if (text == nullptr) {
        release();
        return;
    }
    size_t n = std::strlen(text);
    // INLINE is 32, so 31 characters and the terminator just fit; a text of 32 characters gets its
    // own block.
    if (n < INLINE) {
        // The text may lie in this object's own block: it goes only after the copy.
        char* old = text_ != inline_ ? text_ : nullptr;
        // memmove rather than memcpy, because the source may overlap inline_ when a record is set
        // from its own text.
        std::memmove(inline_, text, n + 1);
        text_ = inline_;
        delete[] old;
        return;
    }
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    // Released after the copy, so a source inside the old block is still readable and a failing
    // new leaves the old text in place.
    release();
    text_ = copy;
}

namespace {

// A new vector of copies of the members; null entries are left out.
ZIRE_MemberVector* copyMembers(ZIRE_MemberVector const* members) {
    if (members == nullptr) return nullptr;
    std::unique_ptr<ZIRE_MemberVector> out(new ZIRE_MemberVector());
    try {
        // With the room reserved, push_back does not reallocate, so a new member cannot be lost
        // before the vector holds it.
        out->reserve(members->size());
        for (ZIRE_ZoningMemberObject const* m : *members)
            if (m != nullptr) out->push_back(new ZIRE_ZoningMemberObject(*m));
    } catch (...) {
        // The unique_ptr would free the vector but not the members it points to, so a partial copy
        // goes through the vector delete.
        ZIRE_MemberVector* partial = out.release();
        ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(&partial);
        throw;
    }
    return out.release();
}

}  // namespace

ZIRE_ZoningObject::ZIRE_ZoningObject(char const* name, EnumZoningObjectType type, ZIRE_MemberVector const* members,
                                     bool active)
    : name_(name), type_(type), members_(copyMembers(members)), active_(active) {}

ZIRE_ZoningObject::ZIRE_ZoningObject(ZIRE_ZoningObject const& other)
    : name_(other.name_), type_(other.type_), members_(copyMembers(other.members_)), active_(other.active_) {}

ZIRE_ZoningObject::~ZIRE_ZoningObject() { releaseMembers(); }

void releaseZoningRecords(ZIRE_ObjectVector& v) {
    // Each stage reads what the one before it fetched: the record (12
    // ahead), its member vector (8), the vector's entries (4), the members
    // (2).
    auto members = [&](size_t at) -> ZIRE_MemberVector const* {
        return at < v.size() && v[at] != nullptr ? v[at]->getZoningObjectMembers() : nullptr;
    };
    size_t const n = v.size();
    // Record 12, for example, is fetched at i = 0, its member vector at i = 4, the entries at i =
    // 8, the members at i = 10, and it is deleted at i = 12.
    for (size_t i = 0; i < n; ++i) {
        if (i + 12 < n) __builtin_prefetch(v[i + 12]);
        if (ZIRE_MemberVector const* m = members(i + 8)) __builtin_prefetch(m);
        if (ZIRE_MemberVector const* m = members(i + 4)) __builtin_prefetch(m->data());
        if (ZIRE_MemberVector const* m = members(i + 2))
            for (size_t k = 0; k < m->size() && k < 8; ++k) __builtin_prefetch((*m)[k]);
        delete v[i];
    }
    v.clear();
}

void ZIRE_ZoningObject::setZoningObjectMembers(ZIRE_MemberVector* members) {
    // Without this check, setting the vector already held would free it and keep a dangling
    // pointer.
    if (members == members_) return;
    releaseMembers();
    members_ = members;
}

void ZIRE_ZoningObject::releaseMembers() {
    // The vector delete throws on null, and having no members is a normal state here.
    if (members_ == nullptr) return;
    try {
        ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(&members_);
    } catch (...) {
    }
    members_ = nullptr;
}
