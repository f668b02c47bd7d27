// The switch and port information records of the simulated switches
// (management-server codes 0x505-0x508, 0x50a/0x50b, 0x605/0x606, 0x611/0x612,
// 0x618/0x619, 0x60e), port statistics and error counters (0x607/0x608,
// 0x60b/0x60c, 0x626), device information (0x609/0x60a) and switch groups
// (0x71b-0x71d, 0x801-0x804).
//
// Each switch keeps one information record, made from its scenario lines on
// first use and changed by the setters field by field as their selector says;
// each port likewise. Scenario words read:
//   switch:  role=<n> (the principal flag: default 1 for the first switch
//            of its fabric, 0 for the others), vendor=, model=, outband=,
//            modules=, aux-sets=<n1>,<n2> (entries of the two opaque lists of
//            the second form), syslog=<a;b>, sntp=<text>, dns=<a;b>,
//            state=<n> (the switch state code: default 2, online; 3 offline),
//            inband-mask=, outband-mask=, gateway=,
//            serial=<text> ("\\n": one line feed), ql-partner=<wwn>,
//            first-module=<n> (the word after the module count), modules=
//            (read again for every answer), device-length=<n> (the fifth byte of
//            the 0x60a answer, default 20),
//            group=<name>:<type>:<wwn>,<wwn>... (a switch group of the
//            fabric's; the groups are the fabric's, whichever switch is asked)
//   port:    state=online|offline (the state code 2 or 3, as a switch
//            reports an enabled and a disabled port), type=F|FL|E|...,
//            speed=, name=, and the
//            record words of SimPortWords.h
// A port or switch that is not in the fabric is answered with status -21.
#include <algorithm>
#include <cstring>
#include <sstream>
#include <type_traits>
#include <vector>

#include "remapi.h"
#include "remapi_walk.h"
#include "MgmtServer.h"
#include "SimPortWords.h"
#include "SimPortReadings.h"
#include "SimAttached.h"
#include "SimState.h"

namespace fabricsim {

namespace {

// ---- switch information ----------------------------------------------------------

struct SwitchImage {
    ms_gswitch_msg_ng rec;  // list members empty; the lists are kept below
    // The lists live here as ordinary containers because the record holds only lengths and
    // pointers. fillForm2 turns aux1 and aux2 into arrays anew for each answer, so the pointers in
    // rec stay null.
    std::vector<std::string> aux1;
    std::vector<int> aux2;
    // Addresses without padding. A setter keeps at most sizeof(dotIP) bytes of each, and the 0x50a
    // answer copies no more than that.
    std::vector<std::string> syslog;
    std::string sntp;
};

// Empty text gives an empty list, not a list with one empty item. An empty item between two
// separators is kept but one after the last separator is not: "a;;b" gives "a", "" and "b", while
// "a;" gives only "a".
std::vector<std::string> split(const std::string& text, char sep) {
    std::vector<std::string> out;
    if (text.empty()) return out;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, sep)) out.push_back(item);
    return out;
}

