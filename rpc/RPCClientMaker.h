// Makes the TCP clients of the switch RPC program (1289700000, version 1). What a client needs of a
// switch beyond its address, the program's port, is asked of the switch's
// rpcbind once and remembered per switch address; a connect to a remembered
// port that fails asks rpcbind again. The client's record buffers are sized
// to the program's messages (larger messages travel in several fragments).
// Run with the right to bind reserved ports (as root), a client takes a
// reserved source port, as the RPC library's own clients do, chosen by a
// cursor that moves on with every client instead of probing from one fixed
// start each time; a port found taken is passed over for a while. The
// rpcbind query goes from an ordinary source port.
#ifndef RPC_RPCCLIENTMAKER_H
#define RPC_RPCCLIENTMAKER_H

#include <rpc/rpc.h>

#include <cstdint>
#include <string>

class RPCClientMaker {
public:
    // Size of a client's send and receive buffers.
    static constexpr unsigned int SEND_BUFFER = 8 * 1024;
    static constexpr unsigned int RECEIVE_BUFFER = 16 * 1024;
    // The reserved source ports a privileged client takes.
    static constexpr uint16_t FIRST_RESERVED_PORT = 600;
    static constexpr uint16_t LAST_RESERVED_PORT = 1023;

    static constexpr unsigned long PROGRAM = 1289700000UL;
    static constexpr unsigned long VERSION = 1;

    // A client for the host (dotted IPv4 address or name), connected, with no
    // credentials and the given call time-out; null when the host cannot be
    // resolved, its rpcbind does not know the program, or the connect fails.
    static CLIENT* create(char const* host, unsigned int timeoutMs) { return create(host, timeoutMs, timeoutMs); }
    // The same, with the rpcbind query and the connect each waiting at most
    // waitMs for the switch (a connect the switch does not answer fails then).
    static CLIENT* create(char const* host, unsigned int timeoutMs, unsigned int waitMs);

    // What the maker remembers: the program port of an address (0 when none),
    // forgetting all of it, and the rpcbind queries made so far.
    static uint16_t knownPort(std::string const& address);
    static void forgetPorts();
    static unsigned long rpcbindQueries();
    // Makes the maker remember a port for an address, as if rpcbind had told it.
    static void rememberPort(std::string const& address, uint16_t port);
};

#endif
