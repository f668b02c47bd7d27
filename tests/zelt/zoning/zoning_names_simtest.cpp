// Name lookup and member targets against the simulated fabric: a name asks
// the switch outside a transaction (a name the session maps too) and the
// cache inside one; a member object leads to what it names.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "tests/zelt/zoning/zoning_lists_sim.h"
#include "zelt/zoning/ZoningUtil.h"

namespace {

using namespace zlisttest;

class ZoningNames : public ZoningListsSim {
protected:
    // Answer and identifier text of a lookup in the full zone database.
    std::pair<int, std::string> lookup(std::string const& name) {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil zoning(session());
        OID_t db = oidOf(std::string("0018") + kWwn41, sessionId);
        OID_t out = oidOf("junk", 0);
        std::string text = name;
        int answer = zoning.zoningObjectNameExists(&db, &text[0], &out);
        if (answer == 1) {
            EXPECT_EQ(sessionId, out.sessionId) << name;
        }
        return {answer, orvtest::text(out)};
    }
    // A member object of that name and type below the zone, and the target
    // it resolves to: result, text, session id.
    struct Target {
        int rc;
        std::string text;
        uint32_t sid;
    };
    Target target(std::string const& zone, std::string const& member, uint32_t bits) {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil zoning(session());
        ZoningNameMap* names = zoning.getNameMap("FZDB");
        EXPECT_TRUE(names != nullptr && names->count(zone) == 1) << zone;
        sdd* owner = names == nullptr ? nullptr : object((*names)[zone]);
        EXPECT_NE(nullptr, owner) << zone;
        OID_t made = oidOf("", 0);
        auto const type = static_cast<EnumMemberType>(bits);
        EXPECT_EQ(0, zoning.createZoneMemberMapObject(owner, member, type, &made)) << member;
        OID_t out = oidOf("junk", 0);
        std::string text = orvtest::text(made);
        int rc = zoning.GetTargetOid(owner, &text[0], type, &out);
        return {rc, orvtest::text(out), out.sessionId};
    }
};

TEST_F(ZoningNames, OutsideATransactionEveryLookupAsksTheSwitch) {
    open();
    std::vector<Rec> zones = list(10);
    Rec const* zs1 = find(zones, 10, "zs1");
    ASSERT_TRUE(zs1 != nullptr);
    sim.clearJournal(addr(0));
    auto found = lookup("zs1");
    EXPECT_EQ(1, found.first);
    EXPECT_EQ(zs1->oid, found.second);  // the object the listing made
    EXPECT_EQ(1u, requests(14));
    size_t const objects = objectCount();
    EXPECT_EQ(found, lookup("zs1"));
    EXPECT_EQ(2u, requests(14));  // asked again although mapped
    EXPECT_EQ(objects, objectCount());
    // A name the session does not know yet is made once.
    auto alias = lookup("al2");
    EXPECT_EQ(1, alias.first);
    EXPECT_EQ("0014", alias.second.substr(0, 4));
    EXPECT_EQ(alias, lookup("al2"));
    auto none = lookup("nothing");
    EXPECT_EQ(0, none.first);
    EXPECT_EQ("", none.second);
}

TEST_F(ZoningNames, InsideATransactionTheCacheAnswers) {
    open();
    ASSERT_EQ(0, zoningfix::openTransaction(session()));
    sim.clearJournal(addr(0));
    EXPECT_EQ(1, lookup("zs1").first);
    EXPECT_EQ(1, lookup("cfgB").first);
    EXPECT_EQ(0, lookup("nothing").first);
    EXPECT_EQ(0u, allRequests());
    EXPECT_EQ(0, zoningfix::abandonTransaction(session()));
}

// A name of the switch's seventh kind is a zone of type 4.
TEST_F(ZoningNames, ProZoneIsAZoneOfTypeFour) {
    open();
    ASSERT_TRUE(sim.modify(addr(0), "prozone pz1 1,9"));
    auto found = lookup("pz1");
    ASSERT_EQ(1, found.first);
    EXPECT_EQ("000a", found.second.substr(0, 4));
    unsigned short type = 0;
    ASSERT_NE(nullptr, object(found.second));
    object(found.second)->get("ZoneType", &type);
    EXPECT_EQ(4, type);
}

TEST_F(ZoningNames, MemberTargets) {
    open();
    list(65525);
    struct Case {
        char const* member;
        uint32_t bits;
        int rc;
        std::string text;
    } const cases[] = {
        {"5,3", 8, 0, "f0000503000000000000"},
        {"20:01:00:11:22:33:44:55", 16, 0, "001a2001001122334455"},
        {"20:01:00:11:22:33:44:55", 32, 0, "00042001001122334455"},
        {"1,4(5)", 8 | 4, 0, "f0000104000000000000"},
        {"2,1[e8]", 8 | 2, 0, "f0000201000000000000"},
        {"H{1,6}", 8 | 1, 0, "f0000106000000000000"},
        {"H{1,2", 8 | 1, 0, "f0000102000000000000"},  // no "}": the rest of the name
        {"10:00:00:05:1e:00:41:01", 256, 0, "fff8100000051e004101"},  // the proxy switch
        {"10:00:00:00:c9:37:00:09", 256, 0, "fff710000000c9370009"},
        {"10:00:00:00:c9:37:00:09", 128, 0, "fff910000000c9370009"},
        {"al1", 4096, 0, ""},  // the alias: checked below
        {"nothing", 0, -208, ""},
        {"5,x", 8, -208, ""},  // not a domain and port: a name, naming nothing
        {"H", 1, -208, ""},    // shorter than the Fahost prefix
    };
    for (Case const& c : cases) {
        Target t = target("zs1", c.member, c.bits);
        EXPECT_EQ(c.rc, t.rc) << c.member;
        if (std::string(c.member) == "al1") {
            EXPECT_EQ("0014", t.text.substr(0, 4));
            EXPECT_EQ(sessionId, t.sid);
        } else {
            EXPECT_EQ(c.text, t.text) << c.member;
        }
        if (c.rc == 0 && c.bits == 8) {
            EXPECT_EQ(0u, t.sid) << c.member;
        }
    }
    std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
    ZoningUtil zoning(session());
    OID_t out;
    EXPECT_EQ(-3, zoning.GetTargetOid(session()->FindFabricObject(), nullptr, EnumMemberType::Port, &out));
    std::string missing = "00160000000000009999";
    EXPECT_EQ(-25, zoning.GetTargetOid(session()->FindFabricObject(), &missing[0], EnumMemberType::Port, &out));
}

}  // namespace