void initSwitch(CallCtx&, Switch& sw, SwitchImage& img) {
    // Zeroes what the lines below do not set, among it the selector word reserved1 and the list
    // lengths and pointers. The record must stay a plain structure for this to be allowed.
    std::memset(&img.rec, 0, sizeof img.rec);
    ms_gswitch_msg2& m = img.rec.sw;
    std::memcpy(m.wwn, sw.wwn.b, 8);
    m.domain_id = static_cast<u_int>(sw.domain);
    // Compares addresses, not names or domains: the switch is first if it is the very object at
    // the front of its fabric's list. A switch without a fabric counts as not first and so gets
    // role 0 by default.
    bool first = sw.fabric != nullptr && !sw.fabric->switches.empty() && sw.fabric->switches.front().get() == &sw;
    m.role = static_cast<u_int>(propNumber(sw.prop("role"), first ? 1 : 0));
    putText(m.inband_addr, sizeof m.inband_addr, sw.address);
    putText(m.outband_addr, sizeof m.outband_addr, sw.prop("outband"));
    putText(m.inband_netmask, sizeof m.inband_netmask, sw.prop("inband-mask"));
    putText(m.outband_netmask, sizeof m.outband_netmask, sw.prop("outband-mask"));
    putText(m.ip_gateway, sizeof m.ip_gateway, sw.prop("gateway"));
    m.manageable = 1;
    m.state = static_cast<u_int>(propNumber(sw.prop("state"), 2));
    m.status = 1;
    m.switch_id = static_cast<u_int>(sw.domain);
    putText(m.vendor_name, sizeof m.vendor_name, sw.prop("vendor", "Orvane"));
    putText(m.model, sizeof m.model, sw.prop("model", "SIM-16"));
    putText(m.firmware_version, sizeof m.firmware_version, sw.firmware);
    putText(m.switch_name, sizeof m.switch_name, sw.name);
    m.zoning_installed = 1;
    m.max_modules = static_cast<u_int>(propNumber(sw.prop("modules"), 1));
    m.reserved3 = static_cast<u_int>(propNumber(sw.prop("first-module"), 0));
    std::string serial = sw.prop("serial");
    if (serial == "\\n") serial = "\n";  // one line feed, as some switches report no serial
    putText(m.mfg_serial_number, sizeof m.mfg_serial_number, serial);
    // A partner that does not parse as a WWN is passed over: ql_switch_enabled then stays 0 and
    // the partner WWN stays zero, as if the word were absent.
    if (!sw.prop("ql-partner").empty()) {
        Wwn partner;
        if (Wwn::parse(sw.prop("ql-partner"), partner)) {
            m.ql_switch_enabled = 1;
            std::memcpy(m.ql_partner_wwn, partner.b, 8);
        }
    }
    m.hw_zoning_caps = 1;
    m.sw_zoning_caps = 1;
    // With "3,2" aux1 becomes aux-0, aux-1, aux-2 and aux2 becomes 100, 101. A missing second
    // number counts as 0, and a negative count adds nothing because the loops do not run.
    std::vector<std::string> sets = split(sw.prop("aux-sets", "0,0"), ',');
    long long n1 = sets.size() > 0 ? propNumber(sets[0], 0) : 0;
    long long n2 = sets.size() > 1 ? propNumber(sets[1], 0) : 0;
    for (long long i = 0; i < n1; ++i) img.aux1.push_back("aux-" + std::to_string(i));
    for (long long i = 0; i < n2; ++i) img.aux2.push_back(static_cast<int>(100 + i));
    img.rec.up_time = 1000;
    putText(img.rec.boot_reason, sizeof img.rec.boot_reason, "power-on");
    img.rec.domain_confirmed = 1;
    putText(img.rec.domain_name, sizeof img.rec.domain_name, sw.prop("domain-name", "sim.example"));
    putText(img.rec.dns_servers, sizeof img.rec.dns_servers, sw.prop("dns"));
    img.syslog = split(sw.prop("syslog"), ';');
    img.sntp = sw.prop("sntp");
}

PerSwitch<SwitchImage> g_switches(initSwitch);

template <class To, class From>
void copyCommon(To& to, const From& from) {
    // Goes field by field because the two forms are different types. The fixed byte counts must
    // fit the arrays on both sides. The fields that only the second form has, such as the serial
    // number and the two lists, are not carried over.
    std::memcpy(to.wwn, from.wwn, 8);
    to.reserved1 = from.reserved1;
    to.domain_id = from.domain_id;
    to.role = from.role;
    std::memcpy(to.inband_addr, from.inband_addr, 16);
    std::memcpy(to.outband_addr, from.outband_addr, 16);
    std::memcpy(to.inband_netmask, from.inband_netmask, 16);
    std::memcpy(to.outband_netmask, from.outband_netmask, 16);
    std::memcpy(to.ip_gateway, from.ip_gateway, 16);
    to.manageable = from.manageable;
    to.state = from.state;
    to.status = from.status;
    to.switch_id = from.switch_id;
    to.switch_time = from.switch_time;
    to.time_zone = from.time_zone;
    std::memcpy(to.vendor_name, from.vendor_name, 32);
    std::memcpy(to.model, from.model, 32);
    std::memcpy(to.reserved2, from.reserved2, 128);
    std::memcpy(to.firmware_version, from.firmware_version, 32);
    std::memcpy(to.switch_name, from.switch_name, 32);
    to.zoning_installed = from.zoning_installed;
    std::memcpy(to.login_name, from.login_name, 32);
    std::memcpy(to.login_password, from.login_password, 32);
    to.max_modules = from.max_modules;
    to.reserved3 = from.reserved3;
    to.reserved4 = from.reserved4;
}

