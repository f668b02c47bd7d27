// The fabric's platform registry of the simulated switches: names (0x1a2),
// attributes (0x194), registration (0x280), removal (0x380), all platforms
// (0x614) and the changes of procedure 127; the platform information value
// (0x613, twice the value asked); and the trap server (procedure 100), which
// keeps the hosts registered for notifications and answers their number.
//
// The registry is kept per fabric (under its first switch) for as long as
// the scenario stays loaded, starting with the fabric's "platform" lines:
//   platform <name> [type=<n>] [addr=<a>;<b>...] [node=<wwn>,<wwn>...]
//            [name-length=<n>] [addr-length=<n>]
// name-length= and addr-length= set the length words the switch sends with
// the name and with each address (by default the texts' lengths), so that
// a test can give length words that disagree with the texts. Names and
// addresses fill their 256-byte fields, without a NUL when 256 long.
// A switch with "set platform-service 0" answers every platform request
// (0x1a2, 0x194, 0x280, 0x380, 0x613, 0x614, procedure 127) with -20011,
// the switch's "platform service not active".
#include <algorithm>
#include <cstring>
#include <vector>

#include "remapi.h"
#include "remapi_walk.h"
#include "SimLines.h"
#include "SimState.h"

namespace fabricsim {

namespace {

// Answers the platform and trap requests from a Registry object per switch, which g_registry makes
// on first use by calling seed. The platform handlers go through ofFabric, so whichever switch is
// asked, they read and change the list held under the fabric's first switch; the trap handler goes
// through of, so its list belongs to the serving switch alone. Requests name a platform by text,
// which nameOf extracts and find looks up. Replies are copied into storage that lives until they
// are sent.
struct Platform {
    // Length word sent with the name, kept apart from name.size() because a scenario line or a
    // registering caller may give a different number.
    int qualifier = 0;
    std::string name;
    int type1 = 0, type2 = 0, value = 0;
    // Each pair is an address's length word and its text.
    std::vector<std::pair<int, std::string>> addresses;
    std::vector<Wwn> nodes;
};

// The two lists differ in scope: platforms is filled under the fabric's first switch, traps under
// whichever switch serves the call.
struct Registry {
    std::vector<Platform> platforms;
    std::vector<rtrap_req_arg> traps;
};

const int32_t SERVICE_OFF = -20011;

// Drops empty pieces, so "a;;b" gives "a" and "b", and an empty text gives an empty list. After
// the last piece, from becomes size + 1, which ends the loop.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> out;
    size_t from = 0;
    while (from <= text.size() && !text.empty()) {
        size_t at = text.find(separator, from);
        if (at == std::string::npos) at = text.size();
        if (at > from) out.push_back(text.substr(from, at - from));
        from = at + 1;
    }
    return out;
}

// The registry of a fabric starts with the "platform" lines of its switches.
void seed(CallCtx& ctx, Switch& sw, Registry& reg) {
    const auto& switches = ctx.fabric().switches;
    // The trap handler also creates registries under other switches; those must stay without
    // platforms, as the fabric's list lives under the first switch.
    if (switches.empty() || switches.front().get() != &sw) return;
    for (const auto& s : switches)
        for (const auto* line : linesOf(*s, "platform")) {
            // Relies on w[1] being there, which the check in platformWord demands. The fields
            // type2 and value have no scenario word and stay 0.
            const auto& w = *line;
            Platform p;
            p.name = w[1].substr(0, 256);
            p.qualifier = static_cast<int>(wordNumber(w, 2, "name-length", static_cast<long long>(p.name.size())));
            p.type1 = static_cast<int>(wordNumber(w, 2, "type", 0));
            for (const auto& a : split(wordValue(w, 2, "addr"), ';')) {
                std::string addr = a.substr(0, 256);
                // One addr-length applies to all addresses of the line; without it each gets its
                // own size, so addr=ab;cde yields the length words 2 and 3.
                p.addresses.push_back(
                    {static_cast<int>(wordNumber(w, 2, "addr-length", static_cast<long long>(addr.size()))), addr});
            }
            for (const auto& n : split(wordValue(w, 2, "node"), ',')) {
                Wwn wwn;
                if (Wwn::parse(n, wwn)) p.nodes.push_back(wwn);
            }
            reg.platforms.push_back(p);
        }
}

PerSwitch<Registry> g_registry(seed);

// A missing or non-numeric word counts as 1, so the service is on unless the word reads as the
// number 0.
bool serviceOff(CallCtx& ctx) { return switchNumber(ctx, "platform-service", 1) == 0; }

// Checks a line before seed relies on it. The INT32 limits match the int fields into which seed
// casts the numbers, and node WWNs are reported here because seed merely skips those it cannot
// parse.
ScenarioKeywordRegistration platformWord("platform", [](const std::vector<std::string>& w, std::string& e) {
    if (w.size() < 2 || w[1].empty() || w[1].size() > 256) {
        e = "usage: platform <name of 1 to 256 bytes> [type=] [addr=] [node=] [name-length=] [addr-length=]";
        return false;
    }
    if (!checkWords(w, 2, {"type", "name-length", "addr-length"}, {"addr", "node"}, INT32_MIN, INT32_MAX, e))
        return false;
    for (const auto& n : split(wordValue(w, 2, "node"), ',')) {
        Wwn wwn;
        if (!wwnWord(n, wwn, "platform", e)) return false;
    }
    return true;
});

// A name of 256 bytes fills the field with no NUL, so the read is bounded by the field size. The
// qualifier plays no part in the result.
std::string nameOf(const ms_plat_name& n) { return std::string(n.name, strnlen(n.name, sizeof n.name)); }

// Compares the exact text and returns the first match, so of two scenario lines with the same name
// only the earlier is reached. The pointer leads into the vector and is invalid after a push_back
// or erase on it.
Platform* find(Registry& r, const std::string& name) {
    for (auto& p : r.platforms)
        if (p.name == name) return &p;
    return nullptr;
}

void fillAttrib(CallCtx& ctx, const Platform& p, ms_plat_attrib& out) {
    // The stored length word goes out unchanged, even when it disagrees with the text.
    out.name.qualifier = p.qualifier;
    putFixed(out.name.name, sizeof out.name.name, p.name);
    out.type1 = p.type1;
    out.type2 = p.type2;
    out.value = p.value;
    out.mgmt_addrs.mgmt_addrs_len = static_cast<u_int>(p.addresses.size());
    // For an empty list keepArray still allocates one zeroed element, so the pointer is usable
    // while the length says 0.
    out.mgmt_addrs.mgmt_addrs_val = keepArray<ms_ama_name>(ctx, p.addresses.size());
    for (size_t i = 0; i < p.addresses.size(); ++i) {
        out.mgmt_addrs.mgmt_addrs_val[i].qualifier = p.addresses[i].first;
        putFixed(out.mgmt_addrs.mgmt_addrs_val[i].addr, 256, p.addresses[i].second);
    }
    out.node_names.node_names_len = static_cast<u_int>(p.nodes.size());
    out.node_names.node_names_val = keepArray<pwwn_t>(ctx, p.nodes.size());
    for (size_t i = 0; i < p.nodes.size(); ++i) std::memcpy(out.node_names.node_names_val[i], p.nodes[i].b, 8);
}

void platforms(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& u = static_cast<ms_result*>(res)->resp.ms_resp_res_u;
    // Tested before the registry is fetched, so a refused call neither seeds nor changes it.
    if (serviceOff(ctx)) return refuse(ctx, res, SERVICE_OFF, "platform service not active");
    Registry& reg = g_registry.ofFabric(ctx);
    switch (static_cast<int>(a->code)) {
    case 0x1a2:
        u.plat_names.ms_plat_name_list_len = static_cast<u_int>(reg.platforms.size());
        u.plat_names.ms_plat_name_list_val = keepArray<ms_plat_name>(ctx, reg.platforms.size());
        for (size_t i = 0; i < reg.platforms.size(); ++i) {
            u.plat_names.ms_plat_name_list_val[i].qualifier = reg.platforms[i].qualifier;
            putFixed(u.plat_names.ms_plat_name_list_val[i].name, 256, reg.platforms[i].name);
        }
        break;
    case 0x194: {
        Platform* p = find(reg, nameOf(a->ms_req_arg_u.plat_name));
        if (!p) return refuse(ctx, res, -1, "no such platform");
        fillAttrib(ctx, *p, u.plat_attrib);
        break;
    }
    case 0x280: {
        const ms_plat_attrib& q = a->ms_req_arg_u.plat_attrib;
        Platform p;
        p.qualifier = q.name.qualifier;
        p.name = nameOf(q.name);
        p.type1 = q.type1;
        p.type2 = q.type2;
        p.value = q.value;
        // Addresses and nodes are copied into strings and Wwn values, so the registry holds no
        // pointers into the request. The caller's length word is kept as sent, while the text ends
        // at its first NUL or at the field's end.
        for (u_int i = 0; i < q.mgmt_addrs.mgmt_addrs_len; ++i) {
            const ms_ama_name& m = q.mgmt_addrs.mgmt_addrs_val[i];
            p.addresses.push_back({m.qualifier, std::string(m.addr, strnlen(m.addr, sizeof m.addr))});
        }
        for (u_int i = 0; i < q.node_names.node_names_len; ++i) p.nodes.push_back(wwnOf(q.node_names.node_names_val[i]));
        Platform* old = find(reg, p.name);
        // A known name has its whole record replaced, not merged: addresses and nodes missing from
        // the request are gone. It keeps its position, so the order of the name list does not
        // change.
        if (old) *old = p; else reg.platforms.push_back(p);
        break;
    }
    case 0x380: {
        Platform* p = find(reg, nameOf(a->ms_req_arg_u.plat_name));
        if (!p) return refuse(ctx, res, -1, "no such platform");
        // The vector's storage is contiguous, so the pointer's distance from data() is the index
        // to erase.
        reg.platforms.erase(reg.platforms.begin() + (p - reg.platforms.data()));
        break;
    }
    case 0x613:
        u.ivalue = a->ms_req_arg_u.plat_info * 2;
        break;
    case 0x614:
        u.platall.value = static_cast<int>(reg.platforms.size());
        u.platall.plats.plats_len = static_cast<u_int>(reg.platforms.size());
        u.platall.plats.plats_val = keepArray<ms_plat_attrib>(ctx, reg.platforms.size());
        // Each call allocates its own address and node arrays, so the entries of the reply share
        // no storage.
        for (size_t i = 0; i < reg.platforms.size(); ++i) fillAttrib(ctx, reg.platforms[i], u.platall.plats.plats_val[i]);
        break;
    }
}

// Procedure 127: one change of the registry.
void platformSet(CallCtx& ctx, const void* arg, void* res) {
    const ms_splatinfo_req* q = static_cast<const ms_splatinfo_req*>(arg);
    ms_result* r = static_cast<ms_result*>(res);
    // The message starts empty and is replaced only on a failure; a successful change does not
    // touch the status.
    r->msg = ctx.text("");
    if (serviceOff(ctx)) {
        r->status = SERVICE_OFF;
        r->msg = ctx.text("platform service not active");
        return;
    }
    Registry& reg = g_registry.ofFabric(ctx);
    const auto& u = q->ms_splatinfo_req_u;
    // Looks up the platform and, when there is none, writes the refusal itself and returns null,
    // so the cases below need only skip their change.
    auto named = [&](const ms_plat_name& n) -> Platform* {
        Platform* p = find(reg, nameOf(n));
        if (!p) {
            r->status = -1;
            r->msg = ctx.text("no such platform");
        }
        return p;
    };
    switch (q->code) {
    case 0x291:
        // Appended without looking for the same WWN, so adding a node twice lists it twice.
        if (Platform* p = named(u.rpln.plat)) p->nodes.push_back(wwnOf(u.rpln.node_name));
        break;
    case 0x292:
        if (Platform* p = named(u.rplt.plat)) p->type1 = u.rplt.type;
        break;
    case 0x293:
        if (Platform* p = named(u.rplm.plat))
            p->addresses.push_back({u.rplm.addr.qualifier, std::string(u.rplm.addr.addr, strnlen(u.rplm.addr.addr, 256))});
        break;
    case 0x392:
        if (Platform* p = named(u.rplm.plat)) {
            std::string addr(u.rplm.addr.addr, strnlen(u.rplm.addr.addr, 256));
            auto& list = p->addresses;
            // Matches on the text alone, ignoring the length word, and removes every equal
            // address. Finding none is not a failure.
            list.erase(std::remove_if(list.begin(), list.end(), [&](const auto& e) { return e.second == addr; }),
                       list.end());
        }
        break;
    // This request is handled by WWN without a platform name, so the node is taken from every
    // platform that lists it, and the call succeeds even if none does.
    case 0x391: {
        Wwn w = wwnOf(u.wwn);
        for (auto& p : reg.platforms)
            p.nodes.erase(std::remove(p.nodes.begin(), p.nodes.end(), w), p.nodes.end());
        break;
    }
    case 0x393:
        if (Platform* p = named(u.plat_name)) reg.platforms.erase(reg.platforms.begin() + (p - reg.platforms.data()));
        break;
    default:
        break;
    }
}

// Procedure 100: registrations of hosts for the switch's notifications.
void trapServer(CallCtx& ctx, const void* arg, void* res) {
    const rtrap_req_arg* q = static_cast<const rtrap_req_arg*>(arg);
    rtrap_result* r = static_cast<rtrap_result*>(res);
    r->msg = ctx.text("");
    // Uses of, not ofFabric: a host registered at one switch is not counted by the others of the
    // fabric.
    auto& traps = g_registry.of(ctx).traps;
    // Address and port together identify a host; the other fields of the request are not compared.
    auto same = [&](const rtrap_req_arg& t) { return t.ip_addr == q->ip_addr && t.port == q->port; };
    if (q->cmd == RTRAP_REGISTER) {
        // A repeated registration keeps the first entry, so registering one host twice on an empty
        // list answers 1 both times.
        if (std::none_of(traps.begin(), traps.end(), same)) traps.push_back(*q);
    } else if (q->cmd == RTRAP_UNREGISTER) {
        // Removing a host that is not registered is no error; the answer is then the unchanged
        // number.
        traps.erase(std::remove_if(traps.begin(), traps.end(), same), traps.end());
    } else {
        r->status = -1;
        r->msg = ctx.text("unknown trap command");
        return;
    }
    r->resp.cmd = q->cmd;
    // Counted after the change, so the first registration answers 1, not 0.
    r->resp.rtrap_resp_res_u.answer = static_cast<int>(traps.size());
}

MgmtCommandRegistration platformCodes({0x1a2, 0x194, 0x280, 0x380, 0x613, 0x614}, platforms);
ProcedureRegistration platformSetProc(127, platformSet);
ProcedureRegistration trapProc(100, trapServer);

}  // namespace

}  // namespace fabricsim
