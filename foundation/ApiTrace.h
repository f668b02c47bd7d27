// Trace helper of the exported calls: one place that forwards entry and exit
// lines to the logging framework.
#ifndef ZELT_APITRACE_H
#define ZELT_APITRACE_H

namespace zelt {

// Category names of the tracing framework used by the session layer.
extern char const* const CAT_EXT_API;     // "Vstl_Ext_API"
extern char const* const CAT_API_STATE;   // "Vstl_API_State"
extern char const* const CAT_SESSION;     // "Vstl_Session"
extern char const* const CAT_CONNECTION;  // "Vstl_ConnectionMgr"
extern char const* const CAT_DISCOVERY;   // "Vstl_Discovery"

// Writes "<prefix>" for method, with the detail text, into the category
// when it is traced.
void apiTrace(char const* category, char const* prefix, char const* method, char const* source, int line = 0,
              char const* detail = "") noexcept;

}  // namespace zelt

#endif
