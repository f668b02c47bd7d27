// The security server of the simulated switches (procedure 125) beyond the
// login: the switch certificate, password changes, the secure-mode state,
// the security policies with their change transaction, the version stamp and
// the database status, the SNMP community text; and the secure fabric, whose
// switches refuse the plain login.
//
// Control commands:
//   secure-mode <target> 0|1    the fabric of the target switch(es) is (1) or is
//                               not (0) in secure mode: the secure-mode state
//                               (0x100) answers it, the plain login is refused
//   sec-primary <target> <wwn>|none   the active set (0x115, selector 1) starts
//                               with the entry "PRIMARY;<wwn>" naming the
//                               primary configuration server (none: no entry)
//   sec-owner <target> self|other     other: another party owns the open
//                               transaction, so ending it (0x102) answers
//                               -60720 (not the owner)
//   sec-db-status <target> <n>  the database status word (0x116, first word;
//                               0 at start: 1 busy, -2 not yet distributed)
//   sec-status <target> <code> <status> [times <k>]   the switch answers that
//                               status to that security-server command code
//                               (k requests, or until cleared)
//   sec-clear <target>          drops those statuses
//   sec-settle <target> <n>     after each activation (0x106) the fabric
//                               settles only after n database status reads
//                               (0x116): until then the status answers 1
//                               (busy) and the active set has no "PRIMARY"
//                               entry; 0 (the start): settled at once
//
// Policies are kept per fabric as a defined and an active set of
// "name -> members". The change transaction (0x101) belongs to the login
// that started it: a start while one is open answers -60706, and the
// other requests of the transaction from another login -60720 (not the
// owner). Edits (0x110 to 0x113) need the open change; commit (0x104) keeps
// the edits and the change open; abort (0x105) drops the edits since the
// start or the last commit and keeps the change open; end (0x102) closes it;
// without an open change these answer -60705. The change also ends, its
// edits since the start or the last commit dropped as an abort drops them,
// when the connections that carried its owner's requests have all closed
// (the owner's login is over; a library that reconnects logs in anew). Activate (0x106) makes the
// defined set active and advances the version stamp; version reset (0x126)
// sets the stamp back to 1 and is counted. The policy set query (0x115)
// answers the active set for selector 1 and the defined set otherwise, as
// the run "name NUL members NUL ...". A password change (codes 3 and 4) is
// decrypted with the switch's key and kept, kind and both parts, for show.
//
// show lines: "security stamp=<n> version-resets=<k> change=open|closed
// owner=<login number>|-", one "sec-policy defined|active <name> <members>"
// a policy, "password <fcs|nonfcs> first=\"...\" second=\"...\"" (the last
// change).
//
// Journal notes: secmode=<0|1>, pwchange=ok|<failure> kind=fcs|nonfcs
// first="..." second="...", policy=<code> name="...", plain login refused in
// secure mode: login=refused secure-mode.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Procedures.h"
#include "SecureProcedures.h"
#include "SimExtensions.h"
#include "remapi.h"
#include "remapi_walk.h"

