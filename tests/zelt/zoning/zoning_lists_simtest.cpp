// Zoning listings end to end: GetObjectsByType of the zoning types and
// GetSingleObject of the active zone database and of undefined names,
// against one zone database behind a 4.1 and a 2.6 proxy of the simulated
// fabric; the session's zone object tree follows the switch as it is read.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <thread>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "tests/zelt/zoning/zoning_lists_sim.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_main.h"

namespace {

using namespace zlisttest;

const std::string kCaps41 = std::string("0015") + kWwn41;
const std::string kFull41 = std::string("0018") + kWwn41;
const std::string kActive41 = std::string("0019") + kWwn41;

// The object records of a listing, each preceded by the records of its own
// members (whose Owner it is) and by nothing else since the object before.
void expectMembersFirst(std::vector<Rec> const& recs) {
    std::set<std::string> owners;
    for (Rec const& r : recs)
        if (r.type == 10 || r.type == 11 || r.type == 20) owners.insert(r.oid);
    size_t start = 0;
    for (size_t i = 0; i < recs.size(); ++i) {
        Rec const& r = recs[i];
        if (r.type != 10 && r.type != 11 && r.type != 20) continue;
        for (size_t j = start; j < i; ++j) {
            EXPECT_EQ(r.oid, recs[j].owner) << "record " << j << " before " << r.name;
        }
        start = i + 1;
    }
    EXPECT_EQ(recs.size(), start) << "member records after the last object";
}

std::vector<Rec> ofType(std::vector<Rec> const& recs, uint16_t type) {
    std::vector<Rec> out;
    for (Rec const& r : recs)
        if (r.type == type) out.push_back(r);
    return out;
}

// The records as texts without identifiers: names, kinds, targets, owners
// and members by name, for comparing two fabrics.
std::multiset<std::string> contents(std::vector<Rec> const& recs) {
    std::map<std::string, std::string> names;
    for (Rec const& r : recs) names[r.oid] = r.name.empty() ? r.target : r.name;
    std::multiset<std::string> out;
    for (Rec const& r : recs) {
        std::string t = std::to_string(r.type) + " " + r.name + " zt" + std::to_string(r.zoneType) + " st" +
                        std::to_string(r.subType) + " a" + std::to_string(r.activate) + " owner=" +
                        (names.count(r.owner) ? names[r.owner] : std::string("db")) + " target=" +
                        (r.target.empty() ? "" : r.target.substr(0, 4) == "f000" ? r.target : r.target.substr(4)) +
                        " zm" + std::to_string(r.zmType) + " mod=" + r.modifier + " members=";
        for (std::string const& m : r.members) t += (names.count(m) ? names[m] : m.substr(0, 4)) + ",";
        out.insert(t);
    }
    return out;
}

class ZoningLists : public ZoningListsSim {
protected:
    // Makes the zone set the fabric's effective configuration, or leaves
    // none in effect (null).
    void makeEffective(char const* zoneSet) {
        ASSERT_TRUE(sim.modify(addr(0), std::string("effective ") + (zoneSet != nullptr ? zoneSet : "-")));
    }
    // "ActivateZoneSet" of the session's zone set object of that name.
    int flagOf(std::string const& zoneSet) {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil zoning(session());
        ZoningNameMap* names = zoning.getNameMap("FZDB");
        if (names == nullptr || names->count(zoneSet) == 0) return -1;
        sdd* set = object((*names)[zoneSet]);
        unsigned short flag = 99;
        if (set == nullptr || !set->get("ActivateZoneSet", &flag)) return -1;
        return flag;
    }
};

TEST_F(ZoningLists, FullDatabaseAt41) {
    open();
    int rc = -1;
    std::vector<Rec> all = list(65525, &rc);
    ASSERT_EQ(0, rc);
    expectMembersFirst(all);
    EXPECT_EQ(2u, ofType(all, 11).size());
    EXPECT_EQ(5u, ofType(all, 10).size());
    EXPECT_EQ(2u, ofType(all, 20).size());
    EXPECT_EQ(2u, ofType(all, 65531).size());
    for (Rec const& r : all) {
        EXPECT_EQ(sessionId, r.sid) << r.oid;
        if (r.type == 10 || r.type == 11 || r.type == 20) {
            EXPECT_EQ(kFull41, r.owner) << r.name;
        }
    }

    Rec const* cfgA = find(all, 11, "cfgA");
    Rec const* cfgB = find(all, 11, "cfgB");
    ASSERT_TRUE(cfgA && cfgB);
    EXPECT_EQ(1, cfgA->activate);
    EXPECT_EQ(0, cfgB->activate);
    Rec const* zs1 = find(all, 10, "zs1");
    Rec const* zs2 = find(all, 10, "zs2");
    Rec const* ip = find(all, 10, "net/IP");
    Rec const* ql1 = find(all, 10, "ql1");
    Rec const* fa1 = find(all, 10, "fa1");
    ASSERT_TRUE(zs1 && zs2 && ip && ql1 && fa1);
    // cfgA: its zones by their full-database objects, then its undefined name.
    Rec const* ghost = find(all, 65531, "ghost");
    ASSERT_TRUE(ghost != nullptr);
    EXPECT_EQ(cfgA->oid, ghost->owner);
    EXPECT_EQ((std::vector<std::string>{zs1->oid, ql1->oid, fa1->oid, ip->oid, ghost->oid}), cfgA->members);
    EXPECT_EQ((std::vector<std::string>{zs2->oid, zs1->oid}), cfgB->members);

    EXPECT_EQ(1, zs1->zoneType);
    EXPECT_EQ(0u, zs1->subType);
    EXPECT_EQ(5u, ip->subType);
    EXPECT_EQ(2, ql1->zoneType);
    EXPECT_EQ(3, fa1->zoneType);

    // zs1: a port, a node, a WWN the name server does not list, a domain and
    // port, and the alias al1.
    Rec const* al1 = find(all, 20, "al1");
    Rec const* al2 = find(all, 20, "al2");
    ASSERT_TRUE(al1 && al2);
    ASSERT_EQ(5u, zs1->members.size());
    EXPECT_EQ(al1->oid, zs1->members[4]);
    std::vector<std::string> targets;
    for (int i = 0; i < 4; ++i) {
        Rec const* m = byOid(all, zs1->members[i]);
        ASSERT_TRUE(m != nullptr) << i;
        EXPECT_EQ(22, m->type);
        EXPECT_EQ(zs1->oid, m->owner);
        EXPECT_EQ(0, m->zmType);
        targets.push_back(m->target);
    }
    EXPECT_EQ((std::vector<std::string>{"001a10000000c9370001", "000420000000c9370002", "fff910000000c9370009",
                                        "f0000105000000000000"}),
              targets);
    EXPECT_EQ(0u, byOid(all, zs1->members[3])->targetSid);  // a domain-and-port reference: no session
    EXPECT_EQ(sessionId, byOid(all, zs1->members[0])->targetSid);

    // zs2: a LUN member, a domain and port, the undefined "nothing", the alias al2.
    Rec const* nothing = find(all, 65531, "nothing");
    ASSERT_TRUE(nothing != nullptr);
    EXPECT_EQ(zs2->oid, nothing->owner);
    ASSERT_EQ(4u, zs2->members.size());
    EXPECT_EQ(nothing->oid, zs2->members[2]);
    EXPECT_EQ(al2->oid, zs2->members[3]);
    Rec const* lun = byOid(all, zs2->members[0]);
    ASSERT_TRUE(lun != nullptr);
    EXPECT_EQ(1, lun->zmType);
    EXPECT_EQ("5", lun->modifier);
    EXPECT_EQ("f0000104000000000000", lun->target);
    // The AL_PA and the Fahost members.
    Rec const* alpa = byOid(all, ql1->members.at(0));
    ASSERT_TRUE(alpa != nullptr);
    EXPECT_EQ(2, alpa->zmType);
    EXPECT_EQ("e8", alpa->modifier);
    EXPECT_EQ("f0000201000000000000", alpa->target);
    Rec const* fahost = byOid(all, fa1->members.at(0));
    ASSERT_TRUE(fahost != nullptr);
    EXPECT_EQ(3, fahost->zmType);
    EXPECT_EQ("f0000106000000000000", fahost->target);
    Rec const* fahostWwn = byOid(all, fa1->members.at(1));
    ASSERT_TRUE(fahostWwn != nullptr);
    EXPECT_EQ(3, fahostWwn->zmType);
    EXPECT_EQ("10000000c9370001", fahostWwn->target.substr(4));  // the WWN inside "H{...}"
    // The aliases' members are members of their own.
    ASSERT_EQ(2u, al1->members.size());
    EXPECT_EQ("001a10000000c9370001", byOid(all, al1->members[0])->target);
    EXPECT_EQ(al1->oid, byOid(all, al1->members[0])->owner);
    EXPECT_EQ("f0000107000000000000", byOid(all, al1->members[1])->target);
    ASSERT_EQ(1u, al2->members.size());
    EXPECT_EQ("000420000000c9370002", byOid(all, al2->members[0])->target);

    // A second listing finds every object again and makes none.
    size_t const objects = objectCount();
    std::vector<Rec> again = list(65525, &rc);
    ASSERT_EQ(0, rc);
    EXPECT_EQ(objects, objectCount());
    ASSERT_EQ(all.size(), again.size());
    for (size_t i = 0; i < all.size(); ++i) {
        EXPECT_EQ(all[i].oid, again[i].oid) << i;
        EXPECT_EQ(all[i].type, again[i].type) << i;
    }
}

// The first listing of the zones leaves the tree as each zone's own record
// build finds it: every zone's record gives the members the listing gave,
// no object is made for them, and the zones' member maps name each device
// member by its name.
TEST_F(ZoningLists, AFirstListingLeavesWhatTheRecordBuildsFind) {
    open();
    int rc = -1;
    std::vector<Rec> zones = list(10, &rc);
    ASSERT_EQ(0, rc);
    ASSERT_EQ(5u, zones.size());
    Rec const* zs1 = find(zones, 10, "zs1");
    ASSERT_TRUE(zs1 != nullptr);
    ASSERT_EQ(5u, zs1->members.size());
    {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil zoning(session());
        ZoningMemberMaps* maps = zoning.getMemberMaps("FZDBZ");
        ASSERT_TRUE(maps != nullptr && maps->count("zs1") == 1);
        ZoningNameMap const& members = *maps->at("zs1");
        EXPECT_EQ(4u, members.size());
        auto named = members.find("10:00:00:00:c9:37:00:01");
        ASSERT_TRUE(named != members.end());
        EXPECT_EQ(zs1->members[0], named->second.text());
    }
    size_t const objects = objectCount();
    for (Rec const& z : zones) {
        Rec built;
        ASSERT_EQ(0, single(z.oid, &built)) << z.name;
        EXPECT_EQ(z.members, built.members) << z.name;
    }
    EXPECT_EQ(objects, objectCount());
}

TEST_F(ZoningLists, TypesGiveTheirSubsets) {
    open();
    std::vector<Rec> all = list(65525);
    ASSERT_FALSE(all.empty());
    for (uint16_t type : {10, 11, 20, 22, 65531}) {
        int rc = -1;
        std::vector<Rec> some = list(type, &rc);
        EXPECT_EQ(0, rc) << type;
        std::vector<Rec> expected = ofType(all, type);
        ASSERT_EQ(expected.size(), some.size()) << type;
        for (size_t i = 0; i < some.size(); ++i) {
            EXPECT_EQ(expected[i].oid, some[i].oid) << type << " " << i;
            EXPECT_EQ(expected[i].name, some[i].name) << type << " " << i;
            EXPECT_EQ(expected[i].members, some[i].members) << type << " " << i;
            EXPECT_EQ(expected[i].target, some[i].target) << type << " " << i;
            EXPECT_EQ(expected[i].activate, some[i].activate) << type << " " << i;
        }
    }
    // The type of the capabilities has no place here.
    ObjTypeGeneric** none = nullptr;
    EXPECT_NE(0, GetObjectsByType(&fabric, 21, &none));
}

TEST_F(ZoningLists, SameDatabaseAt26) {
    open();
    std::vector<Rec> at41 = list(65525);
    ref = SessionRef();
    ASSERT_EQ(0, CloseFabricSession(&sessionId_));
    std::memset(&sessionId_, 0, sizeof sessionId_);
    open(kScenario26);
    int rc = -1;
    std::vector<Rec> at26 = list(65525, &rc);
    ASSERT_EQ(0, rc);
    expectMembersFirst(at26);
    EXPECT_EQ(contents(at41), contents(at26));
    // The active zone database and its zones behind the 2.6 proxy.
    std::vector<Rec> active = list(65524, &rc);
    ASSERT_EQ(0, rc);
    EXPECT_EQ(4u, ofType(active, 10).size());
    Rec azdb;
    ASSERT_EQ(0, single("0019" + std::string(fabric.oid + 4), &azdb));
    EXPECT_EQ("cfgA", azdb.name);
    EXPECT_EQ(4u, azdb.members.size());
}

TEST_F(ZoningLists, ActiveContents) {
    open();
    int rc = -1;
    std::vector<Rec> active = list(65524, &rc);
    ASSERT_EQ(0, rc);
    expectMembersFirst(active);
    std::vector<Rec> zones = ofType(active, 10);
    ASSERT_EQ(4u, zones.size());
    EXPECT_EQ("zs1", zones[0].name);
    for (Rec const& z : zones) {
        EXPECT_EQ(kActive41, z.owner) << z.name;
    }
    // The active zones are objects of their own, not those of the full database.
    std::vector<Rec> full = list(10);
    for (Rec const& z : zones) {
        EXPECT_NE(find(full, 10, z.name)->oid, z.oid) << z.name;
    }

    makeEffective(nullptr);
    std::vector<Rec> none = list(65524, &rc);
    EXPECT_EQ(-21, rc);
    EXPECT_TRUE(none.empty());
    // Without an effective configuration no zone set is active.
    std::vector<Rec> sets = list(11, &rc);
    ASSERT_EQ(0, rc);
    for (Rec const& s : sets) {
        EXPECT_EQ(0, s.activate) << s.name;
    }
}

TEST_F(ZoningLists, OutsideATransactionEveryListingReadsTheSwitch) {
    open();
    list(65525);
    size_t const active = requests(27);
    size_t const defined = requests(37);
    EXPECT_GT(active + defined, 0u);
    list(65525);
    EXPECT_EQ(2 * active, requests(27));
    EXPECT_EQ(2 * defined, requests(37));
    // The caches are neither filled nor read outside a transaction.
    std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
    ZoningUtil zoning(session());
    EXPECT_EQ(nullptr, zoning.getZoningMapForFabric("", ZoningKeys::FZDBCACHE));
    EXPECT_EQ(nullptr, zoning.getZoningMapForFabric("", ZoningKeys::AZDBCACHE));
}

TEST_F(ZoningLists, ActiveZoneDatabaseRecord) {
    open();
    std::vector<Rec> sets = list(11);  // the defined zone set objects
    Rec azdb;
    ASSERT_EQ(0, single(kActive41, &azdb));
    EXPECT_EQ(25, azdb.type);
    EXPECT_EQ(kActive41, azdb.oid);
    EXPECT_EQ(sessionId, azdb.sid);
    EXPECT_EQ(kCaps41, azdb.owner);
    EXPECT_EQ("cfgA", azdb.name);
    EXPECT_EQ(0, azdb.activate);  // DeactivateActiveZoneDb
    ASSERT_EQ(4u, azdb.members.size());
    std::vector<std::string> names;
    for (std::string const& z : azdb.members) {
        std::string name;
        ASSERT_NE(nullptr, object(z)) << z;
        object(z)->get("ZoneName", name);
        names.push_back(name);
    }
    EXPECT_EQ((std::vector<std::string>{"zs1", "ql1", "fa1", "net/IP"}), names);
    EXPECT_EQ(1, flagOf("cfgA"));
    EXPECT_EQ(0, flagOf("cfgB"));

    Rec again;
    ASSERT_EQ(0, single(kActive41, &again));
    EXPECT_EQ(azdb.members, again.members);

    // Another zone set in force: new zone objects, the flags follow.
    makeEffective("cfgB");
    Rec b;
    ASSERT_EQ(0, single(kActive41, &b));
    EXPECT_EQ("cfgB", b.name);
    ASSERT_EQ(2u, b.members.size());
    for (std::string const& z : b.members)
        EXPECT_EQ(azdb.members.end(), std::find(azdb.members.begin(), azdb.members.end(), z)) << z;
    for (std::string const& z : azdb.members) {
        EXPECT_EQ(nullptr, object(z)) << z;
    }
    EXPECT_EQ(0, flagOf("cfgA"));
    EXPECT_EQ(1, flagOf("cfgB"));

    // No configuration in force: -57, and the active zone objects are gone.
    makeEffective(nullptr);
    Rec gone;
    EXPECT_EQ(-57, single(kActive41, &gone));
    for (std::string const& z : b.members) {
        EXPECT_EQ(nullptr, object(z)) << z;
    }
    std::string name = "x";
    object(kActive41)->get("ZoneSetName", name);
    EXPECT_EQ("", name);
    EXPECT_EQ(0, flagOf("cfgA"));
    EXPECT_EQ(0, flagOf("cfgB"));  // the zone set that was in effect is no longer
}

// The zone database objects through the listing: 25 is the record above,
// 24 what its level class gives.
TEST_F(ZoningLists, DatabaseObjectsByType) {
    open();
    int rc = -1;
    std::vector<Rec> active = list(25, &rc);
    ASSERT_EQ(0, rc);
    ASSERT_EQ(1u, active.size());
    EXPECT_EQ(kActive41, active[0].oid);
    EXPECT_EQ("cfgA", active[0].name);
    std::vector<Rec> full = list(24, &rc);
    ASSERT_EQ(0, rc);
    ASSERT_EQ(1u, full.size());
    EXPECT_EQ(24, full[0].type);
    EXPECT_EQ(kFull41, full[0].oid);
    EXPECT_EQ(sessionId, full[0].sid);
}

TEST_F(ZoningLists, UndefinedObjectRecord) {
    open();
    std::vector<Rec> undefined = list(65531);
    Rec const* ghost = find(undefined, 65531, "ghost");
    ASSERT_TRUE(ghost != nullptr);
    ASSERT_EQ(2u, undefined.size());
    Rec r;
    ASSERT_EQ(0, single(ghost->oid, &r));
    EXPECT_EQ(65531, r.type);
    EXPECT_EQ("ghost", r.name);
    EXPECT_EQ(ghost->owner, r.owner);
    EXPECT_EQ(sessionId, r.sid);

    std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
    UndefinedZoningObj element(session());
    ObjTypeGeneric* out = reinterpret_cast<ObjTypeGeneric*>(0x1);
    EXPECT_EQ(-78, element.BuildObject(oidOf("fffb9999999999999999", sessionId), &out));
    EXPECT_EQ(reinterpret_cast<ObjTypeGeneric*>(0x1), out);
    // An object without its name is refused the same way; one without a
    // parent has an empty owner.
    std::string bare = "fffb8888888888888888";
    sdd* made = session()->CreateObject(65531, bare);
    ASSERT_NE(nullptr, made);
    EXPECT_EQ(-78, element.BuildObject(oidOf(bare, sessionId), &out));
    made->add("UndefinedObjName", std::string(""));
    ASSERT_EQ(0, element.BuildObject(oidOf(bare, sessionId), &out));
    Rec empty = read(out);
    EXPECT_EQ("", empty.name);
    EXPECT_EQ("", empty.owner);
    orvFreeObject(out);
}

// A map entry whose object the session no longer holds: the listings make
// the object anew instead of failing.
TEST_F(ZoningLists, ObjectsGoneBehindTheMapsAreMadeAnew) {
    open();
    std::vector<Rec> first = list(65525);
    Rec const* z1 = find(first, 10, "zs1");
    Rec const* ghost = find(first, 65531, "nothing");
    ASSERT_TRUE(z1 && ghost);
    std::string const member = z1->members.at(0);
    Rec azdb;
    ASSERT_EQ(0, single(kActive41, &azdb));
    {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil zoning(session());
        EXPECT_TRUE(zoning.destroyObject(z1->oid));
        EXPECT_TRUE(zoning.destroyObject(member));
        EXPECT_TRUE(zoning.destroyObject(ghost->oid));
        EXPECT_TRUE(zoning.destroyObject(azdb.members.at(1)));
    }
    int rc = -1;
    std::vector<Rec> second = list(65525, &rc);
    ASSERT_EQ(0, rc);
    Rec const* z1b = find(second, 10, "zs1");
    ASSERT_TRUE(z1b != nullptr);
    EXPECT_NE(z1->oid, z1b->oid);
    EXPECT_NE(nullptr, object(z1b->oid));
    for (std::string const& m : z1b->members) {
        EXPECT_NE(nullptr, object(m)) << m;
    }
    EXPECT_NE(member, z1b->members.at(0));
    EXPECT_NE(nullptr, find(second, 65531, "nothing"));

    Rec again;
    ASSERT_EQ(0, single(kActive41, &again));
    ASSERT_EQ(4u, again.members.size());
    EXPECT_EQ(azdb.members[0], again.members[0]);
    EXPECT_NE(azdb.members[1], again.members[1]);
    for (std::string const& z : again.members) {
        EXPECT_NE(nullptr, object(z)) << z;
    }
}

// A zone whose members change on the switch between listings while its
// name, its place or its count of members stay: to the same members in
// another order, to as many members of other names, back to the first
// members. Each listing shows the switch's members in the switch's order,
// and the session's zone object holds just those members; a listing of the
// unchanged database after it shows the same again.
TEST_F(ZoningLists, MemberChangesOnTheSwitchShowInTheNextListing) {
    open();
    // The names of a record's members (a member's or an alias's own name),
    // and the member vector of the session's object.
    auto namesOf = [&](Rec const& zone) {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        std::vector<std::string> names;
        for (std::string const& m : zone.members) {
            sdd* o = object(m);
            std::string name = "(none)";
            if (o != nullptr && !o->get("MemberName", name)) o->get("ZoneAliasName", name);
            names.push_back(name);
        }
        return names;
    };
    auto heldBy = [&](std::string const& oid) {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        std::vector<std::string> members;
        sdd* o = object(oid);
        sdd::VecIterator at = 0;
        std::string member;
        if (o != nullptr && o->getIteratorStart("setMember", &at))
            while (o->vecNext("setMember", member, &at)) members.push_back(member);
        return members;
    };
    std::vector<std::string> const first = {"10:00:00:00:c9:37:00:01", "20:00:00:00:c9:37:00:02",
                                            "10:00:00:00:c9:37:00:09", "1,5", "al1"};
    std::vector<std::vector<std::string>> const steps = {
        first,
        {"al1", "1,5", "10:00:00:00:c9:37:00:09", "20:00:00:00:c9:37:00:02", "10:00:00:00:c9:37:00:01"},
        {"10:00:00:00:c9:37:00:01", "10:00:00:00:c9:37:00:09", "20:00:00:00:c9:37:00:02", "al1", "1,5"},
        {"10:00:00:00:c9:37:00:01", "20:00:00:00:c9:37:00:02", "10:00:00:00:c9:37:00:08", "1,9", "al2"},
        first,
    };
    bool replaced = false;
    for (std::vector<std::string> const& names : steps) {
        if (replaced) {
            // The zone set still names the zone while it is replaced.
            std::string line = "zone zs1";
            for (std::string const& n : names) line += " " + n;
            ASSERT_TRUE(sim.modify(addr(0), "no-zone zs1"));
            ASSERT_TRUE(sim.modify(addr(0), line));
        }
        replaced = true;
        for (int pass = 0; pass < 2; ++pass) {
            int rc = -1;
            std::vector<Rec> zones = list(10, &rc);
            ASSERT_EQ(0, rc);
            Rec const* z = find(zones, 10, "zs1");
            ASSERT_TRUE(z != nullptr);
            EXPECT_EQ(names, namesOf(*z)) << "pass " << pass;
            EXPECT_EQ(z->members, heldBy(z->oid)) << "pass " << pass;
        }
    }
}

}  // namespace

