// Direct RPC access to a simulated switch for tests: an RPC client found
// through rpcbind exactly as the library finds a switch, and the plain login
// that installs the AUTH_UNIX credentials the switch grants.
#pragma once
#include <rpc/rpc.h>

#include <cstdint>
#include <string>

namespace fsim {

constexpr uint32_t kRemapiProgram = 1289700000u;
constexpr uint32_t kRemapiVersion = 1;

// clnt_create(address, program, version, "tcp") with a call time-out of
// 'timeoutSec' seconds; null on failure (message in 'error').
CLIENT* rpcClient(const std::string& address, int timeoutSec = 10, std::string* error = nullptr);
void rpcDestroy(CLIENT* clnt);

// Standard Base64 (with padding) of 'len' bytes.
std::string base64(const void* data, size_t len);

// The signature text a login answer makes: "<host>;<wwn pairs>;<number as signed decimal>".
std::string signatureText(const unsigned char wwn[8], uint32_t number);

struct LoginResult {
    enum clnt_stat rpc = RPC_FAILED;  // status of the login call
    int32_t level = -1;               // access level the switch answered
    unsigned char wwn[8] = {0};
    uint32_t number = 0;
    std::string signature;            // set when the login succeeded
};

// Sends the plain login (procedure 1: Base64 of "user:password" with its
// terminating zero byte). When the switch grants access, installs AUTH_UNIX
// credentials (machine name = signature, uid = access level, gid 0).
LoginResult rpcLogin(CLIENT* clnt, const std::string& user, const std::string& password);

// Replaces the client's credentials by AUTH_UNIX ones of our choice.
void setUnixCredentials(CLIENT* clnt, const std::string& machine, uint32_t uid);

}  // namespace fsim
