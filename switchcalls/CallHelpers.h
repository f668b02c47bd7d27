// Shared steps of the settings and security switch calls: the
// management-server, security-server and generic-services pass-through
// requests with their argument checks and the check that the reply is on the
// request's command, and the check of caller texts that go into a
// switch-side command or policy text.
#ifndef SWITCHCALLS_CALLHELPERS_H
#define SWITCHCALLS_CALLHELPERS_H

#include <cstddef>

#include "remapi.h"

struct _CONX_DESCRIPTOR;

// A zeroed request of that command.
void startRequest(ms_req_arg* request, ms_cmd_code code);
void startRequest(mps_req_arg* request, mps_cmd_code code);
void startRequest(fc_ng2_req_arg* request, fc_ng2_cmd_code code);

// One management-server (MSSvrRequest) or security-server (MPSSvrCall)
// request: -10021 for a null handle, otherwise the request core's code. On 0
// the reply is on 'arm' (unless arm is -1; a reply on another command is
// released and gives -10024) and the caller releases it with releaseReply.
int msRequest(_CONX_DESCRIPTOR* handle, ms_req_arg* request, ms_result* reply, int arm);
int mpsRequest(_CONX_DESCRIPTOR* handle, mps_req_arg* request, mps_result* reply, int arm);
void releaseReply(ms_result* reply);
void releaseReply(mps_result* reply);
// A request whose reply carries nothing the caller reads.
int msCommand(_CONX_DESCRIPTOR* handle, ms_req_arg* request);
int mpsCommand(_CONX_DESCRIPTOR* handle, mps_req_arg* request);

// One pass-through request to the switch of that WWN: -10021 for a null
// handle, a null WWN or (when checkRpcHandle) a handle without RPC client;
// otherwise the request core's code. On 0 the answer is on the request's
// command (an answer to another command is released and gives -10024) and
// the caller releases it with releaseAnswer.
int passThroughCall(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int word, fc_ng2_req_arg* request,
                    fc_ng2_res_arg* answer, bool checkRpcHandle = true);
void releaseAnswer(fc_ng2_res_arg* answer);

// A typed block of kind 1 holding the n bytes and a NUL; null without memory.
char* textBlock(char const* bytes, size_t n);

// True when the text holds a line break or one of the characters of
// 'separators' (may be null).
bool breaksStructure(char const* text, char const* separators);

#endif
