// The library's listener of RPC connection events: counts, per fabric, the
// RPC connections of sessions on that fabric. The first counted connection
// starts eventing for the fabric; when the count falls back to zero the event
// manager and the FICON and adapter caches are told the fabric's connection
// is lost. A lost connection also ends the session's open transactions and
// tells the clients so with an event.
#ifndef CONNECTION_RPCCONNECTIONLISTENERIMPL_H
#define CONNECTION_RPCCONNECTIONLISTENERIMPL_H

#include <map>
#include <mutex>
#include <string>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionNotifier.h"
#include "zelt/session/Session.h"

class RPCConnectionListenerImpl : public RPCConnectionListener {
public:
    RPCConnectionListenerImpl() = default;
    virtual ~RPCConnectionListenerImpl();  // empties the count table

    void connectionCreated(Fabric_Connection_Impl_RPC const* connection) override;
    void connectionDestroyed(Fabric_Connection_Impl_RPC const* connection) override;
    void connectionReconnected(Fabric_Connection_Impl_RPC const* connection) override;
    void connectionLost(Fabric_Connection_Impl_RPC const* connection) override;

    // Counts a connection of the session's fabric in (true) or out (false).
    void update(Fabric_Connection_Impl_RPC const* connection, Session* session, bool countIn);
    void startEventServer(Fabric_Connection_Impl_RPC const* connection, Session* session);
    // Gives the fabric an entry (count 1) when it has none.
    void eventServerStarted(OID_t const& fabric);
    // Ends the session's open transactions after its connection was lost;
    // with a transaction open, clients get the event "API: transaction
    // aborted" (code 19, subtype 192).
    // Ends the session's transactions of those kinds (bits of the
    // transaction lock word): the client hears of the abort, the zoning
    // engine reverts what the session had not committed.
    void abortTransactions(Session* session, int kinds);
    // The head of an event record of the session: its fabric, the current
    // (local) date and time, the given empty affected-object list.
    static void getEventTemplate(Session* session, EventMessage_t* event, OID_t* noObjects);

    // The count of a fabric identifier text; -1 when it has no entry.
    static int countOf(std::string const& fabric);

    // Replaces the way the session behind a connection is found (through the
    // handle made for the connection) (tests). The session comes back with a
    // reference the listener drops; null makes the announcement ignored.
    typedef Session* (*SessionResolver)(Fabric_Connection_Impl_RPC const* connection);
    static void setSessionResolver(SessionResolver resolver);

private:
    static SessionRef sessionOf(Fabric_Connection_Impl_RPC const* connection);
};

#endif
