#include "zoning/ZoneDbText.h"

#include <algorithm>
#include <string_view>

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
    // Read in place: only the names and members kept are copied.
    std::string_view const all = text != nullptr ? std::string_view(text) : std::string_view();
    entries_.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), '|')) + 1);
    for (size_t start = 0; start <= all.size();) {
        size_t end = all.find('|', start);
        if (end == std::string_view::npos) end = all.size();
        std::string_view const field = all.substr(start, end - start);
        start = end + 1;
        if (field.empty()) continue;
        hasFirst_ = true;
        ZoneDbEntry entry;
        size_t const colon = field.find(':');
        if (!kindOf(field[0], entry.type) || colon == std::string_view::npos || colon < 2) continue;
        entry.name.assign(field.substr(1, colon - 1));
        std::string_view const members = field.substr(colon + 1);
        entry.members.reserve(static_cast<size_t>(std::count(members.begin(), members.end(), ';')) + 1);
        for (size_t at = 0; at <= members.size();) {
            size_t stop = members.find(';', at);
            if (stop == std::string_view::npos) stop = members.size();
            if (stop > at) entry.members.emplace_back(members.substr(at, stop - at));
            at = stop + 1;
        }
        entries_.push_back(std::move(entry));
    }
}

ZoneDbEntry const* ZoneDbText::find(char const* name) const {
    if (name == nullptr) return nullptr;
    for (ZoneDbEntry const& e : entries_)
        if (e.name == name) return &e;
    return nullptr;
}
