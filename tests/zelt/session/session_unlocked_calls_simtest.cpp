// Switch calls made while a session's lock is held give it up for as long as
// the switch takes: record builds (one record, the records of a type, the
// whole fabric), the synchronisation and the threshold-monitoring writes
// (the objects that take their own writes: tests/zelt/access). While the
// switch takes its time the session's lock is free and a second call on the
// same session that needs it returns at once; a session closed meanwhile
// ends the slow call with -222. An opening waiting on its switch holds up
// no other session's calls or close.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "session_support.h"
#include "support/test_wait.h"

using namespace sesstest;

namespace {

// The longest the switch holds back an answer the tests make it answer
// late. They release it once they have seen what they look for, so this only
// bounds how long a fault (a call that waits for the held one) keeps a test.
const int HOLD_MS = 60000;

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

class UnlockedCalls : public SessionSim {
protected:
    void SetUp() override {
        SessionSim::SetUp();
        s = open(PLAIN1, &fabric);
        sw = oidOf("0002100000051e000d01", s.sessionId);
        fabric.sessionId = s.sessionId;
    }
    void TearDown() override {
        sim.command("ms-clear " + addr(PLAIN1));
        SessionSim::TearDown();
    }

    // The management-server requests (procedure 40) of that code the proxy
    // switch has received, and the answers it holds back now.
    int asked(long long code) {
        int n = 0;
        for (auto const& e : sim.journalOf(addr(PLAIN1), 40))
            if (e.num("arg.code") == code) ++n;
        return n;
    }
    int held() {
        std::string const reply = sim.command("held " + addr(PLAIN1));
        return reply.rfind("ok ", 0) == 0 ? std::atoi(reply.c_str() + 3) : -1;
    }
    // Holds the switch's answers of the code back (until released).
    void holdAnswers(long long code) {
        ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(PLAIN1) + " " + std::to_string(code) + " " +
                                      std::to_string(HOLD_MS)));
    }
    // Answers the code on time again, also the answers held back now.
    void answerOnTime(long long code) {
        sim.command("ms-delay " + addr(PLAIN1) + " " + std::to_string(code) + " 0");
        sim.command("release " + addr(PLAIN1));
    }

    // The management-server codes (procedure 40) the call asks the proxy
    // switch, in order.
    std::vector<long long> msCodesOf(std::function<int()> const& call) {
        sim.clearJournal(addr(PLAIN1));
        call();
        std::vector<long long> codes;
        for (auto const& e : sim.journalOf(addr(PLAIN1), 40)) codes.push_back(e.num("arg.code"));
        return codes;
    }

    // A call that needs the session's lock and nothing of the switch: the
    // record of a zone the session does not hold (the lock taken, nothing
    // found). The zoning listings read the switch.
    int secondCall() {
        ObjTypeGeneric* out = nullptr;
        OID_t zone = orvtest::oidOf("000a9999999999999999", fabric.sessionId);
        int rc = GetSingleObject(&zone, &out);
        if (out != nullptr) orvFreeObject(out);
        return rc;
    }

    // Runs the slow call on a thread while the switch answers the code late;
    // once the code has been asked, the session's lock must be free and the
    // second call must return while the slow one still waits.
    void slowCallLeavesTheSessionFree(long long code, std::function<int()> const& call, int expected) {
        sim.clearJournal(addr(PLAIN1));
        ASSERT_NO_FATAL_FAILURE(holdAnswers(code));
        std::atomic<bool> done{false};
        int rc = 1;
        std::thread slow([&] {
            rc = call();
            done = true;
        });
        // The call waits on the switch's answer.
        bool const waits = orvtest::eventually([&] { return asked(code) > 0 && held() > 0; }, HOLD_MS);
        bool const locked = session(s.sessionId)->GetSessionMutex().isLocked();
        auto second = Clock::now();
        int const secondRc = secondCall();
        long long const secondMs = msSince(second);
        bool const slowStillWaiting = !done.load();
        answerOnTime(code);
        slow.join();
        EXPECT_TRUE(waits) << "code " << code << " was not asked";
        EXPECT_FALSE(locked) << "the session was locked while its switch answered";
        EXPECT_TRUE(slowStillWaiting) << "the second call waited for the slow one (" << secondMs << " ms)";
        EXPECT_EQ(-21, secondRc) << "no such zone";
        EXPECT_EQ(expected, rc);
    }

    OID_t s{}, fabric{}, sw{};
};

