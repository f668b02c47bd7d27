// Enclosure, port-module and fabric discovery calls: the quick discovery of
// a whole fabric, one switch's discovery record, the enclosure with its fans,
// temperature sensors, power supplies, WWN cards and blades, control
// processors, port modules, the extended switch and port records, field-
// replaceable units and platform records.
//
// Reads store a copy of the switch's answer through their last argument: a
// kind-1 typed block whose lists point to blocks of their own (an empty list:
// null pointer, count 0); a record with lists is released with its freeing
// function, one without with freeMemoryObject. After any failure the record
// pointer is null and nothing is left allocated. Codes as in clilib.h; an
// answer to another command is -10024.
#ifndef SWITCHCALLS_ENCLOSURECALLS_H
#define SWITCHCALLS_ENCLOSURECALLS_H

#include <cstdint>
#include <functional>

#include "remapi.h"
#include "rpc/ReplyElementVisitor.h"
#include "switchcalls/ConxUtil.h"

extern "C" {

// The whole fabric in one request; afterwards the primary connection's set of
// interconnect elements holds just the switches found.
int discoverFabric(_CONX_DESCRIPTOR* handle, int32_t depth, ms_gfabric_msg** out);
void free_gfabric_msg(ms_gfabric_msg* record);
int discoverSwitch(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_gsw_msg** out);
void free_gsw_msg(ms_gsw_msg* record);

int switchGetEnclosure(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, switch_enclosure_resp** out);
void free_SwitchEnclosure_resp(switch_enclosure_resp* record);
int switchGetEnclosure2(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, switch_enclosure2_resp** out);
void free_SwitchEnclosure2_resp(switch_enclosure2_resp* record);

int getPortModuleInfo(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_slot_resp** out);
void free_slot_resp(ms_slot_resp* record);
int setPortModuleState(_CONX_DESCRIPTOR* handle, ms_sslot_t const* request, ms_sslot_t** out);
void free_sslot(ms_sslot_t* record);

int portGetInfo2(_CONX_DESCRIPTOR* handle, unsigned char const* port, ms_gport2_msg** out);
int portGetInfo3(_CONX_DESCRIPTOR* handle, unsigned char const* port, ms_gport_ng_msg** out);
int portSetInfo2(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* port, uint32_t value);
// value: the number itself (cast to a pointer), or for selector 53 the
// 36-byte port name text (read up to its NUL).
int portSetInfo3(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* port, void const* value);

int cpGetInfo(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t index, cp_info_resp** out);

// A plain heap record (free_gswitch_msg_ng) with plain copies of its text
// and address list and block copies of the lists of its second-form part.
int switchGetInfo3(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, ms_gswitch_msg_ng** out);
void free_gswitch_msg_ng(ms_gswitch_msg_ng* record);
// Selectors of switchSetInfo2 first; then 9, 10, 11 (16-bit values), 12 and
// 13 (the text at value), 15 (count 16-byte address texts at value, each read
// up to its NUL) and 17 (only the selector).
int switchSetInfo3(_CONX_DESCRIPTOR* handle, int selector, unsigned char const* wwn, void const* value, int count);

// The text is sent as at most 39 characters. A non-zero result word of the
// switch is returned with the last-error text "Operation failed".
int setFruInfoState(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int operation, int fruType, int first,
                    int second, char const* text);

int platGetInfo(_CONX_DESCRIPTOR* handle, int32_t value, int32_t* result);
int platGetAll(_CONX_DESCRIPTOR* handle, ms_platall** out);
void free_platall(ms_platall* record);
int platSetInfo(_CONX_DESCRIPTOR* handle, ms_splatinfo_req* request);

}  // extern "C"

// discoverFabric with 'visitor' (null: none) told of each switch element
// (xdr_ms_gsw_msg) of the answer as it is decoded, before the answer's
// status is judged and before it is copied (rpc/ReplyElementVisitor.h).
int discoverFabricVisited(_CONX_DESCRIPTOR* handle, int32_t depth, ms_gfabric_msg** out,
                          ReplyElementVisitor* visitor);
// The same with no copy made: 'use' is given the answer where the call
// decoded it, while the call still holds it, and what it answers is the
// result (the switch's or the connection's failure comes first, 'use' then
// not called).
int discoverFabricInPlace(_CONX_DESCRIPTOR* handle, int32_t depth, ReplyElementVisitor* visitor,
                          std::function<int(ms_gfabric_msg&)> const& use);

#endif
