// The zoning state of a session without a switch: the zoning level of a
// firmware text, the converters, the map set, the zone database cache, the
// transaction log, the zone object tree and the release of it all with the
// session.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/WaitingZoning.h"
#include "zelt/zoning/ZoningObjects.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_ZoningAccess_Ifc.h"

namespace {

using T = EnumZoningObjectType;
using M = EnumMemberType;
char const* const kFabric = "0009100000051e000a00";

struct Mem {
    char const* name;
    uint32_t type;
};

// A zoning record with members (null list: no member vector).
ZIRE_ZoningObject* record(char const* name, T type, std::vector<Mem> const* members = nullptr) {
    if (members == nullptr) return new ZIRE_ZoningObject(name, type, nullptr, false);
    ZIRE_MemberVector v;
    for (Mem const& m : *members) v.push_back(new ZIRE_ZoningMemberObject(m.name, static_cast<M>(m.type)));
    auto* r = new ZIRE_ZoningObject(name, type, &v, false);
    for (auto* m : v) delete m;
    return r;
}

unsigned short flagOf(sdd* object, char const* name) {
    unsigned short v = 0xffff;
    object->get(name, &v);
    return v;
}

class ZoningState : public ::testing::Test {
protected:
    void SetUp() override {
        session = new Session();
        unsigned char wwn[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0x0a, 0};
        fabric = session->CreateObject(9, wwn);
        session->SetFabricOIDText(kFabric);
        session->setZoningMapSet(ZoningMapSet::makeStandard());
        caps = session->CreateObject(21, wwn);
        caps->addSet("setParent", fabric);
        fabric->addSet("setZoningCapabilities", caps);
        caps->setVerObj(new ZCaps_2_2(session));
        caps->add("ZoneTransactionActive", static_cast<unsigned short>(0));
        full = session->CreateObject(24, wwn);
        full->setVerObj(new FullZoneDB(session));
        full->addSet("setParent", caps);
        caps->addSet("setFullZoneDB", full);
        active = session->CreateObject(25, wwn);
        active->setVerObj(new ActiveZoneDB(session));
        active->addSet("setParent", caps);
        caps->addSet("setActiveZoneDB", active);
    }
    void TearDown() override { session->Release(); }

    ZoningUtil z() { return ZoningUtil(session); }
    std::string oidOf(sdd* o) {
        std::string t;
        o->get("OID", t);
        return t;
    }
    sdd* find(std::string const& oid) { return session->FindObject(oid.c_str()); }
    std::string makeZone(std::string const& name, sdd* parent = nullptr) {
        OID_t out{};
        EXPECT_EQ(0, z().createZoneMapObject(parent == nullptr ? full : parent, name, 1, &out));
        return out.oid;
    }
    // The cached defined database as (name, members as name:type) texts.
    std::vector<std::string> cached() {
        std::vector<std::string> out;
        auto* cache = static_cast<ZoningCache*>(z().getZoningMapForFabric("", ZoningKeys::FZDBCACHE));
        if (cache == nullptr) return {"<none>"};
        for (auto* r : *cache) {
            std::string line = r->getZoningObjectName();
            if (r->getZoningObjectMembers() == nullptr) {
                line += " -";
                out.push_back(line);
                continue;
            }
            for (auto* m : *r->getZoningObjectMembers())
                line += " " + std::string(m->getZoningMemberName()) + ":" +
                        std::to_string(static_cast<uint32_t>(m->getZoningMemberType()));
            out.push_back(line);
        }
        return out;
    }
    void cache(std::vector<ZIRE_ZoningObject*> records, bool activeDb = false) {
        ZIRE_ObjectVector v(records.begin(), records.end());
        ASSERT_EQ(0, z().setCachedContentsForFabric(kFabric, &v, activeDb));
        for (auto* r : v) delete r;
    }
    void edit(char const* op, ZIRE_ZoningObject* r) {
        EXPECT_EQ(0, z().updateCachedContentsForFabric(kFabric, op, r));
        delete r;
    }

    Session* session = nullptr;
    sdd* fabric = nullptr;
    sdd* caps = nullptr;
    sdd* full = nullptr;
    sdd* active = nullptr;
};

}  // namespace

TEST_F(ZoningState, ZoningLevelOfTheProxysFirmwareText) {
    struct Case {
        char const* firmware;
        int level;
    } cases[] = {
        {"v2.4.1a", 1}, {"v3.0.1", 1}, {"v3.0.2c", 3}, {"v3.1.0", 5}, {"v4.0.0b", 4}, {"", 0},
        {"v2.1.6", 0},  {"v10.0.0", 5}, {"v1.0.0", 0}, {"v4.2.0", 5}, {"v4.1.2", 5}, {"v5.0.1", 5},
        {"a2.6.1", 2},  {"V3.5", 5},    {"4.2.0", 0},  {"v2.2.0 v4.1", 0}, {"Fabric OS", 0}, {"v2.2.1", 0},
    };
    for (Case const& c : cases) {
        fabric->add("ProxySwitchVersion", std::string(c.firmware));
        EXPECT_EQ(c.level, static_cast<int>(z().getZireProxyVersion(kFabric))) << c.firmware;
    }
    fabric->add("ProxySwitchVersion", std::string("v4.1.0"));
    EXPECT_EQ(0, static_cast<int>(z().getZireProxyVersion("")));
    EXPECT_EQ(0, static_cast<int>(ZoningUtil(nullptr).getZireProxyVersion(kFabric)));
}