// The field a selector of 0x506 or 0x508 names, from the request into the record.
template <class M>
bool applySelector(ms_gswitch_msg2& to, const M& m, u_int selector) {
    // The selectors are powers of two but are compared as whole values, so one request changes one
    // field or one fixed pair. A combination such as 3 (1 and 2) matches no case and returns false
    // with the record unchanged.
    switch (selector) {
    case 1: std::memcpy(to.inband_addr, m.inband_addr, 16); return true;
    case 2: std::memcpy(to.outband_addr, m.outband_addr, 16); return true;
    case 4: to.state = m.state; return true;
    case 8: to.switch_time = m.switch_time; return true;
    case 16: to.time_zone = m.time_zone; return true;
    case 32: std::memcpy(to.switch_name, m.switch_name, 32); return true;
    // Name and password share one selector, so a request with it must carry both: each replaces
    // the kept value.
    case 64:
        std::memcpy(to.login_name, m.login_name, 32);
        std::memcpy(to.login_password, m.login_password, 32);
        return true;
    case 128: std::memcpy(to.inband_netmask, m.inband_netmask, 16); return true;
    case 256: std::memcpy(to.outband_netmask, m.outband_netmask, 16); return true;
    case 512: std::memcpy(to.ip_gateway, m.ip_gateway, 16); return true;
    default: break;
    }
    // This part is compiled only for the second form. The same selectors sent with 0x506 therefore
    // reach the final return false, and switchInfo refuses them.
    if constexpr (std::is_same<M, ms_gswitch_msg2>::value) {
        switch (selector) {
        case 1024: std::memcpy(to.reserved10, m.reserved10, 16); return true;
        case 2048: to.reserved11 = m.reserved11; return true;
        case 4096: to.reserved12 = m.reserved12; return true;
        case 8192: std::memcpy(to.reserved13, m.reserved13, 64); return true;
        case 16384:
            to.ql_switch_enabled = m.ql_switch_enabled;
            std::memcpy(to.ql_partner_wwn, m.ql_partner_wwn, 8);
            return true;
        case 32768:
            std::memcpy(to.reserved14, m.reserved14, 32);
            std::memcpy(to.reserved15, m.reserved15, 32);
            return true;
        default: break;
        }
    }
    return false;
}

// The second form with its lists, for 0x507 and 0x50a.
void fillForm2(CallCtx& ctx, const SwitchImage& img, ms_gswitch_msg2& out) {
    // The whole record is copied first, since the copy also overwrites the list lengths and
    // pointers. Doing it after the arrays are set would leave both lists empty in the answer.
    out = img.rec.sw;
    out.aux_set_1.aux_set_1_len = static_cast<u_int>(img.aux1.size());
    // The arrays are obtained through the call's context and filled with copies, so the answer
    // does not point into the image, whose vectors a later request may change.
    out.aux_set_1.aux_set_1_val = keepArray<ms_aux_entry>(ctx, img.aux1.size());
    for (size_t i = 0; i < img.aux1.size(); ++i)
        putText(out.aux_set_1.aux_set_1_val[i], sizeof(ms_aux_entry), img.aux1[i]);
    out.aux_set_2.aux_set_2_len = static_cast<u_int>(img.aux2.size());
    out.aux_set_2.aux_set_2_val = keepArray<int>(ctx, img.aux2.size());
    for (size_t i = 0; i < img.aux2.size(); ++i) out.aux_set_2.aux_set_2_val[i] = img.aux2[i];
}

