// The zoning procedures of the simulated switches, over the zone database of
// the switch's fabric (so an edit through one switch shows on every switch of
// the fabric).
//
// Kinds are numbered as remapi.x's zo_type numbers them: 1 cfg, 2 zone,
// 3 alias, 4 qloop, 6 fazone, 7 prozone; 0 (any kind) for the existence
// query, 8 (every kind) for the name list. A kind the switch lacks (5 and any
// other value) is refused with -10104. The zone database's size, stream and
// checksums (36 to 38) are ZoningLevels.cpp's. Member lists travel as one text; members
// are separated by ";" (blanks around them are ignored). Other failures
// answer status -1 with a message.
//
// The zoning transaction (one per fabric): 23 opens it for the calling login
// (the login number of the call's credentials on that switch) with a pending
// copy of the defined database; while it is open another login's 23 and its
// edits (10 to 13, 30 to 33, 17, 18, 19, 24, 25) answer -10117. The owner's
// edits and reads (14 to 16, 20, 26, 35, 36 to 38) work on the copy, everyone
// else's reads see the committed database. 24 makes the copy the defined
// database; 25 drops it and, once answered, the switch sends the zone event
// "transaction aborted" (kind 3, action 0) to its fabric's event receivers
// (ZoneEvents.cpp); 17 and 18 commit an open copy first. The transaction
// also ends (dropped) when the connections that carried the owner's calls
// have all closed: the owner's session is over. 24 and 25 without
// an open transaction answer success and change nothing. On the pending copy
// a name already taken answers -10105 and an unknown object or member -10106
// (on the committed database: -1).
//
// The effective configuration is the switch's own copy of the zone set taken
// when it was enabled (17, or the scenario's "effective" line): 21, 27 and 29
// read that copy, whatever the defined database has become since.
//
// A call whose status a status override replaces with a failure changes
// nothing (the switch refused it).
//
// Switch attributes read here (scenario "set" lines or "modify"):
//   repeat-names 1          the name and member lists (15, 16, 35) name
//                           every entry twice
//   validate-failure a,b,c  validation (26) answers -10116 naming zone set
//                           a, zone b and member c
//   primary-fcs 0           the active zone database text (27) is the
//                           marker "##NOT_PRIMARY_FCS##"
//   zone-tx-state unknown   the transaction state (28, kind 5) answers 0,
//                           as a switch that does not tell
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Procedures.h"
#include "SimExtensions.h"
#include "ZoneEvents.h"
#include "remapi.h"

