// Zoning access for firmware 4.0 and 4.1 against the simulated fabric:
// creation without the member-list bound, the zone database stream with its
// size and checksums, the capabilities, and the reads from the zone database
// text.
#include "zoning_sim.h"

#include <algorithm>

#include "support/fake_connection.h"

namespace zoningtest {
namespace {

class Zoning4x : public ZoningSim {
protected:
    char const* scenarioFile() const override { return "zoning_reads.scn"; }
};

class Zoning40 : public Zoning4x {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Zoning4x::SetUp());
        ASSERT_NO_FATAL_FAILURE(open(EnumProxyVersion::Version_4_0));
    }
};

class Zoning41 : public Zoning4x {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(Zoning4x::SetUp());
        ASSERT_NO_FATAL_FAILURE(open(EnumProxyVersion::Version_4_1));
    }
    ZIRE_ZoningAccess_4_1_Impl* v41() const { return as<ZIRE_ZoningAccess_4_1_Impl>(); }
    // The zone database text, or "(null)".
    std::string dump() {
        std::unique_ptr<char[]> text(v41()->GetFullZoneDbDump());
        return text ? std::string(text.get()) : std::string("(null)");
    }
    // Empties the defined database and makes "cfg" (z1, z2) and "z1" (a1).
    void smallDatabase() {
        access->DefinedDbClear();
        MemberArg a1({"a1"}), zones({"z1", "z2"});
        access->ZoningObjectCreate("z1", T::ZoneStd, a1.get());
        access->ZoningObjectCreate("cfg", T::ZoneSet, zones.get());
    }
};

std::string const kPortWwn = "aa:bb:cc:dd:ee:ff:00:22";

// ---------------------------------------------------------------------------
// 4.0

TEST_F(Zoning40, CreateAndAddTakeMemberListsOfAnyLength) {
    std::string name64(64, 'n');
    MemberArg three({"m1", "m2", "m3"});
    access->ZoningObjectCreate(name64.c_str(), T::ZoneStd, three.get());
    auto sent = calls(30);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(name64, sent[0].get("arg.name"));
    EXPECT_EQ(2, sent[0].num("arg.type"));
    EXPECT_EQ("m1;m2;m3", sent[0].get("arg.members"));
    EXPECT_TRUE(calls(10).empty());

    // 300 characters travel whole, creating and adding.
    std::string a(150, 'a'), b(149, 'b');
    MemberArg long300({a, b});
    access->ZoningObjectCreate("long", T::ZoneAlias, long300.get());
    EXPECT_EQ(a + ";" + b, calls(30)[1].get("arg.members"));
    MemberArg more({std::string(300, 'c')});
    access->ZoningObjectAddMembers("long", T::ZoneAlias, more.get());
    ASSERT_EQ(1u, calls(31).size());
    EXPECT_EQ(std::string(300, 'c'), calls(31)[0].get("arg.members"));
    EXPECT_EQ((MemberList{{a, 0}, {b, 0}, {std::string(300, 'c'), 0}}), members("long", T::ZoneAlias, false));

    // No members: the empty text (which this switch refuses with -1).
    MemberArg none({});
    EXPECT_EQ(4, codeOf([&] { access->ZoningObjectCreate("empty", T::ZoneStd, none.get()); }));
    EXPECT_EQ("", calls(30).back().get("arg.members"));
}

TEST_F(Zoning40, ArgumentsAreRefusedUnsentAndStatusesTranslated) {
    MemberArg one({"1,1"});
    struct Case {
        std::function<void()> call;
        int code;
    } refused[] = {
        {[&] { access->ZoningObjectCreate(std::string(65, 'n').c_str(), T::ZoneStd, one.get()); }, 26},
        {[&] { access->ZoningObjectCreate(nullptr, T::ZoneStd, one.get()); }, 7},
        {[&] { access->ZoningObjectCreate("x", T::ZoneStd, nullptr); }, 7},
        {[&] { access->ZoningObjectCreate("x", T::All, one.get()); }, 18},
        {[&] { access->ZoningObjectAddMembers("z1", static_cast<T>(5), one.get()); }, 18},
        {[&] { access->ZoningObjectAddMembers("z1", T::ZonePro, one.get()); }, 18},
        {[&] { access->ZoningObjectAddMembers(nullptr, T::ZoneStd, one.get()); }, 7},
        {[&] { access->ZoningObjectAddMembers("z1", T::ZoneStd, nullptr); }, 7},
    };
    for (auto const& r : refused) EXPECT_EQ(r.code, codeOf(r.call));
    EXPECT_TRUE(calls(30).empty());
    EXPECT_TRUE(calls(31).empty());

    struct Status {
        int32_t status;
        int code;
    } statuses[] = {{-10105, 23}, {-10107, 17}, {-10109, 100}, {-10120, 32}};
    for (auto const& st : statuses) {
        ASSERT_TRUE(sim.overrideStatus(proxy(), 30, st.status, 1));
        EXPECT_EQ(st.code, codeOf([&] { access->ZoningObjectCreate("x", T::ZoneStd, one.get()); })) << st.status;
        ASSERT_TRUE(sim.overrideStatus(proxy(), 31, st.status, 1));
        EXPECT_EQ(st.code, codeOf([&] { access->ZoningObjectAddMembers("z1", T::ZoneStd, one.get()); })) << st.status;
    }
    ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 30));
    EXPECT_EQ(8, codeOf([&] { access->ZoningObjectCreate("x", T::ZoneStd, one.get()); }));
}

