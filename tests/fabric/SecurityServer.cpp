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
//
// Policies are kept per fabric as a defined and an active set of
// "name -> members". Edits (0x110 to 0x113) need an open change (0x101);
// abort (0x105) restores the defined set of the start; activate (0x106)
// makes the defined set active and advances the version stamp. The policy
// set query (0x115) answers the active set for selector 1 and the defined set
// otherwise, as the run "name NUL members NUL ...".
//
// Journal notes: secmode=<0|1>, pwchange=ok|<failure> kind=fcs|nonfcs
// first="..." second="...", policy=<code> name="...", plain login refused in
// secure mode: login=refused secure-mode.
#include <algorithm>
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
    int stamp = 1;
    std::string snmpCommunity;
};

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

// Members are ";"-separated texts.
std::vector<std::string> splitMembers(const std::string& s) {
    std::vector<std::string> out;
    size_t pos = 0;
    while (pos < s.size()) {
        size_t semi = s.find(';', pos);
        std::string m = s.substr(pos, semi == std::string::npos ? std::string::npos : semi - pos);
        if (!m.empty()) out.push_back(m);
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
    auto it = findPolicy(p.defined, name);
    switch (req->code) {
        case MPS_CREATE_POLICY:
            if (it != p.defined.end()) return fail(ctx, r, -60704, "policy exists");
            p.defined.push_back({name, members});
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
    orvx::put_text(ctx.notes, "first", rest.substr(0, colon).c_str());
    orvx::put_text(ctx.notes, "second", rest.substr(colon + 1).c_str());
}

bool securityServer(CallCtx& ctx, const void* arg, void* res) {
    const mps_req_arg* req = static_cast<const mps_req_arg*>(arg);
    mps_result* r = static_cast<mps_result*>(res);
    Policies& p = policiesOf(ctx);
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
                p.atStart = p.defined;
            }
            break;
        case MPS_END_CHANGE:
        case MPS_COMMIT_CHANGE:
            if (!p.open) fail(ctx, r, -60705, "no security transaction");
            p.open = false;
            break;
        case MPS_VALIDATE_CHANGE:
            if (!p.open) fail(ctx, r, -60705, "no security transaction");
            break;
        case MPS_ABORT_CHANGE:
            if (p.open) p.defined = p.atStart;
            p.open = false;
            break;
        case MPS_ACTIVATE_CHANGE:
            p.active = p.defined;
            ++p.stamp;
            break;
        case MPS_VERSION_RESET:
            p.stamp = 1;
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
            r->resp.mps_resp_arg_u.db_status.v1 = static_cast<int>(p.defined.size());
            r->resp.mps_resp_arg_u.db_status.v2 = static_cast<int>(p.active.size());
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

ProcedureFilterRegistration securityServerReg(125, &securityServer);
ProcedureFilterRegistration plainLoginReg(1, &plainLogin);
CommandRegistration secureModeReg("secure-mode", &secureModeCommand);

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
