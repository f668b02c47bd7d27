// The session's object store: find-or-create of objects by key, lookups,
// removal (single and cascading) and parent walks.
#include <algorithm>
#include <cstring>
#include <mutex>
#include <tuple>
#include <vector>

#include "foundation/ObjID.h"
#include "foundation/WWNBytes.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "zelt/objects/PortStatsElements.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

// Reads a full WWN's worth of bytes from the pointer without checking it, so callers rule out null
// first.
__wwn wwnOf(unsigned char const* bytes) {
    __wwn value;
    std::memcpy(value.bytes, bytes, sizeof value.bytes);
    return value;
}

// For these types CreateObject(type, wwn) still writes the WWN into the key, but passes none to
// addIdentity.
bool typeWithoutWWN(unsigned short type) {
    switch (type) {
    case 10: case 11: case 15: case 17: case 20: case 22: case 24: case 25:
    case 32: case 33: case 34: case 48: case 49: case 65531:
        return true;
    default:
        return false;
    }
}

const unsigned short TYPE_PORT = 1;
const unsigned short TYPE_PORT_STATS = 18;
const unsigned short TYPE_PORT_ERRORS = 19;

// Errors give bit 1 and anything else bit 2, so this is meant only for the two counter types; a
// port with both pending has mask 3.
uint8_t counterBit(unsigned short type) { return type == TYPE_PORT_ERRORS ? 1 : 2; }

// Whether a key may be a statistics or errors key ("0012"/"0013" and 16
// characters): the store counts the objects it holds under such keys.
bool counterShaped(std::string_view key) {
    // Only length and prefix are tested, not the 16 digits. emplaceObject and discardObject must
    // use the same test, or counterObjects_ would drift from what the store holds.
    return key.size() == 20 && key[0] == '0' && key[1] == '0' && key[2] == '1' && (key[3] == '2' || key[3] == '3');
}

// The word holds the bytes in memory order and is not a number to compare or print.
// makeAllPendingCounters copies it back with memcpy, which restores the same bytes on any byte
// order.
uint64_t wwnWord(unsigned char const* bytes) {
    uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

// Upper-case letters also give -1, so a key spelled with them never takes a pending counter.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// The type and port WWN of a statistics or errors key ("0012"/"0013" and 16
// lower-case hexadecimal digits, as the store writes them); false for any
// other key.
bool counterKey(std::string_view key, unsigned short* type, unsigned char* wwn) {
    // The outputs are written as the key is read: on false, type and some bytes of wwn may already
    // be set, so callers use them only after true.
    if (!counterShaped(key)) return false;
    *type = key[3] == '2' ? TYPE_PORT_STATS : TYPE_PORT_ERRORS;
    for (int i = 0; i < 8; ++i) {
        // Byte i comes from characters 4+2i and 5+2i, so i = 7 reads 18 and 19, the last of the
        // 20. The digits "a3" give 10 * 16 + 3 = 163.
        int high = hexDigit(key[4 + 2 * i]);
        int low = hexDigit(key[5 + 2 * i]);
        if (high < 0 || low < 0) return false;
        wwn[i] = static_cast<unsigned char>(high * 16 + low);
    }
    return true;
}

}  // namespace

sdd* Session::findOrCreate(std::string_view key, unsigned short type, bool setType, unsigned char const* wwn) {
    // Methods that hold this lock call others that take it again on the same thread, as
    // RemoveObjects does through getParentByType, so the code depends on mutex_ being recursive.
    std::lock_guard<CVstlMutex> hold(mutex_);
    // A pending counter is never in the store yet; it is made as its port's
    // discovery would have made it.
    if (sdd* made = makePendingCounter(key)) return made;
    if (sdd* made = makeDeferred(key)) return made;
    // The caller's type and WWN matter only here: a pending or deferred object is built from what
    // its own table knows.
    return emplaceObject(key, type, setType, wwn);
}

