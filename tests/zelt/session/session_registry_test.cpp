/*
 * Checks the registry that keeps open sessions and the object store inside each of them, without a
 * switch. A test opens sessions, looks them up by id, by object or by fabric, closes them, and
 * checks that whatever a lookup handed out stays usable while held. Connection handles are
 * addresses of local variables, and static hooks on Session and SessionMgr replace the calls that
 * need a connection. Those hooks outlive a test, so each test that installs one sets it back to
 * null. The fixture drops the registry before and after its tests.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/APIException.h"
#include "foundation/ObjID.h"
#include "foundation/WWNAddress.h"
#include "zelt/session/SessionLock.h"
#include "foundation/sdd.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/events/FabricHandler.h"

namespace {

// Zero-fills the struct and copies at most one character less than the field holds, so the text
// stays terminated and longer text is cut. The default session id 0 makes lookups go by the
// identifier text.
OID_t oid(std::string const& text, uint32_t session = 0) {
    OID_t o;
    std::memset(&o, 0, sizeof o);
    std::strncpy(o.oid, text.c_str(), sizeof o.oid - 1);
    o.sessionId = session;
    return o;
}

// An identifier starts with four hex digits for the type, followed by the 16 digits of the WWN, 20
// characters in all. Type 9 gives 0009, 26 gives 001a and 68 gives 0044.
std::string fabricText(char const* wwn16) { return std::string("0009") + wwn16; }

class RegistryTest : public ::testing::Test {
protected:
    // Also run before the test, because tests outside this fixture use the same registry.
    void SetUp() override { SessionMgr::KillSessionMgr(); }
    void TearDown() override { SessionMgr::KillSessionMgr(); }

    // Opens a registered session whose fabric and session identifiers share one WWN, so two calls
    // with the same WWN give two sessions on one fabric. The returned pointer is not a reference:
    // it must not be used once the session has been removed from the registry.
    Session* open(char const* fabricWwn) {
        SessionMgr* mgr = SessionMgr::GetSessionMgr();
        Session* s = mgr->CreateNewSession();
        s->SetFabricOIDText(fabricText(fabricWwn));
        s->SetSessionOIDText(std::string("0044") + fabricWwn);
        EXPECT_TRUE(mgr->AddSession(s));
        return s;
    }
};

}  // namespace

TEST(SessionState, FreshSessionLockAndFlags) {
    SessionMgr::KillSessionMgr();
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    Session* zero = new Session();
    EXPECT_FALSE(mgr->AddSession(zero));  // id 0 is the registry's own session
    // A refused session still belongs to the caller, who has to release it.
    zero->Release();
    Session* fresh = mgr->CreateNewSession();
    EXPECT_GE(fresh->GetSessionID(), 65536u);
    EXPECT_EQ(0, fresh->GetTransactionLock());
    EXPECT_EQ(1, fresh->getZoneCounter());
    EXPECT_EQ(1, fresh->getUndefObjCounter());
    EXPECT_EQ(1, fresh->GetAccessPermission());
    EXPECT_FALSE(fresh->IsSessionWriteable());
    EXPECT_EQ(fresh->GetStartTime(), fresh->GetLastAccessTime());
    EXPECT_EQ("", fresh->GetFabricOIDText());

    // Session locks nest: two locks need two unlocks before the session counts as unlocked, and
    // the two pairs count as two accesses.
    fresh->LockSession();
    fresh->LockSession();
    EXPECT_TRUE(fresh->IsSessionLocked());
    fresh->UnlockSession();
    fresh->UnlockSession();
    EXPECT_FALSE(fresh->IsSessionLocked());
    EXPECT_EQ(2u, fresh->GetAccessCount());

    // Setting and clearing return the mask that results: 1, then 1 | 2 = 3, then 3 without bit 1 =
    // 2. Any remaining bit keeps TransactionEnabled true.
    EXPECT_EQ(1, fresh->SetTransactionLock(1));
    EXPECT_EQ(3, fresh->SetTransactionLock(2));
    EXPECT_EQ(2, fresh->ClearTransactionLock(1));
    EXPECT_TRUE(fresh->TransactionEnabled());
    fresh->ClearAllTransactionLocks();
    EXPECT_FALSE(fresh->TransactionEnabled());
    EXPECT_EQ(3, fresh->SetTransactionDirty(3));
    // Or-ing with 1 masks out the lowest bit, so a result of 0 or 1 passes and any other bit
    // fails.
    EXPECT_EQ(1, fresh->ClearTransactionCommit(2) | 1);

    // The abort count goes 1, 0, -1 and then stays at -1, which is its floor.
    EXPECT_EQ(1, fresh->incZoneTransactionAbortCount());
    EXPECT_EQ(0, fresh->decZoneTransactionAbortCount());
    EXPECT_EQ(-1, fresh->decZoneTransactionAbortCount());
    EXPECT_EQ(-1, fresh->decZoneTransactionAbortCount());
    EXPECT_EQ(nullptr, fresh->GetConxHandle());
    fresh->Release();  // never registered
    SessionMgr::KillSessionMgr();
}

TEST_F(RegistryTest, FindByIdByObjectAndGuardedHandOut) {
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    Session* a = open("1000000000000001");
    Session* b = open("1000000000000002");
    EXPECT_NE(a->GetSessionID(), b->GetSessionID());
    SessionLock none;
    // Id 0 is neither found nor removable through the public calls, and GetFirstSession passes
    // over it to the first opened session.
    EXPECT_EQ(nullptr, mgr->FindSession(0ul, &none));
    EXPECT_FALSE(mgr->RemoveSession(0ul));
    EXPECT_EQ(a, mgr->GetFirstSession().get());

    // A second session under an id already in use is refused, and the id keeps leading to the
    // session registered first.
    Session* dup = new Session();
    dup->SetSessionID(a->GetSessionID());
    EXPECT_FALSE(mgr->AddSession(dup));
    EXPECT_EQ(a, mgr->AcquireSession(a->GetSessionID()).get());
    dup->Release();

    {
        // The guard takes over the session's lock from FindSession and gives it back at the end of
        // this block.
        SessionLock guard;
        // The text is no valid identifier, which shows that a non-zero session id alone decides
        // the lookup.
        OID_t id = oid("whatever", static_cast<uint32_t>(b->GetSessionID()));
        EXPECT_EQ(b, mgr->FindSession(&id, &guard));
        EXPECT_TRUE(b->IsSessionLocked());
    }
    EXPECT_FALSE(b->IsSessionLocked());

    // Search by object when the identifier carries no session id.
    unsigned char wwn[8] = {0x20, 0, 0, 0, 0, 0, 0, 9};
    b->CreateObject(26, wwn);  // the N-port of an adapter
    // The adapter identifier (type 7) is not in the store itself. It is found through the N-port
    // object of type 26 created above with the same WWN.
    OID_t hba = oid("00072000000000000009");
    EXPECT_EQ(b, mgr->AcquireSession(&hba).get());
    OID_t unknown = oid("0007ffffffffffffffff");
    EXPECT_FALSE(mgr->AcquireSession(&unknown));
    EXPECT_EQ(nullptr, mgr->FindSession(&hba, static_cast<SessionLock*>(nullptr)));  // no guard, no lock
    EXPECT_FALSE(b->IsSessionLocked());
    SessionLock empty;
    EXPECT_EQ(nullptr, mgr->FindSession(&unknown, &empty));

    OID_t mapped;
    // A profile identifier wraps a whole port identifier: dropping the leading 0061 leaves 001a,
    // the WWN and the two trailing digits. The session id is carried over.
    OID_t profile = oid("0061001a200000000000000902", 5);
    ASSERT_TRUE(SessionMgr::useKnownOidToFindSession(profile, mapped));
    EXPECT_STREQ("001a200000000000000902", mapped.oid);  // the port's identifier, whole
    EXPECT_EQ(5u, mapped.sessionId);
    // Here the type is replaced and the tail cut: 0026 + 1000000000000001 + 01ff becomes 0002 +
    // 1000000000000001, the switch.
    ASSERT_TRUE(SessionMgr::useKnownOidToFindSession(oid("0026100000000000000101ff"), mapped));
    EXPECT_STREQ("00021000000000000001", mapped.oid);
    // A plain switch identifier needs no mapping, so the answer is false.
    EXPECT_FALSE(SessionMgr::useKnownOidToFindSession(oid("00021000000000000001"), mapped));
    // The object exists already, so this creation returns it and only confirms that the key is in
    // the store.
    std::string key = b->CreateObject(26, wwn) ? "001a2000000000000009" : "";
    EXPECT_TRUE(mgr->SearchObject(key));
    // With session id 0 the object is still found, although it lives in b. The returned reference
    // is a temporary and ends with the statement.
    EXPECT_TRUE(mgr->FindObject(0, key));
    EXPECT_FALSE(b->IsSessionLocked());  // the references above are gone

    // The id is saved first because a may be deleted by the removal.
    unsigned long idA = a->GetSessionID();
    EXPECT_TRUE(mgr->RemoveSession(idA));
    SessionLock gone;
    EXPECT_EQ(nullptr, mgr->FindSession(idA, &gone));
}

TEST_F(RegistryTest, ListingAndCountingPerFabric) {
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    OID_t* list = nullptr;
    ASSERT_EQ(0, mgr->ListSessions(static_cast<OID_t*>(nullptr), &list));
    // An empty result is still an allocated array whose first entry has an empty identifier. That
    // entry marks the end, and the caller frees the array.
    EXPECT_EQ('\0', list[0].oid[0]);
    orvFreeObject(list);

    Session* a1 = open("1000000000000001");
    Session* a2 = open("1000000000000001");
    Session* b1 = open("1000000000000002");
    OID_t fabricA = oid(fabricText("1000000000000001"));
    ASSERT_EQ(0, mgr->ListSessions(&fabricA, &list));
    // Entries come in the order the sessions were opened, each with the session's own identifier
    // and id, not the fabric's.
    EXPECT_EQ(a1->GetSessionID(), list[0].sessionId);
    EXPECT_EQ(a2->GetSessionID(), list[1].sessionId);
    EXPECT_STREQ("00441000000000000001", list[0].oid);
    EXPECT_EQ('\0', list[2].oid[0]);
    orvFreeObject(list);
    EXPECT_EQ(-3, mgr->ListSessions(&fabricA, nullptr));

    std::vector<uint32_t> ids;
    // A null filter takes in all fabrics. The registry's own session 0 is not listed, so three
    // opened sessions give three ids.
    mgr->GetAllSessionIDs(ids, nullptr);
    EXPECT_EQ(3u, ids.size());

    // Counted per fabric, from a fabric (9) or a session (68) identifier.
    EXPECT_EQ(2, mgr->GetNumSessionsInFabric(&fabricA));
    OID_t sessionB = oid("00441000000000000002", static_cast<uint32_t>(b1->GetSessionID()));
    EXPECT_EQ(1, mgr->GetNumSessionsInFabric(&sessionB));
    // No session is open on this WWN, so the count is 0 and not an error code.
    OID_t upper = oid("0009100000000000000A");
    EXPECT_EQ(0, mgr->GetNumSessionsInFabric(&upper));
    EXPECT_EQ(3, mgr->GetNumSessionsInFabric(nullptr));
}

namespace {
// The fabric name as the switches would report it: here, the WWN of the
// session's fabric identifier.
bool fabricFromText(Session* s, unsigned char wwn[8]) {
    std::string t = s->GetFabricOIDText();
    // Type and WWN take 4 + 16 = 20 characters, so shorter text is rejected before any byte is
    // written.
    if (t.size() < 20) return false;
    // Byte i is read from the two digits at 4 + 2 * i: byte 0 from position 4, byte 7 from
    // positions 18 and 19.
    for (int i = 0; i < 8; ++i) wwn[i] = static_cast<unsigned char>(std::stoi(t.substr(4 + 2 * i, 2), nullptr, 16));
    return true;
}
}  // namespace

TEST_F(RegistryTest, TransactionsAcrossSessions) {
    SessionMgr::setFabricNameQuery(fabricFromText);
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    Session* a1 = open("1000000000000001");
    Session* a2 = open("1000000000000001");
    Session* b1 = open("1000000000000002");
    OID_t idA1 = oid("x", static_cast<uint32_t>(a1->GetSessionID()));
    EXPECT_FALSE(mgr->checkFabricZoningTransactionStatus(&idA1));
    b1->SetTransactionLock(1);
    EXPECT_FALSE(mgr->checkFabricZoningTransactionStatus(&idA1));  // another fabric
    // The session asked about holds no lock itself. The lock of a2 counts for it because both are
    // on the same fabric.
    a2->SetTransactionLock(1);
    EXPECT_TRUE(mgr->checkFabricZoningTransactionStatus(&idA1));
    // Zoning (1) and security (2) are separate bits, so a zoning lock does not show up as a
    // security transaction.
    EXPECT_FALSE(mgr->checkFabricSecurityTransactionStatus(&idA1));
    a1->SetTransactionLock(2);
    EXPECT_TRUE(mgr->checkFabricSecurityTransactionStatus(&idA1));  // its own
    OID_t none = oid("x", 12345);
    EXPECT_FALSE(mgr->checkTransactionStatus(1, &none));

    // The sessions holding lock 1 are a2 and b1; a1 holds only lock 2. One call clears one holder,
    // so b1 keeps its lock.
    EXPECT_TRUE(mgr->ClearTransaction(1));  // the lower id only
    EXPECT_FALSE(a2->IsTransactionLocked(1));
    EXPECT_TRUE(b1->IsTransactionLocked(1));
    EXPECT_FALSE(mgr->IsAnySessionDoingTheDownload());
    b1->DownloadBegan();
    EXPECT_TRUE(mgr->IsAnySessionDoingTheDownload());
    // Without the query, sessions without a connection handle answer false.
    SessionMgr::setFabricNameQuery(nullptr);
    EXPECT_FALSE(mgr->checkFabricZoningTransactionStatus(&idA1));
}

// Four threads look up and use a session while a fifth closes it. Over 20 rounds the close falls
// at different points between their lookups, and a session once found must stay usable.
TEST_F(RegistryTest, HandedOutSessionOutlivesAConcurrentClose) {
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    for (int round = 0; round < 20; ++round) {
        Session* s = open("1000000000000003");
        unsigned long id = s->GetSessionID();
        unsigned char wwn[8] = {1, 2, 3, 4, 5, 6, 7, static_cast<unsigned char>(round)};
        // Threads spin on this flag so that they start together and the close overlaps the
        // lookups.
        std::atomic<bool> go{false};
        std::vector<std::thread> users;
        for (int t = 0; t < 4; ++t)
            users.emplace_back([&] {
                while (!go.load()) std::this_thread::yield();
                for (int i = 0; i < 50; ++i) {
                    SessionLock guard;
                    Session* found = mgr->FindSession(id, &guard);
                    // Null means the close came first. The id will not come back, so the thread
                    // stops.
                    if (found == nullptr) break;
                    found->CreateObject(2, wwn);  // works on a live session
                    // A second lookup on the thread that already holds the guard must not block.
                    // It can come back empty, because the closer may have removed the id since the
                    // first lookup, hence the check below.
                    SessionRef ref = mgr->AcquireSession(id);
                    if (ref) ref->GetFabricOIDText();
                }
            });
        std::thread closer([&] {
            while (!go.load()) std::this_thread::yield();
            mgr->RemoveSession(id);
        });
        go.store(true);
        // The threads capture locals of this round by reference, so all must be joined before the
        // round ends.
        for (auto& t : users) t.join();
        closer.join();
        EXPECT_FALSE(mgr->AcquireSession(id));
    }
}

namespace {
int g_destroyedHandles = 0;
// Only counts, because the handles in these tests point at local variables and must not reach code
// that frees a connection.
void countDestroyed(_CONX_DESCRIPTOR*) { ++g_destroyedHandles; }
}  // namespace

// Every registry lookup hands back a held reference: an object found by
// identifier, by search or through its fabric's connection handle stays
// alive (and in its store) while the caller holds it, however another thread
// closes its session or removes objects meanwhile.
TEST_F(RegistryTest, LookupsHoldWhatTheyHandOut) {
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    Session* s = open("1000000000000007");
    unsigned long id = s->GetSessionID();
    unsigned char w[8] = {0x10, 0, 0, 0, 0, 0, 0, 7};
    s->CreateObject(2, w);
    std::string key = "00021000000000000007";
    sdd* fabric = s->CreateObject(9, w);
    std::string fabricKey;
    fabric->get("OID", fabricKey);
    // The session finds its fabric object, and through it the connection handle, by this text, so
    // it is taken from the object's own OID.
    s->SetFabricOIDText(fabricKey);
    int stand_in = 0;
    fabric->add("HDL", static_cast<void*>(&stand_in));
    // Has to be in place before the session closes, since closing passes the handle to the
    // destroyer.
    Session::setHandleDestroyer(countDestroyed);
    g_destroyedHandles = 0;

    {
        ObjectRef sw = mgr->FindObject(id, key);
        ASSERT_TRUE(sw);
        EXPECT_EQ(s, sw.session());
        // Another thread closes the session and removes the object: the
        // close returns, the removal waits for the reference.
        std::atomic<bool> removed{false};
        std::thread remover([&] {
            // Takes its own reference before the close, because afterwards the id no longer leads
            // to the session and DeleteObject could not be reached.
            SessionRef ref = mgr->AcquireSession(id);
            EXPECT_TRUE(mgr->RemoveSession(id));
            if (ref) ref->DeleteObject(key);
            removed.store(true);
        });
        // Gives the remover time to reach the blocking removal. On a slow machine the check below
        // still holds, since the removal cannot finish while sw is held.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        EXPECT_FALSE(removed.load());
        std::string text;
        EXPECT_TRUE(sw->get("OID", text));
        EXPECT_EQ(key, text);
        EXPECT_EQ(0, g_destroyedHandles);
        // Must come before the join: the remover waits for this reference, so joining first would
        // deadlock.
        sw.reset();
        remover.join();
        EXPECT_TRUE(removed.load());
    }
    // The session was deleted with the last reference, its handle with it.
    EXPECT_EQ(1, g_destroyedHandles);

    // A fabric's connection handle, held with its session.
    Session* t = open("1000000000000008");
    unsigned char w8[8] = {0x10, 0, 0, 0, 0, 0, 0, 8};
    sdd* fabric8 = t->CreateObject(9, w8);
    fabric8->get("OID", fabricKey);
    t->SetFabricOIDText(fabricKey);
    fabric8->add("HDL", static_cast<void*>(&stand_in));
    // Carries no session id, so the handler has to find the session from the fabric identifier.
    OID_t fabricOid = oid(fabricKey);
    {
        ConxHandleRef handle;
        ASSERT_EQ(0, EventManager::FabricHandler::getConxHandle(fabricOid, handle));
        EXPECT_EQ(reinterpret_cast<_CONX_DESCRIPTOR*>(&stand_in), handle.get());
        EXPECT_FALSE(t->IsSessionLocked());  // held by reference, not by lock
        // The close succeeds at once, but destroying the handle waits for the reference: the count
        // stays 1 here and becomes 2 when the block ends.
        EXPECT_TRUE(mgr->RemoveSession(t->GetSessionID()));
        EXPECT_EQ(1, g_destroyedHandles);  // still alive in the caller's hands
    }
    EXPECT_EQ(2, g_destroyedHandles);
    ConxHandleRef none;
    // With the session closed, the fabric is unknown and the call returns -5.
    EXPECT_EQ(-5, EventManager::FabricHandler::getConxHandle(fabricOid, none));
    Session::setHandleDestroyer(nullptr);
}

TEST_F(RegistryTest, ObjectStore) {
    Session* s = open("1000000000000004");
    unsigned char w[8] = {0x10, 0, 0, 0, 0, 0, 0, 4};
    sdd* sw = s->CreateObject(2, w);
    // Creating the same type and WWN again returns the existing object, so callers need not look
    // it up first.
    EXPECT_EQ(sw, s->CreateObject(2, w));
    EXPECT_TRUE(sw->exists("WWN"));
    std::string oidText;
    ASSERT_TRUE(sw->get("OID", oidText));
    EXPECT_EQ("00021000000000000004", oidText);
    // Whether an object gets a WWN attribute depends on its type, even when a WWN is passed: types
    // 2 and 38 have one, 10 and 51 do not.
    EXPECT_FALSE(s->CreateObject(10, w)->exists("WWN"));  // a zone
    EXPECT_TRUE(s->CreateObject(38, w, 1)->exists("WWN"));
    EXPECT_FALSE(s->CreateObject(51, w, 1)->exists("WWN"));
    std::string name = "MyZone";
    sdd* named = s->CreateObject(10, name);
    // Named objects are keyed by the name itself, and case matters.
    EXPECT_EQ(named, s->FindObject("MyZone"));
    EXPECT_EQ(nullptr, s->FindObject("myzone"));

    // fabric <- switch <- port; a second switch below the first stops a walk.
    sdd* fabric = s->CreateObject(9, w);
    sdd* port = s->CreateObject(3, w, 7);
    unsigned char w2[8] = {0x10, 0, 0, 0, 0, 0, 0, 5};
    sdd* sw2 = s->CreateObject(2, w2);
    sdd* port2 = s->CreateObject(3, w2, 1);
    std::string fabricKey, swKey, sw2Key;
    fabric->get("OID", fabricKey);
    sw->get("OID", swKey);
    sw2->get("OID", sw2Key);
    // Parents are linked by identifier text, not by pointer, so a walk looks up each parent in the
    // store.
    sw->addSet("setParent", fabricKey);
    port->addSet("setParent", swKey);
    sw2->addSet("setParent", swKey);
    port2->addSet("setParent", sw2Key);
    // The walk goes port, switch, fabric. An object that is a fabric, or that has no parent, is
    // its own answer, as the next two checks show.
    EXPECT_EQ(fabric, s->getFabricParent(port));
    EXPECT_EQ(fabric, s->getFabricParent(fabric));
    EXPECT_EQ(named, s->getFabricParent(named));
    EXPECT_EQ(sw, s->getParentByType(port, 2));

    // The flag decides whether a missing key is a failure: false tolerates it, true reports it.
    EXPECT_TRUE(s->RemoveObjects("nothing-here", false));
    EXPECT_FALSE(s->RemoveObjects("nothing-here", true));
    size_t before = s->ObjectCount();
    EXPECT_TRUE(s->RemoveObjects(swKey, true));
    EXPECT_EQ(nullptr, s->FindObject(swKey));
    // Stays empty, as only its address is needed as a handle value below.
    std::string portKey;
    EXPECT_EQ(before - 2, s->ObjectCount());  // the switch and its port
    EXPECT_NE(nullptr, s->FindObject(sw2Key));  // stopped at a switch of its own
    s->SetFabricOIDText(fabricKey);
    EXPECT_EQ(fabric, s->FindFabricObject());
    fabric->add("HDL", static_cast<void*>(&portKey));
    EXPECT_EQ(reinterpret_cast<_CONX_DESCRIPTOR*>(&portKey), s->GetConxHandle());
    fabric->add("HDL", static_cast<void*>(nullptr));  // a stand-in, not a handle to destroy
}

TEST_F(RegistryTest, RegistryLockIsReentrantAndVisible) {
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    EXPECT_FALSE(mgr->IsSessionMgrLocked());
    mgr->LockSessionMgr();
    // The lock counts its holds: after two locks the first unlock leaves it held, and only the
    // second frees it.
    mgr->LockSessionMgr();
    EXPECT_TRUE(mgr->IsSessionMgrLocked());
    Session* s = open("1000000000000005");  // registry operations from the holder
    EXPECT_EQ(s, mgr->AcquireSession(s->GetSessionID()).get());
    mgr->UnlockSessionMgr();
    EXPECT_TRUE(mgr->IsSessionMgrLocked());
    mgr->UnlockSessionMgr();
    EXPECT_FALSE(mgr->IsSessionMgrLocked());
}

TEST_F(RegistryTest, SessionRecordAndErrorRecord) {
    Session* s = open("1000000000000006");
    s->SetProxySwitchOIDText("00021000000000000066");
    OID_t own;
    s->GetSessionOID(&own);
    ObjTypeGeneric* rec = nullptr;
    // Without a connection handle the session counts as closed.
    try {
        // BuildObject reports a closed session by throwing and leaves rec null, while
        // GetSessionObject below returns the same code and adds an error record instead.
        s->BuildObject(own, &rec);
        FAIL();
    } catch (APIException const& e) {
        EXPECT_EQ(-222, e.getCode());
    }
    EXPECT_EQ(nullptr, rec);
    std::vector<ObjTypeGeneric*> records;
    EXPECT_EQ(-222, s->GetSessionObject(records));
    ASSERT_EQ(1u, records.size());
    // Records are passed under a generic type, and objType tells which struct is behind it. For
    // errors it is 0xFF00, matching the ff00 prefix of the identifier.
    auto* err = reinterpret_cast<ObjTypeError*>(records[0]);
    EXPECT_EQ(0xFF00, err->objType);
    EXPECT_EQ(0, std::strncmp(err->oid.oid, "ff00", 4));
    EXPECT_STREQ("00441000000000000006", err->failedObject.oid);
    EXPECT_EQ(s->GetSessionID(), err->failedObject.sessionId);
    EXPECT_EQ(-222, err->errorCode);
    EXPECT_EQ(0, orvFreeObject(err));

    // With a handle on the fabric object the record is built (the retry
    // settings read from a stand-in for the primary connection).
    Session::setRetrySettingsQuery([](Session*, uint32_t* c, uint32_t* i) {
        *c = 3;
        *i = 10;
        return true;
    });
    unsigned char w[8] = {0x10, 0, 0, 0, 0, 0, 0, 6};
    // Shares the WWN of the session's fabric text, so the session recognises it as its fabric. The
    // handle added to it is what makes the next BuildObject succeed.
    sdd* fabric = s->CreateObject(9, w);
    int handle = 0;
    fabric->add("HDL", static_cast<void*>(&handle));
    s->SetAccessPermission(3);
    ASSERT_EQ(0, s->BuildObject(own, &rec));
    auto* sess = reinterpret_cast<ObjTypeSession*>(rec);
    EXPECT_EQ(68, sess->objType);
    EXPECT_STREQ("00441000000000000006", sess->oid.oid);
    EXPECT_STREQ("00091000000000000006", sess->fabric.oid);
    EXPECT_EQ(s->GetSessionID(), sess->fabric.sessionId);
    EXPECT_EQ(3, sess->accessPermission);
    EXPECT_EQ(3u, sess->retryCount);
    EXPECT_EQ(10u, sess->retryInterval);
    EXPECT_STREQ("00021000000000000066", sess->pProxySwitches[0].oid);
    // The proxy list ends with an empty identifier, like the session list.
    EXPECT_EQ('\0', sess->pProxySwitches[1].oid[0]);
    EXPECT_EQ(0, orvFreeObject(rec));
    Session::setRetrySettingsQuery(nullptr);
    fabric->add("HDL", static_cast<void*>(nullptr));  // a stand-in, not a handle to destroy
    // Without a client session the probes report no connection.
    EXPECT_TRUE(s->ConnectionLost());
    EXPECT_FALSE(s->AttemptReconnect());
    EXPECT_FALSE(s->RestartEventing());
    EXPECT_EQ(nullptr, s->getClientSession());
}

#include "zelt/session/OrvApiUtil.h"
#include "foundation/SanElement.h"

// The handle is reached in steps: object, version element, session, fabric object, HDL. A missing
// object or element gives -3 and an element without a session -222.
TEST_F(RegistryTest, ConnectionHandleOfAnObject) {
    Session* s = open("1000000000000008");
    unsigned char w[8] = {0x10, 0, 0, 0, 0, 0, 0, 8};
    sdd* sw = s->CreateObject(2, w);
    // Starts non-null, so the null seen later must have been written by the call.
    void* handle = &handle;
    EXPECT_EQ(-3, GetCnxHdl(sw, &handle));  // no version element
    EXPECT_EQ(-3, GetCnxHdl(nullptr, &handle));
    auto* element = new SanElement();
    sw->setVerObj(element);  // the container owns it
    EXPECT_EQ(-222, GetCnxHdl(sw, &handle));
    element->SetSession(s);
    EXPECT_EQ(0, GetCnxHdl(sw, &handle));
    // Success can still deliver a null handle, so callers have to check both the code and the
    // pointer.
    EXPECT_EQ(nullptr, handle);  // the session has no fabric object
    int h = 0;
    sdd* fabric = s->CreateObject(9, w);
    fabric->add("HDL", static_cast<void*>(&h));
    EXPECT_EQ(0, GetCnxHdl(sw, &handle));
    EXPECT_EQ(&h, handle);
    fabric->add("HDL", static_cast<void*>(nullptr));  // a stand-in, not a handle to destroy
}

namespace {
std::vector<_CONX_DESCRIPTOR*> g_destroyed;
void recordDestroyed(_CONX_DESCRIPTOR* h) { g_destroyed.push_back(h); }
}  // namespace

TEST_F(RegistryTest, ClosingASessionDestroysItsConnectionHandle) {
    Session::setHandleDestroyer(recordDestroyed);
    Session* s = open("1000000000000009");
    unsigned char w[8] = {0x10, 0, 0, 0, 0, 0, 0, 9};
    int h = 0;
    s->CreateObject(9, w)->add("HDL", static_cast<void*>(&h));
    // Must match the identifier of the type 9 object above, as the close finds the handle through
    // it.
    s->SetFabricOIDText("00091000000000000009");
    g_destroyed.clear();
    SessionMgr::GetSessionMgr()->RemoveSession(s->GetSessionID());
    ASSERT_EQ(1u, g_destroyed.size());
    EXPECT_EQ(reinterpret_cast<_CONX_DESCRIPTOR*>(&h), g_destroyed[0]);
    Session::setHandleDestroyer(nullptr);
}

TEST_F(RegistryTest, CreateObjectThroughTheRegistryReachesTheSessionOfTheId) {
    Session* s = open("1000000000000006");
    SessionMgr* mgr = SessionMgr::GetSessionMgr();
    unsigned long id = s->GetSessionID();
    unsigned char w[8] = {0x10, 0, 0, 0, 0, 0, 0, 6};
    unsigned char w2[8] = {0x10, 0, 0, 0, 0, 0, 0, 7};
    std::string name = "RegistryZone";
    // An ObjID carries its session id, so the registry can pick the session from it without a
    // separate argument.
    ObjID fabricId(static_cast<uint32_t>(id), 9, WWNAddress(w));

    // Each form is the session's own creation of the same arguments, handed
    // back with the session held.
    ObjectRef sw = mgr->CreateObject(id, 2, w);
    ASSERT_TRUE(sw);
    EXPECT_EQ(s, sw.session());
    // The reference holds the session's mutex on this thread. The mutex is re-entrant, so the
    // direct creation below does not block.
    EXPECT_TRUE(s->GetSessionMutex().heldByCaller());
    EXPECT_EQ(sw.get(), s->CreateObject(2, w));
    sw.reset();
    EXPECT_FALSE(s->GetSessionMutex().heldByCaller()) << "the reference's lock goes with it";
    EXPECT_EQ(s->CreateObject(3, w, 4), mgr->CreateObject(id, 3, w, 4).get());
    EXPECT_EQ(s->CreateObject(64, w, 1, w2, 2), mgr->CreateObject(id, 64, w, 1, w2, 2).get());
    EXPECT_EQ(s->FindObject("RegistryZone"), nullptr);
    // The reference ends with this statement. The bare pointer stays usable only because the
    // session remains registered and nobody removes the object.
    sdd* zone = mgr->CreateObject(id, 10, name).get();
    EXPECT_EQ(zone, s->FindObject("RegistryZone"));
    sdd* fabric = mgr->CreateObject(fabricId).get();
    ASSERT_NE(nullptr, fabric);
    EXPECT_EQ(fabric, s->FindObject(fabricId));
    EXPECT_EQ(fabric, mgr->CreateObject(id, fabricId).get());

    // No session of that id: nothing is created anywhere.
    EXPECT_FALSE(mgr->CreateObject(0, 2, w));
    EXPECT_FALSE(mgr->CreateObject(id + 1000, 2, w2));
    EXPECT_FALSE(mgr->CreateObject(ObjID(static_cast<uint32_t>(id) + 1000, 9, WWNAddress(w2))));
    // Looks in the open session, to show that a failed creation did not fall back to it.
    EXPECT_EQ(nullptr, s->FindObject(ObjID(static_cast<uint32_t>(id), 2, WWNAddress(w2))));
}

TEST(FabricCounterTest, NumbersAnObjectOnceAndKeepsAnExistingNumber) {
    sdd first, second, numbered;
    // The counter is shared by the whole program, so the checks are relative to its value here.
    uint32_t const before = FabricCounter::INT_FAB_COUNTER.load();
    FabricCounter::initializeFabricCounter(&first);
    FabricCounter::initializeFabricCounter(&first);  // already numbered
    FabricCounter::initializeFabricCounter(&second);
    numbered.add("FabricCounter", static_cast<uint32_t>(77));
    FabricCounter::initializeFabricCounter(&numbered);
    FabricCounter::initializeFabricCounter(nullptr);
    uint32_t a = 0, b = 0, c = 0;
    ASSERT_TRUE(first.get("FabricCounter", &a));
    ASSERT_TRUE(second.get("FabricCounter", &b));
    ASSERT_TRUE(numbered.get("FabricCounter", &c));
    EXPECT_EQ(before + 1, a);
    EXPECT_EQ(before + 2, b);
    EXPECT_EQ(77u, c);
    // Five calls moved the counter by two: the repeated object, the one preset to 77 and the null
    // pointer used no number.
    EXPECT_EQ(before + 2, FabricCounter::INT_FAB_COUNTER.load());
}
