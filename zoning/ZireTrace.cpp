#include "zoning/ZireTrace.h"

#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"

void zireTrace(bool entering, char const* label, std::string const& detail, char const* source, int line) noexcept {
    zelt::apiTrace(Vstl_Zoning, entering ? "Entering Method" : "Exiting Method", label, source, line, detail.c_str());
}

void ZireOpTrace::write(bool entering, char const* op, std::string const& detail, int line) const noexcept {
    try {
        zireTrace(entering, (std::string(op) + " Version " + level_).c_str(), detail, source_, line);
    } catch (...) {
    }
}