// Needs mutex_ held. An object already under the key is returned untouched, and the type and WWN
// given are then ignored. Only a new one is counted and given its identity.
sdd* Session::emplaceObject(std::string_view key, unsigned short type, bool setType, unsigned char const* wwn) {
    auto placed = objects_.try_emplace(key);
    sdd* object = &placed.first->value;
    if (!placed.second) return object;
    if (counterShaped(key)) ++counterObjects_;
    __wwn value{};
    if (wwn != nullptr) value = wwnOf(wwn);
    object->addIdentity(key, wwn != nullptr ? &value : nullptr, setType ? &type : nullptr);
    return object;
}

void Session::AddPortCounters(unsigned char const* portWWN) {
    if (portWWN == nullptr) return;
    std::lock_guard<CVstlMutex> hold(mutex_);
    addPortCounters(portWWN);
}

void Session::AddPortCounters(unsigned char const (*ports)[8], size_t count) {
    if (ports == nullptr) return;
    std::lock_guard<CVstlMutex> hold(mutex_);
    // The whole array is walked once for prefetching before the first port is added, all under one
    // lock.
    for (size_t i = 0; i < count; ++i) pendingCounters_.prefetch(wwnWord(ports[i]));
    for (size_t i = 0; i < count; ++i) addPortCounters(ports[i]);
}

// Completes at once those of the port's two counter objects that the store already holds and
// records the rest as pending. That keeps a counter from being both stored and pending.
void Session::addPortCounters(unsigned char const* portWWN) {
    uint8_t pending = counterBit(TYPE_PORT_ERRORS) | counterBit(TYPE_PORT_STATS);
    // Only a store that holds such objects already can hold these two.
    if (counterObjects_ > 0) {
        std::string portKey;
        WWNUtil::keyFromTypeWWN(TYPE_PORT, wwnOf(portWWN), portKey);
        for (unsigned short type : {TYPE_PORT_ERRORS, TYPE_PORT_STATS}) {
            std::string key;
            WWNUtil::keyFromTypeWWN(type, wwnOf(portWWN), key);
            auto it = objects_.find(key);
            if (it == objects_.end()) continue;
            completePortCounter(&it->value, this, type, portKey);
            // With only the errors object stored, 3 & ~1 leaves 2, so just the statistics stay
            // pending; with both stored the mask reaches 0 and nothing is recorded.
            pending &= static_cast<uint8_t>(~counterBit(type));
        }
        if (pending == 0) return;
    }
    pendingCounters_.add(wwnWord(portWWN), pending);
}

sdd* Session::makePendingCounter(std::string_view key) {
    if (pendingCounters_.empty()) return nullptr;
    unsigned short type = 0;
    unsigned char wwn[8];
    if (!counterKey(key, &type, wwn)) return nullptr;
    // The pending bit is taken before the object is placed, so lookups made while it is being
    // completed find the stored object and do not start making it again.
    if (!pendingCounters_.take(wwnWord(wwn), counterBit(type))) return nullptr;
    // Calls emplaceObject directly, because findOrCreate would come back to this method.
    sdd* object = emplaceObject(key, type, true, wwn);
    std::string portKey;
    WWNUtil::keyFromTypeWWN(TYPE_PORT, wwnOf(wwn), portKey);
    completePortCounter(object, this, type, portKey);
    return object;
}

// Forgets a pending counter without making it. True tells DeleteObject that the key is dealt with
// and the deferred table need not be asked.
bool Session::dropPendingCounter(std::string_view key) {
    if (pendingCounters_.empty()) return false;
    unsigned short type = 0;
    unsigned char wwn[8];
    if (!counterKey(key, &type, wwn)) return false;
    return pendingCounters_.take(wwnWord(wwn), counterBit(type));
}

sdd* Session::makeDeferred(std::string_view key) {
    return deferred_ != nullptr && deferred_->count() != 0 ? deferred_->make(*this, key) : nullptr;
}

