// Which N-ports share a zone of the fabric's active zone configuration: a
// map from each zone's OID text to the N-port OID texts its members stand
// for (N-ports named directly, the N-ports of a node, the N-ports attached
// to a switch port named by domain and port). Built for one pairing of
// N-ports and discarded after it.
#ifndef ZELT_OBJECTS_ACTIVEZONEMAP_H
#define ZELT_OBJECTS_ACTIVEZONEMAP_H

#include <map>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

class Session;

class ActiveZoneMap {
public:
    ActiveZoneMap() = default;
    ~ActiveZoneMap();
    ActiveZoneMap(ActiveZoneMap const&) = delete;
    ActiveZoneMap& operator=(ActiveZoneMap const&) = delete;

    // Reads the active zone members of the session's fabric and files them.
    void buildZoneMap(Session* session);
    // Files the given member records (the records stay the caller's); the
    // map counts as active when there is any.
    void buildZoneMap(std::vector<ObjTypeGeneric*> const& members, Session* session);
    // True when the last build found an active zone member.
    bool zoneActived() const { return m_active; }
    bool areTheyInSameZone(OID_t const& a, OID_t const& b) const;
    bool areTheyInSameZone(OID_t const& a, OID_t const& b, std::set<std::string> const& zone) const;

    void addToZoneList(ObjTypeZoneMember* member, Session* session);
    void addToZoneList(char const* zone, char const* nport);
    void nodeToNPort(char const* zone, OID_t const& node, Session* session);
    void domainPortRefToNPort(char const* zone, OID_t const& ref, Session* session);
    // The N-ports attached to port 0 to 255 of the switch (its OID text).
    void switchPortToNPort(char const* zone, std::string const& switchOID, int port, Session* session);
    void cleanZoneList();

    // The zones filed, for inspection.
    std::map<std::string, std::set<std::string>> const& zones() const { return m_zones; }

private:
    std::map<std::string, std::set<std::string>> m_zones;
    bool m_active = false;
};

#endif
