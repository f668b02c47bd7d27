/*
 * Answers management commands sent to a simulated switch and lets control commands bend those
 * answers. answerMgmtServer takes a request as a plain struct, finds the switch or port it names
 * by WWN in the fabric and fills the reply from the model; answerMgmtPassThrough does its work on
 * a request and answer packed as XDR bytes. mgmtControl writes forced statuses and delays into two
 * tables keyed by switch address and command code, which the answering functions read. Those
 * tables belong under Sim::mu, and the answering functions take no lock, so their caller must hold
 * it. Reply data is stored in the call context because it has to outlive the function that builds
 * it.
 */
#include "MgmtServer.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>

#include "remapi.h"
#include "remapi_walk.h"
#include "SimExtensions.h"
#include "SimPortWords.h"

namespace fabricsim {

namespace {

struct CodeStatus {
    int32_t status = 0;
    // Answers left with this status: a positive count runs down, and -1 lasts until cleared or
    // replaced. Zero counts as no override.
    int remaining = -1;
};

// Per switch address: command code -> status. Guarded by Sim::mu.
std::map<std::string, std::map<int32_t, CodeStatus>>& codeStatuses() {
    // A local static is built on first use, so it exists even for callers that run during static
    // initialisation.
    static std::map<std::string, std::map<int32_t, CodeStatus>> m;
    return m;
}

// Per switch address: command code -> milliseconds its answer waits.
// Guarded by Sim::mu.
std::map<std::string, std::map<int32_t, int>>& codeDelays() {
    static std::map<std::string, std::map<int32_t, int>> m;
    return m;
}

// A zeroed block that lives until the reply has been sent.
template <class T>
T* keep(CallCtx& ctx, size_t n) {
    // Asking for zero elements still reserves one, so the pointer is usable for empty lists. The
    // extra alignof(T) bytes leave room for the shift below. No constructor runs, so T must be a
    // plain struct for which all zeros is a valid state.
    ctx.texts.push_back(std::string(sizeof(T) * std::max<size_t>(n, 1) + alignof(T), '\0'));
    char* p = const_cast<char*>(ctx.texts.back().data());
    // Moves up to the next aligned address. With an alignment of 8 and an address ending in 5, mis
    // is 5 and the pointer moves 3 bytes, which the spare bytes cover.
    size_t mis = reinterpret_cast<uintptr_t>(p) % alignof(T);
    return reinterpret_cast<T*>(p + (mis ? alignof(T) - mis : 0));
}

// Searches the whole fabric, so a request sent to one switch can ask about another. The key is 8
// raw WWN bytes, not text.
std::shared_ptr<Switch> switchByWwn(CallCtx& ctx, const char* key) {
    Wwn w;
    std::memcpy(w.b, key, 8);
    for (const auto& s : ctx.fabric().switches)
        if (s->wwn == w) return s;
    return nullptr;
}

// The switch and port whose port WWN is the key.
bool portByWwn(CallCtx& ctx, const char* key, std::shared_ptr<Switch>& sw, const Port*& port) {
    Wwn w;
    std::memcpy(w.b, key, 8);
    for (const auto& s : ctx.fabric().switches)
        for (const auto& p : s->ports)
            if (p.wwn == w) {
                // The port pointer refers into the switch's own list, so it is good only while
                // that list is unchanged. When nothing matches, both outputs keep their old
                // values.
                sw = s;
                port = &p;
                return true;
            }
    return false;
}

// The default applies only when the key is absent; a key set to an empty text returns that empty
// text.
std::string prop(const Props& p, const std::string& k, const std::string& d = "") {
    auto it = p.find(k);
    return it == p.end() ? d : it->second;
}

void wwnList(CallCtx& ctx, ms_wwn_type_res& out, const std::vector<std::pair<Wwn, uint32_t>>& items) {
    out.ms_wwn_type_res_len = static_cast<u_int>(items.size());
    out.ms_wwn_type_res_val = keep<ms_wwn_type_entry>(ctx, items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        std::memcpy(out.ms_wwn_type_res_val[i].wwn, items[i].first.b, 8);
        out.ms_wwn_type_res_val[i].type = items[i].second;
    }
}

// Code 0 replaces the request's code already stored in the reply, so the union is not marked as
// holding an answer that was not filled in.
void fail(CallCtx& ctx, ms_result* r, int32_t status, const std::string& msg) {
    r->status = status;
    r->msg = ctx.text(msg);
    r->resp.code = static_cast<ms_cmd_code>(0);
}

}  // namespace

uint32_t portTypeCode(const Port& p) {
    std::string t = prop(p.props, "type");
    if (t == "F") return 0x81;
    if (t == "FL") return 0x82;
    if (t == "E") return 0x84;
    if (t == "B") return 0x85;
    if (t == "N") return 0x01;
    if (t == "NL") return 0x02;
    return 0;
}

// Goes through the type code, so both functions agree on which types exist. A port of type FL has
// code 0x82 and gets index 3, the entry for 322; a missing or unknown type gets 1, the plain port.
uint32_t portTypeIndex(const Port& p) {
    // Index into the port record's table 0, 320 (port), 321 (F), 322 (FL),
    // 323 (E), 324 (N), 325 (NL), 326 (B), 327, 329.
    switch (portTypeCode(p)) {
    case 0x81: return 2;
    case 0x82: return 3;
    case 0x84: return 4;
    case 0x01: return 5;
    case 0x02: return 6;
    case 0x85: return 7;
    default: return 1;
    }
}

// Sources of an answer are tried in order: forced status, ms-arm property, registered handler,
// built-in model. The first that applies ends the call.
void answerMgmtServer(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    ms_result* r = static_cast<ms_result*>(res);
    int32_t code = static_cast<int32_t>(a->code);
    r->status = 0;
    r->msg = ctx.text("");
    r->resp.code = a->code;
    auto& u = r->resp.ms_resp_res_u;
    const char* key = a->ms_req_arg_u.def.target;
    char hex[16];
    // This lower-case text is also the end of the ms-arm property name, so a scenario has to write
    // ms-arm-0x111 and not ms-arm-273.
    std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(code));
    ctx.notes = std::string("ms.code=") + hex;
    // Looked up before the early returns below, so a delay also holds back forced statuses and
    // ms-arm answers.
    auto delays = codeDelays().find(ctx.sw().address);
    if (delays != codeDelays().end()) {
        auto late = delays->second.find(code);
        if (late != delays->second.end()) ctx.replyDelayMs = late->second;
    }

