// Zoning names end to end: the name the library sends is the name it stores,
// lists and keys by. A name the switch holds keeps its bytes, whatever they
// are, in the session's objects and in every request made from them; a name
// a caller gives that the switch's name rules do not allow is refused before
// anything is sent.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "tests/zelt/zoning/zoning_lists_sim.h"

namespace {

using namespace zlisttest;

constexpr uint32_t TAG_ZONE = 0x800B0A06;

bool hasLine(std::vector<std::string> const& lines, std::string const& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class ZoningExactNames : public ZoningListsSim {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open()); }
    // A new session, which reads the zone database as the switch now holds it.
    void reopen() {
        ref = SessionRef();
        CloseFabricSession(&sessionId_);
        std::memset(&sessionId_, 0, sizeof sessionId_);
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &sessionId_, &fabricId_);
        ASSERT_EQ(0, rc);
        fabric = fabricId_;
        sessionId = fabric.sessionId;
        ref = held();
        sim.clearJournal(addr(0));
    }
    int create(ObjTypeGeneric* record, std::string* oid) {
        OID_t made{};
        int rc = CreateFabricObject(&fabric, record, &made);
        *oid = rc == 0 ? text(made) : std::string();
        return rc;
    }
    int member(char const* target, std::string* oid) {
        ObjTypeZoneMember r{};
        r.objType = 22;
        std::strncpy(r.ZoneMemberTarget.oid, target, sizeof r.ZoneMemberTarget.oid - 1);
        return create(reinterpret_cast<ObjTypeGeneric*>(&r), oid);
    }
    std::vector<OID_t> listOf(std::vector<std::string> const& oids) {
        std::vector<OID_t> out;
        for (auto const& o : oids) out.push_back(oidOf(o, sessionId));
        out.push_back(oidOf(""));
        return out;
    }
    int tx(short value, uint32_t tag = 0xa0b23) {
        SessionRef s = held();
        return zoningfix::capsWrite(s.get(), tag, value);
    }
    std::vector<fsim::JournalEntry> calls(uint32_t proc) { return sim.journalOf(addr(0), proc); }
};

// A zone whose name holds a byte outside printable ASCII, beside the zone
// that the name without that byte would be: listed, read, edited and
// deleted under its own name.
TEST_F(ZoningExactNames, ASwitchNameKeepsItsBytesInTheObjectsAndInEveryRequest) {
    std::string const odd = "z\xe9";
    ASSERT_TRUE(sim.modify(addr(0), "zone \"z\\xe9\" 1,8"));
    ASSERT_TRUE(sim.modify(addr(0), "zone z 1,9"));
    ASSERT_NO_FATAL_FAILURE(reopen());

    std::vector<Rec> const zones = list(10);
    Rec const* listed = find(zones, 10, odd);
    ASSERT_NE(nullptr, listed) << "the zone is listed under its own name";
    Rec const* plain = find(zones, 10, "z");
    ASSERT_NE(nullptr, plain);
    EXPECT_NE(listed->oid, plain->oid);
    std::string const zoneOid = listed->oid;
    Rec read;
    ASSERT_EQ(0, single(zoneOid, &read));
    EXPECT_EQ(odd, read.name);

    ASSERT_EQ(0, tx(1));
    std::string m;
    ASSERT_EQ(0, member("f0000110000000000000", &m));
    OID_t zone = oidOf(zoneOid, sessionId);
    std::vector<OID_t> members = listOf({m});
    ASSERT_EQ(0, AddSetMember(&zone, TAG_ZONE, members.data()));
    auto added = calls(31);
    ASSERT_EQ(1u, added.size());
    EXPECT_EQ(odd, added[0].get("arg.name"));
    EXPECT_EQ("1,16", added[0].get("arg.members"));

    std::vector<OID_t> doomed = listOf({zoneOid});
    ASSERT_EQ(0, DeleteObjects(doomed.data()));
    auto deleted = calls(13);
    ASSERT_EQ(1u, deleted.size());
    EXPECT_EQ(odd, deleted[0].get("arg.name"));
    ASSERT_EQ(0, tx(1, 0xa0b24));

    auto const shown = sim.show(addr(0));
    EXPECT_TRUE(hasLine(shown, "zone z 1,9")) << "the other zone stays";
    for (auto const& line : shown) EXPECT_EQ(std::string::npos, line.find("zone " + odd)) << line;
    std::vector<Rec> const after = list(10);
    EXPECT_NE(nullptr, find(after, 10, "z"));
    EXPECT_EQ(nullptr, find(after, 10, odd));
}

