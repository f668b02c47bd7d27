/*
 * Answers the certificate request and the sealed login from state kept per switch, which the
 * seccert and seccert-clear commands fill and empty. A client first calls for the certificate and
 * its number, then sends that number back encrypted together with user and password.
 * handOutCertificate records the number as pending and unseal removes it again, so the two must
 * run in that order on the same switch. Both are also callable from outside, and their numbers
 * come from one shared sequence.
 */
#include "SecureProcedures.h"
#include "SimExtensions.h"

#include <arpa/inet.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "remapi.h"

namespace fabricsim {

namespace {

constexpr int kCertRequest = 0x125;
constexpr int kAuthRequest = 1;
// Bounds the numbers handed out but never sent back; beyond it the lowest, which is the oldest, is
// dropped.
constexpr size_t kMaxPending = 256;

// What this extension keeps per switch.
struct SecureState {
    std::string certPem;
    // One parsed key can be shared by several switches, since a single seccert stores the same
    // pointer in each one it selects.
    std::shared_ptr<EVP_PKEY> key;
    std::set<int32_t> pendingNumbers;  // handed out with the certificate, not yet used
    // Neither control command resets this, so a number issued under an earlier certificate stays
    // stale after a new one is installed.
    int32_t nextNumber = 7001;
};

SecureState& stateOf(const std::shared_ptr<SwitchState>& st) { return perSwitch<SecureState>(st); }

bool readFile(const std::string& path, std::string& out) {
    std::ifstream f(path);
    if (!f) return false;
    std::stringstream ss;
    ss << f.rdbuf();
    out = ss.str();
    return true;
}

// The BIO reads the caller's text in place, so pem must outlive it. A failed parse yields a
// shared_ptr holding null, which tests false; EVP_PKEY_free accepts null.
std::shared_ptr<EVP_PKEY> parseKey(const std::string& pem) {
    BIO* b = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!b) return nullptr;
    EVP_PKEY* k = PEM_read_bio_PrivateKey(b, nullptr, nullptr, nullptr);
    BIO_free(b);
    return std::shared_ptr<EVP_PKEY>(k, EVP_PKEY_free);
}

bool rsaDecrypt(EVP_PKEY* key, const std::string& in, std::string& out) {
    EVP_PKEY_CTX* c = EVP_PKEY_CTX_new(key, nullptr);
    if (!c) return false;
    bool ok = false;
    size_t len = 0;
    // The first decrypt call has no output buffer and only reports the largest size the plain text
    // can take.
    if (EVP_PKEY_decrypt_init(c) > 0 && EVP_PKEY_CTX_set_rsa_padding(c, RSA_PKCS1_PADDING) > 0 &&
        EVP_PKEY_decrypt(c, nullptr, &len, reinterpret_cast<const unsigned char*>(in.data()), in.size()) > 0) {
        out.assign(len, '\0');
        if (EVP_PKEY_decrypt(c, reinterpret_cast<unsigned char*>(&out[0]), &len,
                             reinterpret_cast<const unsigned char*>(in.data()), in.size()) > 0) {
            // The second call sets len to the real length, which is shorter than the key-sized
            // buffer because the padding is gone.
            out.resize(len);
            ok = true;
        }
    }
    EVP_PKEY_CTX_free(c);
    return ok;
}

void secureLogin(CallCtx& ctx, const mps_req_arg* req, mps_result* r) {
    // The reply is a union selected by this code, so it is set before any branch fills an arm or
    // fails.
    r->resp.code = req->code;
    switch (static_cast<int>(req->code)) {
        case kCertRequest: {
            std::string pem;
            int32_t number = 0;
            if (!handOutCertificate(ctx, pem, number)) {
                r->status = -1;
                r->msg = ctx.text("secure login not offered");
                ctx.notes = "seclogin=no-cert";
                return;
            }
            char* text = ctx.text(pem);
            r->resp.mps_resp_arg_u.cert.cert.pki_cert_t_val = text;
            r->resp.mps_resp_arg_u.cert.cert.pki_cert_t_len = static_cast<u_int>(pem.size());
            r->resp.mps_resp_arg_u.cert.number = number;
            ctx.notes = "seclogin=cert number=" + std::to_string(number);
            return;
        }
        case kAuthRequest: {
            const sec_api_auth_t& a = req->mps_req_arg_u.auth;
            // len is signed and comes from the request: a negative value would turn huge in the
            // size_t cast below, and one above the array size would read past creds.
            if (a.len < 0 || a.len > static_cast<int>(sizeof a.creds)) {
                r->status = -2;
                ctx.notes = "seclogin=bad-request";
                return;
            }
            std::string rest;
            Unsealed how = unseal(ctx, std::string(reinterpret_cast<const char*>(a.creds), static_cast<size_t>(a.len)), rest);
            // unseal has already cut off the number, so "7001:admin:pw" arrives here as
            // "admin:pw". The first colon splits it, so a password may contain colons but a user
            // name may not.
            size_t colon = rest.find(':');
            if (how == Unsealed::Ok && colon == std::string::npos) how = Unsealed::Malformed;
            std::string user = how == Unsealed::Ok ? rest.substr(0, colon) : std::string();
            std::string userNote;
            orvx::put_text(userNote, "user", user.c_str());
            if (how != Unsealed::Ok) {
                // -3 tells a used or dropped number apart from the other failures, which all
                // answer -2.
                r->status = how == Unsealed::StaleNumber ? -3 : -2;
                ctx.notes = std::string("seclogin=") + unsealedName(how) + (how == Unsealed::StaleNumber ? " " + userNote : "");
                return;
            }
            const User* u = ctx.sw().findUser(user);
            // Unknown user, wrong password and negative level give the same answer: access level
            // -1 with the status left alone. The number is spent by then, so another try needs a
            // new certificate request.
            if (!u || u->password != rest.substr(colon + 1) || u->level < 0) {
                r->resp.mps_resp_arg_u.auth.access_level = -1;
                ctx.notes = "seclogin=refused " + userNote;
                return;
            }
            // The login number is the key under which the level is stored in grants, and the
            // client gets that same number back.
            uint32_t login = ctx.st->nextLoginNumber++;
            ctx.st->grants[login] = u->level;
            auth_res& out = r->resp.mps_resp_arg_u.auth;
            out.access_level = u->level;
            std::memcpy(out.wwn, ctx.sw().wwn.b, 8);
            out.number = login;
            ctx.notes = "seclogin=ok " + userNote + " level=" + std::to_string(u->level) +
                        " number=" + std::to_string(login);
            return;
        }
        default:
            r->status = -1;
            return;
    }
}

}  // namespace

