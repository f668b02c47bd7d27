/*
 * Turns zone member records into sets of N-port OID texts, one set per zone, and answers whether
 * two N-ports meet in one of them. A build sends each record down the path for its target's type,
 * and the paths end in the text overload of addToZoneList, where the set drops duplicates. A
 * failed lookup files nothing and reports nothing, so a zone can hold fewer N-ports than its
 * members stand for.
 */
#include "zelt/objects/ActiveZoneMap.h"

#include <cstdio>
#include <cstring>

#include "foundation/ObjID.h"
#include "zelt/objects/ObjectModelQueries.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

const unsigned short ACTIVE_ZONE_MEMBERS = 65524;
const unsigned short TYPE_NODE = 4;
const unsigned short TYPE_DOMAIN_PORT_REF = 0xF000;

// The length is bounded by the field, so an identifier without a closing zero is still read within
// it. The session id is not part of the text, so lookups ignore it.
std::string text(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

}  // namespace

ActiveZoneMap::~ActiveZoneMap() { cleanZoneList(); }

void ActiveZoneMap::buildZoneMap(Session* session) {
    std::vector<ObjTypeGeneric*> members;
    ZoningUtil(session).getZoningObjectsByType(ACTIVE_ZONE_MEMBERS, members);
    buildZoneMap(members, session);
    // The map holds only text copies, so the records can go once they are filed.
    for (ObjTypeGeneric* r : members) orvFreeObject(r);
}

void ActiveZoneMap::buildZoneMap(std::vector<ObjTypeGeneric*> const& members, Session* session) {
    // Set before the records are looked at: a list whose records file no zone still counts as
    // active. A further build replaces this flag but adds to the zones already filed.
    m_active = !members.empty();
    for (ObjTypeGeneric* r : members)
        if (r != nullptr && r->objType == ORV_OBJTYPE_ZONE_MEMBER)
            addToZoneList(reinterpret_cast<ObjTypeZoneMember*>(r), session);
}

void ActiveZoneMap::addToZoneList(ObjTypeZoneMember* member, Session* session) {
    if (member == nullptr) return;
    std::string zone = text(member->Owner);
    switch (ObjID(&member->ZoneMemberTarget).getOIDType()) {
    case ORV_OBJTYPE_NPORT: addToZoneList(zone.c_str(), text(member->ZoneMemberTarget).c_str()); break;
    case TYPE_NODE: nodeToNPort(zone.c_str(), member->ZoneMemberTarget, session); break;
    case TYPE_DOMAIN_PORT_REF: domainPortRefToNPort(zone.c_str(), member->ZoneMemberTarget, session); break;
    default: break;
    }
}

void ActiveZoneMap::addToZoneList(char const* zone, char const* nport) {
    if (zone == nullptr || nport == nullptr) return;
    m_zones[zone].insert(nport);
}

void ActiveZoneMap::nodeToNPort(char const* zone, OID_t const& node, Session* session) {
    std::vector<std::string> nports;
    if (ObjectModelQueries::get().nodeNPorts(session, node, nports) != 0) return;
    for (std::string const& n : nports) addToZoneList(zone, n.c_str());
}

void ActiveZoneMap::domainPortRefToNPort(char const* zone, OID_t const& ref, Session* session) {
    int domain = 0;
    int port = 0;
    if (DecodeDomainPortRef(ref, &domain, &port) != 0) return;
    std::vector<std::string> switches;
    ObjectModelQueries& q = ObjectModelQueries::get();
    if (q.fabricSwitches(session, switches) != 0) return;
    for (std::string const& sw : switches) {
        int d = -1;
        if (q.switchDomain(session, sw, &d) != 0) return;  // a switch that cannot be read ends the walk
        if (d == domain) {
            switchPortToNPort(zone, sw, port, session);
            return;
        }
    }
}

void ActiveZoneMap::switchPortToNPort(char const* zone, std::string const& switchOID, int port, Session* session) {
    // Twenty characters are four of type and sixteen of WWN, so the positions overwritten below
    // exist; a port up to 255 fits two hex digits.
    if (port < 0 || port > 255 || switchOID.size() < 20) return;
    // The port's OID: type 1, the switch WWN with its first digit made "2"
    // and its second byte made the port number.
    char number[3];
    std::snprintf(number, sizeof number, "%02x", static_cast<unsigned>(port));
    // For port 10 and a switch text ending in 1000aabbccddeeff after its type, the result is
    // 0001200aaabbccddeeff.
    std::string portOID = "0001" + switchOID.substr(4);
    portOID[4] = '2';
    portOID[6] = number[0];
    portOID[7] = number[1];
    std::vector<std::string> nports;
    if (ObjectModelQueries::get().portNPorts(session, portOID, nports) != 0) return;
    for (std::string const& n : nports) addToZoneList(zone, n.c_str());
}

bool ActiveZoneMap::areTheyInSameZone(OID_t const& a, OID_t const& b, std::set<std::string> const& zone) const {
    return zone.count(text(a)) != 0 && zone.count(text(b)) != 0;
}

bool ActiveZoneMap::areTheyInSameZone(OID_t const& a, OID_t const& b) const {
    for (auto const& z : m_zones)
        if (areTheyInSameZone(a, b, z.second)) return true;
    return false;
}

void ActiveZoneMap::cleanZoneList() { m_zones.clear(); }
