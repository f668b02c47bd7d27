// The registry of client sessions: creates them with fresh ids, keeps them by
// id, hands them out locked or not, lists, counts and closes them, and
// answers the questions that span sessions.
//
// The registry lock is never held while waiting for a session lock or for a
// switch: lookups take a reference on the session under the registry lock
// and lock the session after releasing it.
#ifndef ZELT_SESSIONMGR_H
#define ZELT_SESSIONMGR_H

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/CVstlMutex.h"
#include "zelt/session/Session.h"

class SessionLock;

// The process-wide counter of unique numbers (session ids, fabric numbers,
// error-record identifiers); starts at 65536.
class CounterMgr {
public:
    static std::atomic<uint32_t> m_counter;
    static unsigned long GetCounter() { return m_counter.fetch_add(1); }
    static unsigned long GetCounter(int) { return GetCounter(); }
    virtual ~CounterMgr();
};

// Numbers fabric objects: an object without an unsigned "FabricCounter"
// attribute gets the next number (1 for the first). Sessions number their
// fabric objects through the process-wide counter instead.
class FabricCounter {
public:
    static std::atomic<uint32_t> INT_FAB_COUNTER;
    static void initializeFabricCounter(sdd* object);
};

class SessionMgr {
public:
    static SessionMgr* GetSessionMgr();
    static void KillSessionMgr();
    // The registry when one exists; never creates one.
    static SessionMgr* PeekSessionMgr();

    // Keeps the registry (and so its sessions) alive while a background
    // thread (event delivery, heartbeat monitoring) works with it. While the
    // registry is being taken away the use is refused at once (owns() false,
    // manager() null) rather than waited for, so a thread the shutdown waits
    // on never waits on the shutdown. Declare it before any SessionLock of
    // the same scope: the lock must be released while the session exists.
    class BackgroundUse {
    public:
        BackgroundUse();
        ~BackgroundUse();
        BackgroundUse(BackgroundUse const&) = delete;
        BackgroundUse& operator=(BackgroundUse const&) = delete;
        bool owns() const { return m_owns; }
        SessionMgr* manager() const { return m_owns ? PeekSessionMgr() : nullptr; }

    private:
        bool m_owns;
    };
    virtual ~SessionMgr();

    unsigned long GetNewSessionID() { return CounterMgr::GetCounter(); }
    Session* CreateNewSession();
    bool AddSession(Session* session);
    bool RemoveSession(unsigned long id);
    bool RemoveSession(Session* session);
    // Removes one session as a client's close does: true when this call
    // removed it, with *fabricSessions the number of open sessions of its
    // fabric (by its current fabric identifier) just before, itself included.
    // Closes run one at a time, so of two sessions of a fabric closed at once
    // exactly one close sees itself as the fabric's last.
    bool CloseSession(Session* session, int* fabricSessions);
    void CloseAllSessions();

    // Lookups. Every lookup hands back a held reference: a session locked
    // for the guard (released with it), a SessionRef, or an ObjectRef that
    // holds the object's session locked. Nothing found: null or empty. A
    // null guard finds nothing.
    Session* FindSession(OID_t* oid, SessionLock* guard);
    Session* FindSession(unsigned long id, SessionLock* guard);
    // A reference on the session of that id (empty when none).
    SessionRef AcquireSession(unsigned long id);
    // A reference on the session named by the identifier: by its session id,
    // or by the object it names when that id is 0.
    SessionRef AcquireSession(OID_t const* oid);
    static bool useKnownOidToFindSession(OID_t const& in, OID_t& out);
    SessionRef GetFirstSession();

    // The object of that identifier text in the session of that id, or, for
    // id 0, in the first session (the registry's own included) that has one.
    ObjectRef FindObject(OID_t const* oid);
    ObjectRef FindObject(unsigned long id, std::string const& key);
    ObjectRef FindObject(ObjID const& id);
    ObjectRef SearchObject(std::string const& key);

