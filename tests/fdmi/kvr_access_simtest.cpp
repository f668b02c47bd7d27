// The performance-monitor access against the simulated switch: which proxy
// firmware it serves, each request as the switch receives it, and what the
// answers leave in the caller's monitor records.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "fdmi/ZIRE_KVRAccess.h"
#include "fdmi/ZIRE_KVRAccessFactory.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "support/sim_session_test.h"
#include "switchcalls/ConxUtil.h"

namespace {

// The first switch has one dynamic monitor, one static monitor and two filters; the second has
// none, and its times differ so a test can tell which switch answered. The tx value 4294967297 is
// 2^32 + 1 and would come out as 1 if a counter were cut to 32 bits.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:f3:00
user admin password 4
switch .1 10:00:00:05:1e:00:f3:01
monitor d1 10:00:00:00:c9:00:00:01 10:00:00:00:c9:00:00:02 state=3 tx=4294967297 rx=2 crc=1
monitor-static s1 65792 131328 state=1 tx=5
monitor-filter f1 20:00:00:05:1e:00:f3:01 7 type=2 text=abc
monitor-filter f2 20:00:00:05:1e:00:f3:01 8
set kvr-start-time 100
set kvr-end-time 200
switch .2 10:00:00:05:1e:00:f3:02
set kvr-start-time 300
set kvr-end-time 400
)";

// The same initiator and target WWNs as monitor d1, written as raw bytes.
const unsigned char kI[8] = {0x10, 0, 0, 0, 0xc9, 0, 0, 1};
const unsigned char kT[8] = {0x10, 0, 0, 0, 0xc9, 0, 0, 2};

// A record of a kind the access does not know.
struct OddMonitor : ZIRE_KVRObject {
    OddMonitor() : ZIRE_KVRObject(4) {}
};

// Owns the monitors in its list, both those a test adds and those a read appends, and deletes them
// at the end of the scope. The list is passed by reference to the requests; copying a Records
// would delete the same monitors twice.
struct Records {
    std::list<ZIRE_KVRObject*> list;
    ~Records() {
        for (ZIRE_KVRObject* o : list) delete o;
    }
    // Returns the pointer with its own type, so a test can fill in fields the base class does not
    // have while the list keeps the base pointer.
    template <class T>
    T* add(T* o) {
        list.push_back(o);
        return o;
    }
};

std::string handle(ZIRE_KVRObject const* o) {
    // Reads at most 64 bytes, so a handle without a terminating zero still ends.
    return std::string(reinterpret_cast<char const*>(o->handle), strnlen(reinterpret_cast<char const*>(o->handle), 64));
}

// A test calls connect() once to choose the switch and then run() for each request. The session
// and connection stay open across the requests, so several can act on the same monitors.
class KvrAccess : public orvtest::SimSessionTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(loadText(kScenario)); }
    void TearDown() override {
        // The connection goes back before the base class tears down, since returning it needs the
        // session's handle.
        if (conn != nullptr) ConxUtil::returnRPCConn(conn, session->GetConxHandle());
        SimSessionTest::TearDown();
    }
    // The argument picks the switch of the scenario, 0 for .1 and 1 for .2. The journal is cleared
    // last, so tests see only the calls of their own requests.
    Fabric_Connection_Impl_RPC& connect(int proxy) {
        session = open(proxy);
        EXPECT_NE(nullptr, session);
        conn = ConxUtil::getPrimaryRPCConn(session->GetConxHandle());
        sim.clearJournal(block());
        return *conn;
    }
    // Runs one request; the code of the exception it throws, or 0.
    long run(std::list<ZIRE_KVRObject*>& list, ZIRE_KVRAccessRequestType type, std::string* message = nullptr,
             uint32_t* start = nullptr, uint32_t* end = nullptr) {
        // Each request gets a new access object, so no request type carries over. The records
        // outlive it because they belong to the caller's list.
        std::unique_ptr<ZIRE_KVRAccess_Ifc> access(ZIRE_KVRAccessFactory::Instance()->Create(*conn, list));
        try {
            access->SetRequestType(type);
            access->ProcessRequest();
        } catch (ZIRE_KVRException const& e) {
            // The message is written only when an exception comes, and the times only when none
            // does; otherwise the caller's variables keep their old values.
            if (message) *message = e.getMessage();
            return e.getCode();
        }
        if (start) *start = access->GetRequestStartTime();
        if (end) *end = access->GetRequestCompleteTime();
        return 0;
    }

    Session* session = nullptr;
    Fabric_Connection_Impl_RPC* conn = nullptr;
};