// ---------------------------------------------------------------------------
// 4.1: the stream, its size and checksums

TEST_F(Zoning41, TheStreamBecomesTheZoneDatabaseText) {
    smallDatabase();
    EXPECT_EQ("1cfg:z1;z2|2z1:a1|", dump());
    // Filler vanishes; 7 ends the stream as 5 does.
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-filler 0,10,200,255"));
    EXPECT_EQ("1cfg:z1;z2|2z1:a1|", dump());
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-end 7"));
    EXPECT_EQ("1cfg:z1;z2|2z1:a1|", dump());
    // Entries of kinds 8 and 9 keep their digit.
    ASSERT_TRUE(sim.modify(proxy(), "rawzone 8 r8 m1;m2"));
    EXPECT_EQ("1cfg:z1;z2|2z1:a1|8r8:m1;m2|", dump());

    // No end byte: no text, and the reads that need it raise 8 (a damaged
    // database is never an empty one).
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-end none"));
    EXPECT_EQ("(null)", dump());
    EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjectsByType(T::DefinedDb, false, false)); }));
    EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjects(false, false, false)); }));
    EXPECT_EQ(8, codeOf([&] { members("z1", T::ZoneStd, false); }));
    // A stream of length 0: 9; a refusal: its code, the data unread.
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-empty 1"));
    EXPECT_EQ(9, codeOf([&] { delete[] v41()->GetFullZoneDbDump(); }));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 37, -10120, 1));
    EXPECT_EQ(32, codeOf([&] { delete[] v41()->GetFullZoneDbDump(); }));
    ASSERT_TRUE(sim.garbleAfter(proxy(), 0, 37));
    EXPECT_EQ(8, codeOf([&] { delete[] v41()->GetFullZoneDbDump(); }));
}

TEST_F(Zoning41, SizesAndChecksums) {
    // A stream of exactly 1024 bytes: "3", "a", NUL, 1019 member bytes, NUL, end.
    access->DefinedDbClear();
    MemberArg big({std::string(1019, 'm')});
    access->ZoningObjectCreate("a", T::ZoneAlias, big.get());
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-max 4096"));
    ZIRE_ZoningCapabilitiesObject caps;
    v41()->GetZoneDbSize(&caps);
    EXPECT_EQ(4096, caps.getMaxSize());
    EXPECT_EQ(3072, caps.getAvailableSize());
    EXPECT_EQ(-1, caps.getMaxZones());  // nothing else changes

    struct State {
        int state;
        int code;
    } states[] = {{102, 31}, {255, 30}, {1, 0}};
    for (auto const& s : states) {
        ASSERT_TRUE(sim.modify(proxy(), "set zonedb-state " + std::to_string(s.state)));
        EXPECT_EQ(s.code, codeOf([&] { v41()->GetZoneDbSize(&caps); })) << s.state;
    }
    EXPECT_EQ(7, codeOf([&] { v41()->GetZoneDbSize(nullptr); }));

    // Checksums are the switch's, all 32 bits.
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-checksum-defined 0xffffffff"));
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-checksum-active 77"));
    EXPECT_EQ(-1, static_cast<int32_t>(v41()->GetZoneDbChecksum(EnumZoneDbType::DefinedDb)));
    EXPECT_EQ(77u, v41()->GetZoneDbChecksum(EnumZoneDbType::ActiveDb));
    EXPECT_EQ(0, calls(38)[0].num("arg"));
    EXPECT_EQ(1, calls(38)[1].num("arg"));
    size_t sent = calls(38).size();
    EXPECT_EQ(7, codeOf([&] { v41()->GetZoneDbChecksum(static_cast<EnumZoneDbType>(2)); }));
    EXPECT_EQ(sent, calls(38).size());
    access->ZoneSetDeactivate();
    EXPECT_EQ(11, codeOf([&] { v41()->GetZoneDbChecksum(EnumZoneDbType::ActiveDb); }));
}

