// A fabric connection that talks to nothing: it reports the descriptor it was
// made with and has no switch behind it (the WWN readings throw -56). For
// tests of pools, managers and connection identity.
#ifndef TESTS_SUPPORT_FAKE_CONNECTION_H
#define TESTS_SUPPORT_FAKE_CONNECTION_H

#include <string>

#include "rpc/Fabric_Connection_Ifc.h"

namespace orvtest {

class FakeConnection : public Fabric_Connection_Ifc {
public:
    explicit FakeConnection(ConnectionDescriptor d) : d_(d) {}
    uint32_t hashCode() const override { return 7; }
    WWNAddress getFabricWWNAddress() const override { throw ConnectionException("no switch", -56); }
    FirmwareVersion getProxyVersion() const override { return FirmwareVersion("v1"); }
    WWNAddress getProxyWWNAddress() const override { throw ConnectionException("no switch", -56); }
    IPAddress getProxyIPAddress() const override { return d_.getProxyEntry().getProxyAddress(); }
    ProtocolDescriptor getProtocolDescriptor() const override { return d_.getProtocolDescriptor(); }
    std::string getLoginUser() const override { return d_.getProxyEntry().getUser(); }
    std::string getLoginPassword() const override { return d_.getProxyEntry().getPassword(); }
    ConnectionDescriptor getConnectionDescriptor() const override { return d_; }
    void* getHandle() const override { return nullptr; }
    ConnectionStatus checkStatus() override { return ConnectionStatus(ConnectionStatus::CS_SUCCESS(), "ok"); }
    void returnToPool() override {}
    void passToClient() override {}

private:
    ConnectionDescriptor d_;
};

}  // namespace orvtest

#endif
