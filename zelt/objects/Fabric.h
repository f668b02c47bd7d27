// The fabric of a session (object type 9) and its discovery. The session
// runs DiscoverFabricHierarchy on a temporary Fabric: it decides the
// object-model level of the proxy switch and of the fabric, makes one
// switch object per switch with its level object and lets each switch hang
// its port modules and ports under it (Switch.h), turns the name server's
// entries into N-port, node and device objects (quick discovery only),
// switches on the services the proxy's firmware offers, binds the fabric's
// own level object (Fabric_2_2, Fabric_2_3, Fabric_2_0 or Fabric_3_0) and
// makes the fabric's capabilities children.
//
// Levels: 12200 (firmware 2.2), 12300 (2.3 to 3.0), 22600 (2.6 to 4.0),
// 33000 (3.1 and 4.1 on); "fabVersion" is the lowest level of the fabric's
// switches, never above 22600 after quick discovery and 12300 after slow.
#ifndef ZELT_OBJECTS_FABRIC_H
#define ZELT_OBJECTS_FABRIC_H

#include <string>

#include "remapi.h"
#include "zelt/objects/PhySanElement.h"

class sdd;

class Fabric : public PhySanElement {
public:
    explicit Fabric(Session* session) : PhySanElement(session) {}
    ~Fabric() override;
    Fabric(Fabric const&) = delete;
    Fabric& operator=(Fabric const&) = delete;

    // Zoning and security capabilities children (-36 where a level has none).
    virtual int CreateZCapsObject(sdd* fabric);
    virtual int CreateSCapsObject(sdd* fabric);

    // The level of the fabric's proxy switch, set by discovery on the fabric's
    // level object.
    int GetProxyLevel() const { return proxyLevel_; }
    void SetProxyLevel(int level) { proxyLevel_ = level; }

    // The whole discovery through the session's connection handle into the
    // fabric object: 0 or an API code (-3 without a fabric, -86 busy).
    int DiscoverFabricHierarchy(void* handle, sdd* fabric);
    // Rediscovers the switches of an already discovered fabric (no name
    // server, no new fabric level).
    int DiscoverSwitchHierarchy(void* handle, sdd* fabric);

    // Level and sub-level of a firmware text.
    static void ConvertSwitchVersion(int* level, int* subLevel, std::string const& firmware);
    // Asks one switch (8-byte WWN) for its firmware text and converts it;
    // text, when not null, receives the text used (room for 256 bytes).
    int FindSwitchVersion(void* handle, char* wwn, int* level, int* subLevel, char* text);

    int DiscoverFabricQuick(void* handle, sdd* fabric, int switchCount, int proxyLevel, int* fabricLevel);
    int DiscoverFabricSlow(void* handle, sdd* fabric, void* elementList, int proxyLevel, int* fabricLevel);
    int DiscoverSwitchHierarchyQuick(void* handle, sdd* fabric, int switchCount, int proxyLevel, int* fabricLevel);
    int DiscoverSwitchHierarchySlow(void* handle, sdd* fabric, void* elementList, int proxyLevel, int* fabricLevel);
    // One name-server entry to N-port, node and device objects: 0, or -21
    // when the switch port it is attached to is not an object of the session.
    int BuildNSEntry(snsSimpleEntryStruct entry);
    // Event support, adapter and FICON caches as the proxy's firmware allows.
    void InitAdvancedSupport(int proxyLevel, char const* firmware);
    // The capabilities children through the fabric's level object: 0, or
    // -13 when the fabric has none.
    int BuildLogicalHierarchy(void* handle, sdd* fabric);

private:
    int32_t proxyLevel_ = 0;
};

// The level classes. Their records and capabilities children come with the
// fabric record, zoning and security objects; until then they answer -36.
class Fabric_2_2 : public Fabric {
public:
    explicit Fabric_2_2(Session* session) : Fabric(session) {}
};

class Fabric_2_3 : public Fabric_2_2 {
public:
    explicit Fabric_2_3(Session* session) : Fabric_2_2(session) {}
};

class Fabric_2_0 : public Fabric_2_2 {
public:
    explicit Fabric_2_0(Session* session) : Fabric_2_2(session) {}
};

class Fabric_3_0 : public Fabric_2_0 {
public:
    explicit Fabric_3_0(Session* session) : Fabric_2_0(session) {}
};

#endif