void switchInfo(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    ms_result* r = static_cast<ms_result*>(res);
    auto& u = r->resp.ms_resp_res_u;
    const auto& q = a->ms_req_arg_u;
    int code = a->code;
    // Each form keeps the WWN in its own member of the request union, so the code must decide
    // where to read it before anything else. Codes not named here are read as the third form,
    // which is right for 0x50a and 0x50b.
    const char* key = code == 0x505 || code == 0x506 ? q.gswitch.wwn
                      : code == 0x507 || code == 0x508 ? q.gswitch2.wwn
                                                       : q.gswitch_ng.sw.wwn;
    auto sw = fabricSwitch(ctx, key);
    if (!sw) return refuse(ctx, res, -21, "no such switch");
    SwitchImage& img = g_switches.of(ctx, *sw);
    // The module count follows the scenario ("modify <address> set modules <n>").
    img.rec.sw.max_modules = static_cast<u_int>(propNumber(sw->prop("modules"), 1));
    switch (code) {
    case 0x505: copyCommon(u.gswitch, img.rec.sw); break;
    case 0x507: fillForm2(ctx, img, u.gswitch2); break;
    case 0x50a:
        // Three steps whose order matters: the whole record, then its inner second form again with
        // the two lists, then the syslog list and the SNTP text. Copying the record later would
        // wipe out the lists already placed in the answer.
        u.gswitch_ng = img.rec;
        fillForm2(ctx, img, u.gswitch_ng.sw);
        u.gswitch_ng.syslog_ip.syslog_ip_len = static_cast<u_int>(img.syslog.size());
        u.gswitch_ng.syslog_ip.syslog_ip_val = keepArray<dotIP>(ctx, img.syslog.size());
        for (size_t i = 0; i < img.syslog.size(); ++i)  // an address may fill its 16 bytes without a NUL
            std::memcpy(u.gswitch_ng.syslog_ip.syslog_ip_val[i], img.syslog[i].data(),
                        std::min(img.syslog[i].size(), sizeof(dotIP)));
        u.gswitch_ng.sntp_address = ctx.text(img.sntp);
        break;
    case 0x506:
        // The selector travels in reserved1 of the request. applySelector does not copy that word
        // into the record, so it does not turn up in later answers.
        if (!applySelector(img.rec.sw, q.gswitch, q.gswitch.reserved1)) refuse(ctx, res, -1, "bad selector");
        break;
    case 0x508:
        if (!applySelector(img.rec.sw, q.gswitch2, q.gswitch2.reserved1)) refuse(ctx, res, -1, "bad selector");
        break;
    case 0x50b: {
        const ms_gswitch_msg_ng& m = q.gswitch_ng;
        // Here the selectors are plain numbers, not bits, and sit in the inner second form. Only
        // the fields that the third form adds can be changed this way.
        switch (m.sw.reserved1) {
        case 9: img.rec.beacon_enable = m.beacon_enable; break;
        case 10: img.rec.rls_enable = m.rls_enable; break;
        case 11: img.rec.port_log_enable = m.port_log_enable; break;
        // A null pointer in the request clears the address, since building a std::string from null
        // is not allowed.
        case 12: img.sntp = m.sntp_address ? m.sntp_address : ""; break;
        case 13: {
            // "domain;a1;a2;...": the domain and the ";"-joined addresses,
            // each cut to its field as the switch keeps them.
            std::string text = m.sntp_address ? m.sntp_address : "";
            // The text "d;a1;a2" gives the domain "d" and the servers "a1;a2". Without a ";" find
            // returns npos, so the whole text becomes the domain and the server list is emptied.
            size_t semi = text.find(';');
            std::string domain = text.substr(0, semi);
            std::string servers = semi == std::string::npos ? "" : text.substr(semi + 1);
            putText(img.rec.domain_name, sizeof img.rec.domain_name, domain);
            putText(img.rec.dns_servers, sizeof img.rec.dns_servers, servers);
            // The note holds the text as it was received, before putText cuts it to the two
            // fields.
            ctx.notes += " dns.text=\"" + text + "\"";
            break;
        }
        case 15: {
            std::vector<std::string> entries;
            for (u_int i = 0; i < m.syslog_ip.syslog_ip_len; ++i) {
                const char* e = reinterpret_cast<const char*>(m.syslog_ip.syslog_ip_val[i]);
                // An address may use all its bytes and have no closing NUL, so strnlen bounds the
                // read to the entry itself.
                entries.push_back(std::string(e, strnlen(e, sizeof(dotIP))));
            }
            // "ADD" or "REMOVE" and one address change the switch's list;
            // anything else replaces it.
            if (entries.size() == 2 && (entries[0] == "ADD" || entries[0] == "REMOVE")) {
                // Adding an address that is already listed succeeds and changes nothing, so the
                // list gains no duplicate through "ADD". Removing one that is not listed is
                // refused.
                auto at = std::find(img.syslog.begin(), img.syslog.end(), entries[1]);
                if (entries[0] == "ADD" && at == img.syslog.end()) img.syslog.push_back(entries[1]);
                if (entries[0] == "REMOVE") {
                    if (at == img.syslog.end()) return refuse(ctx, res, -1, "no such address");
                    img.syslog.erase(at);
                }
            } else {
                // A request with no entries lands here too and empties the list.
                img.syslog = entries;
            }
            break;
        }
        // Leaves the record alone; the request shows only in the notes of the call.
        case 17: ctx.notes += " failover=1"; break;
        default: return refuse(ctx, res, -1, "bad selector");
        }
        // Reached only after an accepted selector, as the refusals above return at once.
        u.ivalue = 0;
        break;
    }
    }
}

// ---- port information ------------------------------------------------------------------

struct PortImages {
    // Keyed by the port's WWN in text form. Elements of a std::map do not move when others are
    // added, so the reference portImage returns stays good while further ports get their records.
    std::map<std::string, ms_gport_ng_msg> byWwn;
    // Kept apart from the records because the counters are not stored but worked out for each
    // answer. Looking up a port that was never cleared adds it with false, which is the right
    // start.
    std::map<std::string, bool> statsCleared, errorsCleared;
};
PerSwitch<PortImages> g_ports;

