/*
 * Carries out zoning requests by remote procedure call on the session's connection and turns the
 * replies into caller-owned name, member and object lists. Transaction steps, activation and
 * validation are single calls whose reply status decides between return and exception. Reads of
 * the defined database ask the switch kind by kind, while reads of the active database mostly
 * fetch one text, check it and parse it into zones. The larger listings are built from the smaller
 * ones, so an error code chosen in a small one decides whether a large one skips a kind or fails.
 * No zoning data is kept between calls.
 */
#include "zoning/ZIRE_ZoningAccess_2_3_Impl.h"

#include <cstring>
#include <string_view>
#include <unordered_set>

#include "zoning/ActiveZoneDbText.h"
#include "zoning/ZIRE_ZoningUtil.h"
#include "zoning/ZireCall.h"
#include "zoning/ZireTrace.h"

using namespace zire;

namespace {

ZireOpTrace const kTrace("2.3", __FILE__);

// The zoning information query (procedure 28) of the transaction state, and
// its values; a switch that does not know the query answers none of them.
constexpr int kTransactionStateQuery = 5;
constexpr int32_t kHeldByCaller = 1;
constexpr int32_t kNoneOpen = 2;
constexpr int32_t kHeldByAnother = 3;

// A transaction step: a procedure without argument or time-out change.
template <class Proc>
void transactionStep(ZIRE_ZoningAccess_Ifc const& access, char const* op, Proc proc) {
    // The leave trace comes last, so a step that raises shows an enter line with no matching
    // leave. The other operations here trace in the same way.
    kTrace.enter(op, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(access, op);
    // The procedure arrives as a pointer to a member function, which lets start and rollback share
    // this body. Commit cannot use it, because it also needs the long time-out and an error code
    // of its own.
    statusCall(c, op, [&](rapi_res* r) { return (c->*proc)(nullptr, r); });
    kTrace.leave(op, "", __LINE__);
}

// A text of a switch reply as a name: an empty text names nothing.
char const* nameOrNull(char const* text) { return text != nullptr && text[0] != '\0' ? text : nullptr; }

// The active text read into its parts: no first field raises 'emptyCode',
// the not-primary marker 14.
ActiveZoneDbText parseActive(std::unique_ptr<char[]> text, int emptyCode, char const* op) {
    // The parser takes over the text, so a caller that still needs the characters must pass a
    // copy, as GetZoneDbChecksum does.
    ActiveZoneDbText parsed(std::move(text));
    // Emptiness is tested before the not-primary marker, and its code comes from the caller
    // because the operations report it differently: a member lookup passes "not found", the object
    // listings and the checksum pass "no current configuration".
    if (!parsed.hasFirstField()) throw ZIRE_ZoningException(emptyCode, op);
    if (parsed.notPrimary()) throw ZIRE_ZoningException(ZIRE_ERR_NOT_PRIMARY_FCS, op);
    return parsed;
}

// Moves every record of 'from' to the end of 'to'.
void moveAll(ZIRE_ObjectVector& to, ZIRE_ObjectVector& from) {
    // Hands over ownership one record at a time. A slot is cleared only after push_back has
    // succeeded, so a failed push leaves the record with 'from', and a finished move leaves 'from'
    // holding nulls instead of second owners.
    for (ZIRE_ZoningObject*& o : from) {
        to.push_back(o);
        o = nullptr;
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Activation, transactions and validation

void ZIRE_ZoningAccess_2_3_Impl::ZoneSetActivate(char const* name) {
    static char const* const kOp = "ZoneSetActivate";
    // The null check must stay ahead of the trace, whose text is built from the name.
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] { return std::string("ZoningObjectName=") + name; }, __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    // The procedure takes the address of a char pointer, hence the local variable. It has to
    // outlive the nested lambdas, which capture it by reference.
    char* arg = const_cast<char*>(name);
    // The outer lambda gives statusCall the reply to fill and the inner one lets longCall run the
    // request under its lock and longer time-out. The last argument replaces the general code for
    // status -1.
    statusCall(
        c, kOp, [&](rapi_res* r) { return longCall(c, [&] { return c->rcfg_enable_1(&arg, r); }); },
        ZIRE_ERR_ACTIVATE_FAILED);
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_2_3_Impl::TransactionStart() {
    transactionStep(*this, "TransactionStart", &Fabric_Connection_Impl_RPC::rgroup_trans_start_1);
}

void ZIRE_ZoningAccess_2_3_Impl::TransactionRollback() {
    transactionStep(*this, "TransactionRollback", &Fabric_Connection_Impl_RPC::rgroup_trans_end_1);
}

void ZIRE_ZoningAccess_2_3_Impl::TransactionCommit() {
    static char const* const kOp = "TransactionCommit";
    kTrace.enter(kOp, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    // Built like the activation: the commit runs inside longCall, and status -1 becomes the commit
    // error instead of a general one.
    statusCall(
        c, kOp, [&](rapi_res* r) { return longCall(c, [&] { return c->rgroup_trans_commit_1(nullptr, r); }); },
        ZIRE_ERR_COMMIT);
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_2_3_Impl::TransactionGetStatus() {
    static char const* const kOp = "TransactionGetStatus";
    kTrace.enter(kOp, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    // The state is copied into a local so that the reply can end with the inner block, before the
    // value is judged.
    int32_t state = 0;
    {
        zone_info_req q{kTransactionStateQuery, 0, const_cast<char*>("")};
        Reply<zone_info_rep> r(c, (xdrproc_t)xdr_zone_info_rep);
        // The call result is checked before the status, because the reply fields mean something
        // only once the switch has answered.
        requireCall(c->rzone_info_1(&q, r.get()), kOp);
        requireStatus(r->status, kOp);
        state = r->value;
    }
    // The outcome is reported by returning or raising, not by a value. State 1 returns normally, 2
    // and 3 raise their own codes, and a number outside these three, for example 0, ends in "not
    // supported".
    switch (state) {
    case kHeldByCaller: break;
    case kNoneOpen: throw ZIRE_ZoningException(ZIRE_ERR_NO_TRANSACTION, kOp);
    case kHeldByAnother: throw ZIRE_ZoningException(ZIRE_ERR_TRANSACTION_IN_PROGRESS, kOp);
    default: throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, kOp);
    }
    kTrace.leave(kOp, "", __LINE__);
}

ZIRE_ZoningValidationObject* ZIRE_ZoningAccess_2_3_Impl::DefinedDbValidate() {
    static char const* const kOp = "DefinedDbValidate";
    kTrace.enter(kOp, "", __LINE__);
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
    Reply<zobj_validate_ret> r(c, (xdrproc_t)xdr_zobj_validate_ret);
    requireCall(c->rgroup_trans_validate_1(nullptr, r.get()), kOp);
    ZIRE_ZoningValidationObject* result = nullptr;
    // This status has to be picked out before requireStatus sees it, since there it would be
    // raised like other failures. Here it is a successful answer saying that the database is
    // faulty. Empty report texts are passed on as null, so the record can tell "not named" from a
    // name.
    if (r->status == -10116) {
        result = guardMemory(kOp, [&] {
            return new ZIRE_ZoningValidationObject(EnumValidationStatus::Failed, nameOrNull(r->report1),
                                                   nameOrNull(r->report2), nameOrNull(r->report3));
        });
    } else {
        // Any other failure is the switch's, not a finding about the database.
        requireStatus(r->status, kOp);
        result = guardMemory(kOp, [] { return new ZIRE_ZoningValidationObject(); });
    }
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

// ---------------------------------------------------------------------------
// The active zone database text, its checksum and the capabilities

char* ZIRE_ZoningAccess_2_3_Impl::fetchActiveText(char const* op) {
    Fabric_Connection_Impl_RPC* c = rpcOf(*this, op);
    Reply<EnCfg_Name_ret> r(c, (xdrproc_t)xdr_EnCfg_Name_ret);
    requireCall(c->rgetcurrent_cfg_cont_1(nullptr, r.get()), op);
    requireStatus(r->status, op);
    // The text is copied because the reply structure ends with this function. A missing text
    // becomes an empty one, so callers can read the first character without a null check.
    return guardMemory(op, [&] { return ZIRE_ZoningUtil::copyText(r->name != nullptr ? r->name : ""); });
}

char* ZIRE_ZoningAccess_2_3_Impl::GetActiveZoneDbDump() {
    static char const* const kOp = "GetActiveZoneDbDump";
    kTrace.enter(kOp, "", __LINE__);
    // This operation is virtual and the listings below fetch their text through it, so an override
    // in a later generation changes their input too. The checksum calls fetchActiveText directly
    // and is not affected. The text is returned unparsed, so an empty one is not an error here.
    char* text = fetchActiveText(kOp);
    kTrace.leave(kOp, "", __LINE__);
    return text;
}

uint32_t ZIRE_ZoningAccess_2_3_Impl::checksumOf(char const* text) {
    uint32_t sum = 0;
    // A null text sums to 0, the same as an empty one.
    if (text == nullptr) return sum;
    // The weight is the position counted from 1, so swapping two different characters changes the
    // sum: "ab" gives 1*97 + 2*98 = 293, "ba" gives 1*98 + 2*97 = 292. A byte of 0xFF counts as
    // -1, so alone it gives 4294967295. The signed char cast keeps this the same on platforms
    // where plain char is unsigned.
    for (uint32_t i = 0; text[i] != '\0'; ++i)
        sum += (i + 1) * static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(text[i])));
    return sum;
}

uint32_t ZIRE_ZoningAccess_2_3_Impl::GetZoneDbChecksum(EnumZoneDbType which) {
    static char const* const kOp = "GetZoneDbChecksum";
    kTrace.enter(kOp, [&] { return "ZoneDbType=" + std::to_string(static_cast<int>(which)); }, __LINE__);
    if (which != EnumZoneDbType::DefinedDb && which != EnumZoneDbType::ActiveDb)
        throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    // An unknown type has already been refused as a bad argument, so this code tells the caller
    // that the request is valid but cannot be met. fillChecksums relies on getting an exception
    // here to mark the defined checksum as not valid.
    if (which == EnumZoneDbType::DefinedDb) throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, kOp);
    // The parse that follows serves only its checks: an empty text or a not-primary switch raises
    // before anything is summed, and the parsed result is dropped.
    std::unique_ptr<char[]> text(fetchActiveText(kOp));
    // Read from a copy: the text itself is summed.
    guardMemory(kOp, [&] { parseActive(zire::ownedText(text.get()), ZIRE_ERR_NO_CURRENT_CFG, kOp); });
    uint32_t sum = checksumOf(text.get());
    kTrace.leave(kOp, "", __LINE__);
    return sum;
}

ZIRE_ZoningCapabilitiesObject* ZIRE_ZoningAccess_2_3_Impl::GetZoningCapabilities() {
    static char const* const kOp = "GetZoningCapabilities";
    std::unique_ptr<ZIRE_ZoningCapabilitiesObject> caps(
        guardMemory(kOp, [] { return new ZIRE_ZoningCapabilitiesObject(); }));
    // The record stays in its holder during the switch calls, so it is freed when fillChecksums
    // raises.
    fillChecksums(*caps);
    return caps.release();
}

void ZIRE_ZoningAccess_2_3_Impl::fillChecksums(ZIRE_ZoningCapabilitiesObject& caps) {
    // A checksum that cannot be had is not valid; an active database that
    // has no zone set gives a valid 0. A failed switch call fails the whole.
    auto checksum = [&](EnumZoneDbType which) {
        // The first field is the valid flag, the second the value. The record starts as valid with
        // 0 and keeps that flag only if the call below returns.
        zire_checksum sum{1, 0};
        try {
            // The call is virtual, so a generation that can checksum the defined database gets its
            // value in here by overriding GetZoneDbChecksum alone. At this level the defined
            // request always raises "not supported" and ends as {0, 0}.
            sum.value = GetZoneDbChecksum(which);
        } catch (ZIRE_ZoningException const& e) {
            // An access failure says nothing about the checksum itself, so it is passed on. An
            // active request that finds no configuration ends as {1, 0}, and one refused by a
            // non-primary switch as {0, 0}.
            if (e.getErrorCode() == ZIRE_ERR_ACCESS) throw;
            bool emptyActive = which == EnumZoneDbType::ActiveDb && e.getErrorCode() == ZIRE_ERR_NO_CURRENT_CFG;
            sum = zire_checksum{static_cast<uint8_t>(emptyActive ? 1 : 0), 0};
        }
        return sum;
    };
    zire_checksum defined = checksum(EnumZoneDbType::DefinedDb);
    caps.setDefinedChecksum(&defined);
    zire_checksum active = checksum(EnumZoneDbType::ActiveDb);
    caps.setActiveChecksum(&active);
}

// ---------------------------------------------------------------------------
// Listings

ZIRE_NameVector* ZIRE_ZoningAccess_2_3_Impl::GetZoningObjectNames(EnumZoningObjectType type, bool active) {
    static char const* const kOp = "GetAllZoningObjectNames";
    static char const* const kLabel = "GetZoningObjectNames";
    kTrace.enter(kLabel, [&] {
        return "ZoningObjectType=" + typeText(type) + " Active=" + boolText(active);
    }, __LINE__);
    if (!isOneOf(type, {1, 2, 3, 4, 6, 8})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    // Answered without a switch call, and it leaves only zone sets and "all" as active requests
    // once the zone kinds have been handled below.
    if (active && type == EnumZoningObjectType::ZoneAlias) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
    ZIRE_NameVector* result = guardMemory(kOp, [&]() -> ZIRE_NameVector* {
        Names out(new ZIRE_NameVector());
        if (active && isOneOf(type, {2, 4, 6})) {
            // The zones of that kind in the active database, each once; none
            // (or no active database): no list.
            std::unique_ptr<char[]> text(GetActiveZoneDbDump());
            ActiveZoneDbText parsed(std::move(text));
            // The checks of parseActive are not used here, because an empty text must lead to a
            // null result and not to an exception. Only the not-primary marker raises.
            if (parsed.notPrimary()) throw ZIRE_ZoningException(ZIRE_ERR_NOT_PRIMARY_FCS, kOp);
            std::unordered_set<std::string> seen;
            // The kind is compared first, so a name is recorded as seen only for the wanted kind.
            // Names keep the order of their first appearance: a, b, a gives a, b.
            for (ActiveZoneEntry const& z : parsed.zones())
                if (z.type == type && seen.insert(z.name).second) appendName(*out, z.name);
            if (out->empty()) return nullptr;
            return out.release();
        }
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        // The order of these branches matters. The first takes a single defined kind, so the zone
        // set branch is reached only for the active database, and the last two are the "all"
        // requests. A defined kind without names gives a null list, whereas a missing effective
        // zone set raises.
        if (type != EnumZoningObjectType::All && !active) {
            if (!appendDefinedNames(c, type, *out, kOp)) return nullptr;
        } else if (type == EnumZoningObjectType::ZoneSet) {
            std::string cfg = effectiveConfigName(c, kOp);
            if (cfg.empty()) throw ZIRE_ZoningException(ZIRE_ERR_NO_CURRENT_CFG, kOp);
            appendName(*out, cfg.c_str());
        } else if (active) {
            appendActiveNamesOfEveryKind(c, *out, kOp);
        } else {
            appendEveryDefinedName(c, *out, kOp);
        }
        // Only an "all" request turns an empty list into "not found"; callers asking for one kind
        // must be ready for null.
        if (type == EnumZoningObjectType::All && out->empty()) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
        return out.release();
    });
    kTrace.leave(kLabel, "", __LINE__);
    return result;
}

ZIRE_MemberVector* ZIRE_ZoningAccess_2_3_Impl::GetZoningObjectMembers(char const* name, EnumZoningObjectType type,
                                                                      bool active, bool typing, bool) {
    static char const* const kOp = "GetZoningObjectMembers";
    if (name == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, [&] {
        return std::string("ZoningObjectName=") + name + " ZoningObjectType=" + typeText(type) +
               " Active=" + boolText(active) + " Typing=" + boolText(typing);
    }, __LINE__);
    if (!isOneOf(type, {1, 2, 3, 4, 6, 7})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    // The active side is searched among zones only, so aliases and zone sets are refused before a
    // transfer is made.
    if (active && (type == EnumZoningObjectType::ZoneAlias || type == EnumZoningObjectType::ZoneSet))
        throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
    ZIRE_MemberVector* result = guardMemory(kOp, [&] {
        Members out(new ZIRE_MemberVector());
        if (!active) {
            NameList names = memberNames(rpcOf(*this, kOp), type, name, kOp);
            // Each name is classified on its own as it is appended. With typing on, a WWN is
            // looked up in the name server, so a long member list can cost many requests.
            for (char const* m : *names) append(*out, m, memberObjectGetType(m, typing, false));
            return out.release();
        }
        std::unique_ptr<char[]> text(GetActiveZoneDbDump());
        ActiveZoneDbText parsed = parseActive(std::move(text), ZIRE_ERR_NOT_FOUND, kOp);
        // The entry belongs to 'parsed', which therefore has to stay in scope until the members
        // have been appended.
        ActiveZoneEntry const* zone = parsed.findZone(name);
        if (zone == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_NOT_IN_ACTIVE, kOp);
        for (char const* m : zone->members) append(*out, m, memberObjectGetType(m, typing, true));
        return out.release();
    });
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_3_Impl::GetZoningObjects(EnumZoningObjectType type, bool active, bool typing) {
    static char const* const kOp = "GetZoningObjects";
    enterObjectsByType(type, active, typing, "GetZoningObjects Version 2.3", __FILE__, __LINE__);
    ZIRE_ObjectVector* result = guardMemory(kOp, [&] {
        Objects out(new ZIRE_ObjectVector());
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
        if (!active) {
            appendDefinedObjects(c, type, *out, kOp);
            return out.release();
        }
        // The effective zone set is asked for first, so a switch without one is reported before
        // the larger text is fetched.
        std::string cfg = effectiveConfigName(c, kOp);
        if (cfg.empty()) throw ZIRE_ZoningException(ZIRE_ERR_NO_CURRENT_CFG, kOp);
        bool all = type == EnumZoningObjectType::All;
        if (all || type == EnumZoningObjectType::ZoneSet)
            append(*out, cfg.c_str(), EnumZoningObjectType::ZoneSet, nullptr, true);
        // A request for the zone set alone is complete here and saves the transfer of the active
        // text.
        if (type == EnumZoningObjectType::ZoneSet) return out.release();
        std::unique_ptr<char[]> text(GetActiveZoneDbDump());
        ActiveZoneDbText parsed = parseActive(std::move(text), ZIRE_ERR_NO_CURRENT_CFG, kOp);
        for (ActiveZoneEntry const& z : parsed.zones()) {
            // The kind comes from ZoningObjectGetType and not from the parsed entry, at the cost
            // of a further lookup per zone. When no zone has the wanted kind, the result is an
            // empty list, neither null nor an exception.
            EnumZoningObjectType t = ZoningObjectGetType(z.name, true);
            if (all || t == type) append(*out, z.name, t, nullptr, true);
        }
        return out.release();
    });
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_3_Impl::activeDatabase(bool typing, bool classifyActive, char const* op) {
    std::unique_ptr<char[]> text(GetActiveZoneDbDump());
    return guardMemory(op, [&] {
        if (text[0] == '\0') throw ZIRE_ZoningException(ZIRE_ERR_NO_CURRENT_CFG, op);
        ActiveZoneDbText parsed = parseActive(std::move(text), ZIRE_ERR_NO_CURRENT_CFG, op);
        Objects out(new ZIRE_ObjectVector());
        // The list holds pointers to records, so 'set' stays usable while later appends make the
        // list grow.
        ZIRE_ZoningObject* set = append(*out, parsed.zoneSetName(), EnumZoningObjectType::ZoneSet, nullptr, true);
        // The zone set gets an empty member list at once, because the loop fills it one zone at a
        // time. Zone set "c" with zones "x" and "y" gives three records: c with members x and y,
        // then x, then y.
        set->setZoningObjectMembers(new ZIRE_MemberVector());
        for (ActiveZoneEntry const& z : parsed.zones()) {
            append(*set->getZoningObjectMembers(), z.name,
                   ZIRE_ZoningUtil::ConvertZireZoneTypeToZireMemberType(z.type));
            Members members(new ZIRE_MemberVector());
            // The members are collected in their own holder before the zone record exists, so a
            // failed lookup frees them and leaves no half-filled zone. 'classifyActive' is only
            // handed on as the lookup's active flag.
            for (char const* m : z.members) append(*members, m, memberObjectGetType(m, typing, classifyActive));
            ZIRE_ZoningObject* zone = append(*out, z.name, z.type, nullptr, true);
            zone->setZoningObjectMembers(members.release());
        }
        return out.release();
    });
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_3_Impl::GetZoningObjects(bool active, bool typing, bool) {
    static char const* const kOp = "GetZoningObjects";
    kTrace.enter(kOp, [&] {
        return std::string(" Active=") + boolText(active) + " Typing=" + boolText(typing);
    }, __LINE__);
    ZIRE_ObjectVector* result = nullptr;
    if (active) {
        result = activeDatabase(typing, true, kOp);
    } else {
        result = guardMemory(kOp, [&] {
            // Aliases, standard zones, QL zones, FA zones, zone sets; a kind
            // the switch has nothing of is passed over.
            Fabric_Connection_Impl_RPC* c = rpcOf(*this, kOp);
            Objects out(new ZIRE_ObjectVector());
            // The numbers are both the kinds sent to the switch and the kinds stored in the
            // records, so their order here is the order of the result. The records carry names
            // only, without members.
            for (int t : {3, 2, 4, 6, 1}) {
                Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
                requireCall(listType(c, t, r.get()), kOp);
                // A kind can be absent in two ways: a refusal that translates to "not found", or
                // status 0 with an empty list. Both move on to the next kind, and any other
                // refusal ends the listing.
                if (r->status != 0) {
                    int code = ZIRE_ZoningUtil::getZireErrorFromSwitchError(r->status);
                    if (code != ZIRE_ERR_NOT_FOUND) throw ZIRE_ZoningException(code, kOp);
                    continue;
                }
                if (r->list.list_len == 0) continue;
                NameList names(ZIRE_ZoningUtil::processResponse(r.get()));
                for (char const* n : *names) append(*out, n, static_cast<EnumZoningObjectType>(t), nullptr, false);
            }
            if (out->empty()) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, kOp);
            return out.release();
        });
    }
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_3_Impl::GetZoningObjectsByType(EnumZoningObjectType query, bool typing,
                                                                      bool flag) {
    static char const* const kOp = "GetZoningObjectsByType";
    kTrace.enter(kOp, [&] { return "ZoningObjectType=" + typeText(query) + " Typing=" + boolText(typing); }, __LINE__);
    if (!isOneOf(query, {1, 3, 9, 10, 11})) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    // Both active listings share one builder, but this one passes false for the classification
    // flag where GetZoningObjects passes true.
    ZIRE_ObjectVector* result = query == EnumZoningObjectType::ActiveDb ? activeDatabase(typing, false, kOp)
                                                                        : definedObjectsByType(query, typing, flag, kOp);
    kTrace.leave(kOp, "", __LINE__);
    return result;
}

ZIRE_ObjectVector* ZIRE_ZoningAccess_2_3_Impl::definedObjectsByType(EnumZoningObjectType query, bool typing, bool flag,
                                                                    char const* op) {
    bool whole = query == EnumZoningObjectType::DefinedDb;
    return guardMemory(op, [&] {
        Fabric_Connection_Impl_RPC* c = rpcOf(*this, op);
        Objects out(new ZIRE_ObjectVector());
        // The members of one object; one the switch lists none of has none.
        auto membersOf = [&](ZIRE_ZoningObject const* o) {
            // The holder stays empty both when the lookup raises "not found" and when it returns
            // null; either way the object gets an empty list, so the loops below can walk it
            // without a null check.
            Members m;
            unlessNothingFound([&] {
                m.reset(GetZoningObjectMembers(o->getZoningObjectName(), o->getZoningObjectType(), false, typing, flag));
            });
            if (!m) m.reset(new ZIRE_MemberVector());
            return m;
        };
        // Only "nothing found" leaves a kind out; every other failure fails
        // the read, so that no failure shows as missing objects.
        if (whole || query == EnumZoningObjectType::AllZones) {
            // Standard, FA and QL zones; a member that names an alias is one.
            NameList aliases = kindNames(c, EnumZoningObjectType::ZoneAlias, op);
            for (EnumZoningObjectType t :
                 {EnumZoningObjectType::ZoneStd, EnumZoningObjectType::ZoneFa, EnumZoningObjectType::ZoneQl}) {
                // Each kind has its own guard, so a switch with no standard zones still has its FA
                // and QL zones listed.
                unlessNothingFound([&] {
                    Objects part(GetZoningObjects(t, false, typing));
                    moveAll(*out, *part);
                });
            }
            // This loop treats each record in 'out' as a zone, which holds only because this block
            // runs first. Moving the zone set or alias block ahead of it would fetch and retype
            // their members here as well.
            for (ZIRE_ZoningObject* zone : *out) {
                Members m = membersOf(zone);
                // Only members left undefined by the classification are compared with the alias
                // names; a WWN or a domain and port pair that was recognized keeps its type.
                for (ZIRE_ZoningMemberObject* member : *m)
                    if (member->getZoningMemberType() == EnumMemberType::Undefined &&
                        ZIRE_ZoningUtil::checkIfMemberExistsInSet(member->getZoningMemberName(), aliases.get()))
                        member->setZoningMemberType(EnumMemberType::ZoneAlias);
                zone->setZoningObjectMembers(m.release());
            }
        }
        if (whole || query == EnumZoningObjectType::ZoneSet) {
            // Zone sets; each member zone typed by the kind it is defined as.
            NameList standard = kindNames(c, EnumZoningObjectType::ZoneStd, op);
            // The name lists are fetched once, before the loop over the zone sets, so typing a
            // member needs no further request for its kind.
            NameList ql = kindNames(c, EnumZoningObjectType::ZoneQl, op);
            NameList fa = kindNames(c, EnumZoningObjectType::ZoneFa, op);
            unlessNothingFound([&] {
                Objects sets(GetZoningObjects(EnumZoningObjectType::ZoneSet, false, typing));
                for (ZIRE_ZoningObject*& set : *sets) {
                    Members m = membersOf(set);
                    for (ZIRE_ZoningMemberObject* member : *m) {
                        char const* n = member->getZoningMemberName();
                        // The type from the general classification is replaced, since a member of
                        // a zone set is a zone. The first list holding the name wins, in the order
                        // standard, QL, FA; a name in none of them becomes undefined.
                        member->setZoningMemberType(
                            ZIRE_ZoningUtil::checkIfMemberExistsInSet(n, standard.get()) ? EnumMemberType::ZoneStd
                            : ZIRE_ZoningUtil::checkIfMemberExistsInSet(n, ql.get())     ? EnumMemberType::ZoneQl
                            : ZIRE_ZoningUtil::checkIfMemberExistsInSet(n, fa.get())     ? EnumMemberType::ZoneFa
                                                                                         : EnumMemberType::Undefined);
                    }
                    // The members are attached and the record pushed before the slot is cleared,
                    // so at each step the record still has an owner if something raises.
                    set->setZoningObjectMembers(m.release());
                    out->push_back(set);
                    set = nullptr;
                }
            });
        }
        if (whole || query == EnumZoningObjectType::ZoneAlias) {
            unlessNothingFound([&] {
                Objects aliases(GetZoningObjects(EnumZoningObjectType::ZoneAlias, false, typing));
                for (ZIRE_ZoningObject*& alias : *aliases) {
                    // Alias members keep the types their lookup gave them. In a read of the whole
                    // database the aliases come last, after the zones and the zone sets.
                    alias->setZoningObjectMembers(membersOf(alias).release());
                    out->push_back(alias);
                    alias = nullptr;
                }
            });
        }
        // Reached when each requested kind was passed over as "nothing found", so the caller gets
        // either at least one object or an exception.
        if (out->empty()) throw ZIRE_ZoningException(ZIRE_ERR_NOT_FOUND, op);
        return out.release();
    });
}
