// One client's view of one fabric: its discovered objects, the lock that
// serialises work on it, access bookkeeping, transaction flags, zoning
// counters and the identifiers that tie it to its fabric and proxy switch.
//
// Lifetime: a session is reference counted. The registry holds one
// reference; every LockSession takes one more and the matching UnlockSession
// drops it, and SessionRef holds one for a caller that works on a session
// without its lock. The session is deleted when the last reference goes, so
// a session handed out by the registry stays alive while a caller uses it,
// even when another thread closes it meanwhile.
#ifndef ZELT_SESSION_H
#define ZELT_SESSION_H

#include <atomic>
#include <cstdint>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/CVstlMutex.h"
#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "rpc/TransactionTicket.h"
#include "zelt/session/DeferredObjects.h"
#include "zelt/session/NodePool.h"
#include "zelt/session/ObjectTable.h"
#include "zelt/session/PortCounterTable.h"
#include "zelt/session/SessionMutex.h"
#include "zelt/session/ZoningLock.h"

class sdd;
class ObjID;
struct _CONX_DESCRIPTOR;
class ClientSession;
class ZoningMapSet;
struct snsEntry;
struct snsPortIdList;
struct snameEntry;
struct switch_enclosure2_resp;
struct timeval;

// What an RPC connection consults about open transactions.
class TransactionVerifier {
public:
    virtual bool TransactionEnabled() = 0;
    virtual int ClearAllTransactionLocks() = 0;
    virtual ~TransactionVerifier();
};

typedef unsigned char __wwn_bytes[8];

class Session : public TransactionVerifier, private SessionMutex::Watcher {
public:
    static const int TRANSACTION_ZONING = 1;
    static const int TRANSACTION_SECURITY = 2;

    Session();
    Session(Session const&) = delete;
    Session& operator=(Session const&) = delete;

    bool TransactionEnabled() override;
    int ClearAllTransactionLocks() override;

    // ---- lifetime --------------------------------------------------------
    void AddRef();
    // Takes a reference unless the count already reached 0 (the session is
    // being destroyed and can never be revived): false then.
    bool TryAddRef();
    // Drops a reference; deletes the session when it was the last.
    void Release();
    int RefCount() const { return refs_.load(); }
    // Marks the session closed (removed from the registry); a closed session
    // is no longer handed out.
    void MarkClosed() { closed_.store(true); }
    bool IsClosed() const { return closed_.load(); }

    // ---- identity ----------------------------------------------------------
    unsigned long GetSessionID() const { return sessionId_.load(); }
    void SetSessionID(unsigned long id) { sessionId_.store(static_cast<uint32_t>(id)); }
    int GetFabricID() const { return fabricNumber_; }
    void SetAccessPermission(int permission) { accessPermission_.store(permission); }
    int GetAccessPermission() const { return accessPermission_.load(); }
    bool IsSessionWriteable() const { return (accessPermission_.load() & 2) != 0; }
    void GetSessionOID(OID_t* out);
    void GetSessionOID(OID_t** out);

    std::string GetSessionOIDText();
    std::string GetFabricOIDText();
    std::string GetProxySwitchOIDText();
    void SetSessionOIDText(std::string const& text);
    void SetFabricOIDText(std::string const& text);
    void SetProxySwitchOIDText(std::string const& text);

    time_t GetStartTime() const { return startTime_; }
    time_t GetLastAccessTime() const { return lastAccess_.load(); }
    unsigned long GetAccessCount() const { return accessCount_.load(); }

    // ---- lock --------------------------------------------------------------
    // Takes the session lock (re-entrant) and counts an access.
    void LockSession();
    // Stamps the last-access time and releases one level of the lock.
    void UnlockSession();
    bool IsSessionLocked();
    CVstlMutex& GetSessionMutex() { return mutex_; }
    // The lock of the session's zoning state (zelt/session/ZoningLock.h),
    // taken before the session's lock; held through ZoningHold.
    ZoningMutex& zoningMutex() { return zoningMutex_; }

