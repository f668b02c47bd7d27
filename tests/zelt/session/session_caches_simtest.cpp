// A session's name-server cache against the simulated name server: the table
// an object walk fills, the lookups answered from it and from the switch with
// their must-free and origin values; the platform map; the enclosure cache;
// and the time-out accessors of the primary connection.
#include <gtest/gtest.h>

#include <sys/time.h>

#include <cstdlib>
#include <cstring>

#include "foundation/sdd.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/NameServerCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "support/switch_call_test.h"

namespace {

using orvtest::Wwn8;

const Wwn8 kOne("10:00:00:05:1e:00:0c:01");
// A1 and A2 are two ports of node A, at port identifiers 0x010100 and 0x010200; B is at 0x030100.
// The expected answers below rest on these three.
const Wwn8 kPortA1("21:00:00:e0:8b:0c:00:01");
const Wwn8 kPortA2("21:00:00:e0:8b:0c:00:02");
const Wwn8 kPortB("21:00:00:e0:8b:0c:00:03");
const Wwn8 kNodeA("20:00:00:e0:8b:0c:00:00");
const Wwn8 kNodeUnknown("20:00:00:e0:8b:0c:00:99");

// The lookups take names as eight raw bytes through a non-const char pointer, not as text.
char* c(Wwn8 const& w) { return reinterpret_cast<char*>(const_cast<unsigned char*>(w.b)); }

class SessionCaches : public orvtest::SwitchCallTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("switch_details.scn")); }
    // Leaving a walk reverses the order of entering it: the table is emptied while the mode is
    // still on, so no filled table outlives the walk.
    void walk(bool on) {
        if (on) {
            session->SetGettingAllObjects(true);
            session->BuildNameServerTable();
        } else {
            session->CleanNameServerTable();
            session->SetGettingAllObjects(false);
        }
    }
};

TEST_F(SessionCaches, TheTableFillsUntilTheNameServerWraps) {
    walk(true);
    EXPECT_EQ(3u, session->NameServerTableSize());
    auto calls = sim.journalOf(addr(0), 60);
    // Three entries cost four calls, because the end shows only when the name server starts again
    // from the beginning. The repeated entry is not counted in the table.
    ASSERT_EQ(4u, calls.size()) << "the fourth answer is the first entry again, freed";
    for (auto const& e : calls) EXPECT_EQ(0x100, e.num("arg.cmd"));
    walk(false);
    EXPECT_EQ(0u, session->NameServerTableSize());

    // A name server whose first answer fails leaves the table empty.
    ASSERT_TRUE(sim.overrideStatus(addr(0), 60, -1, 1));
    walk(true);
    EXPECT_EQ(0u, session->NameServerTableSize());
    unsigned int id = 0;
    // The switch knows this port, yet the answer is -21: during a walk an empty table is taken at
    // its word and the lookup does not turn to the switch.
    EXPECT_EQ(-21, session->hnsGetPortIdByPortName(c(kPortB), &id));
    walk(false);
}

