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
// Switch attributes read here (scenario "set" lines or "modify"):
//   repeat-names 1          the name and member lists (15, 16, 35) name
//                           every entry twice
//   validate-failure a,b,c  validation (26) answers -10116 naming zone set
//                           a, zone b and member c
//   primary-fcs 0           the active zone database text (27) is the
//                           marker "##NOT_PRIMARY_FCS##"
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "Procedures.h"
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
constexpr int32_t kValidationFailed = -10116;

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
    ZoneDb& db = ctx.fabric().zonedb;
    ZoneObject* cfg = db.effective.empty() ? nullptr : db.find(db.cfgs, db.effective);
    if (!cfg) return "";
    std::string s = cfg->name;
    for (const auto& z : cfg->members) {
        for (int k : {ZO_TYPE_ZONE, ZO_TYPE_QLOOP, ZO_TYPE_FA, ZO_TYPE_PRO}) {
            ZoneObject* zone = db.find(*db.listOf(kindName(k)), z);
            if (!zone) continue;
            s += std::string("|") + kindName(k) + " " + zone->name + ":";
            for (const auto& m : zone->members) s += m + ";";
            break;
        }
    }
    return s;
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
    ZoneDb& db = ctx.fabric().zonedb;
    GroupReq g = groupReq(proc, arg);
    uint32_t op = proc >= 30 ? proc - 20 : proc;  // 30..34 do what 10..14 do
    if (op == 14 && g.kind == ZO_TYPE_ANY) {
        // The existence query without a kind: an object of any kind.
        if (kindOf(db, g.name) < 0) fail(ctx, r, "\"" + g.name + "\" does not exist");
        return;
    }
    const char* kind = kindName(g.kind);
    if (!kind) return fail(ctx, r, "unsupported zoning object type " + std::to_string(g.kind), kBadObjectType);
    if (g.name.empty()) return fail(ctx, r, "no object name");
    auto& list = *db.listOf(kind);
    ZoneObject* obj = db.find(list, g.name);
    switch (op) {
        case 10:
            if (kindOf(db, g.name) >= 0) return fail(ctx, r, "\"" + g.name + "\" already exists");
            if (g.members.empty()) return fail(ctx, r, "no members");
            list.push_back(ZoneObject{g.name, g.members});
            break;
        case 11:
            if (!obj) return fail(ctx, r, "\"" + g.name + "\" does not exist");
            for (const auto& m : g.members)
                if (std::find(obj->members.begin(), obj->members.end(), m) == obj->members.end())
                    obj->members.push_back(m);
            break;
        case 12:
            if (!obj) return fail(ctx, r, "\"" + g.name + "\" does not exist");
            for (const auto& m : g.members) {
                auto it = std::find(obj->members.begin(), obj->members.end(), m);
                if (it == obj->members.end())
                    return fail(ctx, r, "\"" + m + "\" is not a member of \"" + g.name + "\"");
                obj->members.erase(it);
            }
            break;
        case 13:
            if (!obj) return fail(ctx, r, "\"" + g.name + "\" does not exist");
            list.erase(list.begin() + (obj - list.data()));
            break;
        case 14:
            if (!obj) return fail(ctx, r, "\"" + g.name + "\" does not exist");
            break;
    }
}

}  // namespace

std::string activeZoneDbText(CallCtx& ctx) { return activeText(ctx); }

void answerZoning(CallCtx& ctx, const orvx::ProcInfo& p, const void* arg, void* res) {
    ZoneDb& db = ctx.fabric().zonedb;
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
        case 17: {
            auto* r = static_cast<rapi_res*>(res);
            const char* name = *static_cast<char* const*>(arg);
            if (!name || !db.find(db.cfgs, name))
                return fail(ctx, r, "no configuration \"" + std::string(name ? name : "") + "\"");
            db.effective = name;
            break;
        }
        case 18:
            db.effective.clear();
            break;
        case 19:
            for (int k : kKinds) db.listOf(kindName(k))->clear();
            db.rawEntries.clear();
            break;
        case 20:
        case 29: {
            auto* r = static_cast<zobj_type_ret*>(res);
            const char* name = *static_cast<char* const*>(arg);
            std::string n = name ? name : "";
            int kind = kindOf(db, n);
            if (p.num == 29 && kind >= 0) {
                // Only objects of the effective configuration count.
                ZoneObject* cfg = db.effective.empty() ? nullptr : db.find(db.cfgs, db.effective);
                bool active = cfg && (n == cfg->name ||
                                      std::find(cfg->members.begin(), cfg->members.end(), n) != cfg->members.end());
                if (!active) kind = -1;
            }
            if (kind < 0) return fail(ctx, r, "\"" + n + "\" does not exist");
            r->type = kind;
            break;
        }
        case 21:
            static_cast<EnCfg_Name_ret*>(res)->name = ctx.text(db.effective);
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
            break;
        }
        default:
            break;  // 22 to 25: save and transactions answer success
    }
}

}  // namespace fabricsim
