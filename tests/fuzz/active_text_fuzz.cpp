// Fuzz target: the active zone database text a switch sends. The text is
// read into its parts, every zone is looked up again by name and the text is
// checksummed, so the sanitizers see any read outside the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "zoning/ActiveZoneDbText.h"
#include "zoning/ZIRE_ZoningAccess_2_3_Impl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    ActiveZoneDbText parsed(text.c_str());
    for (ActiveZoneEntry const& z : parsed.zones())
        if (parsed.findZone(z.name) == nullptr) __builtin_trap();
    ZIRE_ZoningAccess_2_3_Impl::checksumOf(text.c_str());
    return 0;
}
