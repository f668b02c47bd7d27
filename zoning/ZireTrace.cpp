/*
 * Passes zoning trace records to the shared API trace.
 */
#include "zoning/ZireTrace.h"

#include <string>

#include "foundation/LogManager.h"

void zireTraceText(bool entering, char const* label, char const* detail, char const* source, int line) noexcept {
    zelt::apiTrace(Vstl_Zoning, entering ? "Entering Method" : "Exiting Method", label, source, line, detail);
}

// Joining the label can throw when memory runs out; write() in the header catches that.
void ZireOpTrace::writeText(bool entering, char const* op, char const* detail, int line) const {
    if (!TraceGate::open(Vstl_Zoning)) return;  // the label is formed only while zoning is traced
    // The label is a temporary, valid only until this call returns.
    zireTraceText(entering, (std::string(op) + " Version " + level_).c_str(), detail, source_, line);
}
