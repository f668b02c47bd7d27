// The defined zoning objects read one by one through GetSingleObject against
// a zone database behind a 2.3 proxy of the simulated fabric: the full zone
// database object, its zone sets, zones and aliases and their members; the
// zone object tree follows the switch as it is read, and failures of the
// switch leave it as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "tests/zelt/zoning/zoning_lists_sim.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

using namespace zlisttest;

const char* kScenario = "zoning_objects_23.scn";
const std::string kWwn = "100000051e003900";
const std::string kCaps = "0015" + kWwn;
const std::string kFull = "0018" + kWwn;
const uint32_t kRemapiListNames = 15;  // the defined objects' names

// The full zone database record as plain values.
struct FullRec {
    std::vector<std::string> sets, aliases, zones, unused;
    int clear = -1;
    std::string owner;
    uint32_t ownerSid = 0;
    bool terminatorsClean = true;  // every list's end entry: empty text, session id 0
};

std::vector<std::string> listOf(OID_t const* list, uint32_t sid, bool* clean) {
    std::vector<std::string> out;
    if (list == nullptr) {
        *clean = false;
        return out;
    }
    for (; list->oid[0] != '\0'; ++list) {
        out.push_back(text(*list));
        if (list->sessionId != sid) *clean = false;
    }
    if (list->sessionId != 0) *clean = false;
    return out;
}

class ZoningObjects : public ZoningListsSim {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(open(kScenario)); }

    int full(FullRec* r) {
        OID_t o = oidOf(kFull, sessionId);
        ObjTypeGeneric* g = nullptr;
        int rc = GetSingleObject(&o, &g);
        if (rc != 0) return rc;
        EXPECT_EQ(24, g->objType);
        EXPECT_EQ(kFull, text(g->oid));
        EXPECT_EQ(sessionId, g->oid.sessionId);
        auto const* f = reinterpret_cast<ObjTypeFullZoneDB const*>(g);
        r->sets = listOf(f->ZoneSet, sessionId, &r->terminatorsClean);
        r->aliases = listOf(f->ZoneAlias, sessionId, &r->terminatorsClean);
        r->zones = listOf(f->Zone, sessionId, &r->terminatorsClean);
        r->unused = listOf(f->UnusedZoneMembers, sessionId, &r->terminatorsClean);
        r->clear = f->ClearFullZoneDb;
        r->owner = text(f->Owner);
        r->ownerSid = f->Owner.sessionId;
        EXPECT_EQ(0, orvFreeObject(g));
        return 0;
    }
    // The names of the session's objects, by the name attribute.
    std::vector<std::string> names(std::vector<std::string> const& oids, char const* key) {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        std::vector<std::string> out;
        for (std::string const& o : oids) {
            sdd* obj = object(o);
            std::string n = "(gone)";
            if (obj != nullptr) obj->get(key, n);
            out.push_back(n);
        }
        return out;
    }
    // "FZDB" as it stands.
    std::map<std::string, std::string> fzdb() {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil zoning(session());
        ZoningNameMap* m = zoning.getNameMap(ZoningKeys::FZDB);
        return m == nullptr ? std::map<std::string, std::string>() : std::map<std::string, std::string>(m->begin(), m->end());
    }
    int activateFlag(std::string const& oid) {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        sdd* obj = object(oid);
        unsigned short v = 99;
        if (obj == nullptr || !obj->get("ActivateZoneSet", &v)) return -1;
        return v;
    }
    std::string oidOfName(std::string const& name) {
        auto m = fzdb();
        return m.count(name) != 0 ? m[name] : "";
    }
};