namespace fabricsim {

namespace {

struct Policies {
    std::vector<std::pair<std::string, std::string>> defined, active, atStart;
    bool open = false;
    std::string owner;  // the login that started the open change
    std::set<int> connections;  // the connections that carried the owner's requests
    int stamp = 1;
    int versionResets = 0;
    int settleReads = 0;  // sec-settle
    int unsettled = 0;    // database status reads left before the fabric settles
    std::string snmpCommunity;
};

// What a switch keeps of the security server beyond its fabric's policies.
struct SecStatus {
    int32_t status = 0;
    int remaining = -1;  // -1: until cleared
};
struct SwitchSecurity {
    std::map<int32_t, SecStatus> statuses;  // sec-status
    std::string passwordKind, firstPassword, secondPassword;  // the last change
};

SwitchSecurity& switchSecurity(CallCtx& ctx) { return perSwitch<SwitchSecurity>(ctx.st); }

// The login a request came with: its credentials' machine text names the
// switch and the login number.
const std::string& loginOf(CallCtx& ctx) { return ctx.machine; }

std::string loginNumber(const std::string& machine) {
    size_t semi = machine.rfind(';');
    return semi == std::string::npos ? machine : machine.substr(semi + 1);
}

// Policies live with the fabric: every switch of a fabric answers the same.
std::map<const Fabric*, Policies>& policiesByFabric() {
    static std::map<const Fabric*, Policies> m;
    return m;
}

Policies& policiesOf(CallCtx& ctx) { return policiesByFabric()[&ctx.fabric()]; }

bool secureMode(CallCtx& ctx) { return ctx.fabric().props["secure-mode"] == "1"; }

std::string counted(const char* bytes, u_int len) {
    std::string s(bytes != nullptr ? bytes : "", bytes != nullptr ? len : 0);
    while (!s.empty() && s.back() == '\0') s.pop_back();
    return s;
}

std::vector<std::pair<std::string, std::string>>::iterator findPolicy(
    std::vector<std::pair<std::string, std::string>>& set, const std::string& name) {
    for (auto it = set.begin(); it != set.end(); ++it)
        if (it->first == name) return it;
    return set.end();
}

void fail(CallCtx& ctx, mps_result* r, int32_t status, const char* msg) {
    r->status = status;
    r->msg = ctx.text(msg);
}

// A switch port group sent as "wwn(first-last)" is kept, and answered, as
// the switch lists it: "wwn(first,first+1,...,last)".
std::string listedForm(const std::string& member) {
    size_t open = member.find('(');
    size_t dash = member.find('-', open == std::string::npos ? member.size() : open);
    if (open == std::string::npos || dash == std::string::npos || member.back() != ')') return member;
    int first = std::atoi(member.c_str() + open + 1), last = std::atoi(member.c_str() + dash + 1);
    if (first < 0 || last < first || last > 255) return member;
    std::string out = member.substr(0, open + 1);
    for (int p = first; p <= last; ++p) out += std::to_string(p) + (p < last ? "," : ")");
    return out;
}

// Members are ";"-separated texts.
std::vector<std::string> splitMembers(const std::string& s) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t semi = s.find(';', pos);
        std::string m = s.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        if (!m.empty()) out.push_back(listedForm(m));
        if (semi == std::string::npos) break;
        pos = semi + 1;
    }
    return out;
}

std::string joinMembers(const std::vector<std::string>& v) {
    std::string out;
    for (const auto& m : v) out += (out.empty() ? "" : ";") + m;
    return out;
}

void policyEdit(CallCtx& ctx, const mps_req_arg* req, mps_result* r) {
    Policies& p = policiesOf(ctx);
    const mps_plcy_t& in = req->mps_req_arg_u.plcy;
    std::string name = counted(in.name.name_val, in.name.name_len);
    std::string members = counted(in.members.members_val, in.members.members_len);
    orvx::put_text(ctx.notes, "policy.name", name.c_str());
    orvx::put_text(ctx.notes, "policy.members", members.c_str());
    if (!p.open) return fail(ctx, r, -60705, "no security transaction");
    if (p.owner != loginOf(ctx)) return fail(ctx, r, -60720, "not the transaction owner");
    auto it = findPolicy(p.defined, name);
    switch (req->code) {
        case MPS_CREATE_POLICY:
            if (it != p.defined.end()) return fail(ctx, r, -60704, "policy exists");
            p.defined.push_back({name, joinMembers(splitMembers(members))});
            return;
        case MPS_DELETE_POLICY:
            if (it == p.defined.end()) return fail(ctx, r, -60703, "no such policy");
            p.defined.erase(it);
            return;
        case MPS_ADD_POLICY_MEMBERS:
        case MPS_REMOVE_POLICY_MEMBERS: {
            if (it == p.defined.end()) return fail(ctx, r, -60703, "no such policy");
            std::vector<std::string> now = splitMembers(it->second);
            for (const auto& m : splitMembers(members)) {
                auto at = std::find(now.begin(), now.end(), m);
                if (req->code == MPS_ADD_POLICY_MEMBERS && at == now.end()) now.push_back(m);
                if (req->code == MPS_REMOVE_POLICY_MEMBERS && at != now.end()) now.erase(at);
            }
            it->second = joinMembers(now);
            return;
        }
        default:
            return;
    }
}

void passwordChange(CallCtx& ctx, const mps_req_arg* req, mps_result* r) {
    const char* kind = req->code == MPS_CHANGE_FCS_ADMIN_PASSWORD ? "fcs" : "nonfcs";
    std::string sealed(req->mps_req_arg_u.pwd.api_pwd_t_val != nullptr ? req->mps_req_arg_u.pwd.api_pwd_t_val : "",
                       req->mps_req_arg_u.pwd.api_pwd_t_len);
    std::string rest;
    Unsealed how = unseal(ctx, sealed, rest);
    size_t colon = rest.find(':');
    if (how == Unsealed::Ok && colon == std::string::npos) how = Unsealed::Malformed;
    ctx.notes = std::string("pwchange=") + unsealedName(how) + " kind=" + kind +
                " sealed.len=" + std::to_string(sealed.size());
    if (how != Unsealed::Ok) return fail(ctx, r, -60712, "password change refused");
    SwitchSecurity& kept = switchSecurity(ctx);
    kept.passwordKind = kind;
    kept.firstPassword = rest.substr(0, colon);
    kept.secondPassword = rest.substr(colon + 1);
    orvx::put_text(ctx.notes, "first", kept.firstPassword.c_str());
    orvx::put_text(ctx.notes, "second", kept.secondPassword.c_str());
}

