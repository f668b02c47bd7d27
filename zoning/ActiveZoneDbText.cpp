#include "zoning/ActiveZoneDbText.h"

#include <cstring>

#include <algorithm>
#include <string_view>

namespace {

// The pieces of the text between the separators, empty pieces left out, as
// views of the text.
template <class Take>
void eachField(std::string_view text, char sep, Take take) {
    for (size_t start = 0; start <= text.size();) {
        size_t end = text.find(sep, start);
        if (end == std::string_view::npos) end = text.size();
        if (end > start) take(text.substr(start, end - start));
        start = end + 1;
    }
}

bool readZone(std::string_view field, ActiveZoneEntry& out, bool strict) {
    size_t colon = field.find(':');
    if (strict && (colon == std::string_view::npos || field.find(' ') > colon)) return false;
    std::string_view head = field.substr(0, colon);
    size_t blank = head.find(' ');
    std::string_view kind;
    if (blank != std::string_view::npos) {
        kind = head.substr(0, blank);
        size_t nameStart = head.find_first_not_of(' ', blank);
        head = nameStart == std::string_view::npos ? std::string_view() : head.substr(nameStart);
    }
    if (head.empty()) return false;
    out.type = ActiveZoneDbText::typeOfKind(std::string(kind));
    out.name.assign(head);
    out.members.clear();
    if (colon != std::string_view::npos) {
        std::string_view const members = field.substr(colon + 1);
        out.members.reserve(static_cast<size_t>(std::count(members.begin(), members.end(), ';')) + 1);
        eachField(members, ';', [&](std::string_view m) { out.members.emplace_back(m); });
    }
    return true;
}

}  // namespace

ActiveZoneDbText::ActiveZoneDbText(char const* text, bool strict) {
    // Read in place: only the names and members kept are copied.
    std::string_view const all = text != nullptr ? std::string_view(text) : std::string_view();
    bool first = true;
    eachField(all, '|', [&](std::string_view field) {
        if (first) {
            first = false;
            hasFirst_ = true;
            first_.assign(field);
            if (!notPrimary()) zones_.reserve(static_cast<size_t>(std::count(all.begin(), all.end(), '|')));
            return;
        }
        if (notPrimary()) return;
        ActiveZoneEntry zone;
        if (readZone(field, zone, strict)) zones_.push_back(std::move(zone));
    });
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
