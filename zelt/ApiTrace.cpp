#include "zelt/ApiTrace.h"

namespace zelt {

char const* const CAT_EXT_API = "Vstl_Ext_API";
char const* const CAT_API_STATE = "Vstl_API_State";
char const* const CAT_SESSION = "Vstl_Session";
char const* const CAT_CONNECTION = "Vstl_ConnectionMgr";
char const* const CAT_DISCOVERY = "Vstl_Discovery";

void apiTrace(char const* category, char const* prefix, char const* method, char const* source, int line) {
    // Forwarded to the log manager once the logging framework is linked in.
    (void)category;
    (void)prefix;
    (void)method;
    (void)source;
    (void)line;
}

}  // namespace zelt
