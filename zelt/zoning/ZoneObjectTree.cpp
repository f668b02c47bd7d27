// The zone object tree of a session: zone sets, aliases, zones, members and
// undefined member names made as objects below the zone database objects,
// their member maps, and the cleanups that tear the full and the active zone
// database's objects down.
#include <algorithm>
#include <cstring>
#include <memory>
#include <string_view>
#include <typeinfo>
#include <new>
#include <optional>
#include <vector>

#include "foundation/ObjID.h"
#include "foundation/SanElement.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "zelt/session/NodePool.h"
#include "zelt/session/ObjectTable.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zelt/zoning/WaitingZoning.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_INVALID_FABRIC = -5;
const int ERR_BAD_OBJECT = -17;
const int ERR_INVALID_ZONEDB = -28;
const int ERR_INVALID_ZONECAPS = -29;
const int ERR_INVALID_SESSION = -222;

enum class Kind { ZoneSet, Alias, Zone, Member, Undefined };

struct KindInfo {
    unsigned short type;
    char const* nameAttr;
};

KindInfo info(Kind k) {
    switch (k) {
    case Kind::ZoneSet: return {11, "ZoneSetName"};
    case Kind::Alias: return {20, "ZoneAliasName"};
    case Kind::Zone: return {10, "ZoneName"};
    case Kind::Member: return {22, "MemberName"};
    default: return {65531, "UndefinedObjName"};
    }
}

int counterOf(Session* s, Kind k) {
    switch (k) {
    case Kind::ZoneSet: return s->getZoneSetCounter();
    case Kind::Alias: return s->getZoneAliasCounter();
    case Kind::Zone: return s->getZoneCounter();
    case Kind::Member: return s->getZoneMemberCounter();
    default: return s->getUndefObjCounter();
    }
}

void stepCounter(Session* s, Kind k, bool up) {
    switch (k) {
    case Kind::ZoneSet: up ? s->incZoneSetCounter() : s->decZoneSetCounter(); break;
    case Kind::Alias: up ? s->incZoneAliasCounter() : s->decZoneAliasCounter(); break;
    case Kind::Zone: up ? s->incZoneCounter() : s->decZoneCounter(); break;
    case Kind::Member: up ? s->incZoneMemberCounter() : s->decZoneMemberCounter(); break;
    default: up ? s->incUndefObjCounter() : s->decUndefObjCounter(); break;
    }
}

SanElement* newVersionObject(Kind k, Session* s) {
    switch (k) {
    case Kind::ZoneSet: return new ZoneSet(s);
    case Kind::Alias: return new ZoneAlias(s);
    case Kind::Zone: return new Zone(s);
    case Kind::Member: return new ZoneMember(s);
    default: return new UndefinedZoningObj(s);
    }
}

unsigned short typeOf(sdd const* object) {
    unsigned short type = 0;
    if (object != nullptr) object->get("ObjType", &type);
    return type;
}

// The sub-type of a zone from its name; false when it gets none.
bool zoneSubType(std::string const& name, unsigned short* subType) {
    if (name.find('/') == std::string::npos) {
        *subType = ORV_ZONE_SUBTYPE_NONE;
    } else if (name.find("IP") != std::string::npos) {
        *subType = ORV_ZONE_SUBTYPE_IP;
    } else if (name.find("VI") != std::string::npos) {
        *subType = ORV_ZONE_SUBTYPE_VI;
    } else if (name.find("FCP") != std::string::npos) {
        *subType = ORV_ZONE_SUBTYPE_OTHER;
    } else {
        return false;
    }
    return true;
}

void memberModifier(sdd* member, std::string const& name, EnumMemberType bits) {
    member->add("ZoneMemberModifier", std::string());
    unsigned short zmType = 0;
    uint32_t b = static_cast<uint32_t>(bits);
    if (b & static_cast<uint32_t>(EnumMemberType::Lun)) {
        size_t p = name.find('(');
        size_t q = name.find(')');
        size_t start = p == std::string::npos ? 0 : p + 1;
        size_t length = q - p - 1;  // unsigned on purpose: a missing or early ")" takes the rest
        if (start <= name.size()) member->add("ZoneMemberModifier", name.substr(start, length));
        zmType = 1;
    } else if (b & static_cast<uint32_t>(EnumMemberType::QlAlpa)) {
        size_t p = name.find('[');
        size_t q = name.find(']');
        if (p != std::string::npos && q != std::string::npos && p > 0 && q > p)
            member->add("ZoneMemberModifier", name.substr(p + 1, q - p - 1));
        zmType = 2;
    } else if (b & static_cast<uint32_t>(EnumMemberType::Fahost)) {
        zmType = 3;
    }
    member->add("ZMType", zmType);
}