// Makes the port's record on the first request and returns the same one afterwards. Callers get a
// reference to the kept record, so what portInfo writes through it is seen by the next query.
ms_gport_ng_msg& portImage(CallCtx& ctx, Switch& sw, const Port& p) {
    PortImages& all = g_ports.of(ctx, sw);
    auto it = all.byWwn.find(p.wwn.text());
    if (it != all.byWwn.end()) return it->second;
    ms_gport_ng_msg& m = all.byWwn[p.wwn.text()];
    std::memset(&m, 0, sizeof m);
    std::memcpy(m.wwn, p.wwn.b, 8);
    m.port_number = static_cast<u_int>(p.index);
    // Only the exact word "offline" gives 3; a missing or any other state word counts as online.
    m.state = propText(p.props, "state") == "offline" ? 3 : 2;
    m.status = 1;
    m.phys_state = 1;
    m.port_type = portTypeIndex(p);
    m.speed = static_cast<u_int>(propNumber(propText(p.props, "speed"), 2));
    m.gbic_type = 1;
    putText(m.gbic_serial, sizeof m.gbic_serial, "GB" + std::to_string(p.index));
    putText(m.gbic_mfg, sizeof m.gbic_mfg, "Orvane");
    m.class_of_service = 8;
    // The domain goes into bits 16 to 23 and the port index into bits 8 to 15, with the low byte
    // 0: domain 5 and index 18 give 0x051200. The masks keep a larger number from spilling into
    // the neighbouring byte.
    m.port_id = (static_cast<u_int>(sw.domain & 0xff) << 16) | (static_cast<u_int>(p.index & 0xff) << 8);
    m.trunk_master = 65535;
    putText(m.port_name, sizeof m.port_name, propText(p.props, "name"));
    // Comes last so that values given by the record words are not overwritten by the defaults
    // above.
    applyPortInfoWords(p, m);
    return m;
}

// The first 17 fields, shared by the three forms.
template <class To>
void copyPortHead(To& to, const ms_gport_ng_msg& m) {
    // Works in both directions: from the kept record into an answer, and in portInfo from a 0x619
    // request into the second form. The fields after the head, such as trunk_master and port_cfg,
    // are left to the caller.
    std::memcpy(to.wwn, m.wwn, 8);
    to.port_number = m.port_number;
    to.reserved1 = m.reserved1;
    to.state = m.state;
    to.status = m.status;
    to.phys_state = m.phys_state;
    to.port_type = m.port_type;
    to.speed = m.speed;
    to.link_distance = m.link_distance;
    to.tx_route_cost = m.tx_route_cost;
    to.gbic_type = m.gbic_type;
    std::memcpy(to.gbic_serial, m.gbic_serial, 16);
    std::memcpy(to.gbic_mfg, m.gbic_mfg, 16);
    to.class_of_service = m.class_of_service;
    to.port_id = m.port_id;
}

void portInfo(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    ms_result* r = static_cast<ms_result*>(res);
    auto& u = r->resp.ms_resp_res_u;
    const auto& q = a->ms_req_arg_u;
    int code = a->code;
    // The setters carry the WWN inside the form they send, while the queries 0x611 and 0x618 carry
    // it as a plain target. Query 0x605 is the exception and uses the first form.
    const char* key = code == 0x605 || code == 0x606 ? q.gport.wwn
                      : code == 0x612                  ? q.gport2.wwn
                      : code == 0x619                  ? q.gport_ng.wwn
                                                       : q.def.target;
    std::shared_ptr<Switch> sw;
    Port* port = nullptr;
    if (!fabricPort(ctx, key, sw, port)) return refuse(ctx, res, -21, "no such port");
    // A reference to the kept record and not a copy: the setters below depend on that to have a
    // lasting effect.
    ms_gport_ng_msg& m = portImage(ctx, *sw, *port);
    switch (code) {
    case 0x605: copyPortHead(u.gport, m); break;
    case 0x611:
        copyPortHead(u.gport2, m);
        u.gport2.trunk_master = m.trunk_master;
        u.gport2.ql_port_enabled = m.ql_port_enabled;
        break;
    case 0x618: u.gport_ng = m; break;
    case 0x606:
        // The first form can change only these three fields, and as with the switch selectors, a
        // sum such as 3 is refused.
        switch (q.gport.reserved1) {
        case 1: m.state = q.gport.state; break;
        case 2: m.speed = q.gport.speed; break;
        case 4: m.tx_route_cost = q.gport.tx_route_cost; break;
        default: return refuse(ctx, res, -1, "bad selector");
        }
        break;
    case 0x612: case 0x619: {
        u_int sel = code == 0x612 ? q.gport2.reserved1 : q.gport_ng.reserved1;
        // Both forms share the fields of the second form.
        ms_gport2_msg f;
        // Cleared first because the 0x619 path sets only the shared head and two more fields;
        // anything else in f would be undefined.
        std::memset(&f, 0, sizeof f);
        if (code == 0x612) {
            f = q.gport2;
        } else {
            copyPortHead(f, q.gport_ng);
            f.trunk_master = q.gport_ng.trunk_master;
            f.ql_port_enabled = q.gport_ng.ql_port_enabled;
        }
        // Only the field the selector names is taken from the request. The others may hold
        // anything, as they are not looked at.
        switch (sel) {
        case 1:
            m.state = f.state;
            // The third form brings port_cfg along with a state change, so it is replaced here
            // too; a 0x612 request leaves it as it was.
            if (code == 0x619) m.port_cfg = q.gport_ng.port_cfg;
            break;
        case 2: m.speed = f.speed; break;
        case 4: m.tx_route_cost = f.tx_route_cost; break;
        case 8: m.trunk_master = f.trunk_master; break;
        case 16: m.ql_port_enabled = f.ql_port_enabled; break;
        case 32: m.link_distance = f.link_distance; break;
        // These six selectors do the same thing: port_cfg is copied whole, whichever of its
        // settings the request meant. Only the third form has that field, hence the refusal for
        // 0x612.
        case 48: case 49: case 50: case 51: case 52: case 54:
            if (code != 0x619) return refuse(ctx, res, -1, "bad selector");
            m.port_cfg = q.gport_ng.port_cfg;
            break;
        case 53:
            if (code != 0x619) return refuse(ctx, res, -1, "bad selector");
            // Copies the full field as sent, so a name that fills it stays without a closing NUL.
            std::memcpy(m.port_name, q.gport_ng.port_name, sizeof m.port_name);
            break;
        default: return refuse(ctx, res, -1, "bad selector");
        }
        u.ivalue = 0;
        break;
    }
    }
}

