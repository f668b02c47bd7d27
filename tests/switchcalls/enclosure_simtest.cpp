// Enclosure, port-module and fabric discovery calls against the simulated
// fabric: records copied with their lists (empty lists null), the set of
// interconnect elements after a quick discovery, and the selectors of the
// extended setters.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "foundation/WWNAddress.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/EnclosureCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "support/switch_call_test.h"

namespace {

using orvtest::Wwn8;
using namespace orvtest::details;

// Calls the discovery, enclosure, port and platform functions through one connected handle and
// checks the nested records they build. A record belongs to the test, which releases it with the
// free function of its own type, or with freeMemoryObject for the port and control-processor
// records. Setters are followed by reads in several tests, because the simulated switch keeps what
// was set. Where refused arguments are tried after clearing the journal, its emptiness shows that
// nothing was sent.
class Enclosure : public orvtest::SwitchCallTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("switch_details.scn")); }
    // Returns a copy, so the set stays usable after the borrowed connection goes out of scope.
    // Without a connection the result is an empty set, which fails a comparison with the expected
    // switches instead of crashing.
    std::set<WWNAddress> interconnectElements() {
        BorrowedRPCConn c(handle, true);
        return c.get() != nullptr ? c.get()->getIEWWNSet() : std::set<WWNAddress>();
    }
};

TEST_F(Enclosure, QuickDiscoveryLeavesJustTheFoundSwitches) {
    {
        BorrowedRPCConn c(handle, true);
        ASSERT_NE(nullptr, c.get());
        // Plants a name no switch of the scenario has: if discovery added to the set instead of
        // replacing it, this name would still be there at the end. The braces end the borrow
        // before discoverFabric runs.
        c.get()->setIEWWNList({WWNAddress(Wwn8("10:00:00:00:00:00:00:77").b)});
    }
    ms_gfabric_msg* f = nullptr;
    ASSERT_EQ(0, discoverFabric(handle, 256, &f));
    EXPECT_EQ(256, f->depth);
    EXPECT_EQ(0, f->v1);
    EXPECT_EQ(0, f->v4);
    ASSERT_EQ(3u, f->switches.switches_len);
    ms_gsw_msg const& one = f->switches.switches_val[0];
    EXPECT_EQ(0, std::memcmp(kOne.b, one.wwn, 8));
    // Only the top byte of version_word is compared, 6 here and 5 for kThree further down.
    EXPECT_EQ(6, one.version_word >> 24);
    EXPECT_EQ(0x1234u, one.word);
    EXPECT_EQ(0, one.value);
    ASSERT_EQ(2u, one.modules.modules_len);
    EXPECT_EQ(2, one.modules.modules_val[1].v2);
    ASSERT_EQ(4u, one.wwns.wwns_len);
    ms_gsw_msg const& two = f->switches.switches_val[1];
    EXPECT_EQ(0u, two.modules.modules_len);
    EXPECT_EQ(nullptr, two.modules.modules_val);
    free_gfabric_msg(f);
    std::set<WWNAddress> expected = {WWNAddress(kOne.b), WWNAddress(kTwo.b), WWNAddress(kThree.b)};
    EXPECT_EQ(expected, interconnectElements());

    ms_gsw_msg* sw = nullptr;
    ASSERT_EQ(0, discoverSwitch(handle, kThree.b, &sw));
    EXPECT_EQ(5, sw->version_word >> 24);
    EXPECT_EQ(1u, sw->wwns.wwns_len);
    free_gsw_msg(sw);
    free_gfabric_msg(nullptr);
    free_gsw_msg(nullptr);
}

