// Settings and answers of the simulated switches beyond discovery:
//   management server (procedure 40): API version 0x509, port availability
//     0x628, default zoning 0x805/0x806, and the
//     security commands 0x810 to 0x817 (CSR, CA certificate, key and
//     certificate, counters, banner);
//   pass-through (procedure 41): command output 0x630, SNMP 0x631/0x632,
//     alert e-mail 0x633/0x634, FRU alerts 0x635/0x636, log level
//     0x637/0x638, chassis 0x639/0x63a, switch password 0x63b, picture 0x63c;
//   switch logs (procedure 90). Fabric stability (procedure 165) is
//   SimTopology.cpp's.
// The settings are kept per switch and change with the setters.
//
// Scenario settings of a switch ("set <key> <value>"):
//   api-version <n>         0x509 answer (default 1; decimal or 0x...)
//   default-zoning <n>      what 0x805 answers for this switch (default 0);
//                           0x805/0x806 act on the switch their WWN names
//                           (all zeros: the asked one; unknown: status -21)
//   banner <text>           the banner 0x816 hands out (default "Authorized use only")
//   picture none            0x63c answers status -1 (no picture of its own)
//   csr <text>              the CSR 0x810 hands out ("-" for none); csr-nul-at <i>
//                           puts a NUL byte at index i
//   tct-async 1             command output follows on the asynchronous channel
//                           (status 0xFF1000) also for transaction id 0; without
//                           it only for an id >= 1; either way only when a
//                           receiver is announced (else it is answered inline)
//   frucfg-answer <n>       what 0x636 answers (default 0)
//   chassis-answer <n>      what 0x63a answers (default 0)
//   log-text <text>         the text of logs (procedure 90) and of "supportshow"
//                           ("\n" a line break, "\0" a NUL byte)
//   log-repeat <n>          the log text above is sent n times over (e.g. a
//                           20-character text 5000 times: a log of 100,000)
//   snmp-access <a>:<v>,... the SNMP agent's access entries before any change
//                           (address and access word each, in order)
//   log-push never          logs and asynchronous command output are announced
//                           (0xFF1000) but never sent
//   push-delay <ms>         the asynchronous text goes that long after the reply
//                           (default 100; for command output, that of the
//                           switch the request's WWN names)
//   tct-text-<word> <text>  the output of commands whose first word is <word>
//                           (e.g. tct-text-savecore) run on this switch
//                           (through any switch of its fabric), escapes as
//                           for log-text
//   chassis-text <text>     what 0x639 answers until 0x63a sets a text (default
//                           "chassis one"), escapes as for log-text
// Large answers (command output with a transaction id, logs) go as packets
// of the asynchronous-response format from the switch's address to the
// receiver the library announced with procedure 151, shortly after the reply
// that says so (0xFF1000); a log request without a receiver is answered 0.
//
// Journal notes: ms.code=0x..., ng2.* (the decoded request), tct.async=<id>,
// log.async=<id>.
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "Procedures.h"
#include "SimExtensions.h"
#include "SimState.h"
#include "remapi.h"
#include "remapi_walk.h"
#include "tests/support/arp_packets.h"

