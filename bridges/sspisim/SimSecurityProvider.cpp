// A security package provider for tests of the logon bridge: the entry points
// a Windows security library offers, running a deterministic three-message
// exchange (negotiate, challenge, authenticate) against accounts named by
// settings. It is loaded where the bridge asks for "security.dll" or
// "secur32.dll" (ORV_SSPI_PROVIDER names it) and is never shipped.
//
// Settings, read from the environment at each call:
//   SSPISIM_ACCOUNTS  accounts "DOMAIN\user=password;user=password" (";" or ","
//                     between accounts; an account
//                     without a domain belongs to the machine, "HOST")
//   SSPISIM_SELF      the process's own account, used when the identity is
//                     empty (default "HOST\service")
//   SSPISIM_GUEST     "1": users the package does not know are let in as
//                     "HOST\Guest", as a machine with the guest account on does
//   SSPISIM_STEP<n>   a status (hexadecimal) that step n of the exchange
//                     (1 to 4: client, server, client, server) answers instead
//   SSPISIM_MAXTOKEN  the package's maximum token size (default 1024)
// Built with SSPISIM_NO_COMPLETE it lacks CompleteAuthToken, as some systems do.
// The library is marked not to be unloaded, so its counters (sspisim_*) see
// every check of a process.
#include "bridges/win32lite/sspilite.h"

#include <strings.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>
#include <set>
#include <string>

// C linkage keeps the symbol names unmangled and default visibility exports them, so that the
// bridge's GetProcAddress lookups by plain name find these functions.
#define SIM_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

const char kNegotiate[] = "SIMNTLM1";
const char kChallenge[] = "SIMNTLM2";
const char kAuthenticate[] = "SIMNTLM3";
// Length of each tag above without its terminating null. Tokens carry just these eight characters,
// so a tag of another length would break tokenIs and the offsets computed from kTag.
const size_t kTag = 8;
const char kMachine[] = "HOST";

struct Account {
    std::string domain, user, password;
};

struct Credential {
    bool inbound = false;
    Account who;       // outbound: the identity the client proves
    bool self = false; // outbound: the process's own account
};

// One end's state between its two steps. The server flag lets each entry point refuse a handle
// that belongs to the other end. The challenge is filled on the server side alone, and clientName
// stays empty until step 4 accepts the client.
struct Context {
    bool server = false;
    unsigned char challenge[8] = {};
    std::string clientName;
};

// Guards the three sets of live objects and challengeCounter. The two atomics are counted and read
// without it.
std::mutex lock;
std::set<Credential*> credentials;
std::set<Context*> contexts;
std::set<void*> buffers;
std::atomic<int> overlaps{0};
std::atomic<long> calls{0};
unsigned challengeCounter = 0;

// The fallback stands in for an unset variable only; one that is set but empty is returned as it
// is.
std::string setting(const char* name, const char* fallback = "") {
    const char* v = std::getenv(name);
    return v ? v : fallback;
}

// "DOMAIN\user" or "user" (the machine's).
Account splitName(const std::string& name) {
    Account a;
    // The first backslash splits the name, so "CORP\ann" gives domain "CORP" and user "ann", while
    // "ann" alone gives domain "HOST".
    size_t slash = name.find('\\');
    if (slash == std::string::npos) {
        a.domain = kMachine;
        a.user = name;
    } else {
        a.domain = name.substr(0, slash);
        a.user = name.substr(slash + 1);
    }
    return a;
}

// Takes the first entry that matches, ignoring case in names. An empty domain matches an entry of
// any domain, so the order of the list decides between two users of the same name. On failure out
// is left untouched.
bool findAccount(const std::string& domain, const std::string& user, Account& out) {
    std::string list = setting("SSPISIM_ACCOUNTS");
    size_t start = 0;
    while (start <= list.size()) {
        size_t end = list.find_first_of(";,", start);
        if (end == std::string::npos) end = list.size();
        std::string entry = list.substr(start, end - start);
        // The first equals sign ends the name, so a password may hold more of them: "ann=a=b" has
        // the password "a=b". An entry without one is skipped.
        size_t eq = entry.find('=');
        if (eq != std::string::npos) {
            Account a = splitName(entry.substr(0, eq));
            a.password = entry.substr(eq + 1);
            if (strcasecmp(a.user.c_str(), user.c_str()) == 0 &&
                (domain.empty() || strcasecmp(a.domain.c_str(), domain.c_str()) == 0)) {
                out = a;
                return true;
            }
        }
        // For the last entry end is list.size(), so start becomes one past it and the loop stops.
        start = end + 1;
    }
    return false;
}

