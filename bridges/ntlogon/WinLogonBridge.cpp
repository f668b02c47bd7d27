#include "bridges/ntlogon/WinLogonBridge.h"

#include <jni.h>
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

SecurityEntryTable g_securityEntries = {};

namespace {

// Checks share the entry table, which each check fills at its start and
// clears at its end: they run one at a time.
std::mutex checkLock;

char kPackage[] = "NTLM";
// The account a package lets unknown users in as when guest access is on.
const char kGuestAccount[] = "Guest";

// The entry points in the order they are resolved, with whether each is required.
struct EntrySlot {
    const char* name;
    FARPROC* slot;
    bool required;
};

template <typename T>
FARPROC* slotOf(T& field) {
    return reinterpret_cast<FARPROC*>(&field);
}

void describe(SecBufferDesc& desc, SecBuffer& buffer, void* data, DWORD size) {
    buffer.cbBuffer = size;
    buffer.BufferType = SECBUFFER_TOKEN;
    buffer.pvBuffer = data;
    desc.ulVersion = SECBUFFER_VERSION;
    desc.cBuffers = 1;
    desc.pBuffers = &buffer;
}

// Statuses that ask for the token to be completed before it is sent.
bool asksCompletion(SECURITY_STATUS status) {
    return status == SEC_I_COMPLETE_NEEDED || status == SEC_I_COMPLETE_AND_CONTINUE;
}

int completeToken(HandshakeSide* side, SecBufferDesc* output) {
    if (!g_securityEntries.CompleteAuthToken) {
        std::fprintf(stderr, "CompleteAuthToken not supported.\n");
        return 0;
    }
    SECURITY_STATUS status = g_securityEntries.CompleteAuthToken(&side->context, output);
    if (status < 0) {
        std::fprintf(stderr, "CompleteAuthToken failed with %08X\n", static_cast<unsigned>(status));
        return 0;
    }
    return 1;
}

void releaseSide(HandshakeSide& side) {
    if (side.contextHeld) g_securityEntries.DeleteSecurityContext(&side.context);
    if (side.credentialsHeld) g_securityEntries.FreeCredentialsHandle(&side.credentials);
    side.contextHeld = side.credentialsHeld = false;
}

// The client the server end accepted must be the one asked for: a package
// that lets unknown users in as its guest account would otherwise pass them.
// Without a domain the user part alone is compared. An acceptance as the
// guest account is the package's fallback, never a logon, whatever name was
// asked: "HOST\Guest" asked with any password is let in as itself.
bool acceptedAsAsked(HandshakeSide& server, const char* domain, const char* user) {
    SecPkgContext_NamesA names = {};
    if (g_securityEntries.QueryContextAttributesA(&server.context, SECPKG_ATTR_NAMES, &names) < 0 || !names.sUserName)
        return false;
    std::string accepted = names.sUserName;
    g_securityEntries.FreeContextBuffer(names.sUserName);
    size_t const userAt = accepted.rfind('\\');
    if (strcasecmp(accepted.c_str() + (userAt == std::string::npos ? 0 : userAt + 1), kGuestAccount) == 0)
        return false;
    std::string asked = user;
    if (domain && *domain) {
        asked = std::string(domain) + "\\" + user;
    } else {
        size_t slash = accepted.rfind('\\');
        if (slash != std::string::npos) accepted.erase(0, slash + 1);
    }
    return strcasecmp(accepted.c_str(), asked.c_str()) == 0;
}

}  // namespace

