/*
 * Keeps one handler per fabric that caches FICON records by identifier text, and answers lookups,
 * counts and OID lists from that cache. Calls enter through the manager, which finds or makes the
 * session's handler and passes on the session id and connection handle. The handler reads a kind
 * from the switches only when its loaded flag is down. Events do not fetch anything: they lower
 * loaded flags and raise stale flags, and the next request does the work. Until buildHierarchy has
 * enabled a handler, its object and mode requests are refused and its counts are zero.
 */
#include "ficon/FICONManager.h"

#include <cstring>
#include <new>

#include "connection/InstanceHolder.h"
#include "ficon/FICONKinds.h"
#include "foundation/ObjID.h"
#include "foundation/SessionServices.h"
#include "foundation/WWNUtil.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/RawEventInfo.h"

using namespace ficon_detail;

// ---- what differs per kind inside a handler ----------------------------------------

// The maps and flags of one kind, for the code the kinds share.
template <class Kind>
struct KindAccess;

// The loaded flag tells whether the entries can be used without a new read. The stale flag tells
// whether the map from port to identifiers must be rebuilt from them. They are separate because a
// lookup by OID may load the entries without touching the port map.
template <>
struct KindAccess<RnidKind> {
    static auto& entries(FICONManager::FiconFabricHandler& h) { return h.m_rnid; }
    static std::atomic<bool>& loaded(FICONManager::FiconFabricHandler& h) { return h.m_rnidLoaded; }
    static std::atomic<bool>* stale(FICONManager::FiconFabricHandler& h) { return &h.m_rnidStale; }
    static FICONManager::RefSetMap* refs(FICONManager::FiconFabricHandler& h) { return &h.m_rnidRefs; }
};
// The port map of this kind holds a single identifier per port, where RNID and RLIR hold a set.
// That is why getLIRROid looks into it directly and the kind cannot go through countOf or
// oidSetOf.
template <>
struct KindAccess<LirrKind> {
    static auto& entries(FICONManager::FiconFabricHandler& h) { return h.m_lirr; }
    static std::atomic<bool>& loaded(FICONManager::FiconFabricHandler& h) { return h.m_lirrLoaded; }
    static std::atomic<bool>* stale(FICONManager::FiconFabricHandler& h) { return &h.m_lirrStale; }
    static FICONManager::RefMap* refs(FICONManager::FiconFabricHandler& h) { return &h.m_lirrRefs; }
};
template <>
struct KindAccess<RlirKind> {
    static auto& entries(FICONManager::FiconFabricHandler& h) { return h.m_rlir; }
    static std::atomic<bool>& loaded(FICONManager::FiconFabricHandler& h) { return h.m_rlirLoaded; }
    static std::atomic<bool>* stale(FICONManager::FiconFabricHandler& h) { return &h.m_rlirStale; }
    static FICONManager::RefSetMap* refs(FICONManager::FiconFabricHandler& h) { return &h.m_rlirRefs; }
};
// This kind has no port map and no stale flag, so both come back null. clearRefs and addReference
// cope with that, but refreshHierarchy, countOf and oidSetOf dereference the stale pointer and
// must not be used with this kind.
template <>
struct KindAccess<SwitchRnidKind> {
    static auto& entries(FICONManager::FiconFabricHandler& h) { return h.m_switchRnid; }
    static std::atomic<bool>& loaded(FICONManager::FiconFabricHandler& h) { return h.m_switchRnidLoaded; }
    static std::atomic<bool>* stale(FICONManager::FiconFabricHandler&) { return nullptr; }
    static FICONManager::RefSetMap* refs(FICONManager::FiconFabricHandler&) { return nullptr; }
};

