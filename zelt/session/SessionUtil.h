// The session opener: stand-alone RPC connections outside every pool, the
// choice of the best proxy switch among the entries that reach a fabric
// (secure mode: the primary fabric configuration server; non-secure mode: the
// highest firmware version), the login on it, and the fabrics known to be in
// secure mode, which never get the non-secure login.
#ifndef ZELT_SESSIONUTIL_H
#define ZELT_SESSIONUTIL_H

#include <string>
#include <vector>

#include "foundation/WWNAddress.h"
#include "rpc/ConnectionException.h"
#include "rpc/FabricProxyEntry.h"
#include "rpc/SecureLoginFallback.h"

class ClientSession;
class FabricIdentity;
class Fabric_Connection_Impl_RPC;

// The result of a proxy choice: the open (not logged-in) connection to the
// chosen switch and a copy of its entry, or only the failure status.
class ProxyConnectionInfo {
public:
    ProxyConnectionInfo(Fabric_Connection_Impl_RPC* connection, FabricProxyEntry const& entry, long status);
    explicit ProxyConnectionInfo(long status);
    virtual ~ProxyConnectionInfo();  // deletes the entry copy, never the connection
    ProxyConnectionInfo(ProxyConnectionInfo const&) = delete;
    ProxyConnectionInfo& operator=(ProxyConnectionInfo const&) = delete;

    virtual FabricProxyEntry* getProxyEntry();
    virtual Fabric_Connection_Impl_RPC* getConnection();
    virtual long getStatus();

private:
    Fabric_Connection_Impl_RPC* connection_;
    FabricProxyEntry* entry_;
    long status_;
};

class SessionUtil {
public:
    // The singleton of the library's start-up and shutdown.
    static void initialize();
    static void shutdown();
    static SessionUtil* getSessionUtil();

    // A new RPC connection to the entry's switch, logging in by the mode
    // (100 secure, 101 plain, 102 not at all); throws ConnectionException.
    static Fabric_Connection_Impl_RPC* createRPCConnection(FabricProxyEntry const& entry, int securityMode);
    static Fabric_Connection_Impl_RPC* createRPCConnection(FabricProxyEntry const& entry);
    static void destroyRPCConnection(Fabric_Connection_Impl_RPC* connection);

    // Both always return a new record; every connection not chosen is closed.
    ProxyConnectionInfo* getOptimalSecureProxyConnection(std::vector<FabricProxyEntry>& entries);
    ProxyConnectionInfo* getOptimalNonsecureProxyConnection(std::vector<FabricProxyEntry>& entries);

    // A new client session (the caller's) on the identity's fabric: the
    // secure way first; when it fails with a security-downgrade code and the
    // fabric is not known to be in secure mode, the non-secure way (traced
    // with the reason). Throws ConnectionException.
    ClientSession* openFabricSession(FabricIdentity& identity);
    // One way: choose a proxy switch from a copy of the identity's entries and
    // log in on it. In the non-secure way a switch that refuses the user's
    // access level (-14) is dropped from the copy and the choice runs again
    // while more than one entry is left.
    ClientSession* openFabricSession(FabricIdentity& identity, bool secure);
    // Erases the first entry equal to 'entry' (user, password and address).
    static void removeProxyEntry(std::vector<FabricProxyEntry>& entries, FabricProxyEntry entry);

    // Fabrics known to be in secure mode: a session logged in to the fabric
    // with the secure login, or read its secure-mode state as 1. Kept until
    // the library shuts down.
    static void markSecureFabric(WWNAddress const& fabric);
    static bool isKnownSecureFabric(WWNAddress const& fabric);

    // Whether the plain login may follow a secure login to the address that
    // failed so, on a switch of that fabric (null: not known): the rule of
    // SecureLoginFallback, a fabric known to be in secure mode counting as a
    // secure fabric. Traces the decision under Vstl_Session (the address's
    // text is formed only then).
    static bool mayFallBack(ConnectionException const& failure, SecureLoginFallback::AddressText const& address,
                            WWNAddress const* fabric);

    virtual ~SessionUtil();
};

#endif