// The proof an authenticate message carries: a hash of the secret and the
// challenge (the exchange's working is the package's own affair).
uint64_t proof(const std::string& secret, const unsigned char* challenge) {
    // Both ends compute this separately and must mix the same bytes in the same order: the secret,
    // then the eight challenge bytes. Unsigned overflow wraps, so the result is well defined.
    uint64_t h = 1469598103934665603ULL;
    auto mix = [&h](unsigned char c) { h = (h ^ c) * 1099511628211ULL; };
    for (unsigned char c : secret) mix(c);
    for (int i = 0; i < 8; ++i) mix(challenge[i]);
    return h;
}

// Stands in for a password when the client works as the process's own account:
// AcquireCredentialsHandleA stores it in the credential, and step 4 computes the expected proof
// from it.
const std::string kSelfSecret = "\x01self";

// Writes status only when it returns true, so callers must test the result before reading it. With
// SSPISIM_STEP4 set to "8009030C", step 4 gets SEC_E_LOGON_DENIED.
bool stepOverride(int step, SECURITY_STATUS& status) {
    char name[32];
    std::snprintf(name, sizeof name, "SSPISIM_STEP%d", step);
    std::string v = setting(name);
    if (v.empty()) return false;
    status = static_cast<SECURITY_STATUS>(std::strtoul(v.c_str(), nullptr, 16));
    return true;
}

ULONG maxToken() {
    std::string v = setting("SSPISIM_MAXTOKEN");
    // Zero, or text that does not start with a number, falls back to 1024. With 16, the 8-byte
    // negotiate and 16-byte challenge tokens still fit a caller's buffer of that size, but the
    // authenticate token, at least 18 bytes, gets SEC_E_BUFFER_TOO_SMALL.
    unsigned long n = v.empty() ? 1024 : std::strtoul(v.c_str(), nullptr, 10);
    return static_cast<ULONG>(n ? n : 1024);
}

// Looks at the first buffer only, and gives null when the description is malformed or that buffer
// is not a token.
SecBuffer* tokenOf(SecBufferDesc* desc) {
    if (!desc || desc->ulVersion != SECBUFFER_VERSION || desc->cBuffers < 1 || !desc->pBuffers) return nullptr;
    SecBuffer* b = &desc->pBuffers[0];
    return b->BufferType == SECBUFFER_TOKEN ? b : nullptr;
}

bool writeToken(SecBufferDesc* out, const std::string& token) {
    SecBuffer* b = tokenOf(out);
    if (!b || !b->pvBuffer || b->cbBuffer < token.size()) return false;
    std::memcpy(b->pvBuffer, token.data(), token.size());
    // cbBuffer goes in as the capacity and comes out as the length written. A caller that reuses
    // the buffer must set the capacity again, as the bridge does before steps 3 and 4.
    b->cbBuffer = static_cast<ULONG>(token.size());
    return true;
}

bool tokenIs(SecBuffer* in, const char* tag) {
    // The length is tested before the comparison, so a short token is never read past its end.
    return in && in->pvBuffer && in->cbBuffer >= kTag && std::memcmp(in->pvBuffer, tag, kTag) == 0;
}

Credential* credOf(CredHandle* h) {
    if (!h) return nullptr;
    auto* c = reinterpret_cast<Credential*>(h->dwLower);
    // The pointer is looked up among the live objects before anyone dereferences it, so a zeroed
    // or already freed handle gives null. The caller must hold the lock; the same goes for ctxOf.
    return credentials.count(c) ? c : nullptr;
}

Context* ctxOf(CtxtHandle* h) {
    if (!h) return nullptr;
    auto* c = reinterpret_cast<Context*>(h->dwLower);
    return contexts.count(c) ? c : nullptr;
}

void setHandle(SecHandle* h, void* p) {
    h->dwLower = reinterpret_cast<uintptr_t>(p);
    h->dwUpper = 0x5353;
}

}  // namespace