TEST_F(KvrAccess, TheFactoryServesV31UpToV40AndV41On) {
    Fabric_Connection_Impl_RPC& c = connect(0);
    struct Case {
        char const* firmware;
        bool served;
    };
    // Each edge of the gap is covered: v3.9.9 is the last served before it, v4.0 and v4.0.9 fall
    // inside, and v4.1.0 is served again.
    for (Case k : {Case{"v3.1", true}, Case{"v3.9.9", true}, Case{"v4.1.0", true}, Case{"v6.0", true},
                   Case{"v3.0.3", false}, Case{"v4.0", false}, Case{"v4.0.9", false}}) {
        // The connection stays the same while the firmware changes, so Create() must work from the
        // current version and not from one remembered for the connection.
        ASSERT_TRUE(sim.modify(addr(0), std::string("firmware ") + k.firmware));
        std::list<ZIRE_KVRObject*> list;
        try {
            std::unique_ptr<ZIRE_KVRAccess_Ifc> a(ZIRE_KVRAccessFactory::Instance()->Create(c, list));
            // Together with the check in the catch block this fails in both directions: a version
            // served by mistake and one refused by mistake.
            EXPECT_TRUE(k.served) << k.firmware;
        } catch (ZIRE_KVRException const& e) {
            EXPECT_FALSE(k.served) << k.firmware;
            EXPECT_EQ("kvr version not supported", e.getMessage());
            EXPECT_EQ(2, e.getCode());
        }
    }
    ASSERT_TRUE(sim.overrideStatus(addr(0), 4, -1, 1));
    try {
        ZIRE_KVRAccessFactory::GetKVRAccessVersion(c);
        ADD_FAILURE() << "no exception";
    } catch (ZIRE_KVRException const& e) {
        EXPECT_EQ("get kvr access version", e.getMessage());
        // A version that could not be read gives code 6, which a caller can tell from the 2 of a
        // version that was read but is not supported.
        EXPECT_EQ(6, e.getCode());
    }
}

TEST_F(KvrAccess, RequestTypesOutsideOneToSevenAreRefused) {
    Fabric_Connection_Impl_RPC& c = connect(0);
    std::list<ZIRE_KVRObject*> list;
    std::unique_ptr<ZIRE_KVRAccess_Ifc> a(ZIRE_KVRAccessFactory::Instance()->Create(c, list));
    try {
        // No type has been set yet, so the request is refused here with code 2. A bad type given
        // to SetRequestType() is refused earlier, with code 3.
        a->ProcessRequest();
        ADD_FAILURE() << "no exception";
    } catch (ZIRE_KVRException const& e) {
        EXPECT_EQ("request is not supported", e.getMessage());
        EXPECT_EQ(2, e.getCode());
    }
    a->SetRequestType(KVR_REQ_DELETE);
    // The neighbours of the valid range 1 to 7.
    for (int bad : {0, 8}) {
        try {
            a->SetRequestType(static_cast<ZIRE_KVRAccessRequestType>(bad));
            ADD_FAILURE() << bad;
        } catch (ZIRE_KVRException const& e) {
            EXPECT_EQ("kvr invalid request type", e.getMessage());
            EXPECT_EQ(3, e.getCode());
        }
        // A refused type leaves the one set before in place.
        EXPECT_EQ(KVR_REQ_DELETE, a->GetRequestType());
    }
}

TEST_F(KvrAccess, ACreateKeepsEachMonitorsOwnOutcome) {
    connect(0);
    // The second of the three monitors is to fail with 5.
    ASSERT_TRUE(sim.modify(addr(0), "set kvr-create-results 0,5,0"));
    Records r;
    for (int i = 0; i < 3; ++i) {
        auto* d = r.add(new ZIRE_KVRDynamicEEMonitor());
        std::memcpy(d->initiatorWWN, kI, 8);
        std::memcpy(d->targetWWN, kT, 8);
    }
    // The request as a whole succeeds although one monitor failed, so a caller has to look at each
    // record's status.
    EXPECT_EQ(0, run(r.list, KVR_REQ_CREATE));
    auto it = r.list.begin();
    ZIRE_KVRObject* a = *it++;
    ZIRE_KVRObject* b = *it++;
    ZIRE_KVRObject* c = *it;
    EXPECT_EQ(0, a->status);
    EXPECT_EQ(5, b->status);
    EXPECT_EQ(0, c->status);
    EXPECT_EQ("h1", handle(a));
    EXPECT_EQ("", handle(b));
    // Results are matched by position. The failed second monitor uses up no handle, so the third
    // record gets h2.
    EXPECT_EQ("h2", handle(c));
    auto calls = sim.journalOf(addr(0), 84);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(3, calls[0].num("arg.len"));
    EXPECT_EQ(11, calls[0].num("arg[0].type"));
    EXPECT_EQ(2, calls[0].num("arg[0].value"));  // the create option
    EXPECT_EQ("10:00:00:00:c9:00:00:01", calls[0].get("arg[0].src_wwn"));
}