TEST_F(ZoningObjects, FullDatabaseListsTheDefinedObjectsAndKeepsTheirIdentifiers) {
    FullRec r;
    ASSERT_EQ(0, full(&r));
    EXPECT_EQ((std::vector<std::string>{"cfg1", "cfg2"}), names(r.sets, "ZoneSetName"));
    EXPECT_EQ((std::vector<std::string>{"a1"}), names(r.aliases, "ZoneAliasName"));
    // Standard zones before QL zones.
    EXPECT_EQ((std::vector<std::string>{"z1", "z2", "q1"}), names(r.zones, "ZoneName"));
    EXPECT_TRUE(r.unused.empty());
    EXPECT_TRUE(r.terminatorsClean);
    EXPECT_EQ(0, r.clear);
    EXPECT_EQ(kCaps, r.owner);
    EXPECT_EQ(sessionId, r.ownerSid);
    for (std::string const& o : r.sets) EXPECT_EQ("000b", o.substr(0, 4));
    for (std::string const& o : r.zones) EXPECT_EQ("000a", o.substr(0, 4));
    EXPECT_EQ("0014", r.aliases[0].substr(0, 4));
    // The zone set in effect was made with its flag set.
    EXPECT_EQ(1, activateFlag(r.sets[0]));
    EXPECT_EQ(0, activateFlag(r.sets[1]));
    auto const map = fzdb();
    EXPECT_EQ(6u, map.size());
    EXPECT_EQ(r.zones[2], map.at("q1"));

    FullRec again;
    ASSERT_EQ(0, full(&again));
    EXPECT_EQ(r.sets, again.sets);
    EXPECT_EQ(r.aliases, again.aliases);
    EXPECT_EQ(r.zones, again.zones);
    EXPECT_EQ(map, fzdb());
}

TEST_F(ZoningObjects, FullDatabaseDropsWhatLeftTheSwitch) {
    FullRec r;
    ASSERT_EQ(0, full(&r));
    std::string const z2 = oidOfName("z2");
    ASSERT_FALSE(z2.empty());
    ASSERT_TRUE(sim.modify(addr(0), "no-cfg cfg2"));
    ASSERT_TRUE(sim.modify(addr(0), "no-zone z2"));
    FullRec after;
    ASSERT_EQ(0, full(&after));
    EXPECT_EQ((std::vector<std::string>{"z1", "q1"}), names(after.zones, "ZoneName"));
    EXPECT_EQ((std::vector<std::string>{"cfg1"}), names(after.sets, "ZoneSetName"));
    EXPECT_EQ(r.zones[0], after.zones[0]);
    EXPECT_EQ(0u, fzdb().count("z2"));
    Rec gone;
    EXPECT_EQ(ORV_ERR_NOT_FOUND, single(z2, &gone));

    // A database the switch answers empty: every object goes, "FZDB" ends empty.
    for (char const* line : {"no-cfg cfg1", "no-zone z1", "no-qloop q1", "no-alias a1"})
        ASSERT_TRUE(sim.modify(addr(0), line)) << line;
    FullRec empty;
    ASSERT_EQ(0, full(&empty));
    EXPECT_TRUE(empty.sets.empty() && empty.aliases.empty() && empty.zones.empty() && empty.unused.empty());
    EXPECT_TRUE(empty.terminatorsClean);
    EXPECT_EQ(kCaps, empty.owner);
    EXPECT_TRUE(fzdb().empty());
    for (std::string const& o : r.zones) EXPECT_EQ(nullptr, object(o)) << o;
}

// A garbled or refused read of the defined database fails the build and
// leaves every zoning object, the lists and "FZDB" as they were.
TEST_F(ZoningObjects, FailedDefinedReadChangesNothing) {
    FullRec r;
    ASSERT_EQ(0, full(&r));
    auto const map = fzdb();
    size_t const count = objectCount();
    struct Case {
        char const* what;
        bool garble;
        int expected;
    } const cases[] = {{"garbled", true, ORV_ERR_ACCESS_ERROR}, {"refused", false, -1000}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.garble) {
            ASSERT_TRUE(sim.garbleAfter(addr(0), 0, kRemapiListNames, 1));
        } else {
            ASSERT_TRUE(sim.overrideStatus(addr(0), kRemapiListNames, -1, 1));
        }
        FullRec failed;
        EXPECT_EQ(c.expected, full(&failed));
        ASSERT_TRUE(sim.clearFaults(addr(0)));
        EXPECT_EQ(map, fzdb());
        EXPECT_EQ(count, objectCount());
        {
            std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
            sdd* db = object(kFull);
            ASSERT_NE(nullptr, db);
            std::vector<std::string> zones;
            std::string e;
            sdd::VecIterator cursor;
            if (db->getIteratorStart("setZone", &cursor))
                while (db->vecNext("setZone", e, &cursor)) zones.push_back(e);
            EXPECT_EQ(r.zones, zones);
        }
        FullRec again;
        ASSERT_EQ(0, full(&again));
        EXPECT_EQ(r.zones, again.zones);
        EXPECT_EQ(r.sets, again.sets);
    }
}

