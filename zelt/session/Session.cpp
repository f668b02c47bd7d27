/*
 * Implements the session's lifetime, locking, identity, transaction flags and session record, plus
 * probes of its primary connection. The connection handle sits in the fabric object's "HDL"
 * attribute, so record building, the probes and the teardown all reach the switch side through
 * GetConxHandle. Counts and flags are atomics that need no lock, while tickets and identifier
 * texts have small mutexes of their own. Where the session's lock and idsLock_ are both needed,
 * the session's lock is taken first. LockSession and UnlockSession must be paired, since each pair
 * also carries a reference that may be the last one.
 */
#include "zelt/session/Session.h"

#include <cstring>
#include <mutex>

#include "foundation/CallWindow.h"
#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "rpc/ConnectionException.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "zelt/session/FabSegUtil.h"
#include "zelt/session/FabricServicePlug.h"
#include "connection/ClientSession.h"
#include "zelt/events/EventManager.h"
#include "zelt/session/SessionMgr.h"

TransactionVerifier::~TransactionVerifier() = default;

// lastAccess_ copies startTime_, which works because startTime_ is declared first in the class and
// members are initialised in declaration order.
Session::Session() : startTime_(::time(nullptr)), lastAccess_(startTime_) {
    // Failed switch calls of a session's handle are judged against the
    // fabric's segmentation.
    SwitchCallUtil::setSegmentationCheck(&FabSegUtil::getSegmentedCheckErrorCode);
    // The fabric-service caches reach sessions and events through the
    // registration points this fills.
    plugFabricServices();
}

namespace {
// Null selects ConxUtil::destroyConxDescriptor.
std::atomic<Session::HandleDestroyer> g_handleDestroyer{nullptr};
}  // namespace

void Session::setHandleDestroyer(HandleDestroyer destroyer) { g_handleDestroyer.store(destroyer); }

// Takes the handle out of the fabric object under the lock and destroys it afterwards. A second
// call finds null and returns, so one handle is not destroyed twice.
void Session::destroyConnectionHandle() {
    HandleDestroyer destroyer = g_handleDestroyer.load();
    if (destroyer == nullptr) destroyer = ConxUtil::destroyConxDescriptor;
    _CONX_DESCRIPTOR* handle = nullptr;
    {
        std::lock_guard<CVstlMutex> hold(mutex_);
        handle = GetConxHandle();
        if (handle == nullptr) return;
        if (sdd* fabric = FindFabricObject()) fabric->add("HDL", static_cast<void*>(nullptr));
    }
    // Its connections' locks are taken with the session's released.
    destroyer(handle);
}

Session::~Session() {
    // The last reference is gone: no other thread reaches the session.
    {
        // The walk states own raw pointers that the map's destructor would not free, so states
        // left by other threads are released here too.
        std::lock_guard<std::mutex> hold(walksMutex_);
        for (auto& entry : walks_) freeWalk(entry.second);
        walks_.clear();
    }
    // Only releases: the fabric's notification and eventing were ended by the
    // close, with the session alive. A switch call from here could fail,
    // announce the lost connection and reach this dying session again. The
    // connection handle goes first, with no session lock held: a connection's
    // lock is never taken under it.
    if (!fabricOID_.empty()) {
        // This must come before ClearAllSessionObjects, because the handle is found through the
        // fabric object in the store.
        destroyConnectionHandle();
        // ClearPlatformMap locks mutex_ again under this hold, which relies on the lock being
        // re-entrant.
        std::lock_guard<CVstlMutex> hold(mutex_);
        ClearZoningMaps();
        ClearPlatformMap();
        ClearAllSessionObjects();
    }
}

void Session::AddRef() { refs_.fetch_add(1); }

// A plain increment could raise a count of 0 while the destructor runs. A failed exchange reloads
// n, so the loop sees the latest count and gives up once it is 0.
bool Session::TryAddRef() {
    int n = refs_.load();
    while (n > 0)
        if (refs_.compare_exchange_weak(n, n + 1)) return true;
    return false;
}

void Session::Release() {
    // fetch_sub returns the count before the subtraction, so 1 means this was the last reference.
    if (refs_.fetch_sub(1) == 1) delete this;
}