    // ---- transaction flags (kind: bit 1 zoning, bit 2 security) ------------
    bool IsTransactionLocked(int kind) const { return (lockFlags_.load() & kind) != 0; }
    // A start clears the kinds' mark of a lost transaction (below).
    int SetTransactionLock(int kind);
    // The kinds' transactions end in the session; a ticket still open is
    // given up (the connection then ends its login before its next call, so
    // nothing stays open on the switch): an end the switch made with the
    // session closes its ticket first (CloseTransactionTicket).
    int ClearTransactionLock(int kind);
    int GetTransactionLock() const { return lockFlags_.load(); }
    bool IsTransactionDirty(int kind) const { return (dirtyFlags_.load() & kind) != 0; }
    int SetTransactionDirty(int kind) { return dirtyFlags_.fetch_or(kind) | kind; }
    int ClearTransactionDirty(int kind) { return dirtyFlags_.fetch_and(~kind) & ~kind; }
    bool IsTransactionCommitted(int kind) const { return (commitFlags_.load() & kind) != 0; }
    int SetTransactionCommit(int kind) { return commitFlags_.fetch_or(kind) | kind; }
    int ClearTransactionCommit(int kind) { return commitFlags_.fetch_and(~kind) & ~kind; }

    // ---- the logins carrying the transactions (rpc/TransactionTicket.h) ----
    // The ticket of the kind's last transaction (one kind), kept from its
    // start to the next start; null for a transaction the switch does not
    // keep (a zoning level without transactions).
    void SetTransactionTicket(int kind, std::shared_ptr<TransactionTicket> ticket);
    std::shared_ptr<TransactionTicket> GetTransactionTicket(int kind) const;
    // The switch ended the transaction with the session: its ticket closes.
    void CloseTransactionTicket(int kind);
    // A transaction of the kind ended without the session's doing (the
    // login carrying it was lost or replaced): the first abandon or end
    // afterwards answers 0 and sends nothing. A start clears the mark.
    void MarkTransactionLost(int kind) { lostFlags_.fetch_or(kind); }
    bool TakeTransactionLost(int kind) { return (lostFlags_.fetch_and(~kind) & kind) != 0; }

    // Marks a start of a transaction of the kind on its way to the switch
    // (SessionMgr::reserveTransactionStart), so that no other session of the
    // fabric starts one meanwhile.
    bool IsTransactionStarting(int kind) const { return (startFlags_.load() & kind) != 0; }
    void SetTransactionStarting(int kind) { startFlags_.fetch_or(kind); }
    void ClearTransactionStarting(int kind) { startFlags_.fetch_and(~kind); }

    // The defined policies the session made in its security transaction
    // since the start or the last commit (their identifiers). A commit keeps
    // them (ClearPendingPolicies); an end, which discards what was not
    // committed, and the loss of the transaction drop their objects
    // (DropPendingPolicies), since the switch no longer has them. Guarded by
    // the session's lock, which both take.
    void AddPendingPolicy(std::string const& oid);
    void ClearPendingPolicies();
    void DropPendingPolicies();
    // The same for a transaction lost on a thread that must not wait for the
    // session's lock (the one whose call lost the connection, which still
    // holds it): done at once when the lock is free, else by its holder
    // before any other hold of it begins.
    void DropPendingPoliciesWhenFree();
    size_t PendingPolicyCount();

    int incZoneTransactionAbortCount() { return ++abortCount_; }
    int decZoneTransactionAbortCount();
    void resetZoneTransactionAbortCount() { abortCount_.store(0); }
    int getZoneTransactionAbortCount() const { return abortCount_.load(); }