TEST_F(ZoningObjects, FullDatabaseThroughTheListingOfItsType) {
    int rc = -1;
    std::vector<Rec> recs = list(24, &rc);
    ASSERT_EQ(0, rc);
    ASSERT_EQ(1u, recs.size());
    EXPECT_EQ(kFull, recs[0].oid);
    EXPECT_EQ(6u, fzdb().size());
}


// The members of z1 in the switch's order, each resolved to its target.
TEST_F(ZoningObjects, ZoneMembersKeepTheSwitchOrderAndResolveTheirTargets) {
    FullRec db;
    ASSERT_EQ(0, full(&db));
    std::string const z1 = oidOfName("z1"), a1 = oidOfName("a1");
    Rec zone;
    ASSERT_EQ(0, single(z1, &zone));
    EXPECT_EQ("z1", zone.name);
    EXPECT_EQ(1, zone.zoneType);
    EXPECT_EQ(0u, zone.subType);
    EXPECT_EQ(kFull, zone.owner);
    ASSERT_EQ(4u, zone.members.size());
    EXPECT_EQ(a1, zone.members[2]);
    struct Expect {
        size_t index;
        std::string target;
        uint16_t zmType;
        std::string modifier;
    } const expects[] = {{0, "f0000105000000000000", 0, ""},
                         {1, "001a10000000c9390001", 0, ""},
                         {3, "fff910000000c9390005", 1, "5"}};
    std::vector<std::string> firstMembers;
    for (Expect const& e : expects) {
        SCOPED_TRACE(e.target);
        std::string const m = zone.members[e.index];
        EXPECT_EQ("0016", m.substr(0, 4));
        Rec member;
        ASSERT_EQ(0, single(m, &member));
        EXPECT_EQ(e.target, member.target);
        EXPECT_EQ(e.zmType, member.zmType);
        EXPECT_EQ(e.modifier, member.modifier);
        EXPECT_EQ(z1, member.owner);
        EXPECT_EQ(sessionId, member.targetSid);
        firstMembers.push_back(m);
    }
    // The alias through its own build: its members and owner.
    Rec alias;
    ASSERT_EQ(0, single(a1, &alias));
    EXPECT_EQ("a1", alias.name);
    EXPECT_EQ(kFull, alias.owner);
    ASSERT_EQ(2u, alias.members.size());
    Rec aliasMember;
    ASSERT_EQ(0, single(alias.members[1], &aliasMember));
    EXPECT_EQ("f0000107000000000000", aliasMember.target);
    EXPECT_EQ(a1, aliasMember.owner);

    // A second read keeps every member object; with typing off the WWN
    // member is untyped.
    {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        object(kCaps)->add("ZoneMemberTargetTyping", static_cast<unsigned short>(0));
    }
    Rec again;
    ASSERT_EQ(0, single(z1, &again));
    EXPECT_EQ(zone.members, again.members);
    Rec untyped;
    ASSERT_EQ(0, single(zone.members[1], &untyped));
    EXPECT_EQ("fff710000000c9390001", untyped.target);
    Rec alias2;
    ASSERT_EQ(0, single(a1, &alias2));
    EXPECT_EQ(alias.members, alias2.members);

    // The QL zone names the switch by its WWN; the zone record says QL.
    Rec q1;
    ASSERT_EQ(0, single(oidOfName("q1"), &q1));
    EXPECT_EQ(2, q1.zoneType);
    EXPECT_EQ(1u, q1.members.size());
}