// The list is read by reference: the call that fills it, an argument beside
// it, may be evaluated after a copy of it would be taken.
int freeList(int rc, ObjTypeGeneric** const& out) {
    if (out != nullptr) {
        for (ObjTypeGeneric** r = out; *r != nullptr; ++r) orvFreeObject(*r);
        orvFreeObject(out);
    }
    return rc;
}

}  // namespace

// One record, the records of one type and the walk of the whole fabric.
TEST_F(UnlockedCalls, RecordBuildsGiveTheSessionUpWhileTheSwitchAnswers) {
    struct Case {
        char const* what;
        std::function<int()> call;
        int expected;
    } cases[] = {
        {"one switch's record",
         [&] {
             ObjTypeGeneric* r = nullptr;
             int rc = GetSingleObject(&sw, &r);
             if (r != nullptr) orvFreeObject(r);
             return rc;
         },
         0},
        {"the switches by type",
         [&] {
             ObjTypeGeneric** out = nullptr;
             return freeList(GetObjectsByType(&fabric, ORV_OBJTYPE_SWITCH, &out), out);
         },
         0},
        {"the session's whole fabric",
         [&] {
             ObjTypeGeneric** out = nullptr;
             return freeList(OrvAPI_GetAllObjectsBySession(&s, &out), out);
         },
         0},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        int const expected = c.call();
        if (expected != c.expected) ADD_FAILURE() << "answered " << expected;
        std::vector<long long> codes = msCodesOf(c.call);
        ASSERT_FALSE(codes.empty());
        slowCallLeavesTheSessionFree(codes.front(), c.call, expected);
    }
}

// The synchronisation's discovery of the fabric.
TEST_F(UnlockedCalls, SynchronisationGivesTheSessionUpWhileTheSwitchAnswers) {
    auto sync = [&] {
        OrvAPI_FabricSignature* signature = nullptr;
        int rc = OrvAPI_SyncSession(&s, &signature);
        if (signature != nullptr) orvFreeObject(signature);
        return rc;
    };
    ASSERT_EQ(0, sync());
    // The quick discovery of the fabric's switches is asked under the lock.
    std::vector<long long> codes = msCodesOf(sync);
    bool quick = false;
    for (long long c : codes) quick = quick || c == 0x501;
    ASSERT_TRUE(quick);
    slowCallLeavesTheSessionFree(0x501, sync, 0);
}

// A threshold-monitoring write: a class area's alarm changes.
TEST_F(UnlockedCalls, ThresholdWritesGiveTheSessionUpWhileTheSwitchAnswers) {
    OID_t proxy = sw, area;
    ASSERT_EQ(0, EncodeKTClassAreaOID(&proxy, 3, 6, &area));
    area.sessionId = s.sessionId;
    OID_t list[2] = {area, {}};
    auto write = [&] { return AddAttributes(list, 0x60ea2, nullptr); };
    ASSERT_EQ(0, write());
    slowCallLeavesTheSessionFree(0x708, write, 0);
}