void copyOid(std::string_view text, OID_t* out) {
    std::memset(out->oid, 0, sizeof out->oid);
    std::memcpy(out->oid, text.data(), std::min(text.size(), sizeof out->oid - 1));
}

// The text of an object's "OID" (empty without one).
std::string_view oidOf(sdd const* object) {
    __atval const* oid = object->record("OID");
    return oid != nullptr ? oid->text.view() : std::string_view();
}

// A table of objects still to be made keyed by identifiers the zone tree
// gives out: the object type's four digits and a WWN whose bytes are the
// decimal digits of the session's counter of that type, lowest first. The
// counters rise by one per object made, so most keys entered are those of
// a run of counters: their values are kept in one array by counter (no hash,
// no entry per key), found from the key's digits. A key outside the run (a
// counter below it, or far past its end) goes to a hash table beside it.
template <class Value>
class CountedTable {
public:
    CountedTable(unsigned short type, NodePool* pool) : type_(type), rest_(pool) {}

    std::size_t size() const { return inRun_ + rest_.size(); }
    bool empty() const { return size() == 0; }

    // Enters the key's value: false when the key is held already.
    template <class... Args>
    bool enter(std::string_view key, Args&&... args) {
        std::size_t counter = 0;
        if (counterOf(key, &counter)) {
            if (run_.empty() && inRun_ == 0) base_ = counter;
            if (counter >= base_ && counter - base_ <= run_.size() + kGap) {
                std::size_t const at = counter - base_;
                if (at < run_.size() && run_[at].has_value()) return false;
                if (rest_.find(key) != rest_.end()) return false;
                if (at >= run_.size()) run_.resize(at + 1);
                run_[at].emplace(std::forward<Args>(args)...);
                ++inRun_;
                return true;
            }
        }
        return rest_.try_emplace(key, std::forward<Args>(args)...).second;
    }
    Value* find(std::string_view key) {
        if (empty()) return nullptr;
        if (std::optional<Value>* slot = slotOf(key)) return &**slot;
        auto it = rest_.find(key);
        return it != rest_.end() ? &it->value : nullptr;
    }
    Value const* find(std::string_view key) const { return const_cast<CountedTable*>(this)->find(key); }
    bool holds(std::string_view key) const { return find(key) != nullptr; }
    bool erase(std::string_view key) {
        if (empty()) return false;
        if (std::optional<Value>* slot = slotOf(key)) {
            slot->reset();
            if (--inRun_ == 0) releaseRun();
            return true;
        }
        return rest_.erase(key);
    }
    void clear() {
        releaseRun();
        rest_.clear();
    }
    // Room for that many more keys of the run.
    void reserve(std::size_t more) { run_.reserve(run_.size() + more); }
    template <class Put>
    void eachKey(Put const& put) const {
        for (std::size_t at = 0; at < run_.size(); ++at) {
            if (!run_[at].has_value()) continue;
            char text[20];
            put(std::string_view(text, keyOf(base_ + at, text)));
        }
        for (auto& entry : rest_) put(entry.key());
    }

private:
    // Counters this far past the run's end still join it (the keys between
    // wait as free places).
    static constexpr std::size_t kGap = 1024;

    // The key's counter: false for a text of another form or type.
    bool counterOf(std::string_view key, std::size_t* out) const {
        if (key.size() != 20) return false;
        char head[4];
        std::size_t const n = keyHead(head);
        if (key.compare(0, n, head, n) != 0) return false;
        std::size_t value = 0;
        for (int i = 7; i >= 0; --i) {
            char const high = key[4 + 2 * i], low = key[5 + 2 * i];
            if (high != '0' || low < '0' || low > '9') return false;
            value = value * 10 + static_cast<std::size_t>(low - '0');
        }
        *out = value;
        return true;
    }
    std::size_t keyHead(char* head) const {
        static char const hex[] = "0123456789abcdef";
        for (int i = 0; i < 4; ++i) head[i] = hex[(type_ >> (12 - 4 * i)) & 0xf];
        return 4;
    }
    std::size_t keyOf(std::size_t counter, char* text) const {
        unsigned char wwn[8];
        LongToWWN(static_cast<unsigned long>(counter), wwn);
        OIDUtil::writeTypeAndWWN(text, type_, wwn);
        return 20;
    }
    std::optional<Value>* slotOf(std::string_view key) {
        std::size_t counter = 0;
        if (inRun_ == 0 || !counterOf(key, &counter) || counter < base_ || counter - base_ >= run_.size())
            return nullptr;
        std::optional<Value>& slot = run_[counter - base_];
        return slot.has_value() ? &slot : nullptr;
    }
    void releaseRun() {
        std::vector<std::optional<Value>>().swap(run_);
        inRun_ = 0;
        base_ = 0;
    }

