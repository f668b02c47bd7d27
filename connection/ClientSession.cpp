#include "connection/ClientSession.h"

#include <algorithm>
#include <chrono>

#include "connection/Connection_Mgr_Impl_Std.h"
#include "foundation/CallWindow.h"
#include "rpc/CallDeadline.h"
#include "rpc/ConnectionDescriptor.h"
#include "rpc/RPCConnectionSettings.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"

ClientSession::ClientSession(FabricProxyEntry const& entry, Fabric_Connection_Impl_RPC* primary, bool secure)
    : entry_(entry),
      budgetKey_(CallDeadline::keyOf(entry.getProxyAddress().c_str())),
      rpcDescriptor_(ProtocolDescriptor::createProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_RPC(),
                                                                  ProtocolDescriptor::INT_TYPE_RPC()),
                     entry,
                     secure ? ConnectionDescriptor::INT_SECURE_SAN_MODE : ConnectionDescriptor::INT_NON_SECURE_SAN_MODE),
      primary_(primary),
      secure_(secure) {
    if (primary_ != nullptr) primary_->setFailureClock(&unanswered_);
    if (Connection_Mgr_Impl_Std* mgr = Connection_Mgr_Impl_Std::getConnectionManager()) {
        mgr->sessionEstablished(entry_);
        // The pool is made empty; its connections are made when callers meet.
        try {
            rpcPool_ = mgr->poolFor(rpcDescriptor_);
        } catch (ConnectionException const&) {
            rpcPool_ = nullptr;  // no RPC factory: the callers share the primary connection
        }
    }
}

ClientSession::~ClientSession() {
    try {
        if (Connection_Mgr_Impl_Std* mgr = Connection_Mgr_Impl_Std::getConnectionManager())
            mgr->sessionEnded(entry_);
    } catch (...) {
    }
    if (primary_ != nullptr)
        Fabric_Connection_Factory_Impl_RPC::destroyRPCConnection(primary_);
    primary_ = nullptr;
}

uint32_t ClientSession::hashCode() const { return entry_.hashCode(); }

bool ClientSession::equals(Vestrel_CollectionMember_Ifc const* other) const {
    if (other == nullptr)
        return false;
    if (other == this)
        return true;
    ClientSession const* o = dynamic_cast<ClientSession const*>(other);
    return o != nullptr && entry_ == o->entry_;
}

int ClientSession::getAccessLevel() {
    Fabric_Connection_Impl_RPC* c = getPrimaryConnection();
    if (c == nullptr)
        return -1;
    int level = c->getAccessLevel();
    returnConnection(c);
    return level;
}

FabricProxyEntry ClientSession::getProxyEntry() const { return entry_; }

bool ClientSession::isSecureSANSession() const { return secure_; }

namespace {
// A borrow in progress: the window it opened closes again unless the borrow
// succeeded (then the return closes it).
struct Borrowing {
    Borrowing() { callwindow::enterCall(); }
    ~Borrowing() {
        if (!kept) callwindow::leaveCall();
    }
    template <class C>
    C* keep(C* c) {
        kept = c != nullptr;
        return c;
    }
    bool kept = false;
};
}  // namespace

// Borrows give up the caller's window locks (a session's) before they wait
// for a connection, and the return takes them back: no thread waits for a
// connection, or on a switch, while holding a session's lock.
Fabric_Connection_Impl_RPC* ClientSession::getPooledRPCConnection() {
    Borrowing borrow;
    return borrow.keep(pooledRPC());
}

Fabric_Connection_Impl_RPC* ClientSession::getPrimaryConnection() {
    Borrowing borrow;
    return borrow.keep(primary());
}

Fabric_Connection_Impl_RPC* ClientSession::pooledRPC() {
    {
        std::lock_guard<std::mutex> hold(monitor_);
        if (primary_ == nullptr)
            return nullptr;  // a replacement failed: the session has no connection left
        if (!primaryInUse_) {
            primaryInUse_ = true;
            return primary_;
        }
    }
    if (rpcPool_ != nullptr) {
        Fabric_Connection_Ifc* pooled = nullptr;
        try {
            pooled = rpcPool_->getConnection(rpcDescriptor_);
        } catch (ConnectionException const&) {
            pooled = nullptr;  // the switch takes no further connection now: wait for the primary one
        }
        if (auto* c = dynamic_cast<Fabric_Connection_Impl_RPC*>(pooled)) return c;
        if (pooled != nullptr) rpcPool_->giveBack(pooled);
    }
    return primary();
}

bool ClientSession::hasConnection() {
    std::lock_guard<std::mutex> hold(monitor_);
    return primary_ != nullptr || primaryInUse_;  // in use: its holder may be replacing it
}

