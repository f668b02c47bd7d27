// Fabric discovery: which fabrics the proxy entries reach, and through which
// proxy switches. Each entry gets a bare RPC connection straight from the RPC
// factory (no login, no retries); entries are grouped by the fabric WWN their
// switch reports, and one login per fabric lists its switches.
#ifndef ZELT_FABRICDISCOVERYMGR_H
#define ZELT_FABRICDISCOVERYMGR_H

#include <vector>

#include "zelt/session/FabricIdentity.h"
#include "rpc/FabricProxyEntry.h"

class Fabric_Connection_Impl_RPC;

class FabricDiscoveryMgr {
public:
    // Created by the library's start-up, deleted by its shutdown.
    static void initialize();
    static void shutdown();
    // Null while the library is not initialised.
    static FabricDiscoveryMgr* getMgr();

    // Discovers through copies of every proxy entry; the caller owns the result.
    virtual FabricDiscoveryInfo* getFabricDiscoveryInfo();
    virtual FabricDiscoveryInfo* getFabricDiscoveryInfo(std::vector<FabricProxyEntry> entries);
    virtual ~FabricDiscoveryMgr();

    // Fills the identity's switch list through the connection once: a login
    // (the secure one; the plain one only when the switch does not offer the
    // secure login) and the switch listing. Failures leave the list unfilled.
    static void populateSwitchListIfEmpty(FabricIdentity& identity, Fabric_Connection_Impl_RPC* connection);
};

#endif