namespace {

template <class Refs>
void clearRefs(Refs* refs) {
    if (refs != nullptr) refs->clear();
}

// Lets an entry write itself into the port map of its kind. The null test does not spare an entry
// type from having updateReference, since the call must compile for each type that lands here.
template <class E, class Refs>
void addReference(E const& entry, Refs* refs) {
    if (refs != nullptr) entry.updateReference(*refs);
}
// Chosen over the template for switch RNID entries, because a plain function wins when both match
// exactly. The match depends on KindAccess returning RefSetMap* for that kind: with another
// pointer type the template would be picked and would need updateReference.
inline void addReference(FICONManager::SwitchRNIDEntry const&, FICONManager::RefSetMap*) {}

// Built on first use, so it does not depend on the order in which static objects of other files
// are set up.
InstanceHolder<FICONManager>& holder() {
    static InstanceHolder<FICONManager> h;
    return h;
}

// Adding and removing walk this same list, so the two stay in step. A type added here also needs a
// case in the handler's update, or its arrival only raises the invalidation count.
const API_eventTypeEnum kEventTypes[] = {FICONManager::EVENT_FICON_REGISTRATION, FICONManager::EVENT_FICON_RLIR,
                                         FICONManager::EVENT_STATE_CHANGE_SWAP, FICONManager::EVENT_FABRIC_CHANGE,
                                         FICONManager::EVENT_HA};

// The fabric's OID is the key of the handler map, so sessions on the same fabric share one handler
// and its cache.
std::string fabricKey(Session* session) { return SessionServices::get().fabricOID(session); }
unsigned long sessionIdOf(Session* session) { return SessionServices::get().sessionId(session); }
void* handleOf(Session* session) { return SessionServices::get().conxHandle(session); }

}  // namespace

// ---- the manager ----------------------------------------------------------------------

// A delivery in flight while the manager is disposed finds none and makes
// none: the next library start makes a manager that registers afresh.
void ficonEventCallback(API_eventInfoType* event) {
    FICONManager::ifExists([event](FICONManager& m) { m.update(event); });
}

void FICONManager::ifExists(std::function<void(FICONManager&)> const& f) { holder().with(f); }

// The flag is set only inside the factory, so only the call that really made the manager registers
// the callbacks, and later calls just return it.
FICONManager* FICONManager::instance() {
    bool made = false;
    FICONManager* m = holder().create([&made] {
        made = true;
        return new FICONManager();
    });
    // Registered outside the holder's lock: the event layer may be delivering
    // to the callback (which asks for the instance) while it registers.
    if (made) registerCallbacks(true);
    return m;
}

// Does nothing without a manager, so a second call has no effect. The callbacks are taken out
// before the manager is destroyed, the reverse of the order in instance().
void FICONManager::dispose() {
    if (holder().get() == nullptr) return;
    registerCallbacks(false);
    holder().destroy();
}

bool FICONManager::exists() { return holder().get() != nullptr; }

void FICONManager::registerCallbacks(bool add) {
    for (API_eventTypeEnum type : kEventTypes) {
        if (add)
            RawEventRegistry::add(type, ficonEventCallback);
        else
            RawEventRegistry::remove(type, ficonEventCallback);
    }
}

FICONManager::~FICONManager() { cleanList(); }

void FICONManager::cleanList() {
    std::lock_guard<std::mutex> hold(m_lock);
    m_handlers.clear();
}

// Finds the fabric's handler or makes it. The pointer is used after the lock is let go: the map
// holds handlers through unique_ptr, so adding others does not move this one, and it stays valid
// until cleanList empties the map.
FICONManager::FiconFabricHandler* FICONManager::handlerOf(Session* session) {
    std::string key = fabricKey(session);
    std::lock_guard<std::mutex> hold(m_lock);
    std::unique_ptr<FiconFabricHandler>& slot = m_handlers[key];
    if (!slot) slot.reset(new (std::nothrow) FiconFabricHandler());
    // The lookup above has already put an empty slot into the map. It must go again, because
    // updateAll and fabricChanged call through each slot without a null test.
    if (!slot) {
        m_handlers.erase(key);
        return nullptr;
    }
    return slot.get();
}

// The common way in for session calls: a null session and a failed allocation end here, before the
// call runs. The manager's lock is not held while the call runs, so a slow switch read does not
// block other fabrics. The handle is fetched after the probe, not before it.
template <class Call>
int FICONManager::withHandler(Session* session, bool probe, Call call) {
    if (session == nullptr) return ERR_INVALID_SESSION;
    FiconFabricHandler* h = handlerOf(session);
    if (h == nullptr) return ERR_NO_MEMORY;
    if (probe) checkConnection(session);
    return call(*h, sessionIdOf(session), handleOf(session));
}

// Only looks, and makes no handler for an unknown fabric, unlike handlerOf.
FICONManager::FiconFabricHandler* FICONManager::findHandler(std::string const& key) {
    std::lock_guard<std::mutex> hold(m_lock);
    auto it = m_handlers.find(key);
    return it == m_handlers.end() ? nullptr : it->second.get();
}

size_t FICONManager::handlerCount() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_handlers.size();
}

void FICONManager::update(API_eventInfoType* event) { updateAll(event); }

