/*
 * Answers zoning queries over the connection's RPC calls: object types, default zoning, the
 * members of one object and whole lists of objects. Public operations trace their entry and throw
 * ZIRE_ZoningException on refused arguments or failed calls. Active-database reads go through
 * readActiveText, which fetches and splits the dump, then through findZone or activeRecords;
 * GetZoningObjects and GetZoningObjectMembers take the defined database from name lists. Members
 * are classified by their text first, and when typing applies, a TypingTables filled once per read
 * turns Untyped bits into Port, Node or Unknown. That table is a local value, so it is not cached
 * between calls.
 */
#include "zoning/ZIRE_ZoningAccess_2_6_Impl.h"

#include <cstdio>
#include <cstring>

#include "zoning/ActiveZoneDbText.h"
#include "zoning/ZIRE_ZoningUtil.h"
#include "zoning/ZireCall.h"
#include "zoning/ZireTrace.h"

using namespace zire;

namespace {

ZireOpTrace const kTrace("2.6", __FILE__);

// Eight two-digit groups and seven colons make 23 characters, so with the NUL the buffer is
// exactly full. The lower-case form matters, because TypingTables::type compares member text with
// these strings character by character.
std::string wwnText(unsigned char const* b) {
    char text[24];
    std::snprintf(text, sizeof text, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5],
                  b[6], b[7]);
    return text;
}

// One default zoning request (procedure 40, command 2053 or 2054): the value
// the switch answers. Code 8 without an answer, the translated code for a
// status other than 0.
int32_t defaultZoningCall(Fabric_Connection_Impl_RPC* c, ms_cmd_code code, unsigned char const* wwn, int32_t value,
                          char const* op) {
    ms_req_arg q;
    // Clearing the request first is what gives a null wwn its zero bytes, and it leaves no stray
    // stack contents in fields not assigned below.
    std::memset(&q, 0, sizeof q);
    q.code = code;
    if (wwn != nullptr) std::memcpy(q.ms_req_arg_u.dzb.wwn, wwn, 8);
    q.ms_req_arg_u.dzb.setting = value;
    Reply<ms_result> r(c, (xdrproc_t)xdr_ms_result);
    requireCall(c->rmgmt_svr_request_1(&q, r.get()), op);
    requireStatus(r->status, op);
    return r->resp.ms_resp_res_u.dzb.setting;
}

}  // namespace

// ---------------------------------------------------------------------------
// Object type and default zoning

EnumZoningObjectType ZIRE_ZoningAccess_2_6_Impl::ZoningObjectGetType(char const* name, bool active) {
    static char const* const kOp = "ZoningObjectGetType";
    // The null check has to come before the trace, because the trace lambda builds a std::string
    // from name.
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] {
        return std::string("ZoningObjectName=") + name + " Active=" + boolText(active);
    }, __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    EnumZoningObjectType type;
    {
        Reply<zobj_type_ret> r(c, (xdrproc_t)xdr_zobj_type_ret);
        char* arg = const_cast<char*>(name);
        requireCall(active ? c->rgroup_active_type_1(&arg, r.get()) : c->rgroup_type_1(&arg, r.get()), kOp);
        requireStatus(r->status, kOp);
        type = static_cast<EnumZoningObjectType>(r->type);
    }
    kTrace.leave(kOp, [&] { return "ZoningObjectType=" + typeText(type); }, __LINE__);
    return type;
}

EnumDefaultZoningBehavior ZIRE_ZoningAccess_2_6_Impl::GetDefaultZoningBehavior(unsigned char const* switchWWN) {
    static char const* const kOp = "GetDefaultZoningBehavior";
    kTrace.enter(kOp, "", __LINE__);
    int32_t value = defaultZoningCall(rpcOf(*this, kOp), MS_GET_DEFAULT_ZONING, switchWWN, 0, kOp);
    kTrace.leave(kOp, "", __LINE__);
    return static_cast<EnumDefaultZoningBehavior>(value);
}

void ZIRE_ZoningAccess_2_6_Impl::SetDefaultZoningBehavior(unsigned char const* switchWWN,
                                                          EnumDefaultZoningBehavior behavior) {
    static char const* const kOp = "SetDefaultZoningBehavior";
    kTrace.enter(kOp, "", __LINE__);
    int32_t value = static_cast<int32_t>(behavior);
    // The range check sits after the entry trace and before rpcOf, so a refused value such as 2 is
    // traced yet no request is made.
    if (value != 0 && value != 1) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    defaultZoningCall(rpcOf(*this, kOp), MS_SET_DEFAULT_ZONING, switchWWN, value, kOp);
    kTrace.leave(kOp, "", __LINE__);
}

// ---------------------------------------------------------------------------
// Member classification and typing

EnumMemberType ZIRE_ZoningAccess_2_6_Impl::memberObjectGetType(char const* memberName, bool typing, bool active) {
    static char const* const kOp = "memberObjectGetType";
    if (memberName == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] {
        return std::string("MemberName=") + memberName + " Typing=" + boolText(typing) + " Active=" + boolText(active);
    }, __LINE__);
    EnumMemberType bits = guardMemory(kOp, [&] {
        unsigned char wwn[8];
        return classifyMember(memberName, wwn);
    });
    kTrace.leave(kOp, [&] { return std::to_string(static_cast<uint32_t>(bits)); }, __LINE__);
    return bits;
}