TEST_F(ZoningState, Converters) {
    int const errors[][2] = {{0, -1000}, {1, -66}, {8, -56}, {9, -21}, {10, -21}, {11, -57}, {12, -36},
                             {14, -59}, {16, -21}, {34, -204}, {35, -1000}, {100, -1000}, {101, -1000}, {-1, -1000}};
    for (auto const& e : errors) EXPECT_EQ(e[1], ZoningUtil::convertZireErrorToZeltError(e[0])) << e[0];
    int const types[][2] = {{10, 11}, {11, 1}, {20, 3}, {22, 9}, {65525, 9}, {65531, 9}, {65524, 10}, {65526, 8}, {21, -1}};
    for (auto const& t : types)
        EXPECT_EQ(t[1], ZoningUtil::convertZeltZOTypeToZireZOType(static_cast<unsigned short>(t[0]))) << t[0];
    EXPECT_EQ(4, ZoningUtil::convertZireToZeltZoneType(T::ZonePro));
    EXPECT_EQ(0, ZoningUtil::convertZireToZeltZoneType(T::ZoneSet));
    EXPECT_EQ(2, ZoningUtil::convertZireMemberTypeToZeltZoneType(M::ZoneQl));
    EXPECT_EQ(0, ZoningUtil::convertZireMemberTypeToZeltZoneType(static_cast<M>(516)));
    EXPECT_EQ("Fahost", ZoningUtil::zmTypeToString(3));
    EXPECT_EQ("", ZoningUtil::zmTypeToString(4));
    std::string name = "my zone\tx ";
    EXPECT_EQ("myzone\tx", ZoningUtil::removeSpaceFromString(name));
    EXPECT_EQ("myzone\tx", name);
    unsigned short type = 1;
    OID_t o{};
    std::strcpy(o.oid, "00160100000000000000");
    ZoningUtil::getObjectType(o, &type);
    EXPECT_EQ(22, type);
    std::strcpy(o.oid, "zz");
    ZoningUtil::getObjectType(o, &type);
    EXPECT_EQ(0, type);
}

TEST_F(ZoningState, MapSetHoldsItsEightContainersAndNoCacheUntilFilled) {
    Session* bare = new Session();
    EXPECT_EQ(nullptr, ZoningUtil(bare).getZoningMapForFabric(kFabric, ZoningKeys::FZDB));
    ZIRE_ObjectVector empty;
    EXPECT_EQ(-17, ZoningUtil(bare).setCachedContentsForFabric(kFabric, &empty, false));
    EXPECT_EQ(-17, ZoningUtil(bare).clearCachedContentsForFabric(kFabric, false));
    bare->Release();
    for (char const* key : {"FZDB", "FZDBZ", "FZDBZALIAS", "FZDBZSET", "AZDB", "AZDBZ", "DBTRTABLE", "OIDSET"}) {
        void* c = z().getZoningMapForFabric("", key);
        EXPECT_NE(nullptr, c) << key;
        EXPECT_EQ(c, z().getZoningMapForFabric("anything", key)) << key;
    }
    EXPECT_TRUE(z().getNameMap("FZDB")->empty());
    EXPECT_TRUE(z().getMemberMaps("AZDBZ")->empty());
    EXPECT_EQ(nullptr, z().getNameMap("FZDBZ"));  // a key of another kind
    EXPECT_EQ(nullptr, z().getZoningMapForFabric("", ZoningKeys::FZDBCACHE));
    EXPECT_EQ(nullptr, z().getZoningMapForFabric("", ZoningKeys::AZDBCACHE));
}

TEST_F(ZoningState, CacheCopiesInAndOut) {
    ZIRE_ObjectVector* out = reinterpret_cast<ZIRE_ObjectVector*>(0x1);
    EXPECT_EQ(0, z().getCachedContentsForFabric(kFabric, false, &out));
    EXPECT_EQ(nullptr, out);
    EXPECT_EQ(-3, z().getCachedContentsForFabric(kFabric, false, nullptr));
    EXPECT_EQ(-3, z().getCachedContentsForFabric("", false, &out));
    EXPECT_EQ(-3, z().setCachedContentsForFabric(kFabric, nullptr, false));
    EXPECT_EQ(-3, z().clearCachedContentsForFabric("", false));
    EXPECT_EQ(0, z().clearCachedContentsForFabric(kFabric, false));  // absent
    cache({});
    EXPECT_EQ(0, z().getCachedContentsForFabric(kFabric, false, &out));
    ASSERT_NE(nullptr, out);
    EXPECT_TRUE(out->empty());
    delete out;
    // A second fill keeps the first.
    cache({record("z1", T::ZoneStd)});
    EXPECT_EQ(std::vector<std::string>{}, cached());
    ASSERT_EQ(0, z().clearCachedContentsForFabric(kFabric, false));
    std::vector<Mem> m = {{"a", 0}};
    cache({record("z1", T::ZoneStd, &m)});
    cache({record("act", T::ZoneSet)}, true);
    ZIRE_ZoningObject* one = nullptr;
    EXPECT_EQ(0, z().getZoningObjectFromCache("act", &one));  // the defined database only
    EXPECT_EQ(nullptr, one);
    EXPECT_EQ(-3, z().getZoningObjectFromCache("", &one));
    ASSERT_EQ(0, z().getZoningObjectFromCache("z1", &one));
    ASSERT_NE(nullptr, one);
    one->getZoningObjectMembers()->at(0)->setZoningMemberType(M::Port);  // a copy
    delete one;
    EXPECT_EQ(std::vector<std::string>{"z1 a:0"}, cached());
}

