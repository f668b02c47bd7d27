// Entry and exit records of the zoning engine and the zoning objects, in the
// category Vstl_Zoning: "Entering Method" / "Exiting Method", the method
// text, an extra text and the source position. Tracing never fails its
// caller.
#ifndef ZELT_ZONING_ZONINGTRACE_H
#define ZELT_ZONING_ZONINGTRACE_H

#include <string>

#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"

// The engine's records (source "orvaneacc/zelt/ZoningUtil").
inline void zoningTrace(bool entering, char const* method, std::string const& extra, int line) noexcept {
    zelt::apiTrace(Vstl_Zoning, entering ? "Entering Method" : "Exiting Method", method, "orvaneacc/zelt/ZoningUtil", line,
                   extra.c_str());
}

// The zoning objects' records (source "orvaneacc/zelt/ZoningFunctions").
inline void zoningObjectTrace(bool entering, char const* method, std::string const& extra, int line) noexcept {
    zelt::apiTrace(Vstl_Zoning, entering ? "Entering Method" : "Exiting Method", method,
                   "orvaneacc/zelt/ZoningFunctions", line, extra.c_str());
}

#endif
