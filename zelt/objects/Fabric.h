// The fabric element of the object model, in its least form. Discovery reads
// the fabric's interconnect-element list and the proxy switch's firmware
// through the session's connection handle, records the firmware text
// ("ProxySwitchVersion") on the fabric object, makes one switch object (type
// 2, parent the fabric) per switch of the list, lists them in the fabric
// object's set "setSwitch" and records the fabric level ("fabVersion": the
// lowest level of the fabric's switches). Switch components, the name server
// and the firmware-level classes come with the object model.
#ifndef ZELT_OBJECTS_FABRIC_H
#define ZELT_OBJECTS_FABRIC_H

class Session;
class sdd;

class Fabric {
public:
    explicit Fabric(Session* session);
    virtual ~Fabric();
    Fabric(Fabric const&) = delete;
    Fabric& operator=(Fabric const&) = delete;

    // Discovers (again) the fabric reachable through the handle into the
    // session's objects: 0, or the API code of the failed switch call (-3
    // without a handle, fabric object or session).
    int DiscoverFabricHierarchy(void* handle, sdd* fabric);

private:
    Session* session_;
};

#endif
