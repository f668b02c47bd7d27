// The FICON access against the simulated fabric: the requests of procedures
// 170 to 175, the layout of the blocks a list read hands out, and its
// failures.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "ficon/ZIRE_FICON_Impl.h"
#include "switchcalls/TypedBlocks.h"
#include "support/fabric_reads.h"

namespace {

// The first switch has no node RNID entries, the second has three; nobody
// has registrations (LIRR).
const char* const kScenario =
    "fabric 10:00:00:05:1e:00:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:00:00:01\n"
    "domain 1\n"
    "ficon-mode 3 1\n"
    "swapped 31 5 0 0\n"
    "swapped 7 34 1 2\n"
    "switch .2 10:00:00:05:1e:00:00:02\n"
    "domain 2\n"
    "rnid 3 10:00:00:00:c9:00:00:01 50:00:00:00:00:00:00:01\n"
    "rnid 3 10:00:00:00:c9:00:00:01 50:00:00:00:00:00:00:02\n"
    "rnid 4 10:00:00:00:c9:00:00:02 50:00:00:00:00:00:00:03 v2=9\n";

char kZero[8] = {};
// kProxy and kEdge are the WWNs the scenario gives to switches .1 and .2: the first has swapped
// ports and a FICON mode set, the second has neither.
char kProxy[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0, 0x01};
char kEdge[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0, 0x02};

// Gives the kind tnxBlockInfo reports for a block, or -1 when it reports none, so a single
// comparison checks both that the pointer is a known block and what it holds.
int kindOf(void const* block) {
    int kind = 0;
    return tnxBlockInfo(block, &kind, nullptr) ? kind : -1;
}

class FiconAccess : public orvtest::FabricReadsTest {
protected:
    // A fatal failure inside start becomes one of SetUp, and gtest then skips the test body
    // instead of running it without a fabric.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(kScenario)); }
    void TearDown() override {
        // The hook is set through a free function and does not go away with the test object.
        // Clearing it first keeps the base teardown and later tests from running with forced
        // allocation failures.
        tnxSetAllocFailureHook(nullptr);
        FabricReadsTest::TearDown();
    }
};

TEST_F(FiconAccess, ListReadKeepsAllEntriesInOneBlockReachedFromTheFirstSwitch) {
    auto held = rpc();
    ZIRE_FICON_Impl access(held->get());
    rnid_list_t* list = nullptr;
    ASSERT_EQ(0, access.getRnid(FICON_SCOPE_SWITCH, 0, kZero, &list));
    // One request with scope 0 and value 0 covers the whole fabric: a single call is recorded, yet
    // lists for both switches come back.
    auto sent = calls(170);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(0, sent[0].num("arg.scope", -1)) << sent[0].line;
    EXPECT_EQ(0, sent[0].num("arg.value", -1));

    // Three blocks make up the answer: the head of kind 25, the array of per-switch lists of kind
    // 24, and one array of kind 1 holding the entries of all switches.
    EXPECT_EQ(25, kindOf(list));
    ASSERT_EQ(2u, list->rnid_list_t_len);
    rnid_switch_list_t* lists = list->rnid_list_t_val;
    EXPECT_EQ(24, kindOf(lists));
    EXPECT_EQ(0, std::memcmp(lists[0].wwn, kProxy, 8));
    EXPECT_EQ(0u, lists[0].entries.entries_len);
    // The first switch holds the block start although it has no entries.
    ASSERT_NE(nullptr, lists[0].entries.entries_val);
    EXPECT_EQ(1, kindOf(lists[0].entries.entries_val));
    // The second switch's entries begin at the block start because the first contributes none. An
    // entries_val is thus a place in a shared block, not something to release per list.
    EXPECT_EQ(lists[0].entries.entries_val, lists[1].entries.entries_val);
    ASSERT_EQ(3u, lists[1].entries.entries_len);
    // Index 2 is the scenario's last rnid line, "rnid 4 ... v2=9", so the entries keep the order
    // in which the switch lists them.
    EXPECT_EQ(4, lists[1].entries.entries_val[2].value);
    EXPECT_EQ(9u, lists[1].entries.entries_val[2].v2);
    EXPECT_EQ(0, freeMemoryObject(list));  // one release frees all three blocks
}

TEST_F(FiconAccess, EmptyAnswersAndTheOtherReads) {
    auto held = rpc();
    ZIRE_FICON_Impl access(held->get());
    // No switch has registrations: a list per switch, no entry block.
    lirr_list_t* lirr = nullptr;
    ASSERT_EQ(0, access.getLirr(FICON_SCOPE_FABRIC, 0, kZero, &lirr));
    EXPECT_EQ(0, calls(171).at(0).num("arg.scope", -1));  // always sent as 0
    ASSERT_EQ(2u, lirr->lirr_list_t_len);
    // Null here, unlike the empty list of the RNID read, which still pointed at a block because
    // another switch had entries.
    EXPECT_EQ(nullptr, lirr->lirr_list_t_val[0].entries.entries_val);
    EXPECT_EQ(nullptr, lirr->lirr_list_t_val[1].entries.entries_val);
    EXPECT_EQ(0, freeMemoryObject(lirr));

    // Records of a WWN nobody has: an empty head, still to be released.
    rlir_list_t* rlir = nullptr;
    ASSERT_EQ(0, access.getRlir(FICON_SCOPE_SWITCH, 0, kProxy, &rlir));
    EXPECT_EQ(27, kindOf(rlir));
    EXPECT_EQ(0u, rlir->rlir_list_t_len);
    EXPECT_EQ(nullptr, rlir->rlir_list_t_val);
    EXPECT_EQ(0, freeMemoryObject(rlir));

    switch_rnid_list_t* switches = nullptr;
    ASSERT_EQ(0, access.getSwitchRnid(FICON_SCOPE_SWITCH, 0, kZero, &switches));
    // Head and array are again separate blocks, of kinds 34 and 35, but only the head is passed to
    // freeMemoryObject.
    EXPECT_EQ(34, kindOf(switches));
    EXPECT_EQ(35, kindOf(switches->switch_rnid_list_t_val));
    EXPECT_EQ(0, freeMemoryObject(switches));

    swapped_port_t* ports = nullptr;
    int count = -1;
    // This read is about one switch, so scope goes out as 1 instead of 0, and the answer is a
    // plain array with a count rather than a list head.
    ASSERT_EQ(0, access.getSwappedPort(kProxy, &ports, &count));
    auto sent = calls(175);
    EXPECT_EQ(1, sent.at(0).num("arg.scope", -1)) << sent[0].line;
    EXPECT_EQ(0, sent[0].num("arg.value", -1));
    ASSERT_EQ(2, count);
    // ports[1] comes from "swapped 7 34 1 2": v2 is the second number, v4 the fourth.
    EXPECT_EQ(34, ports[1].v2);
    EXPECT_EQ(2, ports[1].v4);
    EXPECT_EQ(0, freeMemoryObject(ports));
    // The address of count is a recognisable non-null marker. A switch without swapped ports is a
    // success that sets count from 2 to 0 and leaves the pointer as it was, so a caller must look
    // at the count before using or releasing it.
    swapped_port_t* untouched = ports = reinterpret_cast<swapped_port_t*>(&count);
    ASSERT_EQ(0, access.getSwappedPort(kEdge, &ports, &count));
    EXPECT_EQ(0, count);
    EXPECT_EQ(untouched, ports);

    int mode = -1, capable = -1;
    ASSERT_EQ(0, access.getMode(kProxy, &mode, &capable));
    EXPECT_EQ(3, mode);  // the whole word; the cache keeps bit 0
    EXPECT_EQ(1, capable);
    ASSERT_EQ(0, access.setMode(kProxy, 0));
    // Procedure 173 both reads and sets the mode: cmd 0 is the getMode above, cmd 1 the setMode
    // with the new mode as its value. The calls are collected before the next getMode, hence two.
    auto feature = calls(173);
    ASSERT_EQ(2u, feature.size());
    EXPECT_EQ(0, feature[0].num("arg.cmd", -1));
    EXPECT_EQ(1, feature[1].num("arg.cmd", -1));
    EXPECT_EQ(0, feature[1].num("arg.value", -1));
    ASSERT_EQ(0, access.getMode(kProxy, &mode, &capable));
    EXPECT_EQ(0, mode);

    // A refused read leaves the outputs alone and gives the switch's status.
    ASSERT_TRUE(sim.overrideStatus(addr(0), 173, -17, 1));
    // 5 differs from the values read before (3, 0 and 1), so a write to either output would show.
    mode = capable = 5;
    EXPECT_EQ(-17, access.getMode(kProxy, &mode, &capable));
    EXPECT_EQ(5, mode);
    EXPECT_EQ(5, capable);
    ASSERT_TRUE(sim.overrideStatus(addr(0), 170, -3, 1));
    rnid_list_t* none = nullptr;
    EXPECT_EQ(-3, access.getRnid(FICON_SCOPE_SWITCH, 0, kZero, &none));
    EXPECT_EQ(nullptr, none);
}

TEST_F(FiconAccess, OnlyAnRpcConnectionIsUsed) {
    auto web = http();
    ZIRE_FICON_Impl overWeb(web.get());
    ZIRE_FICON_Impl without(nullptr);
    // An HTTP session and a null one get the same -10023 from all seven methods.
    for (ZIRE_FICON_Impl* a : {&overWeb, &without}) {
        rnid_list_t* r = nullptr;
        lirr_list_t* l = nullptr;
        rlir_list_t* x = nullptr;
        switch_rnid_list_t* s = nullptr;
        swapped_port_t* p = nullptr;
        int m = 0, c = 0;
        EXPECT_EQ(-10023, a->getRnid(FICON_SCOPE_SWITCH, 0, kZero, &r));
        EXPECT_EQ(-10023, a->getLirr(FICON_SCOPE_SWITCH, 0, kZero, &l));
        EXPECT_EQ(-10023, a->getRlir(FICON_SCOPE_SWITCH, 0, kZero, &x));
        EXPECT_EQ(-10023, a->getSwitchRnid(FICON_SCOPE_SWITCH, 0, kZero, &s));
        EXPECT_EQ(-10023, a->getSwappedPort(kProxy, &p, &c));
        EXPECT_EQ(-10023, a->getMode(kProxy, &m, &c));
        EXPECT_EQ(-10023, a->setMode(kProxy, 1));
    }
    // The refusal has to come before anything is sent: none of the six procedures reached the
    // fabric.
    for (uint32_t proc = 170; proc <= 175; ++proc) EXPECT_TRUE(calls(proc).empty()) << proc;

    auto held = rpc();
    ZIRE_FICON_Impl access(held->get());
    ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " unavail proc 172"));
    rlir_list_t* x = nullptr;
    // An unavailable procedure gives -10200, distinct from the -10023 for an unusable connection
    // and from a switch's own status such as -17.
    EXPECT_EQ(-10200, access.getRlir(FICON_SCOPE_SWITCH, 0, kZero, &x));
    EXPECT_EQ(nullptr, x);
}

