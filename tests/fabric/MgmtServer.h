// The management-server side of a simulated switch: the configuration-server
// queries and port/route commands of procedure 40, the generic-services
// pass-through of procedure 41, and the control commands that change a
// fabric under a running test (fabric WWN, switch list, per-command status).
//
// Control commands (answered by mgmtControl):
//   ms-status <target> <code> <status> [times <k>]   the status the switch
//       answers for that management-server command code (k calls, or until
//       cleared with ms-clear); e.g. -86 busy, -14 refused
//   ms-clear <target>                                drops those statuses
//   fabric-wwn <target> <wwn>                         the fabric of the target
//       switch(es) reports that WWN from now on (all zeros: no fabric WWN)
//   fabric-drop <address>                             the switch leaves its
//       fabric's switch list (the fabric segments); it still answers itself
#pragma once
#include <string>
#include <vector>

#include "Procedures.h"

namespace fabricsim {

void answerMgmtServer(CallCtx& ctx, const void* arg, void* res);
// The FC-GS port type of a port's "type=" word (F, FL, E, B, N, NL; else 0).
uint32_t portTypeCode(const Port& p);
// The value a port-information reply carries for the port's type: an index
// of the switch's port-type table (1 generic, 2 F, 3 FL, 4 E, 5 N, 6 NL, 7 B).
uint32_t portTypeIndex(const Port& p);
void answerMgmtPassThrough(CallCtx& ctx, const void* arg, void* res);

// True when the command is one of the above; the reply lines in 'reply'.
bool mgmtControl(Sim& sim, const std::vector<std::string>& w, std::vector<std::string>& reply);

}  // namespace fabricsim
