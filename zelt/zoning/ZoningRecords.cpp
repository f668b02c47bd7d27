// The walks over the active and the full zone database as read from the
// switch (or the transaction's cache): each keeps the session's zone object
// tree in step (every zone set, zone, alias, member and undefined name is
// found by name in the session's maps or made and entered) and builds the
// records the requested type asks for straight from the switch's objects and
// the identifiers just found, appending them to the caller's list.
//
// Records are single zero-filled blocks from the memory manager (one
// orvFreeObject frees a record with its arrays and texts). A member's own
// records come before the record of the object that holds it.
#include "zelt/zoning/ZoningUtil.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "foundation/AttributeUtil.h"
#include "foundation/MemoryMgr_Impl_Std.h"
#include "foundation/sdd.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/zoning/WaitingZoning.h"

namespace {

std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid - 1)); }

// An identifier found for a record: the text a name map holds (its node stays
// while the walk uses it), or null for none.
using Id = std::string const*;

bool has(Id id) { return id != nullptr && !id->empty(); }

// An identifier written into a zeroed record: its text, cut to the field
// (the NUL is already there), and the session.
void placeOid(OID_t& to, std::string_view text, uint32_t sessionId) {
    std::memcpy(to.oid, text.data(), std::min(text.size(), sizeof to.oid - 1));
    to.sessionId = sessionId;
}

void placeOid(OID_t& to, Id id, uint32_t sessionId) {
    if (id != nullptr) placeOid(to, std::string_view(*id), sessionId);
    else to.sessionId = sessionId;
}

uint32_t bits(EnumMemberType type) { return static_cast<uint32_t>(type); }

bool deviceKind(EnumMemberType k) { return (bits(k) & (8u | 16u | 32u | 128u | 256u)) != 0; }
bool zoneKind(EnumMemberType k) { return (bits(k) & (512u | 1024u | 2048u)) != 0; }
bool aliasKind(EnumMemberType k) { return bits(k) == 4096u; }
bool untypedName(EnumMemberType k) { return bits(k) == 0u; }

bool isZone(EnumZoningObjectType t) {
    return t == EnumZoningObjectType::ZoneStd || t == EnumZoningObjectType::ZoneQl || t == EnumZoningObjectType::ZoneFa;
}

uint32_t zoneSubType(std::string_view name) {
    if (name.find('/') == std::string_view::npos) return ORV_ZONE_SUBTYPE_NONE;
    if (name.find("IP") != std::string_view::npos) return ORV_ZONE_SUBTYPE_IP;
    if (name.find("VI") != std::string_view::npos) return ORV_ZONE_SUBTYPE_VI;
    return ORV_ZONE_SUBTYPE_OTHER;
}

bool wants(unsigned short type, std::initializer_list<unsigned short> types) {
    for (unsigned short t : types)
        if (t == type) return true;
    return false;
}

// Bounds of one record's parts, far above any zone database a switch holds,
// so that a block's size always fits the allocator's int.
const size_t kMaxEntries = 1u << 20;

// The object types of the tree's named objects.
const unsigned short kZone = 10;
const unsigned short kZoneSet = 11;
const unsigned short kAlias = 20;

// The size of a record block of fixed part T, `entries` identifier entries
// and a text; 0 for parts beyond the bounds (no block of that size).
template <class T>
size_t recordSize(size_t entries, std::string_view text) {
    if (entries > kMaxEntries || text.size() > kMaxEntries) return 0;
    return sizeof(T) + entries * sizeof(OID_t) + text.size() + 1;
}

// The blocks of a walk's records, made in one batch of the memory manager
// before the walk (their sizes in the order the walk builds them) rather
// than one at a time. The walk takes them in that order; a block of another
// size than the walk asks for, or none left, is made on its own as before.
// The blocks the walk did not take (it ended early) are released.
class RecordBlocks {
public:
    RecordBlocks() = default;
    RecordBlocks(RecordBlocks const&) = delete;
    RecordBlocks& operator=(RecordBlocks const&) = delete;
    ~RecordBlocks() {
        for (size_t i = next_; i < blocks_.size(); ++i) orvFreeObject(blocks_[i]);
    }
    // Makes the blocks of the sizes given (none when memory runs out: each
    // is then made on its own, which fails as it would have).
    void make(std::vector<unsigned>&& sizes) {
        sizes_ = std::move(sizes);
        blocks_.assign(sizes_.size(), nullptr);
        if (!MemoryMgr_Impl_Std::getMgr()->allocMany(sizes_.size(), sizes_.data(), blocks_.data())) {
            blocks_.clear();
            sizes_.clear();
        }
    }
    // A zeroed block of size bytes.
    void* take(size_t size) {
        // The blocks were zeroed when made, long enough before the walk
        // fills them to have left the cache: each is fetched for writing a
        // few records ahead.
        // (Its first lines only: a large container's member array is
        // written as its walk goes.)
        size_t const ahead = next_ + kAhead;
        if (ahead < blocks_.size())
            for (size_t line = 0; line < sizes_[ahead] && line < kAheadBytes; line += 64)
                __builtin_prefetch(static_cast<char*>(blocks_[ahead]) + line, 1);
        if (next_ < blocks_.size() && sizes_[next_] == size) return blocks_[next_++];
        return orvLibMemAlloc(static_cast<int>(size));
    }

private:
    static constexpr size_t kAhead = 6;
    static constexpr size_t kAheadBytes = 512;
    std::vector<unsigned> sizes_;
    std::vector<void*> blocks_;
    size_t next_ = 0;  // the blocks before it are the walk's
};

// A record block of fixed part T, n + 1 identifier entries and a text (from
// the walk's batch, when it has one).
template <class T>
T* allocRecord(size_t entries, std::string_view text, OID_t** array, char** copy, RecordBlocks* blocks = nullptr) {
    size_t const size = recordSize<T>(entries, text);
    if (size == 0) return nullptr;  // no block of that size
    auto* block = static_cast<unsigned char*>(blocks != nullptr ? blocks->take(size)
                                                                : orvLibMemAlloc(static_cast<int>(size)));
    if (block == nullptr) return nullptr;
    if (array != nullptr) *array = reinterpret_cast<OID_t*>(block + sizeof(T));
    *copy = reinterpret_cast<char*>(block + sizeof(T) + entries * sizeof(OID_t));
    std::memcpy(*copy, text.data(), text.size());  // the block is zeroed: the NUL is there
    return reinterpret_cast<T*>(block);
}

