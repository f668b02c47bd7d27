/*
 * Bundles protocol, proxy entry and security mode as a value that can serve as a lookup key. It
 * holds its own copies, so later changes to the constructor's arguments do not reach it.
 */
#include "rpc/ConnectionDescriptor.h"

ConnectionDescriptor::ConnectionDescriptor(ProtocolDescriptor const& protocol, FabricProxyEntry const& proxy,
                                           int securityMode)
    : protocol_(protocol), proxy_(proxy), securityMode_(securityMode) {}

ConnectionDescriptor::~ConnectionDescriptor() = default;

ProtocolDescriptor ConnectionDescriptor::getProtocolDescriptor() const { return protocol_; }
FabricProxyEntry ConnectionDescriptor::getProxyEntry() const { return proxy_; }

uint32_t ConnectionDescriptor::hashCode() const {
    // The security mode is left out, so descriptors differing only in mode share a hash and equals
    // must tell them apart. The unsigned sum simply wraps.
    return static_cast<uint32_t>(protocol_.hashCode()) + proxy_.hashCode();
}

bool ConnectionDescriptor::operator==(ConnectionDescriptor const& other) const { return equals(other); }

bool ConnectionDescriptor::equals(ConnectionDescriptor const& other) const {
    if (this == &other) return true;
    return protocol_.getFamily() == other.protocol_.getFamily() &&
           protocol_.getType() == other.protocol_.getType() && proxy_ == other.proxy_ &&
           securityMode_ == other.securityMode_;
}

int ConnectionDescriptor::getFabricSecurityMode() const { return securityMode_; }
