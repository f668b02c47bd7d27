// A session's name-server cache, platform map, enclosure cache and the
// time-out accessors of its primary connection.
#include <sys/time.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "zelt/session/Session.h"

namespace {

const int ERR_NOT_FOUND = -21;
const int ERR_NO_MEMORY = -2;
const long DEFAULT_TIMEOUT_SECONDS = 25;

// The lookups take port and node names as char*, yet the bytes are raw WWNs, so they go to wwncmp
// rather than to a string compare.
bool same(unsigned char const* a, char const* b) {
    return wwncmp(a, reinterpret_cast<unsigned char const*>(b)) == 0;
}

// Copies a symbolic name of 'length' characters: the text up to its NUL, the
// rest of the length NUL, no terminator after it.
void copyName(snameEntry* out, uint32_t length, char const* name, size_t room) {
    // 'room' is the size of the source field, so a reported length beyond it cannot carry the scan
    // past the array. With length 10 and the text "disk1", n stops at 5: five characters are
    // copied, five bytes are zeroed and out->length stays 10.
    if (length > room)
        length = static_cast<uint32_t>(room);
    out->length = length;
    size_t n = 0;
    while (n < length && name[n] != '\0')
        ++n;
    std::memcpy(out->name, name, n);
    std::memset(out->name + n, 0, length - n);
}

// Takes the session lock for the platform map.
class Locked {
public:
    explicit Locked(Session* s) : s_(s) { s_->LockSession(); }
    ~Locked() { s_->UnlockSession(); }
    // A copy would unlock the session a second time in its destructor.
    Locked(Locked const&) = delete;
    Locked& operator=(Locked const&) = delete;

private:
    Session* s_;
};

}  // namespace

// Fills the calling thread's table by asking the switch for the entry after a given port id,
// starting from 0. With ports 0x010100 and 0x010200 the calls pass 0, 0x010100 and 0x010200; the
// last wraps to 0x010100, which is not above 'last', and the walk ends. A failed call also ends
// it, leaving a partial table.
void Session::BuildNameServerTable() {
    CleanNameServerTable();
    _CONX_DESCRIPTOR* handle = GetConxHandle();
    if (handle == nullptr)
        return;
    uint32_t current = 0;
    uint32_t last = 0;
    for (;;) {
        void* block = nullptr;
        if (snsGetAllNext(handle, current, &block) != 0 || block == nullptr)
            return;  // the table keeps what it has
        snsEntry* entry = static_cast<snsEntry*>(block);
        if (entry->portId <= last) {
            // Back at the first entry: the name server has been walked round.
            freeMemoryObject(entry);
            return;
        }
        last = current = entry->portId;
        // The table takes over the block, which CleanNameServerTable frees later. Port ids
        // strictly rise within a walk, so no earlier entry is overwritten here.
        walk().names[entry->portId] = entry;
    }
}

void Session::CleanNameServerTable() {
    WalkState& state = walk();
    for (auto& pair : state.names)
        freeMemoryObject(pair.second);
    state.names.clear();
    // This may erase the state that 'state' refers to, so it comes last and the reference must not
    // be used afterwards.
    dropIdleWalk();
}

size_t Session::NameServerTableSize() { return walk().names.size(); }

// Gives the calling thread its own state, created on first use, so walks on different threads do
// not see each other's tables. The mutex covers the lookup alone: the reference is used after it
// is released, which relies on walks_ keeping references valid while other threads insert, and on
// a state being touched by its own thread.
Session::WalkState& Session::walk() {
    std::lock_guard<std::mutex> hold(walksMutex_);
    return walks_[std::this_thread::get_id()];
}

// Erases the calling thread's state once nothing is left in it. Thread ids can be reused after a
// thread ends, so a state left behind could be picked up by a later thread.
void Session::dropIdleWalk() {
    std::lock_guard<std::mutex> hold(walksMutex_);
    auto it = walks_.find(std::this_thread::get_id());
    if (it == walks_.end()) return;
    WalkState const& s = it->second;
    if (!s.gettingAll && s.names.empty() && !s.enclosureOn && s.enclosure == nullptr && s.hba == nullptr)
        walks_.erase(it);
}

// Releases what a state owns but neither clears its flags nor takes it out of walks_; both are
// left to the caller.
void Session::freeWalk(WalkState& state) {
    for (auto& pair : state.names)
        freeMemoryObject(pair.second);
    state.names.clear();
    free_SwitchEnclosure2_resp(state.enclosure);
    state.enclosure = nullptr;
    if (state.hba != nullptr) {
        // The array ends with a null pointer. Its objects go first, since the array is needed to
        // reach them.
        for (ObjTypeHBA** r = state.hba; *r != nullptr; ++r) orvFreeObject(*r);
        orvFreeObject(state.hba);
        state.hba = nullptr;
    }
}

bool Session::IsSessionGettingALlObjects() { return walk().gettingAll; }

