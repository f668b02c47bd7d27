// Physical switch groups end to end: a session opened through the exported
// call, switch records and listings that read no group, the group object
// read from its switch when a call asks for it (entered, or dropped), and
// the group's name write and deletion through the exported calls, read back
// from the simulated switches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/oid_text.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/Session.h"

namespace {

enum { NEWEST, OLD, NAMELESS, LEVEL22600 };

// Switches of levels 33000, 12300, 33000 and 22600. The first and the last
// share the group "bay-1"; the second is in "old"; the third's group has no
// name.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:59:00:00
user admin password 4
switch .1 10:00:00:05:1e:59:00:01 api-version=0x0300006d
firmware v4.1.2
set group "bay-1:1:10:00:00:05:1e:59:00:01,10:00:00:05:1e:59:00:04"
switch .2 10:00:00:05:1e:59:00:02 api-version=0x00000041
firmware v2.3.0
set group "old:1:10:00:00:05:1e:59:00:02"
switch .3 10:00:00:05:1e:59:00:03 api-version=0x0300006d
firmware v4.1.2
set group ":1:10:00:00:05:1e:59:00:03"
switch .4 10:00:00:05:1e:59:00:04 api-version=0x02000041
firmware v4.0.0
)";

// The WWN digits of a switch: its index + 1 is its last byte.
std::string digits(int sw) { return "100000051e59000" + std::to_string(sw + 1); }
std::string switchId(int sw) { return "0002" + digits(sw); }
std::string groupId(int sw) { return "0023" + digits(sw); }

class SwitchGroups : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }
    void SetUp() override {
        ObjectModelSimBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOk(NEWEST));
    }
    // The record of an identifier, built through the exported call and dropped.
    int build(std::string const& id) {
        OID_t oid = orvtest::oidOf(id, sid());
        ObjTypeGeneric* record = nullptr;
        int rc = GetSingleObject(&oid, &record);
        if (record != nullptr) orvFreeObject(record);
        return rc;
    }
    int buildSwitch(int sw) { return build(switchId(sw)); }
    // Asks for the switch's group object: a group builds no record (-36), a
    // group the session cannot find is not found (-21).
    int askGroup(int sw) { return build(groupId(sw)); }
    // The session forgets what it read of the group.
    void forget(int sw) {
        sdd* group = object(groupId(sw));
        if (group != nullptr) objmodel::forgetSwitchGroup(session.get(), group, groupId(sw));
    }
    // The requests of one code about the switch: every request of the
    // session goes through its proxy, naming the switch by its WWN.
    std::vector<fsim::JournalEntry> asked(long long code, int sw) {
        static char const* const field[] = {"arg.sgget", "arg.sgset.wwn", "arg.sgdel.wwn", "arg.sgrnm.wwn"};
        std::vector<fsim::JournalEntry> out;
        for (auto const& e : msCalls(NEWEST, code))
            if (e.get(field[code - 0x801]) == wwnText(sw)) out.push_back(e);
        return out;
    }
    static std::string wwnText(int sw) { return "10:00:00:05:1e:59:00:0" + std::to_string(sw + 1); }
    std::string nameOf(int sw) { return objmodel::textAttr(object(groupId(sw)), "PhysGroupName"); }
    // The group object of the switch as the switch's record enters it.
    void expectGroup(int sw, std::string const& name) {
        sdd* group = object(groupId(sw));
        ASSERT_NE(nullptr, group) << sw;
        EXPECT_EQ(name, nameOf(sw));
        unsigned short type = 0;
        EXPECT_TRUE(group->get("ObjType", &type));
        EXPECT_EQ(35, type);
        unsigned char const* wwn = static_cast<unsigned char const*>(group->get("WWN"));
        ASSERT_NE(nullptr, wwn);
        unsigned char const expected[8] = {0x10, 0, 0, 0x05, 0x1e, 0x59, 0, static_cast<unsigned char>(sw + 1)};
        EXPECT_EQ(0, std::memcmp(expected, wwn, 8)) << "the switch's WWN";
        EXPECT_EQ(switchId(sw), objmodel::firstSetMember(group, "setParent"));
        EXPECT_TRUE(object(switchId(sw))->setExists("setPhysSwitchGroup", groupId(sw)));
    }
    void expectNoGroup(int sw) {
        EXPECT_EQ(nullptr, object(groupId(sw))) << sw;
        EXPECT_EQ(0, object(switchId(sw))->setSize("setPhysSwitchGroup")) << sw;
    }
    int write(int sw, char const* name) {
        std::vector<OID_t> list = {orvtest::oidOf(groupId(sw), sid()), orvtest::oidOf("")};
        return AddAttributes(list.data(), TEQATTR_PHYS_GROUP_NAME, const_cast<char*>(name));
    }
    int remove(int sw) {
        std::vector<OID_t> list = {orvtest::oidOf(groupId(sw), sid()), orvtest::oidOf("")};
        return DeleteObjects(list.data());
    }
};

}  // namespace