// Takes ownership of the new table; the previous one is destroyed together with whatever it had
// not yet made.
void Session::SetDeferred(std::unique_ptr<DeferredObjects> table) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    deferred_ = std::move(table);
}

// This query can change the store: a deferred object is only asked about, but a pending counter is
// made in order to answer.
bool Session::HoldsObject(std::string_view key) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    if (objects_.find(key) != objects_.end()) return true;
    if (deferred_ != nullptr && deferred_->holds(key)) return true;
    return makePendingCounter(key) != nullptr;
}

void Session::makeAllPendingCounters() {
    // Keys are gathered first because makePendingCounter takes entries out of pendingCounters_,
    // which must not change while forEach walks it.
    std::vector<std::string> keys;
    keys.reserve(pendingCounters_.count());
    pendingCounters_.forEach([&](uint64_t port, uint8_t bits) {
        unsigned char wwn[8];
        std::memcpy(wwn, &port, sizeof wwn);
        for (unsigned short type : {TYPE_PORT_ERRORS, TYPE_PORT_STATS}) {
            if ((bits & counterBit(type)) == 0) continue;
            std::string key;
            WWNUtil::keyFromTypeWWN(type, wwnOf(wwn), key);
            keys.push_back(std::move(key));
        }
    });
    for (std::string const& key : keys) makePendingCounter(key);
    if (deferred_ == nullptr) return;
    for (std::string const& key : deferred_->keys()) makeDeferred(key);
}

void Session::PrefetchObjects(unsigned short type, unsigned char const (*wwns)[8], size_t count) {
    if (wwns == nullptr) return;
    std::lock_guard<CVstlMutex> hold(mutex_);
    constexpr size_t kBatch = 64;
    char keys[kBatch][20];
    std::string_view views[kBatch];
    for (size_t done = 0; done < count; done += kBatch) {
        // A count of 150 runs as batches of 64, 64 and 22, so the key buffers on the stack keep a
        // fixed size.
        size_t const n = std::min(kBatch, count - done);
        for (size_t i = 0; i < n; ++i) {
            OIDUtil::writeTypeAndWWN(keys[i], type, wwns[done + i]);
            views[i] = std::string_view(keys[i], sizeof keys[i]);
        }
        objects_.touch(views, n);
    }
}

sdd* Session::CreateObject(unsigned short type, unsigned char const* wwn) {
    if (wwn == nullptr) return nullptr;
    // The key of a type and a WWN is written in place: no text is made for it.
    char key[20];
    // The 20 characters are four of type and sixteen of WWN with no terminator, which is why the
    // view is given its length.
    OIDUtil::writeTypeAndWWN(key, type, wwn);
    return findOrCreate(std::string_view(key, sizeof key), type, true, typeWithoutWWN(type) ? nullptr : wwn);
}

sdd* Session::CreateObject(unsigned short type, unsigned char const* wwn, unsigned long index) {
    if (wwn == nullptr) return nullptr;
    std::string key;
    WWNUtil::keyFromTypeWWNLong(type, wwnOf(wwn), static_cast<uint32_t>(index), key);
    // As with typeWithoutWWN, the WWN is part of the key for these types but is not recorded in
    // the identity.
    bool noWWN = type == 51 || type == 52 || type == 53;
    return findOrCreate(key, type, true, noWWN ? nullptr : wwn);
}

sdd* Session::CreateObject(unsigned short type, unsigned char const* a, unsigned short pa, unsigned char const* b,
                           unsigned short pb) {
    if (a == nullptr || b == nullptr) return nullptr;
    std::string key;
    // The key carries both WWNs and both numbers; the identity gets the type but neither WWN.
    WWNUtil::keyFromTypeWWN2(type, wwnOf(a), pa, wwnOf(b), pb, key);
    return findOrCreate(key, type, true, nullptr);
}

sdd* Session::CreateObject(unsigned short type, std::string& name) { return findOrCreate(name, type, true, nullptr); }

