/*
 * Keeps the registry that maps session numbers to reference-counted sessions and answers lookups
 * by number, object, fabric or transaction state. The map is guarded by mutex_, and a lookup takes
 * its reference under that lock, so a session removed meanwhile stays alive until its last user
 * lets go. Searches work on a referenced snapshot taken under mutex_, which leaves them free to
 * lock sessions or make switch calls after mutex_ is released. Removal unlinks the session and
 * marks it closed under the lock, then releases the registry's reference outside it. Closing and
 * transaction starts have mutexes of their own, because their check and the change that follows
 * must be one step.
 */
#include "zelt/session/SessionMgr.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <new>
#include <shared_mutex>

#include "foundation/ObjID.h"
#include "foundation/sdd.h"
#include "zelt/session/SessionLock.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "connection/InstanceHolder.h"
#include "switchcalls/ConxUtil.h"
#include "foundation/ApiTrace.h"

std::atomic<uint32_t> CounterMgr::m_counter{65536};
CounterMgr::~CounterMgr() = default;

std::atomic<uint32_t> FabricCounter::INT_FAB_COUNTER{0};

namespace {

InstanceHolder<SessionMgr>& registryHolder() {
    static InstanceHolder<SessionMgr> h;
    return h;
}
// When set, this replaces the RPC query in fabricNameOf, and its result is returned as it stands.
std::atomic<SessionMgr::FabricNameQuery> g_fabricQuery{nullptr};

// The length is bounded by the field size, so an identifier filling the whole field needs no
// terminator. Null gives an empty text, which the listing and counting methods take as "no
// filter".
std::string textOf(OID_t const* oid) {
    if (oid == nullptr) return std::string();
    return std::string(oid->oid, strnlen(oid->oid, sizeof oid->oid));
}

unsigned short typeOf(std::string const& text) {
    unsigned int type = 0;
    if (text.size() >= 4) OIDUtil::scanTypeAndWWN(text.c_str(), 4, &type, nullptr);
    return static_cast<unsigned short>(type);
}

// The 16 WWN digits after the 4 type digits, lower-cased; empty when the
// text is too short.
std::string wwnDigits(std::string const& text) {
    // 20 is the 4 type digits plus the 16 WWN digits; anything after them, such as an index, is
    // ignored.
    if (text.size() < 20) return std::string();
    std::string d = text.substr(4, 16);
    for (auto& c : d) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return d;
}


// The fabric name the session's switch reports, asked over a pooled RPC
// connection of its handle; false without a handle or connection, or when the
// query fails.
bool fabricNameOf(Session* s, unsigned char wwn[8]) {
    SessionMgr::FabricNameQuery q = g_fabricQuery.load();
    if (q != nullptr) return q(s, wwn);
    _CONX_DESCRIPTOR* handle = s->GetConxHandle();
    if (handle == nullptr) return false;
    BorrowedRPCConn conn(handle, false);
    if (conn.get() == nullptr) return false;
    try {
        conn.get()->getFabricWWNAddress().copyDataArray(wwn);
    } catch (APIException const&) {
        return false;
    }
    return true;
}

// Traces entry and exit of a registry operation.
struct RegistryTrace {
    // The pointer is kept, not the text, so it must outlive the trace object; the callers pass
    // string literals. Tracing the exit in the destructor covers early returns as well.
    char const* method;
    explicit RegistryTrace(char const* m) : method(m) {
        zelt::apiTrace(zelt::CAT_SESSION, "Entering ", method, "orvaneacc/zelt/SessionMgr");
    }
    ~RegistryTrace() { zelt::apiTrace(zelt::CAT_SESSION, "Exiting ", method, "orvaneacc/zelt/SessionMgr"); }
};

}  // namespace

// An object that already has a number keeps it. fetch_add returns the value before the increment,
// so the first object numbered gets 0 + 1 = 1 and the next gets 2.
void FabricCounter::initializeFabricCounter(sdd* object) {
    if (object == nullptr) return;
    uint32_t number = 0;
    if (object->get("FabricCounter", &number)) return;
    object->add("FabricCounter", INT_FAB_COUNTER.fetch_add(1) + 1);
}

