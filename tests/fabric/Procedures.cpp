#include "Procedures.h"
#include "SimExtensions.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "remapi.h"
#include "MgmtServer.h"
#include "remapi_walk.h"
#include "SecureProcedures.h"
#include "SimExtensions.h"

namespace fabricsim {

namespace {

constexpr uint32_t kLogin = 1;
constexpr uint32_t kSecureLogin = 126;
constexpr uint32_t kFabricName = 2;
constexpr size_t kMaxGrants = 4096;

int b64Value(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

// Parses a signed 32-bit decimal exactly as "%ld" of a 32-bit value writes it.
bool parseInt32(const std::string& s, int32_t& out) {
    if (s.empty() || s.size() > 11) return false;
    size_t i = s[0] == '-' ? 1 : 0;
    if (i == s.size()) return false;
    for (size_t k = i; k < s.size(); ++k)
        if (s[k] < '0' || s[k] > '9') return false;
    if (s.size() - i > 1 && s[i] == '0') return false;
    long long v = std::strtoll(s.c_str(), nullptr, 10);
    if (v < INT32_MIN || v > INT32_MAX) return false;
    out = static_cast<int32_t>(v);
    return true;
}

void copyWwn(const Wwn& w, unsigned char* out) { std::memcpy(out, w.b, 8); }

// Procedure 1: the plain login. The argument is the Base64 text of
// "user:password" with its terminating zero byte.
void login(CallCtx& ctx, const void* arg, void* res) {
    auth_res* r = static_cast<auth_res*>(res);
    const char* text = *static_cast<char* const*>(arg);
    std::string raw = base64Decode(text ? text : "");
    while (!raw.empty() && raw.back() == '\0') raw.pop_back();
    size_t colon = raw.find(':');
    std::string user = colon == std::string::npos ? raw : raw.substr(0, colon);
    const User* u = colon == std::string::npos ? nullptr : ctx.sw().findUser(user);
    std::string userNote;
    orvx::put_text(userNote, "user", user.c_str());
    if (!u || u->password != raw.substr(colon + 1) || u->level < 0) {
        r->access_level = -1;
        ctx.notes = "login=refused " + userNote;
        return;
    }
    uint32_t number = ctx.st->nextLoginNumber++;
    ctx.st->grants[number] = u->level;
    while (ctx.st->grants.size() > kMaxGrants) ctx.st->grants.erase(ctx.st->grants.begin());
    r->access_level = u->level;
    copyWwn(ctx.sw().wwn, reinterpret_cast<unsigned char*>(r->wwn));
    r->number = number;
    ctx.notes = "login=ok " + userNote + " level=" + std::to_string(u->level) + " number=" + std::to_string(number);
}

// Procedure 4: firmware version of the switch of the fabric with that WWN.
void firmwareVersion(CallCtx& ctx, const void* arg, void* res) {
    sfversion_res* r = static_cast<sfversion_res*>(res);
    Wwn want;
    std::memcpy(want.b, arg, 8);
    for (const auto& s : ctx.fabric().switches) {
        if (s->wwn == want) {
            r->status = 0;
            std::strncpy(r->fw_version, s->firmware.c_str(), sizeof r->fw_version - 1);
            return;
        }
    }
    r->status = -1;
}

std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

// Procedures 120 and 121: the library registers or removes its event receiver.
void eventServer(CallCtx& ctx, const void* arg, bool add) {
    const socketAddrStruct* a = static_cast<const socketAddrStruct*>(arg);
    Receiver r{a->ip_addr, a->port, a->heartbeat};
    auto& list = ctx.st->eventReceivers;
    auto it = std::find(list.begin(), list.end(), r);
    // A receiver registered again is the one registered last, to which the
    // switch sends (a library started again may get the port of a receiver
    // whose registration was never removed).
    if (it != list.end()) list.erase(it);
    if (add) list.push_back(r);
    ctx.notes = std::string(add ? "registered=" : "removed=") + dotted(r.address) + ":" + std::to_string(r.port);
}

// Procedure 151: the library announces its asynchronous-response receiver.
void enableArr(CallCtx& ctx, const void* arg, void* res) {
    const arrEnable_t* a = static_cast<const arrEnable_t*>(arg);
    ctx.st->arrReceiver = Receiver{a->ip_addr, a->port, 0};
    *static_cast<int*>(res) = 0;
    ctx.notes = "arr=" + dotted(a->ip_addr) + ":" + std::to_string(a->port);
}

// Procedures 125 and 126: the security server. The answer's union follows
// the request's command. The simulated switches are not in secure mode: the
// certificate requests and the secure login are refused, so that a client
// falls back to the plain login. The primary configuration server is the
// fabric's first switch unless the scenario says "set primary-fcs 0|1".
void securityServer(CallCtx& ctx, const void* arg, void* res) {
    const mps_req_arg* req = static_cast<const mps_req_arg*>(arg);
    mps_result* r = static_cast<mps_result*>(res);
    orvx::fill_mps_resp_arg_as(&r->resp, req->code);
    switch (req->code) {
        case MPS_GET_SW_CERT:
        case MPS_GET_LOGIN_CERT:
        case MPS_AUTHENTICATE:
            r->status = -1;
            r->msg = ctx.text("secure mode is not enabled");
            break;
        case MPS_IS_PRIMARY_FCS:
            r->resp.mps_resp_arg_u.uvalue = isPrimaryFcs(ctx) ? 1u : 0u;
            break;
        default:
            break;
    }
}

}  // namespace

bool isPrimaryFcs(CallCtx& ctx) {
    const std::string& p = ctx.sw().prop("primary-fcs");
    return p.empty() ? ctx.fabric().switches.front() == ctx.st->sw : p == "1";
}

std::string base64Decode(const std::string& text) {
    std::string out;
    uint32_t acc = 0;
    int bits = 0;
    for (char c : text) {
        if (c == '=') break;
        int v = b64Value(c);
        if (v < 0) continue;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((acc >> bits) & 0xff);
        }
    }
    return out;
}

AuthCheck checkCredentials(CallCtx& ctx) {
    if (ctx.proc == kLogin || ctx.proc == kSecureLogin) return AuthCheck::NotNeeded;
    // A switch tells its fabric's WWN before any login: discovery asks it on
    // a connection that has not logged in.
    if (ctx.proc == kFabricName && !ctx.unixCred) return AuthCheck::NotNeeded;
    if (!ctx.unixCred) return AuthCheck::Missing;
    const std::string& m = ctx.machine;
    size_t last = m.rfind(';');
    if (last == std::string::npos || last == 0) return AuthCheck::Rejected;
    size_t mid = m.rfind(';', last - 1);
    if (mid == std::string::npos || mid == 0) return AuthCheck::Rejected;  // the host part must not be empty
    if (m.substr(mid + 1, last - mid - 1) != ctx.sw().wwn.text()) return AuthCheck::Rejected;
    int32_t number = 0;
    if (!parseInt32(m.substr(last + 1), number)) return AuthCheck::Rejected;
    auto g = ctx.st->grants.find(static_cast<uint32_t>(number));
    if (g == ctx.st->grants.end()) return AuthCheck::Rejected;
    if (static_cast<uint32_t>(g->second) != ctx.uid) return AuthCheck::Rejected;
    return AuthCheck::Granted;
}

void answer(CallCtx& ctx, const orvx::ProcInfo& p, const void* arg, void* res) {
    auto filters = procedureFilters().find(p.num);
    if (filters != procedureFilters().end())
        for (const auto& filter : filters->second)
            if (filter(ctx, arg, res)) return;
    switch (p.num) {
        case 1:
            login(ctx, arg, res);
            break;
        case 2:
            copyWwn(ctx.fabric().wwn, static_cast<unsigned char*>(res));
            break;
        case 3:
            copyWwn(ctx.sw().wwn, static_cast<unsigned char*>(res));
            break;
        case 4:
            firmwareVersion(ctx, arg, res);
            break;
        case 40:
            answerMgmtServer(ctx, arg, res);
            break;
        case 41:
            answerMgmtPassThrough(ctx, arg, res);
            break;
        case 60:
            answerNameServer(ctx, arg, res);
            break;
        case 120:
        case 121:
            eventServer(ctx, arg, p.num == 120);
            break;
        case 125:
        case 126:
            // A switch given a certificate offers the secure login.
            if (p.num == 126 && answerSecureLogin(ctx, arg, res)) break;
            securityServer(ctx, arg, res);
            break;
        case 151:
            enableArr(ctx, arg, res);
            break;
        default: {
            auto h = procedureHandlers().find(p.num);
            if (h != procedureHandlers().end()) {
                h->second(ctx, arg, res);
                break;
            }
            if (p.num >= 10 && p.num <= 38) answerZoning(ctx, p, arg, res);
            break;  // else the default record: status 0, empty texts and lists
        }
    }
}

void applyOverride(const orvx::ProcInfo& p, void* res, int32_t value) {
    if (p.num == 1) {
        static_cast<auth_res*>(res)->access_level = value;
        return;
    }
    p.setStatus(res, value);
}

}  // namespace fabricsim