    unsigned short type_;
    std::vector<std::optional<Value>> run_;
    std::size_t base_ = 0;   // the counter of run_[0]
    std::size_t inRun_ = 0;  // the places of run_ that hold a value
    mutable ObjectTable<Value> rest_;  // its lookups do not change it
};

// The zones and zone members of a session still to be made: each one's
// identifier is handed out when it is entered under its parent, and its
// object is made, exactly as it would have been made then, the first time
// the session's store is asked for it. A zone database of many zones holds
// one zone and two or more members a zone, most of them never asked for by
// themselves. A zone's members, set while it waits, go into its "setMember"
// when it is made.
class DeferredZoning : public DeferredObjects {
public:
    struct Member {
        Member(std::string_view parentOid, std::string_view memberName, EnumMemberType memberType)
            : parent(parentOid), name(memberName), type(memberType) {}
        SddText parent;  // the zone's or alias's identifier
        SddText name;
        EnumMemberType type;
    };
    struct Zone {
        Zone(std::string_view parentOid, std::string_view zoneName, unsigned short type)
            : parent(parentOid), name(zoneName), zoneType(type) {}
        SddText parent;  // the zone database's identifier
        SddText name;
        unsigned short zoneType;
        // Its members' identifiers, each after a byte of its length (empty:
        // none, and no "setMember" then).
        std::string members;
    };

    // Enters a member or a zone under its key: false when the key is held already.
    bool enterMember(std::string_view key, std::string_view parent, std::string_view name, EnumMemberType type) {
        return members_.enter(key, parent, name, type);
    }
    bool enterZone(std::string_view key, std::string_view parent, std::string_view name, unsigned short type) {
        return zones_.enter(key, parent, name, type);
    }
    // A member's name, without making it: false for a key not waiting.
    bool memberName(std::string_view key, std::string* name) const {
        Member const* member = members_.find(key);
        if (member == nullptr) return false;
        name->assign(member->name.view());
        return true;
    }
    bool zoneWaits(std::string_view key) const { return zones_.holds(key); }
    // A waiting zone's members from now on: false for a key not waiting.
    bool setZoneMembers(std::string_view key, std::vector<std::string_view> const& ids) {
        Zone* zone = zones_.find(key);
        if (zone == nullptr) return false;
        // An identifier field holds 47 characters: each length fits its byte.
        auto kept = [](std::string_view id) { return !id.empty() && id.size() <= 255; };
        size_t size = 0;
        for (std::string_view id : ids)
            if (kept(id)) size += 1 + id.size();
        std::string packed(size, '\0');
        char* at = size != 0 ? &packed[0] : nullptr;
        for (std::string_view id : ids) {
            if (!kept(id)) continue;
            *at++ = static_cast<char>(id.size());
            std::memcpy(at, id.data(), id.size());
            at += id.size();
        }
        zone->members.swap(packed);
        return true;
    }

    sdd* make(Session& session, std::string_view key) override;
    bool drop(std::string_view key) override { return members_.erase(key) || zones_.erase(key); }
    bool holds(std::string_view key) const override {
        return members_.holds(key) || zones_.holds(key);
    }
    std::size_t count() const override { return members_.size() + zones_.size(); }
    std::vector<std::string> keys() const override {
        std::vector<std::string> out;
        out.reserve(count());
        auto put = [&out](std::string_view key) { out.emplace_back(key); };
        members_.eachKey(put);
        zones_.eachKey(put);
        return out;
    }
    void clear() override {
        members_.clear();
        zones_.clear();
    }
    void reserve(std::size_t zones, std::size_t members) {
        zones_.reserve(zones);
        members_.reserve(members);
    }

private:
    sdd* makeMember(Session& session, std::string_view key);
    sdd* makeZone(Session& session, std::string_view key);

