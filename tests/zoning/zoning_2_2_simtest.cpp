// Zoning access for firmware 2.2 against the simulated fabric: edits with
// their limits, member classification, activation with its save, the
// operations this level lacks, and the listings of the defined and the
// active database.
#include "zoning_sim.h"

#include "foundation/LogManager.h"
#include "support/fake_connection.h"
#include "support/temp_files.h"

#include <string>

namespace zoningtest {
namespace {

class Zoning22 : public ZoningSim {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ZoningSim::SetUp());
        ASSERT_NO_FATAL_FAILURE(open(EnumProxyVersion::Version_2_2));
    }
};

TEST_F(Zoning22, CreateChecksNameAndMemberTextBeforeSending) {
    std::string name64(64, 'n');
    MemberArg one({"1,2"});
    access->ZoningObjectCreate(name64.c_str(), T::ZoneStd, one.get());
    auto sent = calls(10);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(name64, sent[0].get("arg.name"));
    EXPECT_EQ(2, sent[0].num("arg.type"));
    EXPECT_EQ("1,2", sent[0].get("arg.members"));

    std::string name65(65, 'n');
    EXPECT_EQ(26, codeOf([&] { access->ZoningObjectCreate(name65.c_str(), T::ZoneStd, one.get()); }));

    // Members joined with ";": 100 + 1 + 155 characters are sent, one more is not.
    std::string a(100, 'a'), b(155, 'b');
    MemberArg at256({a, b});
    access->ZoningObjectCreate("m256", T::ZoneAlias, at256.get());
    ASSERT_EQ(2u, calls(10).size());
    EXPECT_EQ(a + ";" + b, calls(10)[1].get("arg.members"));
    MemberArg at257({a, b + "b"});
    EXPECT_EQ(17, codeOf([&] { access->ZoningObjectCreate("m257", T::ZoneAlias, at257.get()); }));
    EXPECT_EQ(17, codeOf([&] { access->ZoningObjectAddMembers("m256", T::ZoneAlias, at257.get()); }));

    // Arguments refused before anything is sent: a missing name or vector, a
    // kind not edited, a member that would split into two.
    MemberArg split({"a;b"});
    EXPECT_EQ(7, codeOf([&] { access->ZoningObjectCreate(nullptr, T::ZoneStd, one.get()); }));
    EXPECT_EQ(7, codeOf([&] { access->ZoningObjectCreate("x", T::ZoneStd, nullptr); }));
    EXPECT_EQ(18, codeOf([&] { access->ZoningObjectCreate("x", T::ZonePro, one.get()); }));
    EXPECT_EQ(18, codeOf([&] { access->ZoningObjectDelete("x", T::All); }));
    EXPECT_EQ(7, codeOf([&] { access->ZoningObjectCreate("x", T::ZoneStd, split.get()); }));
    EXPECT_EQ(7, codeOf([&] { access->ZoningObjectRemoveMembers("z1", T::ZoneStd, split.get()); }));
    EXPECT_EQ(2u, calls(10).size());
    EXPECT_TRUE(calls(11).empty());
    EXPECT_TRUE(calls(12).empty());
    EXPECT_TRUE(calls(13).empty());

    // A switch refusal: the translated code (a duplicate name answers -1).
    EXPECT_EQ(4, codeOf([&] { access->ZoningObjectCreate("z1", T::ZoneStd, one.get()); }));
    access->ZoningObjectDelete("m256", T::ZoneAlias);
    EXPECT_EQ(nullptr, access->ZoningObjectExists("m256"));
}

TEST_F(Zoning22, RemoveSendsOneRequestPerMemberUpToTheFirstRefusal) {
    MemberArg three({"1,2", "not-a-member", "a1"});
    EXPECT_EQ(4, codeOf([&] { access->ZoningObjectRemoveMembers("z1", T::ZoneStd, three.get()); }));
    auto sent = calls(12);
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("1,2", sent[0].get("arg.members"));
    EXPECT_EQ("not-a-member", sent[1].get("arg.members"));
    // The first stays removed, the third was never sent.
    MemberList left = members("z1", T::ZoneStd, false);
    EXPECT_EQ((MemberList{{"10:00:00:00:c9:21:00:01", 256}, {"a1", 4096}}), left);
}

