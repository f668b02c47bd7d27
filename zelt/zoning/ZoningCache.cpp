// The cached copies of the switch's defined and active zone databases that a
// session keeps while a zoning transaction is open ("FZDBCACHE" and
// "AZDBCACHE" of its map set): filled from the switch, edited with the
// transaction's edits, copied out to readers. Every record that enters or
// leaves the cache is a deep copy.
#include <algorithm>
#include <cstring>
#include <memory>
#include <new>

#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningAccessCall.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_ZoningUtil.h"

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_BAD_OBJECT = -17;

// The two databases sit under separate keys of the session's one map set. The key holds no fabric;
// the fabric text goes only to the lookup through getZoningMapForFabric.
char const* cacheKey(bool active) { return active ? ZoningKeys::AZDBCACHE : ZoningKeys::FZDBCACHE; }

// A null name equals nothing, not even another null, so a nameless record or member is never
// matched by an edit. The comparison is case sensitive.
bool sameName(char const* a, char const* b) { return a != nullptr && b != nullptr && std::strcmp(a, b) == 0; }

// Deep copies of the records (null entries left out); null without memory.
ZIRE_ObjectVector* copyRecords(ZIRE_ObjectVector const& records) {
    std::unique_ptr<ZIRE_ObjectVector> copy;
    try {
        copy.reset(new ZIRE_ObjectVector);
        copy->reserve(records.size());
        for (ZIRE_ZoningObject const* r : records) {
            if (r == nullptr) continue;
            // The slot is added before the copy is made, so if the copy throws, the vector ends in
            // a null that the cleanup loop can delete without effect.
            copy->push_back(nullptr);
            copy->back() = new ZIRE_ZoningObject(*r);
        }
        return copy.release();
    } catch (std::bad_alloc const&) {
        // The unique_ptr frees only the vector. The records in it are plain pointers, so the
        // copies made so far must be deleted one by one.
        if (copy)
            for (ZIRE_ZoningObject* r : *copy) delete r;
        return nullptr;
    }
}

// Frees a vector together with the records it owns. Null is accepted, so a failure path can call
// it whether or not a read delivered anything.
void freeRecords(ZIRE_ObjectVector* records) {
    if (records == nullptr) return;
    releaseZoningRecords(*records);
    delete records;
}

// A record of the kind a reader asks for: every record for the whole
// database, every zone of the three kinds a listing reads for the zones.
bool typeMatches(ZIRE_ZoningObject const* r, EnumZoningObjectType type) {
    // r must not be null; callers test that first. A ZoneQl record matches AllZones, All,
    // DefinedDb and ZoneQl, but not ZoneStd.
    EnumZoningObjectType const own = r->getZoningObjectType();
    switch (type) {
    case EnumZoningObjectType::DefinedDb:
    case EnumZoningObjectType::All:
        return true;
    case EnumZoningObjectType::AllZones:
        return own == EnumZoningObjectType::ZoneStd || own == EnumZoningObjectType::ZoneQl ||
               own == EnumZoningObjectType::ZoneFa;
    default:
        return own == type;
    }
}

}  // namespace