    // The pools before the tables, which give their blocks back to them.
    NodePool memberBlocks_, zoneBlocks_;
    CountedTable<Member> members_{22, &memberBlocks_};
    CountedTable<Zone> zones_{10, &zoneBlocks_};
};

// The session's table of zoning objects still to be made (made and given
// to the session when none is there yet; null when it has another).
DeferredZoning* deferredOf(Session* session) {
    DeferredObjects* table = session->Deferred();
    if (table == nullptr) {
        session->SetDeferred(std::unique_ptr<DeferredObjects>(new DeferredZoning));
        table = session->Deferred();
    }
    return typeid(*table) == typeid(DeferredZoning) ? static_cast<DeferredZoning*>(table) : nullptr;
}

DeferredZoning const* waitingIn(Session* session) {
    DeferredObjects const* table = session->Deferred();
    return table != nullptr && typeid(*table) == typeid(DeferredZoning) ? static_cast<DeferredZoning const*>(table)
                                                                        : nullptr;
}

// The attributes after a member's name and parent, and after a zone's.
void memberAttributes(sdd* object, std::string const& name, EnumMemberType type) {
    object->add("EnumMemberType", static_cast<uint32_t>(type));
    memberModifier(object, name, type);
}

void zoneAttributes(sdd* object, std::string const& name, unsigned short zoneType) {
    object->add("ZoneType", zoneType);
    unsigned short subType = 0;
    if (zoneSubType(name, &subType)) object->add("ZoneSubType", subType);
}

sdd* DeferredZoning::make(Session& session, std::string_view key) {
    if (sdd* made = makeMember(session, key)) return made;
    return makeZone(session, key);
}

sdd* DeferredZoning::makeMember(Session& session, std::string_view key) {
    Member const* member = members_.find(key);
    if (member == nullptr) return nullptr;
    std::string oid(key), parent(member->parent.view()), name(member->name.view());
    EnumMemberType const type = member->type;
    // Out of the table first: its creation asks the store for the key again.
    members_.erase(oid);
    sdd* object = session.CreateObject(22, oid);
    if (object == nullptr) return nullptr;
    if (object->getVerObj() == nullptr) object->setVerObj(new ZoneMember(&session));
    object->addExact("MemberName", name);
    object->addSet("setParent", parent);
    memberAttributes(object, name, type);
    return object;
}

sdd* DeferredZoning::makeZone(Session& session, std::string_view key) {
    Zone* zone = zones_.find(key);
    if (zone == nullptr) return nullptr;
    std::string oid(key), parent(zone->parent.view()), name(zone->name.view());
    unsigned short const zoneType = zone->zoneType;
    std::string members = std::move(zone->members);
    zones_.erase(oid);
    sdd* object = session.CreateObject(10, oid);
    if (object == nullptr) return nullptr;
    if (object->getVerObj() == nullptr) object->setVerObj(new ::Zone(&session));
    object->addExact("ZoneName", name);
    object->addSet("setParent", parent);
    zoneAttributes(object, name, zoneType);
    for (size_t at = 0; at < members.size();) {
        size_t const length = static_cast<unsigned char>(members[at]);
        object->appendVec("setMember", std::string_view(members).substr(at + 1, length));
        at += 1 + length;
    }
    return object;
}

// The type of the object the session holds under the identifier (0 for
// none); one still to be made is not made for it.
unsigned short heldType(Session* session, std::string& oid) {
    DeferredObjects* deferred = session->Deferred();
    if (deferred != nullptr && deferred->holds(oid)) return static_cast<unsigned short>(oidTypeOf(oid.c_str()));
    return typeOf(session->FindObjectNoSynch(oid));
}

struct MakeArgs {
    unsigned short activate = 0;
    unsigned short zoneType = 0;
    EnumMemberType memberType = EnumMemberType::Undefined;
};