namespace {

using namespace zlisttest;

class ZoningListsInTransaction : public ZoningListsSim {
protected:
    // Opens (1) or abandons (0) the transaction through the exported write.
    int transaction(short value) {
        OID_t ids[2] = {capsId(), OID_t{}};
        return AddAttributes(ids, VSTLATTR_ZONINGCAPS_TR_ACTIVE, &value);
    }
};

// The transaction opened through the exported attribute write: the listings
// answer from its caches (the switch is asked only whether it still holds the
// transaction); abandoned, they read the switch again.
TEST_F(ZoningListsInTransaction, ThroughTheExportedWrite) {
    open();
    std::vector<Rec> outside = list(65525);
    ASSERT_EQ(0, transaction(1));
    sim.clearJournal(addr(0));
    int rc = -1;
    std::vector<Rec> inside = list(65525, &rc);
    ASSERT_EQ(0, rc);
    EXPECT_EQ(outside.size(), inside.size());
    Rec azdb;
    EXPECT_EQ(0, single(kActive41, &azdb));
    EXPECT_EQ(1u, requests(28));
    EXPECT_EQ(requests(28), allRequests());
    ASSERT_EQ(0, transaction(0));
    sim.clearJournal(addr(0));
    list(65525, &rc);
    EXPECT_EQ(0, rc);
    EXPECT_GT(requests(37), 0u);
}

// Inside the session's transaction the listings answer from the caches the
// transaction filled: no request reaches the switch but the question whether
// it still holds the transaction, one per listing.
TEST_F(ZoningListsInTransaction, TheCacheAnswers) {
    open();
    std::vector<Rec> outside = list(65525);
    ASSERT_EQ(0, zoningfix::openTransaction(session()));
    sim.clearJournal(addr(0));
    int rc = -1;
    std::vector<Rec> inside = list(65525, &rc);
    ASSERT_EQ(0, rc);
    ASSERT_EQ(outside.size(), inside.size());
    for (size_t i = 0; i < inside.size(); ++i) {
        EXPECT_EQ(outside[i].oid, inside[i].oid) << i;
    }
    for (uint16_t type : {10, 11, 20, 22, 65531, 65524, 65526, 25}) {
        list(type, &rc);
        EXPECT_EQ(0, rc) << type;
    }
    EXPECT_EQ(9u, requests(28));
    EXPECT_EQ(requests(28), allRequests());
    EXPECT_EQ(0, zoningfix::abandonTransaction(session()));
    // Outside again, the switch is read.
    list(65525, &rc);
    EXPECT_EQ(0, rc);
    EXPECT_GT(allRequests(), 0u);
}

}  // namespace

