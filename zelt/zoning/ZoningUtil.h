// The zoning engine: ZoningUtil, a stateless helper over one session, and the
// containers of the session's zoning map set that it works on.
//
// Everything the engine remembers between calls lives in the session: the
// map set below (name maps of the zone object tree, the inverse steps of the
// open transaction, the identifiers to destroy after a commit, the cached
// copies of the switch's zone databases), the flags of the fabric's zoning
// capabilities object ("ZoneTransactionActive", "ZoneTransactionDirty",
// "ZoneMemberTargetTyping") and the session's zoning transaction lock (kind 1).
//
// Threads: every operation runs under the session's zoning-state lock (zelt/
// session/ZoningLock.h), taken before the session's lock, held for the whole
// operation (the exported calls take it first; each operation takes it again
// itself, so a record reached through a generic path that holds only the
// session's lock takes it in order), and the session's lock inside it. The
// switch calls give the session's lock up while they wait, never the
// zoning-state lock. So the map set below and the session's zoning objects
// (made, changed and removed only under the zoning-state lock) are as the
// operation left them after each of its calls: its pointers to zoning objects
// and into the map set's containers stay good across a call. Objects of other
// kinds an operation found before a call (a member's port or node) may be
// removed by another thread meanwhile; they stay in memory (the session's
// graveyard) until the operation ends, and are only read. Nothing is read
// from or written to the session's objects inside a switch call. The
// zone-event path holds the session through the session manager; it and the
// clean-up after a lost connection never wait for the zoning-state lock (a
// holder runs the clean-up when its hold ends). Every operation answers an
// API code; no C++ exception leaves one (the zoning access layer's exceptions
// are converted, others end the operation with their code).
#ifndef ZELT_ZONING_ZONINGUTIL_H
#define ZELT_ZONING_ZONINGUTIL_H

#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "zelt/events/EventManager.h"
#include "zoning/ZIRE_Types.h"
#include "zoning/ZIRE_ZoningRecords.h"

class Session;
class sdd;

// ---- keys of the zoning map set ---------------------------------------------
namespace ZoningKeys {
constexpr char const* FZDB = "FZDB";              // ZoningNameMap: defined zone set, zone, alias name -> OID
constexpr char const* AZDB = "AZDB";              // ZoningNameMap: active zone name -> OID
constexpr char const* FZDBZ = "FZDBZ";            // ZoningMemberMaps: defined zone -> its member map
constexpr char const* FZDBZALIAS = "FZDBZALIAS";  // ZoningMemberMaps: alias -> its member map
constexpr char const* FZDBZSET = "FZDBZSET";      // ZoningMemberMaps: zone set -> its undefined members
constexpr char const* AZDBZ = "AZDBZ";            // ZoningMemberMaps: active zone -> its member map
constexpr char const* DBTRTABLE = "DBTRTABLE";    // TransactionTable: inverse steps, newest first
constexpr char const* OIDSET = "OIDSET";          // ZoningOIDSet: OIDs to destroy after a commit
constexpr char const* FZDBCACHE = "FZDBCACHE";    // ZoningCache: the defined database, while cached
constexpr char const* AZDBCACHE = "AZDBCACHE";    // ZoningCache: the active database, while cached
constexpr char const* DBTRSTATE = "DBTRSTATE";    // ZoningTransactionState: what the transaction changed, its end told
}  // namespace ZoningKeys

// ---- containers ----------------------------------------------------------------
// When a listing alone in its hold of the zoning state saw something: that
// hold's count (ZoningMutex::holdsTaken()) and the store's removal count
// before it walked. What it saw still stands in a later hold when nothing
// else has held the zoning state in between and no object has left the store.
struct ListingStamp {
    uint64_t holds = 0;
    uint64_t removals = 0;
    bool stands(uint64_t holdsNow, uint64_t removalsNow) const {
        return holds + 1 == holdsNow && removals == removalsNow;
    }
};