    // ---- zoning object counters ---------------------------------------------
    int getZoneCounter() const { return zoneCounter_.load(); }
    int incZoneCounter() { return ++zoneCounter_; }
    int decZoneCounter() { return --zoneCounter_; }
    int getZoneSetCounter() const { return zoneSetCounter_.load(); }
    int incZoneSetCounter() { return ++zoneSetCounter_; }
    int decZoneSetCounter() { return --zoneSetCounter_; }
    int getZoneAliasCounter() const { return zoneAliasCounter_.load(); }
    int incZoneAliasCounter() { return ++zoneAliasCounter_; }
    int decZoneAliasCounter() { return --zoneAliasCounter_; }
    int getZoneMemberCounter() const { return zoneMemberCounter_.load(); }
    int incZoneMemberCounter() { return ++zoneMemberCounter_; }
    int decZoneMemberCounter() { return --zoneMemberCounter_; }
    int getUndefObjCounter() const { return undefObjCounter_.load(); }
    int incUndefObjCounter() { return ++undefObjCounter_; }
    int decUndefObjCounter() { return --undefObjCounter_; }

    // ---- marks -----------------------------------------------------------------
    // A firmware download on the session counts itself in while it runs
    // (several may, one per switch of a self download); the session's close
    // refuses meanwhile.
    void DownloadBegan() { download_.fetch_add(1); }
    void DownloadEnded() { download_.fetch_sub(1); }
    bool IsDownloadInProgress() const { return download_.load() > 0; }
    bool eventTurnedOn() const { return eventOn_.load(); }
    void eventTurnedOn(bool on) { eventOn_.store(on); }
    bool EventEnabled() const { return true; }
    // Set while an object walk answers name-server lookups from the table.
    // The walk state (this flag, the name-server table, the enclosure and
    // adapter caches) is the calling thread's own: walks of one session on
    // several threads each keep theirs, since the session's lock is given
    // up while a walk waits on a switch.
    bool IsSessionGettingALlObjects();
    void SetGettingAllObjects(bool on);

    // ---- zoning map set and platform map ---------------------------------------
    // The zoning engine's containers (zelt/zoning/ZoningUtil.h); null until the
    // first fabric snapshot succeeds. The session owns the set. Used under
    // the session's zoning-state lock (ZoningHold); the set is made before the
    // session is registered and freed by its destructor, when no other
    // thread can reach it.
    ZoningMapSet* getZoningMapSet() { return zoningMaps_; }
    // Takes the set over; one held before is released first (ClearZoningMaps).
    void setZoningMapSet(ZoningMapSet* maps);
    // Ends the session's zoning state (the zoning engine's release: caches,
    // object tree, transaction log) and frees the map set.
    void ClearZoningMaps();
    void ClearPlatformMap();

    // ---- name-server cache (SessionNameServer.cpp) ------------------------------
    // Fills the table with every name-server entry of the fabric (walking
    // GA_NXT until it comes back to its first entry); a failing request ends
    // the filling with what the table holds. Emptied by CleanNameServerTable.
    void BuildNameServerTable();
    void CleanNameServerTable();
    size_t NameServerTableSize();
    // Lookups: from the table while the session gets all objects, else from
    // the switch. Names are 8-byte WWNs. 0, -21 (not in the table), or the
    // name-server call's code.
    // *mustFree 1: a fresh entry the caller frees with freeMemoryObject; 0:
    // the table's own entry, which the caller must not free.
    int hnsGetAllByPortName(char* portName, snsEntry** out, int* mustFree);
    // From the table only (-21 outside a walk).
    int hnsGetAllByNodeName(char* nodeName, snsEntry** out);
    int hnsGetPortIdByPortName(char* portName, unsigned int* out);
    // *origin 1: a block freed with freeMemoryObject; 2: a heap block freed
    // with free.
    int hnsGetPortIdByNodeName(char* nodeName, snsPortIdList** out, int* origin);
    int hnsGetPortNameByPortId(unsigned int portId, char* out);
    int hnsGetSymbolicNodeNameByNodeName(char* nodeName, snameEntry* out);

