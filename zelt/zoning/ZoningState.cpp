// The zoning state of a session: the map set and its containers, the typed
// lookups of the engine, and the release of the state at the session's end.
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <tuple>

#include "foundation/sdd.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

// The outer map owns its inner maps, so they go first. A null inner map does no harm to delete.
void freeMemberMaps(ZoningMemberMaps* maps) {
    if (maps == nullptr) return;
    for (auto& entry : *maps) delete entry.second;
    delete maps;
}

// The table holds pointers, so deleting it alone would leak its entries.
void freeTable(TransactionTable* table) {
    if (table == nullptr) return;
    for (TransactionEntry* entry : *table) delete entry;
    delete table;
}

// The records the cache refers to are released while the cache can still be walked.
void freeCache(ZoningCache* cache) {
    if (cache == nullptr) return;
    releaseZoningRecords(*cache);
    delete cache;
}

// Compares the text of the keys, not their addresses, so a key built at run time matches too.
bool isKey(std::string const& key, std::initializer_list<char const*> keys) {
    for (char const* k : keys)
        if (key == k) return true;
    return false;
}

}  // namespace

// The set owns whatever is still in it; a container handed out by take is no longer listed and is
// not freed here.
ZoningMapSet::~ZoningMapSet() {
    for (auto& entry : entries_) freeContainer(entry.first, entry.second);
}

// The unique_ptr frees the containers already entered if a later allocation throws; on success the
// caller owns the set. The two cache keys are not entered, so find returns nullptr for them until
// a cache is inserted.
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
    set->insert(ZoningKeys::DBTRSTATE, new ZoningTransactionState);
    return set.release();
}

// The containers are stored as void pointers, so the key is the only record of their type and each
// must be deleted as the type it was created with. A key without a branch here frees nothing: a
// new kind of container needs an entry in this chain as well as in makeStandard.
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
    else if (key == ZoningKeys::DBTRSTATE)
        delete static_cast<ZoningTransactionState*>(container);
    else if (isKey(key, {ZoningKeys::FZDBCACHE, ZoningKeys::AZDBCACHE}))
        freeCache(static_cast<ZoningCache*>(container));
}

// The set keeps ownership of the result.
void* ZoningMapSet::find(std::string const& key) const {
    auto it = entries_.find(key);
    return it == entries_.end() ? nullptr : it->second;
}

// Returns false when the key is taken; the old container then stays and the new one still belongs
// to the caller.
bool ZoningMapSet::insert(std::string const& key, void* container) {
    return entries_.emplace(key, container).second;
}

// Passes ownership to the caller, who has to free the container, for instance through
// freeContainer with the same key.
void* ZoningMapSet::take(std::string const& key) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    void* container = it->second;
    entries_.erase(it);
    return container;
}

// The fabric argument is not read: a session has one map set, and the key alone selects the
// container. That is why the typed lookups below can pass an empty fabric.
void* ZoningUtil::getZoningMapForFabric(std::string, std::string key) {
    if (session_ == nullptr) return nullptr;
    ZoningMapSet* set = session_->getZoningMapSet();
    if (set == nullptr) return nullptr;
    // Pending zone maps are entered before any lookup, whatever the key, so no caller sees them
    // half filled.
    if (set->pendingZoneMaps.zones != 0) set->enterPendingZoneMaps();  // handed out whole
    return set->find(key);
}

// The key test protects the cast: asking for a key that holds member maps gives nullptr instead of
// a wrongly typed pointer.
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

ZoningTransactionState* ZoningUtil::getTransactionState() {
    return static_cast<ZoningTransactionState*>(getZoningMapForFabric("", ZoningKeys::DBTRSTATE));
}

// True means the session held the object and was told to delete it; false means there was nothing
// to delete.
bool ZoningUtil::destroyObject(std::string const& oid) {
    if (session_ == nullptr) return false;
    std::string key = oid;
    if (!session_->HoldsObject(key)) return false;  // an object still to be made is not made for it
    session_->DeleteObject(key);
    return true;
}

