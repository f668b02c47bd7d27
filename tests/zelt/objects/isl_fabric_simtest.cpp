// Inter-switch links and the fabric record end to end: sessions opened
// through the exported call against the simulated fabric, records fetched
// with GetSingleObject and released with orvFreeObject.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "support/oid_text.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/objects/Fabric.h"
#include "zelt/objects/ISL_NG_1.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/Switch.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

// Switch addresses in load order.
enum { D1, D2, D3, OLD22, V23, JOINER };

const char* kScenario =
    // Three switches of domains 1 to 3: the link 1-2 reported from both
    // ends, 2-3 on a port number switch 2 does not have, a link looping back
    // on switch 3, and a report naming an unknown domain.
    "fabric 10:00:00:05:1e:20:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:20:00:01 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "domain 1\n"
    "port 0 20:00:00:05:1e:20:01:00\n"
    "port 1 20:01:00:05:1e:20:01:00\n"
    "isl 1,2,0,1,500,1 2,1,1,0,500,1\n"
    "isl 2,3,2,0,1000,2 1,9,3,3,5,5 3,3,4,5,7,7\n"
    "switch .2 10:00:00:05:1e:20:00:02 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "domain 2\n"
    "port 0 20:00:00:05:1e:20:02:00\n"
    "port 1 20:01:00:05:1e:20:02:00\n"
    "switch .3 10:00:00:05:1e:20:00:03 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "domain 3\n"
    "port 0 20:00:00:05:1e:20:03:00\n"
    // Lone switches of the slow levels, each with a platform registered.
    "fabric 10:00:00:05:1e:21:00:00\n"
    "user admin password 4\n"
    "switch .11 10:00:00:05:1e:21:00:01\n"
    "firmware v2.2\n"
    "port 0 20:00:00:05:1e:21:01:00\n"
    "platform \"host-a\"\n"
    "fabric 10:00:00:05:1e:22:00:00\n"
    "user admin password 4\n"
    "switch .21 10:00:00:05:1e:22:00:01\n"
    "firmware v2.3.0\n"
    "port 0 20:00:00:05:1e:22:01:00\n"
    "platform \"host-b\"\n"
    // A switch that joins the first fabric later.
    "fabric 10:00:00:05:1e:23:00:00\n"
    "user admin password 4\n"
    "switch .31 10:00:00:05:1e:23:00:01 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "domain 4\n";

const std::string kFabric = "0009100000051e200000";
const std::string kS1 = "100000051e200001", kS2 = "100000051e200002", kS3 = "100000051e200003";
const std::string kLink12 = "0040" + kS1 + kS2 + "0000" + "0001";
const std::string kLink23 = "0040" + kS2 + kS3 + "0002" + "0000";
const std::string kLoop3 = "0040" + kS3 + kS3 + "0005" + "0004";
const std::string kHubWWN = "11:00:00:05:1e:20:0a:01";
const std::string kHub = "0003110000051e200a01";

using orvtest::oidOf;
using orvtest::text;

class IslFabricSim : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }
    sdd* fabric() { return session->FindFabricObject(); }
    std::vector<std::string> members(sdd* object, char const* set) {
        std::vector<std::string> out;
        object->setGetAll(set, out);
        return out;
    }
    // A record through the exported call: the code; *out keeps the record.
    template <class R>
    int get(std::string const& t, R** out) {
        OID_t oid = oidOf(t, sid());
        ObjTypeGeneric* r = nullptr;
        int rc = GetSingleObject(&oid, &r);
        *out = reinterpret_cast<R*>(r);
        return rc;
    }
    // The texts of an identifier list up to its empty entry.
    static std::vector<std::string> texts(OID_t const* list) {
        std::vector<std::string> out;
        for (size_t i = 0; list != nullptr && list[i].oid[0] != '\0'; ++i) out.push_back(text(list[i]));
        return out;
    }

};

}  // namespace