// The 0 is only a placeholder: with setType false no type reaches addIdentity.
sdd* Session::CreateObject(ObjID const& id) { return findOrCreate(id.toString(), 0, false, nullptr); }

sdd* Session::FindObject(std::string& key) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    return FindObjectNoSynch(key);
}

sdd* Session::FindObject(char const* key) {
    if (key == nullptr) return nullptr;
    std::lock_guard<CVstlMutex> hold(mutex_);
    return findNoSynch(key);
}

sdd* Session::FindObject(ObjID const& id) {
    std::string k = id.toString();
    return FindObject(k);
}

sdd* Session::FindObjectNoSynch(std::string& key) { return findNoSynch(key); }

// The first lookup runs without locking, so callers hold mutex_ already, as the FindObject
// overloads do. A miss can add to objects_ by making a pending or deferred object, so a find
// during a walk of the store may change it.
sdd* Session::findNoSynch(std::string_view key) {
    auto it = objects_.find(key);
    if (it != objects_.end()) return &it->value;
    if (pendingCounters_.empty() && deferred_ == nullptr) return nullptr;
    std::lock_guard<CVstlMutex> hold(mutex_);
    if (sdd* made = makePendingCounter(key)) return made;
    return makeDeferred(key);
}

sdd* Session::FindFabricObject() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    return FindObjectNoSynch(fabricOID_);
}

size_t Session::ObjectCount() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    return objects_.size() + pendingCounters_.count() + (deferred_ != nullptr ? deferred_->count() : 0);
}

void Session::ReserveObjects(size_t more, size_t ports) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    // Holding the request to half of the remaining room keeps the sum below from overflowing even
    // with the extra sixteenth. For 1600 more objects the sum adds 1700. A larger request is
    // ignored, since reserving is only a hint.
    if (more > (objects_.max_size() - objects_.size()) / 2) return;
    // A discovery counts the objects of its answer, not the few it makes
    // beside them: a sixteenth more keeps those from doubling the table
    // just after it was sized.
    objects_.reserve(objects_.size() + more + more / 16);
    if (ports <= more) pendingCounters_.reserve(ports);
}

void Session::DeleteObject(std::string& key) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    auto it = objects_.find(key);
    if (it == objects_.end()) {
        // A deferred object leaves the store as a made one does.
        if (!dropPendingCounter(key) && deferred_ != nullptr && deferred_->drop(key))
            removals_.fetch_add(1, std::memory_order_acq_rel);
        return;
    }
    discardObject(it);
}

void Session::AddPendingPolicy(std::string const& oid) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    // The search keeps each policy listed once, in the order first added.
    if (std::find(pendingPolicies_.begin(), pendingPolicies_.end(), oid) == pendingPolicies_.end())
        pendingPolicies_.push_back(oid);
}

void Session::ClearPendingPolicies() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    pendingPolicies_.clear();
}

void Session::DropPendingPolicies() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    std::vector<std::string> gone;
    // The list is emptied before the first deletion, so a policy added while the loop runs stays
    // for the next drop and cannot disturb the iteration.
    gone.swap(pendingPolicies_);
    for (std::string& key : gone) DeleteObject(key);
}

void Session::DropPendingPoliciesWhenFree() {
    // The flag is raised before the mutex is asked to run the work, because deferredWorkDue does
    // nothing while it is false.
    dropPolicies_.store(true);
    mutex_.runWhenFree();
}

void Session::deferredWorkDue() {
    // Testing and clearing in one step lets only one caller act on a request; several requests
    // made before it runs become one drop.
    if (dropPolicies_.exchange(false)) DropPendingPolicies();
}

size_t Session::PendingPolicyCount() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    return pendingPolicies_.size();
}

