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
//
// The record (ObjTypeFabric, FabricRecord.cpp) is built by the level object:
// each build refreshes the fabric's membership from the interconnect-element
// list ("setSwitch" rebuilt, hubs added to "setHub", switches that joined
// since discovery given a level object from their API version, switches that
// left dropped), its inter-switch links ("setISLSet") and, where the proxy
// offers them, the performance-monitoring capabilities and matrix objects.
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
    // For a new session's discovery only, where no other thread can reach the
    // session yet: the switches of the fabric's discovery answer are built as
    // they are decoded, while the switch still sends the rest. The caller
    // holds the session's lock, which that call keeps (it is not given up
    // while the call waits on the switch); without it nothing is streamed.
    void BuildSwitchesAsDecoded(bool on) { buildAsDecoded_ = on; }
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

    // The switch object of a WWN with the fabric as its one parent, listed in
    // the fabric's "setSwitch" (null without a session).
    sdd* FabricSwitch(sdd* fabric, __wwn wwn);

    // Drops from the session the members of the parent's set of that type
    // ("setAttchPort" 1, "setSwitch" 2, "setHub" 3) that no element of the
    // interconnect-element list names, and takes them out of the set. The
    // identifiers are compared as texts: no object is made. 0 (also for a
    // parent without the set, or another type); -3 for a null list or parent,
    // or a parent without a level object bound to a session.
    static int ChkObjExists(void* list, sdd* parent, unsigned short type);

protected:
    // The record of the fabric at the class's level (FabricRecord.cpp).
    enum class RecordLevel { v2_2, v2_3, v2_0 };
    int BuildFabricRecord(OID_t oid, ObjTypeGeneric** out, RecordLevel level);

private:
    int32_t proxyLevel_ = 0;
    bool buildAsDecoded_ = false;
};

// The level classes: records of levels 12200 (Fabric_2_2), 12300
// (Fabric_2_3), 22600 and 33000 (Fabric_2_0 and Fabric_3_0, which also make
// the security-capabilities child and fill the group of VersionMark 2).
class Fabric_2_2 : public Fabric {
public:
    explicit Fabric_2_2(Session* session) : Fabric(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    int CreateZCapsObject(sdd* fabric) override;
};

class Fabric_2_3 : public Fabric_2_2 {
public:
    explicit Fabric_2_3(Session* session) : Fabric_2_2(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    int CreateZCapsObject(sdd* fabric) override;
};

class Fabric_2_0 : public Fabric_2_2 {
public:
    explicit Fabric_2_0(Session* session) : Fabric_2_2(session) {}
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override;
    int CreateZCapsObject(sdd* fabric) override;
    int CreateSCapsObject(sdd* fabric) override;
};

class Fabric_3_0 : public Fabric_2_0 {
public:
    explicit Fabric_3_0(Session* session) : Fabric_2_0(session) {}
};

#endif