// The OID text a name map holds for a name, with the object it was last found
// as in the session's store and the store's removal count then
// (Session::ObjectRemovals): while that count is unchanged, the text still
// names that object, and a walk over a zone database takes it without a
// lookup. A new text forgets the object.
//
// An entry of a container (zone set, zone, alias) may also keep what the
// last listing read of the container's members and found for them (Seen): a
// listing that reads the same members while nothing else has held the
// zoning state since that listing, and no object has left the store, finds
// the same identifiers and leaves the tree as it is, so it takes them from
// here without looking each member up again. A copy of an entry, or a new
// text, keeps none of it.
class ZoningOid {
public:
    struct Seen {
        ListingStamp stamp;  // that listing's, the removals before it walked the container
        // The container's kind and each member's name and kind as read (the
        // first `read` bytes), then the identifiers found, in order, each
        // after a byte of its length: the container's members.
        std::string text;
        std::size_t read = 0;
    };

    ZoningOid() = default;
    ZoningOid(std::string text) : text_(std::move(text)) {}
    ZoningOid(char const* text) : text_(text) {}
    ZoningOid(ZoningOid const& other) : text_(other.text_), object_(other.object_), removals_(other.removals_) {}
    ZoningOid(ZoningOid&& other) noexcept = default;
    ZoningOid& operator=(ZoningOid const& other) {
        if (this != &other) {
            text_ = other.text_;
            object_ = other.object_;
            removals_ = other.removals_;
            seen_.reset();
        }
        return *this;
    }
    ZoningOid& operator=(ZoningOid&& other) noexcept = default;
    ZoningOid& operator=(std::string text) {
        text_ = std::move(text);
        object_ = nullptr;
        seen_.reset();
        return *this;
    }
    ZoningOid& operator=(char const* text) { return *this = std::string(text); }

    std::string const& text() const { return text_; }
    operator std::string const&() const { return text_; }
    char const* c_str() const { return text_.c_str(); }
    bool empty() const { return text_.empty(); }
    std::size_t size() const { return text_.size(); }

    // The object remembered, when the store's removal count is still the one
    // it was remembered at; else null.
    sdd* known(uint64_t removals) const { return removals == removals_ ? object_ : nullptr; }
    void remember(sdd* object, uint64_t removals) const {
        object_ = object;
        removals_ = removals;
    }
    // What the last listing saw of the container's members (null: nothing).
    Seen* seen() const { return seen_.get(); }
    Seen& see() const {
        if (!seen_) seen_.reset(new Seen);
        return *seen_;
    }
    void forgetSeen() const { seen_.reset(); }

    friend bool operator==(ZoningOid const& a, ZoningOid const& b) { return a.text_ == b.text_; }
    friend bool operator!=(ZoningOid const& a, ZoningOid const& b) { return a.text_ != b.text_; }
    friend bool operator==(ZoningOid const& a, std::string const& b) { return a.text_ == b; }
    friend bool operator!=(ZoningOid const& a, std::string const& b) { return a.text_ != b; }
    friend bool operator==(std::string const& a, ZoningOid const& b) { return a == b.text_; }
    friend bool operator!=(std::string const& a, ZoningOid const& b) { return a != b.text_; }
    friend bool operator==(ZoningOid const& a, char const* b) { return a.text_ == b; }
    friend bool operator!=(ZoningOid const& a, char const* b) { return a.text_ != b; }
    friend bool operator==(char const* a, ZoningOid const& b) { return a == b.text_; }
    friend bool operator!=(char const* a, ZoningOid const& b) { return a != b.text_; }
    friend std::ostream& operator<<(std::ostream& out, ZoningOid const& oid) { return out << oid.text_; }

private:
    std::string text_;
    mutable sdd* object_ = nullptr;
    mutable uint64_t removals_ = 0;
    mutable std::unique_ptr<Seen> seen_;
};