TEST_F(Zoning22, MemberNamesAreClassifiedWithinThemselves) {
    struct Case {
        char const* name;
        bool typing;
        uint32_t bits;
        size_t nameServerCalls;
    } cases[] = {
        {"1,2", false, 8, 0},
        {"1,2(5)", true, 12, 0},
        {"a1", true, 0, 0},
        {"3,4[8]", false, 10, 0},
        {"10:00:00:00:c9:21:00:01", false, 256, 0},
        {"H{10:00:00:00:c9:21:00:01}", false, 257, 0},
        {"x}H{10:00:00:00:c9:21:00:01", false, 257, 0},  // "}" before "H{": the text after "H{"
        {"}H{", false, 1, 0},
        {"10:00:00:00:c9:21:00:01", true, 16, 1},  // a port name the name server knows
        {"H{10:00:00:00:c9:21:00:01}", true, 17, 1},
        {"20:00:00:00:c9:21:00:01", true, 32, 2},   // a node name it knows
        {"10:00:00:00:c9:99:99:99", true, 128, 2},  // neither
    };
    for (auto const& c : cases) {
        sim.clearJournal(proxy());
        EXPECT_EQ(c.bits, static_cast<uint32_t>(access->ZoningMemberObjectGetType(c.name, c.typing, false))) << c.name;
        auto ns = calls(60);
        EXPECT_EQ(c.nameServerCalls, ns.size()) << c.name;
        if (!ns.empty()) {
            EXPECT_EQ(0x121, ns[0].num("arg.cmd")) << c.name;
        }
        if (ns.size() > 1) {
            EXPECT_EQ(0x139, ns[1].num("arg.cmd")) << c.name;
        }
    }
    EXPECT_EQ(7, codeOf([&] { access->ZoningMemberObjectGetType(nullptr, false, false); }));
}

TEST_F(Zoning22, ExistenceAndTypesComeFromTheDefinedDatabase) {
    std::unique_ptr<ZIRE_ZoningObject> z1(access->ZoningObjectExists("z1"));
    ASSERT_NE(nullptr, z1);
    EXPECT_STREQ("z1", z1->getZoningObjectName());
    EXPECT_EQ(T::ZoneStd, z1->getZoningObjectType());
    EXPECT_EQ(nullptr, z1->getZoningObjectMembers());
    EXPECT_EQ(0, calls(14)[0].num("arg.type"));
    EXPECT_EQ(nullptr, access->ZoningObjectExists("nothing"));
    struct Case {
        char const* name;
        T type;
    } cases[] = {{"cfg1", T::ZoneSet}, {"z2", T::ZoneStd}, {"a1", T::ZoneAlias}, {"q1", T::ZoneQl}, {"f1", T::ZoneFa}};
    for (auto const& c : cases) {
        EXPECT_EQ(c.type, access->ZoningObjectGetType(c.name, true)) << c.name;
    }
    EXPECT_EQ(4, codeOf([&] { access->ZoningObjectGetType("nothing", false); }));
}

