#include "foundation/ApiTrace.h"

#include "foundation/LogManager.h"

namespace zelt {

char const* const CAT_EXT_API = "Vstl_Ext_API";
char const* const CAT_API_STATE = "Vstl_API_State";
char const* const CAT_SESSION = "Vstl_Session";
char const* const CAT_CONNECTION = "Vstl_ConnectionMgr";
char const* const CAT_DISCOVERY = "Vstl_Discovery";

void apiTraceText(char const* category, char const* prefix, char const* method, char const* source, int line,
                  char const* detail) noexcept {
    // Tracing never fails the call it traces.
    try {
        LogManager::trace(category, prefix, method, detail, source, line);
    } catch (...) {
    }
}

void traceMessageText(char const* category, char const* message) noexcept {
    if (!TraceGate::open(category)) return;  // no copy of the texts while the category is off
    try {
        LogManager::trace(VestrelString(category), VestrelString(message));
    } catch (...) {
    }
}

}  // namespace zelt