// The requests of the open change from a login other than the one that
// started it are refused; without an open change every one is.
bool changeRefused(CallCtx& ctx, Policies& p, mps_result* r) {
    if (!p.open) {
        fail(ctx, r, -60705, "no security transaction");
        return true;
    }
    if (p.owner != loginOf(ctx)) {
        fail(ctx, r, -60720, "not the transaction owner");
        return true;
    }
    return false;
}

bool securityServer(CallCtx& ctx, const void* arg, void* res) {
    const mps_req_arg* req = static_cast<const mps_req_arg*>(arg);
    mps_result* r = static_cast<mps_result*>(res);
    Policies& p = policiesOf(ctx);
    if (p.open && p.owner == loginOf(ctx)) p.connections.insert(ctx.connId);
    // A status set for this command code answers instead of the model.
    auto& statuses = switchSecurity(ctx).statuses;
    auto set = statuses.find(static_cast<int32_t>(req->code));
    if (set != statuses.end() && set->second.remaining != 0) {
        orvx::fill_mps_resp_arg_as(&r->resp, req->code);
        fail(ctx, r, set->second.status, "status set by test");
        if (set->second.remaining > 0 && --set->second.remaining == 0) statuses.erase(set);
        return true;
    }
    switch (req->code) {
        case MPS_GET_SW_CERT: {
            orvx::fill_mps_resp_arg_as(&r->resp, req->code);
            std::string pem;
            int32_t number = 0;
            if (!handOutCertificate(ctx, pem, number)) {
                fail(ctx, r, -1, "no switch certificate");
                ctx.notes = "swcert=none";
                return true;
            }
            r->resp.mps_resp_arg_u.cert.cert.pki_cert_t_val = ctx.text(pem);
            r->resp.mps_resp_arg_u.cert.cert.pki_cert_t_len = static_cast<u_int>(pem.size());
            r->resp.mps_resp_arg_u.cert.number = number;
            ctx.notes = "swcert=" + std::to_string(number);
            return true;
        }
        case MPS_CHANGE_FCS_ADMIN_PASSWORD:
        case MPS_CHANGE_NON_FCS_PASSWORD:
            orvx::fill_mps_resp_arg_as(&r->resp, req->code);
            passwordChange(ctx, req, r);
            return true;
        case MPS_GET_STATE:
            orvx::fill_mps_resp_arg_as(&r->resp, req->code);
            r->resp.mps_resp_arg_u.uvalue = secureMode(ctx) ? 1u : 0u;
            ctx.notes = std::string("secmode=") + (secureMode(ctx) ? "1" : "0");
            return true;
        case MPS_START_CHANGE:
            if (p.open) {
                fail(ctx, r, -60706, "security transaction open");
            } else {
                p.open = true;
                p.owner = loginOf(ctx);
                p.connections = {ctx.connId};
                p.atStart = p.defined;
            }
            break;
        case MPS_END_CHANGE:
            if (ctx.fabric().props["sec-owner"] == "other") {
                fail(ctx, r, -60720, "not the transaction owner");
                break;
            }
            if (changeRefused(ctx, p, r)) break;
            p.open = false;
            p.owner.clear();
            p.connections.clear();
            break;
        case MPS_COMMIT_CHANGE:
            if (changeRefused(ctx, p, r)) break;
            p.atStart = p.defined;  // what a later abort goes back to
            break;
        case MPS_VALIDATE_CHANGE:
            changeRefused(ctx, p, r);
            break;
        case MPS_ABORT_CHANGE:
            if (changeRefused(ctx, p, r)) break;
            p.defined = p.atStart;
            break;
        case MPS_ACTIVATE_CHANGE:
            p.active = p.defined;
            ++p.stamp;
            p.unsettled = p.settleReads;
            break;
        case MPS_VERSION_RESET:
            p.stamp = 1;
            ++p.versionResets;
            break;
        case MPS_GET_VERSION_STAMP: {
            orvx::fill_mps_resp_arg_as(&r->resp, req->code);
            std::string stamp = "stamp " + std::to_string(p.stamp);
            const std::string& fill = ctx.sw().prop("stamp-text");
            if (!fill.empty()) stamp = fill;
            std::strncpy(r->resp.mps_resp_arg_u.stamp, stamp.c_str(), sizeof r->resp.mps_resp_arg_u.stamp);
            return true;
        }
        case MPS_CREATE_POLICY:
        case MPS_DELETE_POLICY:
        case MPS_ADD_POLICY_MEMBERS:
        case MPS_REMOVE_POLICY_MEMBERS:
            orvx::fill_mps_resp_arg_as(&r->resp, req->code);
            policyEdit(ctx, req, r);
            return true;
        case MPS_GET_POLICY_SET: {
            orvx::fill_mps_resp_arg_as(&r->resp, req->code);
            const auto& set = req->mps_req_arg_u.plcy_set == 1 ? p.active : p.defined;
            std::string run;
            const std::string& primary = ctx.fabric().props["sec-primary"];
            if (req->mps_req_arg_u.plcy_set == 1 && !primary.empty() && p.unsettled == 0) {
                run += "PRIMARY";
                run.push_back('\0');
                run += primary;
                run.push_back('\0');
            }
            for (const auto& e : set) {
                run += e.first;
                run.push_back('\0');
                run += e.second;
                run.push_back('\0');
            }
            mps_plcy_t& out = r->resp.mps_resp_arg_u.plcy;
            out.members.members_val = ctx.text(run);
            out.members.members_len = static_cast<u_int>(run.size());
            return true;
        }
        case MPS_GET_DB_STATUS:
            orvx::fill_mps_resp_arg_as(&r->resp, req->code);
            r->resp.mps_resp_arg_u.db_status.v1 = std::atoi(ctx.fabric().props["sec-db-status"].c_str());
            if (p.unsettled > 0) {
                r->resp.mps_resp_arg_u.db_status.v1 = 1;  // busy: the activation is still spreading
                --p.unsettled;
            }
            r->resp.mps_resp_arg_u.db_status.v2 = static_cast<int>(p.defined.size());
            return true;
        case MPS_SET_SNMP_COMMUNITY:
            p.snmpCommunity.assign(req->mps_req_arg_u.snmp.text, strnlen(req->mps_req_arg_u.snmp.text, 384));
            orvx::put_text(ctx.notes, "community", p.snmpCommunity.c_str());
            break;
        default:
            return false;  // the built-in security server answers
    }
    orvx::fill_mps_resp_arg_as(&r->resp, req->code);
    return true;
}