// A session closed while a build waits on the switch with the session's
// lock given up: the close returns at once, the build ends with -222 and
// touches nothing freed (the sanitizers watch).
TEST_F(UnlockedCalls, ASessionClosedDuringABuildEndsItWithInvalidSession) {
    auto build = [&] {
        ObjTypeGeneric* r = nullptr;
        int rc = GetSingleObject(&sw, &r);
        if (r != nullptr) orvFreeObject(r);
        return rc;
    };
    auto walk = [&] {
        ObjTypeGeneric** out = nullptr;
        return freeList(OrvAPI_GetAllObjectsBySession(&s, &out), out);
    };
    struct Case {
        char const* what;
        std::function<int()> call;
    } cases[] = {{"one record", build}, {"the whole fabric", walk}};
    for (auto& k : cases) {
        std::function<int()> const& slowCall = k.call;
        SCOPED_TRACE(k.what);
        std::vector<long long> codes = msCodesOf(slowCall);
        ASSERT_FALSE(codes.empty());
        // The close asks the fabric's switch list (0x101) itself: the build
        // is held up by a code it asks last.
        long long const code = codes.back();
        ASSERT_NE(0x101, code);
        sim.clearJournal(addr(PLAIN1));
        ASSERT_NO_FATAL_FAILURE(holdAnswers(code));
        std::atomic<bool> done{false};
        int rc = 1;
        std::thread slow([&] {
            rc = slowCall();
            done = true;
        });
        bool const waits = orvtest::eventually([&] { return asked(code) > 0 && held() > 0; }, HOLD_MS);
        int const closed = OrvAPI_CloseSession(&s);
        bool const slowStillWaiting = !done.load();
        answerOnTime(code);
        slow.join();
        ASSERT_TRUE(waits) << "code " << code << " was not asked";
        EXPECT_EQ(0, closed);
        EXPECT_TRUE(slowStillWaiting) << "the close waited for the build";
        EXPECT_EQ(-222, rc);
        // A new session for the next round.
        s = open(PLAIN1, &fabric);
        sw.sessionId = s.sessionId;
        fabric.sessionId = s.sessionId;
    }
}

// Another thread removes the object of the switch whose record a walk of
// the same session is building while the walk waits on the switch: the
// removal does not wait for the walk, and the object stays in memory until
// the walk has ended (the sanitizers watch).
TEST_F(UnlockedCalls, ObjectsRemovedWhileAWalkWaitsStayUntilItEnds) {
    auto walk = [&] {
        ObjTypeGeneric** out = nullptr;
        return freeList(OrvAPI_GetAllObjectsBySession(&s, &out), out);
    };
    ASSERT_EQ(0, walk());
    std::string second = "0002100000051e000d02";
    ASSERT_NE(nullptr, session(s.sessionId)->FindObject(second));
    long long const code = 0x50a;  // a switch's information, asked for each switch
    sim.clearJournal(addr(PLAIN1));
    ASSERT_NO_FATAL_FAILURE(holdAnswers(code));
    int walked = 1;
    std::atomic<bool> done{false};
    std::thread slow([&] {
        walked = walk();
        done = true;
    });
    // The first switch's answer is let go; the second switch's record is
    // being built, its answer held back.
    bool const first = orvtest::eventually([&] { return asked(code) >= 1 && held() > 0; }, HOLD_MS);
    if (asked(code) < 2) sim.command("release " + addr(PLAIN1));
    bool const building = orvtest::eventually([&] { return asked(code) >= 2 && held() > 0; }, HOLD_MS);
    session(s.sessionId)->DeleteObject(second);
    bool const removedAtOnce = !done.load();
    bool const gone = session(s.sessionId)->FindObject(second) == nullptr;
    answerOnTime(code);
    slow.join();
    EXPECT_TRUE(first);
    EXPECT_TRUE(building);
    EXPECT_TRUE(removedAtOnce) << "the removal waited for the walk";
    EXPECT_TRUE(gone);
    // The removed switch's port module can no longer be built: an error
    // record stands in its place.
    EXPECT_EQ(-221, walked);
    // The next walk builds the switch's object again.
    EXPECT_EQ(0, walk());
    EXPECT_NE(nullptr, session(s.sessionId)->FindObject(second));
}