// Members without the Untyped bit pass through; otherwise that bit is removed and exactly one of
// Port, Node or Unknown takes its place. Ports are tried first, so a name present in both sets
// becomes Port. The comparison is on exact text, so a WWN written with the letters A to F in upper
// case matches nothing and gives Unknown. The transparent comparator of the sets lets a
// string_view be looked up without building a std::string.
EnumMemberType ZIRE_ZoningAccess_2_6_Impl::TypingTables::type(char const* member, EnumMemberType bits) const {
    if (!hasMemberBits(bits, EnumMemberType::Untyped)) return bits;
    bits = withoutMemberBits(bits, EnumMemberType::Untyped);
    std::string_view const text(member);
    if (ports.count(text) != 0) return bits | EnumMemberType::Port;
    if (nodes.count(text) != 0) return bits | EnumMemberType::Node;
    return bits | EnumMemberType::Unknown;
}

ZIRE_ZoningAccess_2_6_Impl::TypingTables ZIRE_ZoningAccess_2_6_Impl::readTypingTables(char const* op) {
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, op);
    TypingTables tables;
    ns_req_arg q;
    std::memset(&q, 0, sizeof q);
    q.cmd = NS_GET_ALL_ENTRIES;
    Reply<ns_result> r(c, (xdrproc_t)xdr_ns_result);
    requireCall(c->ns_svr_request_1(&q, r.get()), op);
    // A refused table read is not an error: the tables go back empty, and every Untyped member
    // then ends as Unknown. The cmd test also guards the union below, whose all_entries arm is
    // valid only for this command.
    if (r->status != 0 || r->resp.cmd != NS_GET_ALL_ENTRIES) return tables;
    // Only the entries that arrived are read: the reply's own array.
    auto const& all = r->resp.ns_resp_res_u.all_entries;
    guardMemory(op, [&] {
        for (u_int i = 0; all.all_entries_val != nullptr && i < all.all_entries_len; ++i) {
            tables.ports.insert(wwnText(all.all_entries_val[i].wwn1));
            tables.nodes.insert(wwnText(all.all_entries_val[i].wwn2));
        }
    });
    return tables;
}

// ---------------------------------------------------------------------------
// The active database

ActiveZoneDbText ZIRE_ZoningAccess_2_6_Impl::readActiveText(int emptyCode, char const* op) {
    // The unique_ptr takes over the dump and releases it with delete[], also when a check below
    // throws. Callers choose emptyCode to fit their question: the object reads pass
    // ZIRE_ERR_NO_CURRENT_CFG, the member reads ZIRE_ERR_NOT_FOUND.
    std::unique_ptr<char[]> text(GetActiveZoneDbDump());
    if (!text || text[0] == '\0') throw ZIRE_ZoningException(emptyCode, op);
    ActiveZoneDbText parsed = guardMemory(op, [&] { return ActiveZoneDbText(std::move(text), true); });
    if (!parsed.hasFirstField()) throw ZIRE_ZoningException(emptyCode, op);
    if (parsed.notPrimary()) throw ZIRE_ZoningException(ZIRE_ERR_NOT_PRIMARY_FCS, op);
    return parsed;
}

// Builds a flat list whose first record also names the rest: with two zones, out holds three
// records and the zone set's member list holds two names. The zone type is converted for that list
// because members carry EnumMemberType while records carry EnumZoningObjectType. The caller owns
// the returned vector.
ZIRE_ObjectVector* ZIRE_ZoningAccess_2_6_Impl::activeRecords(ActiveZoneDbText const& parsed, bool typing,
                                                            TypingTables const& tables) {
    Objects out(new ZIRE_ObjectVector());
    ZIRE_ZoningObject* set = append(*out, parsed.zoneSetName(), EnumZoningObjectType::ZoneSet, nullptr, true);
    set->setZoningObjectMembers(new ZIRE_MemberVector());
    set->getZoningObjectMembers()->reserve(parsed.zones().size());
    out->reserve(parsed.zones().size() + 1);
    for (ActiveZoneEntry const& z : parsed.zones()) {
        append(*set->getZoningObjectMembers(), z.name, ZIRE_ZoningUtil::ConvertZireZoneTypeToZireMemberType(z.type));
        Members members(new ZIRE_MemberVector());
        members->reserve(z.members.size());
        for (char const* m : z.members) {
            EnumMemberType bits = memberObjectGetType(m, typing, false);
            // Without typing the tables were never read, and a lookup in them would turn each WWN
            // into Unknown; keeping the bits leaves it Untyped.
            append(*members, m, typing ? tables.type(m, bits) : bits);
        }
        ZIRE_ZoningObject* zone = append(*out, z.name, z.type, nullptr, true);
        // Ownership moves only once the zone record exists, so an exception thrown earlier still
        // frees the member vector.
        zone->setZoningObjectMembers(members.release());
    }
    return out.release();
}

