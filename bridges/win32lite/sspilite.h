// The security support provider interface as the logon bridge uses it: the
// records, constants and entry-point forms of the calls it resolves by name
// from the security library. The provider behind them is loaded at run time.
#ifndef ORV_SSPILITE_H
#define ORV_SSPILITE_H

#include "bridges/win32lite/win32lite.h"

#include <cstdint>

// Signed on purpose of its use: callers test for failure with "status < 0", which an unsigned type
// would never satisfy.
typedef LONG SECURITY_STATUS;

// Opaque to the bridge, which only stores it and passes its address back; the provider alone gives
// the two words a meaning.
struct SecHandle {
    uintptr_t dwLower;
    uintptr_t dwUpper;
};
typedef SecHandle CredHandle;
// Both names are the same type, so the compiler does not notice a credential passed where a
// context belongs.
typedef SecHandle CtxtHandle;

struct TimeStamp {
    DWORD LowPart;
    LONG HighPart;
};

struct SecBuffer {
    // Capacity in bytes when passed for output, and the length of the token after the call.
    ULONG cbBuffer;
    ULONG BufferType;
    void* pvBuffer;
};

struct SecBufferDesc {
    ULONG ulVersion;
    ULONG cBuffers;
    // Points to the caller's buffers without owning them; they must outlive the call.
    SecBuffer* pBuffers;
};

// The identity record of the ANSI kind handed to an outbound credential request.
struct SEC_WINNT_AUTH_IDENTITY_A {
    // The pointers refer to the caller's strings, and the lengths count characters without the
    // terminating null.
    unsigned char* User;
    ULONG UserLength;
    unsigned char* Domain;
    ULONG DomainLength;
    unsigned char* Password;
    ULONG PasswordLength;
    ULONG Flags;
};

struct SecPkgInfoA {
    ULONG fCapabilities;
    uint16_t wVersion;
    uint16_t wRPCID;
    // The bridge allocates both token buffers with this size, so no token of the package may be
    // larger.
    ULONG cbMaxToken;
    char* Name;
    char* Comment;
};

struct SecPkgContext_NamesA {
    // Allocated by the provider; the caller releases it with FreeContextBuffer.
    char* sUserName;
};

#define SEC_E_OK ((SECURITY_STATUS)0)
// The SEC_I_ values are positive and count as success with more to do; the SEC_E_ values other
// than SEC_E_OK have the top bit set and are negative as a 32-bit LONG.
#define SEC_I_CONTINUE_NEEDED ((SECURITY_STATUS)0x00090312)
#define SEC_I_COMPLETE_NEEDED ((SECURITY_STATUS)0x00090313)
#define SEC_I_COMPLETE_AND_CONTINUE ((SECURITY_STATUS)0x00090314)
#define SEC_E_INSUFFICIENT_MEMORY ((SECURITY_STATUS)0x80090300)
#define SEC_E_INVALID_HANDLE ((SECURITY_STATUS)0x80090301)
#define SEC_E_UNSUPPORTED_FUNCTION ((SECURITY_STATUS)0x80090302)
#define SEC_E_SECPKG_NOT_FOUND ((SECURITY_STATUS)0x80090305)
#define SEC_E_INVALID_TOKEN ((SECURITY_STATUS)0x80090308)
#define SEC_E_LOGON_DENIED ((SECURITY_STATUS)0x8009030C)
#define SEC_E_UNKNOWN_CREDENTIALS ((SECURITY_STATUS)0x8009030D)
#define SEC_E_BUFFER_TOO_SMALL ((SECURITY_STATUS)0x80090321)

#define SECPKG_CRED_INBOUND 1
#define SECPKG_CRED_OUTBOUND 2
#define SECURITY_NATIVE_DREP 0x10
#define SECBUFFER_VERSION 0
#define SECBUFFER_TOKEN 2
#define SEC_WINNT_AUTH_IDENTITY_ANSI 1
#define SECPKG_ATTR_NAMES 1

// The addresses from GetProcAddress are stored into these types through a cast, so the compiler
// cannot check them: each parameter list must match the library's function.
typedef SECURITY_STATUS (*ACCEPT_SECURITY_CONTEXT_FN)(CredHandle*, CtxtHandle*, SecBufferDesc*, ULONG, ULONG,
                                                      CtxtHandle*, SecBufferDesc*, ULONG*, TimeStamp*);
typedef SECURITY_STATUS (*ACQUIRE_CREDENTIALS_HANDLE_FN_A)(char*, char*, ULONG, void*, void*, void*, void*,
                                                           CredHandle*, TimeStamp*);
typedef SECURITY_STATUS (*COMPLETE_AUTH_TOKEN_FN)(CtxtHandle*, SecBufferDesc*);
typedef SECURITY_STATUS (*DELETE_SECURITY_CONTEXT_FN)(CtxtHandle*);
typedef SECURITY_STATUS (*FREE_CONTEXT_BUFFER_FN)(void*);
typedef SECURITY_STATUS (*FREE_CREDENTIALS_HANDLE_FN)(CredHandle*);
typedef SECURITY_STATUS (*INITIALIZE_SECURITY_CONTEXT_FN_A)(CredHandle*, CtxtHandle*, char*, ULONG, ULONG, ULONG,
                                                            SecBufferDesc*, ULONG, CtxtHandle*, SecBufferDesc*,
                                                            ULONG*, TimeStamp*);
typedef SECURITY_STATUS (*QUERY_SECURITY_PACKAGE_INFO_FN_A)(char*, SecPkgInfoA**);
// The attribute decides which record the untyped pointer must refer to: SECPKG_ATTR_NAMES goes
// with SecPkgContext_NamesA.
typedef SECURITY_STATUS (*QUERY_CONTEXT_ATTRIBUTES_FN_A)(CtxtHandle*, ULONG, void*);

#endif
