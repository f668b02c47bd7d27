// The security calls of a switch: its certificate-signing request, the
// certificate-authority certificate and the key and certificate it presents,
// its security counters and login banner (management-server requests), the
// security policies of a secure fabric with their change transaction, the
// passwords of the administrative accounts and a few state queries
// (security-server requests on the session's primary connection), and the
// switch password of newer firmware (a generic-services pass-through request).
//
// Every call takes the session's connection handle first and returns 0 or a
// code: -10021 missing or bad argument (nothing is sent), -10023 no connection,
// -10024 no memory or an answer that cannot be read (an answer to another
// command included), -10200 the remote call failed, -10300 the switch
// certificate needed for a password change could not be had or used, -10302
// a policy set reply without a policy list, or the switch's status as the
// request core processed it. Nothing is retried.
#ifndef SWITCHCALLS_SECURITYCALLS_H
#define SWITCHCALLS_SECURITYCALLS_H

#include <cstdint>

struct _CONX_DESCRIPTOR;

extern "C" {

// A counted text: length bytes at text (not terminated). Counted texts the
// calls hand out are typed blocks of kind 1 (freeMemoryObject).
typedef struct SecCountedText {
    int32_t length;
    char* text;
} SecCountedText;

// An account of the password calls; only the password is used.
typedef struct SecAccount {
    char* user;
    char* password;
} SecAccount;

// The certificate a switch presents: length bytes at cert (a heap block the
// caller releases with free, NUL-terminated after the length) and the number
// the switch hands out with it.
typedef struct SecSwitchCert {
    int32_t length;
    char* cert;
    int32_t number;
} SecSwitchCert;

// Management-server calls (the switch of that WWN).
int secGetCSR(_CONX_DESCRIPTOR* handle, unsigned char* wwn, SecCountedText* csr);
int secSetCA(_CONX_DESCRIPTOR* handle, unsigned char* wwn, SecCountedText* cert);
int secInstallKeyCert(_CONX_DESCRIPTOR* handle, unsigned char* wwn, SecCountedText* key, SecCountedText* cert);
int secGenCSR(_CONX_DESCRIPTOR* handle, unsigned char* wwn);
// With reset 0 the counters are copied to the caller's array; otherwise the
// switch resets them and the array is left alone.
int secGetCounter(_CONX_DESCRIPTOR* handle, int reset, unsigned char* wwn, uint32_t counters[12]);
int secGetCounter2(_CONX_DESCRIPTOR* handle, int reset, unsigned char* wwn, uint32_t counters[21]);
// *banner: a kind-1 block with the banner and a NUL.
int secGetBanner(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char** banner);
int secSetBanner(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char const* banner);

// Security-server calls (the proxy switch).
int secGetSwCert(_CONX_DESCRIPTOR* handle, SecSwitchCert* cert);
int isPrimaryFCS(_CONX_DESCRIPTOR* handle, uint32_t* role);
int getMpsState(_CONX_DESCRIPTOR* handle, uint32_t* state);
// The 128 characters of the stamp (no terminator when all are used).
int getSecVersionStamp(_CONX_DESCRIPTOR* handle, char stamp[128]);
int getSecDBStatus(_CONX_DESCRIPTOR* handle, int32_t status[2]);
int startMpsChange(_CONX_DESCRIPTOR* handle);
int endMpsChange(_CONX_DESCRIPTOR* handle);
int validateMpsChange(_CONX_DESCRIPTOR* handle);
int commitMpsChange(_CONX_DESCRIPTOR* handle);
int abortMpsChange(_CONX_DESCRIPTOR* handle);
int activateMpsChange(_CONX_DESCRIPTOR* handle);
int secVersionReset(_CONX_DESCRIPTOR* handle);
// Policy names may not hold ";", "|" or a line break, member texts no line
// break (-10021): they would change the policy list's structure.
int createPolicy(_CONX_DESCRIPTOR* handle, char const* name, int count, char const* members);
int deletePolicy(_CONX_DESCRIPTOR* handle, char const* name);
int addPolicyMembers(_CONX_DESCRIPTOR* handle, char const* name, int count, char const* members);
int removePolicyMembers(_CONX_DESCRIPTOR* handle, char const* name, int count, char const* members);
// *policies: a kind-1 block with the converted policy list
// ("name;members|name;members|").
int getPolicySet(_CONX_DESCRIPTOR* handle, char** policies, uint32_t selector);
// Converts the switch's run of NUL-terminated fields (name, members, ...)
// into "name;members|...", terminated, in target (length + 1 bytes): the
// number of policies, or -1 for a null argument, a negative length or a run
// that ends inside a policy (the text is terminated all the same).
int secParseSwitchResult(char const* source, char* target, int length);
// Password changes of the fabric configuration server's administrator and of
// the other switches' administrator: "<number>:<first>:<second>" encrypted
// with the switch certificate. A password holding ":" or a line break, or a
// text that does not fit 512 bytes, gives -10021; a certificate that cannot
// be fetched or used gives -10300; the change is then not sent.
int changeFCSAdminPassword(_CONX_DESCRIPTOR* handle, SecAccount* first, SecAccount* second);
int changeNonFCSPassword(_CONX_DESCRIPTOR* handle, SecAccount* first, SecAccount* second);

// Pass-through call: the text as given; the reply's integer on success, -2
// when the text cannot be copied.
int setSwitchPasswdNG(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char const* text);

}  // extern "C"

#endif