TEST_F(SwitchGroups, SwitchRecordsReadNoGroupAndAGroupIsReadWhenAskedFor) {
    // Neither the opening, nor the switches' records, nor their listing
    // reads a group.
    for (int sw : {NEWEST, OLD, NAMELESS, LEVEL22600}) ASSERT_EQ(0, buildSwitch(sw)) << sw;
    OID_t fabric = orvtest::oidOf(session->GetFabricOIDText(), sid());
    ObjTypeGeneric** switches = nullptr;
    ASSERT_EQ(0, GetObjectsByType(&fabric, 2, &switches));
    size_t listed = 0;
    for (; switches != nullptr && switches[listed] != nullptr; ++listed) orvFreeObject(switches[listed]);
    orvFreeObject(switches);
    EXPECT_EQ(4u, listed);
    EXPECT_TRUE(msCalls(NEWEST, 0x801).empty());
    for (int sw : {NEWEST, OLD, NAMELESS, LEVEL22600}) expectNoGroup(sw);

    // Asked for, a group is read from its switch once and then held.
    EXPECT_EQ(-36, askGroup(NEWEST)) << "a group builds no record";
    EXPECT_EQ(1u, asked(0x801, NEWEST).size());
    expectGroup(NEWEST, "bay-1");
    EXPECT_EQ(-36, askGroup(NEWEST));
    EXPECT_EQ(1u, asked(0x801, NEWEST).size());
    EXPECT_EQ(-36, askGroup(LEVEL22600));
    expectGroup(LEVEL22600, "bay-1");
    // A group without a name is no group.
    EXPECT_EQ(-21, askGroup(NAMELESS));
    EXPECT_EQ(1u, asked(0x801, NAMELESS).size());
    expectNoGroup(NAMELESS);
    // Below level 22600 switches have no groups: none is asked for.
    EXPECT_EQ(-21, askGroup(OLD));
    EXPECT_TRUE(asked(0x801, OLD).empty());
    expectNoGroup(OLD);
    EXPECT_EQ(3u, msCalls(NEWEST, 0x801).size());
    // Rebuilding a switch's record leaves its group as it was read.
    object(groupId(NEWEST))->addExact("PhysGroupName", "kept");
    ASSERT_EQ(0, buildSwitch(NEWEST));
    EXPECT_EQ("kept", nameOf(NEWEST));
    EXPECT_EQ(3u, msCalls(NEWEST, 0x801).size());

    // No query lists groups by type.
    ObjTypeGeneric** groups = nullptr;
    EXPECT_EQ(-20, GetObjectsByType(nullptr, 35, &groups));
    EXPECT_EQ(nullptr, groups);
}

