// The zone database text of firmware 4.1 (made from the switch's zone
// database stream), read into its entries. Fields are separated by "|";
// each is the kind's digit ('1' zone set, '2' zone, '3' alias, '4' QL zone,
// '6' FA zone), the name, ":", then the members separated by ";" (a ";"
// after the last one allowed):
//     1cfg:z1;z2|2z1:a1;1,2|3a1:10:00:00:00:c9:00:00:01|
//
// Nothing is read into fixed buffers: names and members of any length stay
// whole. Only the kinds above make entries: fields of the switch's further
// kinds (8, 9) and fields without their ":" are left out, and read no
// further than themselves. Empty fields and empty members are skipped;
// repeated members are kept.
//
// The reader holds the text and cuts it in place: each name and member is a
// text inside it (its separator made the end of the text), so reading makes
// no copy of them. Names and members stay valid while the reader lives.
#ifndef ZONING_ZONEDBTEXT_H
#define ZONING_ZONEDBTEXT_H

#include <memory>
#include <vector>

#include "zoning/ZIRE_Types.h"
#include "zoning/ZoneTexts.h"

struct ZoneDbEntry {
    EnumZoningObjectType type;
    char const* name;
    zire::ZoneTexts members;
};

class ZoneDbText {
public:
    // Reads a copy of the text; null reads as an empty text.
    explicit ZoneDbText(char const* text);
    // Reads the text itself, which it keeps (null reads as an empty text).
    explicit ZoneDbText(std::unique_ptr<char[]> text);
    ZoneDbText(ZoneDbText&&) = default;
    ZoneDbText& operator=(ZoneDbText&&) = default;
    ZoneDbText(ZoneDbText const&) = delete;
    ZoneDbText& operator=(ZoneDbText const&) = delete;

    // False for an empty text or one of separators only.
    bool hasFirstField() const { return hasFirst_; }
    // The entries in text order.
    std::vector<ZoneDbEntry> const& entries() const { return entries_; }
    // The first entry of that exact name; null when none.
    ZoneDbEntry const* find(char const* name) const;

private:
    void read();

    std::unique_ptr<char[]> text_;
    bool hasFirst_ = false;
    std::vector<ZoneDbEntry> entries_;
    std::vector<char const*> members_;  // every entry's members, in entry order
};

#endif