TEST_F(KvrAccess, ACreateAnsweredShortMarksEveryRecordFailed) {
    connect(0);
    // Two results for three records cannot be paired reliably, so the whole request fails with 6
    // and no record gets a handle, not even the first two.
    ASSERT_TRUE(sim.modify(addr(0), "set kvr-result-count 2"));
    Records r;
    for (int i = 0; i < 3; ++i) r.add(new ZIRE_KVRDynamicEEMonitor());
    std::string message;
    EXPECT_EQ(6, run(r.list, KVR_REQ_CREATE, &message));
    EXPECT_EQ("create kvr objects failed", message);
    for (ZIRE_KVRObject* o : r.list) {
        EXPECT_EQ(6, o->status);
        EXPECT_EQ("", handle(o));
    }
    // One result for one record, so the count is right and only the record's kind is at issue.
    ASSERT_TRUE(sim.modify(addr(0), "set kvr-result-count 1"));
    Records odd;
    odd.add(new OddMonitor());
    EXPECT_EQ(0, run(odd.list, KVR_REQ_CREATE));
    EXPECT_EQ(2, odd.list.front()->status);  // whatever the switch answered
    // A record of unknown kind is still sent, with type 0, which keeps the number of results equal
    // to the number of records.
    EXPECT_EQ(0, sim.journalOf(addr(0), 84).back().num("arg[0].type"));

    Records none;
    // An empty list is refused with code 3 under the same message as the failed create above, so
    // only the code separates the two.
    EXPECT_EQ(3, run(none.list, KVR_REQ_CREATE, &message));
    EXPECT_EQ("create kvr objects failed", message);
}

TEST_F(KvrAccess, AReadOfAllMonitorsAppendsThemWithTheSwitchTimes) {
    connect(1);  // a switch without monitors
    Records r;
    uint32_t start = 0, end = 0;
    // No monitors is a success: the list stays empty and the times are still filled in, 300 and
    // 400 from the second switch.
    EXPECT_EQ(0, run(r.list, KVR_REQ_GET_DYNAMIC_EE, nullptr, &start, &end));
    EXPECT_TRUE(r.list.empty());
    EXPECT_EQ(300u, start);
    EXPECT_EQ(400u, end);

    r.add(new ZIRE_KVRDynamicEEMonitor());
    std::string message;
    // A read of a whole kind needs an empty list to append to. With a record already in it the
    // request is refused before any call, which the journal confirms below.
    EXPECT_EQ(3, run(r.list, KVR_REQ_GET_DYNAMIC_EE, &message));
    EXPECT_EQ("create kvr objects failed", message);
    EXPECT_EQ(1u, sim.journalOf(addr(1), 83).size());  // nothing sent the second time
}

TEST_F(KvrAccess, ReadsOfAllOfAKindTakeTheSwitchRecords) {
    connect(0);
    Records dyn;
    ASSERT_EQ(0, run(dyn.list, KVR_REQ_GET_DYNAMIC_EE));
    ASSERT_EQ(1u, dyn.list.size());
    // The cast relies on the request: a read of one kind appends only records of that kind.
    auto* d = static_cast<ZIRE_KVRDynamicEEMonitor*>(dyn.list.front());
    EXPECT_EQ("d1", handle(d));
    EXPECT_EQ(0, std::memcmp(kI, d->initiatorWWN, 8));
    EXPECT_EQ(0, std::memcmp(kT, d->targetWWN, 8));
    EXPECT_EQ(3, d->state);
    // Needs all 64 bits of the counter; the scenario's tx lands in index 0 and its crc in index 2.
    EXPECT_EQ(4294967297ULL, d->counters[0]);
    EXPECT_EQ(1ULL, d->counters[2]);

    Records filters;
    ASSERT_EQ(0, run(filters.list, KVR_REQ_GET_PORT_FILTER));
    ASSERT_EQ(2u, filters.list.size());
    auto* f1 = static_cast<ZIRE_KVRPortFFMonitor*>(filters.list.front());
    auto* f2 = static_cast<ZIRE_KVRPortFFMonitor*>(filters.list.back());
    EXPECT_EQ("abc", f1->filterText);
    EXPECT_EQ(7u, f1->filterPort);
    EXPECT_EQ(2, f1->filterType);
    // Filter f2 was defined without a text and reads back as an empty one.
    EXPECT_EQ("", f2->filterText);

    // A reply that cannot be read fails the request; the list stays.
    ASSERT_TRUE(sim.garbleAfter(addr(0), 0, 83, 1));
    Records broken;
    std::string message;
    EXPECT_EQ(6, run(broken.list, KVR_REQ_GET_STATIC_EE, &message));
    EXPECT_EQ("get kvr objects bytype failed", message);
    EXPECT_TRUE(broken.list.empty());
}