void SessionMgr::setFabricNameQuery(FabricNameQuery query) { g_fabricQuery.store(query); }

// Session number 0 is a built-in entry. AcquireSession and RemoveSession refuse that number, and
// snapshot(true) leaves it out, but SearchObject and the searches by fabric do look at it.
SessionMgr::SessionMgr() {
    Session* zero = new Session();
    sessions_.emplace(0u, zero);
}

SessionMgr::~SessionMgr() { CloseAllSessions(); }

SessionMgr* SessionMgr::GetSessionMgr() {
    return registryHolder().create([] { return new SessionMgr(); });
}

SessionMgr* SessionMgr::PeekSessionMgr() { return registryHolder().get(); }

namespace {
// Taken exclusively while the registry is deleted; background users hold it
// shared.
std::shared_mutex& registryLifetime() {
    static std::shared_mutex m;
    return m;
}
}  // namespace

// The attempt does not wait: while KillSessionMgr holds the lock it fails and m_owns stays false.
// The destructor then skips the unlock, since unlocking a lock that was not taken is undefined.
SessionMgr::BackgroundUse::BackgroundUse() : m_owns(registryLifetime().try_lock_shared()) {}

SessionMgr::BackgroundUse::~BackgroundUse() {
    if (m_owns) registryLifetime().unlock_shared();
}

// Waits until the background users have given up their shared hold. A thread that itself owns a
// BackgroundUse must not call this, as it would wait for its own hold.
void SessionMgr::KillSessionMgr() {
    std::unique_lock<std::shared_mutex> hold(registryLifetime());
    registryHolder().destroy();
}

// The new session is numbered but not yet registered: lookups find it after AddSession. Null means
// the allocation failed.
Session* SessionMgr::CreateNewSession() {
    Session* s = new (std::nothrow) Session();
    if (s != nullptr) s->SetSessionID(GetNewSessionID());
    return s;
}

// emplace does not overwrite, so a number already in use gives false and the session remains the
// caller's. No reference is added here although removal releases one: on success the registry
// takes over the creator's reference.
bool SessionMgr::AddSession(Session* session) {
    RegistryTrace trace("SessionMgr::AddSession");
    if (session == nullptr) return false;
    std::lock_guard<CVstlMutex> hold(mutex_);
    return sessions_.emplace(static_cast<uint32_t>(session->GetSessionID()), session).second;
}

bool SessionMgr::RemoveSession(unsigned long id) {
    RegistryTrace trace("SessionMgr::RemoveSession");
    if (id == 0) return false;
    Session* found = nullptr;
    {
        std::lock_guard<CVstlMutex> hold(mutex_);
        auto it = sessions_.find(static_cast<uint32_t>(id));
        if (it == sessions_.end()) return false;
        found = it->second;
        sessions_.erase(it);
        // Marked while mutex_ is still held, so a thread that took its reference before the erase
        // can see the closed state as soon as the entry is gone. Release waits until after the
        // block because it may delete the session, which should not run under the registry lock.
        found->MarkClosed();
    }
    found->Release();  // deleted here, or by the last user still holding it
    return true;
}

// The entry is erased only when it holds this very session; a different session under the same
// number stays. The mark and the release happen in either case, so the caller must not use the
// pointer afterwards without a reference of its own.
bool SessionMgr::RemoveSession(Session* session) {
    RegistryTrace trace("SessionMgr::RemoveSession");
    if (session == nullptr || session->GetSessionID() == 0) return false;
    {
        std::lock_guard<CVstlMutex> hold(mutex_);
        auto it = sessions_.find(static_cast<uint32_t>(session->GetSessionID()));
        if (it != sessions_.end() && it->second == session) sessions_.erase(it);
        session->MarkClosed();
    }
    session->Release();
    return true;
}

bool SessionMgr::CloseSession(Session* session, int* fabricSessions) {
    if (session == nullptr || fabricSessions == nullptr) return false;
    // Makes the closed test, the count and the removal one step among callers of this method. The
    // count is taken before the removal and includes the closing session: of two sessions of one
    // fabric closed at once, the first reports 2 and the second 1, so one caller alone sees itself
    // as last. Without the mutex both could report 2, and the fabric's eventing would not be
    // ended.
    std::lock_guard<std::mutex> closing(closeMutex_);
    if (session->IsClosed()) return false;
    OID_t fabric;
    std::memset(&fabric, 0, sizeof fabric);
    std::strncpy(fabric.oid, session->GetFabricOIDText().c_str(), sizeof fabric.oid - 1);
    *fabricSessions = GetNumSessionsInFabric(&fabric);
    return RemoveSession(session->GetSessionID());
}