// While the flag is on, this thread's hns lookups answer from its table and do not fall back to
// the switch. Turning it off frees no entries: a state that still has a table or enclosure data
// stays until that is cleaned.
void Session::SetGettingAllObjects(bool on) {
    walk().gettingAll = on;
    if (!on) dropIdleWalk();
}

bool Session::useEnclosureCache() { return walk().enclosureOn; }

void Session::setEnclosureCacheOn(bool on) { walk().enclosureOn = on; }

switch_enclosure2_resp* Session::getEnclosureCache() { return walk().enclosure; }

// *mustFree tells who owns the entry. 0 means it belongs to this thread's table and is valid until
// that table is cleaned or rebuilt; 1 marks the result of a live query, which is the caller's to
// free.
int Session::hnsGetAllByPortName(char* portName, snsEntry** out, int* mustFree) {
    if (portName == nullptr || out == nullptr || mustFree == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    if (IsSessionGettingALlObjects()) {
        for (auto& pair : walk().names) {
            if (same(pair.second->portName, portName)) {
                *out = pair.second;
                *mustFree = 0;
                return 0;
            }
        }
        return ERR_NOT_FOUND;
    }
    // The live path takes two queries: port name to port id, then port id to the full entry.
    _CONX_DESCRIPTOR* handle = GetConxHandle();
    void* id = nullptr;
    int rc = snsGetPortIdByPortName(handle, reinterpret_cast<unsigned char*>(portName), &id);
    if (rc != 0)
        return rc;
    if (id == nullptr)
        return ERR_NOT_FOUND;
    // The id arrives in an allocated block, so its value is copied out before the block is freed.
    uint32_t portId = *static_cast<uint32_t*>(id);
    freeMemoryObject(id);
    void* entry = nullptr;
    rc = snsGetAllByPortId(handle, portId, &entry);
    *out = static_cast<snsEntry*>(entry);
    *mustFree = 1;
    return rc;
}

int Session::hnsGetAllByNodeName(char* nodeName, snsEntry** out) {
    if (nodeName == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // This lookup has no live query behind it: outside a walk the answer is ERR_NOT_FOUND.
    if (IsSessionGettingALlObjects())
        for (auto& pair : walk().names)
            if (same(pair.second->nodeName, nodeName)) {
                *out = pair.second;
                return 0;
            }
    return ERR_NOT_FOUND;
}

int Session::hnsGetPortIdByPortName(char* portName, unsigned int* out) {
    if (portName == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    if (IsSessionGettingALlObjects()) {
        for (auto& pair : walk().names)
            if (same(pair.second->portName, portName)) {
                *out = pair.first;
                return 0;
            }
        return ERR_NOT_FOUND;
    }
    void* id = nullptr;
    int rc = snsGetPortIdByPortName(GetConxHandle(), reinterpret_cast<unsigned char*>(portName), &id);
    if (rc != 0)
        return rc;
    if (id == nullptr)
        return ERR_NOT_FOUND;
    *out = *static_cast<uint32_t*>(id);
    freeMemoryObject(id);
    return 0;
}

int Session::hnsGetPortIdByNodeName(char* nodeName, snsPortIdList** out, int* origin) {
    if (nodeName == nullptr || out == nullptr || origin == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    if (IsSessionGettingALlObjects()) {
        std::vector<uint32_t> ids;
        for (auto& pair : walk().names)
            if (same(pair.second->nodeName, nodeName))
                ids.push_back(pair.first);
        if (ids.empty())
            return ERR_NOT_FOUND;
        // *origin tells the two kinds of list apart: 2 for this calloc block, 1 for a list from
        // the live query.
        auto* list = static_cast<snsPortIdList*>(std::calloc(ids.size(), sizeof(snsPortIdList)));
        if (list == nullptr)
            return ERR_NO_MEMORY;
        for (size_t i = 0; i < ids.size(); ++i) {
            // The list carries no count; 0x80 marks its last element. Three matching ports get the
            // controls 0, 0 and 0x80.
            list[i].control = i + 1 == ids.size() ? 0x80 : 0;
            list[i].portId = ids[i];
        }
        *out = list;
        *origin = 2;
        return 0;
    }
    void* list = nullptr;
    int rc = snsGetPortIdByNodeName(GetConxHandle(), reinterpret_cast<unsigned char*>(nodeName), &list);
    *out = static_cast<snsPortIdList*>(list);
    *origin = 1;
    return rc;
}

int Session::hnsGetPortNameByPortId(unsigned int portId, char* out) {
    if (out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    if (IsSessionGettingALlObjects()) {
        // The table is keyed by port id, so this is a direct find where the name lookups scan.
        auto& names = walk().names;
        auto it = names.find(portId);
        if (it == names.end())
            return ERR_NOT_FOUND;
        // The caller's buffer needs room for 8 raw bytes; no terminator is added.
        std::memcpy(out, it->second->portName, 8);
        return 0;
    }
    void* name = nullptr;
    int rc = snsGetPortNameByPortId(GetConxHandle(), portId, &name);
    if (rc != 0)
        return rc;
    if (name == nullptr)
        return ERR_NOT_FOUND;
    std::memcpy(out, name, 8);
    freeMemoryObject(name);
    return 0;
}

int Session::hnsGetSymbolicNodeNameByNodeName(char* nodeName, snameEntry* out) {
    if (nodeName == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    if (IsSessionGettingALlObjects()) {
        for (auto& pair : walk().names)
            if (same(pair.second->nodeName, nodeName)) {
                snsEntry const* e = pair.second;
                copyName(out, e->symNodeNameLen, e->symNodeName, sizeof e->symNodeName);
                return 0;
            }
        return ERR_NOT_FOUND;
    }
    void* block = nullptr;
    int rc = snsGetSymbolicNodeNameByNodeName(GetConxHandle(), reinterpret_cast<unsigned char*>(nodeName), &block);
    // A successful query without a block returns 0 with length 0, so callers must check the length
    // and not just the result.
    if (rc != 0 || block == nullptr) {
        out->length = 0;
        return rc;
    }
    snameEntry const* e = static_cast<snameEntry*>(block);
    copyName(out, e->length, e->name, sizeof e->name);
    freeMemoryObject(block);
    return 0;
}

sdd* Session::FindPlatform(std::string& name) {
    Locked hold(this);
    auto it = platformMap_.find(name);
    if (it == platformMap_.end())
        return nullptr;
    // An object that left the store (with its fabric, say) takes its entry
    // with it.
    sdd* object = FindObjectNoSynch(it->second);
    if (object == nullptr)
        platformMap_.erase(it);
    return object;
}

void Session::AddPlatform(std::string& name, sdd* platform) {
    if (platform == nullptr)
        return;
    // The map keeps the object's identifier text instead of its pointer, so an object that has
    // left the store is noticed by a failed find rather than reached through a stale pointer. A
    // platform without an "OID" is not entered.
    std::string key;
    if (!platform->get("OID", key))
        return;
    Locked hold(this);
    auto it = platformMap_.find(name);
    // The first object of a name stays while it is in the store.
    if (it != platformMap_.end() && FindObjectNoSynch(it->second) != nullptr)
        return;
    platformMap_[name] = key;
}

void Session::DeletePlatform(std::string& name) {
    Locked hold(this);
    platformMap_.erase(name);
}

int Session::updateEnclosureCache(switch_enclosure2_resp* reply) {
    WalkState& state = walk();
    // The cache takes ownership of the reply and frees the one it replaces. Passing the cached
    // reply again must not free it, hence the second test.
    if (state.enclosure != nullptr && state.enclosure != reply)
        free_SwitchEnclosure2_resp(state.enclosure);
    state.enclosure = reply;
    return 0;
}

void Session::cleanEnclosureCache() {
    WalkState& state = walk();
    state.enclosureOn = false;
    free_SwitchEnclosure2_resp(state.enclosure);
    state.enclosure = nullptr;
    // The state survives this if the thread is still in a walk or holds name-server entries.
    dropIdleWalk();
}

namespace {

// Runs use(connection, client) on the session's primary connection: 1 when
// the connection has an RPC client, 0 without handle, connection or client.
template <class Use>
int onPrimary(_CONX_DESCRIPTOR* handle, bool nonConst, Use use) {
    if (handle == nullptr)
        return 0;
    Fabric_Connection_Impl_RPC* c =
        nonConst ? ConxUtil::getPrimaryRPCConn_NonConst(handle) : ConxUtil::getPrimaryRPCConn(handle);
    if (c == nullptr)
        return 0;
    // Returns the connection on every way out from here, including the early return below and an
    // exception from 'use'.
    struct GiveBack {
        Fabric_Connection_Impl_RPC* c;
        _CONX_DESCRIPTOR* h;
        ~GiveBack() { ConxUtil::returnRPCConn(c, h); }
    } giveBack{c, handle};
    if (c->getHandle() == nullptr)
        return 0;
    // The result 1 says that 'use' ran, not that the connection accepted the values.
    use(c);
    return 1;
}

}  // namespace

int Session::getRpcTimeout(timeval* out) {
    if (out == nullptr)
        return 0;
    // Set before the connection is asked, so a caller that gets 0 for want of a connection still
    // reads 25 seconds.
    out->tv_sec = DEFAULT_TIMEOUT_SECONDS;
    out->tv_usec = 0;
    return onPrimary(GetConxHandle(), false, [&](Fabric_Connection_Impl_RPC* c) { c->getRpcTimeout(out); });
}

int Session::setRpcTimeout(timeval* value) {
    if (value == nullptr)
        return 0;
    return onPrimary(GetConxHandle(), false, [&](Fabric_Connection_Impl_RPC* c) { c->setRpcTimeout(value); });
}

int Session::setRpcTimeoutAndRetryCount(timeval* value, unsigned int retries) {
    if (value == nullptr)
        return 0;
    // Both values are set on one borrowed connection, so they cannot land on two different ones.
    return onPrimary(GetConxHandle(), true, [&](Fabric_Connection_Impl_RPC* c) {
        c->setRpcTimeout(value);
        c->setRetryCount(retries);
    });
}
