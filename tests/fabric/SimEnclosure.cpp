// The physical make-up of the simulated switches: quick discovery of the
// fabric (0x501) and of one switch (0x502), the enclosure in both forms
// (0x60d, 0x617), port modules (0x60f, 0x610), control processors (0x615) and
// field-replaceable units (0x616).
//
// Scenario words of a switch:
//   chassis=<id>     switches with the same id share one chassis: each one's
//                    enclosure names all of them
//   fans=, temps=, psupplies=, wwn-cards=, blades=   counts of the enclosure's
//                    units (defaults 2, 3, 2, 1, 2; 0 gives an empty list)
//   modules=<n>      port modules (default 1); the ports are shared out in
//                    index order; 0: none ("slot" lines, SimPortReadings.cpp,
//                    give the slots of 0x60f instead)
//   api-version=<n>  the version word of the switch's discovery record (also
//                    what 0x509 answers); default: the firmware's generation
//                    in the top byte and 'A'
//   first-module=<n> number of the switch's first port module (default 0x1234)
//   module-ports=<a-b,c-d,...>  the discovery record's modules as (first,
//                    last) port numbers, in place of the shares of modules=
//   discovery-short=1  the switch's 0x501 answer lists the fabric's switches
//                    but the last
//   cps=<n>          control processors (default 2; also the enclosure's CP
//                    count); a larger index: -1
//   chassis-type=<n> the chassis type of the enclosure's second form
//                    (default: the number of switches of the chassis)
//   chassis-wwn=<wwn> the chassis WWN the enclosure reports (and so the WWN
//                    of its CP and WWN-card identifiers); default: the first
//                    switch's WWN with 0x50 as its first byte
//
// Scenario lines of a switch:
//   cp <index> [ha-state=<n>] [ha-status=<n>] [fru-state=<n>]
//                    words of that control processor's 0x615 record (defaults
//                    2, 1, 1: high availability ready and in sync)
// 0x616 with operation 3 sets the high-availability state of CP <unit1> to
// <unit2> (later 0x615 reads show it); the answer word is fru-result=.
//   fru-result=<n>   the result word of 0x616 (default 0)
#include <cstring>
#include <map>
#include <vector>

#include "remapi.h"
#include "remapi_walk.h"
#include "SimLines.h"
#include "SimPortReadings.h"
#include "SimState.h"

