/*
 * Lends switch connections out of bounded pools and takes them back. The manager finds a table by
 * the switch's address text, the table finds a pool by connection descriptor, and the pool lends a
 * free connection, makes one through its factory, or waits for a return. Sessions are counted per
 * address, and the end of the last one removes that address's table. Locks nest in one order:
 * session counts, tables, a table's pools, then factories or a pool's monitor. Making a connection
 * and waiting for one happen with none of them held.
 */
#include "connection/Connection_Mgr_Impl_Std.h"

#include <algorithm>
#include <chrono>

#include "adapters/http/HTTPConnection.h"
#include "connection/InstanceHolder.h"
#include "rpc/CallDeadline.h"
#include "rpc/ConnectionException.h"
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"
#include "rpc/RPCConnectionSettings.h"
#include "foundation/ApiTrace.h"
#include "foundation/AtomicSetting.h"

namespace {

char const* const kSource = "connection/Connection_Mgr_Impl_Std";

void trace(char const* prefix, char const* method) { zelt::apiTrace(zelt::CAT_CONNECTION, prefix, method, kSource); }

AtomicSetting<int> g_poolLimit{16, 1, 1024};

// How long a borrower may wait for a pooled connection to come back: what is
// left of the calling thread's budget for the switch, and no longer than
// the connection wait when one is set. The wait spends that budget.
class PoolWait {
public:
    explicit PoolWait(ConnectionDescriptor const& descriptor) : descriptor_(descriptor) {}
    ~PoolWait() {
        // A borrow that met no full pool is charged nothing; otherwise all its waits are charged
        // at once, also when an exception ends the borrow. The borrowers declare this object
        // before their lock, so the lock is already released here, while deadline_, being a
        // member, is still open.
        if (waited_) CallDeadline::charge(key_, spent_);
    }
    PoolWait(PoolWait const&) = delete;
    PoolWait& operator=(PoolWait const&) = delete;
    // Waits for a change of the pool: false once the bound has passed.
    bool wait(std::unique_lock<std::mutex>& hold, std::condition_variable& changed) {
        auto const start = CallDeadline::Clock::now();
        // The end time is fixed at the first wait and kept for later ones, so wake-ups that bring
        // this borrower nothing do not extend it. With 5000 ms of budget left and a connection
        // wait of 2000, the bound is 2000 ms; a borrower woken in vain after 1500 ms has 500 ms
        // left.
        if (!waited_) {
            waited_ = true;
            key_ = CallDeadline::keyOf(descriptor_.getProxyEntry().getProxyAddress().c_str());
            long long bound = CallDeadline::remainingMs(key_);
            if (unsigned int const set = RPCConnectionSettings::connectionWaitMs())
                bound = std::min<long long>(bound, set);
            // A budget already overrun counts as zero, so the wait times out at once instead of
            // ending before it began.
            until_ = start + std::chrono::milliseconds(std::max(0LL, bound));
        }
        // There is no predicate, so true may also mean a spurious wake-up or a change meant for
        // another waiter; callers must look at the pool again.
        bool const changedInTime = changed.wait_until(hold, until_) != std::cv_status::timeout;
        spent_ += CallDeadline::Clock::now() - start;
        return changedInTime;
    }

private:
    CallDeadline::Scope deadline_;
    // A reference, not a copy: the borrower's descriptor must outlive this object.
    ConnectionDescriptor const& descriptor_;
    bool waited_ = false;
    uint64_t key_ = 0;
    CallDeadline::Clock::time_point until_;
    CallDeadline::Clock::duration spent_{0};
};

InstanceHolder<Connection_Mgr_Impl_Std>& managerHolder() {
    // Built on first use, so it does not depend on the order in which static objects of different
    // source files are initialized.
    static InstanceHolder<Connection_Mgr_Impl_Std> h;
    return h;
}

}  // namespace

Connection_Mgr_Ifc::~Connection_Mgr_Ifc() = default;

// ---- Proxy_Connection_List ----------------------------------------------------

Proxy_Connection_List::Proxy_Connection_List(int limit, Fabric_Connection_Factory_Ifc const* factory)
    : limit_(limit), factory_(factory) {}

// Lent connections are destroyed along with the free ones, so a borrower must not use its
// connection once the pool is gone. The factory has to outlive the pool.
Proxy_Connection_List::~Proxy_Connection_List() {
    std::lock_guard<std::mutex> hold(monitor_);
    for (auto* c : free_) factory_->destroyFabricConnection(c);
    free_.clear();
    for (auto* c : used_) factory_->destroyFabricConnection(c);
    used_.clear();
}