TEST_F(Zoning41, TheCapabilitiesReadSizesAndBothChecksums) {
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-max 5000"));
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-checksum-defined 12"));
    ASSERT_TRUE(sim.modify(proxy(), "set zonedb-checksum-active 0xffffffff"));
    std::unique_ptr<ZIRE_ZoningCapabilitiesObject> caps(access->GetZoningCapabilities());
    EXPECT_EQ(5000, caps->getMaxSize());
    EXPECT_LT(caps->getAvailableSize(), 5000);
    EXPECT_EQ(1, caps->getDefinedChecksum()->valid);
    EXPECT_EQ(12u, caps->getDefinedChecksum()->value);
    EXPECT_EQ(1, caps->getActiveChecksum()->valid);
    EXPECT_EQ(0xffffffffu, caps->getActiveChecksum()->value);
    EXPECT_EQ(64, caps->getMaxNameLength());

    // Sizes the switch will not give stay -1; no active configuration is a
    // valid 0; another refusal leaves a checksum not valid.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 36, -10003, 1));
    ASSERT_TRUE(sim.overrideStatus(proxy(), 38, -10120, 1));
    access->ZoneSetDeactivate();
    caps.reset(access->GetZoningCapabilities());
    EXPECT_EQ(-1, caps->getMaxSize());
    EXPECT_EQ(-1, caps->getAvailableSize());
    EXPECT_EQ(0, caps->getDefinedChecksum()->valid);
    EXPECT_EQ(1, caps->getActiveChecksum()->valid);
    EXPECT_EQ(0u, caps->getActiveChecksum()->value);
    // A failed call: 8 and no record, whichever query it hits.
    for (uint32_t proc : {36u, 38u}) {
        ASSERT_TRUE(sim.garbleAfter(proxy(), 0, proc));
        EXPECT_EQ(8, codeOf([&] { delete access->GetZoningCapabilities(); })) << proc;
    }
}

// ---------------------------------------------------------------------------
// 4.1: reads

TEST_F(Zoning41, TheDefinedDatabaseInTextOrder) {
    sim.clearJournal(proxy());
    auto db = take(access->GetZoningObjectsByType(T::DefinedDb, true, false));
    // One stream and one name-server read; no per-object calls.
    EXPECT_EQ((std::vector<uint32_t>{60, 37}), procedures());
    EXPECT_EQ((Strings{"cfgA", "cfgB", "z1", "z2", "zt", "a1", "q1", "f1"}), namesOf(db));
    EXPECT_EQ((MemberList{{"z1", 512}, {"q1", 1024}}), db[0].members);
    EXPECT_EQ((MemberList{{"z2", 512}, {"f1", 2048}, {"elsewhere", 0}}), db[1].members);
    // Repeats stay in the record; an alias member is one.
    EXPECT_EQ((MemberList{{"a1", 4096}, {"1,1", 8}, {"1,1", 8}, {"nothing", 0}}), db[3].members);
    EXPECT_EQ((MemberList{{kPortWwn, 16},
                           {"20:00:00:00:c9:26:00:01", 32},
                           {"AA:BB:CC:DD:EE:FF:00:22", 128},
                           {kPortWwn + "(3)", 132},
                           {"10:00:00:00:00:00:00:99", 128}}),
              db[4].members);
    for (auto const& o : db) {
        EXPECT_FALSE(o.active);
        EXPECT_TRUE(o.hasMembers);
    }
    EXPECT_EQ(db.size(), take(access->GetZoningObjects(false, false, false)).size());
    EXPECT_EQ((Strings{"cfgA", "cfgB"}), namesOf(take(access->GetZoningObjectsByType(T::ZoneSet, false, false))));
    EXPECT_EQ((Strings{"a1"}), namesOf(take(access->GetZoningObjectsByType(T::ZoneAlias, false, false))));
    EXPECT_EQ((Strings{"z1", "z2", "zt", "q1", "f1"}),
              namesOf(take(access->GetZoningObjectsByType(T::AllZones, false, false))));
    EXPECT_EQ(7, codeOf([&] { take(access->GetZoningObjectsByType(T::ZoneStd, false, false)); }));
    EXPECT_EQ(7, codeOf([&] { take(access->GetZoningObjectsByType(T::All, false, false)); }));

    // Long names and members stay whole.
    std::string name300(300, 'z'), member300(300, 'm');
    ASSERT_TRUE(sim.modify(proxy(), "zone " + name300 + " " + member300 + " 1,1"));
    auto withLong = take(access->GetZoningObjectsByType(T::AllZones, false, false));
    EXPECT_EQ(name300, withLong[3].name);
    EXPECT_EQ((MemberList{{member300, 0}, {"1,1", 8}}), withLong[3].members);
    EXPECT_EQ((MemberList{{member300, 0}, {"1,1", 8}}), members(name300.c_str(), T::ZoneStd, false));
}