void SessionMgr::CloseAllSessions() {
    RegistryTrace trace("SessionMgr::CloseAllSessions");
    std::map<uint32_t, Session*> all;
    {
        std::lock_guard<CVstlMutex> hold(mutex_);
        // The swap empties the registry in one step, session 0 included, so later lookups find
        // nothing while the releases below run without the lock.
        all.swap(sessions_);
        for (auto& e : all) e.second->MarkClosed();
    }
    for (auto& e : all) e.second->Release();
}

// Session 0 is counted too: a newly built registry reports 1.
size_t SessionMgr::SessionCount() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    return sessions_.size();
}

SessionRef SessionMgr::AcquireSession(unsigned long id) {
    if (id == 0) return SessionRef();
    std::lock_guard<CVstlMutex> hold(mutex_);
    auto it = sessions_.find(static_cast<uint32_t>(id));
    if (it == sessions_.end()) return SessionRef();
    // The reference is added before mutex_ is released; otherwise a removal on another thread
    // could delete the session between the find and the AddRef. The session may still be closed at
    // any time afterwards, so users test IsClosed.
    it->second->AddRef();
    return SessionRef(it->second);
}

// Sessions come in ascending number order, which makes the "first" match of a search the one with
// the lowest number. Reserving the space beforehand keeps emplace_back from having to allocate
// after AddRef, where a failure would lose the reference.
std::vector<SessionRef> SessionMgr::snapshot(bool skipZero) {
    std::vector<SessionRef> out;
    std::lock_guard<CVstlMutex> hold(mutex_);
    out.reserve(sessions_.size());
    for (auto& e : sessions_) {
        if (e.second == nullptr || (skipZero && e.first == 0)) continue;
        e.second->AddRef();
        out.emplace_back(e.second);
    }
    return out;
}

// Rewrites an identifier into that of the object to search for. For type 35 followed by
// 100000aabbccddee the result is 0002100000aabbccddee; for type 7 it is 001a100000aabbccddee,
// since 26 is written in hex. Digits after the 16th are dropped in both cases. For type 97 the
// rest is used whole as the identifier. Other types return false and leave out untouched.
bool SessionMgr::useKnownOidToFindSession(OID_t const& in, OID_t& out) {
    std::string text = textOf(&in);
    unsigned short type = typeOf(text);
    char buf[64];
    std::string rest = text.size() > 4 ? text.substr(4) : std::string();
    switch (type) {
    case 7: case 81: case 82: case 83:
        std::snprintf(buf, sizeof buf, "%04x%.16s", 26, rest.c_str());  // the N-port of the same WWN
        break;
    case 35: case 36: case 37: case 55: case 38: case 50: case 51: case 52: case 53: case 69: case 70: case 84:
        std::snprintf(buf, sizeof buf, "%04x%.16s", 2, rest.c_str());  // the switch of the same WWN
        break;
    case 97:
        std::snprintf(buf, sizeof buf, "%s", rest.c_str());
        break;
    default:
        return false;
    }
    // Saved before out is cleared, so in and out may be the same record.
    uint32_t session = in.sessionId;
    std::memset(&out, 0, sizeof out);
    std::memcpy(out.oid, buf, strnlen(buf, sizeof out.oid - 1));
    out.sessionId = session;
    return true;
}

SessionRef SessionMgr::searchByObject(OID_t const* oid) {
    OID_t mapped;
    std::string key = useKnownOidToFindSession(*oid, mapped) ? textOf(&mapped) : textOf(oid);
    for (auto& ref : snapshot(true)) {
        if (ref->IsClosed()) continue;
        if (ref->FindObject(key) != nullptr) return std::move(ref);
    }
    return SessionRef();
}

