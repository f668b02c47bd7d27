// The zoning engine's calls against a slow switch: each holds the session's
// zoning-state lock for its whole run and gives the session's lock up while the
// switch answers. Another call on the same session (its own record, another
// object's record) answers meanwhile; a second zoning call on the session
// waits until the first has ended, and both edits land in the session's
// tree, name maps and transaction log. The clean-up after a lost
// connection or another party's abort (a zone event) never waits for a
// zoning call: it runs when the call ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/CallWindow.h"
#include "foundation/sdd.h"
#include "support/oid_text.h"
#include "support/test_wait.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "tests/zelt/zoning/zoning_fixture.h"
#include "zelt/session/ZoningLock.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:c5:00
user admin password 4
switch .1 10:00:00:05:1e:00:c5:01
firmware v4.1.2
domain 1
port 0 20:00:00:05:1e:00:c5:10 type=F
port 1 20:01:00:05:1e:00:c5:10 type=F
device 0 21:00:00:e0:8b:00:c5:01 20:00:00:e0:8b:00:c5:01 type=1 fcid=0x010000
device 1 22:00:00:20:37:00:c5:02 20:00:00:20:37:00:c5:02 type=1 fcid=0x010100
zone zold 1,0 1,1
cfg cfgold zold
effective cfgold
switch .2 10:00:00:05:1e:00:c5:02
firmware v4.1.2
domain 2
)";

const int DELAY_MS = 2000;

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Zoning procedures of a 4.1 proxy.
enum Proc : uint32_t {
    REMOVE = 12,
    DELETE = 13,
    EXISTS = 14,
    TYPE = 20,
    TRANS_START = 23,
    TRANS_COMMIT = 24,
    CREATE = 30,
    ADD = 31,
    DUMP = 37,
};

constexpr uint32_t TAG_ZONE_MEMBERS = 0x800B0A06;

// The list is read by reference: the call that fills it, an argument beside
// it, may be evaluated after a copy of it would be taken.
int freeList(int rc, ObjTypeGeneric** const& out) {
    if (out != nullptr) {
        for (ObjTypeGeneric** r = out; *r != nullptr; ++r) orvFreeObject(*r);
        orvFreeObject(out);
    }
    return rc;
}

