/*
 * Reads a switch's zone database as one dump and builds objects and member lists from it, and also
 * queries checksums and sizes. The dump is a byte stream: textOfZoneDbStream rewrites it as text,
 * zoneDbTextOf parses that, and defined member reads search the result. Object lists first try
 * ZoneDbStreamReader, which builds records while the reply arrives, and fall back to the text path
 * on the same reply. Active-database reads use readActiveText, inherited from the 2.6 class,
 * followed by activeRecords or findZone.
 */
#include "zoning/ZIRE_ZoningAccess_4_1_Impl.h"

#include <cstring>
#include <functional>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "zoning/ActiveZoneDbText.h"
#include "zoning/ZoneDbObjects.h"
#include "zoning/ZoneDbText.h"
#include "zoning/ZIRE_ZoningUtil.h"
#include "zoning/ZireCall.h"
#include "zoning/ZireTrace.h"

using namespace zire;

namespace {

ZireOpTrace const kTrace("4.1", __FILE__);

constexpr uint32_t kNoSemaphore = 255;
constexpr uint32_t kInteropMode = 102;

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
    // The word packs two things: the top byte is a state and the low 24 bits are the used size.
    // For example 0x00001000 gives state 0 and 4096 used, while 0xff000000 gives state 255 and
    // raises ZIRE_ERR_NO_SEMAPHORE before any size is stored.
    uint32_t state = word >> 24;
    if (state == kNoSemaphore) throw ZIRE_ZoningException(ZIRE_ERR_NO_SEMAPHORE, kOp);
    if (state == kInteropMode) throw ZIRE_ZoningException(ZIRE_ERR_INTEROP_MODE, kOp);
    auto used = static_cast<int32_t>(word & 0xffffffu);
    capabilities->setMaxSize(max);
    // Unsigned subtraction avoids signed overflow; with max 100 and used 300 it wraps and converts
    // back to -200, so a negative size can reach the object.
    capabilities->setAvailableSize(static_cast<int32_t>(static_cast<uint32_t>(max) - static_cast<uint32_t>(used)));
    kTrace.leave(kOp, "", __LINE__);
}

namespace {
// One name serves GetFullZoneDbDump, textOfDump and readDefinedObjects, so traces and errors of a
// dump look alike whichever path asked for it.
char const* const kDumpOp = "GetFullZoneDbDump";
}  // namespace

char* ZIRE_ZoningAccess_4_1_Impl::GetFullZoneDbDump() {
    kTrace.enter(kDumpOp, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kDumpOp);
    Reply<zonedb_dump_ret> r(c, (xdrproc_t)xdr_zonedb_dump_ret);
    requireCall(c->rget_zonedb_dump_1(nullptr, r.get()), kDumpOp);
    requireStatus(r->status, kDumpOp);
    return textOfDump(*r.get());
}

// Returns a new[] array that the caller must release with delete[], or null for a stream that
// breaks off. An empty reply is a different case and throws ZIRE_ERR_NOT_FOUND.
char* ZIRE_ZoningAccess_4_1_Impl::textOfDump(zonedb_dump_ret const& r) {
    u_int const length = r.dump.dump_len;
    auto const* data = reinterpret_cast<unsigned char const*>(r.dump.dump_val);
    if (length == 0 || data == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kDumpOp);
    char* text = guardMemory(kDumpOp, [&] { return textOfZoneDbStream(data, length); });
    // The data ended without an end byte (or inside an entry): no text.
    if (text == nullptr) kTrace.leave(kDumpOp, "", __LINE__);
    return text;
}