// Needs mutex_ held, and the iterator is unusable afterwards. With no hold open the object is
// destroyed at once; otherwise it moves to the graveyard, so pointers found during a hold stay
// valid.
void Session::discardObject(ObjectMap::iterator it) {
    removals_.fetch_add(1, std::memory_order_acq_rel);
    // The key has to be read before the erase or extract below takes the entry away.
    if (counterShaped(it->key())) --counterObjects_;
    if (openHolds_.empty()) {
        objects_.erase(it);
        return;
    }
    // The stamp is the number of the newest hold begun so far: no later hold can have found this
    // object in the store.
    graveyard_.push_back(Retired{holdsBegun_, objects_.extract(it), nullptr});
}

// Takes ownership in every case: with no hold open, the unique_ptr deletes the element on return.
void Session::retireLevelObject(SanElement* level) {
    std::unique_ptr<SanElement> owned(level);
    if (owned == nullptr || openHolds_.empty()) return;
    graveyard_.push_back(Retired{holdsBegun_, ObjectMap::Node(), std::move(owned)});
}

// The session takes over the element even when object is null, and then deletes it, so the caller
// must not use it after such a call.
void Session::ReplaceLevelObject(sdd* object, SanElement* element) {
    if (object == nullptr) {
        delete element;
        return;
    }
    std::lock_guard<CVstlMutex> hold(mutex_);
    SanElement* old = object->getVerObj();
    object->setVerObj(element);
    // Setting the same element again must not retire it, or the object would be left pointing at a
    // deleted one.
    if (old != element) retireLevelObject(old);
}

// Neither this nor yieldingHoldEnded locks, though other methods touch openHolds_ and graveyard_
// under mutex_, so the caller must hold it.
void Session::yieldingHoldBegan() {
    // A thread has one hold of the session at a time: an entry it still has
    // is of a hold that ended unseen, and this one takes its place.
    std::thread::id const self = std::this_thread::get_id();
    auto mine = std::find_if(openHolds_.begin(), openHolds_.end(), [&](auto const& h) { return h.first == self; });
    if (mine != openHolds_.end())
        mine->second = ++holdsBegun_;
    else
        openHolds_.emplace_back(self, ++holdsBegun_);
}

void Session::yieldingHoldEnded() {
    std::thread::id const self = std::this_thread::get_id();
    auto mine = std::find_if(openHolds_.begin(), openHolds_.end(), [&](auto const& h) { return h.first == self; });
    if (mine != openHolds_.end()) openHolds_.erase(mine);
    // What was removed before the oldest open hold began can no longer be
    // in use: every hold that found it has ended.
    uint64_t oldest = UINT64_MAX;
    // With no hold left, oldest stays at the maximum and the whole graveyard is released.
    for (auto const& h : openHolds_) oldest = std::min(oldest, h.second);
    // Entries are appended with a stamp that only grows, so the ones to release form a prefix.
    // With stamps 3, 3, 5 and holds 5 and 6 open, oldest is 5: the first two go, and the third
    // stays because hold 5 may have found it.
    size_t done = 0;
    while (done < graveyard_.size() && graveyard_[done].lastHold < oldest) ++done;
    if (done == 0) return;
    // The entries are moved out first, so their destructors run on return, when graveyard_ is
    // already consistent again.
    std::deque<Retired> gone(std::make_move_iterator(graveyard_.begin()),
                             std::make_move_iterator(graveyard_.begin() + static_cast<std::ptrdiff_t>(done)));
    graveyard_.erase(graveyard_.begin(), graveyard_.begin() + static_cast<std::ptrdiff_t>(done));
}

bool Session::RemoveObjects(char const* key, bool cascade) {
    if (key == nullptr) return false;
    std::string k(key);
    return RemoveObjects(k, cascade);
}

