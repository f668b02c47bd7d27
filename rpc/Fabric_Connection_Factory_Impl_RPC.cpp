/*
 * Turns a descriptor into a live connection in two steps: first an RPC client for the proxy
 * address, then a connection object that takes over that client and logs in. The static helpers
 * wrap this path for callers that have only a proxy entry and a mode, and send deletion through
 * the same factory object.
 */
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"

#include "rpc/Fabric_Connection_Impl_RPC.h"

Fabric_Connection_Factory_Impl_RPC::~Fabric_Connection_Factory_Impl_RPC() = default;

Fabric_Connection_Factory_Impl_RPC* Fabric_Connection_Factory_Impl_RPC::getFactory() {
    // Built on the first call and shared afterwards; callers must not delete the returned pointer.
    static Fabric_Connection_Factory_Impl_RPC factory;
    return &factory;
}

Fabric_Connection_Ifc* Fabric_Connection_Factory_Impl_RPC::createFabricConnection(
    ConnectionDescriptor const& descriptor) const {
    // The named copy keeps the text behind c_str() alive during createClient, since getProxyEntry
    // returns a temporary.
    IPAddress address = descriptor.getProxyEntry().getProxyAddress();
    CLIENT* client = Fabric_Connection_Impl_RPC::createClient(address.c_str());
    if (client == nullptr) throw ConnectionException("Unable to establish RPC connnection", -10023);
    // The constructor owns the client from here on and releases it when the
    // login fails.
    return new Fabric_Connection_Impl_RPC(client, descriptor);
}

void Fabric_Connection_Factory_Impl_RPC::destroyFabricConnection(Fabric_Connection_Ifc* connection) const {
    // The cast gives null for a null pointer or another connection type, so nothing is deleted
    // then.
    if (auto* rpc = dynamic_cast<Fabric_Connection_Impl_RPC*>(connection)) delete rpc;
}

Fabric_Connection_Impl_RPC* Fabric_Connection_Factory_Impl_RPC::createRPCConnection(FabricProxyEntry const& entry, int securityMode) {
    ProtocolDescriptor protocol =
        ProtocolDescriptor::createProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_RPC(), ProtocolDescriptor::INT_TYPE_RPC());
    ConnectionDescriptor descriptor(protocol, entry, securityMode);
    Fabric_Connection_Ifc* made = Fabric_Connection_Factory_Impl_RPC::getFactory()->createFabricConnection(descriptor);
    // The factory returns the general interface, so the concrete type is checked before it is
    // handed out.
    Fabric_Connection_Impl_RPC* rpc = dynamic_cast<Fabric_Connection_Impl_RPC*>(made);
    if (rpc == nullptr) {
        Fabric_Connection_Factory_Impl_RPC::getFactory()->destroyFabricConnection(made);
        throw ConnectionException("Unable to establish RPC connnection", -10023);
    }
    return rpc;
}

void Fabric_Connection_Factory_Impl_RPC::destroyRPCConnection(Fabric_Connection_Impl_RPC* connection) {
    if (connection != nullptr)
        getFactory()->destroyFabricConnection(connection);
}
