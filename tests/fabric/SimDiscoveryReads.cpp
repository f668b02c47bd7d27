// The management-server answers of one switch's discovery reads (procedure
// 40): switch information in both forms (0x505, 0x507), port information in
// both forms (0x605, 0x611), FL ports (0x60e), control processors (0x615),
// port modules (0x60f), the enclosure in both forms (0x60d, 0x617) and
// devices (0x609, 0x60a). The arrays have the lengths the scenario gives,
// 0 included.
//
// Words of a switch line (as "set <key> <value>" or key=value):
//   aux-sets=<n1>,<n2>   entries of the two lists of 0x507 (default 0,0)
//   modules=<n>          port modules of 0x60f (default 1); the ports are
//                        shared out in index order, so a module may get none
//   cps=<n>              control processors (default 2); a higher one: -1
//   fans=, temps=, psupplies=, wwn-cards=, blades=   units of the enclosure
//                        (defaults 2, 3, 2, 1, 2)
// A switch or port that is not in the fabric is answered with status -21, a
// device index beyond the switch's devices with -1.
#include <cstring>
#include <string>
#include <vector>

#include "MgmtServer.h"
#include "SimExtensions.h"
#include "SimLines.h"
#include "remapi.h"

namespace fabricsim {

namespace {

// Reads a whole-number word of the switch line. An empty word, an unparsable one or one outside 0
// to 100000 counts as not given: fans=200000 yields the default 2, while fans=0 yields 0 and so an
// empty list. The reset to dflt makes the result independent of what a failed parse leaves in v.
long long number(const Switch& sw, const std::string& key, long long dflt) {
    long long v = dflt;
    const std::string& text = sw.prop(key);
    if (!text.empty() && !parseInt(text, 0, 100000, v)) v = dflt;
    return v;
}

// Stores the length in the answer before allocating, since the size is computed from it; a
// negative n counts as 0. One spare element is requested beyond len, so a length of 0 still asks
// for a non-zero size. No constructors run, so T must be a plain struct or number.
template <class T>
T* array(CallCtx& ctx, u_int& len, long long n) {
    len = static_cast<u_int>(n > 0 ? n : 0);
    return static_cast<T*>(ctx.alloc(sizeof(T) * (len + 1)));
}

// Turns the answer into a refusal. The handlers touch status, msg and code only through here, so a
// successful answer keeps the values the result came with.
void refuse(CallCtx& ctx, ms_result* r, int32_t status, const char* text) {
    r->status = status;
    r->msg = ctx.text(text);
    r->resp.code = static_cast<ms_cmd_code>(0);
}

// Searches the whole fabric, not just the switch that was asked. The argument must point to at
// least 8 readable bytes. The first match wins, and null means that no switch has this WWN.
std::shared_ptr<Switch> fabricSwitch(CallCtx& ctx, const void* wwn) {
    Wwn w;
    std::memcpy(w.b, wwn, 8);
    for (const auto& s : ctx.fabric().switches)
        if (s->wwn == w) return s;
    return nullptr;
}

// Finds a port by WWN across all switches and sets owner only on a match. The returned pointer
// leads into owner's port list, so it holds only while that switch lives and its list is not
// changed.
const Port* fabricPort(CallCtx& ctx, const void* wwn, std::shared_ptr<Switch>& owner) {
    Wwn w;
    std::memcpy(w.b, wwn, 8);
    for (const auto& s : ctx.fabric().switches)
        for (const auto& p : s->ports)
            if (p.wwn == w) {
                owner = s;
                return &p;
            }
    return nullptr;
}

// Fills the fields that both forms of the switch answer have under the same names; a template,
// because the two structs are different types.
template <class M>
void switchHead(M& m, const Switch& sw) {
    std::memcpy(m.wwn, sw.wwn.b, 8);
    m.domain_id = static_cast<u_int>(sw.domain);
    putFixed(m.inband_addr, sizeof m.inband_addr, sw.address);
    putFixed(m.firmware_version, sizeof m.firmware_version, sw.firmware);
    putFixed(m.switch_name, sizeof m.switch_name, sw.name);
    // The same word sizes the list in portModules, so the two answers agree on the number of
    // modules.
    m.max_modules = static_cast<u_int>(number(sw, "modules", 1));
}

// Fills the fields common to both forms of the port answer; the state is 1 whatever the port.
template <class M>
void portHead(M& m, const Switch& sw, const Port& p) {
    std::memcpy(m.wwn, p.wwn.b, 8);
    m.port_number = static_cast<u_int>(p.index);
    m.state = 1;
    // Domain in bits 16 to 23, port index in bits 8 to 15, low byte 0: domain 3 with index 17
    // gives 0x031100. The masks keep a larger number from spilling into the neighbouring field.
    m.port_id = (static_cast<u_int>(sw.domain & 0xff) << 16) | (static_cast<u_int>(p.index & 0xff) << 8);
}

void switchInfo(CallCtx& ctx, const void* arg, void* res) {
    const auto* a = static_cast<const ms_req_arg*>(arg);
    auto* r = static_cast<ms_result*>(res);
    auto& u = r->resp.ms_resp_res_u;
    bool second = a->code == MS_SWITCH_GET_INFO2;
    // Each form carries its WWN in its own member of the request, so the code must be looked at
    // before the WWN is read.
    auto sw = fabricSwitch(ctx, second ? a->ms_req_arg_u.gswitch2.wwn : a->ms_req_arg_u.gswitch.wwn);
    if (!sw) return refuse(ctx, r, -21, "no such switch");
    if (!second) return switchHead(u.gswitch, *sw);
    switchHead(u.gswitch2, *sw);
    std::string sets = sw->prop("aux-sets", "0,0");
    long long n1 = 0, n2 = 0;
    // "3,5" gives lengths 3 and 5; "3" without a comma gives 3 and leaves the second list empty.
    size_t comma = sets.find(',');
    parseInt(sets.substr(0, comma), 0, 10000, n1);
    if (comma != std::string::npos) parseInt(sets.substr(comma + 1), 0, 10000, n2);
    auto& s1 = u.gswitch2.aux_set_1;
    s1.aux_set_1_val = array<ms_aux_entry>(ctx, s1.aux_set_1_len, n1);
    for (u_int i = 0; i < s1.aux_set_1_len; ++i) putFixed(s1.aux_set_1_val[i], 64, "aux-" + std::to_string(i));
    auto& s2 = u.gswitch2.aux_set_2;
    s2.aux_set_2_val = array<int>(ctx, s2.aux_set_2_len, n2);
    // Entries count up from 100, so each value tells its position.
    for (u_int i = 0; i < s2.aux_set_2_len; ++i) s2.aux_set_2_val[i] = static_cast<int>(100 + i);
}

void portInfo(CallCtx& ctx, const void* arg, void* res) {
    const auto* a = static_cast<const ms_req_arg*>(arg);
    auto* r = static_cast<ms_result*>(res);
    bool second = a->code == MS_PORT_GET_INFO2;
    std::shared_ptr<Switch> sw;
    // The second form has no request member of its own and passes the port WWN as the general
    // target.
    const Port* p = fabricPort(ctx, second ? a->ms_req_arg_u.def.target : a->ms_req_arg_u.gport.wwn, sw);
    if (p == nullptr) return refuse(ctx, r, -21, "no such port");
    if (!second) return portHead(r->resp.ms_resp_res_u.gport, *sw, *p);
    portHead(r->resp.ms_resp_res_u.gport2, *sw, *p);
    r->resp.ms_resp_res_u.gport2.trunk_master = 65535;
}

// Looks nothing up and refuses nothing: the number asked for is echoed and also put into the text,
// so 5 comes back as 5 and "loop 5".
void flportInfo(CallCtx& ctx, const void* arg, void* res) {
    const auto* a = static_cast<const ms_req_arg*>(arg);
    auto& g = static_cast<ms_result*>(res)->resp.ms_resp_res_u.gflport;
    g.value = a->ms_req_arg_u.gflport.value;
    putFixed(g.text1, sizeof g.text1, "FL " + ctx.sw().name);
    putFixed(g.text2, sizeof g.text2, "loop " + std::to_string(g.value));
}

void controlProcessor(CallCtx& ctx, const void* arg, void* res) {
    const auto* a = static_cast<const ms_req_arg*>(arg);
    auto* r = static_cast<ms_result*>(res);
    auto sw = fabricSwitch(ctx, a->ms_req_arg_u.gswitch.wwn);
    u_int index = a->ms_req_arg_u.gswitch.reserved1;
    // The CP index travels in reserved1. With the default of two, indexes 0 and 1 are answered;
    // with cps=0 none is. An unknown switch gets the same -1 as an index out of range, and testing
    // it first keeps *sw from being a null dereference.
    if (!sw || index >= static_cast<u_int>(number(*sw, "cps", 2))) return refuse(ctx, r, -1, "no such CP");
    cp_info_resp& c = r->resp.ms_resp_res_u.cp_info;
    std::memcpy(c.wwn, sw->wwn.b, 8);
    c.v[0] = static_cast<int>(index);
    putFixed(c.text1, sizeof c.text1, "CP" + std::to_string(index));
    putFixed(c.text4, sizeof c.text4, sw->firmware);
}

void portModules(CallCtx& ctx, const void* arg, void* res) {
    const auto* a = static_cast<const ms_req_arg*>(arg);
    auto* r = static_cast<ms_result*>(res);
    auto sw = fabricSwitch(ctx, a->ms_req_arg_u.def.target);
    if (!sw) return refuse(ctx, r, -21, "no such switch");
    ms_slot_resp& s = r->resp.ms_resp_res_u.slot;
    std::memcpy(s.wwn, sw->wwn.b, 8);
    long long modules = number(*sw, "modules", 1);
    s.modules.modules_val = array<ms_portinfo>(ctx, s.modules.modules_len, modules);
    // Ports per module, rounded up so that none is left over: 10 ports in 4 modules give 3, 3, 3
    // and 1. Without the test, modules=0 would divide by zero.
    size_t per = modules > 0 ? (sw->ports.size() + static_cast<size_t>(modules) - 1) / static_cast<size_t>(modules) : 0;
    for (u_int k = 0; k < s.modules.modules_len; ++k) {
        ms_portinfo& m = s.modules.modules_val[k];
        m.v[0] = static_cast<int>(k);
        putFixed(m.text1, sizeof m.text1, "MODULE" + std::to_string(k));
        std::vector<int> ports;
        // The bound on the port count cuts the last share short and leaves later modules empty: 4
        // ports in 3 modules give 2, 2 and 0. The list holds port indexes, not positions.
        for (size_t i = k * per; i < sw->ports.size() && i < (k + 1) * per; ++i) ports.push_back(sw->ports[i].index);
        m.ports.ports_val = array<int>(ctx, m.ports.ports_len, static_cast<long long>(ports.size()));
        for (size_t i = 0; i < ports.size(); ++i) m.ports.ports_val[i] = ports[i];
    }
}

// Describes an enclosure of exactly one switch. Its identifier is the switch's WWN with the first
// byte replaced, so the copy has to come first.
template <class E>
void enclosureHead(CallCtx& ctx, E& e, const Switch& sw) {
    std::memcpy(e.id1, sw.wwn.b, 8);
    e.id1[0] = 0x50;
    putFixed(e.id2, sizeof e.id2, "single");
    e.switches.switches_val = array<pwwn_t>(ctx, e.switches.switches_len, 1);
    std::memcpy(e.switches.switches_val[0], sw.wwn.b, 8);
}

void enclosure(CallCtx& ctx, const void* arg, void* res) {
    const auto* a = static_cast<const ms_req_arg*>(arg);
    auto* r = static_cast<ms_result*>(res);
    auto sw = fabricSwitch(ctx, a->ms_req_arg_u.def.target);
    if (!sw) return refuse(ctx, r, -21, "no such switch");
    auto& u = r->resp.ms_resp_res_u;
    // The forms share list names but not element types, hence the two parallel branches. Any code
    // other than the first form's takes the second.
    if (a->code == MS_SWITCH_GET_ENCLOSURE) {
        switch_enclosure_resp& e = u.enclosure;
        enclosureHead(ctx, e, *sw);
        e.fans.fans_val = array<fanentry>(ctx, e.fans.fans_len, number(*sw, "fans", 2));
        for (u_int i = 0; i < e.fans.fans_len; ++i) e.fans.fans_val[i].v2 = 3000 + static_cast<int>(i);
        e.temps.temps_val = array<tempsensorentry>(ctx, e.temps.temps_len, number(*sw, "temps", 3));
        for (u_int i = 0; i < e.temps.temps_len; ++i) e.temps.temps_val[i].value = static_cast<int>(30 + i);
        e.psupplies.psupplies_val = array<psupplyentry>(ctx, e.psupplies.psupplies_len, number(*sw, "psupplies", 2));
        for (u_int i = 0; i < e.psupplies.psupplies_len; ++i) e.psupplies.psupplies_val[i].v1 = 1;
        // Leaving here keeps the second form from being written into the same answer.
        return;
    }
    switch_enclosure2_resp& e = u.enclosure2;
    enclosureHead(ctx, e, *sw);
    e.fans.fans_val = array<fanentry2>(ctx, e.fans.fans_len, number(*sw, "fans", 2));
    for (u_int i = 0; i < e.fans.fans_len; ++i) e.fans.fans_val[i].v2 = 3000 + static_cast<int>(i);
    e.temps.temps_val = array<tempsensorentry2>(ctx, e.temps.temps_len, number(*sw, "temps", 3));
    for (u_int i = 0; i < e.temps.temps_len; ++i) e.temps.temps_val[i].v[0] = static_cast<int>(30 + i);
    e.psupplies.psupplies_val = array<psupplyentry2>(ctx, e.psupplies.psupplies_len, number(*sw, "psupplies", 2));
    for (u_int i = 0; i < e.psupplies.psupplies_len; ++i) e.psupplies.psupplies_val[i].v1 = 1;
    // WWN cards and blades are filled in for the second form only.
    e.wwn_cards.wwn_cards_val = array<wwnbladeentry2>(ctx, e.wwn_cards.wwn_cards_len, number(*sw, "wwn-cards", 1));
    for (u_int i = 0; i < e.wwn_cards.wwn_cards_len; ++i) e.wwn_cards.wwn_cards_val[i].v1 = static_cast<int>(i);
    e.blades.blades_val = array<genbladeentry>(ctx, e.blades.blades_len, number(*sw, "blades", 2));
    for (u_int i = 0; i < e.blades.blades_len; ++i) e.blades.blades_val[i].v[0] = static_cast<int>(i);
}

// Indexes the devices of the asked switch itself, not of the fabric. The index is unsigned, so one
// comparison covers the whole range, and a switch without devices refuses every index.
void device(CallCtx& ctx, const void* arg, void* res) {
    const auto* a = static_cast<const ms_req_arg*>(arg);
    auto* r = static_cast<ms_result*>(res);
    u_int index = a->ms_req_arg_u.device_index;
    const auto& devices = ctx.sw().devices;
    if (index >= devices.size()) return refuse(ctx, r, -1, "no such device");
    const Device& d = devices[index];
    auto& u = r->resp.ms_resp_res_u;
    if (a->code == MS_DEVICE_GET) {
        // Fixed layout: port WWN in bytes 0 to 7, node WWN in 8 to 15, name in the 20 bytes from
        // 16.
        std::memcpy(u.device_api1, d.portWwn.b, 8);
        std::memcpy(u.device_api1 + 8, d.nodeWwn.b, 8);
        putFixed(u.device_api1 + 16, 20, "dev" + std::to_string(index));
        return;
    }
    // Every byte set, so that a copy of the wrong length shows.
    for (int i = 0; i < 256; ++i) u.device[i] = static_cast<char>(0x80 | (i & 0x7f));
    // Must follow the fill, which would overwrite it. Bytes 0 to 7 stay 0x80 to 0x87, the port WWN
    // takes 8 to 15, and the pattern resumes with 0x90 at byte 16.
    std::memcpy(u.device + 8, d.portWwn.b, 8);
}

// These objects register the handlers during static initialization. Codes listed together share
// one handler, which tells them apart by the request's code.
MgmtCommandRegistration switchInfoCodes({MS_SWITCH_GET_INFO, MS_SWITCH_GET_INFO2}, switchInfo);
MgmtCommandRegistration portInfoCodes({MS_PORT_GET_INFO, MS_PORT_GET_INFO2}, portInfo);
MgmtCommandRegistration flportCode({MS_FLPORT_GET_INFO}, flportInfo);
MgmtCommandRegistration cpCode({MS_CP_GET_INFO}, controlProcessor);
MgmtCommandRegistration moduleCode({MS_GET_PORT_MODULE_INFO}, portModules);
MgmtCommandRegistration enclosureCodes({MS_SWITCH_GET_ENCLOSURE, MS_SWITCH_GET_ENCLOSURE2}, enclosure);
// The handler treats any code but MS_DEVICE_GET as the 256-byte form, so a further code added here
// would get that answer.
MgmtCommandRegistration deviceCodes({MS_DEVICE_GET, MS_DEVICE_GET2}, device);

}  // namespace

}  // namespace fabricsim