    // A status set for this command code answers instead of the model.
    auto& byCode = codeStatuses()[ctx.sw().address];
    auto cs = byCode.find(code);
    if (cs != byCode.end() && cs->second.remaining != 0) {
        fail(ctx, r, cs->second.status, "status set by test");
        // With "times 2" the first answer lowers the count to 1 and the second to 0, which removes
        // the entry, so the third request reaches the model. The status must be read before the
        // erase.
        if (cs->second.remaining > 0 && --cs->second.remaining == 0) byCode.erase(cs);
        return;
    }

    // "set ms-arm-<code> <other code>" in a scenario: the switch answers that
    // command with an empty answer of another command.
    const std::string& arm = ctx.sw().prop(std::string("ms-arm-") + hex);
    if (!arm.empty()) {
        std::memset(&r->resp, 0, sizeof r->resp);
        // Base 0 accepts decimal as well as 0x notation. The union was zeroed first, so the other
        // command's answer holds zero lengths and null pointers.
        r->resp.code = static_cast<ms_cmd_code>(std::strtol(arm.c_str(), nullptr, 0));
        return;
    }

    // Registered handlers come before the cases below, so registering a code that is also built in
    // replaces the built-in answer.
    auto more = mgmtCommandHandlers().find(code);
    if (more != mgmtCommandHandlers().end()) {
        orvx::fill_ms_resp_res_as(&r->resp, code);  // the answer on the request's arm, encodable
        return more->second(ctx, a, r);
    }

