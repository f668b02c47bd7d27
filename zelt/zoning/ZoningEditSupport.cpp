#include "zelt/zoning/ZoningEditSupport.h"
#include "zelt/objects/ObjectModelUtil.h"

#include <cstring>


namespace zoningedit {

std::string textOf(sdd const* object, char const* key) {
    std::string text;
    if (object != nullptr) object->get(key, text);
    return text;
}

std::string oidText(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

void writeOid(OID_t* oid, std::string const& text) {
    if (oid == nullptr) return;
    std::memset(oid->oid, 0, sizeof oid->oid);
    std::memcpy(oid->oid, text.data(), std::min(text.size(), sizeof oid->oid - 1));
}

std::size_t countMembers(OID_t const* list) {
    std::size_t n = 0;
    if (list == nullptr) return 0;
    while (list[n].oid[0] != '\0') ++n;
    return n;
}

bool safeSwitchText(char const* text, bool isName) {
    if (text == nullptr) return true;
    for (char const* p = text; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c < 32 || c == 127 || c == ';' || c == '|') return false;
        if (isName && c == ':') return false;
    }
    return true;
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
    try {
        ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(&vector_);
    } catch (ZIRE_ZoningException const&) {
    }
    vector_ = nullptr;
}

}  // namespace zoningedit