// The event goes to the handlers of all fabrics, without comparing it with their keys. A handler
// it does not concern merely reads again at its next use. The lock keeps the map from changing
// during the walk.
void FICONManager::updateAll(API_eventInfoType* event) {
    if (event == nullptr) return;
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& h : m_handlers) h.second->update(event);
}

int FICONManager::buildHierarchy(Session* session) {
    return withHandler(session, false,
                       [](FiconFabricHandler& h, unsigned long id, void* handle) { return h.buildHierarchy(id, handle); });
}

// An unknown fabric is not an error: with no handler there is nothing cached to give up, and the
// result is 0 either way.
int FICONManager::connectionLost(OID_t const& fabric) {
    FiconFabricHandler* h = findHandler(oidText(fabric));
    if (h != nullptr) h->connectionLost();
    return 0;
}

// Marks the handlers of all fabrics, not just the named one. The name serves only as the record
// returned by lastChangedFabric, next to a running count of calls.
int FICONManager::fabricChanged(OID_t const& fabric) {
    std::lock_guard<std::mutex> hold(m_lock);
    for (auto& h : m_handlers) h.second->fabricChanged();
    ++m_changed;
    m_lastChanged = oidText(fabric);
    return 0;
}

int FICONManager::changedFabrics() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_changed;
}

std::string FICONManager::lastChangedFabric() const {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_lastChanged;
}

// Borrows the connection just for the check and drops the outcome. If the connection is gone, the
// request that follows finds out and reports its own error code.
void FICONManager::checkConnection(Session* session) {
    void* handle = handleOf(session);
    if (handle == nullptr) return;
    PrimaryConnection conn(handle);
    if (conn.get() != nullptr) conn.get()->checkConnection();
}

int FICONManager::getMode(Session* session, char* wwn, int* mode, int* capable) {
    return withHandler(session, false, [&](FiconFabricHandler& h, unsigned long, void* handle) {
        return h.getMode(handle, wwn, mode, capable);
    });
}

int FICONManager::setMode(Session* session, char* wwn, int mode) {
    return withHandler(session, false,
                       [&](FiconFabricHandler& h, unsigned long, void* handle) { return h.setMode(handle, wwn, mode); });
}

// The object getters probe the connection first. The counts, OID lists, port and mode calls below
// and above pass false and skip that step.
int FICONManager::getRNIDObject(Session* session, OID_t const& oid, ObjTypeELSNodeRNID** out) {
    return withHandler(session, true, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getRNIDObject(id, handle, oid, out);
    });
}

int FICONManager::getSwitchRNIDObject(Session* session, OID_t const& oid, ObjTypeELSSwitchRNID** out) {
    return withHandler(session, true, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getSwitchRNIDObject(id, handle, oid, out);
    });
}

int FICONManager::getLIRRObject(Session* session, OID_t const& oid, ObjTypeELSLIRR** out) {
    return withHandler(session, true, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getLIRRObject(id, handle, oid, out);
    });
}

int FICONManager::getRLIRObject(Session* session, OID_t const& oid, ObjTypeELSRLIR** out) {
    return withHandler(session, true, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getRLIRObject(id, handle, oid, out);
    });
}

int FICONManager::getAllRNIDObjects(Session* session, std::vector<void*>& out) {
    return withHandler(session, true, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getAllRNIDObjects(id, handle, out);
    });
}

int FICONManager::getAllSwitchRNIDObjects(Session* session, std::vector<void*>& out) {
    return withHandler(session, true, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getAllSwitchRNIDObjects(id, handle, out);
    });
}

int FICONManager::getAllLIRRObjects(Session* session, std::vector<void*>& out) {
    return withHandler(session, true, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getAllLIRRObjects(id, handle, out);
    });
}

int FICONManager::getAllRLIRObjects(Session* session, std::vector<void*>& out) {
    return withHandler(session, true, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getAllRLIRObjects(id, handle, out);
    });
}

// A null session or a failed allocation gives an error code in place of the count, so the result
// is not always a number of entries.
int FICONManager::getNumberOfRNID(Session* session, OID_t const& nport) {
    return withHandler(session, false, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getNumberOfRNID(id, handle, nport);
    });
}

int FICONManager::getNumberOfRLIR(Session* session, OID_t const& nport) {
    return withHandler(session, false, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getNumberOfRLIR(id, handle, nport);
    });
}

