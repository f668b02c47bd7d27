// Platform, statistics, device and trap-server calls: the management-server
// platform registry (platforms with their management addresses and node
// names), port statistics and error counters, the device information of
// attached devices, and the request core of the switch's trap server
// (remote procedure 100).
//
// Reads set *out to null first (-10021 without handle, key or out) and hand
// back kind-1 typed blocks freed with freeMemoryObject. Codes as in
// clilib.h; an answer to another command is -10024.
#ifndef SWITCHCALLS_PLATFORMCALLS_H
#define SWITCHCALLS_PLATFORMCALLS_H

#include <cstdint>

#include "remapi.h"
#include "switchcalls/ConxUtil.h"

extern "C" {

// The block of platGetNameList: the names follow the head in the same block.
struct PlatNameList {
    int32_t count;
    ms_plat_name* names;
};

// One block {count, names}; an empty registry gives a block with count 0.
int platGetNameList(_CONX_DESCRIPTOR* handle, PlatNameList** out);
// One block: the record, then its management addresses, then its node names,
// the record's list pointers pointing into the block.
int platGetAttrib(_CONX_DESCRIPTOR* handle, ms_plat_name const* name, ms_plat_attrib** out);
int platRegister(_CONX_DESCRIPTOR* handle, ms_plat_attrib const* record);
int platDeregister(_CONX_DESCRIPTOR* handle, ms_plat_name const* name);

int portGetPstats(_CONX_DESCRIPTOR* handle, unsigned char const* port, ms_resp_pstats** out);
// operation must be 1 (clear).
int portSetPstats(_CONX_DESCRIPTOR* handle, int operation, unsigned char const* port);
// portIndex -1 asks by WWN (0x60b), any other value by index (0x626).
int portGetPerrs(_CONX_DESCRIPTOR* handle, unsigned char const* port, int32_t portIndex, ms_resp_perrs** out);
int portSetPerrs(_CONX_DESCRIPTOR* handle, int operation, unsigned char const* port);

// 256-byte blocks: the 36-byte answer at the start (deviceGet), or the first
// (b + 4) modulo 256 bytes of the answer, b its fifth byte (deviceGet2); the
// rest zero.
int deviceGet(_CONX_DESCRIPTOR* handle, uint32_t value, unsigned char** out);
int deviceGet2(_CONX_DESCRIPTOR* handle, uint32_t value, unsigned char** out);

// One trap-server request on a pooled connection: the switch's status.
int RtrapSvrRequest(_CONX_DESCRIPTOR* handle, rtrap_req_arg* request, void* unused);

}  // extern "C"

#endif