TEST_F(ZoningObjects, ZoneSetsFollowTheConfigurationInEffect) {
    FullRec db;
    ASSERT_EQ(0, full(&db));
    std::string const cfg1 = oidOfName("cfg1"), cfg2 = oidOfName("cfg2");
    Rec one, two;
    ASSERT_EQ(0, single(cfg1, &one));
    ASSERT_EQ(0, single(cfg2, &two));
    EXPECT_EQ(1, one.activate);
    EXPECT_EQ(0, two.activate);
    EXPECT_EQ((std::vector<std::string>{oidOfName("z1"), oidOfName("q1")}), one.members);
    ASSERT_EQ(2u, two.members.size());
    EXPECT_EQ(oidOfName("z2"), two.members[0]);
    std::string const ghost = two.members[1];
    EXPECT_EQ("fffb", ghost.substr(0, 4));
    EXPECT_EQ(kFull, two.owner);
    Rec undefined;
    ASSERT_EQ(0, single(ghost, &undefined));
    EXPECT_EQ("ghost", undefined.name);
    EXPECT_EQ(cfg2, undefined.owner);

    // cfg2 in effect: its own build flips both flags.
    ASSERT_TRUE(sim.modify(addr(0), "effective cfg2"));
    Rec flipped;
    ASSERT_EQ(0, single(cfg2, &flipped));
    EXPECT_EQ(1, flipped.activate);
    EXPECT_EQ(0, activateFlag(cfg1));
    EXPECT_EQ(ghost, flipped.members[1]);  // "ghost" keeps its one undefined object
    size_t const count = objectCount();
    ASSERT_EQ(0, single(cfg2, &flipped));
    EXPECT_EQ(count, objectCount());

    // A zone set whose name left FZDB (or names another identifier): -21.
    ASSERT_TRUE(sim.modify(addr(0), "no-cfg cfg1"));
    ASSERT_EQ(0, full(&db));
    Rec gone;
    EXPECT_EQ(ORV_ERR_NOT_FOUND, single(cfg1, &gone));
}

TEST_F(ZoningObjects, ChangedZonesDropTheirMembers) {
    FullRec db;
    ASSERT_EQ(0, full(&db));
    std::string const z2 = oidOfName("z2");
    Rec zone;
    ASSERT_EQ(0, single(z2, &zone));
    ASSERT_EQ(1u, zone.members.size());
    std::string const member = zone.members[0];
    ASSERT_NE(nullptr, object(member));
    // A member replaced on the switch loses its object at the next read.
    ASSERT_TRUE(sim.modify(addr(0), "no-zone z2"));
    ASSERT_TRUE(sim.modify(addr(0), "zone z2 2,3"));
    Rec changed;
    ASSERT_EQ(0, single(z2, &changed));
    ASSERT_EQ(1u, changed.members.size());
    EXPECT_NE(member, changed.members[0]);
    EXPECT_EQ(nullptr, object(member));
    // The zone leaves the database: its object and members go with the next
    // database read.
    ASSERT_TRUE(sim.modify(addr(0), "no-cfg cfg2"));
    ASSERT_TRUE(sim.modify(addr(0), "no-zone z2"));
    ASSERT_EQ(0, full(&db));
    EXPECT_EQ(nullptr, object(z2));
    EXPECT_EQ(nullptr, object(changed.members[0]));
    EXPECT_EQ(ORV_ERR_NOT_FOUND, single(z2, &changed));
}

// Nothing in effect: an active zone or one of its members answers -57 and
// the active zone database is dropped, the object being built with it.
TEST_F(ZoningObjects, ActiveZoneWithNothingInEffect) {
    for (bool ofMember : {false, true}) {
        SCOPED_TRACE(ofMember ? "member" : "zone");
        ASSERT_TRUE(sim.modify(addr(0), "effective cfg1"));
        Rec active;
        ASSERT_EQ(0, single("0019" + kWwn, &active));
        ASSERT_EQ(2u, active.members.size());
        std::string const zoneOid = active.members[0];
        Rec zone;
        ASSERT_EQ(0, single(zoneOid, &zone));
        EXPECT_EQ("z1", zone.name);
        EXPECT_EQ("0019" + kWwn, zone.owner);
        ASSERT_EQ(4u, zone.members.size());
        std::string const memberOid = zone.members[0];
        Rec member;
        ASSERT_EQ(0, single(memberOid, &member));
        EXPECT_EQ("f0000105000000000000", member.target);
        ASSERT_TRUE(sim.modify(addr(0), "effective -"));
        Rec none;
        EXPECT_EQ(ORV_ERR_NO_CURRENT_CFG, single(ofMember ? memberOid : zoneOid, &none));
        EXPECT_EQ(nullptr, object(zoneOid));
        EXPECT_EQ(nullptr, object(memberOid));
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil zoning(session());
        EXPECT_TRUE(zoning.getNameMap(ZoningKeys::AZDB)->empty());
    }
}

