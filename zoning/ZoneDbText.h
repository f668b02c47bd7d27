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
#ifndef ZONING_ZONEDBTEXT_H
#define ZONING_ZONEDBTEXT_H

#include <string>
#include <vector>

#include "zoning/ZIRE_Types.h"

struct ZoneDbEntry {
    EnumZoningObjectType type;
    std::string name;
    std::vector<std::string> members;
};

class ZoneDbText {
public:
    // Null reads as an empty text.
    explicit ZoneDbText(char const* text);

    // False for an empty text or one of separators only.
    bool hasFirstField() const { return hasFirst_; }
    // The entries in text order.
    std::vector<ZoneDbEntry> const& entries() const { return entries_; }
    // The first entry of that exact name; null when none.
    ZoneDbEntry const* find(char const* name) const;

private:
    bool hasFirst_ = false;
    std::vector<ZoneDbEntry> entries_;
};

#endif