int FICONManager::getRNIDOidSet(Session* session, OID_t const& nport, int max, OID_t*& out) {
    return withHandler(session, false, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getRNIDOidSet(id, handle, nport, max, out);
    });
}

int FICONManager::getRLIROidSet(Session* session, OID_t const& nport, int max, OID_t*& out) {
    return withHandler(session, false, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        return h.getRLIROidSet(id, handle, nport, max, out);
    });
}

// The code from withHandler is dropped here. With a null session the handler is never reached and
// out keeps what the caller had in it, so a caller should set it beforehand.
void FICONManager::getLIRROid(Session* session, OID_t const& nport, OID_t& out) {
    withHandler(session, false, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        h.getLIRROid(id, handle, nport, out);
        return 0;
    });
}

void FICONManager::initPortMap(Session* session, std::string const& switchOid, ms_gsw_msg* message) {
    withHandler(session, false, [&](FiconFabricHandler& h, unsigned long, void*) {
        h.initPortMap(switchOid, message);
        return 0;
    });
}

// Stays false when no handler could be reached, so false can also mean that nothing was asked.
bool FICONManager::anySwappedPort(Session* session) {
    bool any = false;
    withHandler(session, false, [&](FiconFabricHandler& h, unsigned long, void* handle) {
        any = h.anySwappedPort(handle);
        return 0;
    });
    return any;
}

// As the return code is dropped, result is left untouched when the session is null or no handler
// could be made.
void FICONManager::getSwappedPortOid(Session* session, std::string const& switchOid, char* wwn, OID_t const& port,
                                     int module, unsigned short portNumber, OID_t& result) {
    withHandler(session, false, [&](FiconFabricHandler& h, unsigned long id, void* handle) {
        h.getSwappedPortOid(id, handle, switchOid, wwn, port, module, portNumber, result);
        return 0;
    });
}

// ---- one fabric's handler ---------------------------------------------------------------

FICONManager::FiconFabricHandler::FiconFabricHandler() = default;

FICONManager::FiconFabricHandler::~FiconFabricHandler() { cleanList(); }

// Marks what an event has made outdated and reads nothing itself. The loaded and stale flags are
// atomics and are set without m_lock, which a request may be holding while it converts entries.
void FICONManager::FiconFabricHandler::update(API_eventInfoType* event) {
    m_invalidations.fetch_add(1);  // before the flags: a load running now sees it (load)
    switch (event->eventType) {
    case EVENT_FICON_REGISTRATION: {
        uint32_t kind = event->elsKind;
        bool rnid = kind != 2 && kind != 3;  // 0, 1: RNID (de)registration; 2, 3: LIRR
        // The two tests overlap on purpose for other values: 0 gives RNID only, 2 gives LIRR only,
        // and 7 passes both tests, so an unknown value reloads both kinds rather than neither.
        bool lirr = kind != 0 && kind != 1;
        if (rnid) {
            m_rnidLoaded.store(false);
            m_switchRnidLoaded.store(false);
            m_rnidStale.store(true);
        }
        if (lirr) {
            m_lirrLoaded.store(false);
            m_lirrStale.store(true);
        }
        // One flag serves all kinds of the handler. Raising it lets requests through again after
        // an earlier refresh was answered with ERR_NOT_SUPPORTED.
        m_supported.store(true);
        break;
    }
    case EVENT_FICON_RLIR:
        m_rlirLoaded.store(false);
        m_rlirStale.store(true);
        m_supported.store(true);
        break;
    // Touches only the swapped port data; the entries of the four kinds stay loaded.
    case EVENT_STATE_CHANGE_SWAP:
        m_swappedLoaded.store(false);
        swappedPortMapNeedRefresh();
        break;
    case EVENT_FABRIC_CHANGE:
        m_rnidLoaded.store(false);
        m_lirrLoaded.store(false);
        m_rlirLoaded.store(false);
        m_swappedLoaded.store(false);
        m_switchRnidLoaded.store(false);
        m_rnidStale.store(true);
        m_lirrStale.store(true);
        m_rlirStale.store(true);
        m_supported.store(true);
        swappedPortMapNeedRefresh();
        break;
    case EVENT_HA:
        if (event->haKind == 8) {  // fail-over done
            m_rlirLoaded.store(false);
            m_rlirStale.store(true);
        }
        break;
    default:
        break;
    }
}

// Reads nothing, only opens the handler for requests. The kinds are loaded one by one when first
// asked for.
int FICONManager::FiconFabricHandler::buildHierarchy(unsigned long, void*) {
    m_enabled.store(true);
    return 0;
}