// The identifier of an OID text the switch names in a QL zone as its own
// WWN: the switch object of that WWN.
std::string switchIdOf(std::string const& name) {
    __wwn wwn;
    std::memset(&wwn, 0, sizeof wwn);
    unPrettyWWN(name.c_str(), &wwn);
    OID_t oid;
    WWNtoOID(wwn.bytes, 2, &oid);
    return textOf(oid);
}

// The member entries of one record: at most the members the record was
// allocated for; an entry without an identifier is left out, so the array's
// end stays the first empty entry.
class Entries {
public:
    Entries(OID_t* array, size_t capacity, uint32_t sessionId) : array_(array), capacity_(capacity), sid_(sessionId) {}
    void put(Id id) {
        if (id != nullptr) put(std::string_view(*id));
    }
    void put(std::string_view id) {
        if (array_ == nullptr || id.empty() || used_ >= capacity_) return;
        placeOid(array_[used_++], id, sid_);  // zeroed with the block
    }

private:
    OID_t* array_;
    size_t capacity_;
    size_t used_ = 0;
    uint32_t sid_;
};

// Frees a record that a failing walk did not hand out.
struct Pending {
    void* record = nullptr;
    ~Pending() {
        if (record != nullptr) orvFreeObject(record);
    }
    void handTo(std::vector<ObjTypeGeneric*>& out) {
        out.push_back(static_cast<ObjTypeGeneric*>(record));
        record = nullptr;
    }
};

// A map that a walk looks names up in, with the entries it found last: a
// database read in the map's own order finds each name at the entry after
// the one found before (one comparison, no descent of the tree, the next
// node most likely near in memory); a name in any other place is looked up
// as usual. A name not found leaves the place where it would go, so that
// entering it there right after (a new database, read in the map's order,
// enters each name after the one before) takes no descent either. Each kind
// of lookup keeps its own place (Lane), and the walk erases entries only
// through erase, which forgets a place at the entry.
template <class Map>
class Ordered {
public:
    enum Lane { kContainers, kMembers, kLanes };
    using iterator = typename Map::iterator;

    explicit Ordered(Map& map) : map_(map) {
        for (iterator& at : at_) at = map_.end();
        for (iterator& gap : gap_) gap = map_.end();
    }
    Map& map() { return map_; }
    iterator end() { return map_.end(); }

    iterator find(std::string_view name, Lane lane = kContainers) {
        iterator& at = at_[lane];
        if (at != map_.end()) {
            iterator const next = std::next(at);
            if (next != map_.end()) {
                std::string_view const after(next->first);
                if (after == name) return at = next;
                // Between the place and the entry after it: not in the map.
                if (std::string_view(at->first) < name && name < after) return missed(lane, name, next);
            } else if (std::string_view(at->first) < name) {
                return missed(lane, name, next);
            }
            if (std::string_view(at->first) == name) return at;
        }
        iterator const bound = map_.lower_bound(name);
        if (bound != map_.end() && std::string_view(bound->first) == name) return at = bound;
        return missed(lane, name, bound);
    }
    void erase(iterator it) {
        for (iterator& at : at_)
            if (at == it) at = map_.end();
        for (iterator& gap : gap_)
            if (gap == it) gap = std::next(it);
        map_.erase(it);
        ++erased_;
    }
    // The entry under name, made (value-initialised) when there is none.
    typename Map::value_type& enter(std::string_view name, Lane lane = kContainers) {
        std::string key(name);
        iterator const hint = missedName_[lane] == name ? gap_[lane] : map_.end();
        iterator const it = map_.try_emplace(hint, std::move(key));
        at_[lane] = it;
        missedName_[lane].clear();
        return *it;
    }
    // Entries erased through this object so far.
    size_t erased() const { return erased_; }

private:
    // A name not in the map, and the entry it would go before.
    iterator missed(Lane lane, std::string_view name, iterator before) {
        gap_[lane] = before;
        missedName_[lane].assign(name.data(), name.size());
        at_[lane] = map_.end();
        return map_.end();
    }

    Map& map_;
    iterator at_[kLanes];
    iterator gap_[kLanes];
    std::string missedName_[kLanes];
    size_t erased_ = 0;
};

using Names = Ordered<ZoningNameMap>;
using MemberMaps = Ordered<ZoningMemberMaps>;

// The member map of a container in one of the member-map sets, made empty
// on first use.
ZoningNameMap* innerMapOf(MemberMaps& maps, std::string_view container) {
    auto found = maps.find(container);
    if (found != maps.end() && found->second != nullptr) return found->second;
    auto* made = new ZoningNameMap;
    if (found != maps.end())
        found->second = made;
    else
        maps.enter(container).second = made;
    return made;
}

// The members of a container as read, with the container's kind, in the
// form a container's entry keeps them (ZoningOid::Seen): every length and
// kind in its own fixed-size field, so that two different readings never
// give the same text. field(value) takes a field, name(text) a member's name
// (its length's field and its characters); either answers false to stop.
template <class Field, class Name>
bool eachMemberPart(EnumZoningObjectType kind, ZIRE_MemberVector const* list, Field const& field, Name const& name) {
    if (!field(static_cast<uint32_t>(kind))) return false;
    if (list == nullptr) return true;
    size_t const n = list->size();
    for (size_t i = 0; i < n; ++i) {
        // A zone set's members lie apart in memory: each is fetched ahead.
        if (i + 8 < n) __builtin_prefetch((*list)[i + 8]);
        ZIRE_ZoningMemberObject const* m = (*list)[i];
        char const* text = m != nullptr ? m->getZoningMemberName() : nullptr;
        if (text == nullptr) {
            if (!field(UINT32_MAX)) return false;
            continue;
        }
        if (!name(text) || !field(static_cast<uint32_t>(m->getZoningMemberType()))) return false;
    }
    return true;
}