TEST_F(ZoningState, CacheEditsOfTheTransaction) {
    std::vector<Mem> zm = {{"a1", 0}, {"z9", 16}, {"x", 0}};
    std::vector<Mem> sm = {{"z1", 0}, {"s2", 0}};
    cache({record("z1", T::ZoneStd, &zm), record("cfg", T::ZoneSet, &sm), record("q", T::ZoneQl)});
    // ADD of a cached name replaces it at the end; untyped members naming it
    // take the type of its kind, typed ones keep theirs.
    std::vector<Mem> am = {{"w", 16}};
    edit("ADD", record("a1", T::ZoneAlias, &am));
    edit("ADD", record("z9", T::ZoneFa));
    edit("ADD", record("s2", T::ZoneSet));  // a zone set types nothing
    edit("ADD", record("z1", T::ZoneStd, &zm));
    EXPECT_EQ((std::vector<std::string>{"cfg z1:512 s2:0", "q -", "a1 w:16", "z9 -", "s2 -", "z1 a1:0 z9:16 x:0"}),
              cached());
    ASSERT_EQ(0, z().clearCachedContentsForFabric(kFabric, false));
    cache({record("z1", T::ZoneStd, &zm), record("cfg", T::ZoneSet, &sm), record("q", T::ZoneQl)});
    edit("ADD", record("a1", T::ZoneAlias));
    EXPECT_EQ((std::vector<std::string>{"z1 a1:4096 z9:16 x:0", "cfg z1:0 s2:0", "q -", "a1 -"}), cached());
    // DELETE of a name that is not cached still unties its members.
    edit("DELETE", record("z9", T::ZoneStd));
    edit("DELETE", record("a1", T::ZoneAlias));
    EXPECT_EQ((std::vector<std::string>{"z1 a1:0 z9:0 x:0", "cfg z1:0 s2:0", "q -"}), cached());
    // APPEND: members already there add nothing, the others go at the end
    // in order; the caller's untyped members are typed from the cache.
    std::vector<Mem> add = {{"x", 0}, {"q", 0}, {"n", 8}};
    ZIRE_ZoningObject* appended = record("z1", T::ZoneStd, &add);
    EXPECT_EQ(0, z().updateCachedContentsForFabric(kFabric, "APPEND", appended));
    EXPECT_EQ(1024u, static_cast<uint32_t>(appended->getZoningObjectMembers()->at(1)->getZoningMemberType()));
    edit("APPEND", record("q", T::ZoneQl, &add));  // no member vector cached: nothing
    edit("APPEND", record("q", T::ZoneQl));
    std::vector<Mem> gone = {{"z9", 0}, {"none", 0}};
    edit("REMOVE", record("z1", T::ZoneStd, &gone));
    edit("SOMETHING", record("z1", T::ZoneStd));
    EXPECT_EQ((std::vector<std::string>{"z1 a1:0 x:0 q:1024 n:8", "cfg z1:0 s2:0", "q -"}), cached());
    EXPECT_EQ(-3, z().updateCachedContentsForFabric(kFabric, "ADD", nullptr));
    EXPECT_EQ(-3, z().updateCachedContentsForFabric("", "ADD", appended));
    delete appended;
    // Presence: every record of the type has members (types 9 every record).
    EXPECT_EQ(1, z().checkCachedContentsForFabric(kFabric, T::ZoneSet));
    EXPECT_EQ(0, z().checkCachedContentsForFabric(kFabric, T::ZoneQl));
    EXPECT_EQ(0, z().checkCachedContentsForFabric(kFabric, T::DefinedDb));
    EXPECT_EQ(1, z().checkCachedContentsForFabric(kFabric, T::ZoneAlias));
    EXPECT_EQ(0, z().checkCachedContentsForFabric("", T::ZoneSet));
    // The zones of every kind (11) are the zones a listing reads: a QL zone
    // without members makes the cache incomplete for them.
    EXPECT_EQ(0, z().checkCachedContentsForFabric(kFabric, T::AllZones));
    // Replace one type; 11 every zone, 9 every record.
    ZIRE_ObjectVector fresh{record("q", T::ZoneQl, &sm)};
    EXPECT_EQ(0, z().updateCachedContentsForFabric(kFabric, T::ZoneQl, &fresh));
    EXPECT_EQ((std::vector<std::string>{"z1 a1:0 x:0 q:1024 n:8", "cfg z1:0 s2:0", "q z1:0 s2:0"}), cached());
    EXPECT_EQ(1, z().checkCachedContentsForFabric(kFabric, T::AllZones));
    EXPECT_EQ(0, z().updateCachedContentsForFabric(kFabric, T::AllZones, &fresh));
    EXPECT_EQ((std::vector<std::string>{"cfg z1:0 s2:0", "q z1:0 s2:0"}), cached());
    EXPECT_EQ(0, z().updateCachedContentsForFabric(kFabric, T::DefinedDb, &fresh));
    EXPECT_EQ((std::vector<std::string>{"q z1:0 s2:0"}), cached());
    delete fresh[0];
}