namespace {

class ZoningListsLevel22 : public zoningfix::ZoningSession {};

// A 2.2 proxy lists nothing by type: the engine answers -36 for every type
// but the two zone database objects, and the exported listing gathers nothing.
TEST_F(ZoningListsLevel22, NothingIsListedByType) {
    ASSERT_NO_FATAL_FAILURE(openLevel(0));
    SessionRef s = held();
    ASSERT_TRUE(s);
    {
        std::lock_guard<CVstlMutex> hold(s->GetSessionMutex());
        ZoningUtil zoning(s.get());
        for (unsigned short type : {10, 11, 20, 65524, 65525, 65531}) {
            std::vector<ObjTypeGeneric*> out;
            EXPECT_EQ(-36, zoning.getZoningObjectsByType(type, out)) << type;
            EXPECT_TRUE(out.empty()) << type;
        }
        std::vector<ObjTypeGeneric*> out;
        EXPECT_EQ(-3, zoning.getZoningObjectsByType(21, out));
    }
    // The exported listing answers the level's refusal, not "nothing found".
    OID_t fabric = fabricId();
    ObjTypeGeneric** records = nullptr;
    EXPECT_EQ(-36, GetObjectsByType(&fabric, 10, &records));
    EXPECT_EQ(nullptr, records);
}

}  // namespace

namespace {

using namespace zlisttest;

class ZoningNamesPending : public ZoningNames {};

// Inside a transaction the lookup sees the pending edits of the cache: a
// zone added there is found, one deleted there is not.
TEST_F(ZoningNamesPending, TheCacheHoldsThePendingEdits) {
    open();
    ASSERT_EQ(0, zoningfix::openTransaction(session()));
    {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil zoning(session());
        ZIRE_ZoningObject added("pending1", EnumZoningObjectType::ZoneStd, nullptr, false);
        EXPECT_EQ(0, zoning.updateCachedContentsForFabric(fabricText(), "ADD", &added));
        ZIRE_ZoningObject gone("zs2", EnumZoningObjectType::ZoneStd, nullptr, false);
        EXPECT_EQ(0, zoning.updateCachedContentsForFabric(fabricText(), "DELETE", &gone));
    }
    sim.clearJournal(addr(0));
    auto found = lookup("pending1");
    EXPECT_EQ(1, found.first);
    EXPECT_EQ("000a", found.second.substr(0, 4));
    EXPECT_EQ(0, lookup("zs2").first);
    EXPECT_EQ(0u, allRequests());
    EXPECT_EQ(0, zoningfix::abandonTransaction(session()));
}

}  // namespace