class ZoningUnlocked : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }

    void SetUp() override {
        ObjectModelSimBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOk(0));
        sdd* f = session->FindFabricObject();
        ASSERT_NE(nullptr, f);
        f->get("OID", fabricOid);
        capsOid = "0015" + fabricOid.substr(4);
        fzdbOid = "0018" + fabricOid.substr(4);
        ASSERT_NE(nullptr, object(capsOid));
    }
    void TearDown() override {
        sim.command("clear " + addr(0));
        ObjectModelSimBase::TearDown();
    }

    // ---- what the session holds ----
    ZoningUtil util() { return ZoningUtil(session.get()); }
    size_t steps() {
        auto* t = util().getTransactionTable();
        return t == nullptr ? 0 : t->size();
    }
    bool named(std::string const& name) {
        auto* m = util().getNameMap(ZoningKeys::FZDB);
        return m != nullptr && m->count(name) == 1;
    }
    std::vector<std::string> vec(std::string const& oid, char const* name) {
        std::vector<std::string> out;
        sdd* o = object(oid);
        sdd::VecIterator at = 0;
        std::string e;
        if (o != nullptr && o->getIteratorStart(name, &at))
            while (o->vecNext(name, e, &at)) out.push_back(e);
        return out;
    }
    size_t requests(uint32_t proc) { return sim.journalOf(addr(0), proc).size(); }

    // ---- the calls, through the exported functions ----
    int zone(char const* name, std::vector<std::string> const& members, std::string* oid = nullptr) {
        std::vector<OID_t> list(members.size() + 1);
        std::memset(list.data(), 0, list.size() * sizeof(OID_t));
        for (size_t i = 0; i < members.size(); ++i) list[i] = orvtest::oidOf(members[i], sid());
        ObjTypeZone r{};
        r.objType = 10;
        r.ZoneName = const_cast<char*>(name);
        r.ZoneType = 1;
        r.Member = list.data();
        OID_t parent = orvtest::oidOf(fabricOid, sid());
        OID_t made{};
        int rc = CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&r), &made);
        if (oid != nullptr) *oid = rc == 0 ? orvtest::text(made) : std::string();
        return rc;
    }
    int member(std::string const& target, std::string* oid) {
        ObjTypeZoneMember r{};
        r.objType = 22;
        std::strncpy(r.ZoneMemberTarget.oid, target.c_str(), sizeof r.ZoneMemberTarget.oid - 1);
        OID_t parent = orvtest::oidOf(fabricOid, sid());
        OID_t made{};
        int rc = CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&r), &made);
        *oid = rc == 0 ? orvtest::text(made) : std::string();
        return rc;
    }
    int remove(std::string const& oid) {
        std::vector<OID_t> list{orvtest::oidOf(oid, sid()), orvtest::oidOf("")};
        return DeleteObjects(list.data());
    }
    int members(bool add, std::string const& zoneOid, std::string const& memberOid) {
        OID_t id = orvtest::oidOf(zoneOid, sid());
        std::vector<OID_t> list{orvtest::oidOf(memberOid, sid()), orvtest::oidOf("")};
        return add ? AddSetMember(&id, TAG_ZONE_MEMBERS, list.data())
                   : RemoveSetMember(&id, TAG_ZONE_MEMBERS, list.data());
    }
    int record(std::string const& oid) {
        OID_t id = orvtest::oidOf(oid, sid());
        ObjTypeGeneric* r = nullptr;
        int rc = GetSingleObject(&id, &r);
        if (r != nullptr) orvFreeObject(r);
        return rc;
    }
    int listing(unsigned short type) {
        OID_t parent = orvtest::oidOf(fabricOid, sid());
        ObjTypeGeneric** out = nullptr;
        return freeList(GetObjectsByType(&parent, type, &out), out);
    }
    int nameExists(char const* name) {
        OID_t db = orvtest::oidOf(fzdbOid, sid());
        OID_t found{};
        return ZoningObjectNameExists(&db, const_cast<char*>(name), &found);
    }

    // A call that needs the session's lock and nothing of the switch: the
    // record of a port the session does not hold (the lock taken, nothing
    // found).
    int missingPort() { return record("001a9999999999999999"); }

    // The zoning call on another thread holds the zoning state; the switch
    // records a request once it has answered it, so the request it delays
    // is taken to have been sent a moment later (the other requests of the
    // call are answered at once).
    bool inTheSlowCall() {
        bool started = orvtest::eventually([&] { return session->zoningMutex().isLocked(); });
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        return started;
    }

    // The switch answers the procedure late (once); the call runs on a
    // thread. Once the request has reached the switch, the session's lock
    // must be free and the other call must answer while the slow one still
    // waits; the slow one then ends with its code.
    void slowCallLeavesTheSessionFree(uint32_t proc, std::function<int()> const& slow, int expected,
                                      std::function<int()> const& other, int otherExpected) {
        sim.clearJournal(addr(0));
        ASSERT_EQ("ok", sim.command("fault " + addr(0) + " delay " + std::to_string(DELAY_MS) + " proc " +
                                    std::to_string(proc) + " times 1")
                            .substr(0, 2));
        std::atomic<bool> done{false};
        int rc = 1;
        auto start = Clock::now();
        std::thread t([&] {
            rc = slow();
            done = true;
        });
        bool const asked = inTheSlowCall();
        bool const locked = session->GetSessionMutex().isLocked();
        bool const zoningHeld = session->zoningMutex().isLocked();
        int const otherRc = other();
        bool const slowStillWaiting = !done.load();
        t.join();
        long long const slowMs = msSince(start);
        sim.command("clear " + addr(0));
        EXPECT_TRUE(asked) << "the zoning call did not start";
        EXPECT_EQ(1u, requests(proc)) << "procedure " << proc << " was not asked";
        EXPECT_FALSE(locked) << "the session was locked while its switch answered";
        EXPECT_TRUE(zoningHeld) << "the zoning state was not held while its switch answered";
        EXPECT_TRUE(slowStillWaiting) << "the other call waited for the slow one";
        EXPECT_EQ(otherExpected, otherRc);
        EXPECT_GE(slowMs, DELAY_MS - 100) << "the switch's delay did not reach the call";
        EXPECT_EQ(expected, rc);
    }

    // The first call runs on a thread while the switch answers its
    // procedure late; the second, started once the first's request reached
    // the switch, must not reach the switch before the first has ended.
    void secondZoningCallWaits(uint32_t proc, std::function<int()> const& first, int firstExpected,
                               uint32_t secondProc, std::function<int()> const& second, int secondExpected) {
        sim.clearJournal(addr(0));
        ASSERT_EQ("ok", sim.command("fault " + addr(0) + " delay " + std::to_string(DELAY_MS) + " proc " +
                                    std::to_string(proc) + " times 1")
                            .substr(0, 2));
        std::atomic<bool> firstDone{false};
        std::atomic<bool> secondDone{false};
        int rc1 = 1, rc2 = 1;
        std::thread t1([&] {
            rc1 = first();
            firstDone = true;
        });
        if (!inTheSlowCall()) {
            t1.join();
            FAIL() << "the first zoning call did not start";
        }
        size_t const secondBefore = requests(secondProc);
        std::thread t2([&] {
            rc2 = second();
            secondDone = true;
        });
        // While the first waits, the second reaches nothing of the switch.
        std::this_thread::sleep_for(std::chrono::milliseconds(DELAY_MS / 3));
        bool const secondWaited = !secondDone.load() && requests(secondProc) == secondBefore;
        bool const firstStillWaiting = !firstDone.load();
        t1.join();
        t2.join();
        sim.command("clear " + addr(0));
        EXPECT_TRUE(firstStillWaiting);
        EXPECT_TRUE(secondWaited) << "the second zoning call ran while the first waited";
        EXPECT_EQ(firstExpected, rc1);
        EXPECT_EQ(secondExpected, rc2);
    }

    void openTransaction() { ASSERT_EQ(0, zoningfix::openTransaction(session.get())); }

    std::string fabricOid, capsOid, fzdbOid;
};