TEST_F(Enclosure, EnclosuresOfASharedChassisAndEmptyLists) {
    switch_enclosure2_resp* e = nullptr;
    ASSERT_EQ(0, switchGetEnclosure2(handle, kOne.b, &e));
    ASSERT_EQ(2u, e->switches.switches_len) << "the two switches of chassis c1";
    EXPECT_EQ(0, std::memcmp(kTwo.b, e->switches.switches_val[1], 8));
    EXPECT_EQ(2u, e->fans.fans_len);
    EXPECT_STREQ("FAN1", e->fans.fans_val[1].hdr.text1);
    EXPECT_EQ(3u, e->temps.temps_len);
    EXPECT_EQ(2u, e->psupplies.psupplies_len);
    EXPECT_EQ(1u, e->wwn_cards.wwn_cards_len);
    EXPECT_EQ(2u, e->blades.blades_len);
    Wwn8 chassis("50:00:00:05:1e:00:0c:01");
    EXPECT_EQ(0, std::memcmp(chassis.b, e->id1, 8));
    free_SwitchEnclosure2_resp(e);
    ASSERT_EQ(0, switchGetEnclosure2(handle, kTwo.b, &e));
    // kTwo shares the chassis with kOne but reports no fans; its identity must still be that of
    // the chassis.
    EXPECT_EQ(0, std::memcmp(chassis.b, e->id1, 8)) << "one chassis, one identity";
    EXPECT_EQ(0u, e->fans.fans_len);
    EXPECT_EQ(nullptr, e->fans.fans_val);
    free_SwitchEnclosure2_resp(e);

    switch_enclosure_resp* e1 = nullptr;
    ASSERT_EQ(0, switchGetEnclosure(handle, kThree.b, &e1));
    EXPECT_EQ(1u, e1->switches.switches_len);
    EXPECT_STREQ("FAN0", e1->fans.fans_val[0].text1);
    free_SwitchEnclosure_resp(e1);
    free_SwitchEnclosure2_resp(nullptr);

    EXPECT_EQ(-21, switchGetEnclosure2(handle, Wwn8("10:00:00:00:00:00:00:77").b, &e));
    // e still held the pointer released above, so null here proves that the failed call cleared
    // its output.
    EXPECT_EQ(nullptr, e);
}

TEST_F(Enclosure, PortModulesAndTheirState) {
    ms_slot_resp* slots = nullptr;
    ASSERT_EQ(0, getPortModuleInfo(handle, kOne.b, &slots));
    ASSERT_EQ(2u, slots->modules.modules_len);
    ms_portinfo const& m = slots->modules.modules_val[1];
    ASSERT_EQ(2u, m.ports.ports_len);
    EXPECT_EQ(2, m.ports.ports_val[0]);
    EXPECT_EQ(3, m.ports.ports_val[1]);
    free_slot_resp(slots);
    ASSERT_EQ(0, getPortModuleInfo(handle, kTwo.b, &slots));
    EXPECT_EQ(0u, slots->modules.modules_len);
    EXPECT_EQ(nullptr, slots->modules.modules_val);
    free_slot_resp(slots);

    // The request only borrows this stack array; the answer has a list of its own, released by
    // free_sslot.
    ms_sportinfo settings[2] = {{1, 0}, {2, 1}};
    ms_sslot_t req;
    std::memset(&req, 0, sizeof req);
    std::memcpy(req.wwn, kOne.b, 8);
    req.settings.settings_len = 2;
    req.settings.settings_val = settings;
    ms_sslot_t* answer = nullptr;
    ASSERT_EQ(0, setPortModuleState(handle, &req, &answer));
    ASSERT_EQ(2u, answer->settings.settings_len);
    EXPECT_EQ(1, answer->settings.settings_val[1].v2);
    free_sslot(answer);
    // An empty list with a null pointer is a valid request, but a length of 1 with the same null
    // pointer below is refused as -10021.
    req.settings.settings_len = 0;
    req.settings.settings_val = nullptr;
    ASSERT_EQ(0, setPortModuleState(handle, &req, &answer));
    EXPECT_EQ(nullptr, answer->settings.settings_val);
    free_sslot(answer);
    req.settings.settings_len = 1;
    EXPECT_EQ(-10021, setPortModuleState(handle, &req, &answer));
}