// The caches are taken out of the set before they are freed, so neither the cleanups after them
// nor the set's destructor can meet a freed pointer. A cache that was never made comes back null,
// which freeContainer accepts. The set itself is not deleted here.
void ZoningUtil::releaseZoningState() {
    if (session_ == nullptr || session_->getZoningMapSet() == nullptr) return;
    ZoningMapSet* set = session_->getZoningMapSet();
    for (char const* key : {ZoningKeys::FZDBCACHE, ZoningKeys::AZDBCACHE})
        ZoningMapSet::freeContainer(key, set->take(key));
    std::string const fabric = session_->GetFabricOIDText();
    activeZoneDbCleanup(fabric);
    fullZoneDbCleanup(fabric);
    zoneEndTransactionAfterRevert(fabric);
}

// ---- the zoning level of the proxy switch ---------------------------------------

namespace {

// Finds the version anywhere in the text, whatever follows it: "v3.0" is also found in "v3.0.2c".
bool holdsWithPrefix(std::string const& text, char const* version) {
    for (char prefix : {'v', 'V', 'a', 'A'})
        if (text.find(std::string(1, prefix) + version) != std::string::npos) return true;
    return false;
}

// The version numbers after the first prefix letter that a digit follows:
// false when the text has none.
bool versionNumbers(std::string const& text, std::tuple<long, long, long>* out) {
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        char c = text[i];
        if ((c != 'v' && c != 'V' && c != 'a' && c != 'A') || !std::isdigit(static_cast<unsigned char>(text[i + 1])))
            continue;
        // Parts that are missing stay 0: "v5" gives 5, 0, 0 and "v10.2b" gives 10, 2, 0.
        long parts[3] = {0, 0, 0};
        char const* p = text.c_str() + i + 1;
        for (int k = 0; k < 3; ++k) {
            char* end = nullptr;
            parts[k] = std::strtol(p, &end, 10);
            if (end == p) break;
            p = end;
            // A dot counts only with a digit behind it, so a trailing dot or a letter ends the
            // number.
            if (*p != '.' || !std::isdigit(static_cast<unsigned char>(p[1]))) break;
            ++p;
        }
        *out = std::make_tuple(parts[0], parts[1], parts[2]);
        return true;
    }
    return false;
}

}  // namespace

// The known releases are looked for as text first and the first match wins; only a text that
// matches none is compared by its numbers.
EnumProxyVersion ZoningUtil::proxyVersionOfText(std::string const& firmware) {
    using V = EnumProxyVersion;
    if (firmware.empty()) return V::Version_2_2;
    if (holdsWithPrefix(firmware, "2.2")) return V::Version_2_2;
    if (holdsWithPrefix(firmware, "2.3") || holdsWithPrefix(firmware, "2.4") || holdsWithPrefix(firmware, "2.5"))
        return V::Version_2_3;
    if (holdsWithPrefix(firmware, "2.6")) return V::Version_2_6;
    // "v3.0" is also part of "v3.0.2", so the longer version has to be asked for inside this
    // branch.
    if (holdsWithPrefix(firmware, "3.0"))
        return holdsWithPrefix(firmware, "3.0.2") ? V::Version_3_0_2 : V::Version_2_3;
    if (holdsWithPrefix(firmware, "4.0")) return V::Version_4_0;
    if (holdsWithPrefix(firmware, "4.1")) return V::Version_4_1;
    if (holdsWithPrefix(firmware, "3.1")) return V::Version_4_1;
    // Releases between 3.1 and 4.0, and after 4.1, take the newest access;
    // the numbers are compared as numbers (a text order would put "v2.1.6"
    // after "V4.1" and "v10" before "v4").
    std::tuple<long, long, long> n;
    if (!versionNumbers(firmware, &n)) return V::Version_2_2;
    long major = std::get<0>(n), minor = std::get<1>(n);
    // 3.1 itself was answered above, so "v3.2.1" falls between and "v10.0" is later, both giving
    // Version_4_1. "v2.1.6" is neither and gives Version_2_2.
    bool between = (major == 3 && minor > 1);
    bool later = major > 4 || (major == 4 && minor > 1);
    return between || later ? V::Version_4_1 : V::Version_2_2;
}

// The fabric is only tested for being empty. Whatever is missing on the way, the session, the
// fabric object or its version, the answer is Version_2_2.
EnumProxyVersion ZoningUtil::getZireProxyVersion(std::string fabric) {
    if (fabric.empty() || session_ == nullptr) return EnumProxyVersion::Version_2_2;
    sdd* object = session_->FindFabricObject();
    if (object == nullptr) return EnumProxyVersion::Version_2_2;
    std::string firmware;
    if (!object->get("ProxySwitchVersion", firmware)) return EnumProxyVersion::Version_2_2;
    return proxyVersionOfText(firmware);
}