    std::shared_ptr<Switch> sw;
    const Port* port = nullptr;
    // Resolves the target once, so the second switch can use sw and port unchecked. A new case
    // there that uses either must be listed here too, or it would dereference null.
    switch (code) {
    case 0x111: case 0x112: case 0x113: case 0x114: case 0x115: case 0x116: case 0x117: case 0x118: case 0x215:
        sw = switchByWwn(ctx, key);
        if (!sw) return fail(ctx, r, -21, "no such element");
        break;
    case 0x121: case 0x122: case 0x124: case 0x126: case 0x400: case 0x401: case 0x402: case 0x403: case 0x404:
        if (!portByWwn(ctx, key, sw, port)) return fail(ctx, r, -21, "no such port");
        break;
    default:
        break;
    }

    switch (code) {
    case 0x111: u.uvalue = 1; break;  // GIET: a switch
    case 0x112:                       // GDID: domain in the second byte
        std::memset(u.domain_id, 0, 4);
        u.domain_id[1] = static_cast<char>(sw->domain);
        break;
    case 0x113: u.uvalue = static_cast<uint32_t>(std::atoi(prop(sw->props, "mgmt-id", "7").c_str())); break;
    case 0x114: std::memcpy(u.fabric_name, ctx.fabric().wwn.b, 8); break;
    case 0x115: {  // GIELN: length byte, then the name
        // The length has to fit in one byte and the text in the remaining 255 bytes of the field.
        // A switch named "sw1" gives the bytes 3, 's', 'w', '1', then zeros.
        std::string n = sw->name.substr(0, 255);
        std::memset(u.ie_name, 0, 256);
        u.ie_name[0] = static_cast<char>(static_cast<unsigned char>(n.size()));
        std::memcpy(u.ie_name + 1, n.data(), n.size());
        break;
    }
    case 0x116: {  // GMAL: the switch's address
        std::string m = "127.0.0.1";
        m = sw->address;
        u.gmal.count = 1;
        u.gmal.addrs.addrs_len = 1;
        u.gmal.addrs.addrs_val = keep<c256ar>(ctx, 1);
        // Length byte and text without a terminator, as for the name in 0x115.
        u.gmal.addrs.addrs_val[0][0] = static_cast<char>(m.size());
        std::memcpy(&u.gmal.addrs.addrs_val[0][1], m.data(), m.size());
        break;
    }
    case 0x117: {  // GIEIL: header and the switch's name as information
        u.gieil.hdr.hdr[0] = 1;
        u.gieil.hdr.hdr[1] = 2;
        u.gieil.hdr.hdr[2] = 3;
        u.gieil.hdr.flag = 0;
        u.gieil.info.info_len = static_cast<u_int>(sw->name.size());
        u.gieil.info.info_val = ctx.text(sw->name);
        break;
    }
    case 0x118: {  // GPL: the element's ports
        std::vector<std::pair<Wwn, uint32_t>> items;
        for (const auto& p : sw->ports) items.push_back({p.wwn, portTypeCode(p)});
        wwnList(ctx, u.wwn_types, items);
        break;
    }
    case 0x121: u.uvalue = portTypeCode(*port); break;
    case 0x122: u.uvalue = static_cast<uint32_t>(port->index); break;
    case 0x124: {  // GAPNL: devices on the port
        std::vector<std::pair<Wwn, uint32_t>> items;
        for (const auto& d : sw->devices)
            if (d.port == port->index) items.push_back({d.portWwn, 0x0201});
        // wwnList copies the items, so every addition has to come before it.
        appendAttachedWords(*port, items);
        wwnList(ctx, u.wwn_types, items);
        break;
    }
    case 0x126:
        u.port_state[0] = 0;
        // Anything but "online", including a port with no state set, reports 2.
        u.port_state[1] = prop(port->props, "state") == "online" ? 1 : 2;
        break;
    case 0x215: {  // RIELN: new logical name
        const char* name = a->ms_req_arg_u.def.key;
        // Changes the model itself, so later 0x115 and 0x117 answers show the new name. A null
        // name clears it.
        sw->name = name ? std::string(name).substr(0, 255) : std::string();
        r->resp.code = a->code;
        break;
    }
    case 0x400:
        for (int i = 0; i < 20; ++i) u.gpst.counters[i] = static_cast<u_int>(100 + i);
        break;
    case 0x401:
        for (int i = 0; i < 12; ++i) u.gperr.counters[i] = 200 + i;
        break;
    // Only the port lookup above can make these fail; the answer's contents are left as they are.
    case 0x402: case 0x403: case 0x404:
        break;
    case 0x405: {  // GROUTE: two hops per entry, each a port number and a domain id
        // "set route-hops <port>:<domain>,..." names them; default two entries.
        std::vector<hop> hops;
        std::string listed = prop(ctx.sw().props, "route-hops", "");
        for (size_t at = 0; at < listed.size();) {
            size_t end = listed.find(',', at);
            if (end == std::string::npos) end = listed.size();
            std::string item = listed.substr(at, end - at);
            size_t colon = item.find(':');
            // Items without a colon are skipped.
            if (colon != std::string::npos)
                hops.push_back({std::atoi(item.substr(0, colon).c_str()), std::atoi(item.substr(colon + 1).c_str())});
            at = end + 1;
        }
        // Tests the property text, not the parsed hops, so a list with no usable item yields zero
        // entries instead of the default.
        if (listed.empty())
            for (int i = 0; i < 4; ++i) hops.push_back({i + 1, 10 * (i + 1)});
        // Hops go out in pairs and an odd last one is dropped: three listed hops give value 1 and
        // a list length of 2. The default four give value 2 and length 4.
        int n = static_cast<int>(hops.size() / 2);
        u.grout.value = n;
        u.grout.hops.hops_len = static_cast<u_int>(2 * n);
        u.grout.hops.hops_val = keep<hop>(ctx, static_cast<size_t>(2 * n > 0 ? 2 * n : 1));
        for (int i = 0; i < 2 * n; ++i) u.grout.hops.hops_val[i] = hops[static_cast<size_t>(i)];
        break;
    }
    case 0x407: {  // GPATH: a count and that many port numbers
        // "set paths <port>,..." names them; default twelve values from 1000.
        std::vector<int> ports;
        std::string listed = prop(ctx.sw().props, "paths", "");
        for (size_t at = 0; at < listed.size();) {
            size_t end = listed.find(',', at);
            if (end == std::string::npos) end = listed.size();
            // An empty item between commas becomes port 0, so "5,,9" gives 5, 0, 9. A trailing
            // comma adds nothing, because the loop ends there.
            ports.push_back(std::atoi(listed.substr(at, end - at).c_str()));
            at = end + 1;
        }
        if (listed.empty()) {
            // path-count matters only while paths is unset or empty; a count of 3 gives 1000, 1001
            // and 1002.
            int n = std::atoi(prop(ctx.sw().props, "path-count", "12").c_str());
            for (int i = 0; i < n; ++i) ports.push_back(1000 + i);
        }
        int n = static_cast<int>(ports.size());
        u.gpath.value = n;
        u.gpath.path.path_len = static_cast<u_int>(n);
        u.gpath.path.path_val = keep<int>(ctx, static_cast<size_t>(n > 0 ? n : 1));
        for (int i = 0; i < n; ++i) u.gpath.path.path_val[i] = ports[static_cast<size_t>(i)];
        break;
    }
    default:
        break;
    }
}

