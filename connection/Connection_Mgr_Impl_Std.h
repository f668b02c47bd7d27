// The process-wide owner of lent-out switch connections: connection factories
// by protocol, and per proxy switch address a table of pools. A pool creates
// connections lazily, lends each to one borrower at a time, takes them back
// for reuse, replaces broken ones and makes borrowers wait at its limit.
//
// Pools are keyed by the full connection descriptor (protocol, proxy entry
// with its login, and security mode): a connection logged in for one user or
// security mode is never lent to a request for another.
#ifndef CONNECTION_CONNECTION_MGR_IMPL_STD_H
#define CONNECTION_CONNECTION_MGR_IMPL_STD_H

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rpc/Fabric_Connection_Ifc.h"

class ClientSession;

class Connection_Mgr_Constants {
public:
    static int NO_CONNECTION_FACTORY() { return 2000; }
};

class Connection_Mgr_Ifc {
public:
    virtual ~Connection_Mgr_Ifc();
    virtual Fabric_Connection_Ifc* getConnection(ConnectionDescriptor const& descriptor) = 0;
    virtual Fabric_Connection_Ifc* getConnection(ConnectionDescriptor const& descriptor, ConnectionID const& id) = 0;
    virtual Fabric_Connection_Ifc* replaceConnection(Fabric_Connection_Ifc const* connection, int n) = 0;
    virtual void returnConnection(Fabric_Connection_Ifc const* connection) = 0;
    // A client session over the proxy entry's address started or ended; when
    // the last one ends the address's pools and connections are destroyed.
    virtual void sessionEstablished(FabricProxyEntry const& proxy) = 0;
    virtual void sessionEnded(FabricProxyEntry const& proxy) = 0;
};

// One pool: the connections of one descriptor.
class Proxy_Connection_List {
public:
    Proxy_Connection_List(int limit, Fabric_Connection_Factory_Ifc const* factory);
    virtual ~Proxy_Connection_List();
    virtual int getFreeCount();
    virtual int getUsedCount();
    virtual int getTotalCount();
    virtual int getTotalLimit();
    virtual void returnConnection(Fabric_Connection_Ifc* connection);
    // A free connection, or a new one while the pool is below its limit;
    // at the limit it waits for one to come back, at most what is left of
    // the calling thread's budget for the switch (rpc/CallDeadline.h; the
    // wait spends it) and no longer than the connection wait when one is set
    // (RPCConnectionSettings::connectionWaitMs), then throws
    // ConnectionException (-4).
    virtual Fabric_Connection_Ifc* getConnection(ConnectionDescriptor const& descriptor);
    // That connection once it is free; null when the pool has no such
    // connection or it did not come back within that bound.
    virtual Fabric_Connection_Ifc* getConnection(ConnectionDescriptor const& descriptor, ConnectionID const& id);
    virtual Fabric_Connection_Ifc* replaceConnection(Fabric_Connection_Ifc* connection, int n);
    // Takes the connection back when this pool lent it out: false, and
    // nothing done, for a connection it did not lend.
    bool giveBack(Fabric_Connection_Ifc const* connection);
    // Whether this pool lent the connection out and has not had it back.
    bool lent(Fabric_Connection_Ifc const* connection);

private:
    Fabric_Connection_Ifc* lendFirstFreeLocked();
    // The place of a lent-out connection in used_, or used_.end().
    std::vector<Fabric_Connection_Ifc*>::iterator usedLocked(Fabric_Connection_Ifc const* connection);

    int limit_;
    Fabric_Connection_Factory_Ifc const* factory_;
    std::vector<Fabric_Connection_Ifc*> free_;
    // The connections lent out: a few (at most the limit), so a walk over
    // them is cheaper than a node per loan.
    std::vector<Fabric_Connection_Ifc*> used_;
    int pending_ = 0;  // connections being made for borrowers
    std::mutex monitor_;
    std::condition_variable changed_;
};

