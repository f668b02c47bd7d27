#include "zelt/session/FabricProxyEntryList.h"

FabricProxyEntryList& FabricProxyEntryList::getProxyEntryList() {
    static FabricProxyEntryList instance;
    return instance;
}

void FabricProxyEntryList::clear() { getProxyEntryList().clearList(); }

void clearAPIProxyEntryList() { FabricProxyEntryList::clear(); }

std::list<FabricProxyEntry>::iterator FabricProxyEntryList::findLocked(FabricProxyEntry const& entry) {
    const std::string address = entry.addressText();
    for (auto it = entries_.begin(); it != entries_.end(); ++it)
        if (it->addressText() == address) return it;
    return entries_.end();
}

bool FabricProxyEntryList::containsProxyEntry(FabricProxyEntry const& entry) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return findLocked(entry) != entries_.end();
}

bool FabricProxyEntryList::addProxyEntry(FabricProxyEntry const& entry) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    if (findLocked(entry) != entries_.end()) return false;
    entries_.push_back(entry);
    return true;
}

bool FabricProxyEntryList::removeProxyEntry(FabricProxyEntry const& entry) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    auto it = findLocked(entry);
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
}

std::vector<FabricProxyEntry> FabricProxyEntryList::getProxyEntryVector() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return std::vector<FabricProxyEntry>(entries_.begin(), entries_.end());
}

void FabricProxyEntryList::clearList() {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    entries_.clear();
}

void FabricProxyEntryList::LockProxyEntryList() { mutex_.lock(); }
void FabricProxyEntryList::UnlockProxyEntryList() { mutex_.unlock(); }