// extra: room kept after them (for the identifiers).
void describeMembers(std::string& out, EnumZoningObjectType kind, ZIRE_MemberVector const* list, size_t extra) {
    // Measured first, then written into place: one allocation at most.
    size_t size = 0;
    eachMemberPart(
        kind, list, [&size](uint32_t) { return (size += sizeof(uint32_t), true); },
        [&size](char const* text) { return (size += sizeof(uint32_t) + std::strlen(text), true); });
    out.reserve(size + extra);
    out.resize(size);
    char* at = &out[0];
    auto field = [&at](uint32_t value) {
        std::memcpy(at, &value, sizeof value);
        at += sizeof value;
        return true;
    };
    eachMemberPart(kind, list, field, [&](char const* text) {
        size_t const length = std::strlen(text);
        field(static_cast<uint32_t>(length));
        std::memcpy(at, text, length);
        at += length;
        return true;
    });
}

// Whether the members as read are those the text begins with (its first
// `read` bytes, as describeMembers gives them). Compared in place, field by
// field: a listing compares every container it walks.
bool sameMembers(std::string const& text, size_t read, EnumZoningObjectType kind, ZIRE_MemberVector const* list) {
    if (read > text.size()) return false;
    char const* at = text.data();
    char const* const end = at + read;
    auto kept = [&](uint32_t& value) {
        if (end - at < static_cast<std::ptrdiff_t>(sizeof value)) return false;
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
        return true;
    };
    auto same = [&](uint32_t value) {
        uint32_t was = 0;
        return kept(was) && was == value;
    };
    bool const alike = eachMemberPart(kind, list, same, [&](char const* name) {
        uint32_t length = 0;
        if (!kept(length) || length == UINT32_MAX || length > static_cast<size_t>(end - at)) return false;
        // The kept name holds no NUL: a shorter name differs at its end.
        for (uint32_t k = 0; k < length; ++k)
            if (name[k] != at[k]) return false;
        if (name[length] != '\0') return false;
        at += length;
        return true;
    });
    return alike && at == end;
}

// The identifiers a container's entry keeps after its members (Seen::text):
// each as a byte of its length (the most an identifier field holds, which
// is all a record takes of it) and its characters.
void keepIds(std::string& text, std::vector<std::string_view> const& ids) {
    size_t bytes = 0;
    for (std::string_view id : ids) bytes += 1 + std::min(id.size(), sizeof(OID_t::oid) - 1);
    size_t const start = text.size();
    text.resize(start + bytes);  // written in place
    char* at = bytes != 0 ? &text[start] : nullptr;
    for (std::string_view id : ids) {
        size_t const length = std::min(id.size(), sizeof(OID_t::oid) - 1);
        *at++ = static_cast<char>(length);
        std::memcpy(at, id.data(), length);
        at += length;
    }
}

// The room keepIds takes for the identifiers.
size_t keptIdBytes(std::vector<std::string_view> const& ids) {
    size_t bytes = 0;
    for (std::string_view id : ids) bytes += 1 + std::min(id.size(), sizeof(OID_t::oid) - 1);
    return bytes;
}

// The identifiers keepIds kept in the text from `at` on, each given to put.
template <class Put>
void eachKeptId(std::string_view text, size_t at, Put const& put) {
    while (at < text.size()) {
        size_t const length = static_cast<unsigned char>(text[at]);
        put(text.substr(at + 1, length));
        at += 1 + length;
    }
}

// What the walk of the full database reads of the objects after the one at
// `at`, fetched in stages ahead of it: a database read's objects, their
// member vectors and members, and the map entries the last listing met with
// what it saw of their members, all lie apart in memory. Each stage reads
// what the one before it fetched: the object (12 ahead), its member vector
// (8), the vector's entries (4), the members (2); the entry (24), its
// identifier and what it saw (16), the text of that (8). `last`: the entries
// of the last listing, in order, while they stand (all of them held by the
// map: this walk has erased none so far); null when none.
void fetchAhead(ZIRE_ObjectVector const& v, std::vector<ZoningNameMap::value_type*> const* last, size_t at) {
    auto members = [&](size_t i) -> ZIRE_MemberVector const* {
        return i < v.size() && v[i] != nullptr ? v[i]->getZoningObjectMembers() : nullptr;
    };
    if (at + 12 < v.size()) __builtin_prefetch(v[at + 12]);
    if (ZIRE_MemberVector const* m = members(at + 8)) __builtin_prefetch(m);
    if (ZIRE_MemberVector const* m = members(at + 4)) __builtin_prefetch(m->data());
    if (ZIRE_MemberVector const* m = members(at + 2))
        for (size_t k = 0; k < m->size() && k < 8; ++k) __builtin_prefetch((*m)[k]);
    if (last == nullptr) return;
    auto entry = [&](size_t i) -> ZoningNameMap::value_type const* { return i < last->size() ? (*last)[i] : nullptr; };
    if (auto const* e = entry(at + 24)) {
        __builtin_prefetch(e);
        __builtin_prefetch(reinterpret_cast<char const*>(e) + 64);
    }
    if (auto const* e = entry(at + 16)) {
        __builtin_prefetch(e->second.c_str());
        if (ZoningOid::Seen const* seen = e->second.seen()) __builtin_prefetch(seen);
    }
    if (auto const* e = entry(at + 8))
        if (ZoningOid::Seen const* seen = e->second.seen()) {
            __builtin_prefetch(seen->text.data());
            if (seen->text.size() > 64) __builtin_prefetch(seen->text.data() + 64);
        }
}

// A new member of a zone whose member map is pending: its name and identifier.
struct PendingMember {
    std::string_view name;
    OID_t id;
};