// Zone, alias and zone set names with a byte the switch's name rules do not
// allow: -3 and nothing sent, inside an open transaction.
TEST_F(ZoningExactNames, ACallersNameOutsideTheSwitchsRulesIsRefusedUnsent) {
    ASSERT_EQ(0, tx(1));
    std::string m, out;
    ASSERT_EQ(0, member("f0000110000000000000", &m));
    std::vector<OID_t> members = listOf({m});
    std::vector<Rec> const listed = list(10);
    Rec const* zs1 = find(listed, 10, "zs1");
    ASSERT_NE(nullptr, zs1);
    std::vector<OID_t> zones = listOf({zs1->oid});
    sim.clearJournal(addr(0));
    for (char const* name : {"\xc3\xa9t\xc3\xa9", "z\xe9", "del\x7f", "tab\there"}) {
        ObjTypeZone z{};
        z.objType = 10;
        z.ZoneName = const_cast<char*>(name);
        z.ZoneType = 1;
        z.Member = members.data();
        EXPECT_EQ(-3, create(reinterpret_cast<ObjTypeGeneric*>(&z), &out)) << name;
        ObjTypeZoneAlias a{};
        a.objType = 20;
        a.ZoneAliasName = const_cast<char*>(name);
        a.Member = members.data();
        EXPECT_EQ(-3, create(reinterpret_cast<ObjTypeGeneric*>(&a), &out)) << name;
        ObjTypeZoneSet s{};
        s.objType = 11;
        s.ZoneSetName = const_cast<char*>(name);
        s.Member = zones.data();
        EXPECT_EQ(-3, create(reinterpret_cast<ObjTypeGeneric*>(&s), &out)) << name;
    }
    EXPECT_TRUE(calls(30).empty());
    ASSERT_EQ(0, tx(0));
}

// Names that the zone database's member lists would read as members (a
// domain and port pair, a modifier, a WWN): -3 and nothing sent, for zones,
// aliases and zone sets; a name that merely holds one of those characters
// reads back as itself and is made, put in a zone and found there again.
TEST_F(ZoningExactNames, ANameThatReadsAsAMemberIsRefusedUnsent) {
    ASSERT_EQ(0, tx(1));
    std::string m, out;
    ASSERT_EQ(0, member("f0000110000000000000", &m));
    std::vector<OID_t> members = listOf({m});
    std::vector<Rec> const zonesBefore = list(10);
    Rec const* zs1 = find(zonesBefore, 10, "zs1");
    ASSERT_NE(nullptr, zs1);
    std::vector<OID_t> zones = listOf({zs1->oid});
    sim.clearJournal(addr(0));
    for (char const* name : {"1,5", "H{1,6}", "al(5)", "1,4[e8]", "21,00,00", "1 ,5", "+3,4"}) {
        ObjTypeZone z{};
        z.objType = 10;
        z.ZoneName = const_cast<char*>(name);
        z.ZoneType = 1;
        z.Member = members.data();
        EXPECT_EQ(-3, create(reinterpret_cast<ObjTypeGeneric*>(&z), &out)) << name;
        ObjTypeZoneAlias a{};
        a.objType = 20;
        a.ZoneAliasName = const_cast<char*>(name);
        a.Member = members.data();
        EXPECT_EQ(-3, create(reinterpret_cast<ObjTypeGeneric*>(&a), &out)) << name;
        ObjTypeZoneSet s{};
        s.objType = 11;
        s.ZoneSetName = const_cast<char*>(name);
        s.Member = zones.data();
        EXPECT_EQ(-3, create(reinterpret_cast<ObjTypeGeneric*>(&s), &out)) << name;
    }
    EXPECT_TRUE(calls(30).empty());

    ObjTypeZoneAlias a{};
    a.objType = 20;
    a.ZoneAliasName = const_cast<char*>("a,b");
    a.Member = members.data();
    std::string alias;
    ASSERT_EQ(0, create(reinterpret_cast<ObjTypeGeneric*>(&a), &alias));
    std::vector<OID_t> aliases = listOf({alias});
    ObjTypeZone z{};
    z.objType = 10;
    z.ZoneName = const_cast<char*>("za");
    z.ZoneType = 1;
    z.Member = aliases.data();
    ASSERT_EQ(0, create(reinterpret_cast<ObjTypeGeneric*>(&z), &out));
    ASSERT_EQ(0, tx(1, 0xa0b24));
    std::vector<Rec> const zonesNow = list(10);
    Rec const* za = find(zonesNow, 10, "za");
    ASSERT_NE(nullptr, za);
    std::vector<Rec> const aliasRecs = list(20);
    Rec const* listedAlias = find(aliasRecs, 20, "a,b");
    ASSERT_NE(nullptr, listedAlias);
    EXPECT_EQ(std::vector<std::string>{listedAlias->oid}, za->members) << "the zone lists the alias";
}

