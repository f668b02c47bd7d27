// The factory of performance-monitor access objects: picks the access that
// serves the proxy switch's firmware (v3.1 up to v4.0, and v4.1 on). Made on
// first use, destroyed at library shutdown.
#ifndef FDMI_ZIRE_KVRACCESSFACTORY_H
#define FDMI_ZIRE_KVRACCESSFACTORY_H

#include <list>

class Fabric_Connection_Ifc;
class ZIRE_KVRAccess_Ifc;
class ZIRE_KVRObject;

class ZIRE_KVRAccessFactory {
public:
    static ZIRE_KVRAccessFactory* Instance();
    static void KillInstance();
    // 1 when the connection's proxy firmware is served by the 1.0 access,
    // else 0; throws ZIRE_KVRException "get kvr access version" (6) when the
    // connection cannot tell its firmware.
    static int GetKVRAccessVersion(Fabric_Connection_Ifc& connection);

    virtual ~ZIRE_KVRAccessFactory();
    // A new access object bound to the connection and the caller's list (the
    // caller deletes it); throws "kvr version not supported" (2).
    virtual ZIRE_KVRAccess_Ifc* Create(Fabric_Connection_Ifc& connection, std::list<ZIRE_KVRObject*>& objects);
};

#endif
