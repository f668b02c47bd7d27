// Tracing of the HTTP adapter: every record goes to the category "ZIRE_HTTP.log"
// through the library's trace helper. Nothing is written unless a caller has
// turned that category on.
#ifndef ADAPTERS_HTTP_HTTPTRACE_H
#define ADAPTERS_HTTP_HTTPTRACE_H

#include <utility>

#include "foundation/ApiTrace.h"

#define HTTP_LOG_CATEGORY "ZIRE_HTTP.log"

class HTTPTrace {
public:
    // prefix is "Entering " or "Exiting ", method the operation's name.
    static void trace(char const *prefix, char const *method, char const *file, int line);
    // A free message: a text held already or a callable forming it, formed
    // only while the category is traced.
    template <class Text>
    static void message(Text &&text)
    {
        zelt::traceMessage(HTTP_LOG_CATEGORY, std::forward<Text>(text));
    }
};

#define HTTP_TRACE_ENTER(method) HTTPTrace::trace("Entering ", method, __FILE__, __LINE__)
#define HTTP_TRACE_EXIT(method) HTTPTrace::trace("Exiting ", method, __FILE__, __LINE__)

#endif