SessionRef& SessionRef::operator=(SessionRef&& o) noexcept {
    if (this != &o) {
        // The reference held before is dropped first, which may delete that session. The
        // self-assignment test keeps this from dropping the reference about to be moved.
        reset();
        s_ = o.s_;
        o.s_ = nullptr;
    }
    return *this;
}

void SessionRef::reset() {
    if (s_ != nullptr) s_->Release();
    s_ = nullptr;
}

ObjectRef& ObjectRef::operator=(ObjectRef&& o) noexcept {
    if (this != &o) {
        reset();
        s_ = o.s_;
        o_ = o.o_;
        o.s_ = nullptr;
        o.o_ = nullptr;
    }
    return *this;
}

// The members are emptied before the unlock, so a second reset does nothing. UnlockSession may
// delete the session, so nothing touches it afterwards.
void ObjectRef::reset() {
    Session* s = s_;
    s_ = nullptr;
    o_ = nullptr;
    if (s != nullptr) s->UnlockSession();
}

bool Session::TransactionEnabled() { return lockFlags_.load() != 0; }

int Session::ClearAllTransactionLocks() {
    ClearTransactionLock(TRANSACTION_ZONING | TRANSACTION_SECURITY);
    return 0;
}

namespace {
// Expects a single kind: security (2) gives index 1, and any other value, a mask of both (3)
// included, gives 0.
int ticketIndex(int kind) { return kind == Session::TRANSACTION_SECURITY ? 1 : 0; }
}  // namespace

// Returns the flags as they stand after the call: with zoning (1) already set, adding security (2)
// returns 3.
int Session::SetTransactionLock(int kind) {
    lostFlags_.fetch_and(~static_cast<uint32_t>(kind));
    return static_cast<int>(lockFlags_.fetch_or(kind) | kind);
}

// Takes one kind or a mask of both. Tickets are told to give up before the lock flags fall, and
// they stay in their slots, so GetTransactionTicket still returns them. The result is the flags
// that remain: 3 with kind 1 cleared gives 2.
int Session::ClearTransactionLock(int kind) {
    {
        std::lock_guard<std::mutex> hold(ticketsMutex_);
        for (int k : {TRANSACTION_ZONING, TRANSACTION_SECURITY}) {
            if ((kind & k) == 0 || !tickets_[ticketIndex(k)]) continue;
            tickets_[ticketIndex(k)]->giveUp();
        }
    }
    return static_cast<int>(lockFlags_.fetch_and(~static_cast<uint32_t>(kind)) & ~static_cast<uint32_t>(kind));
}

void Session::SetTransactionTicket(int kind, std::shared_ptr<TransactionTicket> ticket) {
    std::lock_guard<std::mutex> hold(ticketsMutex_);
    tickets_[ticketIndex(kind)] = std::move(ticket);
}

std::shared_ptr<TransactionTicket> Session::GetTransactionTicket(int kind) const {
    std::lock_guard<std::mutex> hold(ticketsMutex_);
    return tickets_[ticketIndex(kind)];
}

void Session::CloseTransactionTicket(int kind) {
    std::lock_guard<std::mutex> hold(ticketsMutex_);
    if (tickets_[ticketIndex(kind)]) tickets_[ticketIndex(kind)]->close();
}

// Counts down but stops at -1: from 1, successive calls return 0, -1 and -1 again. The exchange
// loop makes the floor and the decrement one atomic step, and a failed exchange reloads cur.
int Session::decZoneTransactionAbortCount() {
    int32_t cur = abortCount_.load();
    for (;;) {
        int32_t next = cur - 1 < -1 ? -1 : cur - 1;
        if (abortCount_.compare_exchange_weak(cur, next)) return next;
    }
}

// The buffer is zeroed and at most its size less one is copied, so a text that is too long is cut
// and still ends in a zero.
void Session::GetSessionOID(OID_t* out) {
    if (out == nullptr) return;
    std::string text = GetSessionOIDText();
    std::memset(out->oid, 0, sizeof out->oid);
    std::strncpy(out->oid, text.c_str(), sizeof out->oid - 1);
    out->sessionId = sessionId_.load();
}

// The caller owns the new block. Without memory *out is left as it was, so the caller should set
// it to null beforehand to notice.
void Session::GetSessionOID(OID_t** out) {
    if (out == nullptr) return;
    auto* rec = static_cast<OID_t*>(orvLibMemAlloc(sizeof(OID_t)));
    if (rec == nullptr) return;
    GetSessionOID(rec);
    *out = rec;
}

