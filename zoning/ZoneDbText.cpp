#include "zoning/ZoneDbText.h"

#include "zoning/TextFields.h"

namespace {

bool kindOf(char digit, EnumZoningObjectType& type) {
    switch (digit) {
        case '1': type = EnumZoningObjectType::ZoneSet; return true;
        case '2': type = EnumZoningObjectType::ZoneStd; return true;
        case '3': type = EnumZoningObjectType::ZoneAlias; return true;
        case '4': type = EnumZoningObjectType::ZoneQl; return true;
        case '6': type = EnumZoningObjectType::ZoneFa; return true;
        default: return false;
    }
}

}  // namespace

ZoneDbText::ZoneDbText(char const* text) {
    std::vector<std::string> fields = zire::splitFields(text != nullptr ? std::string(text) : std::string(), '|');
    hasFirst_ = !fields.empty();
    for (std::string const& field : fields) {
        ZoneDbEntry entry;
        size_t colon = field.find(':');
        if (!kindOf(field[0], entry.type) || colon == std::string::npos || colon < 2) continue;
        entry.name = field.substr(1, colon - 1);
        entry.members = zire::splitFields(field.substr(colon + 1), ';');
        entries_.push_back(std::move(entry));
    }
}

ZoneDbEntry const* ZoneDbText::find(char const* name) const {
    if (name == nullptr) return nullptr;
    for (ZoneDbEntry const& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}