TEST_F(Zoning22, ActivationIsFollowedByOneSaveOnlyWhenItSucceeds) {
    long before = timeoutMs();
    access->ZoneSetActivate("cfg2");
    EXPECT_EQ((std::vector<uint32_t>{17, 22}), procedures());
    EXPECT_EQ("cfg2", calls(17)[0].get("arg"));
    EXPECT_EQ(before, timeoutMs());

    sim.clearJournal(proxy());
    ASSERT_TRUE(sim.overrideStatus(proxy(), 17, -1, 1));
    EXPECT_EQ(27, codeOf([&] { access->ZoneSetActivate("cfg1"); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 17, -10120, 1));
    EXPECT_EQ(32, codeOf([&] { access->ZoneSetActivate("cfg1"); }));
    EXPECT_EQ((std::vector<uint32_t>{17, 17}), procedures());
    EXPECT_EQ(before, timeoutMs());

    // A failing save is reported as the save's.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 22, -1, 1));
    try {
        access->ZoneSetActivate("cfg1");
        ADD_FAILURE() << "no exception";
    } catch (ZIRE_ZoningException const& e) {
        EXPECT_EQ(4, e.getErrorCode());
        EXPECT_STREQ("DefinedDbSave", e.getErrorMessage());
    }

    // -1 from deactivation, clearing and saving.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 18, -1, 1));
    EXPECT_EQ(33, codeOf([&] { access->ZoneSetDeactivate(); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 19, -1, 1));
    EXPECT_EQ(34, codeOf([&] { access->DefinedDbClear(); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 22, -1, 1));
    EXPECT_EQ(4, codeOf([&] { access->DefinedDbSave(); }));

    // A commit is a save.
    sim.clearJournal(proxy());
    access->TransactionCommit();
    EXPECT_EQ((std::vector<uint32_t>{22}), procedures());
}

TEST_F(Zoning22, WhatThisLevelLacksRaises12WithoutTraffic) {
    unsigned char wwn[8] = {};
    std::vector<std::pair<char const*, std::function<void()>>> lacking = {
        {"TransactionStart", [&] { access->TransactionStart(); }},
        {"TransactionRollback", [&] { access->TransactionRollback(); }},
        {"TransactionGetStatus", [&] { access->TransactionGetStatus(); }},
        {"DefinedDbValidate", [&] { delete access->DefinedDbValidate(); }},
        {"GetDefaultZoningBehavior", [&] { access->GetDefaultZoningBehavior(wwn); }},
        {"SetDefaultZoningBehavior",
         [&] { access->SetDefaultZoningBehavior(wwn, EnumDefaultZoningBehavior::NoAccess); }},
        {"GetZoningObjectsByType", [&] { take(access->GetZoningObjectsByType(T::DefinedDb, false, false)); }},
    };
    for (auto const& l : lacking) {
        try {
            l.second();
            ADD_FAILURE() << l.first;
        } catch (ZIRE_ZoningException const& e) {
            EXPECT_EQ(12, e.getErrorCode()) << l.first;
            EXPECT_STREQ(l.first, e.getErrorMessage());
        }
    }
    std::unique_ptr<ZIRE_ZoningCapabilitiesObject> caps(access->GetZoningCapabilities());
    EXPECT_EQ(98232, caps->getMaxSize());
    EXPECT_EQ(64, caps->getMaxNameLength());
    EXPECT_EQ(-1, caps->getMaxZones());
    EXPECT_EQ(-1, caps->getAvailableSize());
    EXPECT_EQ(0, caps->getDefinedChecksum()->valid);
    EXPECT_EQ(0, caps->getActiveChecksum()->valid);
    EXPECT_TRUE(sim.journal(proxy()).empty());
}

TEST_F(Zoning22, NamesOfTheDefinedAndTheActiveDatabase) {
    EXPECT_EQ((Strings{"z1", "z2"}), take(access->GetZoningObjectNames(T::ZoneStd, false)));
    EXPECT_EQ((Strings{"cfg1"}), take(access->GetZoningObjectNames(T::ZoneSet, true)));
    // The active zones of a kind: members of the effective zone set.
    EXPECT_EQ((Strings{"z1"}), take(access->GetZoningObjectNames(T::ZoneStd, true)));
    EXPECT_EQ((Strings{"q1"}), take(access->GetZoningObjectNames(T::ZoneQl, true)));
    // Every kind; the kinds the switch refuses (5, 7) are passed over.
    EXPECT_EQ((Strings{"cfg1", "cfg2", "z1", "z2", "a1", "q1", "f1"}),
              take(access->GetZoningObjectNames(T::All, false)));
    EXPECT_EQ((Strings{"cfg1", "z1", "z2", "q1", "f1"}), take(access->GetZoningObjectNames(T::All, true)));
    EXPECT_EQ(9, codeOf([&] { access->GetZoningObjectNames(T::ZoneAlias, true); }));
    EXPECT_EQ(7, codeOf([&] { access->GetZoningObjectNames(T::ZonePro, false); }));
    // A kind with no objects: no list.
    access->ZoningObjectDelete("f1", T::ZoneFa);
    bool present = true;
    take(access->GetZoningObjectNames(T::ZoneFa, false), &present);
    EXPECT_FALSE(present);
}

TEST_F(Zoning22, MembersOfTheDefinedAndTheActiveDatabase) {
    // A zone: its alias typed as an alias; in the active view the alias
    // stands for its own members.
    EXPECT_EQ((MemberList{{"10:00:00:00:c9:21:00:01", 256}, {"a1", 4096}, {"1,2", 8}}),
              members("z1", T::ZoneStd, false));
    EXPECT_EQ((MemberList{{"10:00:00:00:c9:21:00:01", 16}, {"10:00:00:00:c9:21:00:03", 128}, {"1,7", 8}, {"1,2", 8}}),
              members("z1", T::ZoneStd, true, true));
    // A zone set: each zone by the kind it is defined as; the effective one
    // also in the active view.
    MemberList cfg1{{"z1", 512}, {"q1", 1024}, {"f1", 2048}};
    EXPECT_EQ(cfg1, members("cfg1", T::ZoneSet, false));
    EXPECT_EQ(cfg1, members("cfg1", T::ZoneSet, true));
    EXPECT_EQ(10, codeOf([&] { members("cfg2", T::ZoneSet, true); }));
    EXPECT_EQ(10, codeOf([&] { members("z2", T::ZoneStd, true); }));
    EXPECT_EQ(10, codeOf([&] { members("a1", T::ZoneAlias, true); }));
    EXPECT_EQ(7, codeOf([&] { members("z1", T::All, false); }));

    // A name the switch repeats is listed once.
    ASSERT_TRUE(sim.modify(proxy(), "set repeat-names 1"));
    EXPECT_EQ((MemberList{{"m1", 0}, {"m2", 0}}), members("q1", T::ZoneQl, false));
}

TEST_F(Zoning22, ObjectsOfTheDefinedAndTheActiveDatabase) {
    auto zones = take(access->GetZoningObjects(T::ZoneStd, false, false));
    EXPECT_EQ((Strings{"z1", "z2"}), namesOf(zones));
    EXPECT_EQ(T::ZoneStd, zones[1].type);
    EXPECT_FALSE(zones[1].hasMembers);

    // Every kind at once: 8 is sent and given to every record.
    sim.clearJournal(proxy());
    auto all = take(access->GetZoningObjects(T::All, false, false));
    EXPECT_EQ(8, calls(15)[0].num("arg"));
    EXPECT_EQ(7u, all.size());
    for (auto const& o : all) {
        EXPECT_EQ(T::All, o.type) << o.name;
    }

    // The active view: the effective zone set, then its zones by their type.
    auto active = take(access->GetZoningObjects(T::All, true, false));
    EXPECT_EQ((Strings{"cfg1", "z1", "q1", "f1"}), namesOf(active));
    EXPECT_EQ(T::ZoneQl, active[2].type);
    EXPECT_TRUE(active[2].active);
    EXPECT_EQ((Strings{"f1"}), namesOf(take(access->GetZoningObjects(T::ZoneFa, true, false))));

    // Whole databases with their members: each object with its own kind.
    auto defined = take(access->GetZoningObjects(false, false, false));
    ASSERT_EQ(7u, defined.size());
    EXPECT_EQ("cfg1", defined[0].name);
    EXPECT_EQ(T::ZoneSet, defined[0].type);
    EXPECT_EQ((MemberList{{"z1", 512}, {"q1", 1024}, {"f1", 2048}}), defined[0].members);
    EXPECT_EQ("a1", defined[4].name);
    EXPECT_EQ((MemberList{{"10:00:00:00:c9:21:00:03", 256}, {"1,7", 8}}), defined[4].members);
    auto activeDb = take(access->GetZoningObjects(true, false, false));
    ASSERT_EQ(4u, activeDb.size());
    EXPECT_EQ((MemberList{{"z1", 512}, {"q1", 1024}, {"f1", 2048}}), activeDb[0].members);
    EXPECT_EQ((MemberList{{"H{10:00:00:00:c9:21:00:01}", 257}}), activeDb[3].members);
}

TEST_F(Zoning22, OperationsTraceEntryAndExitInTheZoningCategory) {
    orvtest::TempFile trace("zoningtrace");
    ASSERT_TRUE(LogManager::turnOnTracing(VestrelString(Vstl_Zoning), VestrelString(trace.path().c_str())));
    MemberArg one({"1,2"});
    access->ZoningObjectCreate("zt", T::ZoneStd, one.get());
    EXPECT_EQ(26, codeOf([&] { access->ZoningObjectCreate(std::string(65, 'n').c_str(), T::ZoneStd, one.get()); }));
    LogManager::turnOffTracing(VestrelString(Vstl_Zoning));
    std::string const text = orvtest::readFile(trace.path());
    EXPECT_NE(std::string::npos, text.find("Entering Method")) << text;
    EXPECT_NE(std::string::npos, text.find("ZoningObjectCreate Version 2.2")) << text;
    EXPECT_NE(std::string::npos, text.find("ZoningObjectName=zt ZoningObjectType=2")) << text;
    // One exit record: the failed create writes none.
    size_t exits = 0;
    for (size_t at = text.find("Exiting Method"); at != std::string::npos; at = text.find("Exiting Method", at + 1))
        ++exits;
    EXPECT_EQ(1u, exits) << text;
}

TEST_F(Zoning22, AConnectionThatIsNotRPCRaises8BeforeAnyCall) {
    orvtest::FakeConnection fake(conn()->getConnectionDescriptor());
    Fabric_Connection_Ifc* real = access->getConnectionObj();
    access->setConnectionObj(&fake);
    MemberArg one({"1,2"});
    EXPECT_EQ(8, codeOf([&] { access->ZoningObjectCreate("x", T::ZoneStd, one.get()); }));
    EXPECT_EQ(8, codeOf([&] { access->ZoneSetActivate("cfg1"); }));
    EXPECT_EQ(8, codeOf([&] { access->ZoningMemberObjectGetType("10:00:00:00:c9:21:00:01", true, false); }));
    EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjectNames(T::ZoneStd, false)); }));
    access->setConnectionObj(real);
    EXPECT_TRUE(sim.journal(proxy()).empty());
}

