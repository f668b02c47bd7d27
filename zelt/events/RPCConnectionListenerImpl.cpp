#include "zelt/events/RPCConnectionListenerImpl.h"

#include <atomic>
#include <cstring>
#include <ctime>

#include "remapi.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "fdmi/FDMIManager.h"
#include "ficon/FICONManager.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/session/Session.h"

namespace {

// The count table is shared by the process and guarded by one recursive
// lock, held for the whole of an update: starting eventing reaches
// eventServerStarted again on the same thread.
std::recursive_mutex& tableLock() {
    static std::recursive_mutex m;
    return m;
}
std::map<std::string, int>& table() {
    static auto* t = new std::map<std::string, int>();
    return *t;
}

std::atomic<RPCConnectionListenerImpl::SessionResolver> g_resolver{nullptr};

OID_t fabricOID(Session* session) {
    OID_t fabric;
    std::memset(&fabric, 0, sizeof fabric);
    std::string text = session->GetFabricOIDText();
    std::strncpy(fabric.oid, text.c_str(), sizeof fabric.oid - 1);
    fabric.sessionId = static_cast<uint32_t>(session->GetSessionID());
    return fabric;
}

// The session's transactions that end with the connection's login: those
// whose ticket the login's end marked lost, and on a lost connection those
// it carries (its login is over). A transaction without a ticket (a zoning
// level without switch transactions) is tied to no login: it ends with any
// lost connection of its session, and a reconnection leaves it.
int endedTransactions(Fabric_Connection_Impl_RPC const* connection, Session* session, bool connectionLost) {
    int kinds = 0;
    for (int kind : {Session::TRANSACTION_ZONING, Session::TRANSACTION_SECURITY}) {
        if (!session->IsTransactionLocked(kind)) continue;
        std::shared_ptr<TransactionTicket> ticket = session->GetTransactionTicket(kind);
        bool const ended = ticket ? ticket->lost() || (connectionLost && connection->carries(ticket)) : connectionLost;
        if (ended) kinds |= kind;
    }
    return kinds;
}

// Drops the reference the resolver handed out when it goes out of scope.
// The session a connection names, held for the announcement's handling.
struct Resolved {
    SessionRef ref;
    Session* s;
    explicit Resolved(SessionRef held) : ref(std::move(held)), s(ref.get()) {}
};

}  // namespace

RPCConnectionListenerImpl::~RPCConnectionListenerImpl() {
    std::lock_guard<std::recursive_mutex> hold(tableLock());
    table().clear();
}

void RPCConnectionListenerImpl::setSessionResolver(SessionResolver resolver) { g_resolver.store(resolver); }

SessionRef RPCConnectionListenerImpl::sessionOf(Fabric_Connection_Impl_RPC const* connection) {
    if (connection == nullptr) return SessionRef();
    SessionResolver r = g_resolver.load();
    if (r != nullptr) return SessionRef(r(connection));
    // The handle made for the connection names its session.
    _CONX_DESCRIPTOR* handle = connection->getConx_Descriptor();
    // A session being destroyed (its count at 0) is not revived.
    if (handle == nullptr || handle->session == nullptr || !handle->session->TryAddRef()) return SessionRef();
    return SessionRef(handle->session);
}

int RPCConnectionListenerImpl::countOf(std::string const& fabric) {
    std::lock_guard<std::recursive_mutex> hold(tableLock());
    auto it = table().find(fabric);
    return it == table().end() ? -1 : it->second;
}

void RPCConnectionListenerImpl::update(Fabric_Connection_Impl_RPC const* connection, Session* session, bool countIn) {
    if (session == nullptr) return;
    // The table only decides; eventing is started and the loss announced
    // after its lock is released (they take the event manager's, the
    // session's and the caches' locks and call the switch).
    std::string key = session->GetFabricOIDText();
    bool start = false, lost = false;
    {
        std::lock_guard<std::recursive_mutex> hold(tableLock());
        auto it = table().find(key);
        if (it == table().end()) {
            if (!countIn) return;
            table()[key] = 1;
            start = true;
        } else if (countIn) {
            start = ++it->second == 1;
        } else {
            lost = --it->second == 0;
        }
    }
    if (start) startEventServer(connection, session);
    if (!lost) return;
    OID_t fabric = fabricOID(session);
    EventManager* events = EventManager::instance();
    if (events != nullptr && session->eventTurnedOn()) events->connectionLost(fabric, session);
    FICONManager::ifExists([&](FICONManager& m) { m.connectionLost(fabric); });
    FDMIManager::ifExists([&](FDMIManager& m) { m.connectionLost(fabric); });
}