// Decodes the payload, lets the handler for its code fill an answer, and encodes that into the
// reply. Delays and ms-arm properties are not consulted here.
void answerMgmtPassThrough(CallCtx& ctx, const void* arg, void* res) {
    const ms2_req_arg* a = static_cast<const ms2_req_arg*>(arg);
    ms2_result* r = static_cast<ms2_result*>(res);
    fc_ng2_req_arg req;
    // XDR decoding allocates memory where it finds null pointers and writes through others, so the
    // request must start zeroed.
    std::memset(&req, 0, sizeof req);
    XDR x;
    xdrmem_create(&x, a->payload.payload_val, a->payload.payload_len, XDR_DECODE);
    bool ok = xdr_fc_ng2_req_arg(&x, &req);
    xdr_destroy(&x);
    if (!ok) {
        r->status = -1;
        ctx.notes = "ng2=undecodable";
        return;
    }
    std::string note;
    orvx::print_fc_ng2_req_arg(note, "ng2", &req);
    ctx.notes = note;
    fc_ng2_res_arg ans;
    std::memset(&ans, 0, sizeof ans);
    // Set before the handler runs, so a code without a handler still gets a zeroed answer under
    // its own code.
    ans.code = req.code;
    int32_t status = 0;
    // A status set for this code (ms-status) answers instead of the model.
    auto& byCode = codeStatuses()[ctx.sw().address];
    // Same table as in answerMgmtServer, so a limited count is used up by requests of either kind.
    auto cs = byCode.find(static_cast<int32_t>(req.code));
    if (cs != byCode.end() && cs->second.remaining != 0) {
        r->status = cs->second.status;
        if (cs->second.remaining > 0 && --cs->second.remaining == 0) byCode.erase(cs);
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_fc_ng2_req_arg), reinterpret_cast<char*>(&req));
        return;
    }
    auto more = passThroughHandlers().find(static_cast<int32_t>(req.code));
    if (more != passThroughHandlers().end()) more->second(ctx, a, &req, &ans, status);
    // The answer is encoded after this, so a handler must not leave pointers into the request in
    // it.
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_fc_ng2_req_arg), reinterpret_cast<char*>(&req));
    if (status != 0) {
        r->status = status;
        return;
    }
    // An answer that encodes to more than 64 KiB fails below and is reported as status -1.
    const size_t room = 65536;
    char* buf = keep<char>(ctx, room);
    xdrmem_create(&x, buf, room, XDR_ENCODE);
    ok = xdr_fc_ng2_res_arg(&x, &ans);
    // The position is the number of bytes written and must be read before the stream is destroyed.
    u_int len = xdr_getpos(&x);
    xdr_destroy(&x);
    if (!ok) {
        r->status = -1;
        return;
    }
    r->status = 0;
    r->payload.payload_len = len;
    r->payload.payload_val = buf;
}