// A zone's pending member map (ZoningMapSet::PendingZoneMaps) written after
// the others, in place.
void appendPendingZoneMap(std::string& out, std::string_view zone, std::vector<PendingMember> const& members) {
    auto idOf = [](PendingMember const& m) {
        return std::string_view(m.id.oid, strnlen(m.id.oid, sizeof m.id.oid - 1));
    };
    size_t size = 2 * sizeof(uint32_t) + zone.size();
    for (PendingMember const& m : members) size += 2 * sizeof(uint32_t) + m.name.size() + idOf(m).size();
    size_t const start = out.size();
    out.resize(start + size);
    char* at = &out[start];
    auto field = [&at](size_t value) {
        uint32_t const word = static_cast<uint32_t>(value);
        std::memcpy(at, &word, sizeof word);
        at += sizeof word;
    };
    auto text = [&](std::string_view t) {
        field(t.size());
        std::memcpy(at, t.data(), t.size());
        at += t.size();
    };
    text(zone);
    field(members.size());
    for (PendingMember const& m : members) {
        text(m.name);
        text(idOf(m));
    }
}

// What the two walks share: the session, the lookups that find or make the
// tree's objects, and the member and undefined-object records.
class Walk {
public:
    Walk(ZoningUtil& zoning, Session* session) : zu(zoning), session_(session) {}

    ZoningUtil& zu;

// Whether the session holds the object a map entry names: made (*object,
// remembered in the entry for the walks after this one), or a zone still to
// be made (*object null; it is not made for this).
bool present(ZoningOid const& oid, sdd** object) {
    uint64_t const removals = session_->ObjectRemovals();  // read first: a removal meanwhile forgets it
    *object = oid.known(removals);
    if (*object != nullptr) return true;
    if (oid.empty()) return false;
    if (waiting::zoneWaits(session_, oid.text())) return true;
    *object = session_->FindObject(oid.c_str());
    if (*object != nullptr) oid.remember(*object, removals);
    return *object != nullptr;
}

// Whether the identifier is of an object of that type: its first four
// characters are the type's hexadecimal digits.
static bool ofKind(ZoningOid const& oid, unsigned short kind) { return oidTypeOf(oid.c_str()) == kind; }

// The identifier under name in the map; made with create (and entered) when
// the map lacks it or names an object the session no longer holds, or one
// of another kind than 'kind' (the name changed kind on the switch: the
// object of the old kind is not the one the switch now holds).
// found: the object when the map named one the session holds made (null
// when it was made now or is still to be made); inMap: whether the map named
// one the session holds.
template <class Create>
int lookupOrCreate(Names& map, std::string_view name, unsigned short kind, Create const& create, Id& id,
                   sdd** found = nullptr, Names::Lane lane = Names::kContainers,
                   ZoningNameMap::value_type** entry = nullptr, bool* inMap = nullptr) {
    sdd* held = nullptr;
    if (inMap != nullptr) *inMap = true;
    // An entry the caller knows the map holds, when it is the name's and
    // names an object of the kind the session holds: no lookup.
    if (entry != nullptr && *entry != nullptr && std::string_view((*entry)->first) == name &&
        ofKind((*entry)->second, kind) && present((*entry)->second, &held)) {
        if (found != nullptr) *found = held;
        id = &(*entry)->second.text();
        return 0;
    }
    auto const known = map.find(name, lane);
    bool const there = known != map.end() && ofKind(known->second, kind) && present(known->second, &held);
    if (found != nullptr) *found = held;
    if (there) {
        id = &known->second.text();
        if (entry != nullptr) *entry = &*known;
        return 0;
    }
    if (inMap != nullptr) *inMap = false;
    if (known != map.end()) map.erase(known);
    if (entry != nullptr) *entry = nullptr;
    OID_t made;
    std::memset(&made, 0, sizeof made);
    int const rc = create(&made);
    if (rc != 0) return rc;
    ZoningNameMap::value_type& fresh = map.enter(name, lane);
    fresh.second = textOf(made);
    id = &fresh.second.text();
    if (entry != nullptr) *entry = &fresh;
    return 0;
}

// A member of a container found in its member map, or made with create
// (when the session holds the container: canMake) and entered; null when
// neither. object: the member's object when the map named one the session
// holds made (null when it was made now or is still to be made).
template <class Create>
int memberOf(ZoningNameMap& inner, bool canMake, std::string_view memberName, Create const& create, Id& id,
             sdd** object = nullptr) {
    id = nullptr;
    if (object != nullptr) *object = nullptr;
    auto const known = inner.find(memberName);
    if (known != inner.end()) {
        // A member still to be made stays so: its record's build makes it.
        sdd* const held = known->second.known(session_->ObjectRemovals());
        if (held != nullptr || (!known->second.empty() && session_->HoldsObject(known->second.text()))) {
            id = &known->second.text();
            if (object != nullptr) *object = held;
            return 0;
        }
        inner.erase(known);
    }
    if (!canMake) return 0;
    OID_t made;
    std::memset(&made, 0, sizeof made);
    int const rc = create(&made);
    if (rc != 0) return rc;
    id = &(inner[std::string(memberName)] = textOf(made)).text();
    return 0;
}

// object: the member's, when the caller found it (else it is looked up).
int zoneMemberRecord(std::string const& member, sdd* container, EnumMemberType kind,
                     std::vector<ObjTypeGeneric*>& out, sdd* object = nullptr) {
    if (object == nullptr) object = session_->FindObject(member.c_str());
    if (object == nullptr) return 0;  // nothing to describe: no record
    std::string modifier;
    object->get("ZoneMemberModifier", modifier);
    char* copy = nullptr;
    Pending pending;
    auto* record = allocRecord<ObjTypeZoneMember>(0, modifier, nullptr, &copy);
    if (record == nullptr) return ORV_ERR_NO_MEMORY;
    pending.record = record;
    uint32_t const sid = static_cast<uint32_t>(session_->GetSessionID());
    record->objType = 22;
    objmodel::fillOid(record->oid, member, sid);
    objmodel::fillOid(record->Owner, objmodel::firstSetMember(object, "setParent"), sid);
    std::string memberText = member;
    int const rc = zu.GetTargetOid(container, &memberText[0], kind, &record->ZoneMemberTarget);
    if (rc != 0) return rc;
    unsigned short zmType = 0;
    object->get("ZMType", &zmType);
    record->ZMType = zmType;
    record->ZoneMemberModifier = copy;
    pending.handTo(out);
    return 0;
}

int undefinedRecord(std::string const& id, std::string_view name, std::vector<ObjTypeGeneric*>& out) {
    sdd* object = session_->FindObject(id.c_str());
    if (object == nullptr) return 0;
    char* copy = nullptr;
    auto* record = allocRecord<ObjTypeUndefinedZoningObject>(0, name, nullptr, &copy);
    if (record == nullptr) return ORV_ERR_NO_MEMORY;
    uint32_t const sid = static_cast<uint32_t>(session_->GetSessionID());
    record->objType = 65531;
    objmodel::fillOid(record->oid, id, sid);
    record->UndefinedObjName = copy;
    objmodel::fillOid(record->Owner, objmodel::firstSetMember(object, "setParent"), sid);
    out.push_back(reinterpret_cast<ObjTypeGeneric*>(record));
    return 0;
}

sdd* zoneDatabaseObject(char const* set) {
    sdd* fabric = session_->FindFabricObject();
    std::string capsText = objmodel::firstSetMember(fabric, "setZoningCapabilities");
    sdd* caps = capsText.empty() ? nullptr : session_->FindObject(capsText.c_str());
    std::string dbText = objmodel::firstSetMember(caps, set);
    return dbText.empty() ? nullptr : session_->FindObject(dbText.c_str());
}

private:
    Session* session_;
};

}  // namespace