    // ---- platform map (names to store keys; the objects belong to the store) ---
    sdd* FindPlatform(std::string& name);
    // The first object registered under a name stays; null is ignored.
    void AddPlatform(std::string& name, sdd* platform);
    void DeletePlatform(std::string& name);

    // ---- enclosure cache of an object walk --------------------------------------
    bool useEnclosureCache();
    void setEnclosureCacheOn(bool on);
    switch_enclosure2_resp* getEnclosureCache();
    // Keeps the reply (the session frees it); 0.
    int updateEnclosureCache(switch_enclosure2_resp* reply);
    // Clears the flag and frees the kept reply.
    void cleanEnclosureCache();

    // ---- call time-out and retries of the primary connection ---------------------
    // 1 when the connection was reached, else 0 (getRpcTimeout leaves 25 s
    // then). A closed client session passes its connection exception (-222).
    int getRpcTimeout(timeval* out);
    int setRpcTimeout(timeval* value);
    int setRpcTimeoutAndRetryCount(timeval* value, unsigned int retries);

    // ---- connection accessors ---------------------------------------------------
    // The fabric object's pointer attribute "HDL"; null without one.
    _CONX_DESCRIPTOR* GetConxHandle();
    // The client session of the handle; null without one.
    ClientSession* getClientSession();
    // Probes of the primary connection (checked out while used).
    bool ConnectionLost();
    bool AttemptReconnect();
    bool RestartEventing();

    // ---- fabric snapshot ---------------------------------------------------------
    // Fills a new session from the fabric reached through the handle (the
    // session keeps the handle from then on, in its fabric object's "HDL"):
    // 0, 500 when the inter-switch links could not be built, or the fabric
    // discovery's failure code (the zoning containers are then not made).
    int GetFabricSnapshot(_CONX_DESCRIPTOR* handle, char* fabricWWN);
    // Brings the session up to date with its fabric as it is now and stores
    // the fabric's signature record through out (from the point the fabric
    // was found followable): 0, 501 (secure fabric, proxy switch not the
    // primary configuration server), -222, -209 (fabric unstable or busy) or
    // -96 (cannot be followed, or discovery failed).
    int SyncFabricSnapshot(OrvAPI_FabricSignature** out);
    // Numbers the fabric object ("FabricCounter") when it has no number yet.
    void initializeFabricCounter(sdd* fabric);

    // ---- session record -------------------------------------------------------------
    // Builds this session's ObjTypeSession (a block released with
    // orvFreeObject): 0, or -2 without memory. Without a connection handle it
    // throws ConnectionException "Error session closed." (-222) and stores
    // nothing.
    int BuildObject(OID_t oid, ObjTypeGeneric** out);
    // Appends this session's record, or an ObjTypeError carrying the failure,
    // to the list: the result of the build, or -2 when not even the error
    // record could be allocated.
    int GetSessionObject(std::vector<ObjTypeGeneric*>& records);

