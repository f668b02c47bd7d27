// Process-wide settings of the whole rpc_simtests program (the sanitizer
// settings of every test program are in tests/sanitizer_options.cpp).
#include <csignal>

namespace {
// The library's start-up ignores the broken-pipe signal (the RPC library
// writes to sockets a switch may have closed); these tests make connections
// without starting the library, so they do the same.
int const g_pipeIgnored = (std::signal(SIGPIPE, SIG_IGN), 0);
}  // namespace