const std::string kHostNPort = "001a210000e08b00c501";
const std::string kPortRef = "f0000101000000000000";       // domain 1, port 1
const std::string kOtherPortRef = "f0000201000000000000";  // domain 2, port 1

// ---- another call goes on while a zoning call waits -----------------------------

TEST_F(ZoningUnlocked, ZoningEditsGiveTheSessionUpWhileTheSwitchAnswers) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    std::string m1, m2, m3, za, zb;
    ASSERT_EQ(0, member(kHostNPort, &m1));
    ASSERT_EQ(0, member(kPortRef, &m2));
    ASSERT_EQ(0, member(kOtherPortRef, &m3));
    ASSERT_EQ(0, zone("zb", {m3}, &zb));
    auto own = [&] { return missingPort(); };
    {
        SCOPED_TRACE("create");
        slowCallLeavesTheSessionFree(CREATE, [&] { return zone("za", {m1}, &za); }, 0, own, -21);
        EXPECT_TRUE(named("za"));
    }
    {
        SCOPED_TRACE("add a member");
        slowCallLeavesTheSessionFree(ADD, [&] { return members(true, za, m2); }, 0, own, -21);
        EXPECT_EQ((std::vector<std::string>{m1, m2}), vec(za, "setMember"));
    }
    {
        SCOPED_TRACE("remove a member");
        slowCallLeavesTheSessionFree(REMOVE, [&] { return members(false, za, m2); }, 0, own, -21);
        EXPECT_EQ((std::vector<std::string>{m1}), vec(za, "setMember"));
    }
    {
        SCOPED_TRACE("delete");
        slowCallLeavesTheSessionFree(DELETE, [&] { return remove(zb); }, 0, own, -21);
        EXPECT_FALSE(named("zb"));
    }
    {
        SCOPED_TRACE("commit");
        slowCallLeavesTheSessionFree(TRANS_COMMIT, [&] { return zoningfix::commitTransaction(session.get()); }, 0,
                                     own, -21);
        EXPECT_EQ(0, zoningfix::flagOf(object(capsOid), "ZoneTransactionActive"));
        EXPECT_EQ(0u, steps());
    }
    {
        SCOPED_TRACE("transaction start");
        slowCallLeavesTheSessionFree(TRANS_START, [&] { return zoningfix::openTransaction(session.get()); }, 0, own,
                                     -21);
        EXPECT_EQ(1, zoningfix::flagOf(object(capsOid), "ZoneTransactionActive"));
    }
}