bool handOutCertificate(CallCtx& ctx, std::string& pem, int32_t& number) {
    SecureState& s = stateOf(ctx.st);
    if (s.certPem.empty()) return false;
    number = s.nextNumber++;
    // Numbers only rise and the set is ordered, so begin() is the oldest. With 7001 to 7256
    // pending, adding 7257 makes 257 entries and drops 7001.
    s.pendingNumbers.insert(number);
    while (s.pendingNumbers.size() > kMaxPending) s.pendingNumbers.erase(s.pendingNumbers.begin());
    pem = s.certPem;
    return true;
}

Unsealed unseal(CallCtx& ctx, const std::string& base64, std::string& rest) {
    SecureState& s = stateOf(ctx.st);
    if (!s.key) return Unsealed::NoKey;
    std::string plain;
    if (!rsaDecrypt(s.key.get(), base64Decode(base64), plain)) return Unsealed::Undecryptable;
    while (!plain.empty() && plain.back() == '\0') plain.pop_back();
    size_t colon = plain.find(':');
    if (colon == std::string::npos) return Unsealed::Malformed;
    int32_t number = 0;
    try {
        // stol throws when the text has no leading number or the value does not fit a long; both
        // count as malformed.
        number = static_cast<int32_t>(std::stol(plain.substr(0, colon)));
    } catch (...) {
        return Unsealed::Malformed;
    }
    // Filled before the number is checked, so the caller has the text even when the result is
    // StaleNumber; the earlier failures leave rest untouched.
    rest = plain.substr(colon + 1);
    // erase returns 0 for a number never issued, already used, pushed out by the limit or cleared
    // by a control command. Removing it here is what makes each number work once.
    if (s.pendingNumbers.erase(number) == 0) return Unsealed::StaleNumber;
    return Unsealed::Ok;
}

const char* unsealedName(Unsealed how) {
    switch (how) {
        case Unsealed::Ok: return "ok";
        case Unsealed::NoKey: return "no-cert";
        case Unsealed::Undecryptable: return "undecryptable";
        case Unsealed::Malformed: return "malformed";
        case Unsealed::StaleNumber: return "stale-number";
    }
    return "?";
}

bool answerSecureLogin(CallCtx& ctx, const void* arg, void* res) {
    const mps_req_arg* req = static_cast<const mps_req_arg*>(arg);
    int code = static_cast<int>(req->code);
    if (code != kCertRequest && code != kAuthRequest) return false;
    SecureState& s = stateOf(ctx.st);
    // The note is written even though false passes the request on, so the journal shows why this
    // code did not answer.
    if (s.certPem.empty()) {
        ctx.notes = "seclogin=no-cert";
        return false;
    }
    secureLogin(ctx, req, static_cast<mps_result*>(res));
    return true;
}

namespace {

ControlReply seccert(Sim& sim, const std::vector<std::string>& w, int, const std::function<bool(std::string&)>&) {
    std::string cert, keyPem;
    if (w.size() != 4) return {"err usage: seccert <target> <cert-file> <key-file>"};
    // Files are read and the key parsed before a switch is touched, so a bad argument leaves the
    // old certificates in place.
    if (!readFile(w[2], cert) || !readFile(w[3], keyPem)) return {"err cannot read the certificate or key file"};
    auto key = parseKey(keyPem);
    // The certificate is only searched for its PEM header; it is neither parsed nor compared with
    // the key.
    if (!key || cert.find("-----BEGIN CERTIFICATE-----") == std::string::npos)
        return {"err not a PEM certificate and private key"};
    return {sim.changeSelected(w[1], Sim::NeedMatch, [&](const std::shared_ptr<SwitchState>& st) {
        SecureState& s = stateOf(st);
        s.certPem = cert;
        s.key = key;
        // Numbers given out with the previous certificate stop being valid along with it.
        s.pendingNumbers.clear();
    })};
}

ControlReply seccertClear(Sim& sim, const std::vector<std::string>& w, int, const std::function<bool(std::string&)>&) {
    if (w.size() != 2) return {"err usage: seccert-clear <target>"};
    return {sim.changeSelected(w[1], Sim::AnyCount, [](const std::shared_ptr<SwitchState>& st) {
        SecureState& s = stateOf(st);
        s.certPem.clear();
        s.key.reset();
        s.pendingNumbers.clear();
    })};
}

CommandRegistration seccertReg("seccert", &seccert);
CommandRegistration seccertClearReg("seccert-clear", &seccertClear);

}  // namespace

}  // namespace fabricsim