// What a listing reads, as one text per object: kind, name and members.
Strings described(std::vector<Object> const& objects) {
    Strings out;
    for (Object const& o : objects) {
        std::string line = std::to_string(static_cast<int>(o.type)) + " " + o.name + ":";
        for (Member const& m : o.members) line += " " + m.first + "/" + std::to_string(m.second);
        out.push_back(line);
    }
    return out;
}

TEST_F(Zoning41, AStreamReadWhileItArrivesReadsAsItsText) {
    // Enough zones for the answer to come in many pieces; each read while
    // the rest still comes reads as the text of the whole stream reads.
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(sim.modify(proxy(), "zone zc" + std::to_string(i) + " 1," + std::to_string(i % 64) + " a1 z1"));
    auto const listed = described(take(access->GetZoningObjectsByType(T::DefinedDb, true, false)));
    ASSERT_EQ(308u, listed.size());
    EXPECT_EQ("2 zc7: 1,7/8 a1/4096 z1/512", listed[5 + 7]);

    // An answer cut midway is sent again: the objects of the whole second
    // answer, none of the first one's twice.
    auto* connection = dynamic_cast<Fabric_Connection_Impl_RPC*>(access->getConnectionObj());
    ASSERT_NE(nullptr, connection);
    connection->setRetryCount(1);
    ASSERT_EQ("ok", sim.command("fault " + proxy() + " cut 6000 proc 37 times 1").substr(0, 2));
    sim.clearJournal(proxy());
    EXPECT_EQ(listed, described(take(access->GetZoningObjectsByType(T::DefinedDb, true, false))));
    auto const dumps = calls(37);
    ASSERT_EQ(2u, dumps.size());
    EXPECT_EQ("cut", dumps[0].get("reply"));

    // A member list holding the text's field separator: read as the text
    // reads it, which makes two fields of it.
    ASSERT_TRUE(sim.modify(proxy(), "zone zbar 1,1|2zq:1,2"));
    auto const split = described(take(access->GetZoningObjectsByType(T::AllZones, false, false)));
    auto const at = std::find(split.begin(), split.end(), "2 zbar: 1,1/8");
    ASSERT_NE(split.end(), at);
    ASSERT_NE(split.end(), at + 1);
    EXPECT_EQ("2 zq: 1,2/8", at[1]);
}

TEST_F(Zoning41, MembersOfOneObject) {
    sim.clearJournal(proxy());
    // Defined: each member once, alias and zone names typed, no name server.
    EXPECT_EQ((MemberList{{"a1", 4096}, {"1,1", 8}, {"nothing", 0}}), members("z2", T::ZoneStd, false, true));
    EXPECT_EQ((MemberList{{"z1", 512}, {"q1", 1024}}), members("cfgA", T::ZoneSet, false));
    // The kind is not compared.
    EXPECT_EQ((MemberList{{kPortWwn, 256}}), members("q1", T::ZoneStd, false, true));
    EXPECT_TRUE(calls(60).empty());
    // Active: from the active text, WWNs untyped.
    EXPECT_EQ((MemberList{{kPortWwn, 256}}), members("q1", T::ZoneQl, true, true));
    EXPECT_EQ((MemberList{{"1,1", 8}, {"1,2", 8}}), members("z1", T::ZoneStd, true));
    EXPECT_TRUE(calls(60).empty());
    // Fields of kinds 8 and 9 are no objects, and a member naming one is
    // typed as nothing.
    ASSERT_TRUE(sim.modify(proxy(), "zone zr r8 a1"));
    EXPECT_EQ((MemberList{{"r8", 0}, {"a1", 4096}}), members("zr", T::ZoneStd, false));
    EXPECT_EQ(10, codeOf([&] { members("r8", T::ZoneStd, false); }));
    EXPECT_EQ(10, codeOf([&] { members("r9", T::ZoneStd, false); }));
    EXPECT_EQ(10, codeOf([&] { members("absent", T::ZoneStd, false); }));
    EXPECT_EQ(10, codeOf([&] { members("absent", T::ZoneStd, true); }));
    EXPECT_EQ(10, codeOf([&] { members("cfgA", T::ZoneSet, true); }));
    EXPECT_EQ(10, codeOf([&] { members("a1", T::ZoneAlias, true); }));
    EXPECT_EQ(7, codeOf([&] { members(nullptr, T::ZoneStd, true); }));
    EXPECT_EQ(7, codeOf([&] { members("z1", T::All, false); }));

    ASSERT_TRUE(sim.modify(proxy(), "set primary-fcs 0"));
    EXPECT_EQ(14, codeOf([&] { members("z1", T::ZoneStd, true); }));
    EXPECT_EQ(14, codeOf([&] { take(access->GetZoningObjectsByType(T::ActiveDb, false, false)); }));
    ASSERT_TRUE(sim.modify(proxy(), "set primary-fcs 1"));
    access->ZoneSetDeactivate();
    EXPECT_EQ(9, codeOf([&] { members("z1", T::ZoneStd, true); }));
    EXPECT_EQ(11, codeOf([&] { take(access->GetZoningObjects(true, false, false)); }));
}