HMODULE LoadSecurityModule() {
    OSVERSIONINFOA version = {};
    version.dwOSVersionInfoSize = sizeof version;
    if (!GetVersionExA(&version)) return nullptr;
    bool nt4 = version.dwPlatformId == VER_PLATFORM_WIN32_NT && version.dwMajorVersion == 4 &&
               version.dwMinorVersion == 0;
    HMODULE module = LoadLibraryA(nt4 ? "security.dll" : "secur32.dll");
    if (!module) return nullptr;
    const EntrySlot slots[] = {
        {"AcceptSecurityContext", slotOf(g_securityEntries.AcceptSecurityContext), true},
        {"AcquireCredentialsHandleA", slotOf(g_securityEntries.AcquireCredentialsHandleA), true},
        {"CompleteAuthToken", slotOf(g_securityEntries.CompleteAuthToken), false},
        {"DeleteSecurityContext", slotOf(g_securityEntries.DeleteSecurityContext), true},
        {"FreeContextBuffer", slotOf(g_securityEntries.FreeContextBuffer), true},
        {"FreeCredentialsHandle", slotOf(g_securityEntries.FreeCredentialsHandle), true},
        {"InitializeSecurityContextA", slotOf(g_securityEntries.InitializeSecurityContextA), true},
        {"QuerySecurityPackageInfoA", slotOf(g_securityEntries.QuerySecurityPackageInfoA), true},
        {"QueryContextAttributesA", slotOf(g_securityEntries.QueryContextAttributesA), true},
    };
    for (const EntrySlot& s : slots) {
        *s.slot = GetProcAddress(module, s.name);
        if (!*s.slot && s.required) {
            UnloadSecurityModule(module);
            return nullptr;
        }
    }
    return module;
}

void UnloadSecurityModule(HMODULE module) {
    if (module) FreeLibrary(module);
    g_securityEntries = SecurityEntryTable{};
}

namespace {

// The token descriptions and outputs of one step.
struct StepBuffers {
    SecBuffer in, out;
    SecBufferDesc inDesc, outDesc;
    ULONG attributes = 0;
    TimeStamp expiry;
    StepBuffers(void* input, DWORD inputSize, void* output, DWORD outputSize) {
        describe(inDesc, in, input, inputSize);
        describe(outDesc, out, output, outputSize);
    }
};

// The first step of an end acquires its credentials: outbound ones for the
// identity (client), or the process's own inbound ones (server).
int acquireOnce(HandshakeSide* side, ULONG use, SEC_WINNT_AUTH_IDENTITY_A* identity) {
    if (side->initialised) return 1;
    TimeStamp expiry;
    SECURITY_STATUS status = g_securityEntries.AcquireCredentialsHandleA(nullptr, kPackage, use, nullptr, identity,
                                                                         nullptr, nullptr, &side->credentials, &expiry);
    if (status < 0) {
        std::fprintf(stderr, "AcquireCredentialsHandle failed with %08X\n", static_cast<unsigned>(status));
        return 0;
    }
    side->credentialsHeld = true;
    return 1;
}

// What follows the package's call of a step: its failure message, the
// token's completion when asked, the size of the token written.
int finishStep(HandshakeSide* side, SECURITY_STATUS status, const char* call, SecBufferDesc* outDesc,
               DWORD* outputSize) {
    if (status < 0) {
        std::fprintf(stderr, "%s failed with %08X\n", call, static_cast<unsigned>(status));
        return 0;
    }
    side->contextHeld = true;
    if (asksCompletion(status) && !completeToken(side, outDesc)) return 0;
    *outputSize = outDesc->pBuffers[0].cbBuffer;
    side->initialised = true;
    return 1;
}

}  // namespace

int ClientHandshakeStep(HandshakeSide* side, SEC_WINNT_AUTH_IDENTITY_A* identity, void* input, DWORD inputSize,
                        void* output, DWORD* outputSize) {
    if (!acquireOnce(side, SECPKG_CRED_OUTBOUND, identity)) return 0;
    StepBuffers b(input, inputSize, output, *outputSize);
    SECURITY_STATUS status = g_securityEntries.InitializeSecurityContextA(
        &side->credentials, side->initialised ? &side->context : nullptr, nullptr, 0, 0, SECURITY_NATIVE_DREP,
        side->initialised ? &b.inDesc : nullptr, 0, &side->context, &b.outDesc, &b.attributes, &b.expiry);
    return finishStep(side, status, "InitializeSecurityContext", &b.outDesc, outputSize);
}

int ServerHandshakeStep(HandshakeSide* side, void* input, DWORD inputSize, void* output, DWORD* outputSize) {
    if (!acquireOnce(side, SECPKG_CRED_INBOUND, nullptr)) return 0;
    StepBuffers b(input, inputSize, output, *outputSize);
    SECURITY_STATUS status = g_securityEntries.AcceptSecurityContext(
        &side->credentials, side->initialised ? &side->context : nullptr, &b.inDesc, 0, SECURITY_NATIVE_DREP,
        &side->context, &b.outDesc, &b.attributes, &b.expiry);
    return finishStep(side, status, "AcceptSecurityContext", &b.outDesc, outputSize);
}