void flportInfo(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& g = static_cast<ms_result*>(res)->resp.ms_resp_res_u.gflport;
    // The value is echoed and also used as a number in the second text: 3 gives "loop 3". It is
    // the call's own switch that answers here, not one looked up by WWN.
    g.value = a->ms_req_arg_u.gflport.value;
    putText(g.text1, sizeof g.text1, "FL " + ctx.sw().name);
    putText(g.text2, sizeof g.text2, "loop " + std::to_string(g.value));
    loopMapByPortId(ctx, g.value, g);  // a device's port id: its loop's bitmap
}

// ---- statistics, error counters, devices -------------------------------------------------

void statistics(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    ms_result* r = static_cast<ms_result*>(res);
    auto& u = r->resp.ms_resp_res_u;
    int code = a->code;
    // Both sides are cast to one pointer type so that the conditional expression has a single
    // type, whatever the two fields are declared as.
    const void* key = code == 0x607 || code == 0x608 ? static_cast<const void*>(a->ms_req_arg_u.pstats.wwn)
                                                     : static_cast<const void*>(a->ms_req_arg_u.perrs.wwn);
    std::shared_ptr<Switch> sw;
    Port* port = nullptr;
    // The port's WWN is tried first for each code. Only 0x626 has a second way, so a key that does
    // name a port wins and the index in the request is then ignored.
    if (!fabricPort(ctx, key, sw, port) && code == 0x626) {
        // By index: the port of that number on the switch named by the key.
        sw = fabricSwitch(ctx, key);
        // The loop variable must be a reference, because the address of the switch's own port is
        // kept after the loop. With two ports of the same index the later one is taken.
        if (sw)
            for (auto& p : sw->ports)
                if (p.index == a->ms_req_arg_u.perrs.port_index) port = &p;
    }
    // One check for both ways of looking up: port is still null if the WWN, the switch or the
    // index was not found.
    if (port == nullptr) return refuse(ctx, res, -21, "no such port");
    PortImages& all = g_ports.of(ctx, *sw);
    std::string id = port->wwn.text();
    switch (code) {
    case 0x607: {
        u.pstats.sample_period = 5;
        // The flag is read before the counters are built. Once set it stays set, so a cleared port
        // reads zero from then on.
        bool cleared = all.statsCleared[id];
        for (int i = 0; i < 24; ++i)
            u.pstats.counters[i] = cleared ? c64_t{0, 0} : c64_t{static_cast<u_int>(i), static_cast<u_int>(1000 + i)};
        // Skipped after a clear, since the scenario's lines would otherwise bring values back into
        // the zeroed counters.
        if (!cleared) applyStatsLines(*sw, *port, u.pstats);
        break;
    }
    case 0x60b: case 0x626: {
        bool cleared = all.errorsCleared[id];
        // Each port has its own range of 100: port index 2 and counter 3 give 2000 + 200 + 3 =
        // 2203. With 22 counters per port the ranges do not overlap.
        for (int i = 0; i < 22; ++i)
            u.perrs.counters[i] = cleared ? c64_t{0, 0} : c64_t{0, static_cast<u_int>(2000 + 100 * port->index + i)};
        break;
    }
    case 0x608:
        // The value word must be 1 for the clear to happen. Only the statistics flag is set; the
        // error counters have their own code and flag.
        if (a->ms_req_arg_u.pstats.value != 1) return refuse(ctx, res, -1, "bad operation");
        all.statsCleared[id] = true;
        break;
    case 0x60c:
        // The word that holds a port index for 0x626 holds the operation here, so 1 does not mean
        // port 1. The port was already found by its WWN.
        if (a->ms_req_arg_u.perrs.port_index != 1) return refuse(ctx, res, -1, "bad operation");
        all.errorsCleared[id] = true;
        break;
    }
}

