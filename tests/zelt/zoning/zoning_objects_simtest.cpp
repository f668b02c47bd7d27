// The defined zoning objects read one by one through GetSingleObject against
// a zone database behind a 2.3 proxy of the simulated fabric: the full zone
// database object, its zone sets, zones and aliases and their members; the
// zone object tree follows the switch as it is read, and failures of the
// switch leave it as it was.
#include <gtest/gtest.h>

#include <algorithm>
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
        return m == nullptr ? std::map<std::string, std::string>() : *m;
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

}  // namespace