// A zone whose name is longer than the switch's requests carry: the name
// is known to exist, and its edits answer -207 with nothing sent.
TEST_F(ZoningExactNames, ANameLongerThanTheRequestsCarryExistsAndIsNotEdited) {
    std::string const longName(70, 'L');
    ASSERT_TRUE(sim.modify(addr(0), "zone " + longName + " 1,8"));
    ASSERT_NO_FATAL_FAILURE(reopen());
    std::vector<Rec> const zones = list(10);
    Rec const* listed = find(zones, 10, longName);
    ASSERT_NE(nullptr, listed);
    OID_t db = zoningOid("0018");
    OID_t found{};
    std::string name = longName;
    EXPECT_EQ(1, ZoningObjectNameExists(&db, &name[0], &found));
    EXPECT_EQ(listed->oid, text(found));

    ASSERT_EQ(0, tx(1));
    std::string m;
    ASSERT_EQ(0, member("f0000110000000000000", &m));
    sim.clearJournal(addr(0));
    OID_t zone = oidOf(listed->oid, sessionId);
    std::vector<OID_t> members = listOf({m});
    EXPECT_EQ(-207, AddSetMember(&zone, TAG_ZONE, members.data()));
    Rec read;
    ASSERT_EQ(0, single(listed->oid, &read));
    ASSERT_FALSE(read.members.empty());
    std::vector<OID_t> present = listOf({read.members[0]});
    EXPECT_EQ(-207, RemoveSetMember(&zone, TAG_ZONE, present.data()));
    std::vector<OID_t> doomed = listOf({listed->oid});
    EXPECT_EQ(-207, DeleteObjects(doomed.data()));
    for (uint32_t proc : {11u, 12u, 13u, 31u, 32u, 33u}) EXPECT_TRUE(calls(proc).empty()) << proc;
    ASSERT_EQ(0, tx(0));
    EXPECT_TRUE(hasLine(sim.show(addr(0)), "zone " + longName + " 1,8"));
}

// A name that changes kind between two listings (a zone goes, an alias of
// the name comes, and back): each listing hands out an identifier of the
// listed kind naming the object the switch holds; the old kind's identifier
// no longer reads as an object of the switch. Behind a 4.1 and a 2.6 proxy.
class ZoningNameKinds : public ZoningExactNames, public ::testing::WithParamInterface<char const*> {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(GetParam())); }
};

INSTANTIATE_TEST_SUITE_P(Proxies, ZoningNameKinds, ::testing::Values(kScenario41, kScenario26),
                         [](::testing::TestParamInfo<char const*> const& info) {
                             return std::string(info.param == kScenario41 ? "Level5" : "Level2");
                         });

TEST_P(ZoningNameKinds, ANameThatChangesKindGetsAnIdentifierOfItsNewKind) {
    ASSERT_TRUE(sim.modify(addr(0), "zone zY 1,8"));
    ASSERT_NO_FATAL_FAILURE(reopen());
    std::vector<Rec> const zones = list(10);
    Rec const* zone = find(zones, 10, "zY");
    ASSERT_NE(nullptr, zone);
    std::string const zoneOid = zone->oid;

    ASSERT_TRUE(sim.modify(addr(0), "no-zone zY"));
    ASSERT_TRUE(sim.modify(addr(0), "alias zY 1,9"));
    std::vector<Rec> const aliasesNow = list(20);
    Rec const* alias = find(aliasesNow, 20, "zY");
    ASSERT_NE(nullptr, alias);
    std::string const aliasOid = alias->oid;
    EXPECT_EQ("0014", aliasOid.substr(0, 4));
    Rec read;
    ASSERT_EQ(0, single(aliasOid, &read));
    EXPECT_EQ(20, read.type);
    ASSERT_EQ(1u, read.members.size());
    Rec target;
    ASSERT_EQ(0, single(read.members[0], &target));
    EXPECT_EQ("f0000109", target.target.substr(0, 8));
    EXPECT_NE(0, single(zoneOid, &read)) << "the zone is gone from the switch";
    OID_t db = zoningOid("0018");
    OID_t found{};
    char name[] = "zY";
    EXPECT_EQ(1, ZoningObjectNameExists(&db, name, &found));
    EXPECT_EQ(aliasOid, text(found));

    ASSERT_TRUE(sim.modify(addr(0), "no-alias zY"));
    ASSERT_TRUE(sim.modify(addr(0), "zone zY 1,10"));
    EXPECT_EQ(1, ZoningObjectNameExists(&db, name, &found));
    std::string const again = text(found);
    EXPECT_EQ("000a", again.substr(0, 4));
    std::vector<Rec> const zonesAgain = list(10);
    Rec const* listedAgain = find(zonesAgain, 10, "zY");
    ASSERT_NE(nullptr, listedAgain);
    EXPECT_EQ(again, listedAgain->oid);
    ASSERT_EQ(0, single(again, &read));
    EXPECT_EQ(10, read.type);
    EXPECT_NE(0, single(aliasOid, &read)) << "the alias is gone from the switch";
}

}  // namespace