TEST_F(Enclosure, ExtendedPortRecordsAndSetters) {
    ASSERT_EQ(0, portSetInfo3(handle, 1, kPort0.b, v(5)));
    // Exactly five letters and the NUL on the heap: a setter that copied the field's 36 bytes
    // would read 30 beyond the end, which a memory checker can report.
    auto unique = std::unique_ptr<char[]>(new char[6]);
    std::strcpy(unique.get(), "uplnk");  // shorter than the 36-byte field
    ASSERT_EQ(0, portSetInfo3(handle, 53, kPort0.b, unique.get()));
    ASSERT_EQ(0, portSetInfo3(handle, 50, kPort0.b, v(0x40)));
    ASSERT_EQ(0, portSetInfo2(handle, 32, kPort0.b, 10));
    auto calls = msCalls();
    ASSERT_EQ(4u, calls.size());
    EXPECT_EQ(0x619, calls[0].num("arg.code"));
    EXPECT_EQ(5, calls[0].num("arg.gport_ng.state"));
    // The one value goes out in both state and port_cfg, so the request alone does not show which
    // field selector 1 changes. The read-back does: state is 5, while port_cfg is the 0x40 from
    // selector 50.
    EXPECT_EQ(5, calls[0].num("arg.gport_ng.port_cfg"));
    EXPECT_EQ("uplnk", calls[1].get("arg.gport_ng.port_name"));
    EXPECT_EQ(0x612, calls[3].num("arg.code"));
    EXPECT_EQ(10, calls[3].num("arg.gport2.link_distance"));

    ms_gport_ng_msg* p3 = nullptr;
    ASSERT_EQ(0, portGetInfo3(handle, kPort0.b, &p3));
    EXPECT_EQ(5u, p3->state);
    EXPECT_EQ(0x40u, p3->port_cfg);
    EXPECT_STREQ("uplnk", p3->port_name);
    freeMemoryObject(p3);
    ms_gport2_msg* p2 = nullptr;
    ASSERT_EQ(0, portGetInfo2(handle, kPort0.b, &p2));
    EXPECT_EQ(10u, p2->link_distance);
    EXPECT_EQ(65535u, p2->trunk_master);
    freeMemoryObject(p2);

    clearJournal();
    // Two selectors that the setters do not accept, then an accepted one without its text; all
    // three are refused before a request is built up and sent.
    EXPECT_EQ(-10021, portSetInfo2(handle, 48, kPort0.b, 1));
    EXPECT_EQ(-10021, portSetInfo3(handle, 55, kPort0.b, v(1)));
    EXPECT_EQ(-10021, portSetInfo3(handle, 53, kPort0.b, nullptr));
    EXPECT_TRUE(msCalls().empty());
}

TEST_F(Enclosure, ThirdSwitchFormAndItsSetters) {
    ms_gswitch_msg_ng* s = nullptr;
    ASSERT_EQ(0, switchGetInfo3(handle, kOne.b, &s));
    EXPECT_STREQ("detail one", s->sw.switch_name);
    EXPECT_STREQ("ntp.example", s->sntp_address);
    ASSERT_EQ(2u, s->syslog_ip.syslog_ip_len);
    EXPECT_STREQ("10.0.0.2", reinterpret_cast<char*>(s->syslog_ip.syslog_ip_val[1]));
    EXPECT_EQ(2u, s->sw.aux_set_1.aux_set_1_len);
    free_gswitch_msg_ng(s);

    // A selector of the second form goes as 0x508; the others as 0x50b.
    clearJournal();
    ASSERT_EQ(0, switchSetInfo3(handle, 16, kOne.b, v(4), 0));
    // 0x10001 goes out as beacon_enable 1, so the value does not travel at its full width.
    ASSERT_EQ(0, switchSetInfo3(handle, 9, kOne.b, v(0x10001), 0));
    char entries[3][16] = {"10.9.9.9", "", "10.8.8.8"};
    entries[1][0] = 'x';
    std::memset(entries[1], 'y', 16);  // no NUL: at most 16 characters are read
    ASSERT_EQ(0, switchSetInfo3(handle, 15, kOne.b, entries, 3));
    ASSERT_EQ(0, switchSetInfo3(handle, 12, kOne.b, "time.example", 0));
    // Selector 17 accepts a null value, whereas 12, and 15 with a count of 2, refuse one further
    // down.
    ASSERT_EQ(0, switchSetInfo3(handle, 17, kOne.b, nullptr, 0));
    EXPECT_EQ(std::vector<long long>({0x508, 0x50b, 0x50b, 0x50b, 0x50b}), msCodes());
    auto calls = msCalls();
    EXPECT_EQ(1, calls[1].num("arg.gswitch_ng.beacon_enable"));
    EXPECT_EQ(3, calls[2].num("arg.gswitch_ng.syslog_ip.len"));

    ASSERT_EQ(0, switchGetInfo3(handle, kOne.b, &s));
    EXPECT_EQ(4u, s->sw.time_zone);
    EXPECT_EQ(1, s->beacon_enable);
    EXPECT_STREQ("time.example", s->sntp_address);
    ASSERT_EQ(3u, s->syslog_ip.syslog_ip_len);
    EXPECT_EQ(std::string(16, 'y'), std::string(reinterpret_cast<char*>(s->syslog_ip.syslog_ip_val[1]), 16));
    free_gswitch_msg_ng(s);

    clearJournal();
    EXPECT_EQ(-10021, switchSetInfo3(handle, 14, kOne.b, v(1), 0));
    EXPECT_EQ(-10021, switchSetInfo3(handle, 12, kOne.b, nullptr, 0));
    EXPECT_EQ(-10021, switchSetInfo3(handle, 15, kOne.b, nullptr, 2));
    EXPECT_TRUE(msCalls().empty());
    free_gswitch_msg_ng(nullptr);
}