std::string Session::GetSessionOIDText() {
    std::lock_guard<std::mutex> ids(idsLock_);
    return sessionOID_;
}
std::string Session::GetFabricOIDText() {
    std::lock_guard<std::mutex> ids(idsLock_);
    return fabricOID_;
}
std::string Session::GetProxySwitchOIDText() {
    std::lock_guard<std::mutex> ids(idsLock_);
    return proxySwitchOID_;
}
// Texts are cut to their first 47 characters. Both locks are held for the write, so a reader
// holding either one sees a whole string.
void Session::SetSessionOIDText(std::string const& text) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    std::lock_guard<std::mutex> ids(idsLock_);
    sessionOID_ = text.substr(0, 47);
}
void Session::SetFabricOIDText(std::string const& text) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    std::lock_guard<std::mutex> ids(idsLock_);
    fabricOID_ = text.substr(0, 47);
}
void Session::SetProxySwitchOIDText(std::string const& text) {
    std::lock_guard<CVstlMutex> hold(mutex_);
    std::lock_guard<std::mutex> ids(idsLock_);
    proxySwitchOID_ = text.substr(0, 47);
}

// The reference is taken before waiting for the lock, so the session cannot be deleted while this
// thread is blocked on it. Nested calls each count as an access.
void Session::LockSession() {
    AddRef();
    mutex_.lock();
    accessCount_.fetch_add(1);
}

// Release comes last because it may delete the session, and mutex_ with it. Unlocking after that
// would touch freed memory.
void Session::UnlockSession() {
    lastAccess_.store(::time(nullptr));
    mutex_.unlock();
    Release();
}

bool Session::IsSessionLocked() { return mutex_.isLocked(); }

void Session::ClearPlatformMap() {
    std::lock_guard<CVstlMutex> hold(mutex_);
    platformMap_.clear();
}

namespace {

std::atomic<Session::RetrySettingsQuery> g_retryQuery{nullptr};

void fillOID(OID_t* out, std::string const& text, uint32_t session) {
    std::memset(out->oid, 0, sizeof out->oid);
    std::strncpy(out->oid, text.c_str(), sizeof out->oid - 1);
    out->sessionId = session;
}

}  // namespace

void Session::setRetrySettingsQuery(RetrySettingsQuery query) { g_retryQuery.store(query); }

// Builds the record in one block: the ObjTypeSession followed by two OID_t entries for the proxy
// switch list. The output is set only at the end, so on any failure it stays null.
int Session::BuildObject(OID_t oid, ObjTypeGeneric** out) {
    if (out == nullptr) return -3;
    *out = nullptr;
    const size_t size = sizeof(ObjTypeSession) + 2 * sizeof(OID_t);
    auto* rec = static_cast<ObjTypeSession*>(orvLibMemAlloc(static_cast<int>(size)));
    if (rec == nullptr) return -2;
    uint32_t id = sessionId_.load();
    rec->objType = 68;
    // strnlen bounds the read, so an identifier that fills its array without a closing zero is not
    // read past its end.
    fillOID(&rec->oid, std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)), id);
    fillOID(&rec->fabric, GetFabricOIDText(), id);
    rec->accessPermission = accessPermission_.load();
    rec->startTime = startTime_;
    rec->lastAccessTime = lastAccess_.load();
    rec->accessCount = accessCount_.load();
    rec->transactionLock = lockFlags_.load();
    // These values stand only if an installed query succeeds without writing them; the connection
    // path overwrites both.
    uint32_t count = 3, interval = 10;
    RetrySettingsQuery query = g_retryQuery.load();
    _CONX_DESCRIPTOR* handle = GetConxHandle();
    try {
        if (handle == nullptr) throw ConnectionException("Error session closed.", -222);
        if (query != nullptr) {
            if (!query(this, &count, &interval)) throw ConnectionException("Error session closed.", -222);
        } else {
            // The wait for the connection gives the session's lock up.
            callwindow::Allow unlockedCalls;
            // Declared after unlockedCalls, so it is destroyed first and the connection goes back
            // while that permission still holds.
            BorrowedRPCConn conn(handle, true);
            if (conn.get() == nullptr) throw ConnectionException("Error session closed.", -222);
            count = conn.get()->getRetryCount();
            interval = conn.get()->getRetryWait();
        }
    } catch (...) {
        // The record is not yet in the caller's hands, so it has to be freed here before the
        // exception goes on.
        orvFreeObject(rec);
        throw;
    }
    rec->retryCount = count;
    rec->retryInterval = interval;
    auto* proxies = reinterpret_cast<OID_t*>(reinterpret_cast<char*>(rec) + sizeof(ObjTypeSession));
    fillOID(&proxies[0], GetProxySwitchOIDText(), id);
    // The list lies inside the record's own block, so it is freed with the record and must not be
    // freed separately.
    rec->pProxySwitches = proxies;  // proxies[1] stays zeroed: it ends the list
    *out = reinterpret_cast<ObjTypeGeneric*>(rec);
    return 0;
}