TEST_F(ZoningState, CountsOfATypeInRecords) {
    std::vector<Mem> zm = {{"a1", 4096}, {"p", 16}, {"u", 0}, {"sw", 64}, {"d", 8}};
    std::vector<Mem> sm = {{"z1", 512}, {"x", 0}};
    ZIRE_ObjectVector v{record("z1", T::ZoneStd, &zm), record("cfg", T::ZoneSet, &sm), record("a1", T::ZoneAlias),
                        record("f", T::ZoneFa)};
    int const counts[][2] = {{10, 2}, {11, 1}, {20, 1}, {22, 2}, {65531, 2}, {65525, 4 + 4}, {21, 0}};
    for (auto const& c : counts)
        EXPECT_EQ(c[1], ZoningUtil::getNoOfObjects(&v, static_cast<unsigned short>(c[0]))) << c[0];
    EXPECT_EQ(0, ZoningUtil::getNoOfObjects(nullptr, 10));
    ZIRE_ObjectVector* picked = reinterpret_cast<ZIRE_ObjectVector*>(0x1);
    EXPECT_EQ(0, ZoningUtil::getSubVector(&v, 7, &picked));
    EXPECT_EQ(nullptr, picked);
    ASSERT_EQ(0, ZoningUtil::getSubVector(&v, 6, &picked));
    ASSERT_EQ(1u, picked->size());
    ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&picked);
    for (auto* r : v) delete r;
}

TEST_F(ZoningState, ObjectTreeIdentifiersNamesAndModifiers) {
    EXPECT_EQ("000a0100000000000000", makeZone("z one"));
    sdd bare;  // no version object: no object, no counter used
    OID_t out{};
    EXPECT_EQ(-17, z().createZoneMapObject(&bare, "x", 1, &out));
    EXPECT_EQ(-3, z().createZoneMapObject(full, "x", 1, nullptr));
    EXPECT_EQ("000a0200000000000000", makeZone("z2"));
    struct Sub {
        char const* name;
        int subType;  // -1: none
    } subs[] = {{"IPzone", 0}, {"a/VI/IP", 5}, {"a/VI", 255}, {"a/FCP", 8}, {"a/b", -1}};
    for (Sub const& s : subs) {
        sdd* zone = find(makeZone(s.name));
        unsigned short v = 0;
        EXPECT_EQ(s.subType >= 0, zone->get("ZoneSubType", &v)) << s.name;
        if (s.subType >= 0) {
            EXPECT_EQ(s.subType, v) << s.name;
        }
    }
    struct Modifier {
        char const* name;
        uint32_t bits;
        char const* modifier;
        int zmType;
    } mods[] = {{"1,4(5)", 4 | 8, "5", 1},   {"[ab]x", 2, "", 2},     {"w[ab]", 2, "ab", 2}, {"w(3)[x]", 4 | 2, "3", 1},
                {"H{w}", 1, "", 3},          {"w(7", 4, "7", 1},      {"w)7", 4, "w", 1},    {"plain", 16, "", 0}};
    for (Modifier const& m : mods) {
        ASSERT_EQ(0, z().createZoneMemberMapObject(full, m.name, static_cast<M>(m.bits), &out));
        sdd* member = find(out.oid);
        std::string text;
        member->get("ZoneMemberModifier", text);
        unsigned short zm = 9;
        member->get("ZMType", &zm);
        EXPECT_EQ(m.modifier, text) << m.name;
        EXPECT_EQ(m.zmType, zm) << m.name;
        EXPECT_EQ(0, std::strncmp(out.oid, "0016", 4));
    }
    // A zone below a zone set is tied to it only through its parent set.
    ASSERT_EQ(0, z().createZoneSetMapObject(full, "cfg", 0, &out));
    sdd* set = find(out.oid);
    std::string zone = makeZone("inner", set);
    EXPECT_FALSE(set->vecExists("setZone") || set->vecExists("setMember"));
    EXPECT_TRUE(find(zone)->setExists("setParent", set));
    EXPECT_TRUE(full->vecExists("setZoneSet", set));
}