int makeObject(Kind kind, sdd* parent, std::string const& name, MakeArgs const& args, OID_t* out) {
    if (parent == nullptr || out == nullptr) return ERR_INVALID_PARAMETER;
    SanElement* parentElement = parent->getVerObj();
    Session* session = parentElement == nullptr ? nullptr : parentElement->GetSession();
    if (session == nullptr) return ERR_BAD_OBJECT;
    KindInfo const k = info(kind);
    try {
        __wwn key;
        LongToWWN(static_cast<unsigned long>(counterOf(session, kind)), key.bytes);
        stepCounter(session, kind, true);
        // A member, and a zone of the full database, entered under its
        // parent now and made when first asked for.
        if (kind == Kind::Member || (kind == Kind::Zone && typeOf(parent) == 24)) {
            char oid[20];
            OIDUtil::writeTypeAndWWN(oid, k.type, key.bytes);
            std::string_view const text(oid, sizeof oid);
            if (DeferredZoning* waiting = deferredOf(session)) {
                bool const entered = kind == Kind::Member
                                         ? waiting->enterMember(text, oidOf(parent), name, args.memberType)
                                         : waiting->enterZone(text, oidOf(parent), name, args.zoneType);
                if (!entered) {
                    stepCounter(session, kind, false);
                    return ERR_NO_MEMORY;
                }
                parent->appendVec(kind == Kind::Member ? "setMember" : "setZone", text);
                copyOid(text, out);
                return 0;
            }
        }
        sdd* object = parentElement->CreateObject(k.type, key);
        if (object == nullptr) {
            stepCounter(session, kind, false);
            return ERR_NO_MEMORY;
        }
        if (object->getVerObj() == nullptr) object->setVerObj(newVersionObject(kind, session));
        object->addExact(k.nameAttr, name);
        object->addSet("setParent", parent);
        unsigned short parentType = typeOf(parent);
        switch (kind) {
        case Kind::ZoneSet:
            parent->addVec("setZoneSet", object);
            object->add("ActivateZoneSet", args.activate);
            break;
        case Kind::Alias:
            parent->addVec("setZoneAlias", object);
            break;
        case Kind::Zone: {
            if (parentType == 24)
                parent->addVec("setZone", object);
            else if (parentType == 25)
                parent->addVec("setMember", object);
            zoneAttributes(object, name, args.zoneType);
            break;
        }
        case Kind::Member:
            parent->addVec("setMember", object);
            memberAttributes(object, name, args.memberType);
            break;
        case Kind::Undefined:
            parent->addVec("setMember", object);
            break;
        }
        copyOid(oidOf(object), out);
        return 0;
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
}

bool holdsMember(sdd* object, std::string const& oid) { return object->vecExists("setMember", oid); }

std::vector<std::string> vectorOf(sdd const* object, char const* key) {
    std::vector<std::string> out;
    sdd::VecIterator at = 0;
    if (!object->getIteratorStart(key, &at)) return out;
    std::string value;
    for (bool first = true;; first = false) {
        // An empty element would restart the walk: step on from it.
        if (!first && value.empty()) value = " ";
        if (!object->vecNext(key, value, &at)) break;
        out.push_back(value);
    }
    return out;
}

}  // namespace

bool waiting::zoneWaits(Session* session, std::string_view oid) {
    if (oid.size() != 20 || oid.compare(0, 4, "000a") != 0) return false;  // a zone's identifier
    DeferredZoning const* table = waitingIn(session);
    return table != nullptr && table->zoneWaits(oid);
}

void waiting::reserve(Session* session, std::size_t zones, std::size_t members) {
    try {
        if (DeferredZoning* table = deferredOf(session)) table->reserve(zones, members);
    } catch (std::exception const&) {
        // Without the room the tables grow as they fill.
    }
}

bool waiting::setZoneMembers(Session* session, std::string_view oid, std::vector<std::string_view> const& ids) {
    DeferredZoning* table = session->Deferred() != nullptr ? deferredOf(session) : nullptr;
    return table != nullptr && table->setZoneMembers(oid, ids);
}