int Proxy_Connection_List::getFreeCount() {
    std::lock_guard<std::mutex> hold(monitor_);
    return static_cast<int>(free_.size());
}

int Proxy_Connection_List::getUsedCount() {
    std::lock_guard<std::mutex> hold(monitor_);
    return static_cast<int>(used_.size());
}

int Proxy_Connection_List::getTotalCount() {
    std::lock_guard<std::mutex> hold(monitor_);
    return static_cast<int>(free_.size() + used_.size());
}

int Proxy_Connection_List::getTotalLimit() { return limit_; }

// The caller holds monitor_ and has checked that free_ is not empty. Returns go to the back of the
// list and loans leave from the front, so the connection that has been free longest goes out
// first.
Fabric_Connection_Ifc* Proxy_Connection_List::lendFirstFreeLocked() {
    Fabric_Connection_Ifc* c = free_.front();
    free_.erase(free_.begin());
    used_.push_back(c);
    c->passToClient();
    return c;
}

// Compares addresses and never follows the pointer, so it can be asked about a connection that may
// no longer exist, as the lookup by ID does. The caller holds monitor_, and the iterator is good
// only until used_ changes.
std::vector<Fabric_Connection_Ifc*>::iterator Proxy_Connection_List::usedLocked(
    Fabric_Connection_Ifc const* connection) {
    for (auto it = used_.begin(); it != used_.end(); ++it)
        if (*it == connection) return it;
    return used_.end();
}

// Lets a session decide whether a connection belongs to the pool it holds or has to go to the
// manager.
bool Proxy_Connection_List::lent(Fabric_Connection_Ifc const* connection) {
    std::lock_guard<std::mutex> hold(monitor_);
    return usedLocked(connection) != used_.end();
}

Fabric_Connection_Ifc* Proxy_Connection_List::getConnection(ConnectionDescriptor const& descriptor) {
    PoolWait bound(descriptor);
    std::unique_lock<std::mutex> hold(monitor_);
    for (;;) {
        if (!free_.empty()) return lendFirstFreeLocked();
        // free_ is empty here, so the lent and the pending connections decide. With a limit of 16,
        // 14 lent and 2 being made, the sum is 16 and the borrower waits; without the pending
        // count it would make a seventeenth.
        if (static_cast<int>(free_.size() + used_.size()) + pending_ < limit_) {
            // The connection is made (connect and login) without the pool's
            // lock, its place held by the pending count; a throwing factory
            // leaves the pool as it was.
            ++pending_;
            hold.unlock();
            Fabric_Connection_Ifc* made = nullptr;
            try {
                made = factory_->createFabricConnection(descriptor);
            } catch (...) {
                hold.lock();
                --pending_;
                // The place is open again, so a waiter may now try to make a connection of its
                // own.
                changed_.notify_all();
                throw;
            }
            hold.lock();
            --pending_;
            free_.push_back(made);
            // The lock has been held since before the push, so the next pass finds free_ filled
            // and lends its front. That may be a connection returned meanwhile, and the new one
            // then stays free for the next borrower.
            continue;
        }
        // Every place is taken: wait for a connection to come back.
        if (!bound.wait(hold, changed_) && free_.empty())
            throw ConnectionException("No pooled connection came back in time.", -4);
    }
}

// Lends one particular connection and never makes one. It waits while that connection is lent out,
// and gives null when the pool does not have it or the bound passes, where the other overload
// throws.
Fabric_Connection_Ifc* Proxy_Connection_List::getConnection(ConnectionDescriptor const& descriptor,
                                                            ConnectionID const& id) {
    PoolWait bound(descriptor);
    std::unique_lock<std::mutex> hold(monitor_);
    for (;;) {
        for (auto it = free_.begin(); it != free_.end(); ++it) {
            if ((*it)->getID() == id) {
                Fabric_Connection_Ifc* c = *it;
                free_.erase(it);
                used_.push_back(c);
                c->passToClient();
                return c;
            }
        }
        // The ID's address is only compared with the lent ones. Checking again after each wake-up
        // also ends the wait when the holder had the connection replaced, since it is then in
        // neither list.
        if (usedLocked(static_cast<Fabric_Connection_Ifc const*>(id.address())) == used_.end()) return nullptr;
        if (!bound.wait(hold, changed_)) return nullptr;
    }
}

