#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"

#include "rpc/Fabric_Connection_Impl_RPC.h"

Fabric_Connection_Factory_Impl_RPC::~Fabric_Connection_Factory_Impl_RPC() = default;

Fabric_Connection_Factory_Impl_RPC* Fabric_Connection_Factory_Impl_RPC::getFactory() {
    static Fabric_Connection_Factory_Impl_RPC factory;
    return &factory;
}

Fabric_Connection_Ifc* Fabric_Connection_Factory_Impl_RPC::createFabricConnection(
    ConnectionDescriptor const& descriptor) const {
    IPAddress address = descriptor.getProxyEntry().getProxyAddress();
    CLIENT* client = Fabric_Connection_Impl_RPC::createClient(address.c_str());
    if (client == nullptr) throw ConnectionException("Unable to establish RPC connnection", -10023);
    // The constructor owns the client from here on and releases it when the
    // login fails.
    return new Fabric_Connection_Impl_RPC(client, descriptor);
}

void Fabric_Connection_Factory_Impl_RPC::destroyFabricConnection(Fabric_Connection_Ifc* connection) const {
    if (auto* rpc = dynamic_cast<Fabric_Connection_Impl_RPC*>(connection)) delete rpc;
}