int g_allocations = 0;
int g_failAt = 0;
// Counts first and then compares, so g_failAt = 1 fails the first allocation. Because the test is
// for equality, just that one fails and later ones go through.
bool failNth(int, unsigned) { return ++g_allocations == g_failAt; }

// A copy that runs out of memory releases exactly what it made (the sanitizer
// sees any leak or bad release) and hands nothing out.
TEST_F(FiconAccess, RunningOutOfMemoryHandsNothingOut) {
    auto held = rpc();
    ZIRE_FICON_Impl access(held->get());
    // Same kind as the entry block of an RNID answer, but made before the hook is set. It shows
    // that cleaning up a failed copy does not release a block the copy did not make.
    void* earlier = tnxlibMemAlloc(1, 24);  // must stay untouched
    // Three rounds for the three blocks of an RNID answer: each allocation fails once, with the
    // counter restarted every round.
    for (g_failAt = 1; g_failAt <= 3; ++g_failAt) {
        g_allocations = 0;
        tnxSetAllocFailureHook(failNth);
        // A non-null marker: on failure the caller's pointer must keep this value, not become null
        // or point to a released block.
        rnid_list_t* list = reinterpret_cast<rnid_list_t*>(&g_allocations);
        int rc = access.getRnid(FICON_SCOPE_SWITCH, 0, kZero, &list);
        tnxSetAllocFailureHook(nullptr);
        EXPECT_EQ(-10024, rc) << g_failAt;
        EXPECT_EQ(reinterpret_cast<rnid_list_t*>(&g_allocations), list) << g_failAt;
    }
    EXPECT_EQ(1, kindOf(earlier));
    EXPECT_EQ(0, freeMemoryObject(earlier));
    // The same for the swapped ports, with the first allocation failing; the count must stay 0
    // along with the null pointer.
    g_failAt = 1;
    g_allocations = 0;
    tnxSetAllocFailureHook(failNth);
    swapped_port_t* ports = nullptr;
    int count = 0;
    EXPECT_EQ(-10024, access.getSwappedPort(kProxy, &ports, &count));
    tnxSetAllocFailureHook(nullptr);
    EXPECT_EQ(nullptr, ports);
    EXPECT_EQ(0, count);
}

}  // namespace