void Proxy_Connection_List::returnConnection(Fabric_Connection_Ifc* connection) { giveBack(connection); }

bool Proxy_Connection_List::giveBack(Fabric_Connection_Ifc const* connection) {
    {
        std::lock_guard<std::mutex> hold(monitor_);
        auto it = usedLocked(connection);
        // False tells the caller that this pool has not lent the connection, which covers a second
        // return as well; a session then passes it to the manager.
        if (it == used_.end()) return false;
        Fabric_Connection_Ifc* c = *it;
        used_.erase(it);
        c->returnToPool();
        free_.push_back(c);
    }
    // All waiters are woken because they want different things: some take any connection, others a
    // certain ID, and a single wake-up could go to one that cannot use it. The lock is released
    // first so that they do not wake only to block on it.
    changed_.notify_all();
    return true;
}

Fabric_Connection_Ifc* Proxy_Connection_List::replaceConnection(Fabric_Connection_Ifc* connection, int) {
    // Copied first, because the connection it comes from may be destroyed below while the
    // descriptor is still needed for the new borrow.
    ConnectionDescriptor descriptor = connection->getConnectionDescriptor();
    {
        std::lock_guard<std::mutex> hold(monitor_);
        auto it = usedLocked(connection);
        if (it != used_.end()) {
            used_.erase(it);
            factory_->destroyFabricConnection(connection);
        }
    }
    // A place has opened for waiters under the limit, and anyone waiting for the old connection's
    // ID must learn that it is gone.
    changed_.notify_all();
    // An ordinary borrow: it may lend a connection that is already free instead of a new one, and
    // it can wait or throw as any other borrow does. The freed place is not reserved for this
    // caller.
    return getConnection(descriptor);
}

// ---- Proxy_Connection_List_Table ----------------------------------------------

Proxy_Connection_List_Table::Proxy_Connection_List_Table(
    int limit, std::map<ProtocolDescriptor, Fabric_Connection_Factory_Ifc const*>* factories, std::mutex* factoryLock)
    : limit_(limit), factories_(factories), factoryLock_(factoryLock) {}

Proxy_Connection_List_Table::~Proxy_Connection_List_Table() {
    std::lock_guard<std::mutex> hold(mutex_);
    // Drops the table's share of each pool; a pool that a session still holds lives on until that
    // session lets go of it.
    pools_.clear();
}

// Both the map and its lock belong to the manager, which must therefore outlive the table.
Fabric_Connection_Factory_Ifc const* Proxy_Connection_List_Table::getFactory(ProtocolDescriptor const& protocol) {
    std::lock_guard<std::mutex> hold(*factoryLock_);
    auto it = factories_->find(protocol);
    return it == factories_->end() ? nullptr : it->second;
}

Proxy_Connection_List* Proxy_Connection_List_Table::findProxyConnectionList(ConnectionDescriptor const& descriptor) {
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto& p : pools_)
        if (p.first == descriptor) return p.second.get();
    return nullptr;
}

Proxy_Connection_List* Proxy_Connection_List_Table::getProxyConnectionList(ConnectionDescriptor const& descriptor) {
    // The temporary share ends with this statement, but the table keeps its own in pools_, so the
    // pointer is good as long as the table is.
    return sharedProxyConnectionList(descriptor).get();
}

std::shared_ptr<Proxy_Connection_List> Proxy_Connection_List_Table::sharedProxyConnectionList(
    ConnectionDescriptor const& descriptor) {
    // Held from the search to the insertion, so that two callers with equal descriptors get the
    // same pool and not one each. Without a factory it throws and adds no pool.
    std::lock_guard<std::mutex> hold(mutex_);
    for (auto& p : pools_)
        if (p.first == descriptor) return p.second;
    Fabric_Connection_Factory_Ifc const* factory = getFactory(descriptor.getProtocolDescriptor());
    if (factory == nullptr)
        throw ConnectionException("Unable to locate appropriate connection factory.",
                                  Connection_Mgr_Constants::NO_CONNECTION_FACTORY());
    pools_.emplace_back(descriptor, std::make_shared<Proxy_Connection_List>(limit_, factory));
    return pools_.back().second;
}

// ---- Connection_Mgr_Impl_Std --------------------------------------------------

Connection_Mgr_Impl_Std::Connection_Mgr_Impl_Std(int limit) : limit_(limit) {}