// False means the command is not one of these. Wrong usage still returns true, with the error in
// the reply.
bool mgmtControl(Sim& sim, const std::vector<std::string>& w, std::vector<std::string>& reply) {
    if (w.empty()) return false;
    const std::string& cmd = w[0];
    if (cmd == "ms-status") {
        char* end = nullptr;
        if (w.size() < 4) {
            reply = {"err usage: ms-status <target> <code> <status> [times <k>]"};
            return true;
        }
        long code = std::strtol(w[2].c_str(), &end, 0);
        bool good = *end == '\0';
        long status = std::strtol(w[3].c_str(), &end, 0);
        good = good && *end == '\0';
        long times = -1;
        // Either four words or all six are accepted, so "times" without a number is an error.
        if (w.size() == 6 && w[4] == "times") {
            times = std::strtol(w[5].c_str(), &end, 0);
            good = good && *end == '\0' && times > 0;
        } else if (w.size() != 4) {
            good = false;
        }
        if (!good) {
            reply = {"err usage: ms-status <target> <code> <status> [times <k>]"};
            return true;
        }
        reply = {sim.changeSelected(w[1], Sim::NeedMatch, [&](const std::shared_ptr<SwitchState>& st) {
            // Replaces an earlier override for the same code, including what was left of its
            // count.
            codeStatuses()[st->sw->address][static_cast<int32_t>(code)] = {static_cast<int32_t>(status),
                                                                           static_cast<int>(times)};
        })};
        return true;
    }
    if (cmd == "ms-delay") {
        char* end = nullptr;
        bool good = w.size() == 4;
        long code = good ? std::strtol(w[2].c_str(), &end, 0) : 0;
        // The check of good comes first because end is still null when the word count was wrong.
        good = good && *end == '\0';
        long ms = good ? std::strtol(w[3].c_str(), &end, 0) : 0;
        good = good && *end == '\0' && ms >= 0 && ms <= 600000;
        if (!good) {
            reply = {"err usage: ms-delay <target> <code> <ms>"};
            return true;
        }
        reply = {sim.changeSelected(w[1], Sim::NeedMatch, [&](const std::shared_ptr<SwitchState>& st) {
            // A delay of 0 removes the entry, so the answer no longer has its delay set from here.
            auto& byCode = codeDelays()[st->sw->address];
            if (ms == 0)
                byCode.erase(static_cast<int32_t>(code));
            else
                byCode[static_cast<int32_t>(code)] = static_cast<int>(ms);
        })};
        return true;
    }
    if (cmd == "ms-clear") {
        if (w.size() != 2) {
            reply = {"err usage: ms-clear <target>"};
            return true;
        }
        reply = {sim.changeSelected(w[1], Sim::AnyCount, [](const std::shared_ptr<SwitchState>& st) {
            codeStatuses().erase(st->sw->address);
            codeDelays().erase(st->sw->address);
        })};
        return true;
    }
    if (cmd == "fabric-wwn") {
        Wwn wwn;
        if (w.size() != 3 || !Wwn::parse(w[2], wwn)) {
            reply = {"err usage: fabric-wwn <target> <wwn>"};
            return true;
        }
        // Switches share their fabric object, so the new WWN shows for every member, not just the
        // selected switch.
        reply = {sim.changeSelected(w[1], Sim::NeedMatch,
                                    [&](const std::shared_ptr<SwitchState>& st) { st->fabric->wwn = wwn; })};
        return true;
    }
    if (cmd == "fabric-drop") {
        if (w.size() != 2) {
            reply = {"err usage: fabric-drop <address>"};
            return true;
        }
        std::lock_guard<std::mutex> g(sim.mu);
        auto st = sim.findLocked(w[1]);
        if (!st) {
            reply = {"err no switch at " + w[1]};
            return true;
        }
        // Only the fabric's list changes. The switch keeps its pointer to the fabric and can still
        // be found by address, but WWN lookups through the fabric no longer see it. Repeating the
        // command answers "ok 0".
        auto& list = st->fabric->switches;
        size_t before = list.size();
        list.erase(std::remove(list.begin(), list.end(), st->sw), list.end());
        reply = {"ok " + std::to_string(before - list.size())};
        return true;
    }
    return false;
}