int waiting::enterMember(Session* session, std::string_view parentOid, std::string_view name, EnumMemberType type,
                         OID_t* out) {
    if (session == nullptr || out == nullptr) return ERR_INVALID_PARAMETER;
    try {
        DeferredZoning* table = deferredOf(session);
        if (table == nullptr) return ERR_BAD_OBJECT;
        __wwn key;
        LongToWWN(static_cast<unsigned long>(counterOf(session, Kind::Member)), key.bytes);
        stepCounter(session, Kind::Member, true);
        char oid[20];
        OIDUtil::writeTypeAndWWN(oid, 22, key.bytes);
        std::string_view const text(oid, sizeof oid);
        if (!table->enterMember(text, parentOid, name, type)) {
            stepCounter(session, Kind::Member, false);
            return ERR_NO_MEMORY;
        }
        copyOid(text, out);
        return 0;
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
}

int ZoningUtil::createZoneSetMapObject(sdd* parent, std::string name, unsigned short activate, OID_t* out) {
    MakeArgs a;
    a.activate = activate;
    return makeObject(Kind::ZoneSet, parent, name, a, out);
}

int ZoningUtil::createZoneAliasMapObject(sdd* parent, std::string name, OID_t* out) {
    return makeObject(Kind::Alias, parent, name, MakeArgs(), out);
}

int ZoningUtil::createZoneMapObject(sdd* parent, std::string name, unsigned short zoneType, OID_t* out) {
    MakeArgs a;
    a.zoneType = zoneType;
    return makeObject(Kind::Zone, parent, name, a, out);
}

int ZoningUtil::createZoneMemberMapObject(sdd* parent, std::string name, EnumMemberType memberType, OID_t* out) {
    MakeArgs a;
    a.memberType = memberType;
    return makeObject(Kind::Member, parent, name, a, out);
}

int ZoningUtil::createUndefinedMapObject(sdd* parent, std::string name, OID_t* out) {
    return makeObject(Kind::Undefined, parent, name, MakeArgs(), out);
}

void ZoningUtil::deleteExcessObjectFromGlobalMap(void* map, std::string key, std::string name, sdd* object) {
    if (map == nullptr || object == nullptr || session_ == nullptr) return;
    std::vector<std::string> doomed;
    if (key == ZoningKeys::AZDB) {
        for (auto const& entry : *static_cast<ZoningNameMap*>(map))
            if (!holdsMember(object, entry.second)) doomed.push_back(entry.second);
    } else {
        auto* maps = static_cast<ZoningMemberMaps*>(map);
        auto it = maps->find(name);
        if (it == maps->end() || it->second == nullptr) return;
        for (auto const& entry : *it->second) {
            if (holdsMember(object, entry.second)) continue;
            std::string oid = entry.second;
            unsigned short type = heldType(session_, oid);
            bool destroy = (key == ZoningKeys::FZDBZ && (type == 22 || type == 65531)) ||
                           key == ZoningKeys::FZDBZALIAS || (key == ZoningKeys::FZDBZSET && type == 65531) ||
                           key == ZoningKeys::AZDBZ;
            if (destroy) doomed.push_back(oid);
        }
    }
    for (std::string const& oid : doomed) destroyObject(oid);
}

int ZoningUtil::updateZoningObjectMemberMap(void* map, std::string key, std::string name, sdd* object) {
    if (map == nullptr || object == nullptr || session_ == nullptr) return ERR_INVALID_PARAMETER;
    try {
        std::vector<std::string> const members = vectorOf(object, "setMember");
        if (key == ZoningKeys::AZDB) {
            auto* names = static_cast<ZoningNameMap*>(map);
            names->clear();
            for (std::string const& oid : members) {
                std::string k = oid;
                sdd* zone = session_->FindObject(k);
                if (zone == nullptr) continue;
                std::string zoneName;
                zone->get("ZoneName", zoneName);
                names->emplace(zoneName, oid);
            }
            return 0;
        }
        auto* maps = static_cast<ZoningMemberMaps*>(map);
        auto it = maps->find(name);
        if (it != maps->end()) {
            delete it->second;
            maps->erase(it);
        }
        std::unique_ptr<ZoningNameMap> fresh(new ZoningNameMap);
        DeferredZoning const* waiting = waitingIn(session_);
        for (std::string const& oid : members) {
            // A member still to be made (type 22) is not made for its name.
            std::string waitingName;
            if (waiting != nullptr && waiting->memberName(oid, &waitingName)) {
                if (key != ZoningKeys::FZDBZSET) fresh->emplace(waitingName, oid);
                continue;
            }
            std::string k = oid;
            sdd* member = session_->FindObject(k);
            if (member == nullptr) continue;
            unsigned short type = typeOf(member);
            char const* attr = nullptr;
            if (key == ZoningKeys::FZDBZ)
                attr = type == 22 ? "MemberName" : type == 65531 ? "UndefinedObjName" : nullptr;
            else if (key == ZoningKeys::FZDBZALIAS || key == ZoningKeys::AZDBZ)
                attr = "MemberName";
            else if (key == ZoningKeys::FZDBZSET)
                attr = type == 65531 ? "UndefinedObjName" : nullptr;
            if (attr == nullptr) continue;
            std::string memberName;
            if (!member->get(attr, memberName)) continue;
            fresh->emplace(memberName, oid);
        }
        maps->emplace(name, fresh.get());
        fresh.release();
        return 0;
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
}

int ZoningUtil::getSubVector(ZIRE_ObjectVector const* list, unsigned short type, ZIRE_ObjectVector** out) {
    if (list == nullptr || out == nullptr) return ERR_INVALID_PARAMETER;
    std::unique_ptr<ZIRE_ObjectVector> picked;
    try {
        picked.reset(new ZIRE_ObjectVector);
        for (ZIRE_ZoningObject const* r : *list) {
            if (r == nullptr || static_cast<int>(r->getZoningObjectType()) != static_cast<int>(type)) continue;
            std::unique_ptr<ZIRE_ZoningObject> copy(new ZIRE_ZoningObject(*r));
            picked->push_back(copy.get());
            copy.release();
        }
    } catch (std::bad_alloc const&) {
        if (picked)
            for (ZIRE_ZoningObject* r : *picked) delete r;
        return ERR_NO_MEMORY;
    }
    *out = picked->empty() ? nullptr : picked.release();
    return 0;
}

namespace {

// Destroys the named objects the test admits, frees every member map and
// empties the outer map.
template <class Admit>
void tearDown(ZoningUtil& zoning, Session* session, ZoningMemberMaps* maps, Admit admit) {
    for (auto& entry : *maps) {
        if (entry.second == nullptr) continue;
        for (auto const& member : *entry.second) {
            std::string oid = member.second;
            unsigned short const type = heldType(session, oid);
            if (type != 0 && admit(type)) zoning.destroyObject(oid);
        }
        delete entry.second;
    }
    maps->clear();
}

}  // namespace

int ZoningUtil::fullZoneDbCleanup(std::string) {
    if (session_ == nullptr) return ERR_INVALID_SESSION;
    ZoningNameMap* fzdb = getNameMap(ZoningKeys::FZDB);
    ZoningMemberMaps* zones = getMemberMaps(ZoningKeys::FZDBZ);
    ZoningMemberMaps* aliases = getMemberMaps(ZoningKeys::FZDBZALIAS);
    ZoningMemberMaps* sets = getMemberMaps(ZoningKeys::FZDBZSET);
    if (fzdb == nullptr || zones == nullptr || aliases == nullptr || sets == nullptr) return ERR_BAD_OBJECT;
    tearDown(*this, session_, zones, [](unsigned short t) { return t == 22 || t == 65531; });
    tearDown(*this, session_, aliases, [](unsigned short) { return true; });
    tearDown(*this, session_, sets, [](unsigned short t) { return t == 65531; });
    for (auto const& entry : *fzdb) destroyObject(entry.second);
    fzdb->clear();
    return 0;
}

int ZoningUtil::activeZoneDbCleanup(std::string fabric) {
    if (session_ == nullptr) return ERR_INVALID_SESSION;
    sdd* fabricObject = session_->FindObject(fabric);
    if (fabricObject == nullptr) return ERR_INVALID_FABRIC;
    std::string capsOid;
    fabricObject->setNext("setZoningCapabilities", capsOid);
    sdd* caps = capsOid.empty() ? nullptr : session_->FindObject(capsOid);
    if (caps == nullptr) return ERR_INVALID_ZONECAPS;
    std::string activeOid;
    caps->setNext("setActiveZoneDB", activeOid);
    sdd* active = activeOid.empty() ? nullptr : session_->FindObject(activeOid);
    if (active == nullptr) return ERR_INVALID_ZONEDB;
    ZoningNameMap* azdb = getNameMap(ZoningKeys::AZDB);
    ZoningMemberMaps* azdbz = getMemberMaps(ZoningKeys::AZDBZ);
    if (azdb == nullptr || azdbz == nullptr) return ERR_BAD_OBJECT;
    for (auto const& entry : *azdb) destroyObject(entry.second);
    azdb->clear();
    tearDown(*this, session_, azdbz, [](unsigned short t) { return t == 22 || t == 65531; });
    active->clearVec("setMember");
    active->add("ZoneSetName", std::string());
    return 0;
}