TEST_F(KvrAccess, AReadByHandleCallsOnceForEachKindStaticFirst) {
    connect(0);
    Records r;
    auto* d = r.add(new ZIRE_KVRDynamicEEMonitor());
    std::memcpy(d->handle, "d1", 2);
    auto* s = r.add(new ZIRE_KVRStaticEEMonitor());
    std::memcpy(s->handle, "s1", 2);
    // Differs from the switch's 65792 on purpose, so an overwritten value would show. The
    // destination, not set here, is filled with the switch's 131328.
    s->sourcePortId = 0x10;  // the caller's own identifier stays
    auto* unknown = r.add(new ZIRE_KVRDynamicEEMonitor());
    std::memcpy(unknown->handle, "zz", 2);
    auto* odd = r.add(new OddMonitor());
    EXPECT_EQ(0, run(r.list, KVR_REQ_GET_BY_HANDLE));
    std::vector<fsim::JournalEntry> calls;
    // Collects procedures 80 to 82, so a call made for a kind that is not in the list would break
    // the count of 2.
    for (auto const& e : sim.journal(addr(0)))
        if (e.proc >= 80 && e.proc <= 82) calls.push_back(e);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(80u, calls[0].proc);
    EXPECT_EQ(81u, calls[1].proc);
    // Both dynamic records travel in one call, although the static one stands between them in the
    // list.
    EXPECT_EQ(2, calls[1].num("arg.len"));
    EXPECT_EQ(0, s->status);
    EXPECT_EQ(0x10u, s->sourcePortId);
    EXPECT_EQ(131328u, s->destPortId);
    EXPECT_EQ(5ULL, s->counters[0]);
    EXPECT_EQ(0, d->status);
    EXPECT_EQ(3, d->state);
    // A handle the switch does not know gives status 1 on that record alone. The record of unknown
    // kind gets 2, and the request still succeeds.
    EXPECT_EQ(1, unknown->status);
    EXPECT_EQ(2, odd->status);
}

TEST_F(KvrAccess, DeleteAndResetSendTheirOperationAndReportFailures) {
    connect(0);
    Records r;
    auto* d = r.add(new ZIRE_KVRDynamicEEMonitor());
    std::memcpy(d->handle, "d1", 2);
    EXPECT_EQ(0, run(r.list, KVR_REQ_RESET));
    // Reset and delete share procedure 85 and differ only in this value, 2 for reset and 1 for
    // delete. They also share the failure message checked below.
    EXPECT_EQ(2, sim.journalOf(addr(0), 85).back().num("arg.value"));
    EXPECT_EQ(0, d->status);
    Records after;
    ASSERT_EQ(0, run(after.list, KVR_REQ_GET_DYNAMIC_EE));
    // The monitor is still listed after a reset, with its counter back at 0.
    EXPECT_EQ(0ULL, static_cast<ZIRE_KVRDynamicEEMonitor*>(after.list.front())->counters[0]);

    ASSERT_TRUE(sim.modify(addr(0), "set kvr-result-count 0"));
    std::string message;
    // No result for one record is a short answer, so the request fails with 6 and the status 0
    // left by the first reset is replaced.
    EXPECT_EQ(6, run(r.list, KVR_REQ_RESET, &message));
    EXPECT_EQ("delete kvr objects failed", message);
    EXPECT_EQ(6, d->status);

    // The dash lifts the forced result count, so the delete is answered normally again.
    ASSERT_TRUE(sim.modify(addr(0), "set kvr-result-count -"));
    EXPECT_EQ(0, run(r.list, KVR_REQ_DELETE));
    EXPECT_EQ(1, sim.journalOf(addr(0), 85).back().num("arg.value"));
    Records gone;
    ASSERT_EQ(0, run(gone.list, KVR_REQ_GET_DYNAMIC_EE));
    EXPECT_TRUE(gone.list.empty());
}

}  // namespace
