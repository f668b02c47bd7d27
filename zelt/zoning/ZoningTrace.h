// Entry and exit records of the zoning engine and the zoning objects, in the
// category Vstl_Zoning: "Entering Method" / "Exiting Method", the method
// text, an extra text and the source position. The extra text is one held
// already or a callable forming it (zelt::withTraceDetail): nothing is formed
// while the category is off. Tracing never fails its caller.
#ifndef ZELT_ZONING_ZONINGTRACE_H
#define ZELT_ZONING_ZONINGTRACE_H

#include <utility>

#include "foundation/ApiTrace.h"

// The engine's records (source "orvaneacc/zelt/ZoningUtil").
template <class Extra>
void zoningTrace(bool entering, char const* method, Extra&& extra, int line) noexcept {
    zelt::apiTrace(Vstl_Zoning, entering ? "Entering Method" : "Exiting Method", method, "orvaneacc/zelt/ZoningUtil",
                   line, std::forward<Extra>(extra));
}

// The zoning objects' records (source "orvaneacc/zelt/ZoningFunctions").
template <class Extra>
void zoningObjectTrace(bool entering, char const* method, Extra&& extra, int line) noexcept {
    zelt::apiTrace(Vstl_Zoning, entering ? "Entering Method" : "Exiting Method", method,
                   "orvaneacc/zelt/ZoningFunctions", line, std::forward<Extra>(extra));
}

#endif
