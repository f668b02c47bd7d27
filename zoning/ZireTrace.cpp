#include "zoning/ZireTrace.h"

#include "foundation/LogManager.h"

void zireTrace(bool entering, char const* label, std::string const& detail, char const* source, int line) noexcept {
    try {
        LogManager::trace(VestrelString(Vstl_Zoning), entering ? "Entering Method" : "Exiting Method",
                          VestrelString(label), detail.c_str(), VestrelString(source), line);
    } catch (...) {
    }
}

void ZireOpTrace::write(bool entering, char const* op, std::string const& detail, int line) const noexcept {
    try {
        zireTrace(entering, (std::string(op) + " Version " + level_).c_str(), detail, source_, line);
    } catch (...) {
    }
}
