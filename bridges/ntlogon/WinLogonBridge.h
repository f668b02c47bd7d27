// The Windows logon check for the Java management application: the JNI native
// WinNTLoginModule.LogonUser plays both ends of an NTLM handshake inside the
// process, through the security library loaded at run time, and answers
// whether a user name, a domain and a password are valid credentials.
#ifndef ORV_WINLOGONBRIDGE_H
#define ORV_WINLOGONBRIDGE_H

#include "bridges/win32lite/sspilite.h"

// One end of the handshake: all zero at the start of a check.
struct HandshakeSide {
    bool initialised;
    bool credentialsHeld;
    bool contextHeld;
    CredHandle credentials;
    CtxtHandle context;
};

// The security library's entry points, resolved by name in this order; all
// are required but CompleteAuthToken.
struct SecurityEntryTable {
    ACCEPT_SECURITY_CONTEXT_FN AcceptSecurityContext;
    ACQUIRE_CREDENTIALS_HANDLE_FN_A AcquireCredentialsHandleA;
    COMPLETE_AUTH_TOKEN_FN CompleteAuthToken;
    DELETE_SECURITY_CONTEXT_FN DeleteSecurityContext;
    FREE_CONTEXT_BUFFER_FN FreeContextBuffer;
    FREE_CREDENTIALS_HANDLE_FN FreeCredentialsHandle;
    INITIALIZE_SECURITY_CONTEXT_FN_A InitializeSecurityContextA;
    QUERY_SECURITY_PACKAGE_INFO_FN_A QuerySecurityPackageInfoA;
    QUERY_CONTEXT_ATTRIBUTES_FN_A QueryContextAttributesA;
};

// The process-wide table (all null while no check runs).
extern SecurityEntryTable g_securityEntries;

HMODULE LoadSecurityModule();
void UnloadSecurityModule(HMODULE module);
int ClientHandshakeStep(HandshakeSide* side, SEC_WINNT_AUTH_IDENTITY_A* identity, void* input, DWORD inputSize,
                        void* output, DWORD* outputSize);
int ServerHandshakeStep(HandshakeSide* side, void* input, DWORD inputSize, void* output, DWORD* outputSize);
int CheckLogonByHandshake(const char* domain, const char* user, const char* password);

#endif
