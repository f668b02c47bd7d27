// The switch-call library's core: the request cores that send one request of
// the switch program through a session's connection handle and turn the
// reply's status and message into the library's code and last-error text,
// the direct calls on an RPC client, the configuration-server (FC-GS) queries
// and the dsc wrappers that hand their results out as typed blocks.
//
// Codes: 0 success; -10021 missing or bad argument; -10023 no connection (the
// session is closed); -10024 no memory or an answer that cannot be read;
// -10200 the remote call failed; -36 a procedure the switch does not offer;
// any other value is the switch's status as the request core processed it.
#ifndef SWITCHCALLS_CLILIB_H
#define SWITCHCALLS_CLILIB_H

#include <cstdint>

#include "remapi.h"
#include "rpc/ReplyElementVisitor.h"
#include "switchcalls/ConxUtil.h"

extern "C" {

// The last-error text of the calling thread (at most 511 characters): the
// switch's message after a completed exchange or the library's failure text.
// Each thread sees only the text of its own calls.
char const* get_last_error_string(void);

// Request cores. The result record is the caller's; on 0 the caller frees it
// with the XDR free routine of its type, on failure the core has freed it.
int MSSvrRequest(_CONX_DESCRIPTOR* handle, ms_req_arg* request, ms_result* result);
int NSSvrCall(_CONX_DESCRIPTOR* handle, ns_req_arg* request, ns_result* result);
int MPSSvrCall(_CONX_DESCRIPTOR* handle, mps_req_arg* request, mps_result* result);
int PlatSvrCall(_CONX_DESCRIPTOR* handle, ms_splatinfo_req* request, ms_result* result);

char const* getErrorMsg(int status);

// Calls on a bare RPC client. The two names live in a per-thread buffer
// overwritten by the function's next call; null on failure.
unsigned char* getFabricName(CLIENT* client);
unsigned char* getSwitchName(CLIENT* client);
int Authenticate(CLIENT* client, char* credentials);

// The firmware version text of the switch with that WWN: 0 and a kind-1
// block of 32 bytes in *out.
int getSFVersion(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char** out);

// Generic configuration-server query: command code, 8-byte key (null: zero)
// and name (null: empty); the result arm copied into plain allocations in
// *out (freed by the caller with free, lists with their arrays).
int ms_callConfigServer(_CONX_DESCRIPTOR* handle, int code, unsigned char const* key, char const* name, void** out);
int ms_calltype1(_CONX_DESCRIPTOR* handle, int code, unsigned char const* key, void** out);
int ms_calltype2(_CONX_DESCRIPTOR* handle, int code, unsigned char const* key, void** out);
int ms_calltype3(_CONX_DESCRIPTOR* handle, int code, unsigned char const* key, void** out);

// Plain results of the queries.
struct MsWwnTypeEntry {
    unsigned char wwn[8];
    uint32_t type;
};
struct MsWwnList {  // GIEL, GPL, GAPNL
    int32_t count;
    MsWwnTypeEntry* entries;
};
struct MsMgmtAddrList {  // GMAL
    uint32_t reported;  // the switch's count field
    int32_t count;      // entries the list holds
    unsigned char (*entries)[256];
};
struct MsInfoList {  // GIEIL
    unsigned char header[4];
    int32_t length;
    unsigned char* bytes;
};
void freeMsWwnList(MsWwnList* list);
void freeMsMgmtAddrList(MsMgmtAddrList* list);
void freeMsInfoList(MsInfoList* list);

int giel(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int giet(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gdid(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gmid(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gfn(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int glien(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gmal(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gieil(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gpl(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gpt(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gppn(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gapnl(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gps(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int rieln(_CONX_DESCRIPTOR* handle, unsigned char const* key, char const* name);
int gpst(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gperr(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out);
int gpclst(_CONX_DESCRIPTOR* handle, unsigned char const* key);
int gpenab(_CONX_DESCRIPTOR* handle, unsigned char const* key);
int gpdisa(_CONX_DESCRIPTOR* handle, unsigned char const* key);

// Routes. groute hands a decoded result to the caller (released with
// xdr_free(xdr_ms_result) and then free); gpath a kind-1 block of 36 bytes
// {count, up to eight values}.
int groute(_CONX_DESCRIPTOR* handle, unsigned char const* source, unsigned char const* destination, ms_result** result);
int gpath(_CONX_DESCRIPTOR* handle, unsigned char const* source, unsigned char const* destination, void** out);
int gsrout(_CONX_DESCRIPTOR* handle, unsigned char const* first, unsigned char const* second,
           unsigned char const* third);

// Wrappers handing out typed blocks (released with freeMemoryObject).
int dscGetIEList(_CONX_DESCRIPTOR* handle, void** out);
int dscGetIEListNoCache(_CONX_DESCRIPTOR* handle, void** out, Fabric_Connection_Impl_RPC* connection);
int dscGetPortList(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out);
int dscGetAttachedPorts(_CONX_DESCRIPTOR* handle, unsigned char* port, void** out);
int dscGetMgmtAddrList(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out);
int dscGetIEInfoList(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out);
int dscGetIEType(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out);
int dscGetDomainID(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out);
int dscGetPortType(_CONX_DESCRIPTOR* handle, unsigned char* port, void** out);
int dscGetPhysPortNum(_CONX_DESCRIPTOR* handle, unsigned char* port, void** out);
int dscGetPortState(_CONX_DESCRIPTOR* handle, unsigned char* port, void** out);
int dscGetInBandMgmtAddr(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out);
int dscGetIELogicalName(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out);
int dscGetFabricName(_CONX_DESCRIPTOR* handle, void** out);
int dscGetPortStat(_CONX_DESCRIPTOR* handle, unsigned char* port, void** out);
int dscGetPortErr(_CONX_DESCRIPTOR* handle, unsigned char* port, void** out);
int dscGetRoute(_CONX_DESCRIPTOR* handle, unsigned char* source, unsigned char* destination, void** out);
int dscGetPaths(_CONX_DESCRIPTOR* handle, unsigned char* source, unsigned char* destination, void** out);
int dscSetStaticRoute(_CONX_DESCRIPTOR* handle, unsigned char* first, unsigned char* second, unsigned char* third);
int dscPortClrStat(_CONX_DESCRIPTOR* handle, unsigned char* port);
int dscPortEnable(_CONX_DESCRIPTOR* handle, unsigned char* port);
int dscPortDisable(_CONX_DESCRIPTOR* handle, unsigned char* port);
int dscSetIELogicalName(_CONX_DESCRIPTOR* handle, unsigned char* element, char* name);

}  // extern "C"

// Replaces the calling thread's last-error text (what get_last_error_string
// answers); at most 511 characters are kept.
void setLastErrorString(char const* text);
// The "Entering " and "Exiting " lines of a switch call (category
// Vstl_Discovery), written only while that category is traced.
void switchCallTrace(char const* prefix, char const* method);

// MSSvrRequest with 'visitor' (null: none) told of each element of its kind
// as the answer is decoded (rpc/ReplyElementVisitor.h).
int MSSvrRequestVisited(_CONX_DESCRIPTOR* handle, ms_req_arg* request, ms_result* result,
                        ReplyElementVisitor* visitor);

// The request core on a connection the caller holds: the RPC status of the
// management-server procedure, -10021 without a connection.
int ms_callWithConnection(Fabric_Connection_Impl_RPC* connection, ms_req_arg* request, ms_result* result);

// Typed-block layouts of the wrappers (natural layout).
struct DscIEElement {  // kind 4
    unsigned char name[8];
    uint32_t type;
};
struct DscAttachedPort {  // kind 11
    unsigned char name[8];
    unsigned char typeHigh;  // bits 8 to 15 of the entry's type
    unsigned char pad[3];
    uint32_t typeLow;        // bits 0 to 7
};
struct DscMgmtAddr {  // kind 6
    uint32_t length;
    char text[256];
};

// Installs the version probe of VersionUtil over these calls (start-up).
void installSwitchCallVersionProbe();

#endif
