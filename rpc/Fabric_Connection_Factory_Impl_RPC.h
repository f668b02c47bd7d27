// Makes and destroys RPC connections for the connection manager and the
// session code; one instance per process.
#ifndef RPC_FABRIC_CONNECTION_FACTORY_IMPL_RPC_H
#define RPC_FABRIC_CONNECTION_FACTORY_IMPL_RPC_H

#include "rpc/Fabric_Connection_Ifc.h"

class FabricProxyEntry;
class Fabric_Connection_Impl_RPC;

class Fabric_Connection_Factory_Impl_RPC : public Fabric_Connection_Factory_Ifc {
public:
    ~Fabric_Connection_Factory_Impl_RPC() override;
    // A new logged-in connection to the descriptor's proxy switch, owned by
    // the caller; throws ConnectionException ("Unable to establish RPC
    // connnection", -10023, when no RPC client can be made; the login's
    // failure otherwise).
    Fabric_Connection_Ifc* createFabricConnection(ConnectionDescriptor const& descriptor) const override;
    // Deletes an RPC connection; null or another flavour is left alone.
    void destroyFabricConnection(Fabric_Connection_Ifc* connection) const override;

    static Fabric_Connection_Factory_Impl_RPC* getFactory();

    // A new RPC connection to the entry's switch outside every pool, logging
    // in by the mode (100 secure, 101 plain, any other not at all); throws
    // ConnectionException.
    static Fabric_Connection_Impl_RPC* createRPCConnection(FabricProxyEntry const& entry, int securityMode);
    // Null is ignored.
    static void destroyRPCConnection(Fabric_Connection_Impl_RPC* connection);
};

#endif
