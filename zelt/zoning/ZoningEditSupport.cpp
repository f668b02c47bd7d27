/*
 * Converts and checks what the zoning edits pass around a switch call: identifier texts, member
 * lists, names, modifiers and zone types. Refusals come back as false or an error code, and
 * checkModifier() runs safeSwitchText() before its own tests for the code. Only the vector guard
 * holds something between calls, until release() clears it.
 */
#include "zelt/zoning/ZoningEditSupport.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "foundation/StringUtil.h"
#include "zoning/ZIRE_ZoningAccess_2_2_Impl.h"

#include <cstring>


namespace zoningedit {

std::string textOf(sdd const* object, char const* key) {
    std::string text;
    if (object != nullptr) object->get(key, text);
    return text;
}

// The length is bounded because a full field may have no NUL.
std::string oidText(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

void writeOid(OID_t* oid, std::string const& text) {
    if (oid == nullptr) return;
    std::memset(oid->oid, 0, sizeof oid->oid);
    std::memcpy(oid->oid, text.data(), std::min(text.size(), sizeof oid->oid - 1));
}

// The list must end with an empty-text record, or the count runs past it.
std::size_t countMembers(OID_t const* list) {
    std::size_t n = 0;
    if (list == nullptr) return 0;
    while (list[n].oid[0] != '\0') ++n;
    return n;
}

bool safeSwitchText(char const* text, bool isName) {
    if (text == nullptr) return true;
    std::size_t const length = std::strlen(text);
    if (isName && !StringUtil::printableAscii(text, length)) return false;
    for (std::size_t i = 0; i < length; ++i) {
        // Unsigned, so that bytes from 128 up do not count as below 32.
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 32 || c == 127 || c == ';' || c == '|') return false;
        if (isName && c == ':') return false;
    }
    return true;
}

bool readsBackAsName(std::string const& name) { return ZIRE_ZoningAccess_2_2_Impl::readsBackAsName(name.c_str()); }

int checkModifier(unsigned short code, std::string const& modifier) {
    // An empty text would pass allDecimal and make stoul throw.
    if (modifier.empty()) return 0;
    // The check stops at the first NUL, so one inside the string is looked for separately.
    if (!safeSwitchText(modifier.c_str(), false) || modifier.find('\0') != std::string::npos)
        return ERR_INVALID_PARAMETER;
    bool const allDecimal = modifier.find_first_not_of("0123456789") == std::string::npos;
    bool const allHex = modifier.find_first_not_of("0123456789abcdefABCDEF") == std::string::npos;
    switch (code) {
    case 1:
        // Five digits at most keep stoul from overflowing: "65535" passes, "65536" and "000080" do
        // not.
        return allDecimal && modifier.size() <= 5 && std::stoul(modifier) <= 65535 ? 0 : ERR_INVALID_PARAMETER;
    case 2: return allHex && modifier.size() == 2 ? 0 : ERR_INVALID_PARAMETER;
    default: return 0;
    }
}

bool zoneEditType(sdd const* zone, EnumZoningObjectType* type) {
    unsigned short zoneType = 1;
    if (zone != nullptr) zone->get("ZoneType", &zoneType);
    switch (zoneType) {
    case 1:
    case 4: *type = EnumZoningObjectType::ZoneStd; return true;
    case 2: *type = EnumZoningObjectType::ZoneQl; return true;
    case 3: *type = EnumZoningObjectType::ZoneFa; return true;
    default: return false;
    }
}

void MemberVectorGuard::release() {
    if (vector_ == nullptr) return;
    // The destructor calls this, so an escaping exception would end the process.
    try {
        ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(&vector_);
    } catch (ZIRE_ZoningException const&) {
    }
    vector_ = nullptr;
}

}  // namespace zoningedit
