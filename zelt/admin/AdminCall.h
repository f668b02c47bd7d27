// The shape of the threshold-monitoring, route and certificate exports:
// refused before the library is initialised (-98) and while a shutdown
// waits (-216), counted as a call in flight while they run, traced under
// Vstl_Ext_API as each call's description asks, and no exception crossing
// the exported interface (-2). Their switch calls give the session's lock
// up while they wait (what a call found before one stays in memory through
// the session's graveyard), so the other calls on the session go on.
#ifndef ZELT_ADMIN_ADMINCALL_H
#define ZELT_ADMIN_ADMINCALL_H

#include "foundation/ApiTrace.h"
#include "foundation/CallWindow.h"
#include "zelt/session/InitializationMgr.h"

namespace admincall {

// None: no trace records; Always: entry and exit; OnSuccess: entry, and the
// exit only when the call succeeded.
enum class Trace { None, Always, OnSuccess };

template <class F>
int run(char const* name, char const* source, Trace trace, F&& body) {
    if (!InitializationMgr::isInitialized()) return -98;
    try {
        if (trace != Trace::None) zelt::apiTrace(zelt::CAT_EXT_API, "Entering ", name, source);
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
        callwindow::Allow unlockedCalls;
        int rc = body();
        if (trace == Trace::Always || (trace == Trace::OnSuccess && rc == 0))
            zelt::apiTrace(zelt::CAT_EXT_API, "Exiting ", name, source);
        return rc;
    } catch (...) {
        return -2;
    }
}

}  // namespace admincall

#endif