int CheckLogonByHandshake(const char* domain, const char* user, const char* password) {
    // An empty identity would make the package check the process's own
    // account instead of the one asked about.
    if (!user || !*user || !password || !*password) return 0;
    std::lock_guard<std::mutex> serial(checkLock);
    HMODULE module = LoadSecurityModule();
    if (!module) return 0;
    int result = 0;
    HandshakeSide client = {}, server = {};
    HANDLE heap = GetProcessHeap();
    void* clientBuffer = nullptr;
    void* serverBuffer = nullptr;
    try {
        SecPkgInfoA* info = nullptr;
        if (g_securityEntries.QuerySecurityPackageInfoA(kPackage, &info) >= 0 && info) {
            DWORD maxToken = info->cbMaxToken;
            g_securityEntries.FreeContextBuffer(info);
            clientBuffer = HeapAlloc(heap, HEAP_ZERO_MEMORY, maxToken);
            serverBuffer = HeapAlloc(heap, HEAP_ZERO_MEMORY, maxToken);
            if (clientBuffer && serverBuffer) {
                SEC_WINNT_AUTH_IDENTITY_A identity = {};
                identity.User = reinterpret_cast<unsigned char*>(const_cast<char*>(user));
                identity.UserLength = static_cast<ULONG>(lstrlenA(user));
                identity.Domain = reinterpret_cast<unsigned char*>(const_cast<char*>(domain));
                identity.DomainLength = static_cast<ULONG>(lstrlenA(domain));
                identity.Password = reinterpret_cast<unsigned char*>(const_cast<char*>(password));
                identity.PasswordLength = static_cast<ULONG>(lstrlenA(password));
                identity.Flags = SEC_WINNT_AUTH_IDENTITY_ANSI;

                // Four steps, each taking the token the one before wrote.
                DWORD clientSize = maxToken, serverSize = maxToken;
                bool ok = ClientHandshakeStep(&client, &identity, nullptr, 0, clientBuffer, &clientSize);
                if (ok) ok = ServerHandshakeStep(&server, clientBuffer, clientSize, serverBuffer, &serverSize);
                if (ok) {
                    clientSize = maxToken;
                    ok = ClientHandshakeStep(&client, &identity, serverBuffer, serverSize, clientBuffer, &clientSize);
                }
                if (ok) {
                    serverSize = maxToken;
                    ok = ServerHandshakeStep(&server, clientBuffer, clientSize, serverBuffer, &serverSize);
                }
                result = ok && acceptedAsAsked(server, domain, user);
            }
        }
    } catch (...) {
        result = 0;
    }
    releaseSide(client);
    releaseSide(server);
    UnloadSecurityModule(module);
    if (clientBuffer) HeapFree(heap, 0, clientBuffer);
    if (serverBuffer) HeapFree(heap, 0, serverBuffer);
    return result ? 1 : 0;
}

extern "C" JNIEXPORT jboolean JNICALL Java_com_vestrel_ternoval_mbeans_clientmanagement_WinNTLoginModule_LogonUser(
    JNIEnv* env, jobject, jstring user, jstring domain, jstring password) {
    const char* userText = user ? env->GetStringUTFChars(user, nullptr) : nullptr;
    const char* domainText = domain ? env->GetStringUTFChars(domain, nullptr) : nullptr;
    const char* passwordText = password ? env->GetStringUTFChars(password, nullptr) : nullptr;
    int valid = 0;
    // A string whose characters could not be had (out of memory) fails the check.
    if ((!user || userText) && (!domain || domainText) && (!password || passwordText))
        valid = CheckLogonByHandshake(domainText, userText, passwordText);
    if (userText) env->ReleaseStringUTFChars(user, userText);
    if (domainText) env->ReleaseStringUTFChars(domain, domainText);
    if (passwordText) env->ReleaseStringUTFChars(password, passwordText);
    return valid ? JNI_TRUE : JNI_FALSE;
}

// The library's entry point: nothing to prepare when it is loaded.
extern "C" BOOL DllMain(HMODULE, DWORD, void*) { return TRUE; }