SIM_EXPORT SECURITY_STATUS QuerySecurityPackageInfoA(char* package, SecPkgInfoA** info) {
    ++calls;
    if (!package || !info) return SEC_E_INVALID_HANDLE;
    if (strcasecmp(package, "NTLM") != 0) return SEC_E_SECPKG_NOT_FOUND;
    auto* p = static_cast<SecPkgInfoA*>(std::calloc(1, sizeof(SecPkgInfoA)));
    if (!p) return SEC_E_INSUFFICIENT_MEMORY;
    p->wVersion = 1;
    p->wRPCID = 10;
    p->cbMaxToken = maxToken();
    // Static strings, shared by every record handed out: FreeContextBuffer frees the record alone
    // and must not have to free these.
    static char name[] = "NTLM", comment[] = "test security package";
    p->Name = name;
    p->Comment = comment;
    std::lock_guard<std::mutex> g(lock);
    buffers.insert(p);
    *info = p;
    return SEC_E_OK;
}

SIM_EXPORT SECURITY_STATUS FreeContextBuffer(void* buffer) {
    ++calls;
    std::lock_guard<std::mutex> g(lock);
    // Only pointers handed out and not yet returned are in the set, so a second release gets an
    // error instead of reaching free.
    if (!buffers.erase(buffer)) return SEC_E_INVALID_HANDLE;
    std::free(buffer);
    return SEC_E_OK;
}

SIM_EXPORT SECURITY_STATUS AcquireCredentialsHandleA(char*, char* package, ULONG use, void*, void* authData, void*,
                                                     void*, CredHandle* out, TimeStamp* expiry) {
    ++calls;
    if (!package || strcasecmp(package, "NTLM") != 0) return SEC_E_SECPKG_NOT_FOUND;
    if (!out || (use != SECPKG_CRED_INBOUND && use != SECPKG_CRED_OUTBOUND)) return SEC_E_UNKNOWN_CREDENTIALS;
    auto* c = new Credential;
    c->inbound = use == SECPKG_CRED_INBOUND;
    // An inbound credential ignores the identity: the server end needs no account of its own.
    if (!c->inbound) {
        auto* id = static_cast<SEC_WINNT_AUTH_IDENTITY_A*>(authData);
        auto text = [](unsigned char* p, ULONG n) { return p ? std::string(reinterpret_cast<char*>(p), n) : std::string(); };
        if (!id || id->UserLength == 0) {
            // No identity: the package works with the process's own account.
            c->self = true;
            c->who = splitName(setting("SSPISIM_SELF", "HOST\\service"));
            c->who.password = kSelfSecret;
        } else {
            // The strings are copied by their stated lengths, so the credential does not depend on
            // the caller's memory after this call. A null pointer becomes an empty string.
            c->who.user = text(id->User, id->UserLength);
            c->who.domain = text(id->Domain, id->DomainLength);
            c->who.password = text(id->Password, id->PasswordLength);
        }
    }
    std::lock_guard<std::mutex> g(lock);
    credentials.insert(c);
    // Credentials left unfreed by earlier checks count here too. The overlap is only recorded; the
    // credential is still handed out.
    if (credentials.size() > 2) {
        // One check holds two credentials at most: more means checks overlap.
        ++overlaps;
        std::fprintf(stderr, "security provider: overlapping checks\n");
    }
    setHandle(out, c);
    if (expiry) *expiry = TimeStamp{0xFFFFFFFF, 0x7FFFFFFF};
    return SEC_E_OK;
}

namespace {

// Frees a handle's object when the handle names a live one.
template <typename T>
SECURITY_STATUS release(std::set<T*>& live, T* object) {
    if (!object) return SEC_E_INVALID_HANDLE;
    // Leaves the set before it is deleted, so a later use of the same handle is refused. The
    // caller holds the lock.
    live.erase(object);
    delete object;
    return SEC_E_OK;
}

}  // namespace

SIM_EXPORT SECURITY_STATUS FreeCredentialsHandle(CredHandle* h) {
    ++calls;
    std::lock_guard<std::mutex> g(lock);
    return release(credentials, credOf(h));
}

SIM_EXPORT SECURITY_STATUS DeleteSecurityContext(CtxtHandle* h) {
    ++calls;
    std::lock_guard<std::mutex> g(lock);
    return release(contexts, ctxOf(h));
}

