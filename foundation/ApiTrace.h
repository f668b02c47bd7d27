// Trace helper of the exported calls: one place that forwards entry and exit
// lines to the logging framework, and the forms every trace call of the
// library takes so that no text is formed, and nothing allocated, for a trace
// whose category is off.
#ifndef ZELT_APITRACE_H
#define ZELT_APITRACE_H

#include <string>
#include <type_traits>
#include <utility>

#include "foundation/TraceGate.h"

namespace zelt {

// Category names of the tracing framework used by the session layer.
extern char const* const CAT_EXT_API;     // "Vstl_Ext_API"
extern char const* const CAT_API_STATE;   // "Vstl_API_State"
extern char const* const CAT_SESSION;     // "Vstl_Session"
extern char const* const CAT_CONNECTION;  // "Vstl_ConnectionMgr"
extern char const* const CAT_DISCOVERY;   // "Vstl_Discovery"

// Writes "<prefix>" for method, with the detail text, into the category
// when it is traced.
void apiTraceText(char const* category, char const* prefix, char const* method, char const* source, int line,
                  char const* detail) noexcept;
inline void apiTrace(char const* category, char const* prefix, char const* method, char const* source, int line = 0,
                     char const* detail = "") noexcept {
    if (TraceGate::open(category)) apiTraceText(category, prefix, method, source, line, detail);
}

// Hands write the text of a trace's detail. A detail is a text the caller
// holds already (a literal, a pointer, a std::string it keeps) or a callable
// that forms it, called here only, that is once the category is known to be
// traced. A std::string made for the call alone would be formed while the
// category is off, so it is refused when the code is compiled.
template <class Detail, class Write>
void withTraceDetail(Detail&& detail, Write&& write) {
    if constexpr (std::is_invocable_v<Detail&>) {
        auto const& text = detail();
        withTraceDetail(text, std::forward<Write>(write));
    } else if constexpr (std::is_same_v<std::decay_t<Detail>, std::string>) {
        static_assert(std::is_lvalue_reference_v<Detail>, "form a trace's text in a callable passed as its detail");
        write(detail.c_str());
    } else {
        write(static_cast<char const*>(detail));
    }
}

// apiTrace with a detail held or formed by a callable (see withTraceDetail).
template <class Detail>
void apiTrace(char const* category, char const* prefix, char const* method, char const* source, int line,
              Detail&& detail) noexcept {
    if (!TraceGate::open(category)) return;
    try {
        withTraceDetail(std::forward<Detail>(detail),
                        [&](char const* text) { apiTraceText(category, prefix, method, source, line, text); });
    } catch (...) {
    }
}

// A free message of the category (written at FINE), held or formed by a
// callable as a detail is.
void traceMessageText(char const* category, char const* message) noexcept;
template <class Message>
void traceMessage(char const* category, Message&& message) noexcept {
    if (!TraceGate::open(category)) return;
    try {
        withTraceDetail(std::forward<Message>(message), [&](char const* text) { traceMessageText(category, text); });
    } catch (...) {
    }
}

// Runs write only while the category may be traced: for trace lines whose
// arguments must be formed first (a printf-style line of made texts). Tracing
// never fails its caller.
template <class Write>
void whenTraced(char const* category, Write&& write) noexcept {
    if (!TraceGate::open(category)) return;
    try {
        write();
    } catch (...) {
    }
}

}  // namespace zelt

#endif