// An entry is a kind byte, a name, a NUL, a member text and a second NUL; a 5 or 7 where a kind is
// expected ends the stream, and bytes after it are ignored. The kind becomes a digit, the first
// NUL a colon and the second a bar. The seven bytes 2, 'z', 0, 'a', 'b', 0, 7 thus give the six
// characters "2z:ab|" and the closing NUL.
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
            // Both searches are bounded by what is left of the stream, so a kind byte in last
            // position searches zero bytes and finds nothing. A missing terminator breaks out of
            // the loop to the null return, and no partial text is handed back.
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
        // Only 0 and values above 9 get here, and they are stepped over one byte at a time.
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
        // An access error ends the call, while other zoning errors are tolerated. GetZoneDbSize
        // sets both sizes after its last check, so an error thrown there leaves neither changed,
        // and the checksums are still filled afterwards.
        if (e.getErrorCode() == ZIRE_ERR_ACCESS) throw;
        // The sizes stay unknown.
    }
    fillChecksums(*caps);
    return caps.release();
}

// ---------------------------------------------------------------------------
// Reads

ZoneDbText ZIRE_ZoningAccess_4_1_Impl::readZoneDbText(char const* op) {
    return zoneDbTextOf(std::unique_ptr<char[]>(GetFullZoneDbDump()), op);
}

ZoneDbText ZIRE_ZoningAccess_4_1_Impl::zoneDbTextOf(std::unique_ptr<char[]> text, char const* op) {
    // A stream without its end byte is damaged: never taken for an empty
    // database.
    if (!text) throw ZIRE_ZoningException(ZIRE_ERR_ACCESS, op);
    // An end byte reached before any entry gives an empty string: a complete stream with nothing
    // in it, reported as not found.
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
    // The tables must be complete before the database is read: for the defined database, the
    // lambda below types members while the dump is still arriving.
    if (typing) tables = readTypingTables(kOp);
    ZIRE_ObjectVector* result = nullptr;
    if (type == EnumZoningObjectType::ActiveDb) {
        ActiveZoneDbText parsed = readActiveText(ZIRE_ERR_NO_CURRENT_CFG, kOp);
        result = guardMemory(kOp, [&] { return activeRecords(parsed, typing, tables); });
    } else {
        MemberKind const kind = [&](char const* m) {
            EnumMemberType const bits = memberObjectGetType(m, typing, false);
            return bits != EnumMemberType::Undefined && typing ? tables.type(m, bits) : bits;
        };
        result = readDefinedObjects(type, kind, kOp);
    }
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_4_1_Impl::readDefinedObjects(EnumZoningObjectType type, MemberKind const& kind,
                                                                  char const* op) {
    // The objects are made from the stream while it still arrives; a stream
    // the reader leaves is read as a whole, as GetFullZoneDbDump reads it.
    kTrace.enter(kDumpOp, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kDumpOp);
    ZoneDbStreamReader reader(type, kind);
    Reply<zonedb_dump_ret> r(c, (xdrproc_t)xdr_zonedb_dump_ret);
    requireCall(c->rget_zonedb_dump_visited(r.get(), reader), kDumpOp);
    requireStatus(r->status, kDumpOp);
    // A null from finish means the reader gave up; the bytes held in the same reply are then
    // converted, so the switch is not asked for the dump twice.
    if (ZIRE_ObjectVector* read = guardMemory(op, [&] { return reader.finish(r->dump.dump_len); })) return read;
    ZoneDbText db = zoneDbTextOf(std::unique_ptr<char[]>(textOfDump(*r.get())), op);
    return guardMemory(op, [&] { return zoningObjectsOf(db, type, kind); });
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
            // Here typing reaches the traces alone: no name-server table is read, so a WWN member
            // keeps its Untyped bit, unlike in the 2.6 version.
            for (char const* m : zone->members) append(*out, m, memberObjectGetType(m, typing, true));
            return out.release();
        });
    } else {
        ZoneDbText db = readZoneDbText(kOp);
        ZoneDbEntry const* entry = db.find(name);
        if (entry == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
        result = guardMemory(kOp, [&] {
            // Members whose text alone gives Undefined are looked up among the names of the
            // database's own entries, which is why the whole database is needed to read one
            // object.
            NameSets names(db.entries());
            Members out(new ZIRE_MemberVector());
            std::unordered_set<std::string_view> taken;
            for (char const* m : entry->members) {
                // The first occurrence wins and the order is kept: members a, b, a give a, b.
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