// Marks all kinds for reading again, but unlike the fabric change event it leaves m_supported as
// it is.
void FICONManager::FiconFabricHandler::fabricChanged() {
    m_invalidations.fetch_add(1);
    m_rnidLoaded.store(false);
    m_lirrLoaded.store(false);
    m_rlirLoaded.store(false);
    m_swappedLoaded.store(false);
    m_switchRnidLoaded.store(false);
    m_rnidStale.store(true);
    m_lirrStale.store(true);
    m_rlirStale.store(true);
}

// Only RLIR is given up with the connection; the other kinds go on being served from what was read
// before.
void FICONManager::FiconFabricHandler::connectionLost() {
    m_invalidations.fetch_add(1);
    m_rlirLoaded.store(false);
    m_rlirStale.store(true);
}

// Reads the kind for the whole fabric and replaces its entries. The read
// runs without the handler's lock; a failed read keeps the old entries.
template <class Kind>
int FICONManager::FiconFabricHandler::load(void* handle) {
    char zero[8] = {};
    typename Kind::Head* answer = nullptr;
    // Taken before the read starts, so that an event arriving at any time during the read shows as
    // a different count at the end.
    uint64_t invalidations = m_invalidations.load();
    int rc = readKind<Kind>(handle, zero, &answer);
    int result = errTranslation(rc);
    if (rc == 0) {
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        auto& entries = KindAccess<Kind>::entries(*this);
        // Placeholders that getObject added go as well. The port maps hold identifier texts rather
        // than pointers to entries, so they do not dangle in the time until they are rebuilt.
        entries.clear();
        try {
            forEachRecord<Kind>(answer, [&](char const*, typename Kind::Wire const& record) {
                OID_t id;
                Kind::Entry::identifier(record, id);
                std::string key = oidText(id);
                auto it = entries.find(key);
                // The same identifier can come more than once in an answer, since the records of
                // several switches are joined. The first makes the entry and later ones update it,
                // so one entry per identifier remains.
                if (it == entries.end())
                    entries.emplace(key, std::unique_ptr<typename Kind::Entry>(new typename Kind::Entry(id, record)));
                else
                    it->second->update(record);
            });
            // An event that marked the data for reloading while it was read
            // leaves the kind unloaded: what was read may predate the change.
            KindAccess<Kind>::loaded(*this).store(true);
            // Setting first and comparing afterwards closes the gap. If an event counted before
            // this line, the counts differ, say 5 at the start and 6 now, and the flag is lowered
            // here. If it counts after this line, its own store(false) comes later still and has
            // the last word.
            if (m_invalidations.load() != invalidations) KindAccess<Kind>::loaded(*this).store(false);
        } catch (std::bad_alloc const&) {
            result = ERR_NO_MEMORY;  // the kind stays unloaded: the next use reads again
        }
    }
    // Entries are built by now, so the answer can go. It is null after a failed read, because
    // readKind resets it.
    if (answer != nullptr) freeMemoryObject(answer);
    return result;
}

int FICONManager::FiconFabricHandler::initRnid(void* handle) { return load<RnidKind>(handle); }
int FICONManager::FiconFabricHandler::initLirr(void* handle) { return load<LirrKind>(handle); }
int FICONManager::FiconFabricHandler::initRlir(void* handle) { return load<RlirKind>(handle); }
int FICONManager::FiconFabricHandler::initSwitchRnid(void* handle) { return load<SwitchRnidKind>(handle); }

