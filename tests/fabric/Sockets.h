// Socket chores the simulator's servers share: accepting the next
// connection, sending a whole text, and reading the local address a
// connection was made to (which tells the switch that serves it).
#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace fabricsim {

// The next connection accepted on the listening socket (close-on-exec). An
// interrupted or aborted accept is retried, and a lack of descriptors is
// waited out briefly; -1 when the server stops or the socket fails.
int acceptNext(int listenFd, const std::atomic<bool>& stopping);

// A TCP connection (close-on-exec, no Nagle delay) from the local address
// 'from' to host:port, -1 when it cannot be made. The source port is chosen
// at the connection, for that destination: a switch sends events from one
// address to many receivers, and ports chosen at the bind would leave out
// every port still closing from an earlier connection, until each new
// connection waits on a search of the whole range.
int connectFrom(const std::string& from, const std::string& host, uint16_t port);

// Sends all of 's' (no SIGPIPE); false when the peer is gone.
bool sendAll(int fd, const std::string& s);

// The dotted local IPv4 address of a connected socket; empty when unknown.
std::string localAddress(int fd);

}  // namespace fabricsim
