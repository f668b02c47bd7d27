#include "zoning/ActiveZoneDbText.h"

#include <cstring>

#include "zoning/TextFields.h"

namespace {

bool readZone(std::string const& field, ActiveZoneEntry& out, bool strict) {
    size_t colon = field.find(':');
    if (strict && (colon == std::string::npos || field.find(' ') > colon)) return false;
    std::string head = field.substr(0, colon);
    size_t blank = head.find(' ');
    std::string kind;
    if (blank != std::string::npos) {
        kind = head.substr(0, blank);
        size_t nameStart = head.find_first_not_of(' ', blank);
        head = nameStart == std::string::npos ? std::string() : head.substr(nameStart);
    }
    if (head.empty()) return false;
    out.type = ActiveZoneDbText::typeOfKind(kind);
    out.name = head;
    out.members = colon == std::string::npos ? std::vector<std::string>() : zire::splitFields(field.substr(colon + 1), ';');
    return true;
}

}  // namespace

ActiveZoneDbText::ActiveZoneDbText(char const* text, bool strict) {
    std::vector<std::string> fields = zire::splitFields(text != nullptr ? std::string(text) : std::string(), '|');
    if (fields.empty()) return;
    hasFirst_ = true;
    first_ = fields[0];
    if (notPrimary()) return;
    for (size_t i = 1; i < fields.size(); ++i) {
        ActiveZoneEntry zone;
        if (readZone(fields[i], zone, strict)) zones_.push_back(std::move(zone));
    }
}

ActiveZoneEntry const* ActiveZoneDbText::findZone(char const* name) const {
    if (name == nullptr) return nullptr;
    for (ActiveZoneEntry const& z : zones_)
        if (z.name == name) return &z;
    return nullptr;
}

EnumZoningObjectType ActiveZoneDbText::typeOfKind(std::string const& kind) {
    if (kind == "qloop") return EnumZoningObjectType::ZoneQl;
    if (kind == "fazone") return EnumZoningObjectType::ZoneFa;
    return EnumZoningObjectType::ZoneStd;
}
