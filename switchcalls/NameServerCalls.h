// Name-server calls: the queries of the fabric's name server (remote
// procedure 60) with one request builder and decoder, NSSvrRequest, that
// places the key, sends the query and hands back a typed block holding just
// the value asked for, and the registrations of symbolic port and node names.
//
// Port identifiers leave the library as 32-bit integers whose low 24 bits are
// the identifier's three bytes, most significant first. Blocks are kind 1
// (kind 19 for the whole table) and freed with freeMemoryObject; a list block
// holds only its entries, their number being the block's size (tnxBlockInfo)
// divided by the entry size; an empty list or a symbolic name of length 0
// gives a null block. Codes as in clilib.h; an answer to another command is
// -10024.
#ifndef SWITCHCALLS_NAMESERVERCALLS_H
#define SWITCHCALLS_NAMESERVERCALLS_H

#include <cstddef>
#include <cstdint>

#include "remapi.h"
#include "switchcalls/ConxUtil.h"

extern "C" {

// The expanded entry of one port (632 bytes), answer of GA_NXT (0x100) and of
// the one-entry query (0x1001).
struct snsEntry {
    unsigned char portType;
    unsigned char pad0[3];
    uint32_t portId;
    unsigned char portName[8];
    uint32_t symPortNameLen;
    char symPortName[255];
    unsigned char pad1;
    unsigned char nodeName[8];
    uint32_t symNodeNameLen;
    char symNodeName[255];
    unsigned char pad2;
    unsigned char ipa[8];
    unsigned char nodeIp[16];
    uint32_t classOfService;
    unsigned char fc4Types[32];
    unsigned char portIp[16];
    unsigned char fabricPortName[8];
    uint32_t hardAddress;
};

// One entry of a port identifier list (GID_NN, GID_FT, GID_PT): the control
// byte (0x80 marks the last entry) and the port identifier.
struct snsPortIdList {
    uint32_t control;
    uint32_t portId;
};

// One entry of a name list (GPN_FT: port names, GNN_FT: node names).
struct snsWwnEntry {
    uint32_t control;
    uint32_t portId;
    unsigned char wwn[8];
};

// A symbolic name: its length and up to 255 characters (not terminated).
struct snameEntry {
    uint32_t length;
    char name[255];
    char pad;
};

// The 24-bit port identifier of three bytes, most significant first.
uint32_t nsDumpF3(unsigned char const* bytes);

// key: the port identifier itself (cast to a pointer) for the port-identifier
// queries, otherwise a pointer to the key bytes; byteValue: the port type,
// FC-4 type or domain of the queries by those. -10021 for a null out or a
// code that is not a query of this layer.
int NSSvrRequest(_CONX_DESCRIPTOR* handle, int code, void const* key, unsigned char byteValue, void** out);
// -10021 when the key is 0 and the code is not GA_NXT.
int ns_calltype1(_CONX_DESCRIPTOR* handle, int code, void const* key, void** out);
int ns_calltype2(_CONX_DESCRIPTOR* handle, int code, unsigned char byteValue, void** out);

int snsGetAllNext(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetAllByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetPortNameByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetNodeNameByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetClassOfServiceByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetFC4TypesByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetSymbolicPortNameByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetPortTypeByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetIPPortByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetFXPortNameByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetHardAddressByPortId(_CONX_DESCRIPTOR* handle, uint32_t portId, void** out);
int snsGetPortIdByPortName(_CONX_DESCRIPTOR* handle, unsigned char const* portName, void** out);
int snsGetIPPortByPortName(_CONX_DESCRIPTOR* handle, unsigned char const* portName, void** out);
int snsGetPortIdByNodeName(_CONX_DESCRIPTOR* handle, unsigned char const* nodeName, void** out);
int snsGetIpAddressByNodeName(_CONX_DESCRIPTOR* handle, unsigned char const* nodeName, void** out);
int snsGetIPAByNodeName(_CONX_DESCRIPTOR* handle, unsigned char const* nodeName, void** out);
int snsGetSymbolicNodeNameByNodeName(_CONX_DESCRIPTOR* handle, unsigned char const* nodeName, void** out);
int snsGetNodeNameByIpAddress(_CONX_DESCRIPTOR* handle, unsigned char const* ipAddress, void** out);
int snsGetIPAByIpAddress(_CONX_DESCRIPTOR* handle, unsigned char const* ipAddress, void** out);
int snsGetPortIdByIPPort(_CONX_DESCRIPTOR* handle, unsigned char const* ipPort, void** out);
int snsGetPortNameByIPPort(_CONX_DESCRIPTOR* handle, unsigned char const* ipPort, void** out);
int snsGetPortIdByFC4Type(_CONX_DESCRIPTOR* handle, unsigned char fc4Type, void** out);
int snsGetPortNameByFC4Type(_CONX_DESCRIPTOR* handle, unsigned char fc4Type, void** out);
int snsGetNodeNameByFC4Type(_CONX_DESCRIPTOR* handle, unsigned char fc4Type, void** out);
int snsGetPortIdByPortType(_CONX_DESCRIPTOR* handle, unsigned char portType, void** out);
int snsGetAllDomainIdAreaIdByDomainId(_CONX_DESCRIPTOR* handle, unsigned char domain, void** out);

// The whole table in short entries: *count entries from *entries, which lie
// 4 bytes into a kind-19 block that the caller frees by passing
// (char*)*entries - 4 to freeMemoryObject. An empty table: 0 and null.
int snsGetNsAll(_CONX_DESCRIPTOR* handle, int32_t* count, snsSimpleEntryStruct** entries);

// Registrations of a symbolic port name (RSPN_ID) and node name (RSNN_NN):
// length bytes of name, at most 255.
int snsSetSPN(_CONX_DESCRIPTOR* handle, uint32_t portId, char const* name, int length);
int snsSetSNN(_CONX_DESCRIPTOR* handle, unsigned char const* nodeName, char const* name, int length);

}  // extern "C"

// The typed block of a decoded answer's value for the query of that code,
// as NSSvrRequest hands it out (null for an empty list or name): 0, or
// -10024 for no memory or a code whose answer this layer does not read.
int nsAnswerBlock(int code, ns_resp_res const& answer, void** out);

#endif
