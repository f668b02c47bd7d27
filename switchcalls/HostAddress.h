// The host address that switches are to call back (the event receiver's
// registration): the local host's address, or the address of the interface
// through which the proxy switch is reached.
#ifndef SWITCHCALLS_HOSTADDRESS_H
#define SWITCHCALLS_HOSTADDRESS_H

#include "switchcalls/ConxUtil.h"

extern "C" {

// The first IPv4 address the local host name resolves to, as a number whose
// most significant byte is the first dotted number; 0 when there is none.
// *several is 1 when the name has more than one IPv4 address, else 0.
unsigned int getHostInfo(int* several);

// The address to register with the handle's proxy switch, in the form of
// getHostInfo: 0, -10023 (no client session, or port 111 of the proxy cannot
// be reached), -60504 (the local address of that connection cannot be read).
// When the host name gives no address, several addresses or a loopback
// address (which no switch can call back), it is the local address of a TCP
// connection to port 111 of the proxy switch.
int getHostAddress(_CONX_DESCRIPTOR* handle, unsigned int* address);

}  // extern "C"

#endif