    // ---- object queries (SessionQueries.cpp) ------------------------------------------
    // Records handed out are blocks of the memory manager (orvFreeObject); a
    // record appended to a list belongs to the list's holder from then on.
    //
    // The record of one object, built by its level object at the moment of
    // the query: 0, -3 (null output or empty text), -21 (no such object or
    // no level object; an identifier too short to carry a WWN after its type
    // included), -56 (the switch call failed) or the build's code. A build
    // that answers -86 or -14 is tried again, 5 builds in all, with the
    // object model's busy pause (a setting, 1 s) after each such answer.
    // Threshold-monitoring types go to their manager, zoning reference types
    // to the zoning engine; objects that another object's build makes
    // (enclosure, CP, security statistics and the like) are made by building
    // their switch first. A build that throws a library exception counts as
    // failed with the exception's code.
    int GetSingleObjectInSession(OID_t oid, ObjTypeGeneric** out);
    // Makes the object of the identifier text when another object's record
    // makes it and the session has not built that owner yet (its switch,
    // the fabric's enclosures or its ports), the session's lock held: 0 when
    // the session holds the object afterwards, else -21.
    int BuildOwnerOf(std::string const& text);
    // Builds the owners whose records make an object of this type (the
    // enclosures for their children, the ports for theirs), dropping their
    // records.
    void buildOwnersOf(unsigned short type);
    // Appends one record per entry of the set (ended by an empty text), an
    // error record in the place of each that failed: 0, -221 (an entry
    // failed), -3 (null or empty set), -2 (no memory for an error record).
    int GetObjectsInSession(OID_t const* set, std::vector<ObjTypeGeneric*>& records);
    // Appends the records of the session's fabric depth first: the fabric,
    // then per switch its record, its enclosure with CPs, WWN cards and
    // blades, its port modules each followed by its ports, each port by its
    // attached ports, each attached port by its adapter, node and device
    // (shared enclosures, CPs, WWN cards, blades, nodes and devices once, at
    // their first place). Holds the session lock throughout: 0 once the
    // fabric's record is in; -12 without a fabric object or "HDL"; -2 when an
    // error record cannot be had; the fabric build's code otherwise.
    int GetAllObjects(std::vector<ObjTypeGeneric*>& records);
    // Appends the records of one object type (1, 2, 4, 5, 7, 9, 23, 26, 38,
    // 51, 52, 53, 81-84, 129; 0xFFFF: GetAllObjects) with the error records
    // met on the way; with lock set it holds the session lock meanwhile.
    // 0 when something was appended, else the code of the last build; -3 for
    // any other type (no lock taken), -12 without a fabric object or "HDL".
    int GetObjectsByType(unsigned short type, std::vector<ObjTypeGeneric*>& records, bool lock = false);
    // By-type entry of its own: 0xFFFF as GetAllObjects, 26 appends nothing
    // (0), 9, 2, 23, 1, 4 and 5 answer -36 through their getters, others -3.
    int GetObjectsByTypeEx(unsigned short type, std::vector<ObjTypeGeneric*>& records);
    int GetFabricObjects(std::vector<ObjTypeGeneric*>& records);
    int GetSwitchObjects(std::vector<ObjTypeGeneric*>& records);
    int GetPortModuleObjects(std::vector<ObjTypeGeneric*>& records);
    int GetPortObjects(std::vector<ObjTypeGeneric*>& records);
    int GetNodeObjects(std::vector<ObjTypeGeneric*>& records);
    int GetDeviceObjects(std::vector<ObjTypeGeneric*>& records);

    // ---- adapter cache of a walk -------------------------------------------------------
    // A copy (one block with its port set) of the cached adapter record of
    // that identifier, stamped with this session's id: 0, -3, -21 (no cache
    // or no such record) or -2.
    int GetHbaObject(OID_t oid, ObjTypeHBA** out);
    // Frees the cached records and the array.
    void CleanHbaCache();
    // Replaces the cache with a null-terminated array of records (the session
    // owns them from then on); null empties it.
    void SetHbaCache(ObjTypeHBA** cache);
    ObjTypeHBA** GetHbaCache();
    // Copies the text and sets the target's length to the copied text's.
    static void assignAttr(String_t& target, String_t const& source);

    // ---- error records -------------------------------------------------------------
    // A new error record (object type 0xFF00) for the failed identifier (text
    // up to 48 characters, with that session id) and code; its own
    // identifier, in that session, unique in the process. Null without memory.
    static ObjTypeGeneric* MakeErrorRecord(uint32_t sessionId, OID_t const& failed, int code);
    // The same in this session, the failed identifier taken into it.
    ObjTypeGeneric* MakeErrorRecord(OID_t const& failed, int code);

    // Replaces the reading of the retry count and interval of the session's
    // primary connection (tests); false stands for no connection.
    typedef bool (*RetrySettingsQuery)(Session* session, uint32_t* count, uint32_t* interval);
    static void setRetrySettingsQuery(RetrySettingsQuery query);