    int ListSessions(OID_t* fabric, OID_t** list);
    int ListSessions(std::string& filter, OID_t** list);
    int ListSessions(ObjID const& fabric, OID_t** list);
    void GetAllSessionIDs(std::vector<uint32_t>& ids, OID_t* fabric);
    // Sessions (id not 0) of the fabric the identifier names: a fabric (type
    // 9) or session (type 68) identifier, matched by the fabric WWN it
    // carries; every session when the identifier is null or empty.
    int GetNumSessionsInFabric(OID_t* fabric);
    size_t SessionCount();

    bool checkTransactionStatus(int kind, OID_t const* oid);
    bool checkFabricZoningTransactionStatus(OID_t* oid) { return checkTransactionStatus(1, oid); }
    bool checkFabricSecurityTransactionStatus(OID_t* oid) { return checkTransactionStatus(2, oid); }
    bool ClearTransaction(int kind);
    // The fabric-wide check before a transaction of the kind starts, made one
    // step with reserving the start, so that of two sessions of a fabric
    // starting at once exactly one goes on: Open when a session of the
    // identifier's fabric (its own included) holds a transaction of the kind
    // or is starting one; Reserved when none does, the identifier's session
    // then marked as starting (held by 'reserved') until
    // releaseTransactionStart; Unchecked (nothing reserved) when the
    // identifier names no session or its fabric cannot be named. Checks of
    // one kind run one at a time.
    enum class StartCheck { Reserved, Open, Unchecked };
    StartCheck reserveTransactionStart(int kind, OID_t const* oid, SessionRef& reserved);
    static void releaseTransactionStart(SessionRef& reserved, int kind);
    bool IsAnySessionDoingTheDownload();

    SessionRef FindFirstSessionByFabric(char const* fabric);
    SessionRef FindFirstSessionByFabric(std::string const& fabric);
    SessionRef FindFirstSessionByFabric(int fabricNumber);
    SessionRef GetLockedSession(char const* fabric, int kind);
    SessionRef GetLockedSession(std::string const& fabric, int kind);
    SessionRef GetLockedSession(int fabricNumber, int kind);
    // The session's CreateObject of the same arguments, for the session of
    // that id (or of the identifier's session id), handed back held as the
    // lookups hand objects back (the session locked while the reference
    // lives); empty without a session.
    ObjectRef CreateObject(unsigned long id, unsigned short type, unsigned char const* wwn);
    ObjectRef CreateObject(unsigned long id, unsigned short type, unsigned char const* wwn, unsigned long index);
    ObjectRef CreateObject(unsigned long id, unsigned short type, unsigned char const* wwnA, unsigned short portA,
                           unsigned char const* wwnB, unsigned short portB);
    ObjectRef CreateObject(unsigned long id, unsigned short type, std::string& name);
    ObjectRef CreateObject(unsigned long id, ObjID const& objId);
    ObjectRef CreateObject(ObjID const& id);
    int MergeSession(unsigned long a, unsigned long b);

    void LockSessionMgr() { mutex_.lock(); }
    void UnlockSessionMgr() { mutex_.unlock(); }
    bool IsSessionMgrLocked();

    // Replaces the live query of the fabric WWN a session's switch reports,
    // which the transaction check makes over the session's handle (tests).
    // False when it cannot be had.
    typedef bool (*FabricNameQuery)(Session* session, unsigned char wwn[8]);
    static void setFabricNameQuery(FabricNameQuery query);

private:
    SessionMgr();
    std::vector<SessionRef> snapshot(bool skipZero);
    SessionRef searchByObject(OID_t const* oid);
    // The object in that referenced session, the session then locked.
    static ObjectRef objectIn(SessionRef ref, std::string const& key);
    // The first snapshot entry passing the test, referenced.
    template <class Test>
    SessionRef firstWhere(bool skipZero, Test test);

    CVstlMutex mutex_;  // re-entrant
    std::mutex closeMutex_;  // taken before mutex_, never while a session is locked
    std::mutex startMutex_;  // the reservation of transaction starts; before mutex_, no session locked
    std::map<uint32_t, Session*> sessions_;
};

#endif
