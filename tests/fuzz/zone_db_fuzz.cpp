// Fuzz target: the defined zone database of firmware 4.1. The input is the
// typed byte stream of procedure 37: it is made into the zone database text,
// and that text (and the input itself, read as a text) is read into its
// entries; every entry must be found again by its name, and the text must
// fit in the stream it was made from.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "zoning/ZIRE_ZoningAccess_4_1_Impl.h"
#include "zoning/ZoneDbText.h"

namespace {

void readText(char const* text) {
    ZoneDbText db(text);
    for (ZoneDbEntry const& e : db.entries()) {
        ZoneDbEntry const* found = db.find(e.name);
        if (found == nullptr || std::strcmp(found->name, e.name) != 0) __builtin_trap();
        switch (static_cast<int>(e.type)) {
        case 1: case 2: case 3: case 4: case 6: break;
        default: __builtin_trap();  // only the five kinds make entries
        }
        for (char const* m : e.members)
            if (m[0] == '\0') __builtin_trap();  // empty members are skipped
    }
    if (!db.entries().empty() && !db.hasFirstField()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::unique_ptr<char[]> text(ZIRE_ZoningAccess_4_1_Impl::textOfZoneDbStream(data, size));
    if (text) {
        if (std::strlen(text.get()) > size) __builtin_trap();
        readText(text.get());
    }
    std::string const raw(reinterpret_cast<char const*>(data), size);
    readText(raw.c_str());
    return 0;
}