TEST_F(Enclosure, ControlProcessorsAndReplaceableUnits) {
    cp_info_resp* cp = nullptr;
    ASSERT_EQ(0, cpGetInfo(handle, kOne.b, 1, &cp));
    EXPECT_EQ(1, cp->v[0]);
    EXPECT_STREQ("CP1", cp->text1);
    freeMemoryObject(cp);
    EXPECT_EQ(-1, cpGetInfo(handle, kOne.b, 5, &cp));
    EXPECT_EQ(nullptr, cp);

    // Fifty characters are offered and 39 arrive, so a longer text is cut; the null text in the
    // second call is accepted.
    std::string fifty(50, 'f');
    clearJournal();
    ASSERT_EQ(0, setFruInfoState(handle, kOne.b, 1, 2, 3, 4, fifty.c_str()));
    ASSERT_EQ(0, setFruInfoState(handle, kOne.b, 0, 1, 0, 0, nullptr));
    auto calls = msCalls();
    EXPECT_EQ(std::string(39, 'f'), calls[0].get("arg.fru_set.text"));
    EXPECT_EQ(2, calls[0].num("arg.fru_set.fru_type"));
    // A result the switch itself reports is handed through unchanged: 9 is set and 9 is returned.
    modify(0, "set fru-result 9");
    EXPECT_EQ(9, setFruInfoState(handle, kOne.b, 1, 2, 0, 0, "x"));
    EXPECT_STREQ("Operation failed", get_last_error_string());
}

TEST_F(Enclosure, PlatformRecordsAndChanges) {
    int32_t value = 0;
    ASSERT_EQ(0, platGetInfo(handle, 21, &value));
    EXPECT_EQ(42, value);
    ms_platall* all = nullptr;
    ASSERT_EQ(0, platGetAll(handle, &all));
    EXPECT_EQ(0u, all->plats.plats_len);
    EXPECT_EQ(nullptr, all->plats.plats_val);
    free_platall(all);

    // Procedure 127 changes a platform registered by management-server request.
    ms_splatinfo_req req;
    std::memset(&req, 0, sizeof req);
    // Code and union member have to agree, as encoding picks the member by the code; with this one
    // it is plat_name that gets filled.
    req.code = 0x393;
    std::strcpy(req.ms_splatinfo_req_u.plat_name.name, "nobody");
    // The switch refuses the unknown platform, so one request is still journaled, unlike a null
    // argument, which gives -10021.
    EXPECT_EQ(-1, platSetInfo(handle, &req));
    EXPECT_EQ(1u, sim.journalOf(addr(0), 127).size());
    EXPECT_EQ(-10021, platSetInfo(handle, nullptr));
    EXPECT_EQ(-10021, platGetAll(handle, nullptr));
}

}  // namespace