// A name map, and a member map (member name -> member object's OID text).
typedef std::map<std::string, ZoningOid, std::less<>> ZoningNameMap;
// Object name -> its member map, owned by the entry.
typedef std::map<std::string, ZoningNameMap*, std::less<>> ZoningMemberMaps;

// One inverse step of the open zoning transaction. savedMap: the member map
// an add-map step ("FZDBZADDMAP", "FZDBZALIASADDMAP", "FZDBZSETADDMAP") puts
// back, owned by the entry until it is replayed.
struct TransactionEntry {
    std::string op;
    std::string operand1;
    std::string operand2;
    std::string operand3;
    ZoningNameMap* savedMap = nullptr;
};
typedef std::list<TransactionEntry*> TransactionTable;  // owns its entries
typedef std::set<std::string> ZoningOIDSet;
typedef ZIRE_ObjectVector ZoningCache;  // owns its records

// What the session's zoning transaction changed on the switch, edit by edit
// as the switch took them (a commit, activation or deactivation whose reply
// was lost is judged by it alone, whatever else the defined database holds),
// and whether the caller has been told that a transaction ended without it.
struct ZoningTransactionState {
    // An object the transaction touched, by name, as the transaction is to
    // leave it: gone, there, or either (its last member removed: the switch
    // may keep it empty); of its kind when known (EnumZoningObjectType, 0:
    // not known); with exactly `members` when the transaction made it,
    // else with at least `members` and none of `absent`.
    struct Object {
        enum class Presence { There, Gone, Either };
        Presence presence = Presence::There;
        int kind = 0;
        bool exact = false;
        std::set<std::string> members;
        std::set<std::string> absent;
    };
    std::map<std::string, Object> objects;
    bool cleared = false;  // the defined database was cleared: nothing but `objects` stands
    // A transaction that the library or the switch ended without the
    // caller's commit or abandon: not told yet (the next call of it answers
    // -226), told (later calls answer -40, until an abandon or a new start).
    enum class Loss { None, Untold, Told };
    Loss loss = Loss::None;

    bool changed() const { return cleared || !objects.empty(); }
    void forgetChanges() {
        objects.clear();
        cleared = false;
    }
};

// The map set of a session: key -> container (the type the key names above).
// Made by the session's first fabric snapshot with the nine permanent
// containers; the caches are inserted only while filled. Insertion keeps a
// value already present. The destructor frees the containers of the known
// keys (not the objects they name); an unknown key's value is left alone.
class ZoningMapSet {
public:
    ZoningMapSet() = default;
    ZoningMapSet(ZoningMapSet const&) = delete;
    ZoningMapSet& operator=(ZoningMapSet const&) = delete;
    ~ZoningMapSet();

    // A new set holding "FZDB", "FZDBZ", "FZDBZALIAS", "FZDBZSET", "AZDB",
    // "AZDBZ", "DBTRTABLE", "OIDSET" and "DBTRSTATE", each empty.
    static ZoningMapSet* makeStandard();
    // Frees one container of a known key (nothing for an unknown key).
    static void freeContainer(std::string const& key, void* container);

    void* find(std::string const& key) const;
    // False (and nothing stored) when the key is present already.
    bool insert(std::string const& key, void* container);
    // Takes the container out without freeing it (null when absent).
    void* take(std::string const& key);
    std::map<std::string, void*> const& entries() const { return entries_; }

    // The entries of "FZDB" in the order the last listing alone in its hold
    // met the defined database's objects (null for an object it did not
    // walk), with its stamp: while it stands, every entry is still in the
    // map, and a listing of the database in the same order finds each
    // object's entry here without looking its name up.
    struct ListingOrder {
        ListingStamp stamp;
        std::vector<ZoningNameMap::value_type*> entries;
    };
    ListingOrder fullListingOrder;

