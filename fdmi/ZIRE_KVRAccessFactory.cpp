/*
 * Decides from the connection's proxy firmware whether the 1.0 access can serve it, and makes that
 * access object when it can. Instance and KillInstance go through a holder that keeps the one
 * factory.
 */
#include "fdmi/ZIRE_KVRAccessFactory.h"

#include "connection/InstanceHolder.h"
#include "fdmi/ZIRE_KVRAccess.h"
#include "foundation/FirmwareVersion.h"
#include "rpc/Fabric_Connection_Ifc.h"

ORV_INSTANCE_HOLDER(ZIRE_KVRAccessFactory)

ZIRE_KVRAccessFactory* ZIRE_KVRAccessFactory::Instance() { return holderZIRE_KVRAccessFactory().create(); }

void ZIRE_KVRAccessFactory::KillInstance() { holderZIRE_KVRAccessFactory().destroy(); }

ZIRE_KVRAccessFactory::~ZIRE_KVRAccessFactory() = default;

int ZIRE_KVRAccessFactory::GetKVRAccessVersion(Fabric_Connection_Ifc& connection) {
    try {
        FirmwareVersion proxy = connection.getProxyVersion();
        bool v31 = proxy.compareVersion(FirmwareVersion("v3.1")) >= 0;
        bool v40 = proxy.compareVersion(FirmwareVersion("v4.0")) >= 0;
        bool v41 = proxy.compareVersion(FirmwareVersion("v4.1")) >= 0;
        // Versions from v4.0 up to but not including v4.1 are left out: v3.2 gives 1 by the first
        // test, v4.0 gives 0, v4.1 gives 1 by the last.
        return ((v31 && !v40) || v41) ? 1 : 0;
    } catch (ConnectionException const&) {
        throw ZIRE_KVRException("get kvr access version", 6);
    }
}

ZIRE_KVRAccess_Ifc* ZIRE_KVRAccessFactory::Create(Fabric_Connection_Ifc& connection,
                                                  std::list<ZIRE_KVRObject*>& objects) {
    if (GetKVRAccessVersion(connection) != 1) throw ZIRE_KVRException("kvr version not supported", 2);
    return new ZIRE_KVRAccess_1_0_Impl(connection, objects);
}