// Asks much the same questions outside and inside a walk. What changes is who owns the answer:
// must-free is 1 for a fresh entry and 0 for one of the table's, and origin is 1 for a list from
// the switch and 2 for one built from the table.
TEST_F(SessionCaches, LookupsFromTheTableAndFromTheSwitch) {
    // Outside a walk: the switch, fresh entries the caller frees.
    snsEntry* entry = nullptr;
    // Starts at a value that is neither answer, so the check below proves that the call wrote it.
    int mustFree = -1;
    ASSERT_EQ(0, session->hnsGetAllByPortName(c(kPortB), &entry, &mustFree));
    EXPECT_EQ(1, mustFree);
    EXPECT_EQ(0x030100u, entry->portId);
    EXPECT_EQ(0, freeMemoryObject(entry));
    snsEntry* none = nullptr;
    EXPECT_EQ(-21, session->hnsGetAllByNodeName(c(kNodeA), &none)) << "only a walk's table answers it";

    snsPortIdList* ids = nullptr;
    int origin = 0;
    ASSERT_EQ(0, session->hnsGetPortIdByNodeName(c(kNodeA), &ids, &origin));
    EXPECT_EQ(1, origin);
    EXPECT_EQ(0x010200u, ids[1].portId);
    // Bit 0x80 of control marks the last identifier, and the call returns no count, so a reader
    // must stop there. The mask leaves the other bits of the switch's reply out of the check; the
    // list built from the table is compared exactly, 0 and then 0x80.
    EXPECT_EQ(0x80u, ids[1].control & 0x80);
    EXPECT_EQ(0, freeMemoryObject(ids));

    char name[8];
    ASSERT_EQ(0, session->hnsGetPortNameByPortId(0x010200, name));
    EXPECT_EQ(0, std::memcmp(kPortA2.b, name, 8));
    snameEntry sym;
    std::memset(&sym, 0x55, sizeof sym);
    ASSERT_EQ(0, session->hnsGetSymbolicNodeNameByNodeName(c(kNodeA), &sym));
    EXPECT_EQ(5u, sym.length);
    EXPECT_EQ(0, std::memcmp("hostA", sym.name, 5));
    unsigned int id = 0;
    ASSERT_EQ(0, session->hnsGetPortIdByPortName(c(kPortA2), &id));
    EXPECT_EQ(0x010200u, id);
    // Taken before the journal is cleared. Being above zero at the end, it shows that lookups
    // outside a walk are recorded, which gives the empty journal of the second half its meaning.
    size_t switchCalls = sim.journalOf(addr(0), 60).size();

    // During a walk: the table's own entries, no further switch calls.
    walk(true);
    // Must follow walk(true), since filling the table makes switch calls of its own.
    clearJournal();
    ASSERT_EQ(0, session->hnsGetAllByPortName(c(kPortB), &entry, &mustFree));
    EXPECT_EQ(0, mustFree) << "the table's entry: the caller must not free it";
    EXPECT_EQ(0x030100u, entry->portId);
    ASSERT_EQ(0, session->hnsGetAllByNodeName(c(kNodeA), &none));
    EXPECT_EQ(0x010100u, none->portId) << "the first entry in ascending port identifier";
    ASSERT_EQ(0, session->hnsGetPortIdByNodeName(c(kNodeA), &ids, &origin));
    EXPECT_EQ(2, origin);
    EXPECT_EQ(0x010100u, ids[0].portId);
    EXPECT_EQ(0u, ids[0].control);
    EXPECT_EQ(0x010200u, ids[1].portId);
    EXPECT_EQ(0x80u, ids[1].control);
    // A list of origin 2 is a separate allocation although its data come from the table. It goes
    // back with free(), while the one of origin 1 above went through freeMemoryObject().
    std::free(ids);
    ASSERT_EQ(0, session->hnsGetPortNameByPortId(0x030100, name));
    EXPECT_EQ(0, std::memcmp(kPortB.b, name, 8));
    EXPECT_EQ(-21, session->hnsGetPortNameByPortId(0x030101, name));
    // The fill makes stray writes visible. For "hostA" bytes 0 to 4 are set and byte 5 keeps 0x55,
    // so the name has no terminating zero and must be read by its length.
    std::memset(&sym, 0x55, sizeof sym);
    ASSERT_EQ(0, session->hnsGetSymbolicNodeNameByNodeName(c(kNodeA), &sym));
    EXPECT_EQ(5u, sym.length);
    EXPECT_EQ(0x55, sym.name[5]) << "nothing written after the name's length";
    ASSERT_EQ(0, session->hnsGetPortIdByPortName(c(kPortA1), &id));
    EXPECT_EQ(0x010100u, id);
    EXPECT_EQ(-21, session->hnsGetPortIdByNodeName(c(kNodeUnknown), &ids, &origin));
    EXPECT_EQ(-21, session->hnsGetSymbolicNodeNameByNodeName(c(kNodeUnknown), &sym));
    EXPECT_TRUE(sim.journalOf(addr(0), 60).empty());
    EXPECT_GT(switchCalls, 0u);
    walk(false);
}

