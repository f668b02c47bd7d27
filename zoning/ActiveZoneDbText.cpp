#include "zoning/ActiveZoneDbText.h"

#include <cstring>

#include <algorithm>

namespace {

// Calls take(start, end) for each piece of [from, to) between the separators,
// empty pieces left out, after making the separator ending it (or *to) the
// end of a text.
template <class Take>
void eachField(char* from, char* to, char sep, Take take) {
    for (char* at = from; at <= to;) {
        char* end = static_cast<char*>(std::memchr(at, sep, static_cast<size_t>(to - at)));
        if (end == nullptr) end = to;
        *end = '\0';
        if (end > at) take(at, end);
        at = end + 1;
    }
}

// A zone field [field, end), end already the end of a text: its kind, its
// name and its members (appended to members).
bool readZone(char* field, char* end, ActiveZoneEntry& out, std::vector<char const*>& members, bool strict) {
    std::string_view const text(field, static_cast<size_t>(end - field));
    size_t const colon = text.find(':');
    if (strict && (colon == std::string_view::npos || text.find(' ') > colon)) return false;
    std::string_view head = text.substr(0, colon);
    size_t const blank = head.find(' ');
    std::string_view kind;
    if (blank != std::string_view::npos) {
        kind = head.substr(0, blank);
        size_t nameStart = head.find_first_not_of(' ', blank);
        head = nameStart == std::string_view::npos ? std::string_view() : head.substr(nameStart);
    }
    if (head.empty()) return false;
    out.type = ActiveZoneDbText::typeOfKind(kind);
    char* const name = field + (head.data() - text.data());
    name[head.size()] = '\0';  // the colon, or the field's own end
    out.name = name;
    if (colon != std::string_view::npos)
        eachField(field + colon + 1, end, ';', [&](char* m, char*) { members.push_back(m); });
    return true;
}

}  // namespace

ActiveZoneDbText::ActiveZoneDbText(char const* text, bool strict) : text_(zire::ownedText(text)) { read(strict); }

ActiveZoneDbText::ActiveZoneDbText(std::unique_ptr<char[]> text, bool strict)
    : text_(text ? std::move(text) : zire::ownedText(nullptr)) {
    read(strict);
}

void ActiveZoneDbText::read(bool strict) {
    char* const all = text_.get();
    size_t const length = std::strlen(all);
    bool first = true;
    size_t const fields = static_cast<size_t>(std::count(all, all + length, '|')) + 1;
    std::vector<size_t> firstMember;  // of each zone, in members_
    eachField(all, all + length, '|', [&](char* field, char* end) {
        if (first) {
            first = false;
            hasFirst_ = true;
            first_ = field;
            if (!notPrimary()) {
                zones_.reserve(fields);
                firstMember.reserve(fields);
                members_.reserve(static_cast<size_t>(std::count(end, all + length, ';')) + fields);
            }
            return;
        }
        if (notPrimary()) return;
        ActiveZoneEntry zone;
        size_t const before = members_.size();
        if (readZone(field, end, zone, members_, strict)) {
            zones_.push_back(zone);
            firstMember.push_back(before);
        }
    });
    // The member vector no longer grows: its zones' runs are fixed now.
    for (size_t i = 0; i < zones_.size(); ++i) {
        size_t const stop = i + 1 < zones_.size() ? firstMember[i + 1] : members_.size();
        zones_[i].members = zire::ZoneTexts(members_.data() + firstMember[i], stop - firstMember[i]);
    }
}

ActiveZoneEntry const* ActiveZoneDbText::findZone(char const* name) const {
    if (name == nullptr) return nullptr;
    for (ActiveZoneEntry const& z : zones_)
        if (std::strcmp(z.name, name) == 0) return &z;
    return nullptr;
}

EnumZoningObjectType ActiveZoneDbText::typeOfKind(std::string_view kind) {
    if (kind == "qloop") return EnumZoningObjectType::ZoneQl;
    if (kind == "fazone") return EnumZoningObjectType::ZoneFa;
    return EnumZoningObjectType::ZoneStd;
}