// An APIException becomes its code and is reported as an error record in the list; exceptions of
// other types pass to the caller. A nonzero result can therefore still mean that a record was
// appended.
int Session::GetSessionObject(std::vector<ObjTypeGeneric*>& records) {
    OID_t own;
    GetSessionOID(&own);
    ObjTypeGeneric* rec = nullptr;
    int rc;
    try {
        rc = BuildObject(own, &rec);
    } catch (APIException const& e) {
        rc = static_cast<int>(e.getCode());
    }
    if (rc == 0) {
        records.push_back(rec);
        return 0;
    }
    ObjTypeGeneric* err = MakeErrorRecord(own, rc);
    if (err == nullptr) return -2;
    records.push_back(err);
    return rc;
}

// The record's own identifier is made from a process-wide counter value written as an 8-byte WWN,
// so that two errors for the same object stay distinct.
ObjTypeGeneric* Session::MakeErrorRecord(uint32_t sessionId, OID_t const& failed, int code) {
    auto* err = static_cast<ObjTypeError*>(orvLibMemAlloc(sizeof(ObjTypeError)));
    if (err == nullptr) return nullptr;
    unsigned char key[8];
    LongToWWN(CounterMgr::GetCounter(), key);
    OrvAPI_WWNtoOIDInSession(sessionId, key, ORV_OBJTYPE_ERROR, &err->oid);
    err->objType = ORV_OBJTYPE_ERROR;
    // At most the array's size less one is copied, without a closing zero; the end of the text
    // relies on the allocated block being zeroed, as the proxy list in BuildObject does.
    std::memcpy(err->failedObject.oid, failed.oid, strnlen(failed.oid, sizeof failed.oid - 1));
    err->failedObject.sessionId = sessionId;
    err->errorCode = code;
    return reinterpret_cast<ObjTypeGeneric*>(err);
}

ObjTypeGeneric* Session::MakeErrorRecord(OID_t const& failed, int code) {
    return MakeErrorRecord(static_cast<uint32_t>(GetSessionID()), failed, code);
}

ClientSession* Session::getClientSession() {
    _CONX_DESCRIPTOR* handle = GetConxHandle();
    return handle == nullptr ? nullptr : handle->clientSession;
}

namespace {
// Runs an operation on the session's primary connection, checked out for it.
template <class F>
bool withPrimary(Session* session, bool none, F&& op) {
    // The argument none is the answer when there is no client session or no primary connection, so
    // each probe chooses what absence means.
    ClientSession* cs = session->getClientSession();
    if (cs == nullptr) return none;
    Fabric_Connection_Impl_RPC* conn = cs->getPrimaryConnection();
    if (conn == nullptr) return none;
    bool result;
    try {
        result = op(conn);
    } catch (...) {
        // The connection must be returned on the exception path as well, or it would stay checked
        // out.
        cs->returnConnection(conn);
        throw;
    }
    cs->returnConnection(conn);
    return result;
}
}  // namespace

// Without a client session the session has no connection: it counts as lost
// and can neither reconnect nor restart eventing.
bool Session::ConnectionLost() {
    return withPrimary(this, true, [](Fabric_Connection_Impl_RPC* c) { return !c->isConnected(); });
}

bool Session::AttemptReconnect() {
    return withPrimary(this, false, [](Fabric_Connection_Impl_RPC* c) { return c->reconnect(); });
}

bool Session::RestartEventing() {
    // enableEventing reports success as 0, which is turned into true here.
    return withPrimary(this, false, [](Fabric_Connection_Impl_RPC* c) { return c->enableEventing(true) == 0; });
}