TEST_F(ZoningUnlocked, ZoningReadsGiveTheSessionUpWhileTheSwitchAnswers) {
    auto own = [&] { return missingPort(); };
    ASSERT_EQ(0, listing(ORV_OBJTYPE_ZONE));
    std::string zold = (*util().getNameMap(ZoningKeys::FZDB))["zold"];
    ASSERT_FALSE(zold.empty());
    {
        SCOPED_TRACE("zones by type");
        slowCallLeavesTheSessionFree(DUMP, [&] { return listing(ORV_OBJTYPE_ZONE); }, 0, own, -21);
    }
    {
        SCOPED_TRACE("one zone's record");
        slowCallLeavesTheSessionFree(TYPE, [&] { return record(zold); }, 0, own, -21);
    }
    {
        SCOPED_TRACE("the full zone database's record");
        slowCallLeavesTheSessionFree(DUMP, [&] { return record(fzdbOid); }, 0, own, -21);
    }
    {
        SCOPED_TRACE("a name looked up");
        slowCallLeavesTheSessionFree(EXISTS, [&] { return nameExists("zold"); }, 1, own, -21);
    }
}

// ---- two zoning calls of one session run one after the other --------------------

TEST_F(ZoningUnlocked, TwoZoningCallsOfOneSessionRunOneAfterTheOther) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    std::string m1, m2, m3;
    ASSERT_EQ(0, member(kHostNPort, &m1));
    ASSERT_EQ(0, member(kPortRef, &m2));
    ASSERT_EQ(0, member(kOtherPortRef, &m3));
    size_t const before = steps();
    std::string za, zb;
    {
        SCOPED_TRACE("two creations");
        secondZoningCallWaits(CREATE, [&] { return zone("za", {m1}, &za); }, 0, CREATE,
                              [&] { return zone("zb", {m2}, &zb); }, 0);
        EXPECT_TRUE(named("za"));
        EXPECT_TRUE(named("zb"));
    }
    size_t const afterCreates = steps();
    EXPECT_GT(afterCreates, before);
    {
        SCOPED_TRACE("a member added while a zone is deleted");
        secondZoningCallWaits(DELETE, [&] { return remove(zb); }, 0, ADD, [&] { return members(true, za, m3); }, 0);
        EXPECT_FALSE(named("zb"));
        EXPECT_EQ((std::vector<std::string>{m1, m3}), vec(za, "setMember"));
    }
    {
        SCOPED_TRACE("a listing while a member is removed");
        secondZoningCallWaits(REMOVE, [&] { return members(false, za, m3); }, 0, DUMP,
                              [&] { return listing(ORV_OBJTYPE_ZONE); }, 0);
        EXPECT_EQ((std::vector<std::string>{m1}), vec(za, "setMember"));
    }
    EXPECT_GT(steps(), afterCreates);
    // The log holds every edit's steps: the abandon takes the session back
    // to where the transaction began.
    ASSERT_EQ(0, zoningfix::abandonTransaction(session.get()));
    EXPECT_FALSE(named("za"));
    EXPECT_FALSE(named("zb"));
    EXPECT_EQ(0u, steps());
    EXPECT_EQ(0, zoningfix::flagOf(object(capsOid), "ZoneTransactionActive"));
}

// A zoning listing reached by a caller that already holds the session's
// lock (as a matrix write asking the zones in effect does) while a zoning
// creation waits on the switch: it gives the session's lock up while it
// waits for the zoning state, so the creation can end (it takes the
// session's lock back after its call), and then lists the new zone.
TEST_F(ZoningUnlocked, AListingUnderTheSessionsLockWaitsForTheZoningStateWithTheLockGivenUp) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    std::string m1, za;
    ASSERT_EQ(0, member(kHostNPort, &m1));
    std::vector<std::string> listed;
    auto underTheLock = [&] {
        session->LockSession();
        int rc;
        {
            callwindow::Allow unlockedCalls;
            std::vector<ObjTypeGeneric*> records;
            rc = util().getZoningObjectsByType(ORV_OBJTYPE_ZONE, records);
            for (ObjTypeGeneric* r : records) {
                listed.push_back(reinterpret_cast<ObjTypeZone*>(r)->ZoneName);
                orvFreeObject(r);
            }
        }
        bool const held = session->GetSessionMutex().heldByCaller();
        session->UnlockSession();
        return held ? rc : -1;
    };
    ASSERT_EQ("ok", sim.command("fault " + addr(0) + " delay " + std::to_string(DELAY_MS) + " proc 30 times 1")
                        .substr(0, 2));
    std::atomic<bool> created{false}, listedDone{false};
    int createRc = 1, listRc = 1;
    std::thread creator([&] {
        createRc = zone("za", {m1}, &za);
        created = true;
    });
    bool const started = inTheSlowCall();
    std::thread lister([&] {
        listRc = underTheLock();
        listedDone = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    // The listing waits for the zoning state, with the session's lock free.
    bool const waiting = !listedDone.load() && !created.load();
    bool const locked = session->GetSessionMutex().isLocked();
    bool const ended = orvtest::eventually([&] { return listedDone.load(); }, 4 * DELAY_MS);
    creator.join();
    lister.join();
    EXPECT_TRUE(started);
    EXPECT_TRUE(waiting);
    EXPECT_FALSE(locked) << "the listing kept the session's lock while it waited";
    EXPECT_TRUE(ended);
    EXPECT_EQ(0, createRc);
    EXPECT_EQ(0, listRc);
    EXPECT_NE(listed.end(), std::find(listed.begin(), listed.end(), std::string("za")));
}

// A session closed while a zoning creation waits on the switch: the close
// does not wait for it, and the creation answers -222 and hands out no
// identifier.
TEST_F(ZoningUnlocked, ASessionClosedDuringAZoningEditEndsItWithInvalidSession) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    std::string m1, za = "unset";
    ASSERT_EQ(0, member(kHostNPort, &m1));
    OID_t closing = sessionOid;
    auto close = [&] { return OrvAPI_CloseSession(&closing); };
    slowCallLeavesTheSessionFree(CREATE, [&] { return zone("za", {m1}, &za); }, -222, close, 0);
    EXPECT_TRUE(za.empty());
    EXPECT_TRUE(session->IsClosed());
}