// A switch of a fabric in secure mode takes no plain login.
bool plainLogin(CallCtx& ctx, const void*, void* res) {
    if (!secureMode(ctx)) return false;
    static_cast<auth_res*>(res)->access_level = -1;
    ctx.notes = "login=refused secure-mode";
    return true;
}

ControlReply secureModeCommand(Sim& sim, const std::vector<std::string>& w, int,
                               const std::function<bool(std::string&)>&) {
    if (w.size() != 3 || (w[2] != "0" && w[2] != "1")) return {"err usage: secure-mode <target> 0|1"};
    return {sim.changeSelected(w[1], Sim::NeedMatch,
                               [&](const std::shared_ptr<SwitchState>& st) { st->fabric->props["secure-mode"] = w[2]; })};
}

// sec-primary, sec-owner, sec-db-status: a fabric property of the target's fabric.
ControlReply fabricPropCommand(Sim& sim, const std::vector<std::string>& w, int,
                               const std::function<bool(std::string&)>&) {
    if (w.size() != 3) return {"err usage: " + w[0] + " <target> <value>"};
    std::string value = w[2];
    if (w[0] == "sec-primary" && value == "none") value.clear();
    if (w[0] == "sec-owner" && value != "self" && value != "other") return {"err usage: sec-owner <target> self|other"};
    if (w[0] == "sec-db-status") {
        char* end = nullptr;
        std::strtol(value.c_str(), &end, 10);
        if (value.empty() || *end != '\0') return {"err usage: sec-db-status <target> <number>"};
    }
    return {sim.changeSelected(w[1], Sim::NeedMatch,
                               [&](const std::shared_ptr<SwitchState>& st) { st->fabric->props[w[0]] = value; })};
}

// sec-status <target> <code> <status> [times <k>], sec-clear <target>,
// sec-settle <target> <n>.
bool number(const std::string& text, long& out) {
    char* end = nullptr;
    out = std::strtol(text.c_str(), &end, 0);
    return !text.empty() && *end == '\0';
}