namespace {

using namespace zlisttest;

class ZoningReferenceCreation : public ZoningListsSim {
protected:
    // Creates through the engine's creation dispatch (the path of the
    // object creation call), under the session's lock: result and text.
    std::pair<int, std::string> create(ObjTypeGeneric* request) {
        std::lock_guard<CVstlMutex> hold(session()->GetSessionMutex());
        ZoningUtil zoning(session());
        sdd* fabricObject = session()->FindFabricObject();
        void* handle = nullptr;
        fabricObject->get("HDL", &handle);
        OID_t parent = fabric;
        OID_t out = oidOf("untouched", 0);
        int rc = zoning.createFabricObject_ZoningObject(&parent, fabricObject, handle, request, &out);
        return {rc, orvtest::text(out)};
    }
};

// References need no transaction; domain and port are bounded, a WWN is taken
// as it is (all zeros included). Their records come back from the
// identifier alone.
TEST_F(ZoningReferenceCreation, DomainPortAndWwnReferences) {
    open();
    ObjTypeDomainPortRefObject dp{};
    dp.objType = 0xF000;
    dp.DomainId = 239;
    dp.PortId = 255;
    EXPECT_EQ(std::make_pair(0, std::string("f000efff000000000000")), create(reinterpret_cast<ObjTypeGeneric*>(&dp)));
    dp.DomainId = 240;
    EXPECT_EQ(std::make_pair(-3, std::string("untouched")), create(reinterpret_cast<ObjTypeGeneric*>(&dp)));
    ObjTypeWWNObject wwn{};
    wwn.objType = 0xFFF7;
    EXPECT_EQ(std::make_pair(0, std::string("fff70000000000000000")), create(reinterpret_cast<ObjTypeGeneric*>(&wwn)));

    Rec r;
    ASSERT_EQ(0, single("f000efff000000000000", &r));
    EXPECT_EQ(0xF000, r.type);
    EXPECT_EQ(sessionId, r.sid);
    OID_t ref = oidOf("fff70000000000000000", sessionId);
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, GetSingleObject(&ref, &g));
    auto* w = reinterpret_cast<ObjTypeWWNObject*>(g);
    unsigned char const zero[8] = {};
    EXPECT_EQ(0, std::memcmp(zero, w->WWN, 8));
    EXPECT_EQ(sessionId, w->oid.sessionId);
    orvFreeObject(g);
}

}  // namespace

namespace {

using namespace zlisttest;

class ZoningReferenceExport : public ZoningListsSim {};

// The exported creation call: references under the fabric, with no
// transaction open, carry the session's id.
TEST_F(ZoningReferenceExport, CreateFabricObjectMakesReferences) {
    open();
    ObjTypeDomainPortRefObject dp{};
    dp.objType = 0xF000;
    dp.DomainId = 239;
    dp.PortId = 255;
    OID_t parent = fabric;
    OID_t made{};
    ASSERT_EQ(0, CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&dp), &made));
    EXPECT_EQ("f000efff000000000000", orvtest::text(made));
    EXPECT_EQ(sessionId, made.sessionId);
    dp.DomainId = 240;
    OID_t refused{};
    EXPECT_EQ(-3, CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&dp), &refused));
    ObjTypeWWNObject wwn{};
    wwn.objType = 0xFFF7;
    ASSERT_EQ(0, CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&wwn), &made));
    EXPECT_EQ("fff70000000000000000", orvtest::text(made));
    EXPECT_EQ(sessionId, made.sessionId);
    unsigned char const w[8] = {0x50, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    std::memcpy(wwn.WWN, w, 8);
    wwn.objType = 0xFFF9;
    ASSERT_EQ(0, CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&wwn), &made));
    EXPECT_EQ("fff95001020304050607", orvtest::text(made));
    Rec r;
    ASSERT_EQ(0, single(orvtest::text(made), &r));
    EXPECT_EQ(0xFFF9, r.type);
}

}  // namespace

namespace {

using namespace zlisttest;

class ZoningNameExport : public ZoningListsSim {};

// The exported name check reaches the lookup: found names give the object of
// the listing, with a switch request each time outside a transaction.
TEST_F(ZoningNameExport, ZoningObjectNameExistsAsksTheSwitch) {
    open();
    std::vector<Rec> sets = list(11);
    Rec const* cfgB = find(sets, 11, "cfgB");
    ASSERT_TRUE(cfgB != nullptr);
    sim.clearJournal(addr(0));
    OID_t db = oidOf(std::string("0018") + kWwn41, sessionId);
    OID_t found{};
    char name[] = "cfgB";
    EXPECT_EQ(1, ZoningObjectNameExists(&db, name, &found));
    EXPECT_EQ(cfgB->oid, orvtest::text(found));
    EXPECT_EQ(sessionId, found.sessionId);
    char none[] = "ghost";
    EXPECT_EQ(0, ZoningObjectNameExists(&db, none, &found));
    EXPECT_EQ(2u, requests(14));
}

}  // namespace
