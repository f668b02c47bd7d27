// Process-wide sanitizer settings of every test program.
//
// libtirpc leaks small blocks in clnt_create() and rpcb_getaddr() (a cached
// rpcbind address, and the texts of a client it fails to create); that is not
// ours to mend, so it stays out of the leak report. libtirpc has no frame pointers: the
// allocation stacks need the slow unwinder to reach the frame the
// suppression names.
extern "C" const char* __lsan_default_suppressions() { return "leak:clnt_tp_create_timed\nleak:rpcb_getaddr\n"; }
extern "C" const char* __asan_default_options() { return "fast_unwind_on_malloc=0"; }
