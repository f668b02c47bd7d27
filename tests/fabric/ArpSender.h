// The simulated switches' sender of asynchronous responses: on a control
// command a switch sends a response, as packets over one TCP connection
// each, from its own address to the library's receiver.
#pragma once
#include <string>
#include <vector>

#include "Sim.h"

namespace fabricsim {

// arp <switch> <port>|announced <tranxid> [host <h>] [cmd <c>] [chunk <n>] [compress] [xdr]
//     [order <s,s,...>] [fail <seq>:<code>] [cut <seq>:<bytes>] [size <seq>:<value>] text <hex>
// "announced": the address and port the library gave the switch with the
// ARR-enable procedure. Answers "ok <packets sent>" or "err <message>".
// Registered as the control command "arp".
std::vector<std::string> arpCommand(const std::vector<std::string>& words, Sim& sim);

}  // namespace fabricsim