// Inside a transaction the builds read the cached databases: the edits of
// the transaction show, and a second read asks the switch nothing.
TEST_F(ZoningObjects, InsideATransactionTheCacheAnswers) {
    FullRec db;
    ASSERT_EQ(0, full(&db));
    std::string const z1 = oidOfName("z1"), a1 = oidOfName("a1"), cfg1 = oidOfName("cfg1");
    ASSERT_EQ(0, zoningfix::openTransaction(session()));
    Rec zone, alias, set;
    ASSERT_EQ(0, full(&db));
    ASSERT_EQ(0, single(z1, &zone));
    ASSERT_EQ(0, single(a1, &alias));
    ASSERT_EQ(0, single(cfg1, &set));
    EXPECT_EQ(1, set.activate);
    sim.clearJournal(addr(0));
    FullRec again;
    Rec zone2, alias2, set2;
    ASSERT_EQ(0, full(&again));
    ASSERT_EQ(0, single(z1, &zone2));
    ASSERT_EQ(0, single(a1, &alias2));
    ASSERT_EQ(0, single(cfg1, &set2));
    EXPECT_EQ(0u, requests(15) + requests(16) + requests(20) + requests(21) + requests(27) + requests(35));
    // A zone whose cached entry was given its members went back to the
    // cache at its end: the same zones, in the cache's order.
    std::vector<std::string> before = db.zones, after = again.zones;
    std::sort(before.begin(), before.end());
    std::sort(after.begin(), after.end());
    EXPECT_EQ(before, after);
    EXPECT_EQ(zone.members, zone2.members);
    EXPECT_EQ(alias.members, alias2.members);
    EXPECT_EQ(set.members, set2.members);
    EXPECT_EQ(0, zoningfix::abandonTransaction(session()));
}


// The exported name check and set-member calls on the objects the builds
// made: the name check finds the database's own identifiers, an edit of a
// zone needs a transaction, and a member object takes no zone members.
TEST_F(ZoningObjects, NameCheckAndSetMembersOnTheBuiltObjects) {
    FullRec db;
    ASSERT_EQ(0, full(&db));
    OID_t dbId = oidOf(kFull, sessionId);
    OID_t found = oidOf("");
    EXPECT_EQ(1, ZoningObjectNameExists(&dbId, const_cast<char*>("z1"), &found));
    EXPECT_EQ(oidOfName("z1"), text(found));
    EXPECT_EQ(db.zones[0], text(found));
    EXPECT_EQ(0, ZoningObjectNameExists(&dbId, const_cast<char*>("nothing"), &found));
    EXPECT_EQ(0, ZoningObjectNameExists(&dbId, nullptr, &found));

    Rec zone;
    OID_t z1 = oidOf(oidOfName("z1"), sessionId);
    ASSERT_EQ(0, single(text(z1), &zone));
    std::vector<OID_t> members = {oidOf(zone.members[0], sessionId), oidOf("")};
    EXPECT_EQ(-40, AddSetMember(&z1, VSTLATTR_ZONE_MEMBER_SET, members.data()));
    EXPECT_EQ(-40, RemoveSetMember(&z1, VSTLATTR_ZONE_MEMBER_SET, members.data()));
    OID_t member = oidOf(zone.members[0], sessionId);
    EXPECT_EQ(0, AddSetMember(&member, VSTLATTR_ZONE_MEMBER_SET, members.data()));
    Rec after;
    ASSERT_EQ(0, single(text(z1), &after));
    EXPECT_EQ(zone.members, after.members);
    Rec memberRec;
    ASSERT_EQ(0, single(zone.members[0], &memberRec));
    EXPECT_EQ("f0000105000000000000", memberRec.target);
}