ControlReply secStatusCommand(Sim& sim, const std::vector<std::string>& w, int,
                              const std::function<bool(std::string&)>&) {
    long code = 0, status = 0, times = -1;
    bool good = (w.size() == 4 || (w.size() == 6 && w[4] == "times")) && number(w[2], code) && number(w[3], status);
    if (good && w.size() == 6) good = number(w[5], times) && times > 0;
    if (!good) return {"err usage: sec-status <target> <code> <status> [times <k>]"};
    return {sim.changeSelected(w[1], Sim::NeedMatch, [&](const std::shared_ptr<SwitchState>& st) {
        perSwitch<SwitchSecurity>(st).statuses[static_cast<int32_t>(code)] = {static_cast<int32_t>(status),
                                                                              static_cast<int>(times)};
    })};
}

ControlReply secClearCommand(Sim& sim, const std::vector<std::string>& w, int,
                             const std::function<bool(std::string&)>&) {
    if (w.size() != 2) return {"err usage: sec-clear <target>"};
    return {sim.changeSelected(w[1], Sim::AnyCount,
                               [](const std::shared_ptr<SwitchState>& st) { perSwitch<SwitchSecurity>(st).statuses.clear(); })};
}

ControlReply secSettleCommand(Sim& sim, const std::vector<std::string>& w, int,
                              const std::function<bool(std::string&)>&) {
    long n = 0;
    if (w.size() != 3 || !number(w[2], n) || n < 0 || n > 1000) return {"err usage: sec-settle <target> <n>"};
    return {sim.changeSelected(w[1], Sim::NeedMatch, [&](const std::shared_ptr<SwitchState>& st) {
        Policies& p = policiesByFabric()[st->fabric.get()];
        p.settleReads = static_cast<int>(n);
        p.unsettled = 0;
    })};
}

void showSecurity(const std::shared_ptr<SwitchState>& st, std::vector<std::string>& body) {
    auto it = policiesByFabric().find(st->fabric.get());
    if (it != policiesByFabric().end()) {
        const Policies& p = it->second;
        body.push_back("security stamp=" + std::to_string(p.stamp) + " version-resets=" +
                       std::to_string(p.versionResets) + " change=" + (p.open ? "open" : "closed") +
                       " owner=" + (p.open ? loginNumber(p.owner) : std::string("-")));
        for (const auto& policy : p.defined) body.push_back("sec-policy defined " + policy.first + " " + policy.second);
        for (const auto& policy : p.active) body.push_back("sec-policy active " + policy.first + " " + policy.second);
    }
    const SwitchSecurity& kept = perSwitch<SwitchSecurity>(st);
    if (!kept.passwordKind.empty()) {
        std::string line = "password " + kept.passwordKind;
        orvx::put_text(line, "first", kept.firstPassword.c_str());
        orvx::put_text(line, "second", kept.secondPassword.c_str());
        body.push_back(line);
    }
}

ProcedureFilterRegistration securityServerReg(125, &securityServer);
CommandRegistration secStatusReg("sec-status", &secStatusCommand);
CommandRegistration secClearReg("sec-clear", &secClearCommand);
CommandRegistration secSettleReg("sec-settle", &secSettleCommand);
ShowRegistration secShowReg(&showSecurity);
CommandRegistration secPrimaryReg("sec-primary", &fabricPropCommand);
CommandRegistration secOwnerReg("sec-owner", &fabricPropCommand);
CommandRegistration secDbStatusReg("sec-db-status", &fabricPropCommand);
ProcedureFilterRegistration plainLoginReg(1, &plainLogin);
CommandRegistration secureModeReg("secure-mode", &secureModeCommand);

// The owner's login ends with the last connection that carried its
// requests: the open change is dropped as an abort and an end would.
ConnectionClosedRegistration changeEndsWithItsLogin([](Sim&, SwitchState& st, int connId) {
    if (!st.fabric) return;
    auto found = policiesByFabric().find(st.fabric.get());
    if (found == policiesByFabric().end()) return;
    Policies& p = found->second;
    if (!p.open || p.connections.erase(connId) == 0 || !p.connections.empty()) return;
    p.defined = p.atStart;
    p.open = false;
    p.owner.clear();
});

// Policies go with their fabric.
ScenarioHookRegistration policiesFollowFabrics([](Sim& sim) {
    std::lock_guard<std::mutex> g(sim.mu);
    std::set<const Fabric*> live;
    for (const auto& st : sim.selectLocked("*")) live.insert(st->fabric.get());
    auto& m = policiesByFabric();
    for (auto it = m.begin(); it != m.end();) it = live.count(it->first) ? std::next(it) : m.erase(it);
});

}  // namespace

}  // namespace fabricsim