// Rebuilds the port map of a kind, reading from the switches only if the entries are not loaded. A
// failed read returns before the map is cleared, so the old references stay. ERR_NOT_SUPPORTED
// also closes the handler to further requests of all kinds until m_supported is raised again.
template <class Kind>
int FICONManager::FiconFabricHandler::refreshHierarchy(void* handle) {
    if (!KindAccess<Kind>::loaded(*this).load()) {
        int rc = load<Kind>(handle);
        if (rc != 0) {
            if (rc == ERR_NOT_SUPPORTED) m_supported.store(false);
            return rc;
        }
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto* refs = KindAccess<Kind>::refs(*this);
    clearRefs(refs);
    for (auto& e : KindAccess<Kind>::entries(*this)) addReference(*e.second, refs);
    KindAccess<Kind>::stale(*this)->store(false);
    m_supported.store(true);
    return 0;
}

int FICONManager::FiconFabricHandler::refreshRnidHierarchy(unsigned long, void* handle) {
    return refreshHierarchy<RnidKind>(handle);
}
int FICONManager::FiconFabricHandler::refreshLirrHierarchy(unsigned long, void* handle) {
    return refreshHierarchy<LirrKind>(handle);
}
int FICONManager::FiconFabricHandler::refreshRlirHierarchy(unsigned long, void* handle) {
    return refreshHierarchy<RlirKind>(handle);
}

// Looks up one entry by OID and converts it for the caller. The order of the tests decides the
// code: a handler not enabled gives ERR_NOT_SUPPORTED, one marked unsupported gives ERR_NOT_FOUND,
// and only then are the arguments looked at.
template <class Kind>
int FICONManager::FiconFabricHandler::getObject(unsigned long sessionId, void* handle, OID_t const& oid,
                                                typename Kind::Record** out) {
    if (!m_enabled.load()) return ERR_NOT_SUPPORTED;
    if (!m_supported.load()) return ERR_NOT_FOUND;
    if (out == nullptr) return ERR_INVALID_PARAMETER;
    if (!KindAccess<Kind>::loaded(*this).load()) {
        int rc = load<Kind>(handle);
        if (rc != 0) return rc;
    }
    std::string key = oidText(oid);
    if (key.empty()) return ERR_INVALID_PARAMETER;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto& entries = KindAccess<Kind>::entries(*this);
    auto it = entries.find(key);
    if (it == entries.end()) {
        // Not held yet: a placeholder under the OID, read from the switch
        // when converted, and kept.
        char wwn[8] = {};
        WWNUtil::OIDtoWWN(oid, &wwn);
        // Without this test an OID of another object type would get a lasting entry in the map of
        // this kind.
        if (ObjID(&oid).getOIDType() != Kind::TYPE) return ERR_INVALID_PARAMETER;
        std::unique_ptr<typename Kind::Entry> fresh(new (std::nothrow) typename Kind::Entry(oid, wwn));
        if (!fresh) return ERR_NO_MEMORY;
        it = entries.emplace(key, std::move(fresh)).first;
    }
    // Converted while m_lock is held, since a load on another thread clears the map under that
    // lock and would destroy the entry in use.
    return it->second->toExternalObj(sessionId, handle, out);
}

int FICONManager::FiconFabricHandler::getRNIDObject(unsigned long id, void* handle, OID_t const& oid,
                                                    ObjTypeELSNodeRNID** out) {
    return getObject<RnidKind>(id, handle, oid, out);
}
int FICONManager::FiconFabricHandler::getSwitchRNIDObject(unsigned long id, void* handle, OID_t const& oid,
                                                          ObjTypeELSSwitchRNID** out) {
    return getObject<SwitchRnidKind>(id, handle, oid, out);
}
int FICONManager::FiconFabricHandler::getLIRRObject(unsigned long id, void* handle, OID_t const& oid,
                                                    ObjTypeELSLIRR** out) {
    return getObject<LirrKind>(id, handle, oid, out);
}
int FICONManager::FiconFabricHandler::getRLIRObject(unsigned long id, void* handle, OID_t const& oid,
                                                    ObjTypeELSRLIR** out) {
    return getObject<RlirKind>(id, handle, oid, out);
}

// Converts the entries of a kind and rebuilds its port map in the same walk. An entry that cannot
// be converted is left out of both, and the result is still 0, so the caller cannot tell a short
// list from a full one. The stale flag is not lowered, so a later count rebuilds the map again.
template <class Kind>
int FICONManager::FiconFabricHandler::getAllObjects(unsigned long sessionId, void* handle, std::vector<void*>& out) {
    if (!m_enabled.load()) return ERR_NOT_SUPPORTED;
    if (!m_supported.load()) return ERR_NOT_FOUND;
    if (!KindAccess<Kind>::loaded(*this).load()) {
        int rc = load<Kind>(handle);
        if (rc != 0) return rc;
    }
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto* refs = KindAccess<Kind>::refs(*this);
    clearRefs(refs);
    for (auto& e : KindAccess<Kind>::entries(*this)) {
        typename Kind::Record* record = nullptr;
        if (e.second->toExternalObj(sessionId, handle, &record) != 0) continue;  // skipped
        try {
            out.push_back(record);
        } catch (...) {
            // The list did not take the record, so nobody else would free it.
            orvFreeObject(record);
            continue;
        }
        addReference(*e.second, refs);
    }
    return 0;
}

int FICONManager::FiconFabricHandler::getAllRNIDObjects(unsigned long id, void* handle, std::vector<void*>& out) {
    return getAllObjects<RnidKind>(id, handle, out);
}
int FICONManager::FiconFabricHandler::getAllSwitchRNIDObjects(unsigned long id, void* handle,
                                                              std::vector<void*>& out) {
    return getAllObjects<SwitchRnidKind>(id, handle, out);
}
int FICONManager::FiconFabricHandler::getAllLIRRObjects(unsigned long id, void* handle, std::vector<void*>& out) {
    return getAllObjects<LirrKind>(id, handle, out);
}
int FICONManager::FiconFabricHandler::getAllRLIRObjects(unsigned long id, void* handle, std::vector<void*>& out) {
    return getAllObjects<RlirKind>(id, handle, out);
}

// Counts the identifiers known for a port, rebuilding the port map first if it is stale. A
// disabled handler, a failed refresh and an unknown port all give 0.
template <class Kind>
int FICONManager::FiconFabricHandler::countOf(void* handle, OID_t const& nport) {
    if (!m_enabled.load() || !m_supported.load()) return 0;
    if (KindAccess<Kind>::stale(*this)->load() && refreshHierarchy<Kind>(handle) != 0) return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto* refs = KindAccess<Kind>::refs(*this);
    auto it = refs->find(oidText(nport));
    return it == refs->end() ? 0 : static_cast<int>(it->second.size());
}

int FICONManager::FiconFabricHandler::getNumberOfRNID(unsigned long, void* handle, OID_t const& nport) {
    return countOf<RnidKind>(handle, nport);
}
int FICONManager::FiconFabricHandler::getNumberOfRLIR(unsigned long, void* handle, OID_t const& nport) {
    return countOf<RlirKind>(handle, nport);
}

// Copies up to max identifiers of a port and ends the list with an empty one. The array needs room
// for max + 1 elements: with max 2 and three identifiers known, out[0] and out[1] are filled,
// out[2] gets the empty text and 2 is returned. The first element is written even when max is 0.
template <class Kind>
int FICONManager::FiconFabricHandler::oidSetOf(void* handle, OID_t const& nport, int max, OID_t*& out) {
    if (out == nullptr) return 0;
    out[0].oid[0] = '\0';
    if (max <= 0 || !m_enabled.load() || !m_supported.load()) return 0;
    if (KindAccess<Kind>::stale(*this)->load() && refreshHierarchy<Kind>(handle) != 0) return 0;
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto* refs = KindAccess<Kind>::refs(*this);
    auto it = refs->find(oidText(nport));
    int copied = 0;
    if (it != refs->end()) {
        for (std::string const& id : it->second) {
            if (copied >= max) break;
            std::memset(&out[copied], 0, sizeof out[copied]);
            setOidText(out[copied], id);
            // The cached texts belong to no session, so each copy takes the session id of the port
            // the caller asked about.
            out[copied].sessionId = nport.sessionId;
            ++copied;
        }
    }
    out[copied].oid[0] = '\0';
    return copied;
}

int FICONManager::FiconFabricHandler::getRNIDOidSet(unsigned long, void* handle, OID_t const& nport, int max,
                                                    OID_t*& out) {
    return oidSetOf<RnidKind>(handle, nport, max, out);
}
int FICONManager::FiconFabricHandler::getRLIROidSet(unsigned long, void* handle, OID_t const& nport, int max,
                                                    OID_t*& out) {
    return oidSetOf<RlirKind>(handle, nport, max, out);
}

void FICONManager::FiconFabricHandler::getLIRROid(unsigned long, void* handle, OID_t const& nport, OID_t& out) {
    if (!m_enabled.load() || !m_supported.load()) {
        out.oid[0] = '\0';
        return;
    }
    // After a failed refresh the old map is still there, so a port known earlier is still
    // answered, where countOf and oidSetOf would give 0.
    if (m_lirrStale.load()) refreshHierarchy<LirrKind>(handle);  // its result is not looked at
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    auto it = m_lirrRefs.find(oidText(nport));
    if (it == m_lirrRefs.end()) {
        out.oid[0] = '\0';
        return;
    }
    setOidText(out, it->second);
    out.sessionId = nport.sessionId;
}

// Reads the mode straight from the switch at each call; nothing is cached. The disabled case is
// tested before the pointers, which is why the helper that zeroes the outputs checks each for
// null.
int FICONManager::FiconFabricHandler::getMode(void* handle, char* wwn, int* mode, int* capable) {
    auto zero = [&] {
        if (mode != nullptr) *mode = 0;
        if (capable != nullptr) *capable = 0;
    };
    if (!m_enabled.load()) {
        zero();
        return ERR_NOT_SUPPORTED;
    }
    if (mode == nullptr || capable == nullptr || wwn == nullptr) return ERR_INVALID_PARAMETER;
    if (handle == nullptr) {
        zero();
        return ERR_CONX_FAILED;
    }
    PrimaryConnection conn(handle);
    if (conn.get() == nullptr) {
        zero();
        return ERR_CONX_FAILED;
    }
    int word = 0;
    ZIRE_FICON_Impl access(conn.get());
    int rc = access.getMode(wwn, &word, capable);
    conn.giveBack();
    // Only the lowest bit is the answer: a word of 3 gives 1, a word of 2 gives 0. After a failed
    // read the caller's mode is left as it was.
    if (rc == 0) *mode = word & 1;
    return rc;
}

// Passes the mode on unchanged, without the masking that getMode does. The connection goes back
// when conn leaves scope, after the access that uses it.
int FICONManager::FiconFabricHandler::setMode(void* handle, char* wwn, int mode) {
    if (!m_enabled.load()) return ERR_NOT_SUPPORTED;
    if (wwn == nullptr) return ERR_INVALID_PARAMETER;
    if (handle == nullptr) return ERR_CONX_FAILED;
    PrimaryConnection conn(handle);
    if (conn.get() == nullptr) return ERR_CONX_FAILED;
    ZIRE_FICON_Impl access(conn.get());
    return access.setMode(wwn, mode);
}

// ---- cleaning -----------------------------------------------------------------------------

namespace {
// Empties one of a handler's maps, under its lock when asked.
template <class Map>
void clearUnder(std::recursive_mutex& lock, bool take, Map& map) {
    std::unique_lock<std::recursive_mutex> hold(lock, std::defer_lock);
    if (take) hold.lock();
    map.clear();
}
}  // namespace

void FICONManager::FiconFabricHandler::cleanRnidList(bool lock) { clearUnder(m_lock, lock, m_rnid); }
void FICONManager::FiconFabricHandler::cleanLirrList(bool lock) { clearUnder(m_lock, lock, m_lirr); }
void FICONManager::FiconFabricHandler::cleanRlirList(bool lock) { clearUnder(m_lock, lock, m_rlir); }
void FICONManager::FiconFabricHandler::cleanSwitchRnidList(bool lock) { clearUnder(m_lock, lock, m_switchRnid); }
void FICONManager::FiconFabricHandler::cleanRnidPortList(bool lock) { clearUnder(m_lock, lock, m_rnidRefs); }
void FICONManager::FiconFabricHandler::cleanLirrPortList(bool lock) { clearUnder(m_lock, lock, m_lirrRefs); }
void FICONManager::FiconFabricHandler::cleanRlirPortList(bool lock) { clearUnder(m_lock, lock, m_rlirRefs); }

// Empties the three port maps under a single hold of the lock, so no other thread sees some
// cleared and others not.
void FICONManager::FiconFabricHandler::cleanPortList() {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    m_rnidRefs.clear();
    m_lirrRefs.clear();
    m_rlirRefs.clear();
}

// Run by the destructor. Each step takes and releases the lock by itself, so the whole is not one
// atomic change.
void FICONManager::FiconFabricHandler::cleanList() {
    cleanRnidList(true);
    cleanLirrList(true);
    cleanRlirList(true);
    cleanPortList();
    cleanSwappedPortList();
    cleanSwitchRnidList(true);
}

// Counts what is held right now, placeholders included, without loading anything; an unknown
// object type gives 0.
size_t FICONManager::FiconFabricHandler::entryCount(int objectType) {
    std::lock_guard<std::recursive_mutex> hold(m_lock);
    switch (objectType) {
    case ORV_OBJTYPE_ELS_NODE_RNID: return m_rnid.size();
    case ORV_OBJTYPE_ELS_LIRR: return m_lirr.size();
    case ORV_OBJTYPE_ELS_RLIR: return m_rlir.size();
    case ORV_OBJTYPE_ELS_SWITCH_RNID: return m_switchRnid.size();
    default: return 0;
    }
}