TEST_F(SessionCaches, APlatformNameKeepsItsFirstObject) {
    // A key starts with the object's type in four hex digits, here 000f for 15, followed by
    // sixteen digits.
    std::string firstKey = "000f0000000000000001", secondKey = "000f0000000000000002";
    sdd* first = session->CreateObject(15, firstKey);
    sdd* second = session->CreateObject(15, secondKey);
    std::string name = "host-a";
    EXPECT_EQ(nullptr, session->FindPlatform(name));
    session->AddPlatform(name, first);
    // Neither another object nor a null pointer displaces the first one; the name has to be
    // deleted before it can be given away again.
    session->AddPlatform(name, second);
    session->AddPlatform(name, nullptr);
    EXPECT_EQ(first, session->FindPlatform(name));
    std::string absent = "nobody";
    session->DeletePlatform(absent);
    session->DeletePlatform(name);
    EXPECT_EQ(nullptr, session->FindPlatform(name));
    session->AddPlatform(name, second);
    EXPECT_EQ(second, session->FindPlatform(name));
    // The map keeps the object's key: an object that left the store takes
    // its name with it, and the name may then be given to another.
    session->DeleteObject(secondKey);
    EXPECT_EQ(nullptr, session->FindPlatform(name));
    session->AddPlatform(name, first);
    EXPECT_EQ(first, session->FindPlatform(name));
    session->ClearPlatformMap();
    session->DeleteObject(firstKey);
}

TEST_F(SessionCaches, TheEnclosureCacheKeepsOneReplyAndFreesIt) {
    EXPECT_FALSE(session->useEnclosureCache());
    session->setEnclosureCacheOn(true);
    switch_enclosure2_resp* reply = nullptr;
    ASSERT_EQ(0, switchGetEnclosure2(handle, kOne.b, &reply));
    // From here the cache owns the reply and the test must not free it. The next update frees it,
    // so the old pointer is dead after that call.
    EXPECT_EQ(0, session->updateEnclosureCache(reply));
    EXPECT_EQ(reply, session->getEnclosureCache());
    EXPECT_TRUE(session->useEnclosureCache());
    switch_enclosure2_resp* next = nullptr;
    ASSERT_EQ(0, switchGetEnclosure2(handle, kOne.b, &next));
    EXPECT_EQ(0, session->updateEnclosureCache(next));  // the first reply is freed
    session->cleanEnclosureCache();
    EXPECT_FALSE(session->useEnclosureCache());
    EXPECT_EQ(nullptr, session->getEnclosureCache());
    // A reply left in the cache goes with the session.
    ASSERT_EQ(0, switchGetEnclosure2(handle, kOne.b, &reply));
    session->updateEnclosureCache(reply);
}

// The accessors answer 1 when the session has a primary connection and 0 when it has none. Even
// with 0 the getter fills in a default, 25 seconds, so the result alone does not say whether the
// time was written.
TEST_F(SessionCaches, TimeOutAccessorsOfThePrimaryConnection) {
    timeval t = {0, 0};
    ASSERT_EQ(1, session->getRpcTimeout(&t));
    EXPECT_EQ(5, t.tv_sec) << "the call time-out the tests set";
    timeval longer = {12, 0};
    ASSERT_EQ(1, session->setRpcTimeoutAndRetryCount(&longer, 2));
    ASSERT_EQ(1, session->getRpcTimeout(&t));
    EXPECT_EQ(12, t.tv_sec);
    {
        // The retry count is read from the connection itself; the block ends the borrowing before
        // the test goes on.
        BorrowedRPCConn conn(handle, true);
        ASSERT_NE(nullptr, conn.get());
        EXPECT_EQ(2u, conn.get()->getRetryCount());
    }
    Session* bare = SessionMgr::GetSessionMgr()->CreateNewSession();
    ASSERT_NE(nullptr, bare);
    // Neither field starts at its expected value, so 25 and 0 show that both were written.
    t = {1, 1};
    EXPECT_EQ(0, bare->getRpcTimeout(&t));
    EXPECT_EQ(25, t.tv_sec);
    EXPECT_EQ(0, t.tv_usec);
    EXPECT_EQ(0, bare->setRpcTimeout(&longer));
    bare->Release();
}

}  // namespace