namespace {

ControlReply mgmtCommand(Sim& sim, const std::vector<std::string>& w, int, const std::function<bool(std::string&)>&) {
    ControlReply reply;
    if (!mgmtControl(sim, w, reply)) reply = {"err unknown command"};
    return reply;
}

// The registered name arrives as the first word, so each one here needs a matching branch in
// mgmtControl.
CommandRegistration msStatusCmd("ms-status", &mgmtCommand);
CommandRegistration msClearCmd("ms-clear", &mgmtCommand);
CommandRegistration msDelayCmd("ms-delay", &mgmtCommand);
CommandRegistration fabricWwnCmd("fabric-wwn", &mgmtCommand);
CommandRegistration fabricDropCmd("fabric-drop", &mgmtCommand);

// Status overrides go with their switch: a scenario loaded later at the same
// address starts without them.
ScenarioHookRegistration msFollowsSwitches([](Sim& sim) {
    std::lock_guard<std::mutex> g(sim.mu);
    auto& m = codeStatuses();
    // Erasing returns the next entry, which keeps the loop valid while it removes addresses that
    // no longer have a switch.
    for (auto it = m.begin(); it != m.end();) it = sim.findLocked(it->first) ? std::next(it) : m.erase(it);
    auto& d = codeDelays();
    for (auto it = d.begin(); it != d.end();) it = sim.findLocked(it->first) ? std::next(it) : d.erase(it);
});

}  // namespace

}  // namespace fabricsim
