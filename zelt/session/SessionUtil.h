// The session opener's helpers: stand-alone RPC connections outside every
// pool, and the choice of the best proxy switch among the entries that reach
// a fabric (secure mode: the primary fabric configuration server; non-secure
// mode: the highest firmware version).
#ifndef ZELT_SESSIONUTIL_H
#define ZELT_SESSIONUTIL_H

#include <vector>

#include "rpc/FabricProxyEntry.h"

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

    virtual ~SessionUtil();
};

#endif
