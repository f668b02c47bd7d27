// The process-wide list of proxy switches: one entry per address text, kept
// in the order the entries were added. It outlives the library's shutdown.
#ifndef ZELT_FABRICPROXYENTRYLIST_H
#define ZELT_FABRICPROXYENTRYLIST_H

#include <list>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "rpc/FabricProxyEntry.h"

class FabricProxyEntryList {
public:
    static FabricProxyEntryList& getProxyEntryList();
    // Empties the one list (start-up and shutdown when asked to).
    static void clear();

    // Entries are found by their address text alone.
    bool containsProxyEntry(FabricProxyEntry const& entry);
    // Appends a copy unless the address is present; true when appended.
    bool addProxyEntry(FabricProxyEntry const& entry);
    // Removes the first entry with that address; true when one was removed.
    bool removeProxyEntry(FabricProxyEntry const& entry);
    std::vector<FabricProxyEntry> getProxyEntryVector();
    void clearList();

    void LockProxyEntryList();
    void UnlockProxyEntryList();

private:
    FabricProxyEntryList() = default;
    std::list<FabricProxyEntry>::iterator findLocked(FabricProxyEntry const& entry);

    std::recursive_mutex mutex_;
    std::list<FabricProxyEntry> entries_;
    // The entries by address text, so that appending the proxies of a large
    // SAN one by one does not compare each with all before it.
    std::unordered_map<std::string, std::list<FabricProxyEntry>::iterator> byAddress_;
};

// The clear step of the library's start-up and shutdown.
void clearAPIProxyEntryList();

#endif