    // The member maps of zones new to "FZDBZ" that a listing entered, still
    // to be put there: each zone's name, its count of members, then each
    // member's name and identifier, every count and length a 32-bit field
    // before its text. Every container handed out by ZoningUtil is handed
    // out after they are in (enterPendingZoneMaps); only a listing's walk
    // adds to them, and it reads "FZDBZ" as it is.
    struct PendingZoneMaps {
        std::string entries;
        std::size_t zones = 0;
    };
    PendingZoneMaps pendingZoneMaps;
    // Puts every pending member map into "FZDBZ" (a zone's entries after
    // what it holds already).
    void enterPendingZoneMaps();

private:
    std::map<std::string, void*> entries_;
};

// ---- the engine ------------------------------------------------------------------
class ZoningUtil {
public:
    explicit ZoningUtil(Session* session) : session_(session) {}
    Session* getSession() const { return session_; }

    // ==== state of a session, levels, converters ==================================
    // The container under the key (cast by the key's type above), or null
    // without a session, a map set or the key; the fabric text is not used.
    void* getZoningMapForFabric(std::string fabric, std::string key);
    // Typed forms of the same lookup (null as above, or for a key of another kind).
    ZoningNameMap* getNameMap(std::string const& key);          // "FZDB", "AZDB"
    ZoningMemberMaps* getMemberMaps(std::string const& key);    // "FZDBZ", "FZDBZALIAS", "FZDBZSET", "AZDBZ"
    TransactionTable* getTransactionTable();                    // "DBTRTABLE"
    ZoningOIDSet* getDeletionSet();                             // "OIDSET"
    ZoningTransactionState* getTransactionState();              // "DBTRSTATE"
    // The zoning level of the session's fabric from its "ProxySwitchVersion";
    // 0 for an empty fabric text, no fabric object or no version text.
    EnumProxyVersion getZireProxyVersion(std::string fabric);
    // The level of a firmware text alone (the rows getZireProxyVersion applies).
    static EnumProxyVersion proxyVersionOfText(std::string const& firmware);
    static int convertZireErrorToZeltError(int code);
    // The switch-side type of an API type (10, 11, 20, 22, 65524-65526,
    // 65531); -1 for any other.
    static int convertZeltZOTypeToZireZOType(unsigned short type);
    static unsigned short convertZireToZeltZoneType(EnumZoningObjectType type);
    static unsigned short convertZireMemberTypeToZeltZoneType(EnumMemberType type);
    static std::string zmTypeToString(int code);
    // The OID's first four characters as one hexadecimal number (0 when they
    // do not begin with a hexadecimal digit).
    static void getObjectType(OID_t oid, unsigned short* type);
    // Removes every blank (not other white space) from the text; a copy of it.
    static std::string removeSpaceFromString(std::string& text);
    static void vestrelDelay(int seconds);
    // Clears the session's zoning state at its end: both caches, the active
    // and the full zone database cleanups, the transaction log (not
    // replayed), then every container and the map set. The session's lock is
    // held by the caller.
    void releaseZoningState();
    // Destroys one object of the session (destructor, store entry); false
    // when the session holds none under the text.
    bool destroyObject(std::string const& oid);

    // ==== zone database cache ========================================================
    int startZoningCache(void* handle, std::string fabric, bool active);
    int getCachedContentsForFabric(std::string fabric, bool active, ZIRE_ObjectVector** out);
    int setCachedContentsForFabric(std::string fabric, ZIRE_ObjectVector const* records, bool active);
    int clearCachedContentsForFabric(std::string fabric, bool active);
    int getZoningObjectFromCache(std::string name, ZIRE_ZoningObject** out);
    // "ADD", "DELETE", "APPEND", "REMOVE" on the defined-database cache.
    int updateCachedContentsForFabric(std::string fabric, std::string operation, ZIRE_ZoningObject* object);
    // Replaces the cached records of one type (every record for type 9).
    int updateCachedContentsForFabric(std::string fabric, EnumZoningObjectType type, ZIRE_ObjectVector const* records);
    int checkCachedContentsForFabric(std::string fabric, EnumZoningObjectType type);
    static int getNoOfObjects(ZIRE_ObjectVector const* records, unsigned short type);