// The pools of one proxy address, one per descriptor.
class Proxy_Connection_List_Table {
public:
    Proxy_Connection_List_Table(int limit, std::map<ProtocolDescriptor, Fabric_Connection_Factory_Ifc const*>* factories,
                                std::mutex* factoryLock);
    virtual ~Proxy_Connection_List_Table();
    virtual Fabric_Connection_Factory_Ifc const* getFactory(ProtocolDescriptor const& protocol);
    // The pool of the descriptor, created on first use; throws
    // ConnectionException (2000) when no factory serves its protocol. A
    // holder of the shared pool keeps it (and its connections) after the
    // table lets it go.
    Proxy_Connection_List* getProxyConnectionList(ConnectionDescriptor const& descriptor);
    std::shared_ptr<Proxy_Connection_List> sharedProxyConnectionList(ConnectionDescriptor const& descriptor);
    // The pool of the descriptor, or null.
    Proxy_Connection_List* findProxyConnectionList(ConnectionDescriptor const& descriptor);

private:
    int limit_;
    std::map<ProtocolDescriptor, Fabric_Connection_Factory_Ifc const*>* factories_;
    std::mutex* factoryLock_;
    std::vector<std::pair<ConnectionDescriptor, std::shared_ptr<Proxy_Connection_List>>> pools_;
    std::mutex mutex_;
};

class Connection_Mgr_Impl_Std : public Connection_Mgr_Ifc {
public:
    // Creates the manager and registers the RPC factory under (1, 100) and
    // the HTTP factory under (2, 101).
    static void initialize(int limit);
    // The limit of each pool (free and lent connections together) that the
    // library starts the manager with: 16 unless set, so that as many threads
    // of a caller each have a connection of their own to a switch. Set before
    // the library starts; values are kept within 1 to 1024.
    static int poolLimit();
    static void setPoolLimit(int limit);
    static void resetPoolLimit();
    static void shutdown();
    static Connection_Mgr_Impl_Std* getConnectionManager();

    ~Connection_Mgr_Impl_Std() override;

    Fabric_Connection_Ifc* getConnection(ConnectionDescriptor const& descriptor) override;
    Fabric_Connection_Ifc* getConnection(ConnectionDescriptor const& descriptor, ConnectionID const& id) override;
    Fabric_Connection_Ifc* replaceConnection(Fabric_Connection_Ifc const* connection, int n) override;
    void returnConnection(Fabric_Connection_Ifc const* connection) override;
    void sessionEstablished(FabricProxyEntry const& proxy) override;
    void sessionEnded(FabricProxyEntry const& proxy) override;
    virtual void addConnectionFactory(ProtocolDescriptor protocol, Fabric_Connection_Factory_Ifc const* factory);

    // The factory registered for a protocol, or null.
    Fabric_Connection_Factory_Ifc const* factoryFor(ProtocolDescriptor const& protocol);
    // Sessions counted for an address (0 when none).
    int sessionCount(std::string const& address);
    // Whether a pool table exists for an address.
    bool hasPoolTable(std::string const& address);
    // The pool of the descriptor (created on first use), for a holder that
    // borrows from it directly instead of finding it by descriptor on each
    // borrow and return (a client session, whose address keeps its pools
    // while the session lasts). Throws as getConnection when no factory
    // serves the protocol.
    std::shared_ptr<Proxy_Connection_List> poolFor(ConnectionDescriptor const& descriptor);

private:
    explicit Connection_Mgr_Impl_Std(int limit);
    Proxy_Connection_List* getProxy_Connection_List(ConnectionDescriptor const& descriptor, bool create);
    Proxy_Connection_List_Table* tableLocked(std::string const& address, bool create);

    int limit_;
    std::map<ProtocolDescriptor, Fabric_Connection_Factory_Ifc const*> factories_;
    std::map<std::string, std::unique_ptr<Proxy_Connection_List_Table>> tables_;
    std::map<std::string, int> sessionCounts_;
    std::mutex tableLock_;
    std::mutex factoryLock_;
    std::mutex sessionLock_;
};

#endif
