/*
 * Keeps the process's single list of proxy entries in the order they were added, with at most one
 * per address text. entries_ holds the entries and byAddress_ maps each address to its place in
 * that list, so the two must change together under mutex_.
 */
#include "zelt/session/FabricProxyEntryList.h"

#include <iterator>
#include <utility>

FabricProxyEntryList& FabricProxyEntryList::getProxyEntryList() {
    static FabricProxyEntryList instance;
    return instance;
}

void FabricProxyEntryList::clear() { getProxyEntryList().clearList(); }

void clearAPIProxyEntryList() { FabricProxyEntryList::clear(); }

std::list<FabricProxyEntry>::iterator FabricProxyEntryList::findLocked(FabricProxyEntry const& entry) {
    // Expects mutex_ to be held. Only the address decides a match; entries that differ in other
    // fields count as the same one.
    auto found = byAddress_.find(entry.addressText());
    return found == byAddress_.end() ? entries_.end() : found->second;
}

bool FabricProxyEntryList::containsProxyEntry(FabricProxyEntry const& entry) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    return findLocked(entry) != entries_.end();
}

bool FabricProxyEntryList::addProxyEntry(FabricProxyEntry const& entry) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    std::string address = entry.addressText();
    // A duplicate address leaves the existing entry as it is, so new credentials are not taken
    // over this way.
    if (byAddress_.count(address) != 0) return false;
    entries_.push_back(entry);
    // List iterators stay valid while other entries come and go, which is what lets the index
    // store them.
    byAddress_.emplace(std::move(address), std::prev(entries_.end()));
    return true;
}

bool FabricProxyEntryList::removeProxyEntry(FabricProxyEntry const& entry) {
    std::lock_guard<std::recursive_mutex> hold(mutex_);
    auto it = findLocked(entry);
    if (it == entries_.end()) return false;
    // The index goes first because the address is read from the entry that the next line destroys.
    byAddress_.erase(it->addressText());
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
    byAddress_.clear();
}

// The mutex is recursive, so the thread holding it here can still call the other methods; each
// lock needs an unlock from the same thread.
void FabricProxyEntryList::LockProxyEntryList() { mutex_.lock(); }
void FabricProxyEntryList::UnlockProxyEntryList() { mutex_.unlock(); }