    // ==== transaction log ==============================================================
    void enterTransactionInverse(std::string fabric, std::string op, std::string operand1, std::string operand2,
                                 std::string operand3, ZoningNameMap* savedMap);
    void zoneRevertTransaction(std::string fabric);
    void zoneEndTransactionAfterRevert(std::string fabric);
    void zoneEndTransactionAfterCommit(std::string fabric);
    void deleteAfterCommit(std::string fabric, std::string oid);
    void deleteFinal(std::string fabric);
    // An edit the switch took in the open transaction, as the read-back of a
    // commit whose reply was lost judges it: an object made with its
    // members, deleted, given members or rid of members.
    enum class TransactionEdit { Create, Delete, AddMembers, RemoveMembers };
    void noteTransactionEdit(TransactionEdit edit, std::string const& name, EnumZoningObjectType type,
                             ZIRE_MemberVector const* members);
    // The defined database was cleared in the open transaction.
    void noteTransactionClear();
    // The answer of a call of a transaction (an edit, commit, validation,
    // activation or deactivation) when the session has none open: -226 for
    // the first call after one ended without the caller (the caller is told
    // now), else -40.
    int noTransactionAnswer();
    // A transaction the caller opened was lost and not yet abandoned (an
    // activation or deactivation does not run outside it then).
    bool transactionLostUnabandoned();
    // The session's transaction starts anew, or the caller ended it: nothing
    // of an earlier one's end is left to tell.
    void transactionEndSettled();

    // ==== zone object tree =============================================================
    int createZoneSetMapObject(sdd* parent, std::string name, unsigned short activate, OID_t* out);
    int createZoneAliasMapObject(sdd* parent, std::string name, OID_t* out);
    int createZoneMapObject(sdd* parent, std::string name, unsigned short zoneType, OID_t* out);
    int createZoneMemberMapObject(sdd* parent, std::string name, EnumMemberType memberType, OID_t* out);
    int createUndefinedMapObject(sdd* parent, std::string name, OID_t* out);
    // map: the name map (key "AZDB") or the member maps (other keys) registered under key.
    void deleteExcessObjectFromGlobalMap(void* map, std::string key, std::string name, sdd* object);
    int updateZoningObjectMemberMap(void* map, std::string key, std::string name, sdd* object);
    static int getSubVector(ZIRE_ObjectVector const* list, unsigned short type, ZIRE_ObjectVector** out);
    int fullZoneDbCleanup(std::string fabric);
    int activeZoneDbCleanup(std::string fabric);

    // ==== zone-event transaction abort =================================================
    static void registerZoneEventCallback(API_eventTypeEnum type);
    static void zoneEventCallBack(API_eventInfoType* event);
    int ZoneDBCleanupOnEventTransactionAbort(OID_t* fabric);
    // The same clean-up after the login carrying the session's transaction
    // ended (no report's count is consumed).
    int ZoneDBCleanupAfterTransactionLost(OID_t* fabric);
    // A call found the login carrying the session's zoning transaction ended
    // ('during' names it): the transaction ends as the switch's did (the
    // clean-up runs when the zoning state is free: at once, or as the
    // caller's hold ends), traced; -226. told: the call answers -226, so the
    // caller knows (else the next call of the transaction tells it).
    int zoningTransactionLost(char const* during, bool told = true);
    // Whether the switch still holds the session's open zoning transaction
    // for the login carrying it: Gone when that login ended or the switch
    // holds none for it; Unknown when the switch does not say. Asks the
    // switch (on that login) unless the login is known to have ended.
    enum class TransactionHeld { Held, Gone, Unknown };
    TransactionHeld transactionHeldOnSwitch(void* handle);
    // Makes sure the session's open zoning transaction is still the switch's
    // before (and after) a call of it, under the caller's zoning-state hold:
    // a clean-up marked during the hold (a reported abort, a lost login)
    // runs now, and where the switch reports no aborts (the session has no
    // eventing), or 'ask', the switch is asked. A transaction found gone is
    // cleaned up at once: 'during' (the call of the transaction) answers
    // -226 and the caller is told; without 'during' (a listing) the next call
    // tells. 0 when the transaction stands or none is open.
    int confirmTransaction(void* handle, char const* during, bool ask = false);
    // Runs a clean-up marked on the session's zoning state during the
    // caller's hold now, rather than when the hold ends; true when one ran.
    bool runMarkedCleanup();
    // Whether a session of the entry's fabric holds a zoning transaction (the
    // check before a start). A session whose transaction the switch no
    // longer holds (its login ended, or the switch says it holds none for
    // it) is cleaned up first, where its zoning state is free, and then
    // holds none. Never waits for a zoning-state lock; the caller holds none.
    static bool fabricTransactionOpen(OID_t* entry);