// Zones of the full database and zone members get their identifiers at
// once and their objects the first time the store is asked for them: counts,
// lookups, removals one by one or by parent and the end of the store meet
// them as if they had been made at once, and each is made as it would have
// been then (a zone with the members it was given meanwhile, or none).
TEST_F(ZoningState, ZonesAndMembersAreMadeWhenFirstAskedFor) {
    size_t const before = session->ObjectCount();
    std::string const zone = makeZone("z1");
    std::string const bare = makeZone("z2");
    auto member = [&](char const* name, M type) {
        OID_t out{};
        EXPECT_EQ(0, waiting::enterMember(session, zone, name, type, &out));
        return std::string(out.oid);
    };
    std::string const m1 = member("1,2", M::DomainPort);
    std::string const m2 = member("10:00:00:00:c9:00:00:01(3)", static_cast<M>(4 | 16));
    std::string const m3 = member("1,3", M::DomainPort);
    EXPECT_EQ(before + 5, session->ObjectCount());
    EXPECT_TRUE(session->HoldsObject(zone) && session->HoldsObject(m1));
    EXPECT_TRUE(full->vecExists("setZone", zone) && full->vecExists("setZone", bare));
    EXPECT_TRUE(waiting::zoneWaits(session, zone));
    ASSERT_TRUE(waiting::setZoneMembers(session, zone, {m1, m2, m3}));
    EXPECT_FALSE(waiting::setZoneMembers(session, m1, {m1}));  // no zone

    sdd* z1 = find(zone);
    ASSERT_NE(nullptr, z1);
    EXPECT_FALSE(waiting::zoneWaits(session, zone));
    std::string text;
    EXPECT_TRUE(z1->get("ZoneName", text) && text == "z1");
    EXPECT_EQ(1, flagOf(z1, "ZoneType"));
    EXPECT_EQ(10, flagOf(z1, "ObjType"));
    EXPECT_TRUE(z1->setExists("setParent", full));
    std::vector<std::string> held;
    sdd::VecIterator at = 0;
    ASSERT_TRUE(z1->getIteratorStart("setMember", &at));
    while (z1->vecNext("setMember", text, &at)) held.push_back(text);
    EXPECT_EQ((std::vector<std::string>{m1, m2, m3}), held);
    sdd* z2 = find(bare);
    ASSERT_NE(nullptr, z2);
    EXPECT_FALSE(z2->vecExists("setMember"));

    sdd* second = find(m2);
    ASSERT_NE(nullptr, second);
    EXPECT_TRUE(second->get("MemberName", text) && text == "10:00:00:00:c9:00:00:01(3)");
    EXPECT_TRUE(second->get("ZoneMemberModifier", text) && text == "3");
    EXPECT_EQ(1, flagOf(second, "ZMType"));
    EXPECT_EQ(22, flagOf(second, "ObjType"));
    EXPECT_TRUE(second->setExists("setParent", z1));
    EXPECT_EQ(before + 5, session->ObjectCount());

    // One removed unmade: a removal as any other.
    uint64_t const removals = session->ObjectRemovals();
    std::string key = m1;
    session->DeleteObject(key);
    EXPECT_LT(removals, session->ObjectRemovals());
    EXPECT_FALSE(session->HoldsObject(m1));
    EXPECT_EQ(nullptr, find(m1));
    EXPECT_EQ(before + 4, session->ObjectCount());
    // Its zone removed with what it holds: the unmade member goes with it.
    EXPECT_TRUE(session->RemoveObjects(key = zone, true));
    EXPECT_EQ(nullptr, find(m3));
    EXPECT_EQ(nullptr, find(m2));
    EXPECT_EQ(before + 1, session->ObjectCount());
    // The end of the store ends the unmade ones too.
    std::string const last = member("1,4", M::DomainPort);
    EXPECT_TRUE(session->HoldsObject(last));
    session->ClearAllSessionObjects();
    EXPECT_EQ(0u, session->ObjectCount());
    EXPECT_FALSE(session->HoldsObject(last));
}

// Members entered far apart in the session's count of members (others made
// between them), and again after all of them were made: each is found,
// counted, made with its own name and removed as when they come one after
// the other.
TEST_F(ZoningState, MembersFarApartInTheCountAreEachFound) {
    std::string const zone = makeZone("z1");
    auto member = [&](char const* name) {
        OID_t out{};
        EXPECT_EQ(0, waiting::enterMember(session, zone, name, M::DomainPort, &out));
        return std::string(out.oid);
    };
    size_t const before = session->ObjectCount();
    std::string const first = member("1,1");
    std::string const next = member("1,2");
    for (int i = 0; i < 5000; ++i) session->incZoneMemberCounter();
    std::string const far = member("1,3");
    std::string const after = member("1,4");
    EXPECT_EQ(before + 4, session->ObjectCount());
    std::string text;
    for (auto const& [id, name] : std::vector<std::pair<std::string, std::string>>{
             {far, "1,3"}, {first, "1,1"}, {after, "1,4"}}) {
        EXPECT_TRUE(session->HoldsObject(id)) << name;
        sdd* made = find(id);
        ASSERT_NE(nullptr, made) << name;
        EXPECT_TRUE(made->get("MemberName", text) && text == name);
    }
    EXPECT_EQ(before + 4, session->ObjectCount());
    std::string key = next;
    session->DeleteObject(key);
    EXPECT_FALSE(session->HoldsObject(next));
    EXPECT_EQ(nullptr, find(next));
    EXPECT_EQ(before + 3, session->ObjectCount());
    // None waits now: those entered from here on are found as well.
    std::string const later = member("1,5");
    EXPECT_TRUE(session->HoldsObject(later));
    sdd* made = find(later);
    ASSERT_NE(nullptr, made);
    EXPECT_TRUE(made->get("MemberName", text) && text == "1,5");
    EXPECT_EQ(before + 4, session->ObjectCount());
}

