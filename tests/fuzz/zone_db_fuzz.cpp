// Fuzz target: the defined zone database of firmware 4.1. The input is the
// typed byte stream of procedure 37: it is made into the zone database text,
// and that text (and the input itself, read as a text) is read into its
// entries; every entry must be found again by its name, and the text must
// fit in the stream it was made from. The stream read as it arrives (in
// pieces) must give the objects its text gives, where the reader takes it.
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "zoning/ZIRE_ZoningAccess_4_1_Impl.h"
#include "zoning/ZoneDbObjects.h"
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

EnumMemberType kindOf(char const* m) {
    if (std::strchr(m, ',') != nullptr) return EnumMemberType::DomainPort;
    if (std::strchr(m, ':') != nullptr) return EnumMemberType::Port;
    return EnumMemberType::Undefined;
}

std::string describe(ZIRE_ObjectVector* v) {
    std::string out;
    for (ZIRE_ZoningObject const* o : *v) {
        out += std::to_string(static_cast<int>(o->getZoningObjectType())) + o->getZoningObjectName() + '\0';
        for (ZIRE_ZoningMemberObject const* m : *o->getZoningObjectMembers())
            out += std::string(m->getZoningMemberName()) + '/' +
                   std::to_string(static_cast<uint32_t>(m->getZoningMemberType())) + '\0';
    }
    ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&v);
    return out;
}

// The stream told to the reader in pieces of 1 to 16 bytes (as the first
// byte says): where it gives objects, they are those of the text.
void readStreamed(uint8_t const* data, size_t size, char const* text) {
    if (size == 0) return;
    zire::ZoneDbStreamReader reader(EnumZoningObjectType::DefinedDb, kindOf);
    size_t const piece = 1 + data[0] % 16;
    for (size_t at = 0; at < size; at += piece)
        reader.elements(reinterpret_cast<char const*>(data) + at, u_int(at), u_int(std::min(piece, size - at)),
                        u_int(size));
    ZIRE_ObjectVector* streamed = reader.finish(size);
    if (streamed == nullptr) return;
    if (text == nullptr || text[0] == '\0') __builtin_trap();  // the reader took a stream the text refuses
    ZoneDbText db(text);
    if (describe(streamed) != describe(zire::zoningObjectsOf(db, EnumZoningObjectType::DefinedDb, kindOf)))
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::unique_ptr<char[]> text(ZIRE_ZoningAccess_4_1_Impl::textOfZoneDbStream(data, size));
    if (text) {
        if (std::strlen(text.get()) > size) __builtin_trap();
        readText(text.get());
    }
    readStreamed(data, size, text.get());
    std::string const raw(reinterpret_cast<char const*>(data), size);
    readText(raw.c_str());
    return 0;
}