TEST_F(SwitchGroups, NameWriteRenamesTheGroupOnTheSwitchAndInTheSession) {
    // The session holds no group yet: the write reads it from the switch
    // first.
    ASSERT_EQ(nullptr, object(groupId(NEWEST)));
    ASSERT_EQ(0, write(NEWEST, "bay-2"));
    auto renames = asked(0x804, NEWEST);
    ASSERT_EQ(1u, renames.size());
    EXPECT_EQ("bay-1", renames[0].get("arg.sgrnm.old_name"));
    EXPECT_EQ("bay-2", renames[0].get("arg.sgrnm.new_name"));
    expectGroup(NEWEST, "bay-2");
    // The switch has renamed it: the other member reads the new name too.
    EXPECT_EQ(-36, askGroup(LEVEL22600));
    expectGroup(LEVEL22600, "bay-2");

    // A name of the field's whole 32 bytes is sent and kept whole; a longer
    // one, or one with a byte outside printable ASCII, is refused unsent.
    std::string const fullName(32, 'n');
    ASSERT_EQ(0, write(NEWEST, fullName.c_str()));
    EXPECT_EQ(fullName, nameOf(NEWEST));
    forget(NEWEST);
    EXPECT_EQ(-36, askGroup(NEWEST));
    EXPECT_EQ(fullName, nameOf(NEWEST)) << "read back from the switch";
    std::size_t const sent = asked(0x804, NEWEST).size();
    for (std::string const& refused : {std::string(33, 'n'), std::string("bay\xe9"), std::string("bay\t3")}) {
        EXPECT_EQ(-3, write(NEWEST, refused.c_str())) << refused;
        EXPECT_EQ(fullName, nameOf(NEWEST));
    }
    EXPECT_EQ(sent, asked(0x804, NEWEST).size());

    // A refused rename leaves the session's name as the switch's.
    ASSERT_EQ("ok", sim.command("ms-status " + addr(NEWEST) + " 0x804 -1 times 1").substr(0, 2));
    EXPECT_NE(0, write(NEWEST, "bay-3"));
    EXPECT_EQ(fullName, nameOf(NEWEST));

    // Below level 22600 there is no group to write.
    EXPECT_EQ(-21, write(OLD, "old-2"));
    EXPECT_TRUE(asked(0x801, OLD).empty());
    EXPECT_TRUE(asked(0x804, OLD).empty());
}

TEST_F(SwitchGroups, DeletionRemovesTheGroupOnTheSwitchAndFromTheSession) {
    // The session holds no group yet: the deletion reads it first.
    ASSERT_EQ(0, remove(NEWEST));
    EXPECT_EQ(1u, asked(0x801, NEWEST).size());
    auto deletions = asked(0x803, NEWEST);
    ASSERT_EQ(1u, deletions.size());
    EXPECT_EQ("bay-1", deletions[0].get("arg.sgdel.name"));
    EXPECT_EQ("10:00:00:05:1e:59:00:01", deletions[0].get("arg.sgdel.wwn"));
    expectNoGroup(NEWEST);
    // The switch has no group any more: both members read none.
    EXPECT_EQ(-21, askGroup(NEWEST));
    expectNoGroup(NEWEST);
    EXPECT_EQ(-21, askGroup(LEVEL22600));
    expectNoGroup(LEVEL22600);
    EXPECT_EQ(-17, remove(NEWEST)) << "no group is left to delete";
    EXPECT_EQ(1u, msCalls(NEWEST, 0x803).size());
    EXPECT_EQ(1u, asked(0x803, NEWEST).size());
}

TEST_F(SwitchGroups, AGroupThatCannotBeReadIsNotFound) {
    ASSERT_EQ("ok", sim.command("ms-status " + addr(NEWEST) + " 0x801 -1 times 1").substr(0, 2));
    EXPECT_EQ(-21, askGroup(NEWEST));
    expectNoGroup(NEWEST);
    EXPECT_EQ(-36, askGroup(NEWEST)) << "asked again, it is read again";
    expectGroup(NEWEST, "bay-1");
    EXPECT_EQ(2u, asked(0x801, NEWEST).size());
}
