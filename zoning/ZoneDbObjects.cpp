#include "zoning/ZoneDbObjects.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "remapi.h"

namespace zire {

// ---------------------------------------------------------------------------
// The database's names

EnumMemberType NameSets::named(char const* member) {
    if (!made_) make();
    uint32_t kinds = 0;
    if (!slots_.empty()) {
        Slot const& s = slotOf(member);
        kinds = s.name != nullptr ? s.kinds : 0;
    }
    for (EnumMemberType kind :
         {EnumMemberType::ZoneAlias, EnumMemberType::ZoneStd, EnumMemberType::ZoneQl, EnumMemberType::ZoneFa})
        if ((kinds & static_cast<uint32_t>(kind)) != 0) return kind;
    return EnumMemberType::Undefined;
}

NameSets::Slot& NameSets::slotOf(std::string_view name) {
    for (size_t i = std::hash<std::string_view>()(name) & mask_;; i = (i + 1) & mask_)
        if (slots_[i].name == nullptr || name == slots_[i].name) return slots_[i];
}

void NameSets::make() {
    made_ = true;
    size_t named = 0;
    for (ZoneDbEntry const& e : entries_) named += e.type != EnumZoningObjectType::ZoneSet ? 1 : 0;
    if (named == 0) return;
    size_t capacity = 16;
    while (capacity < named * 2) capacity *= 2;  // at most half full: short probes
    slots_.assign(capacity, Slot());
    mask_ = capacity - 1;
    for (ZoneDbEntry const& e : entries_) {
        EnumMemberType kind = EnumMemberType::Undefined;
        switch (e.type) {
            case EnumZoningObjectType::ZoneAlias: kind = EnumMemberType::ZoneAlias; break;
            case EnumZoningObjectType::ZoneStd: kind = EnumMemberType::ZoneStd; break;
            case EnumZoningObjectType::ZoneQl: kind = EnumMemberType::ZoneQl; break;
            case EnumZoningObjectType::ZoneFa: kind = EnumMemberType::ZoneFa; break;
            default: continue;
        }
        Slot& s = slotOf(e.name);
        s.name = e.name;
        s.kinds |= static_cast<uint32_t>(kind);
    }
}

bool selects(EnumZoningObjectType query, EnumZoningObjectType kind) {
    switch (query) {
        case EnumZoningObjectType::DefinedDb: return true;
        case EnumZoningObjectType::ZoneSet: return kind == EnumZoningObjectType::ZoneSet;
        case EnumZoningObjectType::ZoneAlias: return kind == EnumZoningObjectType::ZoneAlias;
        case EnumZoningObjectType::AllZones: return isOneOf(kind, {2, 4, 6});
        default: return false;
    }
}

// ---------------------------------------------------------------------------
// The database as a whole

ZIRE_ObjectVector* zoningObjectsOf(ZoneDbText const& db, EnumZoningObjectType query, MemberKind const& kind) {
    NameSets names(db.entries());
    Objects out(new ZIRE_ObjectVector());
    out->reserve(db.entries().size());
    for (ZoneDbEntry const& e : db.entries()) {
        if (!selects(query, e.type)) continue;
        Members members(new ZIRE_MemberVector());
        members->reserve(e.members.size());
        for (char const* m : e.members) {
            EnumMemberType bits = kind(m);
            if (bits == EnumMemberType::Undefined) bits = names.named(m);
            append(*members, m, bits);
        }
        append(*out, e.name, e.type, nullptr, false)->setZoningObjectMembers(members.release());
    }
    return out.release();
}

// ---------------------------------------------------------------------------
// The stream as it arrives

namespace {

// The kinds of entry a stream holds: a name and a member list each (the
// text makes a field of each, in which 8 and 9 make no entry).
bool entryByte(unsigned char b) { return b == 1 || b == 2 || b == 3 || b == 4 || b == 6 || b == 8 || b == 9; }
bool endByte(unsigned char b) { return b == 5 || b == 7; }

}  // namespace

xdrproc_t ZoneDbStreamReader::elementRoutine() const { return reinterpret_cast<xdrproc_t>(xdr_char); }

void ZoneDbStreamReader::restart(size_t count) noexcept {
    out_.reset();
    named_.clear();
    names_.reset();
    namesUsed_ = 0;
    untyped_.clear();
    count_ = count;
    arrived_ = at_ = nameEnd_ = searched_ = 0;
    entries_ = ended_ = failed_ = false;
}

void ZoneDbStreamReader::elements(char const* first, u_int index, u_int n, u_int count) noexcept {
    if (index == 0) restart(count);  // an array begins
    if (failed_) return;
    if (index != arrived_ || count != count_ || n > count_ - arrived_) {
        failed_ = true;  // not the next bytes: read as a whole
        return;
    }
    arrived_ += n;
    if (ended_) return;  // the bytes after the end byte are not read
    try {
        read(reinterpret_cast<unsigned char const*>(first) - index, arrived_);
    } catch (...) {
        failed_ = true;
    }
}

// Reads the whole entries of the stream's first `available` bytes after
// those read so far; an entry not yet whole waits for the bytes after it.
void ZoneDbStreamReader::read(unsigned char const* data, size_t available) {
    if (!out_) {
        out_.reset(new ZIRE_ObjectVector());
        names_.reset(new char[count_]);
    }
    while (at_ < available && !ended_ && !failed_) {
        unsigned char const kind = data[at_];
        if (endByte(kind)) {
            ended_ = true;
            return;
        }
        if (!entryByte(kind)) {
            ++at_;  // filler
            continue;
        }
        // The entry's two ends (its name's NUL, then its members'), each
        // looked for from where the bytes before held none: an entry that
        // comes in many runs (a zone set's list of every zone) is not read
        // again from its start at each.
        if (nameEnd_ == 0) {
            size_t const from = std::max(at_ + 1, searched_);
            auto const* end = static_cast<unsigned char const*>(std::memchr(data + from, 0, available - from));
            if (end == nullptr) {
                searched_ = available;
                return;
            }
            nameEnd_ = static_cast<size_t>(end - data);
        }
        size_t const membersAt = nameEnd_ + 1;
        size_t const from = std::max(membersAt, searched_);
        auto const* membersEnd = static_cast<unsigned char const*>(std::memchr(data + from, 0, available - from));
        if (membersEnd == nullptr) {
            searched_ = available;
            return;
        }
        take(kind, std::string_view(reinterpret_cast<char const*>(data) + at_ + 1, membersAt - at_ - 2),
             std::string_view(reinterpret_cast<char const*>(data) + membersAt,
                              static_cast<size_t>(membersEnd - data) - membersAt));
        at_ = static_cast<size_t>(membersEnd - data) + 1;
        nameEnd_ = searched_ = 0;
    }
}

// One entry: what its field of the text reads into (ZoneDbText).
void ZoneDbStreamReader::take(unsigned char kind, std::string_view name, std::string_view members) {
    entries_ = true;
    // Separators of the text inside the entry would cut its field
    // otherwise than the stream does.
    if (name.find('|') != std::string_view::npos || members.find('|') != std::string_view::npos) {
        failed_ = true;
        return;
    }
    if (kind == 8 || kind == 9) return;  // a field of no kind of object
    if (name.find(':') != std::string_view::npos) {
        failed_ = true;
        return;
    }
    if (name.empty()) return;  // no entry
    EnumZoningObjectType const type = static_cast<EnumZoningObjectType>(kind);
    if (type != EnumZoningObjectType::ZoneSet) {
        // The names and their ends fit in the stream, which holds them so.
        char* const kept = names_.get() + namesUsed_;
        std::memcpy(kept, name.data(), name.size());
        kept[name.size()] = '\0';
        namesUsed_ += name.size() + 1;
        named_.push_back(ZoneDbEntry{type, kept, ZoneTexts()});
    }
    if (!selects(query_, type)) return;
    Members list(new ZIRE_MemberVector());
    for (size_t at = 0; at <= members.size();) {
        size_t stop = members.find(';', at);
        if (stop == std::string_view::npos) stop = members.size();
        if (stop > at) {
            member_.assign(members.data() + at, stop - at);
            EnumMemberType const bits = kind_(member_.c_str());
            ZIRE_ZoningMemberObject* made = append(*list, member_.c_str(), bits);
            if (bits == EnumMemberType::Undefined) untyped_.push_back(made);
        }
        at = stop + 1;
    }
    // The name ends where the stream's NUL after it is.
    append(*out_, name.data(), type, nullptr, false)->setZoningObjectMembers(list.release());
}

ZIRE_ObjectVector* ZoneDbStreamReader::finish(size_t length) {
    if (failed_ || !ended_ || !entries_ || !out_ || length != count_ || arrived_ != count_) return nullptr;
    NameSets names(named_);
    for (ZIRE_ZoningMemberObject* m : untyped_) m->setZoningMemberType(names.named(m->getZoningMemberName()));
    untyped_.clear();
    return out_.release();
}

}  // namespace zire