SIM_EXPORT SECURITY_STATUS InitializeSecurityContextA(CredHandle* cred, CtxtHandle* context, char*, ULONG, ULONG,
                                                      ULONG, SecBufferDesc* input, ULONG, CtxtHandle* newContext,
                                                      SecBufferDesc* output, ULONG* attributes, TimeStamp*) {
    ++calls;
    std::lock_guard<std::mutex> g(lock);
    Credential* c = credOf(cred);
    if (!c || c->inbound || !newContext) return SEC_E_INVALID_HANDLE;
    if (attributes) *attributes = 0;
    SECURITY_STATUS status;
    // No context yet means step 1, otherwise step 3. Wrong credentials are not noticed in either:
    // the client only sends its proof, and step 4 judges it.
    if (!context) {
        bool forced = stepOverride(1, status);
        // A forced failure returns before anything is written or created. A forced success status,
        // such as SEC_I_COMPLETE_AND_CONTINUE, lets the step do its normal work and changes only
        // the answer.
        if (forced && status < 0) return status;
        // Written before the context is created, so a buffer that is too small leaves nothing to
        // release.
        if (!writeToken(output, kNegotiate)) return SEC_E_BUFFER_TOO_SMALL;
        auto* ctx = new Context;
        contexts.insert(ctx);
        setHandle(newContext, ctx);
        return forced ? status : SEC_I_CONTINUE_NEEDED;
    }
    Context* ctx = ctxOf(context);
    if (!ctx || ctx->server) return SEC_E_INVALID_HANDLE;
    SecBuffer* in = tokenOf(input);
    // A challenge token is the tag and eight bytes, 16 in all; anything shorter would make proof
    // read past the token.
    if (!tokenIs(in, kChallenge) || in->cbBuffer < kTag + 8) return SEC_E_INVALID_TOKEN;
    bool forced = stepOverride(3, status);
    if (forced && status < 0) return status;
    const auto* challenge = static_cast<const unsigned char*>(in->pvBuffer) + kTag;
    // Layout: tag, domain, null, user, null, eight proof bytes. For "HOST" and "ann" that is 8 + 4
    // + 1 + 3 + 1 + 8 = 25 bytes. AcceptSecurityContext parses exactly this order.
    std::string token(kAuthenticate);
    token += c->who.domain;
    token.push_back('\0');
    token += c->who.user;
    token.push_back('\0');
    uint64_t p = proof(c->who.password, challenge);
    token.append(reinterpret_cast<const char*>(&p), sizeof p);
    if (!writeToken(output, token)) return SEC_E_BUFFER_TOO_SMALL;
    setHandle(newContext, ctx);
    return forced ? status : SEC_E_OK;
}

