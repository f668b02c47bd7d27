// The discovery reads of both message generations against the simulated
// fabric: each sends its command code and body, hands back its answer in
// blocks of its own (empty arrays as null), and fails cleanly.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "discovery/ZIRE_DiscoveryAccess_2_0_Impl.h"
#include "discovery/ZIRE_DiscoveryAccess_2_3_Impl.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "support/fabric_reads.h"

namespace {

using D20 = ZIRE_DiscoveryAccess_2_0_Impl;
using D23 = ZIRE_DiscoveryAccess_2_3_Impl;

// The counts are chosen for their edge cases: aux-sets=2,0 gives one filled and one empty array,
// and fans=0 and wwn-cards=0 give lists that must come back as null. The other counts are checked
// against the lengths in the answers.
const char* const kScenario =
    "fabric 10:00:00:05:1e:00:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:00:00:01 aux-sets=2,0 modules=3 cps=2 fans=0 temps=3 psupplies=1 wwn-cards=0 "
    "blades=1\n"
    "domain 1\n"
    "name core1\n"
    "port 0 20:00:00:05:1e:00:00:01 type=F\n"
    "port 1 20:01:00:05:1e:00:00:01 type=E\n"
    "device 0 10:00:00:00:c9:00:00:01 20:00:00:00:c9:00:00:01\n";

// Not const, because the discovery operations take the WWN as a plain char pointer. The bytes must
// match the switch line of the scenario, and those of kPort its port 1.
char kSwitch[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0, 0x01};
char kPort[8] = {0x20, 0x01, 0, 0x05, 0x1e, 0, 0, 0x01};

std::string hex(char const* wwn) {
    // Eight bytes as two hex digits each, seven colons and the closing zero make exactly 24
    // characters.
    char t[24];
    wwnfmt(reinterpret_cast<unsigned char const*>(wwn), t);
    return t;
}

// Frees the blocks of an answer, arrays first; false when one is not a block.
bool freeAll(std::vector<void*> const& arrays, void* record) {
    // In both statements the call stands left of the &&, so a block that cannot be freed does not
    // keep the later ones from being freed. Null arrays are skipped, but the record itself must
    // not be null for a good result.
    bool ok = true;
    for (void* a : arrays)
        if (a != nullptr) ok = freeMemoryObject(a) == 0 && ok;
    return freeMemoryObject(record) == 0 && ok;
}

class DiscoveryAccess : public orvtest::FabricReadsTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(kScenario)); }
    // The hook is cleared first, so a test that ends early cannot make allocations fail during the
    // base class's teardown or in the next test.
    void TearDown() override {
        tnxSetAllocFailureHook(nullptr);
        FabricReadsTest::TearDown();
    }
    // The single request of that code the switch received, with its fields.
    fsim::JournalEntry request(int code) {
        // The entries are copied out before the journal is cleared. Clearing lets the next call
        // count from zero, so each operation must be followed by its own request() for the count
        // of one to mean something.
        auto all = msCalls(code);
        EXPECT_EQ(1u, all.size()) << code;
        sim.clearJournal(addr(0));
        return all.empty() ? fsim::JournalEntry() : all[0];
    }
};

