// Switch and port information calls, switch groups, platform, statistics and
// device calls against the simulated fabric: the records the scenario gives,
// the field each setter's selector places (simulator journal and a read
// back), and the refusals that send nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "switchcalls/PlatformCalls.h"
#include "switchcalls/SwitchInfoCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "support/switch_call_test.h"

namespace {

using orvtest::Wwn8;
using namespace orvtest::details;

// A caller's text in a heap block of exactly its size, so that a call reading
// past its end is reported by the address sanitizer.
struct ExactText {
    // The block takes size() + 1 bytes, terminator included: "renamed" fills 8 bytes, so reading a
    // ninth already leaves the block.
    explicit ExactText(const std::string& s) : p(new char[s.size() + 1]) { std::memcpy(p.get(), s.c_str(), s.size() + 1); }
    const char* get() const { return p.get(); }
    // Owns the block, so a pointer from get() is valid only while the ExactText lives; the tests
    // keep theirs in locals that outlast the calls.
    std::unique_ptr<char[]> p;
};

class SwitchInfo : public orvtest::SwitchCallTest {
protected:
    // A fatal failure inside start would only return from start. The wrapper makes SetUp fail as
    // well, and gtest then skips the test body, which could not work without a handle.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("switch_details.scn")); }
};

TEST_F(SwitchInfo, ReadsHandOutTheScenarioRecords) {
    // Starts as an unusable address, so a call that returned 0 without storing a record would
    // fault in the reads below instead of passing.
    ms_gswitch_msg* one = reinterpret_cast<ms_gswitch_msg*>(0x1);
    ASSERT_EQ(0, switchGetInfo(handle, kOne.b, &one));
    EXPECT_EQ(0, std::memcmp(kOne.b, one->wwn, 8));
    EXPECT_EQ(1u, one->domain_id);
    EXPECT_STREQ("detail one", one->switch_name);
    EXPECT_STREQ("v6.1.0", one->firmware_version);
    EXPECT_STREQ(addr(0).c_str(), one->inband_addr);
    // The caller owns each record it is handed. The flat ones go back through freeMemoryObject,
    // which reports 0 on success.
    EXPECT_EQ(0, freeMemoryObject(one));

    ms_gswitch_msg2* two = nullptr;
    ASSERT_EQ(0, switchGetInfo2(handle, kOne.b, &two));
    EXPECT_STREQ("detail one", two->switch_name);
    // The length is asserted, not just expected, because the next line indexes the list and must
    // not run with fewer than two entries.
    ASSERT_EQ(2u, two->aux_set_1.aux_set_1_len);
    EXPECT_STREQ("aux-1", two->aux_set_1.aux_set_1_val[1]);
    ASSERT_EQ(3u, two->aux_set_2.aux_set_2_len);
    EXPECT_EQ(102, two->aux_set_2.aux_set_2_val[2]);
    // This record carries two lists of its own and is released with freeGSwitchInfo2, not with
    // freeMemoryObject like the other records of this test.
    freeGSwitchInfo2(two);

    // A switch whose lists are empty: null pointers and counts 0.
    ASSERT_EQ(0, switchGetInfo2(handle, kTwo.b, &two));
    EXPECT_STREQ("detail two", two->switch_name);
    EXPECT_EQ(0u, two->aux_set_1.aux_set_1_len);
    EXPECT_EQ(nullptr, two->aux_set_1.aux_set_1_val);
    EXPECT_EQ(0u, two->aux_set_2.aux_set_2_len);
    EXPECT_EQ(nullptr, two->aux_set_2.aux_set_2_val);
    freeGSwitchInfo2(two);

    ms_gport_msg* port = nullptr;
    ASSERT_EQ(0, portGetInfo(handle, kPort0.b, &port));
    EXPECT_EQ(0u, port->port_number);
    EXPECT_EQ(4u, port->speed);
    EXPECT_EQ(2u, port->port_type);  // F_Port: index 2 of the port record's type table
    EXPECT_EQ(0x010000u, port->port_id);
    freeMemoryObject(port);

    ms_gflport_msg* fl = nullptr;
    ASSERT_EQ(0, flportGetInfo(handle, 7, &fl));
    EXPECT_EQ(7u, fl->value);
    EXPECT_STREQ("loop 7", fl->text2);
    freeMemoryObject(fl);

    // A failed read leaves the output null.
    ms_gport_msg* none = reinterpret_cast<ms_gport_msg*>(0x1);
    // kOne is the WWN of a switch, and the port call fails on it with -21. The output starts as
    // 0x1, so the null checked next can only have been stored by the call.
    EXPECT_EQ(-21, portGetInfo(handle, kOne.b, &none));
    EXPECT_EQ(nullptr, none);
}

// Each selector's field as the switch received it, and read back.
TEST_F(SwitchInfo, SettersPlaceTheSelectorsField) {
    ExactText name("renamed");  // shorter than the field: read up to its end only
    ExactText gateway("10.1.1.254");
    // Each text is longer than the field it goes to, to show that it is cut and not refused: 40
    // characters arrive as 32 in the login fields, and 100 arrive as 64 in reserved13.
    std::string longLogin(40, 'u'), longPassword(40, 'p'), long100(100, 'r');
    // One struct serves two rows: selector 16384 takes enabled and wwn from it, selector 32768
    // takes text1 and text2.
    SwitchInfo2Partner partner;
    std::memset(&partner, 0, sizeof partner);
    partner.enabled = 1;
    std::memcpy(partner.wwn, kThree.b, 8);
    std::strcpy(partner.text1, "first");
    std::strcpy(partner.text2, "second");
    // form picks the call, 1 for switchSetInfo and 2 for switchSetInfo2. second is non-null only
    // for selector 64, which needs a login name and a password. The expected values are text, even
    // for numbers, because the journal fields are compared as text; field2 is null where one field
    // is enough to check.
    struct Case {
        int form, selector;
        const void* value;
        const char* second;
        const char* field;
        std::string expected;
        const char* field2;
        std::string expected2;
    } cases[] = {
        {1, 32, name.get(), nullptr, "arg.gswitch.switch_name", "renamed", nullptr, ""},
        {1, 4, v(3), nullptr, "arg.gswitch.state", "3", nullptr, ""},
        {1, 512, gateway.get(), nullptr, "arg.gswitch.ip_gateway", "10.1.1.254", nullptr, ""},
        {1, 64, longLogin.c_str(), longPassword.c_str(), "arg.gswitch.login_name", std::string(32, 'u'),
         "arg.gswitch.login_password", std::string(32, 'p')},
        {2, 64, longLogin.c_str(), longPassword.c_str(), "arg.gswitch2.login_name", std::string(32, 'u'),
         "arg.gswitch2.login_password", std::string(32, 'p')},
        {2, 16, v(9), nullptr, "arg.gswitch2.time_zone", "9", nullptr, ""},
        {2, 8192, long100.c_str(), nullptr, "arg.gswitch2.reserved13", std::string(64, 'r'), nullptr, ""},
        {2, 16384, &partner, nullptr, "arg.gswitch2.ql_switch_enabled", "1", "arg.gswitch2.ql_partner_wwn",
         kThree.text()},
        {2, 32768, &partner, nullptr, "arg.gswitch2.reserved14", "first", "arg.gswitch2.reserved15", "second"},
        {2, 4096, v(44), nullptr, "arg.gswitch2.reserved12", "44", nullptr, ""},
    };
    // The rows run against the same switch and their effects add up, which the read back after the
    // loop relies on. A new row that sets switch_name, state or time_zone again would change what
    // is expected there.
    for (const Case& c : cases) {
        // Without this the count of 1 below would include the requests of earlier rows.
        clearJournal();
        int rc = c.form == 1 ? switchSetInfo(handle, c.selector, kOne.b, c.value, c.second)
                             : switchSetInfo2(handle, c.selector, kOne.b, c.value, c.second);
        ASSERT_EQ(0, rc) << c.field;
        auto calls = msCalls();
        ASSERT_EQ(1u, calls.size()) << c.field;
        EXPECT_EQ(c.form == 1 ? 0x506 : 0x508, calls[0].num("arg.code"));
        // The selector itself travels in reserved1 next to the value. The first row, for example,
        // must send code 0x506 with reserved1 = 32 and switch_name = "renamed".
        EXPECT_EQ(c.selector, calls[0].num(c.form == 1 ? "arg.gswitch.reserved1" : "arg.gswitch2.reserved1"));
        EXPECT_EQ(c.expected, calls[0].get(c.field)) << calls[0].line;
        if (c.field2 != nullptr) {
            EXPECT_EQ(c.expected2, calls[0].get(c.field2)) << calls[0].line;
        }
    }
    // The switch kept what was set.
    ms_gswitch_msg2* two = nullptr;
    // Name and state were set through the first form, time zone and partner flag through the
    // second. One read returns them all, so both forms change the same switch data.
    ASSERT_EQ(0, switchGetInfo2(handle, kOne.b, &two));
    EXPECT_STREQ("renamed", two->switch_name);
    EXPECT_EQ(3u, two->state);
    EXPECT_EQ(9u, two->time_zone);
    EXPECT_EQ(1u, two->ql_switch_enabled);
    freeGSwitchInfo2(two);
}

TEST_F(SwitchInfo, UnknownSelectorsAndMissingArgumentsSendNothing) {
    // 3 has two bits set, while the selectors accepted in the test above are single powers of two.
    EXPECT_EQ(-10021, switchSetInfo(handle, 3, kOne.b, v(1), nullptr));
    EXPECT_EQ(-10021, switchSetInfo(handle, 1024, kOne.b, "x", nullptr));  // only the second form has it
    // 65536 is the next power of two after 32768, the highest selector used with success above.
    EXPECT_EQ(-10021, switchSetInfo2(handle, 65536, kOne.b, v(1), nullptr));
    EXPECT_EQ(-10021, switchSetInfo2(handle, 32, kOne.b, nullptr, nullptr));
    // Selector 64 sets name and password together, so a name without its password is refused and
    // not sent alone.
    EXPECT_EQ(-10021, switchSetInfo2(handle, 64, kOne.b, "user", nullptr));
    EXPECT_EQ(-10021, switchSetInfo(nullptr, 32, kOne.b, "x", nullptr));
    EXPECT_EQ(-10021, switchSetInfo(handle, 32, nullptr, "x", nullptr));
    EXPECT_EQ(-10021, portSetInfo(handle, 3, kPort0.b, 1));
    ms_gswitch_msg* out = nullptr;
    EXPECT_EQ(-10021, switchGetInfo(handle, nullptr, &out));
    EXPECT_EQ(-10021, switchGetInfo(handle, kOne.b, nullptr));
    // One check covers all the calls above: a request sent by any of them would be in the journal.
    EXPECT_TRUE(msCalls().empty());
}

TEST_F(SwitchInfo, PortSetterSendsItsValueEvenZero) {
    // The zero has to be sent like any other value; a setter that took 0 for "not given" would
    // fail here.
    ASSERT_EQ(0, portSetInfo(handle, 2, kPort0.b, 0));
    ASSERT_EQ(0, portSetInfo(handle, 4, kPort0.b, 17));
    auto calls = msCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(0x606, calls[0].num("arg.code"));
    EXPECT_EQ(2, calls[0].num("arg.gport.reserved1"));
    // The second argument, -1, keeps a field missing from the journal from passing for a
    // transmitted zero.
    EXPECT_EQ(0, calls[0].num("arg.gport.speed", -1));
    EXPECT_EQ(17, calls[1].num("arg.gport.tx_route_cost"));
    ms_gport_msg* port = nullptr;
    ASSERT_EQ(0, portGetInfo(handle, kPort0.b, &port));
    // The scenario gives this port speed 4, so reading 0 shows that the zero took effect.
    EXPECT_EQ(0u, port->speed);
    EXPECT_EQ(17u, port->tx_route_cost);
    freeMemoryObject(port);
}

TEST_F(SwitchInfo, AnAnswerToAnotherCommandIsNoRecord) {
    // Makes the simulated switch answer request 0x505, the one switchGetInfo sends, as if it were
    // 0x507.
    modify(0, "set ms-arm-0x505 0x507");
    ms_gswitch_msg* one = nullptr;
    // The call itself succeeds on the wire, but the answer's code does not match. That gives
    // -10024, distinct from the -10021 of bad arguments, and no record is handed out.
    EXPECT_EQ(-10024, switchGetInfo(handle, kOne.b, &one));
    EXPECT_EQ(nullptr, one);
}

TEST_F(SwitchInfo, SwitchGroupsByNameAndByRecord) {
    msapi_sgget_resp_t* g = nullptr;
    ASSERT_EQ(0, switchGetSGroup(handle, kOne.b, &g));
    EXPECT_STREQ("g1", g->name);
    EXPECT_EQ(0, std::memcmp(kTwo.b, g->members[1], 8));
    freeMemoryObject(g);

    // switchSetSGroup gets only a pointer to the first byte and no length, so the whole table of
    // 128 names is passed, with the unused slots zero.
    unsigned char members[128][8] = {};
    std::memcpy(members[0], kThree.b, 8);
    ExactText name("g2");
    ASSERT_EQ(0, switchSetSGroup(handle, kOne.b, name.get(), 5, 6, &members[0][0]));
    ASSERT_EQ(0, switchRenameSGroup(handle, kOne.b, "g2", "g2b"));
    // Asked with the WWN of the group's only member, the lookup finds the group under its new
    // name. The 5 in v1 shows that the rename kept the stored values.
    ASSERT_EQ(0, switchGetSGroup(handle, kThree.b, &g));
    EXPECT_STREQ("g2b", g->name);
    EXPECT_EQ(5, g->v1);
    freeMemoryObject(g);
    ASSERT_EQ(0, switchDelSGroup(handle, kOne.b, "g2b"));
    // The name is gone after the first delete, so the same call now fails with -1.
    EXPECT_EQ(-1, switchDelSGroup(handle, kOne.b, "g2b"));
    // The journal has not been cleared in this test: calls[0] is the first lookup, which makes the
    // set calls[1] and the rename calls[2].
    auto calls = msCalls();
    ASSERT_GE(calls.size(), 4u);
    EXPECT_EQ("g2", calls[1].get("arg.sgset.name"));
    EXPECT_EQ("g2b", calls[2].get("arg.sgrnm.new_name"));

    // By record: a group of type 3 reads as no valid group.
    SwitchGroupInfo info;
    // Filled with 0x7f so that a field the call leaves unwritten shows up as a wrong value instead
    // of a harmless zero.
    std::memset(&info, 0x7f, sizeof info);
    ASSERT_EQ(0, getSwitchGroupInfo(handle, kTwo.b, &info)) << "g1 holds the second switch";
    EXPECT_STREQ("g1", info.name);
    EXPECT_EQ(1, info.type);
    EXPECT_EQ(6, info.count);
    EXPECT_EQ(0, std::memcmp(kOne.b, info.members[0], 8));
    SwitchGroupInfo made;
    std::memset(&made, 0, sizeof made);
    std::strcpy(made.name, "pair");
    made.type = 2;
    std::memcpy(made.members[0], kThree.b, 8);
    ASSERT_EQ(0, createSwitchGroup(handle, &made));
    ASSERT_EQ(0, getSwitchGroupInfo(handle, kThree.b, &info));
    EXPECT_STREQ("pair", info.name);
    EXPECT_EQ(2, info.type);
    ASSERT_EQ(0, deleteSwitchGroup(handle, &made));
    clearJournal();
    // The same record was accepted with type 2 a few lines above, so the refusal can only come
    // from the type.
    made.type = 3;
    EXPECT_EQ(-10021, createSwitchGroup(handle, &made));
    EXPECT_TRUE(msCalls().empty());
}

TEST_F(SwitchInfo, AGroupOfAnotherTypeReadsAsNone) {
    // "g3" of the scenario is of type 3 and holds the second switch; without
    // g1, which holds it too, the second switch's group is g3.
    SwitchGroupInfo info;
    std::memset(&info, 0, sizeof info);
    // Preset to a value other than 0, so that the 0 expected at the end must have been written by
    // the call.
    info.count = 42;
    ASSERT_EQ(0, switchDelSGroup(handle, kOne.b, "g1"));
    ASSERT_EQ(0, getSwitchGroupInfo(handle, kTwo.b, &info));
    EXPECT_STREQ("g3", info.name);
    // The call still returns 0 and fills in the name; only type and count are zeroed. A caller has
    // to look at type, not at the return code, to tell that there is no valid group.
    EXPECT_EQ(0, info.type);
    EXPECT_EQ(0, info.count);
}

TEST_F(SwitchInfo, PlatformRegistry) {
    PlatNameList* names = nullptr;
    // An empty registry is no error: the call hands out a list with count 0, which must be freed
    // like any other.
    ASSERT_EQ(0, platGetNameList(handle, &names));
    EXPECT_EQ(0, names->count);
    freeMemoryObject(names);

    ms_ama_name addrs[2];
    std::memset(addrs, 0, sizeof addrs);
    std::strcpy(addrs[0].addr, "10.0.0.7");
    std::strcpy(addrs[1].addr, "10.0.0.8");
    pwwn_t nodes[1];
    std::memcpy(nodes[0], kThree.b, 8);
    ms_plat_attrib rec;
    std::memset(&rec, 0, sizeof rec);
    std::strcpy(rec.name.name, "host-a");
    rec.type1 = 4;
    rec.mgmt_addrs.mgmt_addrs_len = 2;
    rec.mgmt_addrs.mgmt_addrs_val = addrs;
    rec.node_names.node_names_len = 1;
    rec.node_names.node_names_val = nodes;
    ASSERT_EQ(0, platRegister(handle, &rec));
    std::strcpy(rec.name.name, "host-b");
    // The lengths alone decide how many entries are sent. Both pointers still refer to the arrays
    // of host-a, yet host-b is registered with empty lists.
    rec.mgmt_addrs.mgmt_addrs_len = 0;
    rec.node_names.node_names_len = 0;
    ASSERT_EQ(0, platRegister(handle, &rec));

    ASSERT_EQ(0, platGetNameList(handle, &names));
    ASSERT_EQ(2, names->count);
    EXPECT_STREQ("host-b", names->names[1].name);
    freeMemoryObject(names);

    ms_plat_name key;
    std::memset(&key, 0, sizeof key);
    std::strcpy(key.name, "host-a");
    ms_plat_attrib* a = nullptr;
    ASSERT_EQ(0, platGetAttrib(handle, &key, &a));
    EXPECT_EQ(4, a->type1);
    ASSERT_EQ(2u, a->mgmt_addrs.mgmt_addrs_len);
    EXPECT_STREQ("10.0.0.8", a->mgmt_addrs.mgmt_addrs_val[1].addr);
    ASSERT_EQ(1u, a->node_names.node_names_len);
    EXPECT_EQ(0, std::memcmp(kThree.b, a->node_names.node_names_val[0], 8));
    EXPECT_EQ(0, freeMemoryObject(a)) << "one block holds the record and its lists";

    ASSERT_EQ(0, platDeregister(handle, &key));
    // The variable still holds the address freed above, so the null checked next shows that a
    // failed read overwrites it.
    EXPECT_EQ(-1, platGetAttrib(handle, &key, &a));
    EXPECT_EQ(nullptr, a);
    // A length of 1 with no list behind it is refused with -10021, whereas the zero lengths of
    // host-b were accepted.
    rec.mgmt_addrs.mgmt_addrs_len = 1;
    rec.mgmt_addrs.mgmt_addrs_val = nullptr;
    EXPECT_EQ(-10021, platRegister(handle, &rec));
}

TEST_F(SwitchInfo, StatisticsErrorsAndDevices) {
    ms_resp_pstats* stats = nullptr;
    ASSERT_EQ(0, portGetPstats(handle, kPort0.b, &stats));
    EXPECT_EQ(1023u, stats->counters[23].lo);
    freeMemoryObject(stats);
    clearJournal();
    EXPECT_EQ(-10021, portSetPstats(handle, 2, kPort0.b));
    EXPECT_TRUE(msCalls().empty());
    // Operation 1 resets the statistics: counter 23 goes from 1023 to 0. Operation 2 was refused
    // above without a request.
    ASSERT_EQ(0, portSetPstats(handle, 1, kPort0.b));
    ASSERT_EQ(0, portGetPstats(handle, kPort0.b, &stats));
    EXPECT_EQ(0u, stats->counters[23].lo);
    freeMemoryObject(stats);

    ms_resp_perrs* errs = nullptr;
    clearJournal();
    // The index selects the request: -1 takes the WWN as that of a port and sends 0x60b, while 1
    // takes it as that of a switch and sends 0x626 for that switch's port. The order of codes
    // checked below follows from these two calls.
    ASSERT_EQ(0, portGetPerrs(handle, kPort0.b, -1, &errs));
    freeMemoryObject(errs);
    ASSERT_EQ(0, portGetPerrs(handle, kOne.b, 1, &errs));
    EXPECT_EQ(2100u, errs->counters[0].lo) << "the switch's port 1";
    freeMemoryObject(errs);
    EXPECT_EQ(std::vector<long long>({0x60b, 0x626}), msCodes());
    EXPECT_EQ(-10021, portSetPerrs(handle, 0, kPort0.b));

    unsigned char* dev = nullptr;
    ASSERT_EQ(0, deviceGet(handle, 1, &dev));
    EXPECT_EQ(0, std::memcmp(Wwn8("21:00:00:e0:8b:0c:00:02").b, dev, 8));
    EXPECT_EQ(0, dev[36]);
    freeMemoryObject(dev);
    // The fifth byte of the answer is 20: 24 bytes copied, the rest zero.
    ASSERT_EQ(0, deviceGet2(handle, 0, &dev));
    EXPECT_EQ(20, dev[4]);
    // Index 23 is the last byte copied: 4 bytes up to and including the length, then... 20 in all,
    // from 4 to 23. From 24 on the 256-byte block must be zero.
    EXPECT_EQ(0x80 | 23, dev[23]);
    for (int i = 24; i < 256; ++i) ASSERT_EQ(0, dev[i]) << i;
    freeMemoryObject(dev);
    EXPECT_EQ(-1, deviceGet(handle, 9, &dev));
    EXPECT_EQ(nullptr, dev);
}

TEST_F(SwitchInfo, TrapServerRegistration) {
    rtrap_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.cmd = RTRAP_REGISTER;
    req.ip_addr = 0x0a000001;
    req.port = 8090;
    EXPECT_EQ(0, RtrapSvrRequest(handle, &req, nullptr));
    req.cmd = static_cast<rtrap_cmd_code>(7);
    // The -1 comes back with the switch's error text. Unlike the bad arguments above, the unknown
    // command is sent, which is why two requests are expected in the journal.
    EXPECT_EQ(-1, RtrapSvrRequest(handle, &req, nullptr));
    EXPECT_STREQ("unknown trap command", get_last_error_string());
    auto calls = sim.journalOf(addr(0), 100);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(8090, calls[0].num("arg.port"));
}

}  // namespace
