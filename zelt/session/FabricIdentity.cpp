/*
 * Holds what a discovery found, from a single fabric up to the process-wide cache. A
 * FabricIdentity pairs a signature with its own heap copies of the proxy entries, a
 * FabricDiscoveryInfo owns the containers of one discovery, and the cache shares identities by
 * fabric WWN. Appending, cloning and setting credentials take the identity's lock, while
 * getProxyEntryVector and the signature calls do not. An identity dropped from the cache lives on
 * until its last user releases it.
 */
#include "zelt/session/FabricIdentity.h"

FabricIdentity::FabricIdentity(FabricSignature const& signature) : signature_(signature) {}

FabricIdentity::FabricIdentity(FabricIdentity const& other) : signature_(other.signature_) {
    // Only the source needs locking, since no other thread can reach an object still under
    // construction.
    std::lock_guard<std::recursive_mutex> theirs(other.lock_);
    copyEntriesFrom(other);
}

FabricIdentity& FabricIdentity::operator=(FabricIdentity const& other) {
    // Without this test a self-assignment would delete the very entries it is about to copy.
    if (this == &other)
        return *this;
    // Both locks are taken together without risk of deadlock, even when two threads assign a pair
    // of identities to each other in opposite directions.
    std::scoped_lock both(lock_, other.lock_);
    deleteEntries();
    signature_ = other.signature_;
    copyEntriesFrom(other);
    return *this;
}

FabricIdentity::~FabricIdentity() { deleteEntries(); }

void FabricIdentity::copyEntriesFrom(FabricIdentity const& other) {
    // Expects entries_ to be empty and the other's lock to be held. With the room reserved up
    // front, push_back cannot fail and lose a freshly made copy.
    entries_.reserve(other.entries_.size());
    for (FabricProxyEntry const* e : other.entries_)
        entries_.push_back(new FabricProxyEntry(*e));
}

void FabricIdentity::deleteEntries() {
    for (FabricProxyEntry* e : entries_)
        delete e;
    // Clearing the vector keeps the deleted pointers from being deleted again by a later
    // assignment or the destructor.
    entries_.clear();
}

void FabricIdentity::appendProxyEntry(FabricProxyEntry const& entry) {
    // The copy is made before the lock is taken, which keeps the hold short, and it is released
    // only once the vector has it.
    std::unique_ptr<FabricProxyEntry> copy(new FabricProxyEntry(entry));
    std::lock_guard<std::recursive_mutex> guard(lock_);
    entries_.push_back(copy.get());
    copy.release();
}

// Hands out the live vector, not a copy. Its pointers become invalid when the identity is assigned
// to or destroyed; getProxyEntryListClone gives copies that do not.
std::vector<FabricProxyEntry*>& FabricIdentity::getProxyEntryVector() { return entries_; }

FabricSignature& FabricIdentity::getFabricSignature() { return signature_; }

std::vector<FabricProxyEntry> FabricIdentity::getProxyEntryListClone() {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    std::vector<FabricProxyEntry> out;
    out.reserve(entries_.size());
    for (FabricProxyEntry const* e : entries_)
        out.push_back(*e);
    return out;
}

WWNAddress FabricIdentity::getFabricAddress() const { return signature_.getFabricAddress(); }

void FabricIdentity::setProxyUsersAndPasswords(std::string const& user, std::string const& password) {
    std::lock_guard<std::recursive_mutex> guard(lock_);
    // An identity from the cache is shared, so all its holders see the new credentials; copies
    // taken earlier with getProxyEntryListClone keep the old ones.
    for (FabricProxyEntry* e : entries_) {
        e->setUser(user);
        e->setPassword(password);
    }
}

bool FabricIdentity::getSwitchListPopulated() { return signature_.getSwitchListPopulated(); }

void FabricIdentity::setSwitchListPopulated(bool populated) { signature_.setSwitchListPopulated(populated); }

void FabricIdentity::setSwitchSet(std::set<WWNAddress> const& switches) { signature_.setSwitchSet(switches); }

FabricDiscoveryInfo::FabricDiscoveryInfo(FabricIdentityMap* fabrics, std::vector<FabricProxyEntry>* noFabric,
                                         std::vector<FabricProxyEntry>* nullFabric)
    : fabrics_(fabrics), noFabric_(noFabric), nullFabric_(nullFabric) {}

FabricDiscoveryInfo::~FabricDiscoveryInfo() {
    if (fabrics_ != nullptr) {
        // The map holds plain pointers, so the identities must be deleted before the map that
        // leads to them.
        for (auto& f : *fabrics_)
            delete f.second;
        delete fabrics_;
    }
    delete noFabric_;
    delete nullFabric_;
}

// The accessors dereference without a test, so they need a result built from non-null containers.
FabricIdentityMap& FabricDiscoveryInfo::getFabricIdentities() { return *fabrics_; }

std::vector<FabricProxyEntry>& FabricDiscoveryInfo::getNoFabricProxies() { return *noFabric_; }

std::vector<FabricProxyEntry>& FabricDiscoveryInfo::getNullFabricProxies() { return *nullFabric_; }

DiscoveredFabricInfoCache* DiscoveredFabricInfoCache::getCache() {
    // Lives for the whole process; destroyed, with its identities, at exit.
    static DiscoveredFabricInfoCache cache;
    return &cache;
}

std::shared_ptr<FabricIdentity> DiscoveredFabricInfoCache::getFabricIdentity(WWNAddress const& fabric) {
    std::lock_guard<std::mutex> guard(lock_);
    auto it = identities_.find(fabric);
    if (it == identities_.end())
        return nullptr;
    return it->second;
}

void DiscoveredFabricInfoCache::addFabricIdentity(FabricIdentity* identity) {
    if (identity == nullptr)
        return;
    // Ownership is taken before anything that can throw, so a failed insertion still frees the
    // identity.
    std::shared_ptr<FabricIdentity> held(identity);
    WWNAddress key = identity->getFabricAddress();
    std::lock_guard<std::mutex> guard(lock_);
    identities_[key] = held;
}

void DiscoveredFabricInfoCache::clearCache() {
    std::map<WWNAddress, std::shared_ptr<FabricIdentity>> old;
    {
        std::lock_guard<std::mutex> guard(lock_);
        // Swapping empties the cache under the lock, while the old references are dropped after it
        // is released, so lookups do not wait for destructors.
        old.swap(identities_);
    }
}

size_t DiscoveredFabricInfoCache::size() {
    std::lock_guard<std::mutex> guard(lock_);
    return identities_.size();
}