// ---- a connection lost while a zoning call runs -----------------------------------

// The zoning call's own switch call finds the connection closed: the loss is
// announced on that thread while it holds the zoning state; the clean-up of
// the transaction (which the switch no longer has) runs once the call has
// ended.
TEST_F(ZoningUnlocked, ALostConnectionIsCleanedUpWhenTheZoningCallEnds) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    std::string m1, za;
    ASSERT_EQ(0, member(kHostNPort, &m1));
    ASSERT_GT(session->GetTransactionLock(), 0);
    // One retry on the session's connection: the failed call announces the
    // loss and reconnects.
    OID_t fabric[2] = {orvtest::oidOf(fabricOid, sid()), orvtest::oidOf("")};
    ASSERT_EQ(0, AddAttributes(fabric, 0x60ef5, reinterpret_cast<void*>(1)));
    sim.command("fault " + addr(0) + " drop proc 30 times 1");
    zone("za", {m1}, &za);
    EXPECT_FALSE(session->zoningMutex().isLocked());
    EXPECT_EQ(0, session->GetTransactionLock());
    EXPECT_EQ(0, zoningfix::flagOf(object(capsOid), "ZoneTransactionActive"));
    EXPECT_EQ(0u, steps());
    EXPECT_FALSE(named("za"));
}

// Another party aborts the fabric's transaction while a zoning creation
// waits on the switch: the zone event's delivery does not wait for the
// creation; the session's clean-up runs as the creation's hold ends, after
// its edit (which it takes back), and the creation, overtaken by the abort,
// answers -226.
TEST_F(ZoningUnlocked, AZoneEventDuringAZoningCallIsCleanedUpWhenItEnds) {
    ASSERT_NO_FATAL_FAILURE(openTransaction());
    std::string m1, za;
    ASSERT_EQ(0, member(kHostNPort, &m1));
    auto report = [&] {
        if (sim.command("zone-abort " + addr(0)).compare(0, 12, "ok aborted=1") != 0) return 1;
        API_eventInfoType event{};
        event.eventType = 162;
        for (int i = 0; i < 8; ++i)
            event.reporterWwn[i] = static_cast<unsigned char>(std::stoul(fabricOid.substr(4 + 2 * i, 2), nullptr, 16));
        event.zoneKind = 3;
        event.zoneSubkind = 0;
        auto start = Clock::now();
        ZoningUtil::zoneEventCallBack(&event);
        bool const atOnce = msSince(start) < DELAY_MS / 2;
        bool const stillOpen = zoningfix::flagOf(object(capsOid), "ZoneTransactionActive") == 1;
        return atOnce && stillOpen ? 0 : 1;
    };
    slowCallLeavesTheSessionFree(CREATE, [&] { return zone("za", {m1}, &za); }, -226, report, 0);
    EXPECT_FALSE(session->zoningMutex().cleanupMarked());
    EXPECT_EQ(0, zoningfix::flagOf(object(capsOid), "ZoneTransactionActive"));
    EXPECT_EQ(0, session->GetTransactionLock());
    EXPECT_EQ(0u, steps());
    EXPECT_FALSE(named("za"));
}

}  // namespace