// Texts the switch reads back split at "|", ":" and ";": a name holding one
// would make objects appear that were never created.
TEST_F(Zoning22, NamesThatWouldSplitAnObjectAreRefusedUnsent) {
    MemberArg one({"1,1"});
    MemberArg smuggled({"1,1|zone evil:2,2"});
    for (EnumProxyVersion level : {EnumProxyVersion::Version_2_2, EnumProxyVersion::Version_4_0}) {
        access.reset();
        open(level);
        for (char const* name : {"zy:1", "a|b", "a;b", "a b", "a\tb", "a\x7f"})
            EXPECT_EQ(7, codeOf([&] { access->ZoningObjectCreate(name, T::ZoneStd, one.get()); })) << name;
        EXPECT_EQ(7, codeOf([&] { access->ZoningObjectCreate("ok", T::ZoneStd, smuggled.get()); }));
        EXPECT_EQ(7, codeOf([&] { access->ZoningObjectAddMembers("z1", T::ZoneStd, smuggled.get()); }));
        EXPECT_EQ(7, codeOf([&] { access->ZoningObjectRemoveMembers("z1", T::ZoneStd, smuggled.get()); }));
        EXPECT_EQ(26, codeOf([&] { access->ZoningObjectCreate(std::string(65, 'n').c_str(), T::ZoneStd, one.get()); }));
    }
    // A name longer than any object's is answered without asking.
    EXPECT_EQ(nullptr, access->ZoningObjectExists(std::string(65, 'n').c_str()));
    for (uint32_t proc : {10u, 11u, 12u, 14u, 30u, 31u}) EXPECT_TRUE(calls(proc).empty()) << proc;
}

