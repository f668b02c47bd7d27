// The shape of the exported session and lifecycle calls: entry and exit
// traced under Vstl_Ext_API around the internal routine, one budget for the
// switches that do not answer (rpc/CallDeadline.h) across the whole call,
// and no exception crossing the exported interface (it becomes -2,
// ERR_NO_MEMORY). Internal routines trace their own entry and exit under
// Vstl_Session.
#ifndef ZELT_SESSION_EXPORTEDCALL_H
#define ZELT_SESSION_EXPORTEDCALL_H

#include "foundation/ApiTrace.h"
#include "rpc/CallDeadline.h"

namespace zelt {

template <class F>
int exportedCall(char const* name, char const* source, F&& body) {
    CallDeadline::Scope deadline;
    try {
        apiTrace(CAT_EXT_API, "Entering ", name, source);
        int rc = body();
        apiTrace(CAT_EXT_API, "Exiting ", name, source);
        return rc;
    } catch (...) {
        return -2;
    }
}

// Traces an internal routine's entry and, on every return, its exit.
class RoutineTrace {
public:
    RoutineTrace(char const* method, char const* source) : method_(method), source_(source) {
        apiTrace(CAT_SESSION, "Entering ", method_, source_);
    }
    ~RoutineTrace() { apiTrace(CAT_SESSION, "Exiting ", method_, source_); }
    RoutineTrace(RoutineTrace const&) = delete;
    RoutineTrace& operator=(RoutineTrace const&) = delete;

private:
    char const* method_;
    char const* source_;
};

}  // namespace zelt

#endif