TEST_F(Zoning41, TheActiveDatabase) {
    auto db = take(access->GetZoningObjects(true, true, false));
    ASSERT_EQ(3u, db.size());
    EXPECT_EQ("cfgA", db[0].name);
    EXPECT_EQ((MemberList{{"z1", 512}, {"q1", 1024}}), db[0].members);
    EXPECT_EQ((MemberList{{"1,1", 8}, {"1,2", 8}}), db[1].members);
    EXPECT_EQ((MemberList{{kPortWwn, 16}}), db[2].members);
    EXPECT_TRUE(db[2].active);
    // A name-server refusal: unknown, no failure.
    ASSERT_TRUE(sim.overrideStatus(proxy(), 60, -1, 1));
    EXPECT_EQ(128u, take(access->GetZoningObjectsByType(T::ActiveDb, true, false))[2].members[0].second);
    ASSERT_TRUE(sim.modify(proxy(), "set ns-all-claim 9"));
    EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjectsByType(T::ActiveDb, true, false)); }));
}

// Every operation of the later levels raises 8, before any call, when the
// access object's connection is not an RPC connection.
TEST_F(Zoning41, AConnectionThatIsNotRPCRaises8BeforeAnyCall) {
    orvtest::FakeConnection fake(conn()->getConnectionDescriptor());
    Fabric_Connection_Ifc* real = access->getConnectionObj();
    access->setConnectionObj(&fake);
    MemberArg one({"1,1"});
    ZIRE_ZoningCapabilitiesObject caps;
    std::function<void()> const calls41[] = {
        [&] { access->ZoningObjectGetType("z1", true); },
        [&] { access->ZoningObjectCreate("x", T::ZoneStd, one.get()); },
        [&] { access->ZoningObjectAddMembers("z1", T::ZoneStd, one.get()); },
        [&] { take(access->GetZoningObjectsByType(T::DefinedDb, true, false)); },
        [&] { take(access->GetZoningObjects(true, false, false)); },
        [&] { members("z1", T::ZoneStd, false); },
        [&] { delete access->GetZoningCapabilities(); },
        [&] { v41()->GetZoneDbChecksum(EnumZoneDbType::DefinedDb); },
        [&] { v41()->GetZoneDbSize(&caps); },
        [&] { delete[] v41()->GetFullZoneDbDump(); },
    };
    for (auto const& call : calls41) EXPECT_EQ(8, codeOf(call));
    access->setConnectionObj(real);
    access.reset();
    open(EnumProxyVersion::Version_2_6);
    real = access->getConnectionObj();
    access->setConnectionObj(&fake);
    EXPECT_EQ(8, codeOf([&] { access->GetDefaultZoningBehavior(nullptr); }));
    EXPECT_EQ(8, codeOf([&] { members("zt", T::ZoneStd, false, true); }));
    EXPECT_EQ(8, codeOf([&] { take(access->GetZoningObjectsByType(T::AllZones, false, false)); }));
    access->setConnectionObj(real);
    EXPECT_TRUE(sim.journal(proxy()).empty());
}

}  // namespace
}  // namespace zoningtest