// A session number in the identifier decides alone: if it is unknown, the result is empty and no
// search by object follows. The search serves identifiers whose number is 0.
SessionRef SessionMgr::AcquireSession(OID_t const* oid) {
    if (oid == nullptr) return SessionRef();
    if (oid->sessionId != 0) return AcquireSession(oid->sessionId);
    return searchByObject(oid);
}

namespace {
// Locks a referenced session; gives it up when it was closed meanwhile.
Session* lockReferenced(SessionRef ref) {
    if (!ref) return nullptr;
    Session* s = ref.get();
    s->LockSession();  // takes its own reference
    // Tested after locking, because the session can be closed while this thread waits for the
    // lock. On success the caller owes one UnlockSession; the reference taken by LockSession keeps
    // the session alive once ref is gone.
    if (s->IsClosed()) {
        s->UnlockSession();
        return nullptr;
    }
    return s;
}
}  // namespace

Session* SessionMgr::FindSession(OID_t* oid, SessionLock* guard) {
    RegistryTrace trace("SessionMgr::FindSession");
    if (oid == nullptr || guard == nullptr) return nullptr;
    Session* s = lockReferenced(AcquireSession(oid));
    // The guard takes over the lock level just acquired. When nothing is found the guard is not
    // touched and keeps whatever it held before.
    if (s != nullptr) guard->setSession(s);
    return s;
}

Session* SessionMgr::FindSession(unsigned long id, SessionLock* guard) {
    RegistryTrace trace("SessionMgr::FindSession");
    if (id == 0 || guard == nullptr) return nullptr;
    Session* s = lockReferenced(AcquireSession(id));
    if (s != nullptr) guard->setSession(s);
    return s;
}

template <class Test>
SessionRef SessionMgr::firstWhere(bool skipZero, Test test) {
    for (auto& ref : snapshot(skipZero))
        if (!ref->IsClosed() && test(*ref.get())) return std::move(ref);
    return SessionRef();
}

SessionRef SessionMgr::GetFirstSession() {
    return firstWhere(true, [](Session&) { return true; });
}

ObjectRef SessionMgr::objectIn(SessionRef ref, std::string const& key) {
    Session* s = lockReferenced(std::move(ref));
    if (s == nullptr) return ObjectRef();
    std::string k = key;
    // The session is already locked here, hence the NoSynch variant. On success that lock level
    // passes to the ObjectRef, so the session stays locked as long as the result is held.
    sdd* object = s->FindObjectNoSynch(k);
    if (object == nullptr) {
        s->UnlockSession();
        return ObjectRef();
    }
    return ObjectRef(s, object);
}

ObjectRef SessionMgr::FindObject(OID_t const* oid) {
    if (oid == nullptr) return ObjectRef();
    return FindObject(oid->sessionId, textOf(oid));
}

ObjectRef SessionMgr::FindObject(unsigned long id, std::string const& key) {
    if (id == 0) return SearchObject(key);
    return objectIn(AcquireSession(id), key);
}

ObjectRef SessionMgr::FindObject(ObjID const& id) { return FindObject(id.getSessionID(), id.toString()); }

// A session without the object is unlocked before the next one is locked, so the search does not
// hold two session locks at once.
ObjectRef SessionMgr::SearchObject(std::string const& key) {
    for (auto& ref : snapshot(false)) {
        ObjectRef found = objectIn(std::move(ref), key);
        if (found) return found;
    }
    return ObjectRef();
}

int SessionMgr::ListSessions(OID_t* fabric, OID_t** list) {
    std::string filter = textOf(fabric);
    return ListSessions(filter, list);
}

int SessionMgr::ListSessions(ObjID const& fabric, OID_t** list) {
    std::string filter = fabric.toString();
    return ListSessions(filter, list);
}