TEST_F(IslFabricSim, EachLinkIsOneObjectWhicheverEndReportsIt) {
    // A fabric of three switches opens without the remark of a fabric
    // without links.
    ASSERT_EQ(0, open(D1));
    std::vector<std::string> expected = {kLink12, kLink23, kLoop3};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, members(fabric(), "setISLSet"));

    ObjTypeISL* link = nullptr;
    ASSERT_EQ(0, get(kLink12, &link));
    ASSERT_NE(nullptr, link);
    EXPECT_EQ(ORV_OBJTYPE_ISL, link->objType);
    EXPECT_EQ(kLink12, text(link->oid));
    EXPECT_EQ(sid(), link->oid.sessionId);
    EXPECT_EQ(kFabric, text(link->Owner));
    EXPECT_EQ(sid(), link->Owner.sessionId);
    EXPECT_EQ("0001200000051e200100", text(link->SwitchPort1));
    EXPECT_EQ("0001200100051e200200", text(link->SwitchPort2));
    EXPECT_EQ(sid(), link->SwitchPort2.sessionId);
    EXPECT_EQ(500, link->ISLLinkCost);
    EXPECT_EQ(0, link->ISLLinkCount);  // the RPC reader has no link count
    EXPECT_EQ(1, link->ISLLinkType);
    EXPECT_EQ(0, orvFreeObject(link));
    sdd* object = session->FindObject(kLink12.c_str());
    ASSERT_NE(nullptr, object);
    EXPECT_EQ(std::vector<std::string>{kFabric}, members(object, "setParent"));
    EXPECT_EQ(kFabric, objmodel::textAttr(object, "OwnerOID"));

    // A port number the switch does not have: no port references, but the
    // link's numbers. A link looping back on one switch takes the report's
    // second end first.
    ASSERT_EQ(0, get(kLink23, &link));
    EXPECT_EQ("", text(link->SwitchPort1));
    EXPECT_EQ(0u, link->SwitchPort1.sessionId);
    EXPECT_EQ("", text(link->SwitchPort2));
    EXPECT_EQ(1000, link->ISLLinkCost);
    EXPECT_EQ(2, link->ISLLinkType);
    EXPECT_EQ(0, orvFreeObject(link));
    ASSERT_EQ(0, get(kLoop3, &link));
    EXPECT_EQ(7, link->ISLLinkCost);
    EXPECT_EQ(0, orvFreeObject(link));
}

TEST_F(IslFabricSim, AVanishedLinkAnswersBadObjectAndLeavesTheFabricsSet) {
    ASSERT_EQ(0, open(D1));
    ASSERT_EQ("ok", sim.command("modify " + addr(D1) + " isl-text \"2,3,2,0,1000,2\"").substr(0, 2));
    ObjTypeISL* link = nullptr;
    EXPECT_EQ(-17, get(kLink12, &link));
    EXPECT_EQ(nullptr, link);
    // The refresh of the others goes on; the fabric record rebuilds the set.
    ASSERT_EQ(0, get(kLink23, &link));
    EXPECT_EQ(0, orvFreeObject(link));
    ObjTypeFabric* record = nullptr;
    ASSERT_EQ(0, get(kFabric, &record));
    EXPECT_EQ(std::vector<std::string>{kLink23}, texts(record->ISL));
    EXPECT_EQ(0, orvFreeObject(record));
    EXPECT_NE(nullptr, session->FindObject(kLink12.c_str()));  // kept in the store
}

TEST_F(IslFabricSim, BuildTopologyOnAClosedSessionAnswersInvalidSession) {
    ASSERT_EQ(0, open(D1));
    EXPECT_EQ(-222, ISL_NG_1::buildTopology(nullptr));
    // A handle gone: the connection's exception ends in the code.
    sdd* f = fabric();
    void* handle = nullptr;
    ASSERT_TRUE(f->get("HDL", &handle));
    f->add("HDL", static_cast<void*>(nullptr));
    EXPECT_EQ(-222, ISL_NG_1::buildTopology(session.get()));
    f->add("HDL", handle);
    EXPECT_EQ(0, ISL_NG_1::buildTopology(session.get()));
    // Closed by its client while this caller still holds it.
    ASSERT_EQ(0, OrvAPI_CloseSession(&sessionOid));
    EXPECT_EQ(-222, ISL_NG_1::buildTopology(session.get()));
}