    // ==== default zoning behaviour =====================================================
    int getFabricDZB(void* handle, EnumProxyVersion level, int* behavior);
    int setFabricDZB(void* handle, EnumProxyVersion level, int behavior);

    // ==== objects by type, records of the databases, names and targets =================
    // Appends records (each freed with orvFreeObject) to the list.
    // alone: the caller's hold of the zoning state holds nothing but this
    // listing (no zoning work before or after it under that hold), as a
    // listing that takes the hold itself does; such a listing keeps what it
    // saw of each container's members for the next one (ZoningOid::Seen).
    int getZoningObjectsByType(unsigned short type, std::vector<ObjTypeGeneric*>& out, bool alone = false);
    int activeZoneDbRecords(unsigned short type, ZIRE_ObjectVector* active, std::vector<ObjTypeGeneric*>& out);
    int fullZoneDbRecords(unsigned short type, ZIRE_ObjectVector* full, char const* activeZoneSetName,
                          std::vector<ObjTypeGeneric*>& out, bool alone = false);
    // 1 when the name exists (out filled), else 0; never an error code.
    int zoningObjectNameExists(OID_t* zoneDb, char* name, OID_t* out);
    int GetTargetOid(sdd* owner, char* memberOid, EnumMemberType memberType, OID_t* out);

    // ==== reference objects and superficial records ====================================
    int CreateFullZoneDBObject_DomainPortRef(ObjTypeGeneric* record, OID_t* out);
    int CreateFullZoneDBObject_WWN(ObjTypeGeneric* record, OID_t* out);
    int BuildSuperficialObject(OID_t oid, ObjTypeGeneric** out);

    // ==== creation, member conversion, deletion, set members ===========================
    int createFabricObject_ZoningObject(OID_t* parentOid, sdd* parent, void* handle, ObjTypeGeneric* record,
                                        OID_t* out);
    int CreateFullZoneDBObject_Zone(OID_t* parentOid, sdd* fullZoneDb, void* handle, ObjTypeGeneric* record,
                                    OID_t* out);
    int CreateFullZoneDBObject_ZoneAlias(OID_t* parentOid, sdd* fullZoneDb, void* handle, ObjTypeGeneric* record,
                                         OID_t* out);
    int CreateFullZoneDBObject_ZoneSet(OID_t* parentOid, sdd* fullZoneDb, void* handle, ObjTypeGeneric* record,
                                       OID_t* out);
    int CreateFullZoneDBObject_Member(sdd* parent, void* handle, ObjTypeGeneric* record, OID_t* out);
    // list: OID_t records ended by one whose text is empty.
    int populateZoningMemberVector(void* list, ZIRE_MemberVector** out);
    void checkConnection(void* handle);
    int deleteObjects_ZoningObject(sdd* object, unsigned short objectType, void* handle, OID_t* oid);
    int addSetMember_ZoningObject(sdd* object, OID_t* oid, void* handle, uint32_t tag, void* value);
    int removeSetMember_ZoningObject(sdd* object, OID_t* oid, void* handle, uint32_t tag, void* value);

private:
    int cleanupTransaction(OID_t* fabric, bool reported);

    Session* session_;
};

#endif