int SessionMgr::ListSessions(std::string& filter, OID_t** list) {
    RegistryTrace trace("SessionMgr::ListSessions");
    if (list == nullptr) return -3;
    std::vector<OID_t> kept;
    for (auto& ref : snapshot(true)) {
        Session* s = ref.get();
        s->LockSession();
        // The closed state, the fabric text and the copied record are read under one session lock
        // and so belong together. The filter must equal the fabric's text exactly, unlike the WWN
        // comparison in GetNumSessionsInFabric.
        if (!s->IsClosed() && (filter.empty() || s->GetFabricOIDText() == filter)) {
            OID_t rec;
            s->GetSessionOID(&rec);
            kept.push_back(rec);
        }
        s->UnlockSession();
    }
    // One record more than the matches: two sessions give three records, and no match still gives
    // a list holding just the end record. If the allocation fails, *list is left unchanged.
    auto* block = static_cast<OID_t*>(orvLibMemAlloc(static_cast<int>((kept.size() + 1) * sizeof(OID_t))));
    if (block == nullptr) return -2;
    for (size_t i = 0; i < kept.size(); ++i) block[i] = kept[i];
    *list = block;  // the last entry stays zeroed: an empty text ends the list
    return 0;
}

// Numbers are appended to what ids already holds. Closed sessions are not filtered out, so a
// number may no longer be found when the caller acquires it.
void SessionMgr::GetAllSessionIDs(std::vector<uint32_t>& ids, OID_t* fabric) {
    std::string filter = textOf(fabric);
    for (auto& ref : snapshot(true))
        if (filter.empty() || ref->GetFabricOIDText() == filter) ids.push_back(static_cast<uint32_t>(ref->GetSessionID()));
}

// Compares the WWN digits alone, without regard to type digits or letter case:
// 0009100000AABBCCDDEE matches a fabric text ending in 100000aabbccddee. A non-empty filter
// shorter than 20 characters yields no digits and matches sessions whose fabric text is also too
// short.
int SessionMgr::GetNumSessionsInFabric(OID_t* fabric) {
    RegistryTrace trace("SessionMgr::GetNumSessionsInFabric");
    std::string filter = textOf(fabric);  // empty (or no identifier): every session counts
    std::string wanted = wwnDigits(filter);
    int count = 0;
    for (auto& ref : snapshot(true)) {
        if (ref->IsClosed()) continue;
        if (filter.empty() || wwnDigits(ref->GetFabricOIDText()) == wanted) ++count;
    }
    return count;
}

// False is not proof that no transaction is open: it is also returned when the session is unknown
// or a fabric name cannot be obtained. The caller's own session is among those examined.
bool SessionMgr::checkTransactionStatus(int kind, OID_t const* oid) {
    RegistryTrace trace("SessionMgr::checkTransactionStatus");
    if (oid == nullptr) return false;
    SessionRef own = AcquireSession(oid->sessionId);
    if (!own) return false;
    unsigned char reference[8];
    if (!fabricNameOf(own.get(), reference)) return false;
    // The fabric names are asked with no registry lock held.
    for (auto& ref : snapshot(false)) {
        if (!ref->IsTransactionLocked(kind)) continue;
        unsigned char name[8];
        if (!fabricNameOf(ref.get(), name)) return false;
        if (std::memcmp(name, reference, 8) == 0) return true;
    }
    return false;
}

SessionMgr::StartCheck SessionMgr::reserveTransactionStart(int kind, OID_t const* oid, SessionRef& reserved) {
    RegistryTrace trace("SessionMgr::reserveTransactionStart");
    reserved.reset();
    if (oid == nullptr) return StartCheck::Unchecked;
    SessionRef own = AcquireSession(oid);
    if (!own) return StartCheck::Unchecked;
    unsigned char reference[8];
    if (!fabricNameOf(own.get(), reference)) return StartCheck::Unchecked;
    // Joins the scan to the marking below. Without it two callers could both find no transaction
    // on the fabric and both reserve a start. The caller's own fabric name is asked beforehand, so
    // that query does not hold up other starters.
    std::lock_guard<std::mutex> one(startMutex_);
    for (auto& ref : snapshot(false)) {
        if (!ref->IsTransactionLocked(kind) && !ref->IsTransactionStarting(kind)) continue;
        unsigned char name[8];
        if (!fabricNameOf(ref.get(), name)) break;
        if (std::memcmp(name, reference, 8) == 0) return StartCheck::Open;
    }
    own->SetTransactionStarting(kind);
    reserved = std::move(own);
    return StartCheck::Reserved;
}

// Ends a reservation whether or not the start succeeded; an empty reference is accepted. A
// transaction that did start must have its lock set on the session first, or another start could
// slip in between.
void SessionMgr::releaseTransactionStart(SessionRef& reserved, int kind) {
    if (reserved) reserved->ClearTransactionStarting(kind);
    reserved.reset();
}