TEST_F(IslFabricSim, FabricRecordOfTheNewerLevels) {
    ASSERT_EQ(0, open(D1));
    ObjTypeFabric* r = nullptr;
    ASSERT_EQ(0, get(kFabric, &r));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(ORV_OBJTYPE_FABRIC, r->objType);
    EXPECT_EQ(kFabric, text(r->oid));
    unsigned char wwn[8] = {0x10, 0, 0, 0x05, 0x1e, 0x20, 0, 0};
    EXPECT_EQ(0, std::memcmp(wwn, r->WWN, 8));
    EXPECT_EQ((std::vector<std::string>{"0002" + kS1, "0002" + kS2, "0002" + kS3}), texts(r->Switch));
    EXPECT_EQ(sid(), r->Switch[0].sessionId);
    EXPECT_TRUE(texts(r->Platform).empty());
    EXPECT_EQ(std::vector<std::string>{"0002" + kS1}, texts(r->ProxySwitch));
    EXPECT_EQ(3u, texts(r->ISL).size());
    EXPECT_EQ("0015100000051e200000", text(r->ZoningCapabilities));
    EXPECT_EQ(text(sessionOid), text(r->Session));
    EXPECT_EQ(3u, r->VersionMark);
    EXPECT_EQ(1, r->FabricType);
    EXPECT_EQ("0020100000051e200000", text(r->SecurityCapabilities));
    EXPECT_EQ("0080100000051e200000", text(r->KVRCapabilities));
    EXPECT_EQ(sid(), r->KVRCapabilities.sessionId);
    EXPECT_EQ(0, orvFreeObject(r));

    sdd* zoning = session->FindObject("0015100000051e200000");
    ASSERT_NE(nullptr, zoning);
    EXPECT_EQ(std::vector<std::string>{kFabric}, members(zoning, "setParent"));
    sdd* caps = session->FindObject("0080100000051e200000");
    ASSERT_NE(nullptr, caps);
    EXPECT_EQ(1u, members(caps, "setKVRMatrix").size());
    EXPECT_EQ(std::vector<std::string>{"0080100000051e200000"}, members(fabric(), "setKVRCapabilities"));
}

TEST_F(IslFabricSim, FabricRecordFollowsTheMembership) {
    ASSERT_EQ(0, open(D1));
    // A hub appears and a switch joins after the session was opened.
    ASSERT_EQ("ok", sim.command("modify " + addr(D1) + " hub " + kHubWWN).substr(0, 2));
    ASSERT_EQ("ok", sim.command("fabric-join " + addr(JOINER) + " " + addr(D1)).substr(0, 2));
    ObjTypeFabric* r = nullptr;
    ASSERT_EQ(0, get(kFabric, &r));
    std::string joined = "0002100000051e230001";
    EXPECT_EQ((std::vector<std::string>{"0002" + kS1, "0002" + kS2, "0002" + kS3, joined}), texts(r->Switch));
    EXPECT_EQ(0, orvFreeObject(r));

    EXPECT_EQ(std::vector<std::string>{kHub}, members(fabric(), "setHub"));
    sdd* hub = session->FindObject(kHub.c_str());
    ASSERT_NE(nullptr, hub);
    EXPECT_EQ(std::vector<std::string>{kFabric}, members(hub, "setParent"));
    EXPECT_EQ(nullptr, session->FindObject("0002110000051e200a01"));  // no switch made of the hub

    // The joined switch's level object follows its API version ('m': 30000);
    // its level field stays 0 and it has no hierarchy yet.
    sdd* sw = session->FindObject(joined.c_str());
    ASSERT_NE(nullptr, sw);
    auto* level = dynamic_cast<Switch_3_0*>(sw->getVerObj());
    ASSERT_NE(nullptr, level);
    EXPECT_EQ(30000, level->GetSubLevel());
    EXPECT_EQ(0, level->GetLevel());
    uint32_t word = 0;
    EXPECT_TRUE(sw->get("APIVersion", &word));
    EXPECT_EQ(0x0300006du, word);
    EXPECT_EQ("3.1", objmodel::textAttr(sw, "SFVersion"));
    EXPECT_EQ(std::vector<std::string>{kFabric}, members(sw, "setParent"));
}

