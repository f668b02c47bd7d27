// Registration of the host's event receiver with a switch (remote procedures
// 120 and 121).
#ifndef SWITCHCALLS_EVENTSERVERCALLS_H
#define SWITCHCALLS_EVENTSERVERCALLS_H

#include "rpc/RPCConnectionSettings.h"  // API_socketAddrType
#include "switchcalls/ConxUtil.h"

extern "C" {

// Registers the host's address (getHostAddress, also published as the
// receiver's address) with the record's port and the heartbeat in seconds, on
// the given connection or a pooled one of the handle; sent once. 0, the
// switch's status, the host address's code, -10021, -10023 or -10200.
int createEventServer(_CONX_DESCRIPTOR* handle, API_socketAddrType const* server, int heartbeat,
                      Fabric_Connection_Impl_RPC* connection);
// First disables the threshold-monitoring events of every switch they were
// enabled for (in table order, whatever each answers), then removes the
// record's address and port from the proxy switch.
int deleteEventServer(_CONX_DESCRIPTOR* handle, API_socketAddrType const* server);
// Only the removal of the record's address and port from the proxy switch
// (the threshold-monitoring events stay as they are).
int removeEventServer(_CONX_DESCRIPTOR* handle, API_socketAddrType const* server);

}  // extern "C"

#endif
