/*
 * Lets tests call a simulated switch over RPC without going through the library; nothing here is
 * compiled when remapi.h cannot be found. A test takes a client from rpcClient(), may log in with
 * rpcLogin(), makes its calls and ends with rpcDestroy(). The credentials live in the client's
 * cl_auth, so a granted login changes how the later calls on that client identify themselves.
 */
#include "fabricsim_rpc.h"

#if __has_include("remapi.h")
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "remapi.h"

#pragma GCC diagnostic ignored "-Wcast-function-type"

namespace fsim {

CLIENT* rpcClient(const std::string& address, int timeoutSec, std::string* error) {
    CLIENT* c = clnt_create(address.c_str(), kRemapiProgram, kRemapiVersion, "tcp");
    if (!c) {
        if (error) *error = clnt_spcreateerror(address.c_str());
        return nullptr;
    }
    timeval tv{timeoutSec, 0};
    // The value set here replaces the time-out that later calls pass to clnt_call; it does not
    // limit clnt_create above.
    clnt_control(c, CLSET_TIMEOUT, reinterpret_cast<char*>(&tv));
    return c;
}

void rpcDestroy(CLIENT* clnt) {
    if (!clnt) return;
    // clnt_destroy() does not free the credentials, so they go first, while the client still
    // exists.
    if (clnt->cl_auth) auth_destroy(clnt->cl_auth);
    clnt->cl_auth = nullptr;
    clnt_destroy(clnt);
}

std::string base64(const void* data, size_t len) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    const unsigned char* p = static_cast<const unsigned char*>(data);
    std::string out;
    // Each three bytes become four characters, with = for missing bytes: the two bytes of "ab"
    // give YWI=. Empty input gives empty text.
    for (size_t i = 0; i < len; i += 3) {
        uint32_t v = static_cast<uint32_t>(p[i]) << 16;
        if (i + 1 < len) v |= static_cast<uint32_t>(p[i + 1]) << 8;
        if (i + 2 < len) v |= p[i + 2];
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < len ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < len ? alphabet[v & 63] : '=';
    }
    return out;
}

std::string signatureText(const unsigned char wwn[8], uint32_t number) {
    char host[65] = "";
    gethostname(host, 64);
    // A host name cut to 64 bytes may come without a terminator.
    host[64] = '\0';
    char buf[160];
    // The number prints as signed, so 4294967295 appears as -1.
    std::snprintf(buf, sizeof buf, "%s;%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x;%ld", host, wwn[0], wwn[1], wwn[2],
                  wwn[3], wwn[4], wwn[5], wwn[6], wwn[7], static_cast<long>(static_cast<int32_t>(number)));
    return buf;
}

void setUnixCredentials(CLIENT* clnt, const std::string& machine, uint32_t uid) {
    AUTH* a = authunix_create(const_cast<char*>(machine.c_str()), static_cast<uid_t>(uid), 0, 0, nullptr);
    // The new credentials are made before the old ones are destroyed, so a failure leaves the
    // client with those it had.
    if (!a) return;
    if (clnt->cl_auth) auth_destroy(clnt->cl_auth);
    clnt->cl_auth = a;
}

LoginResult rpcLogin(CLIENT* clnt, const std::string& user, const std::string& password) {
    LoginResult r;
    std::string cred = user + ":" + password;
    std::string text = base64(cred.c_str(), cred.size() + 1);  // with the terminating zero byte
    char* arg = const_cast<char*>(text.c_str());
    auth_res res;
    std::memset(&res, 0, sizeof res);
    r.rpc = rauthenticate_1(&arg, &res, clnt);
    if (r.rpc != RPC_SUCCESS) return r;
    r.level = res.access_level;
    std::memcpy(r.wwn, res.wwn, 8);
    r.number = res.number;
    // Frees what decoding allocated in res, so the fields are copied out before this.
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_auth_res), reinterpret_cast<char*>(&res));
    // Level 0 counts as granted. A negative level leaves the signature empty and the client's
    // credentials unchanged.
    if (r.level >= 0) {
        r.signature = signatureText(r.wwn, r.number);
        setUnixCredentials(clnt, r.signature, static_cast<uint32_t>(r.level));
    }
    return r;
}

}  // namespace fsim
#endif