TEST_F(IslFabricSim, PlatformListAndNewerGroupFollowTheLevel) {
    struct Case {
        int proxy;
        std::string fabric;
        size_t platforms;
    } cases[] = {{OLD22, "0009100000051e210000", 0}, {V23, "0009100000051e220000", 1}};
    for (Case const& c : cases) {
        SCOPED_TRACE(c.fabric);
        ASSERT_EQ(0, open(c.proxy));
        ObjTypeFabric* r = nullptr;
        ASSERT_EQ(0, get(c.fabric, &r));
        EXPECT_EQ(c.platforms, texts(r->Platform).size());
        EXPECT_EQ(0u, r->VersionMark);
        EXPECT_EQ(0, r->FabricType);
        EXPECT_EQ("", text(r->SecurityCapabilities));
        EXPECT_EQ("", text(r->KVRCapabilities));
        EXPECT_TRUE(texts(r->ISL).empty());
        EXPECT_EQ(1u, texts(r->Switch).size());
        EXPECT_EQ(0, orvFreeObject(r));
        ASSERT_EQ(0, OrvAPI_CloseSession(&sessionOid));
        session.reset();
    }
}

TEST_F(IslFabricSim, ChkObjExistsComparesIdentifiersWithoutMakingObjects) {
    ASSERT_EQ(0, open(D1));
    ASSERT_EQ("ok", sim.command("modify " + addr(D1) + " hub " + kHubWWN).substr(0, 2));
    void* list = nullptr;
    ASSERT_EQ(0, dscGetIEList(session->GetConxHandle(), &list));
    sdd* f = fabric();
    std::string gone = "0002100000051e2000ff";
    unsigned char goneWWN[8] = {0x10, 0, 0, 0x05, 0x1e, 0x20, 0, 0xff};
    session->CreateObject(ORV_OBJTYPE_SWITCH, goneWWN);
    f->addSet("setSwitch", gone);
    size_t before = session->ObjectCount();

    EXPECT_EQ(0, Fabric::ChkObjExists(list, f, ORV_OBJTYPE_SWITCH));
    EXPECT_EQ(nullptr, session->FindObject(gone.c_str()));
    EXPECT_EQ((std::vector<std::string>{"0002" + kS1, "0002" + kS2, "0002" + kS3}), members(f, "setSwitch"));
    EXPECT_EQ(nullptr, session->FindObject("0002110000051e200a01"));
    EXPECT_EQ(before - 1, session->ObjectCount());

    EXPECT_EQ(0, Fabric::ChkObjExists(list, f, ORV_OBJTYPE_HUB));  // no "setHub": nothing to do
    EXPECT_EQ(-3, Fabric::ChkObjExists(nullptr, f, ORV_OBJTYPE_SWITCH));
    EXPECT_EQ(3, f->setSize("setSwitch"));
    freeMemoryObject(list);
}

TEST_F(IslFabricSim, LinksComeFromTheWebPagesWhenTheRpcLinkReadFails) {
    ASSERT_EQ(0, open(D1));
    sdd* f = fabric();
    f->clearSet("setISLSet");
    ASSERT_EQ("ok", sim.command("status " + addr(D1) + " 161 -1").substr(0, 2));
    sim.clearJournal(addr(D1));
    EXPECT_EQ(0, ISL_NG_1::buildTopology(session.get()));
    std::vector<std::string> expected = {kLink12, kLink23, kLoop3};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(expected, members(f, "setISLSet"));
    bool pageRead = false;
    for (auto const& e : sim.journal(addr(D1)))
        pageRead = pageRead || e.line.find("FabricInfo2.html") != std::string::npos;
    EXPECT_TRUE(pageRead);
    // A web page that fails too: the web path's own failure, and no links.
    ASSERT_EQ("ok", sim.command("http " + addr(D1) + " 404").substr(0, 2));
    EXPECT_EQ(1, ISL_NG_1::buildTopology(session.get()));
}