    // Replaces the destruction of a session's connection handle (with its
    // client session and connections) when the session ends (tests).
    typedef void (*HandleDestroyer)(_CONX_DESCRIPTOR* handle);
    static void setHandleDestroyer(HandleDestroyer destroyer);

    // ---- object store -------------------------------------------------------------
    sdd* CreateObject(unsigned short type, unsigned char const* wwn);
    sdd* CreateObject(unsigned short type, unsigned char const* wwn, unsigned long index);
    sdd* CreateObject(unsigned short type, unsigned char const* wwnA, unsigned short portA,
                      unsigned char const* wwnB, unsigned short portB);
    sdd* CreateObject(unsigned short type, std::string& name);
    sdd* CreateObject(ObjID const& id);
    sdd* FindObject(std::string& key);
    sdd* FindObject(char const* key);
    sdd* FindObject(ObjID const& id);
    sdd* FindObjectNoSynch(std::string& key);
    sdd* FindFabricObject();
    void DeleteObject(std::string& key);
    bool RemoveObjects(std::string& key, bool cascade);
    bool RemoveObjects(char const* key, bool cascade);
    void ClearAllSessionObjects();
    // Gives the object the level object element (made for this session),
    // replacing the one it had. The one replaced is destroyed at once when no
    // build can still run in it; while a holder that gave the lock up for a
    // switch call since before the replacement may (a build of another
    // thread, found in the object before), it is kept until that hold ends.
    void ReplaceLevelObject(sdd* object, SanElement* element);
    // A port's statistics (type 18) and errors (type 19) objects, "0012" and
    // "0013" with the port's WWN, each with the port in its "setParent" and
    // its level object. Those the store holds already are completed now; the
    // others are made the first time a lookup, creation or removal names
    // them, under the session's lock, exactly as they would have been made
    // now: a lookup, a listing or a count finds the same objects either way.
    void AddPortCounters(unsigned char const* portWWN);
    // The same for a run of ports, under one hold of the session's lock (the
    // places of their counters read ahead together).
    void AddPortCounters(unsigned char const (*ports)[8], size_t count);
    sdd* getFabricParent(sdd* object);
    sdd* getParentByType(sdd* object, unsigned short type);
    size_t ObjectCount();
    // Whether the store holds an object under the key or makes it when asked
    // (without making it).
    bool HoldsObject(std::string_view key);
    // The objects the store makes when first named (null until a maker
    // gives it its table, which the store then owns). With the lock held.
    DeferredObjects* Deferred() { return deferred_.get(); }
    void SetDeferred(std::unique_ptr<DeferredObjects> table);
    // How many times an object has left the store (removed, cleared, or its
    // key changed). While it reads as it did when a key was found, that key
    // still names the object found then, which stays where it is: callers
    // that remember what they found take it again without a lookup.
    uint64_t ObjectRemovals() const { return removals_.load(std::memory_order_acquire); }
    // Makes room for that many objects more in the store (and for that many
    // ports more whose counters it makes when first asked for), so that a
    // discovery about to make them does not grow it step by step.
    void ReserveObjects(size_t more, size_t ports = 0);
    // Reads ahead the store's places of the objects of that type and those
    // WWNs, which the caller is about to make or find one after the other:
    // in a large store each would otherwise wait on memory in turn.
    void PrefetchObjects(unsigned short type, unsigned char const (*wwns)[8], size_t count);

private:
    friend class SessionMgr;
    ~Session() override;  // through Release() only

    // The session's objects by their identifier text (zelt/session/ObjectTable.h):
    // a slot holds a key's hash and its entry's place, an entry the key and
    // the object itself, in a block of the session's own pool.
    typedef ObjectTable<sdd> ObjectMap;

