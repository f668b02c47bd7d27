// The abstract connection to one proxy switch (RPC or HTTP flavour) and the
// abstract factory that makes and destroys connections of one flavour.
#ifndef RPC_FABRIC_CONNECTION_IFC_H
#define RPC_FABRIC_CONNECTION_IFC_H

#include <string>

#include "foundation/FirmwareVersion.h"
#include "foundation/IPAddress.h"
#include "foundation/ProtocolDescriptor.h"
#include "foundation/Vestrel_CollectionMember_Ifc.h"
#include "foundation/WWNAddress.h"
#include "rpc/ConnectionDescriptor.h"
#include "rpc/ConnectionException.h"
#include "rpc/ConnectionID.h"
#include "rpc/ConnectionStatus.h"

class Fabric_Connection_Ifc : public Vestrel_CollectionMember_Ifc {
public:
    ~Fabric_Connection_Ifc() override;

    uint32_t hashCode() const override = 0;
    // True when the other object is a connection with the same identity
    // (the same connection object).
    bool equals(Vestrel_CollectionMember_Ifc const* other) const override;
    // The three switch queries throw ConnectionException on failure.
    virtual WWNAddress getFabricWWNAddress() const = 0;
    virtual FirmwareVersion getProxyVersion() const = 0;
    virtual WWNAddress getProxyWWNAddress() const = 0;
    virtual IPAddress getProxyIPAddress() const = 0;
    virtual ProtocolDescriptor getProtocolDescriptor() const = 0;
    virtual std::string getLoginUser() const = 0;
    virtual std::string getLoginPassword() const = 0;
    virtual ConnectionDescriptor getConnectionDescriptor() const = 0;
    virtual void* getHandle() const = 0;
    virtual ConnectionStatus checkStatus() = 0;
    virtual void returnToPool() = 0;
    virtual void passToClient() = 0;

    ConnectionID getID() const { return ConnectionID(this); }
};

class Fabric_Connection_Factory_Ifc {
public:
    virtual ~Fabric_Connection_Factory_Ifc();
    // A new connection the caller owns; throws ConnectionException.
    virtual Fabric_Connection_Ifc* createFabricConnection(ConnectionDescriptor const& descriptor) const = 0;
    // Deletes a connection this factory made.
    virtual void destroyFabricConnection(Fabric_Connection_Ifc* connection) const = 0;
};

#endif