void deviceInfo(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& u = static_cast<ms_result*>(res)->resp.ms_resp_res_u;
    u_int index = a->ms_req_arg_u.device_index;
    const auto& devices = ctx.sw().devices;
    // The same word serves as a position in the switch's list and as a port id, with the position
    // tried first. A port id smaller than the number of devices would therefore be read as a
    // position.
    if (index >= devices.size()) {
        // Beyond the switch's devices: a device of the fabric by its port id.
        if (deviceInquiryByPortId(ctx, index, a->code, static_cast<ms_result*>(res))) return;
        return refuse(ctx, res, -1, "no such device");
    }
    const Device& d = devices[index];
    if (a->code == 0x609) {
        // The answer is laid out by hand: bytes 0 to 7 hold the port WWN, 8 to 15 the node WWN,
        // and the 20 bytes from 16 the name.
        std::memcpy(u.device_api1, d.portWwn.b, 8);
        std::memcpy(u.device_api1 + 8, d.nodeWwn.b, 8);
        putText(u.device_api1 + 16, 20, "dev" + std::to_string(index));
        return;
    }
    // Every byte set, so that a copy of the wrong length shows.
    for (int i = 0; i < 256; ++i) u.device[i] = static_cast<char>(0x80 | (i & 0x7f));
    // Must follow the fill above, which would overwrite it. The same goes for the WWN in bytes 8
    // to 15; bytes not set here keep the pattern, so byte 16 reads 0x90.
    u.device[4] = static_cast<char>(switchNumber(ctx, "device-length", 20));
    std::memcpy(u.device + 8, d.portWwn.b, 8);
}

// ---- switch groups ------------------------------------------------------------------------

struct Group {
    std::string name;
    // A group written through 0x802 gets this 1, even if it replaces one with another type,
    // because that branch builds a fresh group and sets no type.
    int type = 1;
    // Set by 0x802 and returned by 0x801. Replacing the group through 0x71c puts both back to 0.
    int v1 = 0, v2 = 0;
    // Not limited here: the answers cut the list to what their form holds, 6 members for 0x71b and
    // 128 for 0x801.
    std::vector<Wwn> members;
};

// Gathers the groups of all switches in the fabric, so the switch it is called for plays no part.
// Each switch contributes at most one group.
void initGroups(CallCtx& ctx, Switch&, std::vector<Group>& groups) {
    for (const auto& sw : ctx.fabric().switches) {
        std::string spec = sw->prop("group");
        std::vector<std::string> parts = split(spec, ':');
        // A switch without a group word gives no parts and is passed over, and so is a text that
        // ends right after the type, since split drops the empty last part.
        if (parts.size() < 3) continue;
        Group g;
        g.name = parts[0];
        g.type = static_cast<int>(propNumber(parts[1], 1));
        // WWNs are written with ':' as well: the rest after the type, split at ','.
        std::string rest = spec.substr(parts[0].size() + parts[1].size() + 2);
        // For "grp:2:W1,W2" the rest starts at 3 + 1 + 2 = 6, just past the second ":", and reads
        // "W1,W2". A member that does not parse is left out while the group itself is kept.
        for (const auto& w : split(rest, ',')) {
            Wwn wwn;
            if (Wwn::parse(w, wwn)) g.members.push_back(wwn);
        }
        groups.push_back(g);
    }
}

PerSwitch<std::vector<Group>> g_groups(initGroups);

// The result points into the vector, so it is good only until a group is added or erased. Null
// means that no group has the name.
Group* findGroup(std::vector<Group>& groups, const std::string& name) {
    for (auto& g : groups)
        if (g.name == name) return &g;
    return nullptr;
}

// If a WWN is in several groups, the one that comes first in the list is reported. The pointer has
// the same short life as that of findGroup.
Group* groupOf(std::vector<Group>& groups, const Wwn& member) {
    for (auto& g : groups)
        for (const auto& m : g.members)
            if (m == member) return &g;
    return nullptr;
}

// For name fields that may be filled to the last byte: it reads up to the first NUL or the end of
// the field, whichever comes first.
std::string fixedText(const char* field, size_t size) { return std::string(field, strnlen(field, size)); }