// Clears one session per call, the lowest-numbered one holding this kind; false means none held
// it.
bool SessionMgr::ClearTransaction(int kind) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    for (auto& e : sessions_) {
        if (e.second != nullptr && e.second->IsTransactionLocked(kind)) {
            e.second->ClearTransactionLock(kind);
            return true;
        }
    }
    return false;
}

bool SessionMgr::IsAnySessionDoingTheDownload() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    for (auto& e : sessions_)
        if (e.second != nullptr && e.second->IsDownloadInProgress()) return true;
    return false;
}

// Null is turned away here because building a std::string from it is undefined.
SessionRef SessionMgr::FindFirstSessionByFabric(char const* fabric) {
    if (fabric == nullptr) return SessionRef();
    return FindFirstSessionByFabric(std::string(fabric));
}

SessionRef SessionMgr::FindFirstSessionByFabric(std::string const& fabric) {
    return firstWhere(false, [&](Session& s) { return s.GetFabricOIDText() == fabric; });
}

SessionRef SessionMgr::FindFirstSessionByFabric(int fabricNumber) {
    return firstWhere(false, [&](Session& s) { return s.GetFabricID() == fabricNumber; });
}

SessionRef SessionMgr::GetLockedSession(char const* fabric, int kind) {
    if (fabric == nullptr) return SessionRef();
    return GetLockedSession(std::string(fabric), kind);
}

// "Locked" refers to a transaction of this kind, not to the session's own lock: the session comes
// back referenced but not locked.
SessionRef SessionMgr::GetLockedSession(std::string const& fabric, int kind) {
    return firstWhere(false, [&](Session& s) { return s.GetFabricOIDText() == fabric && s.IsTransactionLocked(kind); });
}

SessionRef SessionMgr::GetLockedSession(int fabricNumber, int kind) {
    return firstWhere(false, [&](Session& s) { return s.GetFabricID() == fabricNumber && s.IsTransactionLocked(kind); });
}

namespace {
// The session of that id's CreateObject of the arguments; the reference keeps
// the session alive while it creates.
template <class... Args>
ObjectRef createIn(SessionMgr& mgr, unsigned long id, Args&&... args) {
    SessionRef ref = mgr.AcquireSession(id);
    if (!ref) return ObjectRef();
    Session* s = ref.get();
    s->LockSession();  // the ObjectRef's level, released with it
    sdd* object = s->CreateObject(std::forward<Args>(args)...);
    if (object == nullptr) {
        s->UnlockSession();
        return ObjectRef();
    }
    return ObjectRef(s, object);
}
}  // namespace

ObjectRef SessionMgr::CreateObject(unsigned long id, unsigned short type, unsigned char const* wwn) {
    return createIn(*this, id, type, wwn);
}

ObjectRef SessionMgr::CreateObject(unsigned long id, unsigned short type, unsigned char const* wwn, unsigned long index) {
    return createIn(*this, id, type, wwn, index);
}

ObjectRef SessionMgr::CreateObject(unsigned long id, unsigned short type, unsigned char const* wwnA, unsigned short portA,
                              unsigned char const* wwnB, unsigned short portB) {
    return createIn(*this, id, type, wwnA, portA, wwnB, portB);
}

ObjectRef SessionMgr::CreateObject(unsigned long id, unsigned short type, std::string& name) {
    return createIn(*this, id, type, name);
}

// The number passed in selects the session, whatever number objId carries; the overload below
// takes it from the identifier itself.
ObjectRef SessionMgr::CreateObject(unsigned long id, ObjID const& objId) { return createIn(*this, id, objId); }

ObjectRef SessionMgr::CreateObject(ObjID const& id) { return createIn(*this, id.getSessionID(), id); }

int SessionMgr::MergeSession(unsigned long a, unsigned long b) {
    return (AcquireSession(a) && AcquireSession(b)) ? 0 : -3;
}

// A momentary reading: another thread may take or free the lock before the caller acts on it.
bool SessionMgr::IsSessionMgrLocked() { return mutex_.isLocked(); }
