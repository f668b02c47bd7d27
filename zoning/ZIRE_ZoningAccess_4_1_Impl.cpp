#include "zoning/ZIRE_ZoningAccess_4_1_Impl.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zoning/ActiveZoneDbText.h"
#include "zoning/ZoneDbText.h"
#include "zoning/ZIRE_ZoningUtil.h"
#include "zoning/ZireCall.h"
#include "zoning/ZireTrace.h"

using namespace zire;

namespace {

ZireOpTrace const kTrace("4.1", __FILE__);

constexpr uint32_t kNoSemaphore = 255;
constexpr uint32_t kInteropMode = 102;

// The names of the objects of the zone database that a member can name:
// aliases and the three zone kinds (zone sets are no members).
// The kinds of the database's names, for members that are neither a WWN nor
// a domain and port pair. Made on the first such member, from views of the
// database's own names (which outlive it), in one open-addressing table.
class NameSets {
public:
    explicit NameSets(ZoneDbText const& db) : db_(db) {}
    // The kind of object the member names (an alias before a standard, a QL
    // and an FA zone of the same name); 0 when it names none.
    EnumMemberType named(char const* member) {
        if (!made_) make();
        uint32_t const kinds = find(member);
        for (EnumMemberType kind : {EnumMemberType::ZoneAlias, EnumMemberType::ZoneStd, EnumMemberType::ZoneQl,
                                    EnumMemberType::ZoneFa})
            if ((kinds & static_cast<uint32_t>(kind)) != 0) return kind;
        return EnumMemberType::Undefined;
    }

private:
    struct Slot {
        char const* name = nullptr;  // null: empty
        uint32_t kinds = 0;
    };
    static size_t hashOf(std::string_view name) { return std::hash<std::string_view>()(name); }
    Slot& slotOf(std::string_view name) {
        for (size_t i = hashOf(name) & mask_;; i = (i + 1) & mask_)
            if (slots_[i].name == nullptr || name == slots_[i].name) return slots_[i];
    }
    uint32_t find(std::string_view name) {
        if (slots_.empty()) return 0;
        Slot const& s = slotOf(name);
        return s.name != nullptr ? s.kinds : 0;
    }
    void make() {
        made_ = true;
        size_t named = 0;
        for (ZoneDbEntry const& e : db_.entries()) named += e.type != EnumZoningObjectType::ZoneSet ? 1 : 0;
        if (named == 0) return;
        size_t capacity = 16;
        while (capacity < named * 2) capacity *= 2;  // at most half full: short probes
        slots_.assign(capacity, Slot());
        mask_ = capacity - 1;
        for (ZoneDbEntry const& e : db_.entries()) {
            EnumMemberType kind = EnumMemberType::Undefined;
            switch (e.type) {
                case EnumZoningObjectType::ZoneAlias: kind = EnumMemberType::ZoneAlias; break;
                case EnumZoningObjectType::ZoneStd: kind = EnumMemberType::ZoneStd; break;
                case EnumZoningObjectType::ZoneQl: kind = EnumMemberType::ZoneQl; break;
                case EnumZoningObjectType::ZoneFa: kind = EnumMemberType::ZoneFa; break;
                default: continue;
            }
            Slot& s = slotOf(e.name);
            s.name = e.name;
            s.kinds |= static_cast<uint32_t>(kind);
        }
    }
    ZoneDbText const& db_;
    bool made_ = false;
    std::vector<Slot> slots_;
    size_t mask_ = 0;
};

bool selects(EnumZoningObjectType query, EnumZoningObjectType kind) {
    switch (query) {
        case EnumZoningObjectType::DefinedDb: return true;
        case EnumZoningObjectType::ZoneSet: return kind == EnumZoningObjectType::ZoneSet;
        case EnumZoningObjectType::ZoneAlias: return kind == EnumZoningObjectType::ZoneAlias;
        case EnumZoningObjectType::AllZones: return isOneOf(kind, {2, 4, 6});
        default: return false;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Checksums, sizes, the zone database stream and the capabilities

uint32_t ZIRE_ZoningAccess_4_1_Impl::GetZoneDbChecksum(EnumZoneDbType which) {
    static char const* const kOp = "GetZoneDbChecksum";
    kTrace.enter(kOp, "", __LINE__);
    if (which != EnumZoneDbType::DefinedDb && which != EnumZoneDbType::ActiveDb)
        throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    uint32_t sum;
    {
        int arg = static_cast<int>(which);
        Reply<zonedb_checksum_ret> r(c, (xdrproc_t)xdr_zonedb_checksum_ret);
        requireCall(c->rget_zonedb_checksum_1(&arg, r.get()), kOp);
        requireStatus(r->status, kOp);
        sum = r->checksum;
    }
    kTrace.leave(kOp, "", __LINE__);
    return sum;
}

void ZIRE_ZoningAccess_4_1_Impl::GetZoneDbSize(ZIRE_ZoningCapabilitiesObject* capabilities) {
    static char const* const kOp = "GetZoneDbSize";
    kTrace.enter(kOp, "", __LINE__);
    if (capabilities == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    uint32_t word;
    int32_t max;
    {
        Reply<cfg_size_result> r(c, (xdrproc_t)xdr_cfg_size_result);
        requireCall(c->rcfg_size_1(nullptr, r.get()), kOp);
        requireStatus(r->status, kOp);
        word = static_cast<uint32_t>(r->used);
        max = r->max;
    }
    uint32_t state = word >> 24;
    if (state == kNoSemaphore) throw ZIRE_ZoningException(ZIRE_ERR_NO_SEMAPHORE, kOp);
    if (state == kInteropMode) throw ZIRE_ZoningException(ZIRE_ERR_INTEROP_MODE, kOp);
    auto used = static_cast<int32_t>(word & 0xffffffu);
    capabilities->setMaxSize(max);
    capabilities->setAvailableSize(static_cast<int32_t>(static_cast<uint32_t>(max) - static_cast<uint32_t>(used)));
    kTrace.leave(kOp, "", __LINE__);
}

char* ZIRE_ZoningAccess_4_1_Impl::GetFullZoneDbDump() {
    static char const* const kOp = "GetFullZoneDbDump";
    kTrace.enter(kOp, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    Reply<zonedb_dump_ret> r(c, (xdrproc_t)xdr_zonedb_dump_ret);
    requireCall(c->rget_zonedb_dump_1(nullptr, r.get()), kOp);
    requireStatus(r->status, kOp);
    u_int const length = r->dump.dump_len;
    auto const* data = reinterpret_cast<unsigned char const*>(r->dump.dump_val);
    if (length == 0 || data == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
    char* text = guardMemory(kOp, [&] { return textOfZoneDbStream(data, length); });
    // The data ended without an end byte (or inside an entry): no text.
    if (text == nullptr) kTrace.leave(kOp, "", __LINE__);
    return text;
}

char* ZIRE_ZoningAccess_4_1_Impl::textOfZoneDbStream(unsigned char const* data, size_t length) {
    // Each entry's text takes as many characters as the entry took bytes, and
    // the end byte becomes the NUL: the text fits in the stream's length.
    std::unique_ptr<char[]> text(new char[length + 1]);
    size_t out = 0;
    size_t at = 0;
    while (at < length) {
        unsigned char kind = data[at];
        if (kind == 5 || kind == 7) {
            text[out] = '\0';
            return text.release();
        }
        if (kind == 1 || kind == 2 || kind == 3 || kind == 4 || kind == 6 || kind == 8 || kind == 9) {
            auto const* nameEnd = static_cast<unsigned char const*>(std::memchr(data + at + 1, 0, length - at - 1));
            if (nameEnd == nullptr) break;
            size_t membersAt = static_cast<size_t>(nameEnd - data) + 1;
            auto const* membersEnd =
                static_cast<unsigned char const*>(std::memchr(data + membersAt, 0, length - membersAt));
            if (membersEnd == nullptr) break;
            size_t nameLength = static_cast<size_t>(nameEnd - data) - at - 1;
            size_t membersLength = static_cast<size_t>(membersEnd - data) - membersAt;
            text[out++] = static_cast<char>('0' + kind);
            std::memcpy(&text[out], data + at + 1, nameLength);
            out += nameLength;
            text[out++] = ':';
            std::memcpy(&text[out], data + membersAt, membersLength);
            out += membersLength;
            text[out++] = '|';
            at = static_cast<size_t>(membersEnd - data) + 1;
            continue;
        }
        ++at;  // filler
    }
    return nullptr;
}

ZIRE_ZoningCapabilitiesObject* ZIRE_ZoningAccess_4_1_Impl::GetZoningCapabilities() {
    static char const* const kOp = "GetZoningCapabilities";
    std::unique_ptr<ZIRE_ZoningCapabilitiesObject> caps(
        guardMemory(kOp, [] { return new ZIRE_ZoningCapabilitiesObject(); }));
    try {
        GetZoneDbSize(caps.get());
    } catch (ZIRE_ZoningException const& e) {
        if (e.getErrorCode() == ZIRE_ERR_ACCESS) throw;
        // The sizes stay unknown.
    }
    fillChecksums(*caps);
    return caps.release();
}

// ---------------------------------------------------------------------------
// Reads

ZoneDbText ZIRE_ZoningAccess_4_1_Impl::readZoneDbText(char const* op) {
    std::unique_ptr<char[]> text(GetFullZoneDbDump());
    // A stream without its end byte is damaged: never taken for an empty
    // database.
    if (!text) throw ZIRE_ZoningException(ZIRE_ERR_ACCESS, op);
    if (text[0] == '\0') throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, op);
    ZoneDbText db = guardMemory(op, [&] { return ZoneDbText(std::move(text)); });
    if (!db.hasFirstField()) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, op);
    return db;
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_4_1_Impl::GetZoningObjects(bool active, bool typing, bool flag) {
    static char const* const kOp = "GetZoningObjects";
    kTrace.enter(kOp, [&] {
        return std::string(" Active=") + boolText(active) + " Typing=" + boolText(typing);
    }, __LINE__);
    ZIRE_ObjectVector* result = GetZoningObjectsByType(
        active ? EnumZoningObjectType::ActiveDb : EnumZoningObjectType::DefinedDb, typing, flag);
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_4_1_Impl::GetZoningObjectsByType(EnumZoningObjectType type, bool typing, bool) {
    static char const* const kOp = "GetZoningObjectsByType";
    kTrace.enter(kOp, "", __LINE__);
    if (!isOneOf(type, {1, 3, 9, 10, 11})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    TypingTables tables;
    if (typing) tables = readTypingTables(kOp);
    ZIRE_ObjectVector* result = nullptr;
    if (type == EnumZoningObjectType::ActiveDb) {
        ActiveZoneDbText parsed = readActiveText(ZIRE_ERR_NO_CURRENT_CFG, kOp);
        result = guardMemory(kOp, [&] { return activeRecords(parsed, typing, tables); });
    } else {
        ZoneDbText db = readZoneDbText(kOp);
        result = guardMemory(kOp, [&] {
            NameSets names(db);
            Objects out(new ZIRE_ObjectVector());
            out->reserve(db.entries().size());
            for (ZoneDbEntry const& e : db.entries()) {
                if (!selects(type, e.type)) continue;
                Members members(new ZIRE_MemberVector());
                members->reserve(e.members.size());
                for (char const* m : e.members) {
                    EnumMemberType bits = memberObjectGetType(m, typing, false);
                    if (bits == EnumMemberType::Undefined)
                        bits = names.named(m);
                    else if (typing)
                        bits = tables.type(m, bits);
                    append(*members, m, bits);
                }
                append(*out, e.name, e.type, nullptr, false)->setZoningObjectMembers(members.release());
            }
            return out.release();
        });
    }
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_MemberVector* ZIRE_ZoningAccess_4_1_Impl::GetZoningObjectMembers(char const* name, EnumZoningObjectType type,
                                                                      bool active, bool typing, bool) {
    static char const* const kOp = "GetZoningObjectMembers";
    enterMemberRead(kTrace, name, type, active, typing);
    ZIRE_MemberVector* result = nullptr;
    if (active) {
        ActiveZoneDbText parsed = readActiveText(ZIRE_ERR_NOT_FOUND, kOp);
        ActiveZoneEntry const* zone = parsed.findZone(name);
        if (zone == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
        result = guardMemory(kOp, [&] {
            Members out(new ZIRE_MemberVector());
            for (char const* m : zone->members) append(*out, m, memberObjectGetType(m, typing, true));
            return out.release();
        });
    } else {
        ZoneDbText db = readZoneDbText(kOp);
        ZoneDbEntry const* entry = db.find(name);
        if (entry == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
        result = guardMemory(kOp, [&] {
            NameSets names(db);
            Members out(new ZIRE_MemberVector());
            std::unordered_set<std::string_view> taken;
            for (char const* m : entry->members) {
                if (!taken.insert(m).second) continue;
                EnumMemberType bits = memberObjectGetType(m, typing, false);
                append(*out, m, bits == EnumMemberType::Undefined ? names.named(m) : bits);
            }
            return out.release();
        });
    }
    kTrace.leave(kOp, "", __LINE__);
    return result;
}