namespace fabricsim {

namespace {

constexpr int32_t kAnswerFollows = 0xFF1000;
constexpr uint32_t kTctCmd = 0x630;
constexpr uint32_t kLogCmd = 90;

struct Settings {
    bool loaded = false;
    std::string csr;
    std::string caCert;
    size_t keyLength = 0, certLength = 0;
    uint32_t counters[21] = {};
    std::string banner = "Authorized use only";
    // pass-through
    snmp_struct_t snmp = {};
    std::vector<snmp_community> communities;
    std::vector<snmp_access> access;
    std::map<int, kt_email_struct_t> email;                 // by threshold class
    std::map<std::pair<int, int>, kt_frucfg_struct_t> fru;  // by keys
    int logLevel = 2;
    std::string chassis;  // once 0x63a set it
    bool chassisSet = false;
};

int propInt(CallCtx& ctx, const std::string& key, int dflt) {
    const std::string& v = ctx.sw().prop(key);
    long long out = 0;
    return !v.empty() && parseInt(v, INT32_MIN, INT32_MAX, out) ? static_cast<int>(out) : dflt;
}

std::string escapedProp(CallCtx& ctx, const std::string& key, const std::string& builtIn);

Settings& settingsOf(CallCtx& ctx) {
    Settings& s = perSwitch<Settings>(ctx.st);
    if (!s.loaded) {
        s.loaded = true;
        s.banner = ctx.sw().prop("banner", s.banner);
        s.csr = ctx.sw().prop("csr", "-----BEGIN CERTIFICATE REQUEST----- " + ctx.sw().name);
        if (s.csr == "-") s.csr.clear();
        int nul = propInt(ctx, "csr-nul-at", -1);
        if (nul >= 0 && static_cast<size_t>(nul) < s.csr.size()) s.csr[static_cast<size_t>(nul)] = '\0';
        for (int i = 0; i < 21; ++i) s.counters[i] = static_cast<uint32_t>(100 + i);
        s.snmp.v1 = 0;
        s.snmp.v2 = 1;
        std::strncpy(s.snmp.text1, ("switch " + ctx.sw().name).c_str(), sizeof s.snmp.text1 - 1);
        std::strncpy(s.snmp.text2, "lab", sizeof s.snmp.text2 - 1);
        std::strncpy(s.snmp.text3, "admin@example.org", sizeof s.snmp.text3 - 1);
        s.snmp.v3 = 0;
        s.snmp.v4 = 1;
        // "a:v,b:w,...": the access entries the agent starts with.
        std::string entries = ctx.sw().prop("snmp-access");
        for (size_t at = 0; !entries.empty() && at <= entries.size();) {
            size_t end = entries.find(',', at);
            if (end == std::string::npos) end = entries.size();
            std::string entry = entries.substr(at, end - at);
            size_t colon = entry.find(':');
            snmp_access a = {};
            std::strncpy(a.name, entry.substr(0, colon).c_str(), sizeof a.name - 1);
            long long value = 0;
            if (colon != std::string::npos && parseInt(entry.substr(colon + 1), INT32_MIN, INT32_MAX, value))
                a.value = static_cast<int>(value);
            s.access.push_back(a);
            at = end + 1;
        }
    }
    return s;
}

std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

// A setting's text with "\n" turned into line breaks and "\0" into NUL
// bytes; builtIn when it is not set.
std::string escapedPropOf(const Switch& sw, const std::string& key, const std::string& builtIn) {
    const std::string& set = sw.prop(key);
    if (set.empty()) return builtIn;
    std::string out;
    for (size_t i = 0; i < set.size(); ++i) {
        if (set[i] == '\\' && i + 1 < set.size() && (set[i + 1] == 'n' || set[i + 1] == '0')) {
            out.push_back(set[++i] == 'n' ? '\n' : '\0');
        } else {
            out.push_back(set[i]);
        }
    }
    return out;
}

std::string escapedProp(CallCtx& ctx, const std::string& key, const std::string& builtIn) {
    return escapedPropOf(ctx.sw(), key, builtIn);
}

// The text a log request sends: "log-text" when set, "log-repeat" times.
std::string logText(CallCtx& ctx, const std::string& builtIn) {
    std::string text = escapedProp(ctx, "log-text", builtIn);
    int repeat = propInt(ctx, "log-repeat", 1);
    std::string out;
    for (int i = 0; i < repeat && i < 1000000; ++i) out += text;
    return repeat > 1 ? out : text;
}

// Sends the text as the asynchronous response of transaction 'id' to the
// announced receiver, from the switch's address, once the reply has gone.
// False when no receiver is announced.
// The wait and "log-push" are those of the switch 'settings' names (the
// called one when null).
bool sendLater(CallCtx& ctx, uint32_t id, const std::string& text, uint32_t cmd, const Switch* settings = nullptr) {
    if (ctx.st->arrReceiver.port == 0) return false;
    const Switch& by = settings != nullptr ? *settings : ctx.sw();
    if (by.prop("log-push") == "never") return true;  // announced, never sent
    std::string host = dotted(ctx.st->arrReceiver.address);
    uint16_t port = ctx.st->arrReceiver.port;
    std::string from = ctx.sw().address;
    long long set = 0;
    int delay = parseInt(by.prop("push-delay"), INT32_MIN, INT32_MAX, set) ? static_cast<int>(set) : 100;
    std::thread([=] {
        std::this_thread::sleep_for(std::chrono::milliseconds(delay > 0 ? delay : 0));
        for (const auto& packet : arptest::response(id, text, 4096, false, false, cmd))
            arptest::send(host, port, packet, from);
    }).detach();
    return true;
}

bool sameSwitch(CallCtx& ctx, const char* wwn) { return std::memcmp(ctx.sw().wwn.b, wwn, 8) == 0; }

// ---- management server -----------------------------------------------------------

void msFail(CallCtx& ctx, ms_result* r, int32_t status, const char* msg) {
    r->status = status;
    r->msg = ctx.text(msg);
    r->resp.code = static_cast<ms_cmd_code>(0);
}

void apiVersion(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    ms_result* r = static_cast<ms_result*>(res);
    bool known = false;
    for (const auto& s : ctx.fabric().switches)
        if (std::memcmp(s->wwn.b, a->ms_req_arg_u.wwn, 8) == 0) known = true;
    if (!known) return msFail(ctx, r, -21, "no such element");
    r->resp.ms_resp_res_u.ivalue = propInt(ctx, "api-version", 1);
}

void portAvailability(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    ms_result* r = static_cast<ms_result*>(res);
    for (const auto& s : ctx.fabric().switches)
        for (const auto& p : s->ports)
            if (std::memcmp(p.wwn.b, a->ms_req_arg_u.def.target, 8) == 0) {
                r->resp.ms_resp_res_u.gpa.value = static_cast<unsigned>(p.index);
                for (int i = 0; i < 5; ++i) r->resp.ms_resp_res_u.gpa.avail[i] = static_cast<unsigned>(10 * (i + 1));
                return;
            }
    msFail(ctx, r, -21, "no such port");
}

// The default zoning of the switch the request names by WWN (all zeros: the
// asked switch), kept as that switch's "default-zoning" setting (default 0).
void defaultZoning(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    ms_result* r = static_cast<ms_result*>(res);
    Wwn w;
    std::memcpy(w.b, a->ms_req_arg_u.dzb.wwn, 8);
    ctx.notes += " dzb.wwn=" + w.text();
    Switch* named = w.isZero() ? &ctx.sw() : nullptr;
    for (const auto& sw : ctx.fabric().switches)
        if (named == nullptr && sw->wwn == w) named = sw.get();
    if (named == nullptr) return msFail(ctx, r, -21, "no such switch");
    if (a->code == MS_SET_DEFAULT_ZONING)
        named->props["default-zoning"] = std::to_string(a->ms_req_arg_u.dzb.setting);
    std::memcpy(r->resp.ms_resp_res_u.dzb.wwn, a->ms_req_arg_u.dzb.wwn, 8);
    r->resp.ms_resp_res_u.dzb.setting = std::atoi(named->prop("default-zoning", "0").c_str());
}

// The security counters of the switch a request names by WWN (through the
// proxy switch, which answers for its fabric), the asked switch's when no
// switch of its fabric has that WWN: a reset zeroes that switch's counters.
uint32_t* countersOf(CallCtx& ctx, const char* wwn) {
    Wwn w;
    std::memcpy(w.b, wwn, 8);
    for (const auto& sw : ctx.fabric().switches) {
        if (!(sw->wwn == w)) continue;
        std::shared_ptr<SwitchState> st = ctx.sim.findLocked(sw->address);
        if (!st) break;
        CallCtx named(ctx.sim, st);
        return settingsOf(named).counters;
    }
    return settingsOf(ctx).counters;
}

void securityCommand(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    ms_result* r = static_cast<ms_result*>(res);
    Settings& s = settingsOf(ctx);
    auto& u = r->resp.ms_resp_res_u;
    switch (a->code) {
        case MS_SEC_GET_CSR:
            if (!sameSwitch(ctx, a->ms_req_arg_u.csr.wwn)) return msFail(ctx, r, -21, "no such switch");
            std::memcpy(u.csr.wwn, ctx.sw().wwn.b, 8);
            u.csr.csr.pki_cert_t_len = static_cast<u_int>(s.csr.size());
            u.csr.csr.pki_cert_t_val = ctx.text(s.csr);
            return;
        case MS_SEC_SET_CA:
            s.caCert.assign(a->ms_req_arg_u.ca.cert.pki_cert_t_val != nullptr ? a->ms_req_arg_u.ca.cert.pki_cert_t_val : "",
                            a->ms_req_arg_u.ca.cert.pki_cert_t_len);
            ctx.notes += " ca.len=" + std::to_string(s.caCert.size());
            return;
        case MS_SEC_INSTALL_KEY_CERT:
            s.keyLength = a->ms_req_arg_u.keycert.key.pki_cert_t_len;
            s.certLength = a->ms_req_arg_u.keycert.cert.pki_cert_t_len;
            ctx.notes += " key.len=" + std::to_string(s.keyLength) + " cert.len=" + std::to_string(s.certLength);
            return;
        case MS_SEC_GEN_CSR:
            s.csr = "-----BEGIN CERTIFICATE REQUEST----- new " + ctx.sw().name;
            return;
        case MS_SEC_GET_COUNTER:
        case MS_SEC_GET_COUNTER2: {
            uint32_t* counters = countersOf(ctx, a->ms_req_arg_u.cntr.wwn);
            if (a->ms_req_arg_u.cntr.selector != 0) {  // operation 1: reset, nothing read
                std::memset(counters, 0, sizeof s.counters);
                return;
            }
            if (a->code == MS_SEC_GET_COUNTER)
                for (int i = 0; i < 12; ++i) u.cntr.counters[i] = counters[i];
            else
                for (int i = 0; i < 21; ++i) u.cntr2.counters[i] = counters[i];
            return;
        }
        case MS_SEC_GET_BANNER:
            u.banner.apisec_banner_rsp_t_len = static_cast<u_int>(s.banner.size());
            u.banner.apisec_banner_rsp_t_val = ctx.text(s.banner);
            return;
        case MS_SEC_SET_BANNER:
            s.banner.assign(a->ms_req_arg_u.banner.banner.banner_val != nullptr ? a->ms_req_arg_u.banner.banner.banner_val : "",
                            a->ms_req_arg_u.banner.banner.banner_len);
            return;
        default:
            return;
    }
}

MgmtCommandRegistration apiVersionReg({0x509}, &apiVersion);
MgmtCommandRegistration portAvailabilityReg({0x628}, &portAvailability);
MgmtCommandRegistration defaultZoningReg({0x805, 0x806}, &defaultZoning);
MgmtCommandRegistration securityReg({0x810, 0x811, 0x812, 0x813, 0x814, 0x815, 0x816, 0x817}, &securityCommand);

// ---- pass-through ----------------------------------------------------------------

void commandOutput(CallCtx& ctx, const void* call, const void* request, void* answer, int32_t& status) {
    const ms2_req_arg* c = static_cast<const ms2_req_arg*>(call);
    const tct_get_req_t& t = static_cast<const fc_ng2_req_arg*>(request)->fc_ng2_req_arg_u.tct;
    std::string sent(t.cmd.cmd_val != nullptr ? t.cmd.cmd_val : "", t.cmd.cmd_len);
    size_t digits = 0;
    while (digits < sent.size() && (std::isdigit(static_cast<unsigned char>(sent[digits])) || sent[digits] == '-')) ++digits;
    std::string command = sent.substr(digits);
    command = command.substr(0, command.find('\0'));
    // The command runs on the switch the request names (a proxy answers for
    // the switches of its fabric; a WWN of no switch of the fabric: the
    // called switch): its name, output text and push delay.
    std::shared_ptr<Switch> named = fabricSwitch(ctx, t.wwn);
    const Switch& on = named ? *named : ctx.sw();
    std::string output = command + " of " + on.name + " at level " + sent.substr(0, digits) + "\n";
    if (command == "supportshow") output = logText(ctx, output);
    output = escapedPropOf(on, "tct-text-" + command.substr(0, command.find(' ')), output);
    bool async = t.flag == 1 || ctx.sw().prop("tct-async") == "1";
    if (async && sendLater(ctx, static_cast<uint32_t>(c->value), output, kTctCmd, &on)) {
        status = kAnswerFollows;
        ctx.notes += " tct.async=" + std::to_string(c->value);
        return;
    }
    tct_get_res_t& out = static_cast<fc_ng2_res_arg*>(answer)->fc_ng2_res_arg_u.tct;
    out.output.output_len = static_cast<u_int>(output.size());
    out.output.output_val = ctx.text(output);
}

void snmp(CallCtx& ctx, const void*, const void* request, void* answer, int32_t&) {
    const fc_ng2_req_arg* req = static_cast<const fc_ng2_req_arg*>(request);
    fc_ng2_res_arg* ans = static_cast<fc_ng2_res_arg*>(answer);
    Settings& s = settingsOf(ctx);
    if (req->code == FC_NG2_SET_SNMP) {
        const snmp_struct_t& in = req->fc_ng2_req_arg_u.snmp;
        switch (in.v1) {
            case 1: s.snmp.v2 = in.v2; break;
            case 2: std::memcpy(s.snmp.text1, in.text1, sizeof in.text1); break;
            case 3: std::memcpy(s.snmp.text2, in.text2, sizeof in.text2); break;
            case 4: std::memcpy(s.snmp.text3, in.text3, sizeof in.text3); break;
            case 5: s.snmp.v3 = in.v3; break;
            case 6: s.snmp.v4 = in.v4; break;
            case 7:
                s.communities.assign(in.communities.communities_val, in.communities.communities_val + in.communities.communities_len);
                break;
            case 8: s.access.assign(in.access.access_val, in.access.access_val + in.access.access_len); break;
            default: ans->fc_ng2_res_arg_u.result = -1; return;
        }
        ans->fc_ng2_res_arg_u.result = 0;
        return;
    }
    snmp_struct_t& out = ans->fc_ng2_res_arg_u.snmp;
    out = s.snmp;
    out.communities.communities_len = static_cast<u_int>(s.communities.size());
    out.communities.communities_val = static_cast<snmp_community*>(ctx.alloc(sizeof(snmp_community) * s.communities.size()));
    if (!s.communities.empty())
        std::memcpy(out.communities.communities_val, s.communities.data(), sizeof(snmp_community) * s.communities.size());
    out.access.access_len = static_cast<u_int>(s.access.size());
    out.access.access_val = static_cast<snmp_access*>(ctx.alloc(sizeof(snmp_access) * s.access.size()));
    if (!s.access.empty()) std::memcpy(out.access.access_val, s.access.data(), sizeof(snmp_access) * s.access.size());
}

void email(CallCtx& ctx, const void*, const void* request, void* answer, int32_t&) {
    const fc_ng2_req_arg* req = static_cast<const fc_ng2_req_arg*>(request);
    fc_ng2_res_arg* ans = static_cast<fc_ng2_res_arg*>(answer);
    const kt_email_struct_t& in = req->fc_ng2_req_arg_u.kt_email;
    kt_email_struct_t& kept = settingsOf(ctx).email[in.value];
    kept.value = in.value;
    if (req->code == FC_NG2_SET_KT_EMAIL) {
        if (in.selector == 1) std::memcpy(kept.address, in.address, sizeof in.address);
        if (in.selector == 2) kept.value2 = in.value2;
        ans->fc_ng2_res_arg_u.result = in.selector == 1 || in.selector == 2 ? 0 : -1;
        return;
    }
    ans->fc_ng2_res_arg_u.kt_email = kept;
}

void fruConfig(CallCtx& ctx, const void*, const void* request, void* answer, int32_t&) {
    const fc_ng2_req_arg* req = static_cast<const fc_ng2_req_arg*>(request);
    fc_ng2_res_arg* ans = static_cast<fc_ng2_res_arg*>(answer);
    const kt_frucfg_struct_t& in = req->fc_ng2_req_arg_u.kt_frucfg;
    kt_frucfg_struct_t& kept = settingsOf(ctx).fru[{in.values[0], in.values[1]}];
    kept.values[0] = in.values[0];
    kept.values[1] = in.values[1];
    if (req->code == FC_NG2_SET_KT_FRUCFG) {
        if (in.selector >= 1 && in.selector <= 5) kept.values[in.selector + 1] = in.values[in.selector + 1];
        if (in.selector == 8) kept = in;
        ans->fc_ng2_res_arg_u.result = propInt(ctx, "frucfg-answer", 0);
        return;
    }
    ans->fc_ng2_res_arg_u.kt_frucfg = kept;
}

void logLevel(CallCtx& ctx, const void*, const void* request, void* answer, int32_t&) {
    const fc_ng2_req_arg* req = static_cast<const fc_ng2_req_arg*>(request);
    fc_ng2_res_arg* ans = static_cast<fc_ng2_res_arg*>(answer);
    Settings& s = settingsOf(ctx);
    if (req->code == FC_NG2_SET_LOGLEVEL) {
        const log_loglevel_t& in = req->fc_ng2_req_arg_u.loglevel;
        if (in.selector == 1) s.logLevel = in.level;
        if (in.selector == 2) s.logLevel = 2;
        ans->fc_ng2_res_arg_u.result = 0;
        return;
    }
    ans->fc_ng2_res_arg_u.loglevel.selector = 1;
    ans->fc_ng2_res_arg_u.loglevel.level = s.logLevel;
}

void chassis(CallCtx& ctx, const void*, const void* request, void* answer, int32_t&) {
    const fc_ng2_req_arg* req = static_cast<const fc_ng2_req_arg*>(request);
    fc_ng2_res_arg* ans = static_cast<fc_ng2_res_arg*>(answer);
    Settings& s = settingsOf(ctx);
    if (req->code == FC_NG2_SET_CHASSIS) {
        int answerValue = propInt(ctx, "chassis-answer", 0);
        if (answerValue == 0 && req->fc_ng2_req_arg_u.chassis.text != nullptr) {
            s.chassis = req->fc_ng2_req_arg_u.chassis.text;
            s.chassisSet = true;
        }
        ans->fc_ng2_res_arg_u.result = answerValue;
        return;
    }
    ans->fc_ng2_res_arg_u.chassis.selector = 1;
    ans->fc_ng2_res_arg_u.chassis.text = ctx.text(s.chassisSet ? s.chassis : escapedProp(ctx, "chassis-text", "chassis one"));
}

void switchPassword(CallCtx&, const void*, const void*, void* answer, int32_t&) {
    static_cast<fc_ng2_res_arg*>(answer)->fc_ng2_res_arg_u.result = 0;
}

void picture(CallCtx& ctx, const void*, const void*, void* answer, int32_t& status) {
    if (ctx.sw().prop("picture") == "none") {
        status = -1;  // a switch without a picture of its own
        return;
    }
    switch_gif_t& out = static_cast<fc_ng2_res_arg*>(answer)->fc_ng2_res_arg_u.gif;
    std::string gif = "GIF89a" + ctx.sw().name;
    out.v1 = 640;
    out.v2 = 480;
    out.ifaces.ifaces_len = static_cast<u_int>(gif.size());
    out.ifaces.ifaces_val = reinterpret_cast<unsigned char*>(ctx.text(gif));
}

PassThroughRegistration commandOutputReg({0x630}, &commandOutput);
PassThroughRegistration snmpReg({0x631, 0x632}, &snmp);
PassThroughRegistration emailReg({0x633, 0x634}, &email);
PassThroughRegistration fruReg({0x635, 0x636}, &fruConfig);
PassThroughRegistration logLevelReg({0x637, 0x638}, &logLevel);
PassThroughRegistration chassisReg({0x639, 0x63a}, &chassis);
PassThroughRegistration passwordReg({0x63b}, &switchPassword);
PassThroughRegistration pictureReg({0x63c}, &picture);

// ---- switch logs ---------------------------------------------------------------------

void switchLog(CallCtx& ctx, const void* arg, void* res) {
    const log_get_req_t* req = static_cast<const log_get_req_t*>(arg);
    // The log of the switch the request names (a proxy answers for the
    // switches of its fabric); a WWN of no switch of the fabric: the
    // called switch's own.
    std::shared_ptr<Switch> named = fabricSwitch(ctx, req->wwn);
    std::string const& name = named ? named->name : ctx.sw().name;
    std::string text = logText(ctx, "log " + std::to_string(static_cast<int>(req->type)) + " of " + name + "\n");
    if (!sendLater(ctx, static_cast<uint32_t>(req->v4), text, kLogCmd)) {
        *static_cast<log_get_res_t*>(res) = 0;  // nowhere to send the text to
        ctx.notes = "log=no-receiver";
        return;
    }
    *static_cast<log_get_res_t*>(res) = kAnswerFollows;
    ctx.notes = "log.async=" + std::to_string(req->v4);
}

ProcedureRegistration switchLogReg(90, &switchLog);

}  // namespace

}  // namespace fabricsim
