// One client session's hold on its proxy switch: the proxy entry it was
// opened with, its own logged-in RPC connection (the primary connection,
// which one caller at a time may hold) and its security mode. Pooled
// connections come from the connection manager: the HTTP ones, and the RPC
// connections of the session's switch calls while another caller holds the
// primary connection.
#ifndef ZELT_CLIENTSESSION_H
#define ZELT_CLIENTSESSION_H

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

#include "foundation/ProtocolDescriptor.h"
#include "foundation/Vestrel_CollectionMember_Ifc.h"
#include "rpc/ConnectionDescriptor.h"
#include "rpc/ConnectionID.h"
#include "rpc/FabricProxyEntry.h"

class Fabric_Connection_Ifc;
class Fabric_Connection_Impl_RPC;
class Proxy_Connection_List;

class ClientSession : public Vestrel_CollectionMember_Ifc {
public:
    // Takes the connection over; it is logged in with the mode 'secure' states.
    ClientSession(FabricProxyEntry const& entry, Fabric_Connection_Impl_RPC* primary, bool secure);
    ~ClientSession() override;
    ClientSession(ClientSession const&) = delete;
    ClientSession& operator=(ClientSession const&) = delete;

    uint32_t hashCode() const override;
    // Another client session with an equal proxy entry.
    bool equals(Vestrel_CollectionMember_Ifc const* other) const override;

    virtual int getAccessLevel();
    virtual FabricProxyEntry getProxyEntry() const;
    virtual bool isSecureSANSession() const;
    // An RPC connection for one stateless switch call: the primary connection
    // when no other caller holds it, else a connection of the connection
    // manager's RPC pool for this session's entry and security mode (logged
    // in as the primary one is), so that the session's callers do not queue
    // on one connection. The session holds that pool from its start (no
    // lookup in the manager per borrow or return; the pool and its
    // connections last while the session holds it). Without a manager when
    // the session was made, or when the pool cannot make a connection, it
    // waits for the primary connection. Given back with returnConnection.
    virtual Fabric_Connection_Impl_RPC* getPooledRPCConnection();
    // Waits until no other caller holds the primary connection, then holds
    // it; null when the session has none left (a replacement failed), or
    // when the holder kept it longer than what is left of the calling
    // thread's budget for the switch (rpc/CallDeadline.h) or than the
    // connection wait setting when one is set
    // (RPCConnectionSettings::connectionWaitMs). A wait spends the budget
    // by the time the holder's tries went unanswered meanwhile; one that
    // runs out spends all of it.
    virtual Fabric_Connection_Impl_RPC* getPrimaryConnection();
    // Whether the session still has its primary connection (held by a
    // caller, who may be replacing it, or not): false once a replacement
    // failed.
    bool hasConnection();
    // The primary connection when no other caller holds it now, else null at
    // once (for probes that have no need to wait).
    virtual Fabric_Connection_Impl_RPC* tryPrimaryConnection();
    virtual Fabric_Connection_Ifc* getPooledConnection(ProtocolDescriptor const& protocol);
    virtual Fabric_Connection_Ifc* getPooledConnection(ProtocolDescriptor const& protocol, ConnectionID const& id);
    // Releases the primary connection, or gives a pooled one back to its pool.
    virtual void returnConnection(Fabric_Connection_Ifc const* connection);
    // Replaces the primary connection by a new one logged in the same way
    // (still held by the caller), or lets the manager replace a pooled one.
    virtual Fabric_Connection_Ifc* replaceConnection(Fabric_Connection_Ifc* connection, int n);

    int getSecureSANMode() const;

private:
    // The borrows themselves, without the call window (see the .cpp).
    Fabric_Connection_Impl_RPC* pooledRPC();
    Fabric_Connection_Impl_RPC* primary();

    FabricProxyEntry entry_;
    uint64_t budgetKey_;  // the proxy switch's in a call's budgets
    // Time the primary connection's calls spent without an answer (ns).
    std::atomic<long long> unanswered_{0};
    ConnectionDescriptor rpcDescriptor_;              // of the pooled RPC connections
    std::shared_ptr<Proxy_Connection_List> rpcPool_;  // their pool; null without a manager
    Fabric_Connection_Impl_RPC* primary_;
    bool secure_;
    bool primaryInUse_ = false;
    std::mutex monitor_;
    std::condition_variable released_;
};

#endif