int ZoningUtil::activeZoneDbRecords(unsigned short type, ZIRE_ObjectVector* objects, std::vector<ObjTypeGeneric*>& out) {
    (void)type;  // both types that run this walk take every record it builds
    std::string const fabric = session_ != nullptr ? session_->GetFabricOIDText() : std::string();
    auto* zones = static_cast<ZoningNameMap*>(getZoningMapForFabric(fabric, "AZDB"));
    auto* members = static_cast<ZoningMemberMaps*>(getZoningMapForFabric(fabric, "AZDBZ"));
    if (zones == nullptr || members == nullptr) return ORV_ERR_NO_MEMORY;
    Names zoneNames(*zones);
    MemberMaps memberMaps(*members);
    Walk walk(*this, session_);
    sdd* azdb = walk.zoneDatabaseObject("setActiveZoneDB");
    if (azdb == nullptr) return ORV_ERR_BAD_OBJECT;
    if (objects == nullptr) return 0;
    std::string azdbText;
    azdb->get("OID", azdbText);
    uint32_t const sid = static_cast<uint32_t>(session_->GetSessionID());
    for (ZIRE_ZoningObject const* o : *objects) {
        if (o == nullptr || o->getZoningObjectType() == EnumZoningObjectType::ZoneSet) continue;
        std::string_view const name = o->getZoningObjectName() != nullptr ? o->getZoningObjectName() : "";
        unsigned short const zoneType = convertZireToZeltZoneType(o->getZoningObjectType());
        Id z = nullptr;
        sdd* held = nullptr;
        int rc = walk.lookupOrCreate(
            zoneNames, name, kZone,
            [&](OID_t* made) { return createZoneMapObject(azdb, std::string(name), zoneType, made); }, z, &held);
        if (rc != 0) return rc;
        ZIRE_MemberVector const* list = o->getZoningObjectMembers();
        size_t const n = list != nullptr ? list->size() : 0;
        OID_t* array = nullptr;
        char* copy = nullptr;
        Pending pending;
        auto* record = allocRecord<ObjTypeZone>(n + 1, name, &array, &copy);
        if (record == nullptr) return ORV_ERR_NO_MEMORY;
        pending.record = record;
        record->objType = 10;
        placeOid(record->oid, z, sid);
        record->ZoneName = copy;
        record->ZoneType = zoneType;
        record->ZoneSubType = zoneSubType(name);
        record->Member = array;
        placeOid(record->Owner, azdbText, sid);
        sdd* zone = held != nullptr ? held : session_->FindObject(z->c_str());
        ZoningNameMap* inner = nullptr;  // the zone's member map, found once it is needed
        Entries entries(array, n, sid);
        for (size_t i = 0; i < n; ++i) {
            ZIRE_ZoningMemberObject const* m = (*list)[i];
            if (m == nullptr || m->getZoningMemberName() == nullptr) continue;
            std::string_view const mn = m->getZoningMemberName();
            EnumMemberType const k = m->getZoningMemberType();
            Id e = nullptr;
            std::string sw;
            if (deviceKind(k)) {
                if (inner == nullptr) inner = innerMapOf(memberMaps, name);
                sdd* object = nullptr;
                rc = walk.memberOf(
                    *inner, zone != nullptr, mn,
                    [&](OID_t* made) { return createZoneMemberMapObject(zone, std::string(mn), k, made); }, e,
                    &object);
                if (rc != 0) return rc;
                if (has(e)) {
                    rc = walk.zoneMemberRecord(*e, zone, k, out, object);
                    if (rc != 0) return rc;
                }
            } else if (untypedName(k) && o->getZoningObjectType() == EnumZoningObjectType::ZoneQl) {
                sw = switchIdOf(std::string(mn));
                e = &sw;
            }
            entries.put(e);
        }
        pending.handTo(out);
    }
    return 0;
}