// ---------------------------------------------------------------------------
// Reads

void ZIRE_ZoningAccess_2_6_Impl::enterMemberRead(ZireOpTrace const& trace, char const* name, EnumZoningObjectType type,
                                                 bool active, bool typing) {
    // The operation name is fixed to the method this check opens, while the trace object is a
    // parameter so that the 4.1 class reports under its own tag.
    static char const* const kOp = "GetZoningObjectMembers";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    trace.enter(kOp, [&] {
        return std::string("ZoningObjectName=") + name + " ZoningObjectType=" + ZIRE_ZoningUtil::enumToString(type) +
               " Active=" + boolText(active) + " Typing=" + boolText(typing);
    }, __LINE__);
    if (!isOneOf(type, {1, 2, 3, 4, 6, 7})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    // An alias or zone set is refused here without a switch call, so later active lookups can
    // search the zones alone.
    if (active && (type == EnumZoningObjectType::ZoneAlias || type == EnumZoningObjectType::ZoneSet))
        throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
}

ZIRE_MemberVector* ZIRE_ZoningAccess_2_6_Impl::GetZoningObjectMembers(char const* name, EnumZoningObjectType type,
                                                                      bool active, bool typing, bool) {
    static char const* const kOp = "GetZoningObjectMembers";
    enterMemberRead(kTrace, name, type, active, typing);
    // Only zones and aliases are typed against the name server.
    bool typed = typing && isOneOf(type, {2, 3, 4, 6});
    TypingTables tables;
    // The table is read before the object is looked up, so a failed name-server call ends the read
    // first. One read serves all members of the object.
    if (typed) tables = readTypingTables(kOp);
    ZIRE_MemberVector* result = guardMemory(kOp, [&] {
        Members out(new ZIRE_MemberVector());
        if (active) {
            ActiveZoneDbText parsed = readActiveText(ZIRE_ERR_NOT_FOUND, kOp);
            ActiveZoneEntry const* zone = parsed.findZone(name);
            if (zone == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
            for (char const* m : zone->members) {
                EnumMemberType bits = memberObjectGetType(m, typing, false);
                append(*out, m, typing ? tables.type(m, bits) : bits);
            }
            return out.release();
        }
        NameList names = memberNames(rpcOf(*this, kOp), type, name, kOp);
        for (char const* m : *names) {
            EnumMemberType bits = memberObjectGetType(m, typing, false);
            // Here typed decides, not typing: for a zone set the tables were not read, so its
            // members must keep their own bits.
            append(*out, m, typed ? tables.type(m, bits) : bits);
        }
        return out.release();
    });
    if (!active) kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_6_Impl::GetZoningObjects(bool active, bool typing, bool) {
    static char const* const kOp = "GetZoningObjects";
    kTrace.enter(kOp, [&] {
        return std::string(" Active=") + boolText(active) + " Typing=" + boolText(typing);
    }, __LINE__);
    ZIRE_ObjectVector* result = nullptr;
    if (active) {
        ActiveZoneDbText parsed = readActiveText(ZIRE_ERR_NO_CURRENT_CFG, kOp);
        // The active text is fetched first, so with no active configuration the name server is not
        // asked at all.
        TypingTables tables;
        if (typing) tables = readTypingTables(kOp);
        result = guardMemory(kOp, [&] { return activeRecords(parsed, typing, tables); });
    } else {
        result = guardMemory(kOp, [&] {
            // Aliases, standard zones, QL zones, FA zones, zone sets; a kind
            // the switch has nothing of is passed over, any other failure
            // fails the read.
            Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
            Objects out(new ZIRE_ObjectVector());
            for (int t : {3, 2, 4, 6, 1}) {
                auto kind = static_cast<EnumZoningObjectType>(t);
                NameList names = kindNames(c, kind, kOp);
                // A null list stands for a kind that was passed over, so it must be tested before
                // the loop dereferences it.
                if (names)
                    for (char const* n : *names) append(*out, n, kind, nullptr, false);
            }
            // If all five kinds yield nothing, the read counts as not found, so a caller never
            // receives an empty vector from this branch.
            if (out->empty()) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
            return out.release();
        });
    }
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_6_Impl::GetZoningObjectsByType(EnumZoningObjectType type, bool typing,
                                                                      bool flag) {
    static char const* const kOp = "GetZoningObjectsByType";
    kTrace.enter(kOp, "", __LINE__);
    if (!isOneOf(type, {1, 3, 9, 10, 11})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    ZIRE_ObjectVector* result = nullptr;
    if (type == EnumZoningObjectType::ActiveDb) {
        ActiveZoneDbText parsed = readActiveText(ZIRE_ERR_NO_CURRENT_CFG, kOp);
        TypingTables tables;
        if (typing) tables = readTypingTables(kOp);
        result = guardMemory(kOp, [&] { return activeRecords(parsed, typing, tables); });
    } else {
        result = definedObjectsByType(type, typing, flag, kOp);
    }
    kTrace.leave(kOp, "", __LINE__);
    return result;
}