void switchGroups(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& u = static_cast<ms_result*>(res)->resp.ms_resp_res_u;
    const auto& q = a->ms_req_arg_u;
    // The list is asked for by fabric, not by switch, so a group set through one switch is seen
    // through the others.
    std::vector<Group>& groups = g_groups.ofFabric(ctx);
    switch (static_cast<int>(a->code)) {
    case 0x71b: {
        Group* g = groupOf(groups, wwnOf(q.sgroup.key));
        if (!g) return refuse(ctx, res, -1, "no group");
        std::memcpy(u.sgroup.key, q.sgroup.key, 8);
        putText(u.sgroup.name, sizeof u.sgroup.name, g->name);
        u.sgroup.value = static_cast<u_int>(g->type);
        // Members are packed 8 bytes apart, so the sixth ends at byte 48. Further ones are left
        // out of this answer but stay in the group.
        for (size_t i = 0; i < g->members.size() && i < 6; ++i) std::memcpy(u.sgroup.text + 8 * i, g->members[i].b, 8);
        break;
    }
    case 0x71c: case 0x71d: {
        std::string name = fixedText(q.sgroup.name, sizeof q.sgroup.name);
        Group* g = findGroup(groups, name);
        if (a->code == 0x71d) {
            if (!g) return refuse(ctx, res, -1, "no group");
            // The pointer minus the start of the data is the group's position, which gives the
            // iterator that erase needs. After this g must not be used again.
            groups.erase(groups.begin() + (g - groups.data()));
            break;
        }
        Group fresh;
        fresh.name = name;
        fresh.type = static_cast<int>(q.sgroup.value);
        for (int i = 0; i < 6; ++i) {
            Wwn w = wwnOf(q.sgroup.text + 8 * i);
            // A zero WWN marks an unused slot. Slots after it are still read, so gaps in the
            // request close up in the kept list.
            if (!w.isZero()) fresh.members.push_back(w);
        }
        // An existing group is replaced whole at its place in the list, not merged, so members
        // missing from the request are gone.
        if (g) *g = fresh; else groups.push_back(fresh);
        break;
    }
    case 0x801: {
        Group* g = groupOf(groups, wwnOf(q.sgget));
        if (!g) return refuse(ctx, res, -1, "no group");
        // The name fills the field: a name of 32 characters has no NUL.
        std::memcpy(u.sgget.name, g->name.data(), std::min(g->name.size(), sizeof u.sgget.name));
        u.sgget.v1 = g->v1;
        u.sgget.v2 = g->v2;
        for (size_t i = 0; i < g->members.size() && i < 128; ++i) std::memcpy(u.sgget.members[i], g->members[i].b, 8);
        break;
    }
    case 0x802: {
        Group fresh;
        fresh.name = fixedText(q.sgset.name, sizeof q.sgset.name);
        fresh.v1 = q.sgset.v1;
        fresh.v2 = q.sgset.v2;
        for (int i = 0; i < 128; ++i) {
            Wwn w = wwnOf(q.sgset.members[i]);
            if (!w.isZero()) fresh.members.push_back(w);
        }
        Group* g = findGroup(groups, fresh.name);
        if (g) *g = fresh; else groups.push_back(fresh);
        break;
    }
    case 0x803: {
        Group* g = findGroup(groups, fixedText(q.sgdel.name, sizeof q.sgdel.name));
        if (!g) return refuse(ctx, res, -1, "no group");
        groups.erase(groups.begin() + (g - groups.data()));
        break;
    }
    case 0x804: {
        Group* g = findGroup(groups, fixedText(q.sgrnm.old_name, sizeof q.sgrnm.old_name));
        if (!g) return refuse(ctx, res, -1, "no group");
        // Only the name changes; type, values and members stay with the group, as does its place
        // in the list.
        g->name = fixedText(q.sgrnm.new_name, sizeof q.sgrnm.new_name);
        break;
    }
    }
}

// These objects register their handler when they are constructed at program start. A code added to
// a list also needs its case in the handler and, where the handler picks a key by code, the right
// choice there.
MgmtCommandRegistration switchInfoCodes({0x505, 0x506, 0x507, 0x508, 0x50a, 0x50b}, switchInfo);
MgmtCommandRegistration portInfoCodes({0x605, 0x606, 0x611, 0x612, 0x618, 0x619}, portInfo);
MgmtCommandRegistration flportCode({0x60e}, flportInfo);
MgmtCommandRegistration statisticsCodes({0x607, 0x608, 0x60b, 0x60c, 0x626}, statistics);
// deviceInfo tests only for 0x609 and answers any other code registered here in the 0x60a form.
MgmtCommandRegistration deviceCodes({0x609, 0x60a}, deviceInfo);
MgmtCommandRegistration groupCodes({0x71b, 0x71c, 0x71d, 0x801, 0x802, 0x803, 0x804}, switchGroups);

}  // namespace

}  // namespace fabricsim