int ZoningUtil::fullZoneDbRecords(unsigned short type, ZIRE_ObjectVector* objects, char const* activeZoneSet,
                                  std::vector<ObjTypeGeneric*>& out, bool alone) {
    ZoningMapSet* const mapSet = session_ != nullptr ? session_->getZoningMapSet() : nullptr;
    // The containers as they are: the zones' member maps still pending stay
    // so (see below).
    auto raw = [mapSet](char const* key) { return mapSet != nullptr ? mapSet->find(key) : nullptr; };
    auto* names = static_cast<ZoningNameMap*>(raw(ZoningKeys::FZDB));
    auto* setMembers = static_cast<ZoningMemberMaps*>(raw(ZoningKeys::FZDBZSET));
    auto* aliasMembers = static_cast<ZoningMemberMaps*>(raw(ZoningKeys::FZDBZALIAS));
    auto* zoneMembers = static_cast<ZoningMemberMaps*>(raw(ZoningKeys::FZDBZ));
    if (names == nullptr || setMembers == nullptr || aliasMembers == nullptr || zoneMembers == nullptr)
        return ORV_ERR_NO_MEMORY;
    Names nameMap(*names);
    MemberMaps setMaps(*setMembers), aliasMaps(*aliasMembers), zoneMaps(*zoneMembers);
    Walk walk(*this, session_);
    sdd* fzdb = walk.zoneDatabaseObject("setFullZoneDB");
    if (fzdb == nullptr) return ORV_ERR_BAD_OBJECT;
    if (objects == nullptr) return 0;
    std::string fzdbText;
    fzdb->get("OID", fzdbText);
    uint32_t const sid = static_cast<uint32_t>(session_->GetSessionID());
    bool const all = wants(type, {65525, 65526});
    bool const memberRecords = all || type == 22;
    bool const undefinedRecords = all || type == 65531;
    // Each container's members as found (see below), kept from one container
    // to the next so that their storage is made once.
    std::vector<std::string_view> found;
    std::vector<std::string> switches;
    // Only a listing alone in its hold of the zoning state takes or leaves
    // what it saw of the members and the order it met the objects in (a
    // listing inside another zoning operation may follow or precede changes
    // of that operation); the count of holds it is in.
    ZoningMutex& zoningState = session_->zoningMutex();
    bool const keep = alone && zoningState.heldByCaller() && mapSet != nullptr;
    uint64_t const holds = zoningState.holdsTaken();
    uint64_t const removalsBefore = session_->ObjectRemovals();
    std::vector<ZoningNameMap::value_type*> const* lastOrder = nullptr;
    if (keep && mapSet->fullListingOrder.stamp.stands(holds, removalsBefore))
        lastOrder = &mapSet->fullListingOrder.entries;
    std::vector<ZoningNameMap::value_type*> order;  // this listing's
    if (keep) order.reserve(objects->size());

    // The member maps of zones new to "FZDBZ" whose members are all new:
    // written to the map set's pending ones (one text for all), not made
    // one map and one entry at a time; what hands "FZDBZ" out puts them in
    // first. Only a listing alone in its hold adds to them, in the order of
    // their names (so that none comes twice), and only after those of an
    // earlier listing are in; the walk puts them in before it uses "FZDBZ"
    // itself.
    ZoningMapSet::PendingZoneMaps* const pendingMaps = keep ? &mapSet->pendingZoneMaps : nullptr;
    bool pendingFromBefore = pendingMaps != nullptr && pendingMaps->zones != 0;
    std::string lastPending;
    auto settlePending = [&] {
        if (mapSet->pendingZoneMaps.zones != 0) mapSet->enterPendingZoneMaps();
        pendingFromBefore = false;
    };
    // A zone's new members by name, while it is written to the pending maps.
    std::vector<PendingMember> pendingMembers;

    // The records of the containers, made in one batch in the walk's order.
    auto recordOf = [&](EnumZoningObjectType ot) {
        if (ot == EnumZoningObjectType::ZoneSet) return type == 11 || all;
        if (isZone(ot)) return type == 10 || all;
        if (ot == EnumZoningObjectType::ZoneAlias) return type == 20 || all;
        return false;
    };
    RecordBlocks blocks;
    {
        size_t zones = 0, members = 0;
        std::vector<unsigned> sizes;
        sizes.reserve(objects->size());
        for (ZIRE_ZoningObject const* o : *objects) {
            if (o == nullptr || !recordOf(o->getZoningObjectType())) continue;
            EnumZoningObjectType const ot = o->getZoningObjectType();
            std::string_view const name = o->getZoningObjectName() != nullptr ? o->getZoningObjectName() : "";
            ZIRE_MemberVector const* list = o->getZoningObjectMembers();
            size_t const entries = (list != nullptr ? list->size() : 0) + 1;
            size_t const size = ot == EnumZoningObjectType::ZoneSet ? recordSize<ObjTypeZoneSet>(entries, name)
                                : isZone(ot)                        ? recordSize<ObjTypeZone>(entries, name)
                                                                    : recordSize<ObjTypeZoneAlias>(entries, name);
            if (size == 0) break;  // that record fails: the walk ends there
            sizes.push_back(static_cast<unsigned>(size));
            if (!isZone(ot) && ot != EnumZoningObjectType::ZoneSet) members += entries - 1;
            if (isZone(ot)) members += entries - 1, ++zones;
        }
        blocks.make(std::move(sizes));
        // A first listing: room for the zones and members it enters.
        if (names->empty()) waiting::reserve(session_, zones, members);
    }

    for (size_t at = 0; at < objects->size(); ++at) {
        ZIRE_ZoningObject const* const o = (*objects)[at];
        // This object's entry as the last listing met it (checked before
        // use; none once this walk has erased an entry).
        if (nameMap.erased() != 0) lastOrder = nullptr;
        fetchAhead(*objects, lastOrder, at);
        size_t const place = order.size();
        ZoningNameMap::value_type* entryAt =
            lastOrder != nullptr && place < lastOrder->size() ? (*lastOrder)[place] : nullptr;
        if (keep) order.push_back(nullptr);
        if (o == nullptr) continue;
        EnumZoningObjectType const ot = o->getZoningObjectType();
        std::string_view const name = o->getZoningObjectName() != nullptr ? o->getZoningObjectName() : "";
        ZIRE_MemberVector const* list = o->getZoningObjectMembers();
        size_t const n = list != nullptr ? list->size() : 0;
        Id z = nullptr;
        sdd* held = nullptr;  // the container, when the map named it made
        bool inMap = false;   // whether the map named it
        uint64_t const removals = session_->ObjectRemovals();  // read first, as present does
        int rc = 0;
        bool record = false;
        if (ot == EnumZoningObjectType::ZoneSet) {
            bool const active = activeZoneSet != nullptr && name == activeZoneSet;
            rc = walk.lookupOrCreate(
                nameMap, name, kZoneSet,
                [&](OID_t* made) { return createZoneSetMapObject(fzdb, std::string(name), active ? 1 : 0, made); },
                z, &held, Names::kContainers, &entryAt, &inMap);
            record = recordOf(ot);
        } else if (isZone(ot)) {
            unsigned short const zoneType = convertZireToZeltZoneType(ot);
            rc = walk.lookupOrCreate(
                nameMap, name, kZone,
                [&](OID_t* made) { return createZoneMapObject(fzdb, std::string(name), zoneType, made); }, z,
                &held, Names::kContainers, &entryAt, &inMap);
            record = recordOf(ot);
        } else if (ot == EnumZoningObjectType::ZoneAlias) {
            rc = walk.lookupOrCreate(
                nameMap, name, kAlias,
                [&](OID_t* made) { return createZoneAliasMapObject(fzdb, std::string(name), made); }, z, &held,
                Names::kContainers, &entryAt, &inMap);
            record = recordOf(ot);
        } else {
            continue;  // ZonePro and anything else: not walked
        }
        if (rc != 0) return rc;
        ZoningOid const* const entry = entryAt != nullptr ? &entryAt->second : nullptr;  // the container's
        if (keep) order[place] = entryAt;

        Pending pending;
        OID_t* array = nullptr;
        if (record) {
            char* copy = nullptr;
            if (ot == EnumZoningObjectType::ZoneSet) {
                auto* r = allocRecord<ObjTypeZoneSet>(n + 1, name, &array, &copy, &blocks);
                if (r == nullptr) return ORV_ERR_NO_MEMORY;
                pending.record = r;
                r->objType = 11;
                placeOid(r->oid, z, sid);
                r->ZoneSetName = copy;
                r->ActivateZoneSet = (activeZoneSet != nullptr && name == activeZoneSet) ? 1 : 0;
                r->Member = array;
                placeOid(r->Owner, fzdbText, sid);
            } else if (isZone(ot)) {
                auto* r = allocRecord<ObjTypeZone>(n + 1, name, &array, &copy, &blocks);
                if (r == nullptr) return ORV_ERR_NO_MEMORY;
                pending.record = r;
                r->objType = 10;
                placeOid(r->oid, z, sid);
                r->ZoneName = copy;
                r->ZoneType = convertZireToZeltZoneType(ot);
                r->ZoneSubType = zoneSubType(name);
                r->Member = array;
                placeOid(r->Owner, fzdbText, sid);
            } else {
                auto* r = allocRecord<ObjTypeZoneAlias>(n + 1, name, &array, &copy, &blocks);
                if (r == nullptr) return ORV_ERR_NO_MEMORY;
                pending.record = r;
                r->objType = 20;
                placeOid(r->oid, z, sid);
                r->ZoneAliasName = copy;
                r->Member = array;
                placeOid(r->Owner, fzdbText, sid);
            }
        }
        // The container: made, or a zone still to be made (made only for
        // what needs the object itself).
        sdd* container = held;
        bool waits = false;
        if (container == nullptr) {
            // (A container the map named without its object is a zone that waits.)
            if (isZone(ot) && (inMap || waiting::zoneWaits(session_, *z)))
                waits = true;
            else
                container = session_->FindObject(z->c_str());
        }
        auto made = [&]() -> sdd* {
            if (waits) {
                container = session_->FindObject(z->c_str());
                waits = false;
            }
            return container;
        };
        bool const holdsContainer = container != nullptr || waits;
        // The container's member map in its set of maps, found once it is needed.
        MemberMaps& maps = ot == EnumZoningObjectType::ZoneSet ? setMaps : isZone(ot) ? zoneMaps : aliasMaps;
        ZoningNameMap* inner = nullptr;
        auto innerMap = [&]() -> ZoningNameMap& {
            if (inner == nullptr) {
                if (&maps == &zoneMaps && mapSet != nullptr) settlePending();
                inner = innerMapOf(maps, name);
            }
            return *inner;
        };
        Entries entries(array, n, sid);
        // Members read as the last listing read them, with nothing else
        // having held the zoning state since and no object gone: the same
        // identifiers, and the tree already as this walk would leave it.
        // (Not for a QL zone, whose members may name switches the session
        // gains without a zoning call.)
        bool const remember = keep && ot != EnumZoningObjectType::ZoneQl && entry != nullptr;
        ZoningOid::Seen* const seen = remember ? entry->seen() : nullptr;
        if (seen != nullptr && inMap && holdsContainer && !memberRecords && !undefinedRecords &&
            seen->stamp.stands(holds, removals) && sameMembers(seen->text, seen->read, ot, list)) {
            eachKeptId(seen->text, seen->read, [&entries](std::string_view id) { entries.put(id); });
            seen->stamp.holds = holds;
            if (record) pending.handTo(out);
            continue;
        }
        // The container's members in the tree become those just read, as
        // its own record's build leaves them, so that an edit of its
        // members right after a listing finds them.
        // (Views of the name maps' texts, which stay while the walk runs, or
        // of the switch identifiers kept apart.)
        found.clear();
        found.reserve(n);
        switches.clear();
        // A zone still to be made that "FZDBZ" does not name, whose members
        // are devices and aliases only (a few): its device members are new.
        bool pend = pendingMaps != nullptr && waits && isZone(ot) && ot != EnumZoningObjectType::ZoneQl && n <= 64 &&
                    (lastPending.empty() || std::string_view(lastPending) < name);
        for (size_t i = 0; pend && i < n; ++i) {
            ZIRE_ZoningMemberObject const* m = (*list)[i];
            if (m != nullptr && m->getZoningMemberName() != nullptr &&
                !deviceKind(m->getZoningMemberType()) && !aliasKind(m->getZoningMemberType()))
                pend = false;
        }
        if (pend && pendingFromBefore) settlePending();
        if (pend && zoneMaps.find(name) != zoneMaps.end()) pend = false;
        pendingMembers.clear();
        for (size_t i = 0; i < n; ++i) {
            ZIRE_ZoningMemberObject const* m = (*list)[i];
            if (m == nullptr || m->getZoningMemberName() == nullptr) continue;
            std::string_view const mn = m->getZoningMemberName();
            EnumMemberType const k = m->getZoningMemberType();
            Id e = nullptr;
            std::string sw;
            // A new member waits to be made; the container's list of
            // members is set below.
            auto makeMember = [&](OID_t* id) { return waiting::enterMember(session_, *z, mn, k, id); };
            auto makeUndefined = [&](OID_t* id) { return createUndefinedMapObject(made(), std::string(mn), id); };
            if (ot == EnumZoningObjectType::ZoneSet) {
                if (zoneKind(k)) {
                    unsigned short const zoneType = convertZireMemberTypeToZeltZoneType(k);
                    rc = walk.lookupOrCreate(
                        nameMap, mn, kZone,
                        [&](OID_t* made) { return createZoneMapObject(fzdb, std::string(mn), zoneType, made); }, e,
                        nullptr, Names::kMembers);
                } else if (untypedName(k)) {
                    rc = walk.memberOf(innerMap(), holdsContainer, mn, makeUndefined, e);
                    if (rc == 0 && undefinedRecords && has(e)) rc = walk.undefinedRecord(*e, mn, out);
                }
            } else if (isZone(ot)) {
                if (aliasKind(k)) {
                    rc = walk.lookupOrCreate(
                        nameMap, mn, kAlias,
                        [&](OID_t* made) { return createZoneAliasMapObject(fzdb, std::string(mn), made); }, e,
                        nullptr, Names::kMembers);
                } else if (deviceKind(k) && pend) {
                    // A name twice in the zone is one member.
                    auto same = std::find_if(pendingMembers.begin(), pendingMembers.end(),
                                             [&](PendingMember const& p) { return p.name == mn; });
                    if (same == pendingMembers.end()) {
                        if (pendingMembers.empty()) pendingMembers.reserve(n);  // no growth: the views stay
                        pendingMembers.emplace_back();
                        same = pendingMembers.end() - 1;
                        same->name = mn;
                        std::memset(&same->id, 0, sizeof same->id);
                        rc = makeMember(&same->id);
                        if (rc != 0) return rc;
                    }
                    std::string_view const id(same->id.oid, strnlen(same->id.oid, sizeof same->id.oid - 1));
                    if (memberRecords) {
                        std::string const text(id);
                        rc = walk.zoneMemberRecord(text, made(), k, out);
                        if (rc != 0) return rc;
                    }
                    entries.put(id);
                    found.push_back(id);
                    continue;
                } else if (deviceKind(k)) {
                    sdd* object = nullptr;
                    rc = walk.memberOf(innerMap(), holdsContainer, mn, makeMember, e, &object);
                    if (rc == 0 && memberRecords && has(e))
                        rc = walk.zoneMemberRecord(*e, made(), k, out, object);
                } else if (untypedName(k)) {
                    if (ot == EnumZoningObjectType::ZoneQl) sw = switchIdOf(std::string(mn));
                    if (!sw.empty() && session_->FindObject(sw.c_str()) != nullptr) {
                        e = &sw;
                    } else {
                        rc = walk.memberOf(innerMap(), holdsContainer, mn, makeUndefined, e);
                        if (rc == 0 && undefinedRecords && has(e)) rc = walk.undefinedRecord(*e, mn, out);
                    }
                }
            } else {  // alias: every member, whatever its kind
                sdd* object = nullptr;
                rc = walk.memberOf(innerMap(), holdsContainer, mn, makeMember, e, &object);
                if (rc == 0 && memberRecords && has(e)) rc = walk.zoneMemberRecord(*e, made(), k, out, object);
            }
            if (rc != 0) return rc;
            entries.put(e);
            if (has(e)) {
                if (e == &sw) {
                    if (switches.empty()) switches.reserve(n);  // no growth: the views stay
                    switches.push_back(sw);
                    found.push_back(switches.back());
                } else {
                    found.push_back(*e);
                }
            }
        }
        if (container != nullptr)
            container->setVec("setMember", found);
        else if (waits)
            waiting::setZoneMembers(session_, *z, found);
        if (!pendingMembers.empty()) {
            appendPendingZoneMap(pendingMaps->entries, name, pendingMembers);
            ++pendingMaps->zones;
            lastPending.assign(name.data(), name.size());
        }
        if (remember && holdsContainer) {
            ZoningOid::Seen& now = entry->see();
            now.stamp = ListingStamp{holds, removals};
            describeMembers(now.text, ot, list, keptIdBytes(found));
            now.read = now.text.size();
            keepIds(now.text, found);
        } else if (entry != nullptr) {
            entry->forgetSeen();
        }
        if (record) pending.handTo(out);
    }
    if (keep) {
        // Kept only when no entry was erased meanwhile (each kept one is in
        // the map), else forgotten.
        ZoningMapSet::ListingOrder& kept = mapSet->fullListingOrder;
        if (nameMap.erased() == 0) {
            kept.stamp = ListingStamp{holds, removalsBefore};
            kept.entries.swap(order);
        } else {
            kept = ZoningMapSet::ListingOrder();
        }
    }
    return 0;
}

void ZoningMapSet::enterPendingZoneMaps() {
    PendingZoneMaps pending;
    std::swap(pending, pendingZoneMaps);
    auto* zones = static_cast<ZoningMemberMaps*>(find(ZoningKeys::FZDBZ));
    if (zones == nullptr) return;
    std::string_view text(pending.entries);
    auto field = [&text]() {
        uint32_t value = 0;
        if (text.size() < sizeof value) return size_t(0);
        std::memcpy(&value, text.data(), sizeof value);
        text.remove_prefix(sizeof value);
        return std::min(static_cast<size_t>(value), text.size());
    };
    auto part = [&](size_t length) {
        std::string_view const got = text.substr(0, length);
        text.remove_prefix(got.size());
        return got;
    };
    while (!text.empty()) {
        std::string_view const zone = part(field());
        ZoningNameMap*& inner = zones->try_emplace(std::string(zone), nullptr).first->second;
        if (inner == nullptr) inner = new ZoningNameMap;
        for (size_t count = field(); count != 0 && !text.empty(); --count) {
            std::string_view const member = part(field());
            std::string_view const id = part(field());
            inner->try_emplace(inner->end(), std::string(member), std::string(id));
        }
    }
}
