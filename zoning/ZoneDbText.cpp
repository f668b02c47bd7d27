/*
 * Splits a writable text into entries in a single walk over its fields, with separators counted
 * beforehand to size the vectors. Members of all entries go into one shared vector, and each entry
 * gets its run of it only after the walk. Both constructors finish this work, so find() is a plain
 * linear search over completed entries.
 */
#include "zoning/ZoneDbText.h"

#include <cstring>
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

ZoneDbText::ZoneDbText(char const* text) : text_(zire::ownedText(text)) { read(); }

// A null argument is replaced by an owned empty text, because read() calls strlen on the buffer.
ZoneDbText::ZoneDbText(std::unique_ptr<char[]> text) : text_(text ? std::move(text) : zire::ownedText(nullptr)) {
    read();
}

void ZoneDbText::read() {
    char* const all = text_.get();
    size_t const length = std::strlen(all);
    // Every member ends at a ";" or at the end of its field: no more
    // members than both.
    auto count = [all, length](char c) {
        size_t n = 0;
        for (char const* p = all; (p = static_cast<char const*>(std::memchr(p, c, length - (p - all)))) != nullptr; ++p)
            ++n;
        return n;
    };
    // For "1cfg:z1;z2|2z1:a1" this gives 2 fields and room for 1 + 2 = 3 members: z1, z2 and a1.
    size_t const fields = count('|') + 1;
    entries_.reserve(fields);
    members_.reserve(count(';') + fields);
    std::vector<size_t> firstMember;  // of each entry, in members_
    firstMember.reserve(fields);
    // A start equal to length is still a field, an empty one, as after a final "|"; the next start
    // is then length + 1.
    for (size_t start = 0; start <= length;) {
        char* const field = all + start;
        char* fieldEnd = static_cast<char*>(std::memchr(field, '|', length - start));
        if (fieldEnd == nullptr) fieldEnd = all + length;
        start = static_cast<size_t>(fieldEnd - all) + 1;
        *fieldEnd = '\0';  // the field is a text of its own from here on
        if (fieldEnd == field) continue;
        // Set before the kind is checked, so a field that makes no entry counts too.
        hasFirst_ = true;
        ZoneDbEntry entry;
        char* const colon = static_cast<char*>(std::memchr(field, ':', static_cast<size_t>(fieldEnd - field)));
        // The colon must be at index 2 or later: "1:z1" has an empty name and is skipped.
        if (!kindOf(field[0], entry.type) || colon == nullptr || colon < field + 2) continue;
        *colon = '\0';
        entry.name = field + 1;
        firstMember.push_back(members_.size());
        for (char* at = colon + 1; at <= fieldEnd;) {
            char* stop = static_cast<char*>(std::memchr(at, ';', static_cast<size_t>(fieldEnd - at)));
            if (stop == nullptr) stop = fieldEnd;
            *stop = '\0';
            if (stop > at) members_.push_back(at);
            at = stop + 1;
        }
        entries_.push_back(entry);
    }
    // The member vector no longer grows: its entries' runs are fixed now.
    for (size_t i = 0; i < entries_.size(); ++i) {
        // Starts of 0 and 2 with 3 members give the runs [0, 2) and [2, 3).
        size_t const end = i + 1 < entries_.size() ? firstMember[i + 1] : members_.size();
        entries_[i].members = zire::ZoneTexts(members_.data() + firstMember[i], end - firstMember[i]);
    }
}

ZoneDbEntry const* ZoneDbText::find(char const* name) const {
    if (name == nullptr) return nullptr;
    for (ZoneDbEntry const& e : entries_)
        if (std::strcmp(e.name, name) == 0) return &e;
    return nullptr;
}