    sdd* findOrCreate(std::string_view key, unsigned short type, bool setType, unsigned char const* wwn);
    // FindObjectNoSynch of a key held in any form.
    sdd* findNoSynch(std::string_view key);
    sdd* emplaceObject(std::string_view key, unsigned short type, bool setType, unsigned char const* wwn);
    // The counter object the key names when it is still to be made: made now
    // (and no longer pending); null for any other key. With the lock held.
    sdd* makePendingCounter(std::string_view key);
    // AddPortCounters for one port, the lock held.
    void addPortCounters(unsigned char const* portWWN);
    // Drops the pending counter the key names: true when it was one.
    bool dropPendingCounter(std::string_view key);
    // Makes every pending counter object, and every deferred one.
    void makeAllPendingCounters();
    // The deferred object the key names, made now; null for any other key.
    sdd* makeDeferred(std::string_view key);

    // One thread's walk state (see IsSessionGettingALlObjects).
    struct WalkState {
        bool gettingAll = false;
        std::map<uint32_t, snsEntry*> names;  // owning (typed blocks)
        bool enclosureOn = false;
        switch_enclosure2_resp* enclosure = nullptr;  // owned
        ObjTypeHBA** hba = nullptr;                   // owned, null-terminated
    };
    // The calling thread's (made when missing); stays where it is until that
    // thread's walk ends.
    WalkState& walk();
    // Drops the calling thread's state once it holds nothing.
    void dropIdleWalk();
    static void freeWalk(WalkState& state);

    // Removal from the store: at once, or, while a holder that gave the lock
    // up for a switch call may still use what it found before, into the
    // graveyard until every hold open at the removal has ended. With the lock
    // held.
    void discardObject(ObjectMap::iterator it);
    // Level objects replaced go the same way.
    void retireLevelObject(SanElement* level);
    void yieldingHoldBegan() override;
    void yieldingHoldEnded() override;
    void deferredWorkDue() override;
    void releaseZoningState();
    void destroyConnectionHandle();

    std::atomic<int> refs_{1};
    std::atomic<bool> closed_{false};

    int32_t fabricNumber_ = 0;
    std::atomic<uint32_t> sessionId_{0};
    std::atomic<int32_t> accessPermission_{1};
    time_t startTime_;
    std::atomic<time_t> lastAccess_;
    std::atomic<uint32_t> lockFlags_{0};
    std::atomic<uint32_t> dirtyFlags_{0};
    std::atomic<uint32_t> commitFlags_{0};
    std::atomic<uint32_t> startFlags_{0};
    std::atomic<uint32_t> lostFlags_{0};
    std::atomic<bool> dropPolicies_{false};  // DropPendingPoliciesWhenFree asked
    mutable std::mutex ticketsMutex_;
    std::shared_ptr<TransactionTicket> tickets_[2];  // zoning, security
    SessionMutex mutex_{*this};
    ZoningMutex zoningMutex_;
    ZoningMapSet* zoningMaps_ = nullptr;
    std::atomic<int32_t> zoneCounter_{1};
    std::atomic<int32_t> zoneSetCounter_{1};
    std::atomic<int32_t> zoneAliasCounter_{1};
    std::atomic<int32_t> zoneMemberCounter_{1};
    std::atomic<int32_t> undefObjCounter_{1};
    std::atomic<int32_t> abortCount_{0};
    std::vector<std::string> pendingPolicies_;
    std::map<std::string, std::string> platformMap_;  // name to the object's store key
    std::mutex walksMutex_;  // the map's shape; each state is its thread's
    std::map<std::thread::id, WalkState> walks_;
    std::atomic<int32_t> download_{0};
    std::atomic<bool> eventOn_{false};
    // The identifier texts: written with the session's lock and this one
    // held (this one last), read with either. The getters take this one
    // only, so that a thread inside a switch call's failure (the connection
    // listeners) reads them without waiting for the session's lock.
    mutable std::mutex idsLock_;
    std::string sessionOID_;
    std::string fabricOID_;
    std::string proxySwitchOID_;
    std::atomic<uint32_t> accessCount_{0};
    // The objects, keyed by identifier text, each in a block of its own with
    // its key (an object stays where it is while others come and go). Found
    // by hash: a fabric's model holds several objects per port, and nothing
    // walks it in key order. A key of up to SddText::INLINE bytes lives in
    // the block. The blocks come from the pool, which goes after the store
    // and the graveyard (declared before them).
    NodePool nodes_;
    ObjectMap objects_{&nodes_};
    // The ports whose statistics and errors objects are still to be made, by
    // the port's WWN: bit 1 the errors, bit 2 the statistics (AddPortCounters).
    // A fabric has several of them per port, and most are never asked for.
    PortCounterTable pendingCounters_;
    // The objects the store holds under keys of that form (made or not).
    size_t counterObjects_ = 0;
    std::unique_ptr<DeferredObjects> deferred_;
    // Raised with the lock held before an object leaves the store.
    std::atomic<uint64_t> removals_{0};
    // The holds that gave the lock up for a switch call and have not ended,
    // by thread, each with the number it began with (one more than the hold
    // begun before it). What is removed while one is open goes to the
    // graveyard with the number of the last hold begun, and is destroyed once
    // every hold open then has ended: the holds that began later found it
    // gone. The graveyard is in the order of removal.
    struct Retired {
        uint64_t lastHold;
        ObjectMap::Node object;
        std::unique_ptr<SanElement> level;
    };
    uint64_t holdsBegun_ = 0;
    std::vector<std::pair<std::thread::id, uint64_t>> openHolds_;
    std::deque<Retired> graveyard_;
};