// Reads the whole defined or active database from the switch through accessCall and hands the
// vector to the session's map set. Unlike setCachedContentsForFabric it makes no second copy,
// because it owns what it read.
int ZoningUtil::startZoningCache(void* handle, std::string fabric, bool active) {
    if (fabric.empty()) return ERR_INVALID_PARAMETER;
    ZIRE_ObjectVector* read = nullptr;
    int zire = 0;
    // read is captured by reference. If GetZoningObjects throws, the assignment never happens and
    // read stays null for the steps below.
    int rc = zoningcall::accessCall(getZireProxyVersion(fabric), handle, &zire, [&](ZIRE_ZoningAccess_Ifc& access) {
        read = access.GetZoningObjects(active, true, true);
    });
    if (rc == zoningcall::ZIRE_FAILED) {
        // Nothing in the database (no objects, no configuration in effect)
        // is an empty cache; a database that could not be read is no cache.
        if (zire != 9 && zire != 10 && zire != 11 && zire != 16) return convertZireErrorToZeltError(zire);
        // From here the four tolerated codes look like a successful read. With code 9, for
        // example, read is null, and an empty vector is created for it below.
        rc = 0;
    }
    if (rc != 0) {
        freeRecords(read);
        return rc;
    }
    try {
        // An empty vector must be stored rather than nothing: readers take a missing cache as a
        // reason to ask the switch, but an empty one as the answer that the database has no
        // objects.
        if (read == nullptr) read = new ZIRE_ObjectVector;
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
    // The records read are nobody else's: the cache takes them as they are
    // (null entries left out, as a copy leaves them out).
    read->erase(std::remove(read->begin(), read->end(), nullptr), read->end());
    ZoningMapSet* set = session_ == nullptr ? nullptr : session_->getZoningMapSet();
    try {
        // The set owns the vector only once insert has returned true. If there is no set, insert
        // refuses or it throws, the vector still belongs to this method and is freed here.
        if (set == nullptr || !set->insert(cacheKey(active), read)) freeRecords(read);
    } catch (std::bad_alloc const&) {
        freeRecords(read);
        return ERR_NO_MEMORY;
    }
    return 0;
}

// Hands the caller its own deep copy, which the caller must release. Without a cache *out becomes
// null and the result is still 0, so callers test the pointer and not just the code.
int ZoningUtil::getCachedContentsForFabric(std::string fabric, bool active, ZIRE_ObjectVector** out) {
    if (out == nullptr || fabric.empty()) return ERR_INVALID_PARAMETER;
    if (session_ == nullptr || session_->getZoningMapSet() == nullptr) return ERR_BAD_OBJECT;
    auto* cache = static_cast<ZoningCache*>(getZoningMapForFabric(fabric, cacheKey(active)));
    if (cache == nullptr) {
        *out = nullptr;
        return 0;
    }
    ZIRE_ObjectVector* copy = copyRecords(*cache);
    // If the copy runs out of memory, *out keeps its earlier value. The listing by type passes
    // Objects::out(), which has reset it to null, and therefore goes on to read the switch.
    if (copy != nullptr) *out = copy;
    return 0;
}

int ZoningUtil::setCachedContentsForFabric(std::string fabric, ZIRE_ObjectVector const* records, bool active) {
    if (records == nullptr || fabric.empty()) return ERR_INVALID_PARAMETER;
    // The copy is made before the map set is touched, so running out of memory here leaves an
    // existing cache as it was. The caller keeps its own records.
    ZIRE_ObjectVector* copy = copyRecords(*records);
    if (copy == nullptr) return ERR_NO_MEMORY;
    ZoningMapSet* set = session_ == nullptr ? nullptr : session_->getZoningMapSet();
    if (set == nullptr) {
        freeRecords(copy);
        return ERR_BAD_OBJECT;
    }
    try {
        if (!set->insert(cacheKey(active), copy)) freeRecords(copy);
    } catch (std::bad_alloc const&) {
        freeRecords(copy);
        return ERR_NO_MEMORY;
    }
    return 0;
}

int ZoningUtil::clearCachedContentsForFabric(std::string fabric, bool active) {
    if (fabric.empty()) return ERR_INVALID_PARAMETER;
    ZoningMapSet* set = session_ == nullptr ? nullptr : session_->getZoningMapSet();
    if (set == nullptr) return ERR_BAD_OBJECT;
    // take runs first, as an argument of the call, so the container is out of the set before it is
    // freed.
    ZoningMapSet::freeContainer(cacheKey(active), set->take(cacheKey(active)));
    return 0;
}

// Looks only in the defined database and returns a copy of the first record with the name,
// whatever its type. A result of 0 does not mean found: *out is written only when a copy was made,
// so the caller sets it to null beforehand and tests it.
int ZoningUtil::getZoningObjectFromCache(std::string name, ZIRE_ZoningObject** out) {
    if (name.empty() || out == nullptr) return ERR_INVALID_PARAMETER;
    if (session_ == nullptr || session_->getZoningMapSet() == nullptr) return ERR_BAD_OBJECT;
    auto* cache = static_cast<ZoningCache*>(getZoningMapForFabric("", ZoningKeys::FZDBCACHE));
    if (cache == nullptr) return 0;
    for (ZIRE_ZoningObject const* r : *cache) {
        if (r == nullptr || !sameName(r->getZoningObjectName(), name.c_str())) continue;
        try {
            *out = new ZIRE_ZoningObject(*r);
        } catch (std::bad_alloc const&) {
        }
        return 0;
    }
    return 0;
}

// Applies one edit of the transaction to the cached defined database; the active one is not
// touched. An unknown operation or a missing cache changes nothing and gives 0. object must not be
// a record of this cache, since ADD and DELETE still use it or its name after deleting the cached
// record.
int ZoningUtil::updateCachedContentsForFabric(std::string fabric, std::string operation, ZIRE_ZoningObject* object) {
    if (fabric.empty() || object == nullptr) return ERR_INVALID_PARAMETER;
    if (session_ == nullptr || session_->getZoningMapSet() == nullptr) return ERR_BAD_OBJECT;
    auto* cache = static_cast<ZoningCache*>(getZoningMapForFabric(fabric, ZoningKeys::FZDBCACHE));
    if (cache == nullptr) return 0;
    char const* name = object->getZoningObjectName();
    // Returns right after the erase, which invalidates the iterator; further records of the same
    // name stay.
    auto removeFirstNamed = [&] {
        for (auto it = cache->begin(); it != cache->end(); ++it) {
            if (*it != nullptr && sameName((*it)->getZoningObjectName(), name)) {
                delete *it;
                cache->erase(it);
                return;
            }
        }
    };
    try {
        if (operation == "ADD") {
            std::unique_ptr<ZIRE_ZoningObject> copy(new ZIRE_ZoningObject(*object));
            // Copy and capacity are obtained before the old record is deleted, so nothing after
            // the removal can fail for memory in the push_back. Replacing one of 5 records
            // reserves 6, drops to 4 and ends at 5, with the new record last.
            cache->reserve(cache->size() + 1);
            removeFirstNamed();
            cache->push_back(copy.release());
            // Members that named this object before it existed are Undefined. They now get the
            // member type that belongs to the object's type; members with another type are left
            // alone.
            EnumMemberType kind = ZIRE_ZoningUtil::ConvertZireZOTypeToZireMType(object->getZoningObjectType());
            for (ZIRE_ZoningObject* r : *cache) {
                if (r == nullptr || r->getZoningObjectMembers() == nullptr) continue;
                for (ZIRE_ZoningMemberObject* m : *r->getZoningObjectMembers())
                    if (m != nullptr && sameName(m->getZoningMemberName(), name) &&
                        m->getZoningMemberType() == EnumMemberType::Undefined)
                        m->setZoningMemberType(kind);
            }
        } else if (operation == "DELETE") {
            // Records that list the deleted name keep the member, whatever its type was, but it
            // becomes Undefined. A later ADD of the same name can then resolve it again.
            removeFirstNamed();
            for (ZIRE_ZoningObject* r : *cache) {
                if (r == nullptr || r->getZoningObjectMembers() == nullptr) continue;
                for (ZIRE_ZoningMemberObject* m : *r->getZoningObjectMembers())
                    if (m != nullptr && sameName(m->getZoningMemberName(), name))
                        m->setZoningMemberType(EnumMemberType::Undefined);
            }
        } else if (operation == "APPEND") {
            ZIRE_MemberVector* added = object->getZoningObjectMembers();
            if (added == nullptr) return 0;
            // Resolves Undefined members against the first cached record of their name. The type
            // is written into the caller's object, so the copies appended below carry it too.
            for (ZIRE_ZoningMemberObject* m : *added) {
                if (m == nullptr || m->getZoningMemberType() != EnumMemberType::Undefined) continue;
                for (ZIRE_ZoningObject const* r : *cache) {
                    if (r != nullptr && sameName(r->getZoningObjectName(), m->getZoningMemberName())) {
                        m->setZoningMemberType(ZIRE_ZoningUtil::ConvertZireZOTypeToZireMType(r->getZoningObjectType()));
                        break;
                    }
                }
            }
            for (ZIRE_ZoningObject* r : *cache) {
                if (r == nullptr || !sameName(r->getZoningObjectName(), name) || r->getZoningObjectMembers() == nullptr)
                    continue;
                ZIRE_MemberVector& members = *r->getZoningObjectMembers();
                for (ZIRE_ZoningMemberObject const* m : *added) {
                    if (m == nullptr) continue;
                    // Only names decide, not types. Since members grows during the loop, repeats
                    // in the request are caught as well: a, b plus b, c, c gives a, b, c. Members
                    // without a name are always appended.
                    bool present = false;
                    for (ZIRE_ZoningMemberObject const* have : members)
                        if (have != nullptr && sameName(have->getZoningMemberName(), m->getZoningMemberName()))
                            present = true;
                    if (present) continue;
                    // The unique_ptr keeps the copy until push_back has succeeded; releasing it
                    // earlier would leak it if the vector could not grow.
                    std::unique_ptr<ZIRE_ZoningMemberObject> copy(new ZIRE_ZoningMemberObject(*m));
                    members.push_back(copy.get());
                    copy.release();
                }
            }
        } else if (operation == "REMOVE") {
            ZIRE_MemberVector* removed = object->getZoningObjectMembers();
            if (removed == nullptr) return 0;
            for (ZIRE_ZoningObject* r : *cache) {
                if (r == nullptr || !sameName(r->getZoningObjectName(), name) || r->getZoningObjectMembers() == nullptr)
                    continue;
                ZIRE_MemberVector& members = *r->getZoningObjectMembers();
                for (ZIRE_ZoningMemberObject const* m : *removed) {
                    if (m == nullptr) continue;
                    // Each requested entry removes at most one member, and the break is needed
                    // because erase invalidates the iterator. Removing b from a, b, b leaves a, b.
                    for (auto it = members.begin(); it != members.end(); ++it) {
                        if (*it != nullptr && sameName((*it)->getZoningMemberName(), m->getZoningMemberName())) {
                            delete *it;
                            members.erase(it);
                            break;
                        }
                    }
                }
            }
        }
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
    return 0;
}

// Replaces one kind of record in the defined cache with a fresh read of the switch. With AllZones,
// a cache of one alias and zone z1 updated with z1 and z2 keeps the alias and ends with the new z1
// and z2. records must not be the cached vector itself, as its entries are deleted first.
int ZoningUtil::updateCachedContentsForFabric(std::string fabric, EnumZoningObjectType type,
                                              ZIRE_ObjectVector const* records) {
    if (fabric.empty() || records == nullptr) return ERR_INVALID_PARAMETER;
    if (session_ == nullptr || session_->getZoningMapSet() == nullptr) return ERR_BAD_OBJECT;
    auto* cache = static_cast<ZoningCache*>(getZoningMapForFabric(fabric, ZoningKeys::FZDBCACHE));
    if (cache == nullptr) return 0;
    for (auto it = cache->begin(); it != cache->end();) {
        if (*it == nullptr || typeMatches(*it, type)) {
            delete *it;
            it = cache->erase(it);
        } else {
            ++it;
        }
    }
    try {
        for (ZIRE_ZoningObject const* r : *records) {
            if (r == nullptr) continue;
            std::unique_ptr<ZIRE_ZoningObject> copy(new ZIRE_ZoningObject(*r));
            cache->push_back(copy.get());
            copy.release();
        }
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
    return 0;
}

// Gives 1 when the cache can answer for this type and 0 when the switch must be read. One matching
// record without a member vector is enough for 0; an empty member vector counts as present. A
// cache with no matching record gives 1.
int ZoningUtil::checkCachedContentsForFabric(std::string fabric, EnumZoningObjectType type) {
    if (fabric.empty()) return 0;
    auto* cache = static_cast<ZoningCache*>(getZoningMapForFabric(fabric, ZoningKeys::FZDBCACHE));
    if (cache == nullptr) return 0;
    for (ZIRE_ZoningObject const* r : *cache)
        if (r != nullptr && typeMatches(r, type) && r->getZoningObjectMembers() == nullptr) return 0;
    return 1;
}

int ZoningUtil::getNoOfObjects(ZIRE_ObjectVector const* records, unsigned short type) {
    if (records == nullptr) return 0;
    // Counts entries, not distinct names: a member listed in two zones counts twice.
    auto memberCount = [&](auto wanted) {
        int n = 0;
        for (ZIRE_ZoningObject const* r : *records) {
            if (r == nullptr || r->getZoningObjectMembers() == nullptr) continue;
            for (ZIRE_ZoningMemberObject const* m : *r->getZoningObjectMembers())
                if (m != nullptr && wanted(static_cast<uint32_t>(m->getZoningMemberType()))) ++n;
        }
        return n;
    };
    int n = 0;
    switch (type) {
    case 10:
        for (ZIRE_ZoningObject const* r : *records) {
            if (r == nullptr) continue;
            EnumZoningObjectType t = r->getZoningObjectType();
            if (t == EnumZoningObjectType::ZoneStd || t == EnumZoningObjectType::ZoneQl ||
                t == EnumZoningObjectType::ZoneFa)
                ++n;
        }
        return n;
    case 11:
    case 20: {
        int wanted = convertZeltZOTypeToZireZOType(type);
        for (ZIRE_ZoningObject const* r : *records)
            if (r != nullptr && static_cast<int>(r->getZoningObjectType()) == wanted) ++n;
        return n;
    }
    case 22:
        // Compares whole values, while the database count below tests bits. A type of 576 (512 +
        // 64) is counted here but not there; a type of 0 is counted there but not here.
        return memberCount([](uint32_t t) { return t != 0 && t != 512 && t != 1024 && t != 2048 && t != 4096 && t != 64; });
    case 65531:
        return memberCount([](uint32_t t) { return t == 0; });
    case 65524:
    case 65525:
    case 65526:
        for (ZIRE_ZoningObject const* r : *records)
            if (r != nullptr) ++n;
        // Records plus their members that have none of the five bits set: 3 records with 4 such
        // members in total give 7.
        return n + memberCount([](uint32_t t) { return (t & (4096u | 2048u | 1024u | 512u | 64u)) == 0; });
    default:
        return 0;
    }
}