TEST_F(ZoningState, MemberMapsFollowTheObjectsMembers) {
    OID_t out{};
    ASSERT_EQ(0, z().createZoneSetMapObject(full, "cfg", 0, &out));
    sdd* set = find(out.oid);
    std::string z1 = makeZone("z1");
    set->addVec("setMember", z1);
    ASSERT_EQ(0, z().createUndefinedMapObject(set, "nothing", &out));
    std::string undefined = out.oid;
    ZoningMemberMaps* sets = z().getMemberMaps("FZDBZSET");
    ASSERT_EQ(0, z().updateZoningObjectMemberMap(sets, "FZDBZSET", "cfg", set));
    EXPECT_EQ((ZoningNameMap{{"nothing", undefined}}), *sets->at("cfg"));
    // A zone's members: the alias it names is shared, never destroyed here.
    sdd* zone = find(z1);
    ASSERT_EQ(0, z().createZoneAliasMapObject(full, "al", &out));
    std::string alias = out.oid;
    ASSERT_EQ(0, z().createZoneMemberMapObject(zone, "1,2", M::DomainPort, &out));
    std::string member = out.oid;
    ZoningMemberMaps* zones = z().getMemberMaps("FZDBZ");
    (*zones)["z1"] = new ZoningNameMap{{"al", alias}, {"1,2", member}};
    zone->clearVec("setMember");
    z().deleteExcessObjectFromGlobalMap(zones, "FZDBZ", "z1", zone);
    EXPECT_NE(nullptr, find(alias));
    EXPECT_EQ(nullptr, find(member));
    ASSERT_EQ(0, z().updateZoningObjectMemberMap(zones, "FZDBZ", "z1", zone));
    EXPECT_TRUE(zones->at("z1")->empty());
    // The active zones by name, then the stale ones destroyed.
    std::string a1 = makeZone("act1", active), a2 = makeZone("act2", active);
    ZoningNameMap* azdb = z().getNameMap("AZDB");
    ASSERT_EQ(0, z().updateZoningObjectMemberMap(azdb, "AZDB", "", active));
    EXPECT_EQ((ZoningNameMap{{"act1", a1}, {"act2", a2}}), *azdb);
    active->deleteVec("setMember", a1);
    z().deleteExcessObjectFromGlobalMap(azdb, "AZDB", "", active);
    EXPECT_EQ(nullptr, find(a1));
    EXPECT_NE(nullptr, find(a2));
    // The active database's cleanup, then the full one's.
    active->add("ZoneSetName", std::string("cfg"));
    EXPECT_EQ(0, z().activeZoneDbCleanup(kFabric));
    EXPECT_EQ(nullptr, find(a2));
    EXPECT_TRUE(azdb->empty());
    std::string name = "x";
    active->get("ZoneSetName", name);
    EXPECT_EQ("", name);
    z().getNameMap("FZDB")->emplace("z1", z1);
    z().getNameMap("FZDB")->emplace("cfg", oidOf(set));
    EXPECT_EQ(0, z().fullZoneDbCleanup(kFabric));
    EXPECT_EQ(nullptr, find(z1));
    EXPECT_EQ(nullptr, find(undefined));
    EXPECT_TRUE(z().getNameMap("FZDB")->empty());
    EXPECT_TRUE(zones->empty());
    EXPECT_EQ(-5, z().activeZoneDbCleanup("0009ffffffffffffffff"));
    fabric->deleteSet("setZoningCapabilities", caps);
    EXPECT_EQ(-29, z().activeZoneDbCleanup(kFabric));
    EXPECT_EQ(-222, ZoningUtil(nullptr).fullZoneDbCleanup(kFabric));
}

TEST_F(ZoningState, RevertPutsTheTreeBackNewestStepFirst) {
    ZoningUtil zu = z();
    // A zone made in the transaction (its steps take it away again) ...
    std::string zone = makeZone("z1");
    zu.getNameMap("FZDB")->emplace("z1", zone);
    zu.getMemberMaps("FZDBZ")->emplace("z1", new ZoningNameMap{{"m", "0016"}});
    zu.enterTransactionInverse(kFabric, "DELETEVEC", oidOf(full), "setZone", zone, nullptr);
    zu.enterTransactionInverse(kFabric, "FZDBZDELETE", "", "z1", "", nullptr);
    zu.enterTransactionInverse(kFabric, "FZDBDELETE", "", "z1", zone, nullptr);
    // ... and deleted in the same transaction (its steps put it back).
    full->deleteVec("setZone", zone);
    zu.getNameMap("FZDB")->erase("z1");
    ZoningNameMap* saved = zu.getMemberMaps("FZDBZ")->at("z1");
    zu.getMemberMaps("FZDBZ")->erase("z1");
    zu.enterTransactionInverse(kFabric, "ADDVEC", oidOf(full), "setZone", zone, nullptr);
    zu.enterTransactionInverse(kFabric, "FZDBADD", "", "z1", zone, nullptr);
    zu.enterTransactionInverse(kFabric, "FZDBZADDMAP", "", "z1", "", saved);
    zu.deleteAfterCommit(kFabric, zone);
    // A step on an object already gone is passed over.
    zu.enterTransactionInverse(kFabric, "ADD", "0014ffffffffffffffff", "setX", "v", nullptr);
    zu.enterTransactionInverse(kFabric, "NOSUCHSTEP", "", "", "", nullptr);
    EXPECT_EQ(8u, zu.getTransactionTable()->size());
    zu.zoneRevertTransaction("");  // no fabric: nothing replayed, the table as it was
    EXPECT_EQ(8u, zu.getTransactionTable()->size());
    EXPECT_NE(nullptr, find(zone));
    zu.zoneRevertTransaction(kFabric);
    zu.zoneEndTransactionAfterRevert(kFabric);
    EXPECT_EQ(nullptr, find(zone));
    EXPECT_EQ(0u, zu.getNameMap("FZDB")->count("z1"));
    EXPECT_EQ(0u, zu.getMemberMaps("FZDBZ")->count("z1"));
    EXPECT_FALSE(full->vecExists("setZone", zone));
    EXPECT_TRUE(zu.getTransactionTable()->empty());
    EXPECT_TRUE(zu.getDeletionSet()->empty());
}