// A member made under the database and in no zone yet: the database lists
// it as unused, and its own build and the listing of type 22 give its record.
TEST_F(ZoningObjects, FreeStandingMemberThroughTheDatabaseAndTheListing) {
    ASSERT_EQ(0, zoningfix::openTransaction(session()));
    ObjTypeZoneMember r{};
    r.objType = 22;
    std::strncpy(r.ZoneMemberTarget.oid, "f0000106000000000000", sizeof r.ZoneMemberTarget.oid - 1);
    r.ZoneMemberModifier = const_cast<char*>("");
    OID_t fabricOid = oidOf(fabricText(), 0);
    OID_t made = oidOf("");
    ASSERT_EQ(0, CreateFabricObject(&fabricOid, reinterpret_cast<ObjTypeGeneric*>(&r), &made));
    FullRec db;
    ASSERT_EQ(0, full(&db));
    EXPECT_EQ((std::vector<std::string>{text(made)}), db.unused);
    Rec member;
    ASSERT_EQ(0, single(text(made), &member));
    EXPECT_EQ("f0000106000000000000", member.target);
    EXPECT_EQ(kFull, member.owner);
    EXPECT_EQ(0, member.zmType);
    int rc = -1;
    std::vector<Rec> listed = list(22, &rc);
    ASSERT_EQ(0, rc);
    ASSERT_NE(nullptr, byOid(listed, text(made)));
    EXPECT_EQ("f0000106000000000000", byOid(listed, text(made))->target);
    EXPECT_EQ(0, zoningfix::abandonTransaction(session()));
}


// Behind a 4.1 proxy each object's own record agrees with the record its
// listing gives: names, kinds, sub-types, flags, owners, members and
// targets (LUN, AL_PA and Fahost modifiers, WWNs of every typing, a zone
// named "net/IP", an undefined zone set member).
// A failed switch call while an object reads its members (or a zone set
// the configuration in effect) fails its build with -56, and no record.
TEST_F(ZoningObjects, FailedReadsOfTheObjectsAnswerAccessError) {
    FullRec db;
    ASSERT_EQ(0, full(&db));
    struct Case {
        char const* name;
        uint32_t proc;
    } const cases[] = {{"z1", 16}, {"a1", 16}, {"cfg2", 16}, {"cfg2", 21}};
    for (Case const& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " proc " + std::to_string(c.proc));
        ASSERT_TRUE(sim.garbleAfter(addr(0), 0, c.proc, 1));
        Rec r;
        EXPECT_EQ(ORV_ERR_ACCESS_ERROR, single(oidOfName(c.name), &r));
        ASSERT_TRUE(sim.clearFaults(addr(0)));
        EXPECT_EQ(0, single(oidOfName(c.name), &r));
    }
}

class ZoningObjectsAt41 : public ZoningListsSim {};

TEST_F(ZoningObjectsAt41, OwnRecordsAgreeWithTheListing) {
    ASSERT_NO_FATAL_FAILURE(open(kScenario41));
    int rc = -1;
    std::vector<Rec> all = list(0xFFF5, &rc);
    ASSERT_EQ(0, rc);
    size_t checked = 0;
    std::set<uint16_t> kinds;
    for (Rec const& listed : all) {
        if (listed.type != 10 && listed.type != 11 && listed.type != 20 && listed.type != 22) continue;
        SCOPED_TRACE(listed.oid + " " + listed.name);
        Rec own;
        ASSERT_EQ(0, single(listed.oid, &own));
        EXPECT_EQ(listed.name, own.name);
        EXPECT_EQ(listed.owner, own.owner);
        EXPECT_EQ(listed.members, own.members);
        EXPECT_EQ(listed.zoneType, own.zoneType);
        EXPECT_EQ(listed.subType, own.subType);
        EXPECT_EQ(listed.activate, own.activate);
        if (listed.zmType == 3 && listed.target.substr(0, 4) != "f000") {
            // A Fahost WWN: the member's own read asks the name server,
            // which lists it as a port; the database read leaves it unknown.
            EXPECT_EQ("001a" + listed.target.substr(4), own.target);
        } else {
            EXPECT_EQ(listed.target, own.target);
        }
        EXPECT_EQ(listed.zmType, own.zmType);
        EXPECT_EQ(listed.modifier, own.modifier);
        kinds.insert(listed.type);
        ++checked;
    }
    EXPECT_EQ(4u, kinds.size());
    EXPECT_GT(checked, 15u);
    Rec const* ip = find(all, 10, "net/IP");
    ASSERT_NE(nullptr, ip);
    EXPECT_EQ(5u, ip->subType);
}

}  // namespace