namespace fabricsim {

namespace {

std::vector<std::string> splitMembers(const char* text) {
    std::vector<std::string> out;
    std::string cur;
    auto flush = [&]() {
        size_t b = cur.find_first_not_of(" \t");
        size_t e = cur.find_last_not_of(" \t");
        if (b != std::string::npos) out.push_back(cur.substr(b, e - b + 1));
        cur.clear();
    };
    for (const char* p = text ? text : ""; *p; ++p) {
        if (*p == ';') flush();
        else cur += *p;
    }
    flush();
    return out;
}

constexpr int32_t kBadObjectType = -10104;
constexpr int32_t kDuplicateName = -10105;
constexpr int32_t kNotFound = -10106;
constexpr int32_t kValidationFailed = -10116;
constexpr int32_t kTransactionBusy = -10117;

// The kinds the switch has, in the order its lists and dumps give them.
const int kKinds[] = {ZO_TYPE_CFG, ZO_TYPE_ZONE, ZO_TYPE_ALIAS, ZO_TYPE_QLOOP, ZO_TYPE_FA, ZO_TYPE_PRO};

const char* kindName(int kind) {
    switch (kind) {
        case ZO_TYPE_CFG: return "cfg";
        case ZO_TYPE_ZONE: return "zone";
        case ZO_TYPE_ALIAS: return "alias";
        case ZO_TYPE_QLOOP: return "qloop";
        case ZO_TYPE_FA: return "fazone";
        case ZO_TYPE_PRO: return "prozone";
        default: return nullptr;
    }
}

// The request's kind, name and members, whichever of the two records it is.
struct GroupReq {
    int kind = 0;
    std::string name;
    std::vector<std::string> members;
};

GroupReq groupReq(uint32_t proc, const void* arg) {
    GroupReq g;
    if (proc >= 30) {
        const auto* a = static_cast<const rgroup_info_nolimit*>(arg);
        g.kind = a->type;
        g.name = a->name ? a->name : "";
        g.members = splitMembers(a->members);
    } else {
        const auto* a = static_cast<const rgroup_info*>(arg);
        g.kind = a->type;
        g.name = a->name ? a->name : "";
        g.members = splitMembers(a->members);
    }
    return g;
}

// Finds a named object of any kind; answers its kind or -1.
int kindOf(ZoneDb& db, const std::string& name) {
    for (int k : kKinds)
        if (db.find(*db.listOf(kindName(k)), name)) return k;
    return -1;
}

// The active zone database text: the effective configuration's name, then
// one field per zone of it, "<kind> <name>:<member>;<member>;", fields joined
// by "|"; empty when no configuration is effective. A switch that is not
// the primary configuration server answers the marker instead.
std::string activeText(CallCtx& ctx) {
    if (!isPrimaryFcs(ctx)) return "##NOT_PRIMARY_FCS##";
    const ZoneDb& db = ctx.fabric().zonedb;
    if (db.effective.empty() || !db.activeFound) return "";
    std::string s = db.effective;
    for (const auto& z : db.activeZones) {
        s += "|" + z.first + " " + z.second.name + ":";
        for (const auto& m : z.second.members) s += m + ";";
    }
    return s;
}

// The kind of a name in the effective configuration (its zone set, or a zone
// of it); -1 when it has none.
int activeKindOf(const ZoneDb& db, const std::string& name) {
    if (db.effective.empty() || !db.activeFound) return -1;
    if (name == db.effective) return ZO_TYPE_CFG;
    for (const auto& z : db.activeZones)
        if (z.second.name == name)
            for (int k : kKinds)
                if (z.first == kindName(k)) return k;
    return -1;
}

// ---- the zoning transaction ---------------------------------------------------

// The calling login: the switch and the login number of the credentials.
std::string callerOf(CallCtx& ctx) {
    size_t last = ctx.machine.rfind(';');
    return ctx.sw().address + ";" + (last == std::string::npos ? std::string() : ctx.machine.substr(last + 1));
}

bool ownsTransaction(CallCtx& ctx) {
    ZoneTransaction& tx = ctx.fabric().zoneTx;
    if (!tx.open || tx.owner != callerOf(ctx)) return false;
    if (std::find(tx.connections.begin(), tx.connections.end(), ctx.connId) == tx.connections.end())
        tx.connections.push_back(ctx.connId);
    return true;
}

// Another login holds the fabric's transaction: its edits are refused.
bool lockedByOther(CallCtx& ctx) { return ctx.fabric().zoneTx.open && !ownsTransaction(ctx); }

// Procedure 28, query kind 5: the fabric's zoning transaction as the calling
// login sees it: 1 it holds the open one, 2 none is open, 3 another login
// holds it; "set zone-tx-state unknown": 0 (the switch does not tell).
int32_t transactionState(CallCtx& ctx) {
    if (ctx.sw().prop("zone-tx-state") == "unknown") return 0;
    if (!ctx.fabric().zoneTx.open) return 2;
    return ownsTransaction(ctx) ? 1 : 3;
}

// The status override that will replace this call's status with a failure.
bool refusedByOverride(CallCtx& ctx) {
    auto ov = ctx.st->overrides.find(ctx.proc);
    return ov != ctx.st->overrides.end() && ov->second.remaining != 0 && ov->second.status != 0;
}

void commitTransaction(CallCtx& ctx) {
    Fabric& f = ctx.fabric();
    f.zonedb.assignDefined(f.zoneTx.copy);
    f.zoneTx = ZoneTransaction();
    ctx.notes += " zonetx=committed";
}

// Sets status and message of the records whose first fields are those.
template <class R>
void fail(CallCtx& ctx, R* r, const std::string& msg, int32_t status = -1) {
    r->status = status;
    r->msg = ctx.text(msg);
}

// A name list; with "repeat-names 1" every name comes twice.
void listNames(CallCtx& ctx, rapi_listret* r, std::vector<std::string> names) {
    if (ctx.sw().prop("repeat-names") == "1") {
        size_t n = names.size();
        for (size_t i = 0; i < n; ++i) names.push_back(names[i]);
    }
    if (names.empty()) return;
    auto** list = static_cast<char**>(ctx.alloc(names.size() * sizeof(char*)));
    for (size_t i = 0; i < names.size(); ++i) list[i] = ctx.text(names[i]);
    r->list.list_len = static_cast<u_int>(names.size());
    r->list.list_val = list;
}

// Procedure 26: "validate-failure a,b,c" makes the validation fail.
void validate(CallCtx& ctx, zobj_validate_ret* r) {
    const std::string& failure = ctx.sw().prop("validate-failure");
    if (failure.empty()) return;
    std::string names[3];
    size_t start = 0;
    for (int i = 0; i < 3 && start <= failure.size(); ++i) {
        size_t end = failure.find(',', start);
        if (end == std::string::npos) end = failure.size();
        names[i] = failure.substr(start, end - start);
        start = end + 1;
    }
    r->report1 = ctx.text(names[0]);
    r->report2 = ctx.text(names[1]);
    r->report3 = ctx.text(names[2]);
    fail(ctx, r, "the defined zone database is not valid", kValidationFailed);
}

void groupEdit(CallCtx& ctx, uint32_t proc, const void* arg, rapi_res* r) {
    ZoneDb& db = zoneDbOf(ctx);
    // On the pending copy failures carry the zoning statuses; on the
    // committed database the switch answers -1.
    bool pending = ownsTransaction(ctx);
    int32_t duplicate = pending ? kDuplicateName : -1;
    int32_t missing = pending ? kNotFound : -1;
    GroupReq g = groupReq(proc, arg);
    uint32_t op = proc >= 30 ? proc - 20 : proc;  // 30..34 do what 10..14 do
    if (op == 14 && g.kind == ZO_TYPE_ANY) {
        // The existence query without a kind: an object of any kind.
        if (kindOf(db, g.name) < 0) fail(ctx, r, "\"" + g.name + "\" does not exist", missing);
        return;
    }
    const char* kind = kindName(g.kind);
    if (!kind) return fail(ctx, r, "unsupported zoning object type " + std::to_string(g.kind), kBadObjectType);
    if (g.name.empty()) return fail(ctx, r, "no object name");
    if (op != 14 && lockedByOther(ctx))
        return fail(ctx, r, "another zoning transaction is in progress", kTransactionBusy);
    if (op != 14 && refusedByOverride(ctx)) return;
    auto& list = *db.listOf(kind);
    ZoneObject* obj = db.find(list, g.name);
    switch (op) {
        case 10:
            if (kindOf(db, g.name) >= 0) return fail(ctx, r, "\"" + g.name + "\" already exists", duplicate);
            if (g.members.empty()) return fail(ctx, r, "no members");
            list.push_back(ZoneObject{g.name, g.members});
            break;
        case 11:
            if (!obj) return fail(ctx, r, "\"" + g.name + "\" does not exist", missing);
            for (const auto& m : g.members)
                if (std::find(obj->members.begin(), obj->members.end(), m) == obj->members.end())
                    obj->members.push_back(m);
            break;
        case 12: {
            if (!obj) return fail(ctx, r, "\"" + g.name + "\" does not exist", missing);
            // All or nothing: a member that is not there refuses the whole removal.
            std::vector<std::string> left = obj->members;
            for (const auto& m : g.members) {
                auto it = std::find(left.begin(), left.end(), m);
                if (it == left.end())
                    return fail(ctx, r, "\"" + m + "\" is not a member of \"" + g.name + "\"", missing);
                left.erase(it);
            }
            obj->members = left;
            break;
        }
        case 13:
            if (!obj) return fail(ctx, r, "\"" + g.name + "\" does not exist", missing);
            list.erase(list.begin() + (obj - list.data()));
            break;
        case 14:
            if (!obj) return fail(ctx, r, "\"" + g.name + "\" does not exist", missing);
            break;
    }
}

// Procedures 17 (with the zone set's name), 18 and 19, 23, 24 and 25.
void transactionCall(CallCtx& ctx, uint32_t proc, const void* arg, rapi_res* r) {
    Fabric& f = ctx.fabric();
    bool own = ownsTransaction(ctx);
    if (lockedByOther(ctx)) {
        ctx.notes += " zonetx=busy";
        return fail(ctx, r, "another zoning transaction is in progress", kTransactionBusy);
    }
    if (proc == 23 && own) {
        ctx.notes += " zonetx=busy";
        return fail(ctx, r, "a zoning transaction is in progress", kTransactionBusy);
    }
    std::string name;
    if (proc == 17) {
        const char* n = *static_cast<char* const*>(arg);
        name = n ? n : "";
        if (name.empty() || !zoneDbOf(ctx).find(zoneDbOf(ctx).cfgs, name))
            return fail(ctx, r, "no configuration \"" + name + "\"");
    }
    if (refusedByOverride(ctx)) return;
    switch (proc) {
        case 17:
            if (own) commitTransaction(ctx);
            f.zonedb.enable(name);
            break;
        case 18:
            if (own) commitTransaction(ctx);
            f.zonedb.disable();
            break;
        case 19:
            zoneDbOf(ctx).clearDefined();
            break;
        case 23:
            f.zoneTx.open = true;
            f.zoneTx.owner = callerOf(ctx);
            f.zoneTx.connections = {ctx.connId};
            f.zoneTx.copy = ZoneDb();
            f.zoneTx.copy.assignDefined(f.zonedb);
            ctx.notes += " zonetx=opened";
            break;
        case 24:
            if (own) commitTransaction(ctx);
            break;
        case 25:
            if (!own) break;
            f.zoneTx = ZoneTransaction();
            ctx.notes += " zonetx=dropped";
            if (holdRollbackReport(ctx.st)) {
                ctx.notes += " zonereport=held";
            } else {
                Sim* sim = &ctx.sim;
                std::string from = ctx.sw().address;
                ctx.afterReply.push_back(
                    [sim, from] { sendZoneEvent(*sim, from, kZoneEventTransaction, kZoneEventAborted); });
            }
            break;
        default:
            break;
    }
}

// The owner's session ends with the last connection that carried its calls:
// its transaction is dropped (no zone event: the session is gone, and a
// library whose connection broke cleans up on its own).
ConnectionClosedRegistration endsWithItsSession([](Sim&, SwitchState& st, int connId) {
    if (!st.fabric) return;
    ZoneTransaction& tx = st.fabric->zoneTx;
    auto it = std::find(tx.connections.begin(), tx.connections.end(), connId);
    if (!tx.open || it == tx.connections.end()) return;
    tx.connections.erase(it);
    if (tx.connections.empty()) tx = ZoneTransaction();
});

}  // namespace

std::string activeZoneDbText(CallCtx& ctx) { return activeText(ctx); }

ZoneDb& zoneDbOf(CallCtx& ctx) {
    Fabric& f = ctx.fabric();
    return ownsTransaction(ctx) ? f.zoneTx.copy : f.zonedb;
}

void answerZoning(CallCtx& ctx, const orvx::ProcInfo& p, const void* arg, void* res) {
    ZoneDb& db = zoneDbOf(ctx);
    switch (p.num) {
        case 10: case 11: case 12: case 13: case 14:
        case 30: case 31: case 32: case 33: case 34:
            groupEdit(ctx, p.num, arg, static_cast<rapi_res*>(res));
            break;
        case 15: {
            auto* r = static_cast<rapi_listret*>(res);
            int kind = *static_cast<const int*>(arg);
            std::vector<std::string> names;
            if (!kindName(kind) && kind != ZO_TYPE_ALL)
                return fail(ctx, r, "unsupported zoning object type " + std::to_string(kind), kBadObjectType);
            for (int k : kKinds)
                if (kind == k || kind == ZO_TYPE_ALL)
                    for (const auto& o : *db.listOf(kindName(k))) names.push_back(o.name);
            listNames(ctx, r, names);
            break;
        }
        case 16:
        case 35: {
            auto* r = static_cast<rapi_listret*>(res);
            GroupReq g = groupReq(p.num, arg);
            const char* kind = kindName(g.kind);
            if (!kind) return fail(ctx, r, "unsupported zoning object type " + std::to_string(g.kind), kBadObjectType);
            ZoneObject* obj = db.find(*db.listOf(kind), g.name);
            if (!obj) return fail(ctx, r, "\"" + g.name + "\" does not exist");
            listNames(ctx, r, obj->members);
            break;
        }
        case 17: case 18: case 19: case 23: case 24: case 25:
            transactionCall(ctx, p.num, arg, static_cast<rapi_res*>(res));
            break;
        case 20:
        case 29: {
            auto* r = static_cast<zobj_type_ret*>(res);
            const char* name = *static_cast<char* const*>(arg);
            std::string n = name ? name : "";
            // 29: only objects of the effective configuration count.
            int kind = p.num == 29 ? activeKindOf(ctx.fabric().zonedb, n) : kindOf(db, n);
            if (kind < 0) return fail(ctx, r, "\"" + n + "\" does not exist");
            r->type = kind;
            break;
        }
        case 21:
            static_cast<EnCfg_Name_ret*>(res)->name = ctx.text(ctx.fabric().zonedb.effective);
            break;
        case 26:
            validate(ctx, static_cast<zobj_validate_ret*>(res));
            break;
        case 27:
            static_cast<EnCfg_Name_ret*>(res)->name = ctx.text(activeText(ctx));
            break;
        case 28: {
            auto* r = static_cast<zone_info_rep*>(res);
            const auto* q = static_cast<const zone_info_req*>(arg);
            if (q->kind == 4) r->value = std::atoi(ctx.sw().prop("zone-enforcement", "1").c_str());
            if (q->kind == 5) r->value = transactionState(ctx);
            break;
        }
        default:
            break;  // 22: the save answers success
    }
}

}  // namespace fabricsim
