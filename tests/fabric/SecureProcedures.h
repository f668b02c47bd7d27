// The simulated switches' secure login, primary-server query, event receiver
// registration and asynchronous-response announcement.
//
// Secure login (procedure 126): command 0x125 hands out the switch
// certificate (PEM) with a fresh number; command 1 takes the Base64 text of
// the RSA block (PKCS#1 v1.5) of "<number>:<user>:<password>" and its NUL,
// decrypts it with the switch's private key and, when number, user and
// password are right, grants a login exactly like the plain login (same
// login numbers and credentials). A switch without certificate answers
// command 0x125 with status -1 ("secure login not offered"). Command 2
// answers 1 unless the switch has the attribute primaryfcs=0.
//
// Control commands:
//   seccert <target> <cert-file> <key-file>   certificate and private key (PEM) of the switches
//   seccert-clear <target>                    the switches stop offering the secure login
//   receivers <address>                       the registered event receivers and asynchronous-
//                                             response receivers of a switch ("ok <n>" + lines
//                                             "event <ip>:<port> hb=<s>" / "arr <ip>:<port>")
#pragma once
#include <string>
#include <vector>

#include "Procedures.h"

namespace fabricsim {

// Answers procedures 120, 121, 126 and 151; false for any other procedure.
// Under Sim::mu.
bool answerSecure(CallCtx& ctx, const orvx::ProcInfo& p, const void* arg, void* res);

// Runs one of the control commands above: true with the reply lines when the
// command is one of them.
bool secureCommand(Sim& sim, const std::vector<std::string>& words, std::vector<std::string>& reply);

}  // namespace fabricsim