TEST_F(DiscoveryAccess, NewerFormsSendTheirRequestAndHandBackTheirArrays) {
    ms_gswitch_msg2* sw = nullptr;
    ASSERT_EQ(0, D20::switchGetInfo2(handle, kSwitch, &sw));
    auto r = request(0x507);
    EXPECT_EQ(hex(kSwitch), r.get("arg.gswitch2.wwn")) << r.line;
    // The default of -1 tells a field missing from the journal apart from a length that was sent
    // as 0.
    EXPECT_EQ(0, r.num("arg.gswitch2.aux_set_1.len", -1));
    ASSERT_NE(nullptr, sw);
    EXPECT_EQ(0, std::memcmp(sw->wwn, kSwitch, 8));
    EXPECT_EQ(1u, sw->domain_id);
    ASSERT_EQ(2u, sw->aux_set_1.aux_set_1_len);
    EXPECT_STREQ("aux-1", sw->aux_set_1.aux_set_1_val[1]);
    EXPECT_EQ(0u, sw->aux_set_2.aux_set_2_len);
    EXPECT_EQ(nullptr, sw->aux_set_2.aux_set_2_val);
    // The second set is null and needs no release. The array is named before the record because
    // its pointer is stored in the record.
    EXPECT_TRUE(freeAll({sw->aux_set_1.aux_set_1_val}, sw));

    ms_gport2_msg* port = nullptr;
    ASSERT_EQ(0, D20::portGetInfo2(handle, kPort, &port));
    r = request(0x611);
    EXPECT_EQ(hex(kPort), r.get("arg.def.target")) << r.line;
    EXPECT_EQ("", r.get("arg.def.key", "?"));
    EXPECT_EQ(0, r.num("arg.def.list.len", -1));
    EXPECT_EQ(1u, port->port_number);
    EXPECT_EQ(65535u, port->trunk_master);
    EXPECT_TRUE(freeAll({}, port));

    ms_gflport_msg* fl = nullptr;
    // The number asked for travels in the value field, and the answer carries it back in the field
    // of the same name.
    ASSERT_EQ(0, D20::flportGetInfo(handle, 7, &fl));
    r = request(0x60e);
    EXPECT_EQ(7, r.num("arg.gflport.value")) << r.line;
    EXPECT_EQ(7u, fl->value);
    EXPECT_TRUE(freeAll({}, fl));

    cp_info_resp* cp = nullptr;
    // The last number, 1, is sent in reserved1 next to the switch's WWN, and the answer's text1
    // names CP1.
    ASSERT_EQ(0, D20::cpGetInfo(handle, kSwitch, 1, &cp));
    r = request(0x615);
    EXPECT_EQ(hex(kSwitch), r.get("arg.gswitch.wwn")) << r.line;
    EXPECT_EQ(1, r.num("arg.gswitch.reserved1"));
    EXPECT_STREQ("CP1", cp->text1);
    EXPECT_TRUE(freeAll({}, cp));

    ms_slot_resp* slots = nullptr;
    ASSERT_EQ(0, D20::getPortModuleInfo(handle, kSwitch, &slots));
    r = request(0x60f);
    EXPECT_EQ(hex(kSwitch), r.get("arg.def.target")) << r.line;
    ASSERT_EQ(3u, slots->modules.modules_len);
    std::vector<void*> arrays;
    // The answer is nested: each module has its own ports array. These pointers must be collected
    // while the modules array is still alive, so the release order is ports arrays, modules array,
    // record.
    for (u_int i = 0; i < 3; ++i) arrays.push_back(slots->modules.modules_val[i].ports.ports_val);
    EXPECT_EQ(1u, slots->modules.modules_val[1].ports.ports_len);
    EXPECT_EQ(1, slots->modules.modules_val[1].ports.ports_val[0]);
    EXPECT_EQ(0u, slots->modules.modules_val[2].ports.ports_len);  // a module without ports
    EXPECT_EQ(nullptr, slots->modules.modules_val[2].ports.ports_val);
    arrays.push_back(slots->modules.modules_val);
    EXPECT_TRUE(freeAll(arrays, slots));

    switch_enclosure2_resp* e = nullptr;
    ASSERT_EQ(0, D20::switchGetEnclosure2(handle, kSwitch, &e));
    r = request(0x617);
    EXPECT_EQ(hex(kSwitch), r.get("arg.def.target")) << r.line;
    EXPECT_EQ(1u, e->switches.switches_len);
    EXPECT_EQ(0u, e->fans.fans_len);  // an empty list is no memory failure
    EXPECT_EQ(nullptr, e->fans.fans_val);
    EXPECT_EQ(3u, e->temps.temps_len);
    EXPECT_EQ(32, e->temps.temps_val[2].v[0]);
    EXPECT_EQ(1u, e->psupplies.psupplies_len);
    EXPECT_EQ(nullptr, e->wwn_cards.wwn_cards_val);
    EXPECT_EQ(1u, e->blades.blades_len);
    // Fans and WWN cards are left out because both were just seen to be null.
    EXPECT_TRUE(freeAll({e->switches.switches_val, e->temps.temps_val, e->psupplies.psupplies_val, e->blades.blades_val}, e));

    char* dev = nullptr;
    ASSERT_EQ(0, D20::deviceGet2(handle, 0, &dev));
    r = request(0x60a);
    EXPECT_EQ(0, r.num("arg.device_index", -1)) << r.line;
    // The answer is raw bytes and may contain zeros, so its size is taken from the block's own
    // bookkeeping and not from a string length.
    int kind = 0;
    unsigned count = 0;
    ASSERT_TRUE(tnxBlockInfo(dev, &kind, &count));
    EXPECT_EQ(256u, count);
    EXPECT_EQ(static_cast<char>(0xff), dev[255]);  // all 256 bytes of the answer
    EXPECT_TRUE(freeAll({}, dev));
}