TEST_F(ZoningState, ReplayedStepsOnMemberMapsAndNames) {
    ZoningUtil zu = z();
    std::string zone = makeZone("z1");
    OID_t out{};
    ASSERT_EQ(0, z().createZoneSetMapObject(full, "cfg", 0, &out));
    std::string set = out.oid;
    zu.getMemberMaps("FZDBZ")->emplace("z1", new ZoningNameMap{{"m", "old"}, {"gone", "g"}});
    zu.getMemberMaps("FZDBZSET")->emplace("cfg", new ZoningNameMap{{"u", "old"}});
    zu.getNameMap("FZDB")->emplace("taken", "0010other");
    std::string other = makeZone("other");
    zu.enterTransactionInverse(kFabric, "FZDBZADDMEM", zone, "m", "new", nullptr);
    zu.enterTransactionInverse(kFabric, "FZDBZDELETEMEM", zone, "gone", "", nullptr);
    zu.enterTransactionInverse(kFabric, "FZDBZSETADDMEM", set, "u", "new", nullptr);
    zu.enterTransactionInverse(kFabric, "FZDBZSETADDMEM", set, "v", "new", nullptr);
    // The name "taken" now names another object: it stays; the object goes.
    zu.enterTransactionInverse(kFabric, "FZDBDELETE", "", "taken", other, nullptr);
    // A map whose name is taken meanwhile stays the step's, and is freed at the end.
    zu.enterTransactionInverse(kFabric, "FZDBZADDMAP", "", "z1", "", new ZoningNameMap{{"s", "t"}});
    zu.zoneRevertTransaction(kFabric);
    EXPECT_EQ((ZoningNameMap{{"m", "new"}}), *zu.getMemberMaps("FZDBZ")->at("z1"));
    EXPECT_EQ((ZoningNameMap{{"u", "old"}, {"v", "new"}}), *zu.getMemberMaps("FZDBZSET")->at("cfg"));
    EXPECT_EQ(1u, zu.getNameMap("FZDB")->count("taken"));
    EXPECT_EQ(nullptr, find(other));
    zu.zoneEndTransactionAfterRevert(kFabric);
    // Saved maps of a log ended without replay are freed with it (the
    // sanitizer's leak check would see them otherwise); a commit frees them too.
    zu.enterTransactionInverse(kFabric, "FZDBZALIASADDMAP", "", "al", "", new ZoningNameMap{{"a", "b"}});
    zu.zoneEndTransactionAfterRevert(kFabric);
    zu.enterTransactionInverse(kFabric, "FZDBZSETADDMAP", "", "s", "", new ZoningNameMap{{"a", "b"}});
    zu.deleteAfterCommit(kFabric, zone);
    zu.deleteAfterCommit(kFabric, zone);
    zu.deleteAfterCommit(kFabric, "0010nothere");
    EXPECT_EQ(2u, zu.getDeletionSet()->size());
    zu.deleteFinal(kFabric);
    zu.zoneEndTransactionAfterCommit(kFabric);
    EXPECT_EQ(nullptr, find(zone));
    EXPECT_TRUE(zu.getDeletionSet()->empty());
    EXPECT_TRUE(zu.getTransactionTable()->empty());
}

TEST_F(ZoningState, TheSessionsEndReleasesEveryZoningContainer) {
    std::vector<Mem> m = {{"a", 0}};
    cache({record("z1", T::ZoneStd, &m)});
    cache({record("cfg", T::ZoneSet, &m)}, true);
    std::string zone = makeZone("z1");
    z().getNameMap("FZDB")->emplace("z1", zone);
    z().getMemberMaps("FZDBZ")->emplace("z1", new ZoningNameMap{{"m", "x"}});
    z().getMemberMaps("AZDBZ")->emplace("z1", new ZoningNameMap{{"m", "x"}});
    z().enterTransactionInverse(kFabric, "FZDBZADDMAP", "", "z2", "", new ZoningNameMap{{"a", "b"}});
    z().deleteAfterCommit(kFabric, zone);
    // The session goes (TearDown): the sanitizer's leak check covers the rest.
}

TEST_F(ZoningState, SwitchFailuresOfOtherKindsEndTheOperationWithTheirCode) {
    // The session's handle is gone (null): the access layer's closed-session
    // exception ends each operation with its code, no exception leaves.
    EXPECT_EQ(-222, z().startZoningCache(nullptr, kFabric, false));
    EXPECT_EQ(nullptr, z().getZoningMapForFabric("", ZoningKeys::FZDBCACHE));
    EXPECT_EQ(-3, z().startZoningCache(nullptr, "", false));
    fabric->add("HDL", static_cast<void*>(nullptr));
    fabric->setVerObj(new ZCaps_2_2(session));  // any element bound to the session
    ZCaps_2_0 level(session);
    ObjTypeGeneric* out = reinterpret_cast<ObjTypeGeneric*>(0x1);
    OID_t id{};
    std::strcpy(id.oid, oidOf(caps).c_str());
    EXPECT_EQ(-222, level.BuildObject(id, &out));
    EXPECT_EQ(reinterpret_cast<ObjTypeGeneric*>(0x1), out);
    std::strcpy(id.oid, "0015ffffffffffffffff");
    EXPECT_EQ(-29, level.BuildObject(id, &out));
    // A fabric without "HDL" gets no capabilities object.
    unsigned char other[8] = {0x20, 0, 0, 0, 0, 0, 0, 1};
    sdd* second = session->CreateObject(9, other);
    EXPECT_EQ(-12, createZoningCapabilities(&level, second, ZCapsClass::v2_0));
    EXPECT_EQ(nullptr, find("00152000000000000001"));
}