// The wait is bounded by the caller's budget for the switch: a holder keeps
// the connection for one request at a time, and its requests the switch
// answers cost the waiter nothing; the time the holder's tries go unanswered
// spends the waiter's budget as its own would, and a waiter whose budget
// runs out gets none, as when the session has no connection left.
Fabric_Connection_Impl_RPC* ClientSession::primary() {
    CallDeadline::Scope deadline;
    std::unique_lock<std::mutex> hold(monitor_);
    auto const free = [this] { return !primaryInUse_; };
    if (!free()) {
        long long bound = CallDeadline::remainingMs(budgetKey_);
        if (unsigned int const set = RPCConnectionSettings::connectionWaitMs())
            bound = std::min<long long>(bound, set);
        if (bound <= 0)
            return nullptr;
        long long const unansweredBefore = unanswered_.load();
        auto const start = CallDeadline::Clock::now();
        bool const got = released_.wait_for(hold, std::chrono::milliseconds(bound), free);
        auto const waited = CallDeadline::Clock::now() - start;
        if (!got) {
            CallDeadline::charge(budgetKey_, waited);
            return nullptr;
        }
        CallDeadline::charge(budgetKey_, std::min<CallDeadline::Clock::duration>(
                                             waited, std::chrono::nanoseconds(unanswered_.load() - unansweredBefore)));
    }
    if (primary_ == nullptr)
        return nullptr;
    primaryInUse_ = true;
    return primary_;
}

Fabric_Connection_Impl_RPC* ClientSession::tryPrimaryConnection() {
    Borrowing borrow;
    std::lock_guard<std::mutex> hold(monitor_);
    if (primary_ == nullptr || primaryInUse_)
        return nullptr;
    primaryInUse_ = true;
    return borrow.keep(primary_);
}

Fabric_Connection_Ifc* ClientSession::getPooledConnection(ProtocolDescriptor const& protocol) {
    Borrowing borrow;
    Connection_Mgr_Impl_Std* mgr = Connection_Mgr_Impl_Std::getConnectionManager();
    if (mgr == nullptr)
        throw ConnectionException("Error session closed.", -222);
    return borrow.keep(mgr->getConnection(ConnectionDescriptor(protocol, entry_, getSecureSANMode())));
}

Fabric_Connection_Ifc* ClientSession::getPooledConnection(ProtocolDescriptor const& protocol, ConnectionID const& id) {
    Borrowing borrow;
    Connection_Mgr_Impl_Std* mgr = Connection_Mgr_Impl_Std::getConnectionManager();
    if (mgr == nullptr)
        throw ConnectionException("Error session closed.", -222);
    return borrow.keep(mgr->getConnection(ConnectionDescriptor(protocol, entry_, getSecureSANMode()), id));
}

void ClientSession::returnConnection(Fabric_Connection_Ifc const* connection) {
    if (connection == nullptr)
        return;
    struct Returned {
        ~Returned() { callwindow::leaveCall(); }
    } returned;
    {
        std::lock_guard<std::mutex> hold(monitor_);
        if (primary_ != nullptr && connection == static_cast<Fabric_Connection_Ifc const*>(primary_)) {
            primaryInUse_ = false;
            released_.notify_one();
            return;
        }
    }
    if (rpcPool_ != nullptr && rpcPool_->giveBack(connection)) return;
    if (Connection_Mgr_Impl_Std* mgr = Connection_Mgr_Impl_Std::getConnectionManager())
        mgr->returnConnection(connection);
}

Fabric_Connection_Ifc* ClientSession::replaceConnection(Fabric_Connection_Ifc* connection, int n) {
    Fabric_Connection_Impl_RPC* old = nullptr;
    {
        std::lock_guard<std::mutex> hold(monitor_);
        if (connection != nullptr && primary_ != nullptr &&
            connection == static_cast<Fabric_Connection_Ifc*>(primary_)) {
            old = primary_;
            primary_ = nullptr;
        }
    }
    if (old != nullptr) {
        // The caller holds the primary connection, so no other caller takes
        // it meanwhile; the old one goes and the new one is made (a login on
        // the network, announced to the listeners) without the monitor held.
        Fabric_Connection_Factory_Impl_RPC::destroyRPCConnection(old);
        Fabric_Connection_Impl_RPC* made = nullptr;
        try {
            made = Fabric_Connection_Factory_Impl_RPC::createRPCConnection(entry_, getSecureSANMode());
        } catch (...) {
            // The holder no longer holds anything: let waiters see that the
            // session has no primary connection instead of waiting on.
            std::lock_guard<std::mutex> hold(monitor_);
            primaryInUse_ = false;
            released_.notify_all();
            throw;
        }
        made->setFailureClock(&unanswered_);
        std::lock_guard<std::mutex> hold(monitor_);
        primary_ = made;
        return primary_;
    }
    if (rpcPool_ != nullptr && rpcPool_->lent(connection)) return rpcPool_->replaceConnection(connection, n);
    Connection_Mgr_Impl_Std* mgr = Connection_Mgr_Impl_Std::getConnectionManager();
    if (mgr == nullptr)
        throw ConnectionException("Error session closed.", -222);
    return mgr->replaceConnection(connection, n);
}

int ClientSession::getSecureSANMode() const {
    return secure_ ? ConnectionDescriptor::INT_SECURE_SAN_MODE : ConnectionDescriptor::INT_NON_SECURE_SAN_MODE;
}
