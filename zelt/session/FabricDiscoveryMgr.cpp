/*
 * Finds the reachable fabrics by asking the switch behind each proxy entry for its fabric WWN over
 * a short-lived RPC connection and grouping the entries by the answer. getFabricDiscoveryInfo puts
 * each entry in the fabric map or in one of two lists for entries without a usable fabric, and
 * lends the open connection to populateSwitchListIfEmpty so that the fabric's switches can be
 * listed. Copies of the identities then go to the process-wide cache, and the originals go to the
 * caller.
 */
#include "zelt/session/FabricDiscoveryMgr.h"

#include <memory>
#include <mutex>
#include <set>

#include "foundation/ProtocolDescriptor.h"
#include "rpc/ConnectionDescriptor.h"
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "rpc/SecureLoginFallback.h"
#include "zelt/session/DiscTrace.h"
#include "zelt/session/FabSegUtil.h"
#include "connection/InstanceHolder.h"
#include "zelt/session/FabricProxyEntryList.h"

namespace {

InstanceHolder<FabricDiscoveryMgr>& mgrHolder() {
    // A function-local static is built on first use, so the holder exists no matter how early
    // start-up code asks for it.
    static InstanceHolder<FabricDiscoveryMgr> h;
    return h;
}

// A connection of the RPC factory that does not log in, destroyed with the
// guard.
class DiscoveryConnection {
public:
    explicit DiscoveryConnection(FabricProxyEntry const& entry) {
        ProtocolDescriptor protocol = ProtocolDescriptor::createProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_RPC(),
                                                                                   ProtocolDescriptor::INT_TYPE_RPC());
        ConnectionDescriptor descriptor(protocol, entry, ConnectionDescriptor::INT_UNKNOWN_MODE);
        Fabric_Connection_Ifc* made = factory()->createFabricConnection(descriptor);
        conn_ = dynamic_cast<Fabric_Connection_Impl_RPC*>(made);
        // The cast gives null for a connection of another class as well as for none at all. The
        // destructor does not run when a constructor throws, so the connection has to go back to
        // the factory here.
        if (conn_ == nullptr) {
            factory()->destroyFabricConnection(made);
            throw ConnectionException("Unable to establish RPC connnection", -10023);
        }
    }
    ~DiscoveryConnection() {
        if (conn_ != nullptr)
            factory()->destroyFabricConnection(conn_);
    }
    DiscoveryConnection(DiscoveryConnection const&) = delete;
    DiscoveryConnection& operator=(DiscoveryConnection const&) = delete;
    Fabric_Connection_Impl_RPC* get() const { return conn_; }

private:
    static Fabric_Connection_Factory_Impl_RPC* factory() { return Fabric_Connection_Factory_Impl_RPC::getFactory(); }
    Fabric_Connection_Impl_RPC* conn_ = nullptr;
};

}  // namespace

void FabricDiscoveryMgr::initialize() { mgrHolder().create(); }

void FabricDiscoveryMgr::shutdown() { mgrHolder().destroy(); }

FabricDiscoveryMgr* FabricDiscoveryMgr::getMgr() { return mgrHolder().get(); }

FabricDiscoveryMgr::~FabricDiscoveryMgr() = default;

FabricDiscoveryInfo* FabricDiscoveryMgr::getFabricDiscoveryInfo() {
    // The vector is a copy taken under the list's lock, so entries added or removed during the
    // discovery do not affect it.
    return getFabricDiscoveryInfo(FabricProxyEntryList::getProxyEntryList().getProxyEntryVector());
}

void FabricDiscoveryMgr::populateSwitchListIfEmpty(FabricIdentity& identity, Fabric_Connection_Impl_RPC* connection) {
    // Without this test each further entry of the same fabric would log in again.
    if (identity.getSwitchListPopulated() || !connection->canLogin())
        return;
    try {
        // The discovery connection is made for no particular security mode:
        // the secure login, then the plain one where the fallback rule allows.
        SecureLoginFallback::login(*connection, Vstl_Discovery, "FabricDiscoveryMgr::populateSwitchListIfEmpty");
        std::set<WWNAddress> switches;
        FabSegUtil::populateFabricSwitchList(connection, switches);
        // The set is stored only after the whole listing succeeded. A failure leaves the identity
        // unfilled, and the next entry that reaches the same fabric tries again through its own
        // connection.
        identity.setSwitchSet(switches);
    } catch (ConnectionException const& e) {
        ORV_DISC_TRACE(Vstl_Discovery, "Switch list not read: ", e.getMessage().c_str());
    }
}

FabricDiscoveryInfo* FabricDiscoveryMgr::getFabricDiscoveryInfo(std::vector<FabricProxyEntry> entries) {
    DiscoveredFabricInfoCache* cache = DiscoveredFabricInfoCache::getCache();
    // The old identities go first, so lookups in the cache find none of them while the discovery
    // runs, and a discovery that throws leaves the cache empty.
    cache->clearCache();
    std::unique_ptr<FabricIdentityMap> fabrics(new FabricIdentityMap);
    // The map holds plain pointers, which its unique_ptr does not delete. Declared after the map,
    // this guard is destroyed before it and can still walk it to delete the identities.
    struct MapGuard {
        FabricIdentityMap* m;
        ~MapGuard() {
            if (m != nullptr)
                for (auto& f : *m)
                    delete f.second;
        }
    } mapGuard{fabrics.get()};
    std::unique_ptr<std::vector<FabricProxyEntry>> noFabric(new std::vector<FabricProxyEntry>);
    std::unique_ptr<std::vector<FabricProxyEntry>> nullFabric(new std::vector<FabricProxyEntry>);

    for (FabricProxyEntry const& original : entries) {
        FabricProxyEntry entry(original);
        WWNAddress fabric(static_cast<unsigned char const*>(nullptr));
        std::unique_ptr<DiscoveryConnection> conn;
        try {
            conn.reset(new DiscoveryConnection(entry));
            conn->get()->setRetryCount(0);
            conn->get()->setRetryWait(0);
            fabric = conn->get()->getFabricWWNAddress();
        } catch (ConnectionException const&) {
            // One failing entry does not end the discovery: it is noted here, whether the
            // connection or the WWN request failed, and the loop goes on.
            noFabric->push_back(entry);
            continue;
        }
        if (fabric.isNullWWN()) {
            nullFabric->push_back(entry);
            continue;
        }
        auto it = fabrics->find(fabric);
        if (it == fabrics->end()) {
            std::unique_ptr<FabricIdentity> id(new FabricIdentity(FabricSignature(fabric, {}, false)));
            it = fabrics->emplace(fabric, id.get()).first;
            // Released only after the map holds the pointer: if emplace throws, id still deletes
            // the identity, and afterwards mapGuard does.
            id.release();
        }
        // Example: of three entries, two report fabric A and one reports a null WWN. The map then
        // has one identity with two entries, and nullFabric has one entry.
        it->second->appendProxyEntry(entry);
        populateSwitchListIfEmpty(*it->second, conn->get());
    }

    // The cache takes ownership of what it is given and the caller's result deletes its own
    // identities, so each side needs separate objects.
    for (auto& f : *fabrics)
        cache->addFabricIdentity(new FabricIdentity(*f.second));

    FabricDiscoveryInfo* info = new FabricDiscoveryInfo(fabrics.get(), noFabric.get(), nullFabric.get());
    // The result owns the containers from here on, so the guards let go. Had the allocation above
    // thrown, they would still have freed everything.
    mapGuard.m = nullptr;
    fabrics.release();
    noFabric.release();
    nullFabric.release();
    return info;
}