namespace {

using namespace zlisttest;

class ActiveZoneDbInTransaction : public ZoningListsSim {
protected:
    ZoningUtil zoning() { return ZoningUtil(session()); }
    bool activeCached() {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        return zoning().getZoningMapForFabric("", ZoningKeys::AZDBCACHE) != nullptr;
    }
};

// With the transaction's active cache dropped, the first build reads the
// switch and fills it, the next reads the cache only.
TEST_F(ActiveZoneDbInTransaction, AMissingCacheIsFilledOnce) {
    open();
    ASSERT_EQ(0, zoningfix::openTransaction(session()));
    {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        zoning().clearCachedContentsForFabric(fabricText(), true);
    }
    ASSERT_FALSE(activeCached());
    sim.clearJournal(addr(0));
    Rec first;
    ASSERT_EQ(0, single(kActive41, &first));
    EXPECT_GT(allRequests(), 0u);
    EXPECT_TRUE(activeCached());
    sim.clearJournal(addr(0));
    Rec second;
    ASSERT_EQ(0, single(kActive41, &second));
    EXPECT_EQ(0u, allRequests());
    EXPECT_EQ(first.members, second.members);
    EXPECT_EQ(0, zoningfix::abandonTransaction(session()));
}

// A flag other than 1 is no open transaction: the switch is read.
TEST_F(ActiveZoneDbInTransaction, OnlyFlagOneIsATransaction) {
    open();
    {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        zoningfix::capsOf(session())->add("ZoneTransactionActive", static_cast<unsigned short>(2));
    }
    Rec r;
    ASSERT_EQ(0, single(kActive41, &r));
    EXPECT_GT(requests(27), 0u);
    EXPECT_FALSE(activeCached());
}

// A database read without a zone set: -57, and the object keeps the zone
// set and the zones it had.
TEST_F(ActiveZoneDbInTransaction, ADatabaseWithoutAZoneSetKeepsTheLastState) {
    open();
    Rec before;
    ASSERT_EQ(0, single(kActive41, &before));
    ASSERT_EQ(0, zoningfix::openTransaction(session()));
    {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil z = zoning();
        z.clearCachedContentsForFabric(fabricText(), true);
        ZIRE_MemberVector members;
        members.push_back(new ZIRE_ZoningMemberObject("1,5", EnumMemberType::DomainPort));
        ZIRE_ObjectVector zonesOnly;
        zonesOnly.push_back(new ZIRE_ZoningObject("zs1", EnumZoningObjectType::ZoneStd, &members, true));
        EXPECT_EQ(0, z.setCachedContentsForFabric(fabricText(), &zonesOnly, true));
        for (auto* m : members) delete m;
        for (auto* o : zonesOnly) delete o;
    }
    Rec r;
    EXPECT_EQ(-57, single(kActive41, &r));
    std::string name;
    object(kActive41)->get("ZoneSetName", name);
    EXPECT_EQ("cfgA", name);
    for (std::string const& z : before.members) {
        EXPECT_NE(nullptr, object(z)) << z;
    }
    EXPECT_EQ(0, zoningfix::abandonTransaction(session()));
}

}  // namespace

namespace {

using namespace zlisttest;

class ZoningListsThreads : public ZoningListsSim {};

// Listings of one session from several threads run one at a time under the
// session's lock: each sees the whole database with the same identifiers.
TEST_F(ZoningListsThreads, ConcurrentListingsAgree) {
    open();
    std::vector<Rec> first = list(65525);
    ASSERT_FALSE(first.empty());
    std::vector<std::thread> threads;
    std::atomic<int> mismatches{0};
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 3; ++i) {
                ObjTypeGeneric** records = nullptr;
                unsigned short const type = (t % 2 == 0) ? 65525 : 65526;
                if (GetObjectsByType(&fabric, type, &records) != 0 || records == nullptr) {
                    ++mismatches;
                    continue;
                }
                std::set<std::string> seen;
                for (ObjTypeGeneric** r = records; *r != nullptr; ++r) {
                    seen.insert(text((*r)->oid));
                    orvFreeObject(*r);
                }
                orvFreeObject(records);
                for (Rec const& r : first) {
                    if (seen.count(r.oid) == 0) ++mismatches;
                }
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(0, mismatches.load());
}

}  // namespace
