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
#ifndef ZONING_ACTIVEZONEDBTEXT_H
#define ZONING_ACTIVEZONEDBTEXT_H

#include <string>
#include <vector>

#include "zoning/ZIRE_Types.h"

struct ActiveZoneEntry {
    EnumZoningObjectType type;
    std::string name;
    std::vector<std::string> members;
};

class ActiveZoneDbText {
public:
    static constexpr char const* NOT_PRIMARY_FCS = "##NOT_PRIMARY_FCS##";

    // Null reads as an empty text. 'strict' leaves out every zone field that
    // lacks its blank or its ":" (the reads of the later levels take only
    // well-formed fields).
    explicit ActiveZoneDbText(char const* text, bool strict = false);

    // False for an empty text or one of separators only.
    bool hasFirstField() const { return hasFirst_; }
    bool notPrimary() const { return hasFirst_ && first_ == NOT_PRIMARY_FCS; }
    std::string const& zoneSetName() const { return first_; }
    std::vector<ActiveZoneEntry> const& zones() const { return zones_; }
    // The first zone of that exact name; null when none.
    ActiveZoneEntry const* findZone(char const* name) const;

    // The object type of a kind word.
    static EnumZoningObjectType typeOfKind(std::string const& kind);

private:
    bool hasFirst_ = false;
    std::string first_;
    std::vector<ActiveZoneEntry> zones_;
};

#endif
