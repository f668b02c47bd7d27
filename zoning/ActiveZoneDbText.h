// The active zone database text of a switch (procedure 27), read into its
// parts. Fields are separated by "|"; empty fields are skipped. The first
// field is the effective zone set's name, or the marker "##NOT_PRIMARY_FCS##"
// when the switch is not the fabric's primary configuration server (the rest
// is then not to be used). Every further field is a zone:
//     <kind> <name>:<member>;<member>;...
// with the kind "qloop" (a ZoneQl zone), "fazone" (a ZoneFa zone) or any
// other word (a standard zone).
//
// Nothing is read into fixed buffers: names and members of any length stay
// whole, and a malformed field is read within itself. A field without a blank
// before its ":" has no kind word (its name is the text up to the ":", a
// standard zone); a field without ":" has no members; a last member without
// its ";" is still a member; empty members and fields without a name are
// left out.
//
// The reader holds the text and cuts it in place: the zone set's name, each
// zone's name and each member are texts inside it, valid while the reader
// lives.
#ifndef ZONING_ACTIVEZONEDBTEXT_H
#define ZONING_ACTIVEZONEDBTEXT_H

#include <memory>
#include <string_view>
#include <vector>

#include "zoning/ZIRE_Types.h"
#include "zoning/ZoneTexts.h"

struct ActiveZoneEntry {
    EnumZoningObjectType type;
    char const* name;
    zire::ZoneTexts members;
};

class ActiveZoneDbText {
public:
    static constexpr char const* NOT_PRIMARY_FCS = "##NOT_PRIMARY_FCS##";

    // Null reads as an empty text. 'strict' leaves out every zone field that
    // lacks its blank or its ":" (the reads of the later levels take only
    // well-formed fields).
    // Reads a copy of the text.
    explicit ActiveZoneDbText(char const* text, bool strict = false);
    // Reads the text itself, which it keeps.
    explicit ActiveZoneDbText(std::unique_ptr<char[]> text, bool strict = false);
    ActiveZoneDbText(ActiveZoneDbText&&) = default;
    ActiveZoneDbText& operator=(ActiveZoneDbText&&) = default;
    ActiveZoneDbText(ActiveZoneDbText const&) = delete;
    ActiveZoneDbText& operator=(ActiveZoneDbText const&) = delete;

    // False for an empty text or one of separators only.
    bool hasFirstField() const { return hasFirst_; }
    bool notPrimary() const { return hasFirst_ && std::string_view(first_) == NOT_PRIMARY_FCS; }
    char const* zoneSetName() const { return first_; }
    std::vector<ActiveZoneEntry> const& zones() const { return zones_; }
    // The first zone of that exact name; null when none.
    ActiveZoneEntry const* findZone(char const* name) const;

    // The object type of a kind word.
    static EnumZoningObjectType typeOfKind(std::string_view kind);

private:
    void read(bool strict);

    std::unique_ptr<char[]> text_;
    bool hasFirst_ = false;
    char const* first_ = "";
    std::vector<ActiveZoneEntry> zones_;
    std::vector<char const*> members_;  // every zone's members, in zone order
};

#endif