// Holds one reference on a session for as long as it lives.
class SessionRef {
public:
    SessionRef() = default;
    explicit SessionRef(Session* adopted) : s_(adopted) {}  // adopts a reference already taken
    SessionRef(SessionRef&& o) noexcept : s_(o.s_) { o.s_ = nullptr; }
    SessionRef& operator=(SessionRef&& o) noexcept;
    SessionRef(SessionRef const&) = delete;
    SessionRef& operator=(SessionRef const&) = delete;
    ~SessionRef() { reset(); }
    void reset();
    Session* get() const { return s_; }
    Session* operator->() const { return s_; }
    explicit operator bool() const { return s_ != nullptr; }

private:
    Session* s_ = nullptr;
};

// An object found in a session's store, with that session locked for as long
// as the reference lives: the lock keeps the session alive and the object in
// its store (objects are removed under the session lock only). The lock
// belongs to the thread that made the reference, which releases it there;
// no switch call should run while one is held.
class ObjectRef {
public:
    ObjectRef() = default;
    // Adopts one level of the session's lock, taken by the caller.
    ObjectRef(Session* locked, sdd* object) : s_(locked), o_(object) {}
    ObjectRef(ObjectRef&& o) noexcept : s_(o.s_), o_(o.o_) { o.s_ = nullptr; o.o_ = nullptr; }
    ObjectRef& operator=(ObjectRef&& o) noexcept;
    ObjectRef(ObjectRef const&) = delete;
    ObjectRef& operator=(ObjectRef const&) = delete;
    ~ObjectRef() { reset(); }
    void reset();
    sdd* get() const { return o_; }
    sdd* operator->() const { return o_; }
    Session* session() const { return s_; }
    explicit operator bool() const { return o_ != nullptr; }

private:
    Session* s_ = nullptr;
    sdd* o_ = nullptr;
};

// A session's connection handle together with a reference on the session
// that owns it: the handle lives as long as its session.
class ConxHandleRef {
public:
    ConxHandleRef() = default;
    ConxHandleRef(SessionRef owner, _CONX_DESCRIPTOR* handle) : owner_(std::move(owner)), handle_(handle) {}
    _CONX_DESCRIPTOR* get() const { return handle_; }
    Session* owner() const { return owner_.get(); }
    explicit operator bool() const { return handle_ != nullptr; }

private:
    SessionRef owner_;
    _CONX_DESCRIPTOR* handle_ = nullptr;
};

#endif