Connection_Mgr_Impl_Std::~Connection_Mgr_Impl_Std() {
    std::lock_guard<std::mutex> hold(tableLock_);
    tables_.clear();
}

void Connection_Mgr_Impl_Std::initialize(int limit) {
    managerHolder().create([limit] {
        // Owned by the unique_ptr until both factories are registered, so an exception in between
        // destroys the half-built manager; release then hands it to the holder.
        std::unique_ptr<Connection_Mgr_Impl_Std> mgr(new Connection_Mgr_Impl_Std(limit));
        mgr->addConnectionFactory(ProtocolDescriptor::createProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_RPC(),
                                                                               ProtocolDescriptor::INT_TYPE_RPC()),
                                  Fabric_Connection_Factory_Impl_RPC::getFactory());
        mgr->addConnectionFactory(ProtocolDescriptor::createProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_HTTP(),
                                                                               ProtocolDescriptor::INT_TYPE_HTTP()),
                                  HTTPConnectionFactory::getInstance());
        return mgr.release();
    });
}

void Connection_Mgr_Impl_Std::shutdown() { managerHolder().destroy(); }

int Connection_Mgr_Impl_Std::poolLimit() { return g_poolLimit.get(); }
void Connection_Mgr_Impl_Std::setPoolLimit(int limit) { g_poolLimit.set(limit); }
void Connection_Mgr_Impl_Std::resetPoolLimit() { g_poolLimit.reset(); }

Connection_Mgr_Impl_Std* Connection_Mgr_Impl_Std::getConnectionManager() { return managerHolder().get(); }

void Connection_Mgr_Impl_Std::addConnectionFactory(ProtocolDescriptor protocol,
                                                   Fabric_Connection_Factory_Ifc const* factory) {
    std::lock_guard<std::mutex> hold(factoryLock_);
    // Registering a protocol again replaces its factory for pools made later; existing pools keep
    // the one they were built with.
    factories_[protocol] = factory;
}

// The caller holds tableLock_. The key is the address alone, so the pools of every protocol and
// security mode for one switch share a table and can be dropped together.
Proxy_Connection_List_Table* Connection_Mgr_Impl_Std::tableLocked(std::string const& address, bool create) {
    auto it = tables_.find(address);
    if (it == tables_.end()) {
        if (!create) return nullptr;
        it = tables_
                 .emplace(address, std::unique_ptr<Proxy_Connection_List_Table>(
                                       new Proxy_Connection_List_Table(limit_, &factories_, &factoryLock_)))
                 .first;
    }
    return it->second.get();
}

Proxy_Connection_List* Connection_Mgr_Impl_Std::getProxy_Connection_List(ConnectionDescriptor const& descriptor,
                                                                         bool create) {
    std::lock_guard<std::mutex> hold(tableLock_);
    Proxy_Connection_List_Table* table = tableLocked(descriptor.proxyEntry().addressText(), create);
    if (table == nullptr) return nullptr;
    // Without 'create' an unknown descriptor gives null and leaves nothing behind, which suits
    // returns, replacements and lookups by ID: their connection can only be in a pool that already
    // exists.
    return create ? table->getProxyConnectionList(descriptor) : table->findProxyConnectionList(descriptor);
}

// Makes the table and the pool when needed, but no connection. Sharing ownership lets a session
// keep its pool after sessionEnded has removed the table.
std::shared_ptr<Proxy_Connection_List> Connection_Mgr_Impl_Std::poolFor(ConnectionDescriptor const& descriptor) {
    std::lock_guard<std::mutex> hold(tableLock_);
    return tableLocked(descriptor.proxyEntry().addressText(), true)->sharedProxyConnectionList(descriptor);
}

Fabric_Connection_Ifc* Connection_Mgr_Impl_Std::getConnection(ConnectionDescriptor const& descriptor) {
    trace("Entering ", "Connection_Mgr_Impl_Std::getConnection");
    Proxy_Connection_List* pool = getProxy_Connection_List(descriptor, true);
    if (pool == nullptr) {
        trace("Exiting method: Unable to get connection for given parameters.", "Connection_Mgr_Impl_Std::getConnection");
        return nullptr;
    }
    Fabric_Connection_Ifc* c = pool->getConnection(descriptor);
    trace("Exiting ", "Connection_Mgr_Impl_Std::getConnection");
    return c;
}