SIM_EXPORT SECURITY_STATUS AcceptSecurityContext(CredHandle* cred, CtxtHandle* context, SecBufferDesc* input, ULONG,
                                                 ULONG, CtxtHandle* newContext, SecBufferDesc* output,
                                                 ULONG* attributes, TimeStamp*) {
    ++calls;
    std::lock_guard<std::mutex> g(lock);
    Credential* c = credOf(cred);
    if (!c || !c->inbound || !newContext) return SEC_E_INVALID_HANDLE;
    if (attributes) *attributes = 0;
    SecBuffer* in = tokenOf(input);
    SECURITY_STATUS status;
    if (!context) {
        // The token is checked before the override, so a malformed one is refused even when step 2
        // has a forced status.
        if (!tokenIs(in, kNegotiate)) return SEC_E_INVALID_TOKEN;
        bool forced = stepOverride(2, status);
        if (forced && status < 0) return status;
        auto* ctx = new Context;
        ctx->server = true;
        // The counter is not reset, so successive handshakes in a process get successive values,
        // and a run repeated in the same order gets the same challenges.
        unsigned n = ++challengeCounter;
        // Each byte is the low byte of the 32-bit product shifted three bits further. For n = 1
        // the product is 0x9E3779B1: byte 0 is 0xB1, and byte 1, after a shift of 3, is 0x36.
        for (int i = 0; i < 8; ++i) ctx->challenge[i] = static_cast<unsigned char>((n * 2654435761u) >> (i * 3));
        std::string token(kChallenge);
        token.append(reinterpret_cast<const char*>(ctx->challenge), 8);
        if (!writeToken(output, token)) {
            // The context is not in the live set yet, so no handle can reach it and it must be
            // deleted here.
            delete ctx;
            return SEC_E_BUFFER_TOO_SMALL;
        }
        contexts.insert(ctx);
        setHandle(newContext, ctx);
        return forced ? status : SEC_I_CONTINUE_NEEDED;
    }
    Context* ctx = ctxOf(context);
    if (!ctx || !ctx->server) return SEC_E_INVALID_HANDLE;
    if (!tokenIs(in, kAuthenticate)) return SEC_E_INVALID_TOKEN;
    const char* body = static_cast<const char*>(in->pvBuffer) + kTag;
    size_t left = in->cbBuffer - kTag;
    const char* domainEnd = static_cast<const char*>(std::memchr(body, '\0', left));
    if (!domainEnd) return SEC_E_INVALID_TOKEN;
    // What remains after the domain and its null. With "HOST" and "ann", left is 17 and userLeft
    // is 12; the user and its null take 4, leaving exactly the 8 proof bytes required below.
    size_t userLeft = left - (domainEnd + 1 - body);
    const char* user = domainEnd + 1;
    const char* userEnd = static_cast<const char*>(std::memchr(user, '\0', userLeft));
    if (!userEnd || static_cast<size_t>(userLeft - (userEnd + 1 - user)) < sizeof(uint64_t)) return SEC_E_INVALID_TOKEN;
    std::string domain(body, domainEnd), name(user, userEnd);
    uint64_t got;
    // Copied rather than read through a cast pointer, because the names before it can put the
    // proof at an unaligned address.
    std::memcpy(&got, userEnd + 1, sizeof got);

    bool forced = stepOverride(4, status);
    if (forced && status < 0) return status;
    Account self = splitName(setting("SSPISIM_SELF", "HOST\\service"));
    Account known;
    // The own account needs the matching proof as well as the name. If the proof differs, the name
    // is still looked up in the settings, so the same account can also be listed with a password.
    if (strcasecmp(name.c_str(), self.user.c_str()) == 0 && strcasecmp(domain.c_str(), self.domain.c_str()) == 0 &&
        got == proof(kSelfSecret, ctx->challenge)) {
        ctx->clientName = self.domain + "\\" + self.user;
    } else if (findAccount(domain, name, known)) {
        // A known user with a wrong password is denied here and never reaches the guest branch. A
        // forced success status does not skip this check either.
        if (got != proof(known.password, ctx->challenge)) return SEC_E_LOGON_DENIED;
        // The name is recorded as the settings spell it, with the entry's domain: a client that
        // sent no domain for "ann" may be reported as "CORP\ann".
        ctx->clientName = known.domain + "\\" + known.user;
    } else if (setting("SSPISIM_GUEST") == "1") {
        // The proof is not looked at, so any password gets in under this name. The bridge's
        // acceptedAsAsked has to recognise it and refuse the logon.
        ctx->clientName = std::string(kMachine) + "\\Guest";
    } else {
        return SEC_E_LOGON_DENIED;
    }
    if (!writeToken(output, "")) return SEC_E_BUFFER_TOO_SMALL;
    setHandle(newContext, ctx);
    return forced ? status : SEC_E_OK;
}

SIM_EXPORT SECURITY_STATUS QueryContextAttributesA(CtxtHandle* context, ULONG attribute, void* out) {
    ++calls;
    std::lock_guard<std::mutex> g(lock);
    Context* ctx = ctxOf(context);
    if (!ctx || !out) return SEC_E_INVALID_HANDLE;
    if (attribute != SECPKG_ATTR_NAMES) return SEC_E_UNSUPPORTED_FUNCTION;
    // The caller gets its own copy, registered in buffers, and must return it through
    // FreeContextBuffer. A context whose step 4 has not succeeded in naming a client yields an
    // empty name, not an error.
    char* name = static_cast<char*>(std::malloc(ctx->clientName.size() + 1));
    if (!name) return SEC_E_INSUFFICIENT_MEMORY;
    std::memcpy(name, ctx->clientName.c_str(), ctx->clientName.size() + 1);
    buffers.insert(name);
    static_cast<SecPkgContext_NamesA*>(out)->sUserName = name;
    return SEC_E_OK;
}

#ifndef SSPISIM_NO_COMPLETE
SIM_EXPORT SECURITY_STATUS CompleteAuthToken(CtxtHandle* context, SecBufferDesc* token) {
    ++calls;
    std::lock_guard<std::mutex> g(lock);
    // Only validates its arguments; the token is already complete. The exchange itself never asks
    // for completion, so the bridge comes here only when a step's status is forced to one that
    // does.
    return ctxOf(context) && tokenOf(token) ? SEC_E_OK : SEC_E_INVALID_HANDLE;
}
#endif

// What tests read of the provider.
SIM_EXPORT int sspisim_openHandles() {
    std::lock_guard<std::mutex> g(lock);
    return static_cast<int>(credentials.size() + contexts.size() + buffers.size());
}
SIM_EXPORT int sspisim_overlaps() { return overlaps.load(); }
// Calls are counted on entry, so refused ones are included.
SIM_EXPORT long sspisim_calls() { return calls.load(); }
