// The zones and zone members of a session that its store makes the first
// time it is asked for them (zelt/zoning/ZoneObjectTree.cpp): what the walks
// over a zone database use to enter members under a zone that waits, and to
// give a waiting zone its members, without making it. With the session's
// lock held.
#ifndef ZELT_ZONING_WAITINGZONING_H
#define ZELT_ZONING_WAITINGZONING_H

#include <cstddef>
#include <string_view>
#include <vector>

#include <orvane/orvapi.h>

#include "zoning/ZIRE_Types.h"

class Session;

namespace waiting {

// Whether the identifier names a zone still to be made.
bool zoneWaits(Session* session, std::string_view oid);
// The members of a zone still to be made from now on (its "setMember" once
// made): false for an identifier that names none.
bool setZoneMembers(Session* session, std::string_view oid, std::vector<std::string_view> const& ids);
// Room for that many more zones and members to wait without growing.
void reserve(Session* session, std::size_t zones, std::size_t members);
// A new zone member (type 22) of that name and kind under the zone or alias
// of that identifier, to be made when first asked for; the parent's own
// list of members is left to the caller. 0, or -2 without memory.
int enterMember(Session* session, std::string_view parentOid, std::string_view name, EnumMemberType type,
                OID_t* out);

}  // namespace waiting

#endif