// An opening through the fabric's second switch waits on it: meanwhile a
// session of the same fabric answers its calls, and another one closes.
// The opening is held up at each stage in turn: its first request after the
// login, discovery, the name server, the security state, the zoning
// snapshot, the topology and the receiver's announcement.
TEST_F(UnlockedCalls, AnOpeningThatWaitsOnItsSwitchHoldsUpNoOtherSession) {
    sim.clearJournal(addr(PLAIN2));
    OID_t probe = open(PLAIN2);
    std::set<long long> asked;
    for (auto const& e : sim.journal(addr(PLAIN2))) asked.insert(e.num("proc"));
    ASSERT_EQ(0, OrvAPI_CloseSession(&probe));
    for (long long const proc : {3, 40, 60, 125, 21, 160, 151}) {
        SCOPED_TRACE("procedure " + std::to_string(proc));
        ASSERT_TRUE(asked.count(proc)) << "the opening does not ask it";
        OID_t closing = open(PLAIN1);
        ASSERT_EQ("ok 1", sim.command("fault " + addr(PLAIN2) + " delay 2000 proc " + std::to_string(proc) +
                                      " after 0 times 1"));
        std::atomic<bool> done{false};
        int opened = 1;
        OID_t made{}, madeFabric{};
        std::thread opening([&] {
            opened = OrvAPI_EstablishFabricSessionEx(addr(PLAIN2).c_str(), "admin", "password", &made, &madeFabric);
            done = true;
        });
        bool const waiting = orvtest::eventually([&] { return sim.command("held " + addr(PLAIN2)) == "ok 1"; });
        int const secondRc = secondCall();
        bool const answeredMeanwhile = !done.load();
        int const closed = OrvAPI_CloseSession(&closing);
        bool const closedMeanwhile = !done.load();
        opening.join();
        sim.command("clear " + addr(PLAIN2));
        EXPECT_TRUE(waiting) << "the opening's request was not held";
        EXPECT_EQ(-21, secondRc) << "no such zone";
        EXPECT_TRUE(answeredMeanwhile) << "the other session's call waited for the opening";
        EXPECT_EQ(0, closed);
        EXPECT_TRUE(closedMeanwhile) << "the close waited for the opening";
        EXPECT_EQ(0, opened);
        EXPECT_EQ(0, OrvAPI_CloseSession(&made));
    }
}

// The first opening of a fabric starts its eventing; while it waits on its
// switch at each step of that start, a session of another fabric answers its
// calls and the last session of a third fabric closes (ending that fabric's
// eventing).
TEST_F(UnlockedCalls, AFabricsFirstOpeningWaitingOnItsSwitchHoldsUpNoOtherFabric) {
    sim.clearJournal(addr(LONE));
    OID_t probe = open(LONE);
    std::vector<long long> procs;
    for (auto const& e : sim.journal(addr(LONE))) {
        // Logins aside, and the adapter cache's reads (128), which its own
        // thread makes once the fabric has a session.
        long long const p = e.num("proc");
        if (p != 1 && p != 126 && p != 128 && std::find(procs.begin(), procs.end(), p) == procs.end())
            procs.push_back(p);
    }
    ASSERT_EQ(0, OrvAPI_CloseSession(&probe));
    ASSERT_TRUE(std::find(procs.begin(), procs.end(), 120) != procs.end()) << "the opening registers no receiver";
    for (long long const proc : procs) {
        SCOPED_TRACE("procedure " + std::to_string(proc));
        OID_t last = open(SECURE1);
        ASSERT_EQ("ok 1", sim.command("fault " + addr(LONE) + " delay 2000 proc " + std::to_string(proc) +
                                      " after 0 times 1"));
        std::atomic<bool> done{false};
        int opened = 1;
        OID_t made{}, madeFabric{};
        std::thread opening([&] {
            opened = OrvAPI_EstablishFabricSessionEx(addr(LONE).c_str(), "admin", "password", &made, &madeFabric);
            done = true;
        });
        bool const waiting = orvtest::eventually([&] { return sim.command("held " + addr(LONE)) == "ok 1"; });
        int const secondRc = secondCall();
        bool const answeredMeanwhile = !done.load();
        int const closed = OrvAPI_CloseSession(&last);
        bool const closedMeanwhile = !done.load();
        opening.join();
        sim.command("clear " + addr(LONE));
        EXPECT_TRUE(waiting) << "the opening's request was not held";
        EXPECT_EQ(-21, secondRc) << "no such zone";
        EXPECT_TRUE(answeredMeanwhile) << "another fabric's session waited for the opening";
        EXPECT_EQ(0, closed);
        EXPECT_TRUE(closedMeanwhile) << "the close of a fabric's last session waited for the opening";
        EXPECT_EQ(0, opened);
        EXPECT_EQ(0, OrvAPI_CloseSession(&made));
    }
}
