// Process-wide settings of the whole rpc_simtests program.
//
// libtirpc leaks one 16-byte netbuf in every clnt_create() to a host whose
// rpcbind address it has cached (the second and later clients of a process to
// one switch); that is not ours to mend, so it stays out of the leak report.
// libtirpc has no frame pointers: the allocation stacks need the slow unwinder
// to reach the frame the suppression names.
#include <csignal>

extern "C" const char* __lsan_default_suppressions() { return "leak:clnt_tp_create_timed\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }

namespace {
// The library's start-up ignores the broken-pipe signal (the RPC library
// writes to sockets a switch may have closed); these tests make connections
// without starting the library, so they do the same.
int const g_pipeIgnored = (std::signal(SIGPIPE, SIG_IGN), 0);
}  // namespace