TEST_F(DiscoveryAccess, OlderFormsSendTheirRequestAndHandBackTheirArrays) {
    ms_gswitch_msg* sw = nullptr;
    ASSERT_EQ(0, D23::switchGetInfo(handle, kSwitch, &sw));
    auto r = request(0x505);
    EXPECT_EQ(hex(kSwitch), r.get("arg.gswitch.wwn")) << r.line;
    EXPECT_STREQ("core1", sw->switch_name);
    EXPECT_TRUE(freeAll({}, sw));

    ms_gport_msg* port = nullptr;
    ASSERT_EQ(0, D23::portGetInfo(handle, kPort, &port));
    r = request(0x605);
    EXPECT_EQ(hex(kPort), r.get("arg.gport.wwn")) << r.line;
    EXPECT_EQ(1u, port->port_number);
    EXPECT_TRUE(freeAll({}, port));

    switch_enclosure_resp* e = nullptr;
    ASSERT_EQ(0, D23::switchGetEnclosure(handle, kSwitch, &e));
    r = request(0x60d);
    EXPECT_EQ(hex(kSwitch), r.get("arg.def.target")) << r.line;
    // The older enclosure answer follows the same rule as the newer one: a count of zero gives a
    // null array and no error.
    EXPECT_EQ(nullptr, e->fans.fans_val);
    EXPECT_EQ(3u, e->temps.temps_len);
    EXPECT_TRUE(freeAll({e->switches.switches_val, e->temps.temps_val, e->psupplies.psupplies_val}, e));

    char* dev = nullptr;
    ASSERT_EQ(0, D23::deviceGet(handle, 0, &dev));
    r = request(0x609);
    EXPECT_EQ(0, r.num("arg.device_index", -1)) << r.line;
    unsigned count = 0;
    // The kind is not needed here, and tnxBlockInfo takes null for it.
    ASSERT_TRUE(tnxBlockInfo(dev, nullptr, &count));
    EXPECT_EQ(256u, count);
    EXPECT_EQ(0x10, static_cast<unsigned char>(dev[0]));  // the device's port WWN first
    EXPECT_STREQ("dev0", dev + 16);
    // The name starts at byte 16, and from byte 36 to the end the block must be zero, so no
    // leftover memory reaches the caller.
    for (int i = 36; i < 256; ++i) ASSERT_EQ(0, dev[i]) << i;
    EXPECT_TRUE(freeAll({}, dev));
}

// Every operation, as one call with a fresh place for the answer.
struct Op {
    char const* name;
    int code;
    // Tells what happens to the answer place when the switch refuses: true if the operation sets
    // it to null, false if it leaves the caller's value. The operations differ in this, and the
    // failure test checks each against its entry.
    bool clearsOnFailure;
    // Takes the handle, a switch WWN and the answer place. Operations that want a port or an index
    // ignore the WWN and use a fixed value of their own.
    std::function<int(void*, char*, void**)> call;
    std::function<bool(void*)> release;  // frees a whole answer
};

