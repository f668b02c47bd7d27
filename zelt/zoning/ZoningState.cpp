// The zoning state of a session: the map set and its containers, the typed
// lookups of the engine, and the release of the state at the session's end.
#include <memory>

#include "foundation/sdd.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

void freeMemberMaps(ZoningMemberMaps* maps) {
    if (maps == nullptr) return;
    for (auto& entry : *maps) delete entry.second;
    delete maps;
}

void freeTable(TransactionTable* table) {
    if (table == nullptr) return;
    for (TransactionEntry* entry : *table) delete entry;
    delete table;
}

void freeCache(ZoningCache* cache) {
    if (cache == nullptr) return;
    for (ZIRE_ZoningObject* record : *cache) delete record;
    delete cache;
}

bool isKey(std::string const& key, std::initializer_list<char const*> keys) {
    for (char const* k : keys)
        if (key == k) return true;
    return false;
}

}  // namespace

ZoningMapSet::~ZoningMapSet() {
    for (auto& entry : entries_) freeContainer(entry.first, entry.second);
}

ZoningMapSet* ZoningMapSet::makeStandard() {
    std::unique_ptr<ZoningMapSet> set(new ZoningMapSet);
    set->insert(ZoningKeys::FZDB, new ZoningNameMap);
    set->insert(ZoningKeys::FZDBZ, new ZoningMemberMaps);
    set->insert(ZoningKeys::FZDBZALIAS, new ZoningMemberMaps);
    set->insert(ZoningKeys::FZDBZSET, new ZoningMemberMaps);
    set->insert(ZoningKeys::AZDB, new ZoningNameMap);
    set->insert(ZoningKeys::AZDBZ, new ZoningMemberMaps);
    set->insert(ZoningKeys::DBTRTABLE, new TransactionTable);
    set->insert(ZoningKeys::OIDSET, new ZoningOIDSet);
    return set.release();
}

void ZoningMapSet::freeContainer(std::string const& key, void* container) {
    if (container == nullptr) return;
    if (isKey(key, {ZoningKeys::FZDB, ZoningKeys::AZDB}))
        delete static_cast<ZoningNameMap*>(container);
    else if (isKey(key, {ZoningKeys::FZDBZ, ZoningKeys::FZDBZALIAS, ZoningKeys::FZDBZSET, ZoningKeys::AZDBZ}))
        freeMemberMaps(static_cast<ZoningMemberMaps*>(container));
    else if (key == ZoningKeys::DBTRTABLE)
        freeTable(static_cast<TransactionTable*>(container));
    else if (key == ZoningKeys::OIDSET)
        delete static_cast<ZoningOIDSet*>(container);
    else if (isKey(key, {ZoningKeys::FZDBCACHE, ZoningKeys::AZDBCACHE}))
        freeCache(static_cast<ZoningCache*>(container));
}

void* ZoningMapSet::find(std::string const& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

bool ZoningMapSet::insert(std::string const& key, void* container) {
    return entries_.emplace(key, container).second;
}

void* ZoningMapSet::take(std::string const& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    void* container = it->second;
    entries_.erase(it);
    return container;
}

void* ZoningUtil::getZoningMapForFabric(std::string, std::string key) {
    if (session_ == nullptr) return nullptr;
    ZoningMapSet* set = session_->getZoningMapSet();
    return set == nullptr ? nullptr : set->find(key);
}

ZoningNameMap* ZoningUtil::getNameMap(std::string const& key) {
    if (!isKey(key, {ZoningKeys::FZDB, ZoningKeys::AZDB})) return nullptr;
    return static_cast<ZoningNameMap*>(getZoningMapForFabric("", key));
}

ZoningMemberMaps* ZoningUtil::getMemberMaps(std::string const& key) {
    if (!isKey(key, {ZoningKeys::FZDBZ, ZoningKeys::FZDBZALIAS, ZoningKeys::FZDBZSET, ZoningKeys::AZDBZ}))
        return nullptr;
    return static_cast<ZoningMemberMaps*>(getZoningMapForFabric("", key));
}

TransactionTable* ZoningUtil::getTransactionTable() {
    return static_cast<TransactionTable*>(getZoningMapForFabric("", ZoningKeys::DBTRTABLE));
}

ZoningOIDSet* ZoningUtil::getDeletionSet() {
    return static_cast<ZoningOIDSet*>(getZoningMapForFabric("", ZoningKeys::OIDSET));
}

bool ZoningUtil::destroyObject(std::string const& oid) {
    if (session_ == nullptr) return false;
    std::string key = oid;
    if (session_->FindObjectNoSynch(key) == nullptr) return false;
    session_->DeleteObject(key);
    return true;
}

void ZoningUtil::releaseZoningState() {}
