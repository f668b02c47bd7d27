/*
 * Tells a switch where to send its events, and withdraws that again, through remote procedures 120
 * and 121. Creating works out the host's own address, publishes it for the receiver and registers
 * it with the caller's port; removing sends the address and port of the caller's record. Both end
 * in one exchange that turns the answer into a status, on a given connection or on one borrowed
 * for the call.
 */
#include "switchcalls/EventServerCalls.h"

#include <arpa/inet.h>

#include <cstdint>
#include <cstring>

#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/EventReceiver.h"
#include "switchcalls/HostAddress.h"
#include "switchcalls/ThresholdCalls.h"
#include "switchcalls/clilib.h"

namespace {

// Sends procedure 120 or 121 once on the connection and reads the answer.
int registration(Fabric_Connection_Impl_RPC* connection, bool create, socketAddrStruct* where) {
    rapi_res res;
    // XDR decoding allocates only where it finds a null pointer, so the record must start zeroed.
    std::memset(&res, 0, sizeof res);
    clnt_stat st = create ? connection->revnt_svr_create_1(where, &res) : connection->revnt_svr_delete_1(where, &res);
    if (st != RPC_SUCCESS) {
        setLastErrorString(create ? "revnt_svr_create_1 call failed" : "revnt_svr_delete_1 call failed");
        return SWC_ERR_RPC_FAILED;
    }
    // Message and status are read before xdr_free releases what decoding allocated.
    setLastErrorString(res.msg);
    int status = res.status;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_rapi_res), reinterpret_cast<char*>(&res));
    return status;
}

int onPooled(_CONX_DESCRIPTOR* handle, bool create, socketAddrStruct* where) {
    BorrowedRPCConn conn(handle, false);
    if (conn.get() == nullptr)
        return SWC_ERR_NO_CONNECTION;
    return registration(conn.get(), create, where);
}

}  // namespace

extern "C" int createEventServer(_CONX_DESCRIPTOR* handle, API_socketAddrType const* server, int heartbeat,
                                 Fabric_Connection_Impl_RPC* connection) {
    if (handle == nullptr || server == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // Of the caller's record only the port is used here, not addr. A failed lookup returns before
    // anything is published or sent.
    uint32_t facing = 0;
    int rc = getHostAddress(handle, &facing);
    if (rc != 0)
        return rc;
    uint32_t host = ntohl(facing);  // the first dotted number in the top byte
    setEventServerAddr(host);
    socketAddrStruct where;
    std::memset(&where, 0, sizeof where);
    where.ip_addr = host;
    where.port = server->port;
    where.heartbeat = heartbeat;
    if (connection != nullptr)
        return registration(connection, true, &where);
    return onPooled(handle, true, &where);
}

extern "C" int deleteEventServer(_CONX_DESCRIPTOR* handle, API_socketAddrType const* server) {
    if (handle == nullptr || server == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // The arguments are checked first, so a bad call disables nothing. The loop drops the answers;
    // the removal's code is the result.
    unsigned char wwn[8];
    for (int i = 0; i < ktEventTableSlots(); ++i)
        if (ktEventTableSlot(i, wwn))
            disableKtEvents(handle, wwn);  // each switch in turn, whatever it answers
    return removeEventServer(handle, server);
}

extern "C" int removeEventServer(_CONX_DESCRIPTOR* handle, API_socketAddrType const* server) {
    if (handle == nullptr || server == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    socketAddrStruct where;
    std::memset(&where, 0, sizeof where);
    where.ip_addr = server->addr;
    where.port = server->port;
    where.heartbeat = 0;
    return onPooled(handle, false, &where);
}