template <class T>
T* as(void* p) {
    return static_cast<T*>(p);
}

// For answers that are a single block with no arrays inside.
bool plain(void* p) { return freeAll({}, p); }


// One entry for each operation of both generations, so the failure tests can run them all in one
// loop. The answer place is cast from void** to the operation's own type, and each release
// function lists every array its answer can hold. A new operation with arrays needs them listed
// here, or they are never freed.
std::vector<Op> operations() {
    return {
        {"switchGetInfo2", 0x507, true, [](void* h, char* w, void** o) { return D20::switchGetInfo2(h, w, reinterpret_cast<ms_gswitch_msg2**>(o)); }, [](void* p) { auto* r = as<ms_gswitch_msg2>(p); return freeAll({r->aux_set_1.aux_set_1_val, r->aux_set_2.aux_set_2_val}, r); }},
        {"portGetInfo2", 0x611, true, [](void* h, char*, void** o) { return D20::portGetInfo2(h, kPort, reinterpret_cast<ms_gport2_msg**>(o)); }, plain},
        {"flportGetInfo", 0x60e, true, [](void* h, char*, void** o) { return D20::flportGetInfo(h, 3, reinterpret_cast<ms_gflport_msg**>(o)); }, plain},
        {"cpGetInfo", 0x615, false, [](void* h, char* w, void** o) { return D20::cpGetInfo(h, w, 0, reinterpret_cast<cp_info_resp**>(o)); }, plain},
        {"getPortModuleInfo", 0x60f, false, [](void* h, char* w, void** o) { return D20::getPortModuleInfo(h, w, reinterpret_cast<ms_slot_resp**>(o)); }, [](void* p) { auto* r = as<ms_slot_resp>(p); std::vector<void*> a; for (u_int i = 0; i < r->modules.modules_len; ++i) a.push_back(r->modules.modules_val[i].ports.ports_val); a.push_back(r->modules.modules_val); return freeAll(a, r); }},
        {"switchGetEnclosure2", 0x617, false, [](void* h, char* w, void** o) { return D20::switchGetEnclosure2(h, w, reinterpret_cast<switch_enclosure2_resp**>(o)); }, [](void* p) { auto* r = as<switch_enclosure2_resp>(p); return freeAll({r->switches.switches_val, r->fans.fans_val, r->temps.temps_val, r->psupplies.psupplies_val, r->wwn_cards.wwn_cards_val, r->blades.blades_val}, r); }},
        {"deviceGet2", 0x60a, true, [](void* h, char*, void** o) { return D20::deviceGet2(h, 0, reinterpret_cast<char**>(o)); }, plain},
        {"switchGetInfo", 0x505, true, [](void* h, char* w, void** o) { return D23::switchGetInfo(h, w, reinterpret_cast<ms_gswitch_msg**>(o)); }, plain},
        {"portGetInfo", 0x605, true, [](void* h, char*, void** o) { return D23::portGetInfo(h, kPort, reinterpret_cast<ms_gport_msg**>(o)); }, plain},
        {"switchGetEnclosure", 0x60d, false, [](void* h, char* w, void** o) { return D23::switchGetEnclosure(h, w, reinterpret_cast<switch_enclosure_resp**>(o)); }, [](void* p) { auto* r = as<switch_enclosure_resp>(p); return freeAll({r->switches.switches_val, r->fans.fans_val, r->temps.temps_val, r->psupplies.psupplies_val}, r); }},
        {"deviceGet", 0x609, true, [](void* h, char*, void** o) { return D23::deviceGet(h, 0, reinterpret_cast<char**>(o)); }, plain},
    };
}

