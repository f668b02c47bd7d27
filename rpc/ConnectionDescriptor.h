// What connection is wanted: protocol, proxy switch with its login, and the
// security mode the connection logs in with.
#ifndef RPC_CONNECTIONDESCRIPTOR_H
#define RPC_CONNECTIONDESCRIPTOR_H

#include <cstdint>

#include "foundation/ProtocolDescriptor.h"
#include "rpc/FabricProxyEntry.h"

class ConnectionDescriptor {
public:
    static const int INT_SECURE_SAN_MODE = 100;      // certificate login
    static const int INT_NON_SECURE_SAN_MODE = 101;  // plain login
    static const int INT_UNKNOWN_MODE = 102;         // no login when created

    ConnectionDescriptor(ProtocolDescriptor const& protocol, FabricProxyEntry const& proxy, int securityMode);
    ConnectionDescriptor(ConnectionDescriptor const& other) = default;
    ConnectionDescriptor& operator=(ConnectionDescriptor const& other) = default;
    virtual ~ConnectionDescriptor();

    virtual ProtocolDescriptor getProtocolDescriptor() const;
    virtual FabricProxyEntry getProxyEntry() const;
    // The proxy entry itself, for reading without a copy.
    FabricProxyEntry const& proxyEntry() const { return proxy_; }
    // Protocol hash plus proxy-entry hash.
    virtual uint32_t hashCode() const;
    virtual bool operator==(ConnectionDescriptor const& other) const;
    // Same protocol, equal proxy entries and the same security mode: a
    // connection made for one mode (a plain login, or none at all) is never
    // taken for a descriptor of another mode.
    virtual bool equals(ConnectionDescriptor const& other) const;
    virtual int getFabricSecurityMode() const;

    bool operator!=(ConnectionDescriptor const& other) const { return !equals(other); }

private:
    ProtocolDescriptor protocol_;
    FabricProxyEntry proxy_;
    int32_t securityMode_;
};

// Hash functor for unordered containers keyed by descriptor.
struct ConnectionDescriptorHash {
    size_t operator()(ConnectionDescriptor const& d) const { return d.hashCode(); }
};

#endif
