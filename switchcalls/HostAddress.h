// The host address that switches are told to call back: the host's own IPv4
// address when it has exactly one, otherwise the address of the interface
// through which the proxy switch is reached.
#ifndef SWITCHCALLS_HOSTADDRESS_H
#define SWITCHCALLS_HOSTADDRESS_H

#include <cstdint>

struct _CONX_DESCRIPTOR;

extern "C" {

// The first IPv4 address of the local host's name (network byte order), or
// 0; *several is set to 1 when the name has more than one IPv4 address,
// else 0 (a null flag is allowed).
uint32_t getHostInfo(int* several);

// The address (network byte order) the proxy switch of the handle is to call
// back: getHostInfo's address when the host has exactly one that is not a
// loopback address, otherwise the local address of a short TCP connection to
// port 111 of the proxy switch.
// 0; -10021 without an output; -10023 when the handle holds no client
// session or the proxy switch cannot be reached; -60504 when the local
// address of that connection cannot be read. Computed anew on every call.
int getHostAddress(_CONX_DESCRIPTOR* handle, uint32_t* address);

}  // extern "C"

// Replaces the host-name lookup behind getHostInfo (tests: a host with
// several addresses); null restores it.
typedef uint32_t (*HostInfoQuery)(int* several);
void setHostInfoQuery(HostInfoQuery query);

#endif
