// Shared steps of the settings and security switch calls: the generic-services
// pass-through request with its argument checks, and the check of caller
// texts that go into a switch-side command or policy text.
#ifndef SWITCHCALLS_PASSTHROUGH_H
#define SWITCHCALLS_PASSTHROUGH_H

#include "remapi.h"

struct _CONX_DESCRIPTOR;

// One pass-through request to the switch of that WWN: -10021 for a null
// handle, a null WWN or (when checkRpcHandle) a handle without RPC client;
// otherwise the request core's code. On 0 the answer is on the request's
// command (an answer to another command is released and gives -10024) and
// the caller releases it with releaseAnswer.
int passThroughCall(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int word, fc_ng2_req_arg* request,
                    fc_ng2_res_arg* answer, bool checkRpcHandle = true);
void releaseAnswer(fc_ng2_res_arg* answer);

// True when the text holds a line break or one of the characters of
// 'separators' (may be null).
bool breaksStructure(char const* text, char const* separators);

#endif