namespace fabricsim {

namespace {

// Ports of module k of n, in index order.
std::vector<const Port*> modulePorts(const Switch& sw, long long modules, long long k) {
    std::vector<const Port*> out;
    if (modules <= 0) return out;
    size_t per = (sw.ports.size() + static_cast<size_t>(modules) - 1) / static_cast<size_t>(modules);
    for (size_t i = static_cast<size_t>(k) * per; i < sw.ports.size() && i < static_cast<size_t>(k + 1) * per; ++i)
        out.push_back(&sw.ports[i]);
    return out;
}

int generation(const std::string& firmware) {
    size_t i = 0;
    while (i < firmware.size() && (firmware[i] < '0' || firmware[i] > '9')) ++i;
    return static_cast<int>(propNumber(firmware.substr(i, firmware.find('.', i) - i), 0));
}

// "a-b,c-d,...": the (first, last) port numbers of each module.
std::vector<pmodule_msg> portRanges(const std::string& text) {
    std::vector<pmodule_msg> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t comma = text.find(',', at);
        std::string range = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
        size_t dash = range.find('-', 1);
        pmodule_msg m{};
        m.v1 = static_cast<int>(propNumber(range.substr(0, dash), 0));
        m.v2 = dash == std::string::npos ? m.v1 : static_cast<int>(propNumber(range.substr(dash + 1), 0));
        out.push_back(m);
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return out;
}

void fillSwitch(CallCtx& ctx, const Switch& sw, ms_gsw_msg& out) {
    std::memcpy(out.wwn, sw.wwn.b, 8);
    out.version_word = static_cast<int>(propNumber(sw.prop("api-version"), (generation(sw.firmware) << 24) | 'A'));
    out.word = static_cast<u_int>(propNumber(sw.prop("first-module"), 0x1234));
    out.value = 99;  // not part of the library's copy
    if (!sw.prop("module-ports").empty()) {
        std::vector<pmodule_msg> ranges = portRanges(sw.prop("module-ports"));
        out.modules.modules_len = static_cast<u_int>(ranges.size());
        out.modules.modules_val = keepArray<pmodule_msg>(ctx, ranges.size());
        for (size_t k = 0; k < ranges.size(); ++k) out.modules.modules_val[k] = ranges[k];
    } else {
        long long modules = propNumber(sw.prop("modules"), 1);
        out.modules.modules_len = static_cast<u_int>(modules > 0 ? modules : 0);
        out.modules.modules_val = keepArray<pmodule_msg>(ctx, out.modules.modules_len);
        for (long long k = 0; k < modules; ++k)
            out.modules.modules_val[k] = {static_cast<int>(k), static_cast<int>(modulePorts(sw, modules, k).size())};
    }
    out.wwns.wwns_len = static_cast<u_int>(sw.ports.size());
    out.wwns.wwns_val = keepArray<pwwn_t>(ctx, sw.ports.size());
    for (size_t i = 0; i < sw.ports.size(); ++i) std::memcpy(out.wwns.wwns_val[i], sw.ports[i].wwn.b, 8);
}

void discovery(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& u = static_cast<ms_result*>(res)->resp.ms_resp_res_u;
    if (a->code == 0x501) {
        u.gfabric.depth = a->ms_req_arg_u.gfabric.depth;
        u.gfabric.v1 = 1;  // not part of the library's copy
        u.gfabric.v2 = 2;
        u.gfabric.v3 = 3;
        u.gfabric.v4 = 4;
        const auto& list = ctx.fabric().switches;
        // "discovery-short 1" on the asked switch: a fabric still settling,
        // whose answer lists one switch fewer than the fabric has.
        size_t listed = list.size();
        if (propNumber(ctx.sw().prop("discovery-short"), 0) != 0 && listed > 0) --listed;
        u.gfabric.switches.switches_len = static_cast<u_int>(listed);
        u.gfabric.switches.switches_val = keepArray<ms_gsw_msg>(ctx, listed);
        for (size_t i = 0; i < listed; ++i) fillSwitch(ctx, *list[i], u.gfabric.switches.switches_val[i]);
        return;
    }
    auto sw = fabricSwitch(ctx, a->ms_req_arg_u.gsw.wwn);
    if (!sw) return refuse(ctx, res, -21, "no such switch");
    fillSwitch(ctx, *sw, u.gsw);
}

void fru(fruHdrInfo& h, const std::string& kind, size_t i) {
    putText(h.text1, sizeof h.text1, kind + std::to_string(i));
    putText(h.text2, sizeof h.text2, "SN" + kind + std::to_string(i));
    putText(h.text3, sizeof h.text3, "Orvane");
    h.v1 = static_cast<int>(i);
    h.v2 = 1;
}

template <class T>
T* units(CallCtx& ctx, u_int& len, long long n) {
    len = static_cast<u_int>(n > 0 ? n : 0);
    return keepArray<T>(ctx, len);
}

void enclosure(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& u = static_cast<ms_result*>(res)->resp.ms_resp_res_u;
    auto me = fabricSwitch(ctx, a->ms_req_arg_u.def.target);
    if (!me) return refuse(ctx, res, -21, "no such switch");
    std::string chassis = me->prop("chassis");
    std::vector<std::shared_ptr<Switch>> members;
    for (const auto& s : ctx.fabric().switches)
        if (s == me || (!chassis.empty() && s->prop("chassis") == chassis)) members.push_back(s);
    Wwn id = members.front()->wwn;
    id.b[0] = 0x50;
    if (!me->prop("chassis-wwn").empty()) Wwn::parse(me->prop("chassis-wwn"), id);
    auto count = [&](const char* key, long long dflt) { return propNumber(me->prop(key), dflt); };
    auto fillSwitches = [&](u_int& len, pwwn_t*& val) {
        len = static_cast<u_int>(members.size());
        val = keepArray<pwwn_t>(ctx, members.size());
        for (size_t i = 0; i < members.size(); ++i) std::memcpy(val[i], members[i]->wwn.b, 8);
    };
    if (a->code == 0x60d) {
        switch_enclosure_resp& e = u.enclosure;
        std::memcpy(e.id1, id.b, 8);
        putText(e.id2, sizeof e.id2, chassis.empty() ? "single" : chassis);
        e.value = static_cast<int>(members.size());
        fillSwitches(e.switches.switches_len, e.switches.switches_val);
        e.fans.fans_val = units<fanentry>(ctx, e.fans.fans_len, count("fans", 2));
        for (u_int i = 0; i < e.fans.fans_len; ++i) {
            e.fans.fans_val[i].v1 = static_cast<int>(i);
            e.fans.fans_val[i].v2 = 3000;
            putText(e.fans.fans_val[i].text1, 16, "FAN" + std::to_string(i));
        }
        e.temps.temps_val = units<tempsensorentry>(ctx, e.temps.temps_len, count("temps", 3));
        for (u_int i = 0; i < e.temps.temps_len; ++i) e.temps.temps_val[i].value = static_cast<int>(30 + i);
        e.psupplies.psupplies_val = units<psupplyentry>(ctx, e.psupplies.psupplies_len, count("psupplies", 2));
        for (u_int i = 0; i < e.psupplies.psupplies_len; ++i) {
            e.psupplies.psupplies_val[i].v1 = 1;
            putText(e.psupplies.psupplies_val[i].text1, 16, "PS" + std::to_string(i));
        }
        return;
    }
    switch_enclosure2_resp& e = u.enclosure2;
    std::memcpy(e.id1, id.b, 8);
    putText(e.id2, sizeof e.id2, chassis.empty() ? "single" : chassis);
    e.v1 = static_cast<int>(count("chassis-type", static_cast<long long>(members.size())));
    e.v2 = static_cast<int>(count("cps", 2));
    fillSwitches(e.switches.switches_len, e.switches.switches_val);
    e.fans.fans_val = units<fanentry2>(ctx, e.fans.fans_len, count("fans", 2));
    for (u_int i = 0; i < e.fans.fans_len; ++i) {
        e.fans.fans_val[i].v1 = static_cast<int>(i);
        e.fans.fans_val[i].v2 = 3000;
        fru(e.fans.fans_val[i].hdr, "FAN", i);
    }
    e.temps.temps_val = units<tempsensorentry2>(ctx, e.temps.temps_len, count("temps", 3));
    for (u_int i = 0; i < e.temps.temps_len; ++i) e.temps.temps_val[i].v[0] = static_cast<int>(30 + i);
    e.psupplies.psupplies_val = units<psupplyentry2>(ctx, e.psupplies.psupplies_len, count("psupplies", 2));
    for (u_int i = 0; i < e.psupplies.psupplies_len; ++i) {
        e.psupplies.psupplies_val[i].v1 = 1;
        fru(e.psupplies.psupplies_val[i].hdr, "PS", i);
    }
    e.wwn_cards.wwn_cards_val = units<wwnbladeentry2>(ctx, e.wwn_cards.wwn_cards_len, count("wwn-cards", 1));
    for (u_int i = 0; i < e.wwn_cards.wwn_cards_len; ++i) fru(e.wwn_cards.wwn_cards_val[i], "WWN", i);
    e.blades.blades_val = units<genbladeentry>(ctx, e.blades.blades_len, count("blades", 2));
    for (u_int i = 0; i < e.blades.blades_len; ++i) {
        e.blades.blades_val[i].v[0] = static_cast<int>(i);
        fru(e.blades.blades_val[i].hdr, "BLADE", i);
    }
}

struct ModuleState {
    std::vector<ms_sportinfo> settings;
};
PerSwitch<ModuleState> g_modules;

void portModules(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& u = static_cast<ms_result*>(res)->resp.ms_resp_res_u;
    if (a->code == 0x610) {
        const ms_sslot_t& q = a->ms_req_arg_u.sslot;
        if (!(wwnOf(q.wwn) == ctx.sw().wwn)) return refuse(ctx, res, -21, "no such switch");
        ModuleState& st = g_modules.of(ctx);
        st.settings.assign(q.settings.settings_val, q.settings.settings_val + q.settings.settings_len);
        std::memcpy(u.sslot.wwn, q.wwn, 8);
        u.sslot.settings.settings_len = static_cast<u_int>(st.settings.size());
        u.sslot.settings.settings_val = keepArray<ms_sportinfo>(ctx, st.settings.size());
        for (size_t i = 0; i < st.settings.size(); ++i) u.sslot.settings.settings_val[i] = st.settings[i];
        return;
    }
    auto sw = fabricSwitch(ctx, a->ms_req_arg_u.def.target);
    if (!sw) return refuse(ctx, res, -21, "no such switch");
    long long modules = propNumber(sw->prop("modules"), 1);
    std::memcpy(u.slot.wwn, sw->wwn.b, 8);
    if (answerSlotLines(ctx, *sw, u.slot)) return;
    u.slot.modules.modules_val = units<ms_portinfo>(ctx, u.slot.modules.modules_len, modules);
    for (u_int k = 0; k < u.slot.modules.modules_len; ++k) {
        ms_portinfo& m = u.slot.modules.modules_val[k];
        m.v[0] = static_cast<int>(k);
        putText(m.text1, sizeof m.text1, "MODULE" + std::to_string(k));
        std::vector<const Port*> ports = modulePorts(*sw, modules, k);
        // The slot's first and last positions in the switch's port list (a
        // slot of first and last 0 holds no port).
        if (!ports.empty()) {
            m.v[3] = static_cast<int>(ports.front() - sw->ports.data());
            m.v[4] = static_cast<int>(ports.back() - sw->ports.data());
        }
        m.ports.ports_len = static_cast<u_int>(ports.size());
        m.ports.ports_val = keepArray<int>(ctx, ports.size());
        for (size_t i = 0; i < ports.size(); ++i) m.ports.ports_val[i] = ports[i]->index;
    }
}

// High-availability states that 0x616 set, by CP index.
struct CpStates {
    std::map<u_int, int> haState;
};
PerSwitch<CpStates> g_cps;

void controlProcessor(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& c = static_cast<ms_result*>(res)->resp.ms_resp_res_u.cp_info;
    auto sw = fabricSwitch(ctx, a->ms_req_arg_u.gswitch.wwn);
    u_int index = a->ms_req_arg_u.gswitch.reserved1;
    if (!sw || index >= static_cast<u_int>(propNumber(sw->prop("cps"), 2))) return refuse(ctx, res, -1, "no such CP");
    std::memcpy(c.wwn, sw->wwn.b, 8);
    c.v[0] = static_cast<int>(index);
    c.v[1] = 2;
    c.v[2] = 1;
    c.v[3] = 1;
    for (const auto* line : linesOf(*sw, "cp")) {
        long long i = -1;
        if (line->size() < 2 || !parseInt((*line)[1], 0, INT32_MAX, i) || static_cast<u_int>(i) != index) continue;
        c.v[1] = static_cast<int>(wordNumber(*line, 2, "ha-state", c.v[1]));
        c.v[2] = static_cast<int>(wordNumber(*line, 2, "ha-status", c.v[2]));
        c.v[3] = static_cast<int>(wordNumber(*line, 2, "fru-state", c.v[3]));
    }
    const CpStates& kept = g_cps.of(ctx, *sw);
    auto set = kept.haState.find(index);
    if (set != kept.haState.end()) c.v[1] = set->second;
    putText(c.text1, sizeof c.text1, "CP" + std::to_string(index));
    putText(c.text4, sizeof c.text4, sw->firmware);
    fru(c.hdr, "CP", index);
}

void fieldReplaceableUnit(CallCtx& ctx, const void* arg, void* res) {
    const fru_set_msg& m = static_cast<const ms_req_arg*>(arg)->ms_req_arg_u.fru_set;
    int word = static_cast<int>(switchNumber(ctx, "fru-result", 0));
    static_cast<ms_result*>(res)->resp.ms_resp_res_u.uvalue = static_cast<u_int>(word);
    auto sw = fabricSwitch(ctx, m.wwn);
    if (word == 0 && m.op == 3 && sw) g_cps.of(ctx, *sw).haState[static_cast<u_int>(m.unit1)] = m.unit2;
}

bool checkCp(const std::vector<std::string>& w, std::string& e) {
    long long index = 0;
    if (w.size() < 2 || !parseInt(w[1], 0, INT32_MAX, index)) {
        e = "cp <index> [ha-state=<n>] [ha-status=<n>] [fru-state=<n>]";
        return false;
    }
    return checkWords(w, 2, {"ha-state", "ha-status", "fru-state"}, {}, INT32_MIN, INT32_MAX, e);
}

ScenarioKeywordRegistration cpWord("cp", checkCp);

MgmtCommandRegistration discoveryCodes({0x501, 0x502}, discovery);
MgmtCommandRegistration enclosureCodes({0x60d, 0x617}, enclosure);
MgmtCommandRegistration moduleCodes({0x60f, 0x610}, portModules);
MgmtCommandRegistration cpCode({0x615}, controlProcessor);
MgmtCommandRegistration fruCode({0x616}, fieldReplaceableUnit);

}  // namespace

}  // namespace fabricsim