// ---- converters -------------------------------------------------------------------

int ZoningUtil::convertZireErrorToZeltError(int code) {
    // For failures only: 0 has no case and would come out as -1000 like any unlisted code. Codes
    // 9, 10 and 16 share one result, so the mapping cannot be reversed.
    switch (code) {
    case 1: return -66;
    case 3: return -40;
    case 5: return -13;
    case 7: return -3;
    case 8: return -56;
    case 9: case 10: case 16: return -21;
    case 11: return -57;
    case 12: return -36;
    case 13: return -2;
    case 14: return -59;
    case 17: return -85;
    case 18: return -20;
    case 21: return -52;
    case 22: return -53;
    case 23: return -32;
    case 24: return -74;
    case 25: return -55;
    case 26: return -207;
    case 27: return -60;
    case 28: return -220;
    case 29: return -224;
    case 30: return -228;
    case 31: return -229;
    case 32: return -232;
    case 33: return -79;
    case 34: return -204;
    default: return -1000;
    }
}

int ZoningUtil::convertZeltZOTypeToZireZOType(unsigned short type) {
    // The large values are identifier types in decimal: 65524 is 0xFFF4, 65525 is 0xFFF5, 65526 is
    // 0xFFF6 and 65531 is 0xFFFB. A type without a counterpart gives -1, which callers must test
    // for.
    switch (type) {
    case 10: return 11;
    case 11: return 1;
    case 20: return 3;
    case 22: case 65525: case 65531: return 9;
    case 65524: return 10;
    case 65526: return 8;
    default: return -1;
    }
}

unsigned short ZoningUtil::convertZireToZeltZoneType(EnumZoningObjectType type) {
    // 0 stands for everything that is not one of these four zone kinds, aliases and zone sets
    // included.
    switch (type) {
    case EnumZoningObjectType::ZoneStd: return 1;
    case EnumZoningObjectType::ZoneQl: return 2;
    case EnumZoningObjectType::ZoneFa: return 3;
    case EnumZoningObjectType::ZonePro: return 4;
    default: return 0;
    }
}

unsigned short ZoningUtil::convertZireMemberTypeToZeltZoneType(EnumMemberType type) {
    switch (type) {
    case EnumMemberType::ZoneStd: return 1;
    case EnumMemberType::ZoneQl: return 2;
    case EnumMemberType::ZoneFa: return 3;
    default: return 0;
    }
}

// An unknown code gives an empty string, which differs from "None" for code 0.
std::string ZoningUtil::zmTypeToString(int code) {
    switch (code) {
    case 0: return "None";
    case 1: return "Lun";
    case 2: return "Alpa";
    case 3: return "Fahost";
    default: return std::string();
    }
}

// Reads up to four leading hexadecimal digits and stops at the first other character, so an empty
// text gives 0. Four digits reach at most 0xFFFF and fit the result.
void ZoningUtil::getObjectType(OID_t oid, unsigned short* type) {
    if (type == nullptr) return;
    unsigned value = 0;
    for (int i = 0; i < 4 && i < static_cast<int>(sizeof oid.oid); ++i) {
        int c = static_cast<unsigned char>(oid.oid[i]);
        if (!std::isxdigit(c)) break;
        // For "f000" the value runs 15, 240, 3840, 61440, which is 0xF000.
        value = value * 16 + static_cast<unsigned>(std::isdigit(c) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    *type = static_cast<unsigned short>(value);
}

// Changes the caller's string as well as returning the result. Only the space character is
// dropped; tabs and line ends stay.
std::string ZoningUtil::removeSpaceFromString(std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        if (c != ' ') out += c;
    text = out;
    return out;
}

// Blocks the calling thread. The condition variable is local, so nothing can notify it and only
// the deadline ends the wait.
void ZoningUtil::vestrelDelay(int seconds) {
    if (seconds <= 0) return;
    std::mutex m;
    std::condition_variable never;
    std::unique_lock<std::mutex> hold(m);
    // The deadline is fixed once on the steady clock: a spurious wakeup goes back to waiting
    // without lengthening the delay, and a change of the system time does not affect it.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (never.wait_until(hold, until) != std::cv_status::timeout) {
    }
}