// Without cascade the result is true even for an unknown key. With it, false means that the top
// object is missing or has no ObjType, and nothing was removed.
bool Session::RemoveObjects(std::string& key, bool cascade) {
    if (!cascade) {
        DeleteObject(key);
        return true;
    }
    std::lock_guard<CVstlMutex> hold(mutex_);
    // The walk below goes over every object of the store: the pending ones
    // are made first, so that it meets them as it would have.
    makeAllPendingCounters();
    sdd* top = FindObjectNoSynch(key);
    if (top == nullptr) return false;
    unsigned short type = 0;
    if (!top->get("ObjType", &type)) return false;
    // Only keys are collected during the walk, since removing entries inside the loop would
    // invalidate its iterator.
    std::vector<std::string> doomed;
    for (auto& entry : objects_) {
        // The walk starts at the object itself, so the top object is its own owner and is removed
        // too. Only the nearest owner of that type counts: objects below a nested object of the
        // same type stay. The OID comparison also rejects the chain ends that getParentByType
        // returns when no owner matches.
        sdd* owner = getParentByType(&entry.value, type);
        std::string oid;
        if (owner != nullptr && owner->get("OID", oid) && oid == key) {
            entry.value.add("REMOVE", static_cast<unsigned short>(1));
            doomed.emplace_back(entry.key());
        }
    }
    for (auto& k : doomed) {
        auto it = objects_.find(k);
        if (it == objects_.end()) continue;
        discardObject(it);
    }
    return true;
}

void Session::ClearAllSessionObjects() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    pendingCounters_.clear();
    if (deferred_ != nullptr && deferred_->count() != 0) {
        deferred_->clear();
        removals_.fetch_add(1, std::memory_order_acq_rel);
    }
    // Clearing in one go bypasses discardObject, so the removal count and counterObjects_ are set
    // by hand here. While a hold is open, each object goes through discardObject and into the
    // graveyard instead.
    if (openHolds_.empty()) {
        removals_.fetch_add(1, std::memory_order_acq_rel);
        objects_.clear();
        counterObjects_ = 0;
        return;
    }
    while (!objects_.empty()) discardObject(objects_.begin());
}

sdd* Session::getFabricParent(sdd* object) { return getParentByType(object, 9); }

// Returns the object itself if it already has the type. A chain that ends without a match gives
// its last object, not null, so callers must check what they got. Null means a missing ObjType, a
// parent that is not found, or a loop.
sdd* Session::getParentByType(sdd* object, unsigned short type) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    // A chain longer than the store has objects is a loop of parents.
    for (size_t steps = 0; object != nullptr && steps <= objects_.size(); ++steps) {
        unsigned short t = 0;
        if (!object->get("ObjType", &t)) return nullptr;
        if (t == type) return object;
        std::string parent;
        if (!object->setNext("setParent", parent)) return object;
        // This lookup may make a pending or deferred parent, so the store can grow during the
        // walk; the loop reads its size afresh at each step.
        object = FindObjectNoSynch(parent);
    }
    return nullptr;
}

_CONX_DESCRIPTOR* Session::GetConxHandle() {
    // The attribute is read under the lock the lookup takes anyway: another
    // thread's record build may be writing the fabric object's attributes.
    std::lock_guard<CVstlMutex> hold(mutex_);
    sdd* fabric = FindObjectNoSynch(fabricOID_);
    if (fabric == nullptr) return nullptr;
    void* handle = nullptr;
    if (!fabric->get("HDL", &handle)) return nullptr;
    return static_cast<_CONX_DESCRIPTOR*>(handle);
}

void Session::ClearZoningMaps() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    if (zoningMaps_ == nullptr) return;
    // The zoning state is released while zoningMaps_ is still set and the maps still exist;
    // deleting comes after.
    ZoningUtil(this).releaseZoningState();
    delete zoningMaps_;
    zoningMaps_ = nullptr;
}

void Session::setZoningMapSet(ZoningMapSet* maps) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    // Without this test, installing the current set again would delete it in ClearZoningMaps and
    // then store the dangling pointer. The session owns the set and deletes it when it is replaced
    // or cleared.
    if (maps == zoningMaps_) return;
    ClearZoningMaps();
    zoningMaps_ = maps;
}