Fabric_Connection_Ifc* Connection_Mgr_Impl_Std::getConnection(ConnectionDescriptor const& descriptor,
                                                              ConnectionID const& id) {
    trace("Entering ", "Connection_Mgr_Impl_Std::getConnection");
    Proxy_Connection_List* pool = getProxy_Connection_List(descriptor, false);
    if (pool == nullptr) {
        trace("Method error: unable to get connection is method: Connection_Mgr_Impl_Std::getConnection",
              "Connection_Mgr_Impl_Std::getConnection");
        return nullptr;
    }
    Fabric_Connection_Ifc* c = pool->getConnection(descriptor, id);
    trace("Exiting ", "Connection_Mgr_Impl_Std::getConnection");
    return c;
}

void Connection_Mgr_Impl_Std::returnConnection(Fabric_Connection_Ifc const* connection) {
    trace("Entering ", "Connection_Mgr_Impl_Std::returnConnection");
    // The connection's own descriptor leads back to its pool, so the caller need not remember
    // where it was borrowed.
    Proxy_Connection_List* pool =
        connection == nullptr ? nullptr : getProxy_Connection_List(connection->getConnectionDescriptor(), false);
    if (pool == nullptr) {
        trace("Method error: NULL Connection passed to method: Connection_Mgr_Impl_Std::returnConnection",
              "Connection_Mgr_Impl_Std::returnConnection");
        return;
    }
    pool->returnConnection(const_cast<Fabric_Connection_Ifc*>(connection));
    trace("Exiting ", "Connection_Mgr_Impl_Std::returnConnection");
}

Fabric_Connection_Ifc* Connection_Mgr_Impl_Std::replaceConnection(Fabric_Connection_Ifc const* connection, int n) {
    trace("Entering ", "Connection_Mgr_Impl_Std::replaceConnection");
    if (connection == nullptr) return nullptr;
    Proxy_Connection_List* pool = getProxy_Connection_List(connection->getConnectionDescriptor(), false);
    if (pool == nullptr) return nullptr;
    Fabric_Connection_Ifc* c = pool->replaceConnection(const_cast<Fabric_Connection_Ifc*>(connection), n);
    trace("Exiting ", "Connection_Mgr_Impl_Std::replaceConnection");
    return c;
}

void Connection_Mgr_Impl_Std::sessionEstablished(FabricProxyEntry const& proxy) {
    std::lock_guard<std::mutex> hold(sessionLock_);
    // A missing entry starts at zero, so the first session for an address brings its count to 1.
    ++sessionCounts_[proxy.addressText()];
}

void Connection_Mgr_Impl_Std::sessionEnded(FabricProxyEntry const& proxy) {
    // Declared outside the block so that the table taken from the map is destroyed after both
    // locks are released.
    std::unique_ptr<Proxy_Connection_List_Table> gone;
    {
        std::lock_guard<std::mutex> hold(sessionLock_);
        std::string address = proxy.addressText();
        auto it = sessionCounts_.find(address);
        if (it == sessionCounts_.end()) return;
        // With two sessions the count drops to 1 and the pools stay; the next end brings it to 0
        // and goes on to remove them.
        if (--it->second >= 1) return;
        sessionCounts_.erase(it);
        // Taken while sessionLock_ is still held, so no new session for this address can be
        // counted between the last one's end and the removal of its table. Code that needs both
        // locks must take them in this order.
        std::lock_guard<std::mutex> tables(tableLock_);
        auto t = tables_.find(address);
        if (t != tables_.end()) {
            gone = std::move(t->second);
            tables_.erase(t);
        }
    }
    // Destroying the pools closes their connections; done outside the locks.
}

Fabric_Connection_Factory_Ifc const* Connection_Mgr_Impl_Std::factoryFor(ProtocolDescriptor const& protocol) {
    std::lock_guard<std::mutex> hold(factoryLock_);
    auto it = factories_.find(protocol);
    return it == factories_.end() ? nullptr : it->second;
}

int Connection_Mgr_Impl_Std::sessionCount(std::string const& address) {
    std::lock_guard<std::mutex> hold(sessionLock_);
    auto it = sessionCounts_.find(address);
    return it == sessionCounts_.end() ? 0 : it->second;
}

bool Connection_Mgr_Impl_Std::hasPoolTable(std::string const& address) {
    std::lock_guard<std::mutex> hold(tableLock_);
    return tables_.count(address) != 0;
}
