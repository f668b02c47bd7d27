// The simulated switches' secure login (procedure 126), offered by a switch
// once a test has given it a certificate and private key:
//
//   command 0x125 hands out the certificate (PEM) with a fresh number;
//   command 1 takes the Base64 text of the RSA block (PKCS#1 v1.5) of
//   "<number>:<user>:<password>" and its NUL, decrypts it with the switch's
//   private key and, when number, user and password are right, grants a login
//   exactly like the plain login (same login numbers and credentials).
//
// Journal notes: seclogin=cert|ok|refused|undecryptable|stale-number|malformed,
// and seclogin=no-cert for a certificate request to a switch without one
// (which the security server then refuses with status -1).
//
// Control commands:
//   seccert <target> <cert-file> <key-file>   certificate and private key (PEM) of the switches
//   seccert-clear <target>                    the switches no longer offer the secure login
#pragma once

#include <cstdint>
#include <string>

#include "Procedures.h"

namespace fabricsim {

// Answers commands 0x125 and 1 of procedure 126 when the switch has a
// certificate: true. False leaves the request to the security server.
// Under Sim::mu.
bool answerSecureLogin(CallCtx& ctx, const void* arg, void* res);

// The switch's certificate (PEM) with a fresh number that the switch takes
// back once (the secure login's certificate request and the security
// server's certificate query hand it out alike); false without a certificate.
bool handOutCertificate(CallCtx& ctx, std::string& pem, int32_t& number);

// Opens what the library sealed with the switch's certificate: decrypts the
// Base64 text of one RSA block with the switch's private key, takes back the
// number the plain text starts with ("<number>:...") and leaves the text
// after it in 'rest'.
enum class Unsealed { Ok, NoKey, Undecryptable, Malformed, StaleNumber };
Unsealed unseal(CallCtx& ctx, const std::string& base64, std::string& rest);
const char* unsealedName(Unsealed how);  // "ok", "no-cert", "undecryptable", "malformed", "stale-number"

}  // namespace fabricsim