TEST_F(Zoning22, NothingInEffectIsNoConfiguration) {
    access->ZoneSetDeactivate();
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjectNames(T::ZoneSet, true)); }));
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjects(T::ZoneSet, true, false)); }));
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjects(T::All, true, false)); }));
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjects(true, false, false)); }));
    // Every kind's names still list the defined zones, without a "" zone set.
    for (auto const& n : take(access->GetZoningObjectNames(T::All, true))) EXPECT_FALSE(n.empty());
}

// A failed list call is raised, never read as "nothing of that kind".
TEST_F(Zoning22, FailuresAreNeverTakenForEmptyLists) {
    ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10120, 1));  // the alias list of the member read
    EXPECT_EQ(32, codeOf([&] { members("z1", T::ZoneStd, false); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10120, 1));  // the first kind of every kind
    EXPECT_EQ(32, codeOf([&] { take(access->GetZoningObjectNames(T::All, false)); }));
    ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 15));
    EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjectNames(T::All, true)); }));
    // "Nothing found" is no failure.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 15, -10100, 1));
    EXPECT_EQ((MemberList{{"10:00:00:00:c9:21:00:01", 256}, {"a1", 0}, {"1,2", 8}}), members("z1", T::ZoneStd, false));
    // The alias of an active zone stands for its members; an alias the
    // switch cannot list fails the read.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 16, -10120));
    EXPECT_EQ(32, codeOf([&] { members("z1", T::ZoneStd, true); }));
}

}  // namespace
}  // namespace zoningtest
