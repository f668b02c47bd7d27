// The session connection handle every switch call takes, the operations that
// make it and lend the connections behind it, and the common core of the
// management-server, pass-through and switch-log requests.
#ifndef SWITCHCALLS_CONXUTIL_H
#define SWITCHCALLS_CONXUTIL_H

#include <cstdint>

#include "remapi.h"

class ClientSession;
class Session;
class Fabric_Connection_Ifc;
class Fabric_Connection_Impl_RPC;
class WWNAddress;

// Made when a fabric session is opened; kept by the session (its fabric
// object's "HDL" attribute) and destroyed with it. A typed block of kind 2.
struct _CONX_DESCRIPTOR {
    void* rpcHandle;              // RPC client of the primary connection when made
    int32_t accessLevel;          // access level of that connection's login
    unsigned char switchWWN[8];   // the proxy switch
    unsigned char fabricWWN[8];   // its fabric
    ClientSession* clientSession; // owned; null once destroyed
    uint32_t sessionId;           // the Session that keeps the handle
    Session* session;             // not owned
    // Holders that keep the handle (holdConxDescriptor), and whether it was
    // destroyed while held (it is freed when the last holder lets go).
    uint32_t holds;
    uint32_t closing;
};

class ConxUtil {
public:
    // A new handle for the client session (which stays the caller's until the
    // handle is made); throws ConnectionException ("Unable to allocate
    // memory.", -10024) or the WWN reading's exception. `knownFabric`, when
    // given, is the fabric's WWN the opening has just read through the same
    // connection; it is not asked of the switch again.
    static _CONX_DESCRIPTOR* createConxDescriptor(ClientSession* clientSession,
                                                  WWNAddress const* knownFabric = nullptr);
    // Deletes the client session and frees the handle; null is ignored. A
    // handle that is held is only marked closed (no connection can be taken
    // from it any more) and freed when its last holder lets go.
    static void destroyConxDescriptor(_CONX_DESCRIPTOR* handle);
    // Keeps the handle and its client session from being freed until the
    // matching releaseConxDescriptor, for a holder that uses the handle for
    // longer than one call (a zoning access object). ConnectionException
    // ("Error session closed.", -222) for a null or closed handle.
    static void holdConxDescriptor(_CONX_DESCRIPTOR* handle);
    // Lets go of a hold; the last one frees a handle destroyed meanwhile.
    // The handle must not be used after this call.
    static void releaseConxDescriptor(_CONX_DESCRIPTOR* handle);

    // The session's RPC connection, held exclusively until given back with
    // returnRPCConn. Throw ConnectionException ("Error session closed.", -222)
    // when the handle has no client session.
    static Fabric_Connection_Impl_RPC* getPrimaryRPCConn(_CONX_DESCRIPTOR* handle);
    static Fabric_Connection_Impl_RPC* getPrimaryRPCConn_NonConst(_CONX_DESCRIPTOR* handle);
    // The primary connection when no other caller holds it now; null at once
    // otherwise. Throws as getPrimaryRPCConn without a client session.
    static Fabric_Connection_Impl_RPC* tryPrimaryRPCConn(_CONX_DESCRIPTOR* handle);
    static Fabric_Connection_Impl_RPC* getPooledRPCConn(_CONX_DESCRIPTOR* handle);
    // A connection of the connection manager's HTTP pool for the proxy switch.
    static Fabric_Connection_Ifc* getHTTPConn(_CONX_DESCRIPTOR* handle);

    static void returnRPCConn(Fabric_Connection_Impl_RPC const* connection, _CONX_DESCRIPTOR* handle);
    static void returnHTTPConn(Fabric_Connection_Ifc const* connection, _CONX_DESCRIPTOR* handle);
    static void returnAnyConn(Fabric_Connection_Ifc const* connection, _CONX_DESCRIPTOR* handle);
};

// Holds one of the handle's RPC connections (a pooled one, or the primary one)
// and gives it back when it goes; get() is null when none could be had.
class BorrowedRPCConn {
public:
    BorrowedRPCConn(_CONX_DESCRIPTOR* handle, bool primary);
    ~BorrowedRPCConn() { giveBack(); }
    BorrowedRPCConn(BorrowedRPCConn const&) = delete;
    BorrowedRPCConn& operator=(BorrowedRPCConn const&) = delete;
    void giveBack();
    Fabric_Connection_Impl_RPC* get() const { return conn_; }

private:
    _CONX_DESCRIPTOR* handle_;
    Fabric_Connection_Impl_RPC* conn_ = nullptr;
};

// Runs call(connection) on a connection borrowed for just that call and given
// back before the caller reads the answer. False when none could be borrowed;
// otherwise *status is what the call returned.
template <class Call>
bool callOnBorrowed(_CONX_DESCRIPTOR* handle, bool primary, clnt_stat* status, Call call) {
    BorrowedRPCConn conn(handle, primary);
    if (conn.get() == nullptr)
        return false;
    *status = call(conn.get());
    return true;
}

// The handle's proxy switch WWN; null for a null handle or an all-zero WWN.
unsigned char* conxGetSwitchName(_CONX_DESCRIPTOR* handle);
// The handle's fabric WWN (even when all zero); null for a null handle.
unsigned char* conxGetFabricName(_CONX_DESCRIPTOR* handle);

// Result codes of the switch-call layer.
const int SWC_ERR_BAD_ARGUMENT = -10021;
const int SWC_ERR_NO_CONNECTION = -10023;
const int SWC_ERR_NO_MEMORY = -10024;
const int SWC_ERR_RPC_FAILED = -10200;
const int SWC_ERR_NOT_SUPPORTED = -36;

class SwitchCallUtil {
public:
    // One management-server request (procedure 40): 0 (the caller frees the
    // result with xdr_ms_result), or a code; a failed result is freed here.
    static int invokeMgmtServer(_CONX_DESCRIPTOR* handle, ms_req_arg* request, ms_result* result);
    // One pass-through request to the switch of that WWN (procedure 41); the
    // answer is decoded into the caller's record.
    static int invokeFCMgmtServer(_CONX_DESCRIPTOR* handle, char* wwn, int n, fc_ng2_req_arg* request,
                                  fc_ng2_res_arg* answer);
    // One switch log request (procedure 90).
    static int invokeLogRequest(_CONX_DESCRIPTOR* handle, log_get_req_t* request, log_get_res_t* result);
    // The code a failed request reports: a segmented fabric replaces the
    // translated codes -86, -14, -21 and -56. The check is the session
    // layer's, registered at start-up; without one, and for the switch calls
    // the check itself makes, the code is returned as it is.
    static int getSegAssertedErrCode(_CONX_DESCRIPTOR* handle, int code);
    typedef int (*SegmentationCheck)(_CONX_DESCRIPTOR* handle, int translatedCode);
    static void setSegmentationCheck(SegmentationCheck check);

    // Size of the buffer a pass-through request is encoded into.
    static const unsigned int FC_REQUEST_BUFFER = 32768;
};

#endif