TEST_F(ZoningState, ZoneDatabaseObjectsComeOnceAndNeedTheCapabilitiesWWN) {
    ZCaps_2_2 level(session);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(0, level.CreateFullZoneDBObject(caps));
        EXPECT_EQ(0, level.CreateActiveZoneDBObject(caps));
    }
    EXPECT_EQ(1, caps->setSize("setFullZoneDB"));
    EXPECT_EQ(1, caps->setSize("setActiveZoneDB"));
    EXPECT_EQ(1, full->setSize("setParent"));
    EXPECT_FALSE(full->exists("WWN"));
    EXPECT_EQ(0, flagOf(full, "ClearFullZoneDb"));
    EXPECT_EQ(0, flagOf(active, "DeactivateActiveZoneDb"));
    sdd bare;  // no "WWN": no databases, no crash
    bare.add("OID", std::string("00150000000000000077"));
    EXPECT_EQ(0, level.CreateFullZoneDBObject(&bare));
    EXPECT_EQ(0, level.CreateActiveZoneDBObject(&bare));
    EXPECT_FALSE(bare.setExists("setFullZoneDB"));
    EXPECT_FALSE(bare.setExists("setActiveZoneDB"));
}

TEST_F(ZoningState, CleanupAfterAnAbortByAnotherParty) {
    OID_t id{};
    std::strcpy(id.oid, kFabric);
    auto openState = [&] {
        caps->add("ZoneTransactionActive", static_cast<unsigned short>(1));
        caps->add("ZoneTransactionDirty", static_cast<unsigned short>(1));
        session->SetTransactionLock(Session::TRANSACTION_ZONING | Session::TRANSACTION_SECURITY);
        cache({});
        cache({}, true);
        z().enterTransactionInverse(kFabric, "FZDBADD", "", "back", "000a0900000000000000", nullptr);
    };
    EXPECT_EQ(-3, z().ZoneDBCleanupOnEventTransactionAbort(nullptr));
    OID_t unknown{};
    std::strcpy(unknown.oid, "0009ffffffffffffffff");
    EXPECT_EQ(-21, z().ZoneDBCleanupOnEventTransactionAbort(&unknown));
    EXPECT_EQ(0, session->getZoneTransactionAbortCount());
    openState();
    // The report of the session's own abandon: consumed, nothing else.
    session->incZoneTransactionAbortCount();
    EXPECT_EQ(0, z().ZoneDBCleanupOnEventTransactionAbort(&id));
    EXPECT_EQ(0, session->getZoneTransactionAbortCount());
    EXPECT_EQ(1, flagOf(caps, "ZoneTransactionActive"));
    // No connection handle (no level object on the fabric): -4, the count at -1.
    EXPECT_EQ(-4, z().ZoneDBCleanupOnEventTransactionAbort(&id));
    EXPECT_EQ(-1, session->getZoneTransactionAbortCount());
    fabric->setVerObj(new ZCaps_2_2(session));
    // No capabilities object: -17, the log as it was.
    fabric->deleteSet("setZoningCapabilities", caps);
    EXPECT_EQ(-17, z().ZoneDBCleanupOnEventTransactionAbort(&id));
    EXPECT_EQ(1u, z().getTransactionTable()->size());
    EXPECT_EQ(-1, session->getZoneTransactionAbortCount());
    fabric->addSet("setZoningCapabilities", caps);
    EXPECT_EQ(0, z().ZoneDBCleanupOnEventTransactionAbort(&id));
    EXPECT_EQ(0, flagOf(caps, "ZoneTransactionActive"));
    EXPECT_EQ(0, flagOf(caps, "ZoneTransactionDirty"));
    EXPECT_EQ(+Session::TRANSACTION_SECURITY, session->GetTransactionLock());
    EXPECT_EQ(0, session->getZoneTransactionAbortCount());
    EXPECT_TRUE(z().getTransactionTable()->empty());
    EXPECT_EQ("000a0900000000000000", z().getNameMap("FZDB")->at("back"));  // the step was replayed
    EXPECT_EQ(nullptr, z().getZoningMapForFabric("", ZoningKeys::FZDBCACHE));
    EXPECT_EQ(nullptr, z().getZoningMapForFabric("", ZoningKeys::AZDBCACHE));
    // With no transaction open the clean-up only drops what is left.
    EXPECT_EQ(0, z().ZoneDBCleanupOnEventTransactionAbort(&id));
    // A session closed meanwhile is left alone.
    openState();
    session->MarkClosed();
    EXPECT_EQ(-21, z().ZoneDBCleanupOnEventTransactionAbort(&id));
    EXPECT_EQ(1, flagOf(caps, "ZoneTransactionActive"));
    EXPECT_EQ(0, session->getZoneTransactionAbortCount());
}