TEST_F(DiscoveryAccess, FailuresLeaveNothingBehind) {
    int sentinel = 0;
    for (auto const& op : operations()) {
        // The address of a local is a value no operation would produce, so it shows whether the
        // place was written to.
        void* out = &sentinel;
        // A missing handle: nothing is sent, the place stays as it was.
        EXPECT_EQ(-10021, op.call(nullptr, kSwitch, &out)) << op.name;
        EXPECT_EQ(&sentinel, out) << op.name;
        // A missing answer place is refused with the same code as a missing handle.
        EXPECT_EQ(-10021, op.call(handle, kSwitch, nullptr)) << op.name;

        // The switch refuses: its status, and null or the caller's value.
        sim.command("ms-status " + addr(0) + " " + std::to_string(op.code) + " -5 times 1");
        EXPECT_EQ(-5, op.call(handle, kSwitch, &out)) << op.name;
        // For example, switchGetInfo2 leaves null here, while cpGetInfo leaves the address of the
        // sentinel.
        EXPECT_EQ(op.clearsOnFailure ? nullptr : &sentinel, out) << op.name;

        // An answer of another command cannot be read as this one's.
        char arm[16];
        // The simulator's setting is named by the command code in hex: 0x507 gives "set
        // ms-arm-0x507 0x101", which makes the reply carry another command's code.
        std::snprintf(arm, sizeof arm, "0x%x", static_cast<unsigned>(op.code));
        ASSERT_TRUE(sim.modify(addr(0), std::string("set ms-arm-") + arm + " 0x101"));
        // Set again because the refusal above may already have made it null, which would hide
        // whether this call cleared it.
        out = &sentinel;
        EXPECT_EQ(-10024, op.call(handle, kSwitch, &out)) << op.name;
        // Unlike a refusal, an unreadable answer leaves null for every operation, including those
        // whose clearsOnFailure is false.
        EXPECT_EQ(nullptr, out) << op.name;
        ASSERT_TRUE(sim.modify(addr(0), std::string("set ms-arm-") + arm + " \"\""));
    }
    EXPECT_EQ(-10021, D20::switchGetInfo2(handle, nullptr, nullptr));
    // A switch that does not offer the request procedure.
    ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " unavail proc 40"));
    ms_gswitch_msg* sw = nullptr;
    // Code -36 differs from the -5 of a switch that refuses the command: here the call itself
    // fails, and the answer is null again.
    EXPECT_EQ(-36, D23::switchGetInfo(handle, kSwitch, &sw));
    EXPECT_EQ(nullptr, sw);
}

// The n-th allocation of the typed allocator fails (counted from 1).
int g_allocations = 0;
// Set by the test's loop and read by the hook. The hook is a plain function and cannot capture,
// hence the globals.
int g_failAt = 0;
// Only one allocation fails in a run: with g_failAt at 2 the hook answers false, true, false. The
// allocations after the failed one would succeed, so the operation itself has to stop and clean
// up.
bool failNth(int, unsigned) { return ++g_allocations == g_failAt; }

TEST_F(DiscoveryAccess, RunningOutOfMemoryReleasesEveryBlockOfTheAnswer) {
    for (auto const& op : operations()) {
        // There is no upper limit: each round fails one allocation later, until the operation
        // makes fewer than g_failAt and succeeds. One that makes three allocations fails in rounds
        // 1 to 3 and ends the loop in round 4.
        for (g_failAt = 1;; ++g_failAt) {
            // The count has to restart for each call, since the hook compares it with g_failAt for
            // equality.
            g_allocations = 0;
            tnxSetAllocFailureHook(failNth);
            // A non-null start value, so the null expected after a failure must have been written
            // by the operation.
            void* out = &g_allocations;
            int rc = op.call(handle, kSwitch, &out);
            // Removed before the results are checked and released, so that only the operation's
            // own allocations are counted.
            tnxSetAllocFailureHook(nullptr);
            if (rc == 0) {
                // Every block could be made: the answer is whole.
                EXPECT_GT(g_failAt, 1) << op.name;
                EXPECT_TRUE(op.release(out)) << op.name;
                break;
            }
            // Running out of memory gives the same code as an unreadable answer, and it too clears
            // the place for every operation.
            EXPECT_EQ(-10024, rc) << op.name << " allocation " << g_failAt;
            EXPECT_EQ(nullptr, out) << op.name << " allocation " << g_failAt;
        }
    }
}

}  // namespace