void RPCConnectionListenerImpl::startEventServer(Fabric_Connection_Impl_RPC const* connection, Session* session) {
    OID_t fabric = fabricOID(session);
    EventManager* events = EventManager::instance();
    if (events != nullptr) events->startEventServer(session, fabric, connection);
}

void RPCConnectionListenerImpl::eventServerStarted(OID_t const& fabric) {
    std::lock_guard<std::recursive_mutex> hold(tableLock());
    std::string key(fabric.oid, strnlen(fabric.oid, sizeof fabric.oid));
    if (table().find(key) == table().end()) table()[key] = 1;
}

void RPCConnectionListenerImpl::connectionCreated(Fabric_Connection_Impl_RPC const* connection) {
    Resolved session(sessionOf(connection));
    if (session.s != nullptr) update(connection, session.s, true);
}

void RPCConnectionListenerImpl::connectionDestroyed(Fabric_Connection_Impl_RPC const*) {}

namespace {
// Set while this thread handles a reconnection's announcement.
thread_local bool t_inReconnected = false;
}  // namespace

void RPCConnectionListenerImpl::connectionReconnected(Fabric_Connection_Impl_RPC const* connection) {
    // The announcement comes from inside a reconnection; anything it calls
    // that reconnects again would announce again on this thread. Such a
    // nested announcement is ignored: the outer one counts the connection.
    if (t_inReconnected) return;
    t_inReconnected = true;
    struct Leave {
        ~Leave() { t_inReconnected = false; }
    } leave;
    // No probe of the switch here: the call whose retry reconnected asks it
    // again on the new connection at once, and a probe before that would
    // cost a whole call time-out more for each reconnection of a switch
    // that answers late.
    Resolved session(sessionOf(connection));
    if (session.s == nullptr) return;
    // A transaction that the replaced login carried is gone with it.
    abortTransactions(session.s, endedTransactions(connection, session.s, false));
    update(connection, session.s, true);
}

void RPCConnectionListenerImpl::getEventTemplate(Session* session, EventMessage_t* event, OID_t* noObjects) {
    std::memset(event, 0, sizeof *event);
    event->fabricOID = fabricOID(session);
    std::memset(noObjects, 0, sizeof *noObjects);
    event->affectedObjects = noObjects;
    event->thresholdEvent = nullptr;
    EventManager::getTimeInfo(static_cast<long>(std::time(nullptr)), event->date, event->time, false);
}

void RPCConnectionListenerImpl::abortTransactions(Session* session, int kinds) {
    if (kinds == 0) return;
    // The client learns of the abort through the event manager; the zoning
    // engine drops the session's uncommitted zoning state.
    EventMessage_t record;
    OID_t none;
    getEventTemplate(session, &record, &none);
    record.code = ORV_EVENT_TRANSACTION_ABORTED;
    record.subtype = 192;
    static const char text[] = "API: transaction aborted";
    std::memcpy(record.details.text, text, sizeof text);
    record.details.length = sizeof text - 1;
    EventManager* events = EventManager::instance();
    if (events != nullptr) events->eventCallback(&record);
    if (kinds & Session::TRANSACTION_ZONING) {
        // The loss may be announced on a thread inside a switch call (one
        // holding a connection, perhaps the session's zoning-state lock):
        // the clean-up never waits for the zoning-state lock. When a zoning
        // operation holds it, the clean-up runs as that operation's hold
        // ends.
        bool const tied = static_cast<bool>(session->GetTransactionTicket(Session::TRANSACTION_ZONING));
        ZoningHold::cleanUpWhenFree(session, tied ? ZoningMutex::CLEANUP_LOST : ZoningMutex::CLEANUP_REPORTED);
        session->ClearTransactionDirty(Session::TRANSACTION_ZONING);
    }
    // The switch's security transaction went with the login that held it:
    // the session's ends as an end would leave it, and the policies made in
    // it since the last commit are dropped, so nothing of it is sent later
    // and a new one can start.
    if (kinds & Session::TRANSACTION_SECURITY) SecureManager::transactionLost(session);
    session->ClearTransactionLock(kinds);
}

void RPCConnectionListenerImpl::connectionLost(Fabric_Connection_Impl_RPC const* connection) {
    Resolved session(sessionOf(connection));
    if (session.s == nullptr) return;
    abortTransactions(session.s, endedTransactions(connection, session.s, true));
    update(connection, session.s, false);
}
