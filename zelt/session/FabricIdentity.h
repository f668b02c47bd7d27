// The results of a fabric discovery: one identity per fabric reached (its
// signature and the proxy entries that reach it), the whole result of one
// discovery, and the process-wide cache of identities from which sessions are
// later opened by fabric.
#ifndef ZELT_FABRICIDENTITY_H
#define ZELT_FABRICIDENTITY_H

#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "foundation/WWNAddress.h"
#include "rpc/FabricProxyEntry.h"
#include "zelt/session/FabricSignature.h"

class FabricIdentity {
public:
    explicit FabricIdentity(FabricSignature const& signature);
    FabricIdentity(FabricIdentity const& other);
    FabricIdentity& operator=(FabricIdentity const& other);
    virtual ~FabricIdentity();

    // Appends a copy of the entry.
    virtual void appendProxyEntry(FabricProxyEntry const& entry);
    // The identity's own sequence (it keeps ownership of the entries).
    virtual std::vector<FabricProxyEntry*>& getProxyEntryVector();
    virtual FabricSignature& getFabricSignature();
    // Copies of the entries, in order.
    virtual std::vector<FabricProxyEntry> getProxyEntryListClone();
    virtual WWNAddress getFabricAddress() const;
    // Stores that user and password in every entry.
    virtual void setProxyUsersAndPasswords(std::string const& user, std::string const& password);
    virtual bool getSwitchListPopulated();
    virtual void setSwitchListPopulated(bool populated);
    virtual void setSwitchSet(std::set<WWNAddress> const& switches);

private:
    void copyEntriesFrom(FabricIdentity const& other);
    void deleteEntries();

    FabricSignature signature_;
    std::vector<FabricProxyEntry*> entries_;
    // Serialises reads and changes of the entries of an identity that several
    // threads reach through the cache.
    mutable std::recursive_mutex lock_;
};

typedef std::map<WWNAddress, FabricIdentity*> FabricIdentityMap;

class FabricDiscoveryInfo {
public:
    // Takes the three containers over.
    FabricDiscoveryInfo(FabricIdentityMap* fabrics, std::vector<FabricProxyEntry>* noFabric,
                        std::vector<FabricProxyEntry>* nullFabric);
    virtual ~FabricDiscoveryInfo();
    FabricDiscoveryInfo(FabricDiscoveryInfo const&) = delete;
    FabricDiscoveryInfo& operator=(FabricDiscoveryInfo const&) = delete;

    // One identity per fabric WWN, in ascending WWN order.
    virtual FabricIdentityMap& getFabricIdentities();
    // Entries whose switch could not be reached or did not tell its fabric.
    virtual std::vector<FabricProxyEntry>& getNoFabricProxies();
    // Entries whose switch reported an all-zero fabric WWN.
    virtual std::vector<FabricProxyEntry>& getNullFabricProxies();

private:
    FabricIdentityMap* fabrics_;
    std::vector<FabricProxyEntry>* noFabric_;
    std::vector<FabricProxyEntry>* nullFabric_;
};

// The identities of the most recent discovery. Lookups hand out shared
// references, so an identity stays valid for its user even when a discovery
// clears or refills the cache meanwhile.
class DiscoveredFabricInfoCache {
public:
    static DiscoveredFabricInfoCache* getCache();

    // The identity of that fabric, or null.
    std::shared_ptr<FabricIdentity> getFabricIdentity(WWNAddress const& fabric);
    // Takes the identity over, keyed by its fabric WWN; one already held under
    // that WWN is released.
    void addFabricIdentity(FabricIdentity* identity);
    void clearCache();
    size_t size();

private:
    DiscoveredFabricInfoCache() = default;

    std::mutex lock_;
    std::map<WWNAddress, std::shared_ptr<FabricIdentity>> identities_;
};

#endif
