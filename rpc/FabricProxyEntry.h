// One proxy switch of a fabric with the login the library uses on it.
#ifndef ZELT_FABRICPROXYENTRY_H
#define ZELT_FABRICPROXYENTRY_H

#include <cstdint>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/IPAddress.h"

class FabricProxyEntry {
public:
    FabricProxyEntry(std::string const& user, std::string const& password, IPAddress const& address);
    explicit FabricProxyEntry(IPAddress const& address);
    FabricProxyEntry(FabricProxyEntry const& other);
    FabricProxyEntry& operator=(FabricProxyEntry const& other);
    virtual ~FabricProxyEntry();

    virtual void setUser(std::string const& user);
    virtual void setPassword(std::string const& password);
    virtual std::string getUser() const;
    virtual std::string getPassword() const;
    virtual IPAddress getProxyAddress() const;
    // The address itself, for reading without a copy.
    IPAddress const& proxyAddress() const { return address_; }
    // Wrapping sum of the hashes of user, password and address.
    virtual uint32_t hashCode() const;
    // Same object, or equal user, password and address text (case-sensitive).
    virtual bool operator==(FabricProxyEntry const& other) const;
    bool operator!=(FabricProxyEntry const& other) const { return !(*this == other); }

    // The address text, as given (host name or dotted address).
    std::string addressText() const;

    // Builds an entry from a caller's record: a null host throws APIException
    // "NULL proxy entry host."; a null user or password becomes empty.
    static FabricProxyEntry createEntry(OrvAPI_ProxyEntry const* record);

private:
    std::string user_;
    std::string password_;
    IPAddress address_;
};

#endif
