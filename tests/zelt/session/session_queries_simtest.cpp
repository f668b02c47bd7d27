// Object queries end to end: a session opened through the exported call on
// the simulated fabric, its objects listed through the exported list calls.
// The fabric's own record comes from a test level object that lists the
// switches of the store (the object model's fabric record is still to come);
// everything below it is built by the object model from the switches.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/SanElement.h"
#include "foundation/sdd.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

enum { ONE, TWO };

const char* kScenario =
    "fabric 10:00:00:05:1e:19:19:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:19:19:01 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "name \"walk one\"\n"
    "port 0 20:00:00:05:1e:19:19:10\n"
    "port 1 20:01:00:05:1e:19:19:10\n"
    // One node behind two attached ports.
    "device 0 21:00:00:e0:8b:19:19:01 20:00:00:e0:8b:19:19:00\n"
    "device 1 21:00:00:e0:8b:19:19:02 20:00:00:e0:8b:19:19:00\n"
    "switch .2 10:00:00:05:1e:19:19:02 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "name \"walk two\"\n"
    "port 0 20:00:00:05:1e:19:19:20\n";

const char* kFabric = "000910000005" "1e191900";
const char* kSwitchOne = "000210000005" "1e191901";
const char* kSwitchTwo = "000210000005" "1e191902";

// The fabric's record as the store knows it: its switch set.
class StoreFabric : public SanElement {
public:
    using SanElement::SanElement;
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override {
        *out = nullptr;
        std::string text(oid.oid, strnlen(oid.oid, sizeof oid.oid));
        sdd* fabric = FindObject(text);
        if (fabric == nullptr) return -21;
        std::vector<std::string> switches;
        fabric->setGetAll("setSwitch", switches);
        auto* r = static_cast<ObjTypeFabric*>(
            orvLibMemAlloc(static_cast<int>(sizeof(ObjTypeFabric) + (switches.size() + 1) * sizeof(OID_t))));
        r->objType = ORV_OBJTYPE_FABRIC;
        r->oid = oid;
        auto* set = reinterpret_cast<OID_t*>(r + 1);
        for (size_t i = 0; i < switches.size(); ++i) {
            std::strncpy(set[i].oid, switches[i].c_str(), sizeof set[i].oid - 1);
            set[i].sessionId = oid.sessionId;
        }
        r->Switch = set;
        *out = reinterpret_cast<ObjTypeGeneric*>(r);
        return 0;
    }
};

class QueriesSim : public sesstest::SessionSim {
protected:
    char const* scenario() const override { return kScenario; }
    void SetUp() override {
        objmodel::setBusyPauseMs(1);
        SessionSim::SetUp();
    }
    void TearDown() override {
        session.reset();
        SessionSim::TearDown();
        objmodel::setBusyPauseMs(1000);
    }
    void open(bool storeFabric = true) {
        OID_t f{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(ONE).c_str(), "admin", "password", &sessionOid, &f);
        opened = rc;
        ASSERT_EQ(0, rc);
        session = SessionMgr::GetSessionMgr()->AcquireSession(sessionOid.sessionId);
        ASSERT_TRUE(session);
        ASSERT_EQ(kFabric, session->GetFabricOIDText());
        if (storeFabric) bindLevelObject(session->FindFabricObject(), new StoreFabric(session.get()));
        sim.clearJournal(addr(ONE));
        sim.clearJournal(addr(TWO));
    }
    // The list's records (identifier texts, error records as "error:" and
    // their failed identifier), then each record and the list freed.
    static std::vector<std::string> take(ObjTypeGeneric** list, std::vector<int>* codes = nullptr) {
        std::vector<std::string> out;
        for (ObjTypeGeneric** r = list; r != nullptr && *r != nullptr; ++r) {
            if ((*r)->objType == ORV_OBJTYPE_ERROR) {
                auto* e = reinterpret_cast<ObjTypeError*>(*r);
                out.push_back("error:" + std::string(e->failedObject.oid));
                if (codes != nullptr) codes->push_back(e->errorCode);
            } else {
                out.push_back((*r)->oid.oid);
            }
            EXPECT_EQ(0, orvFreeObject(*r));
        }
        if (list != nullptr) {
            EXPECT_EQ(0, orvFreeObject(list));
        }
        return out;
    }
    size_t nameServerReads() { return sim.journalOf(addr(ONE), 60).size(); }
    std::vector<std::string> switchTexts(std::vector<std::string> const& all) {
        std::vector<std::string> out;
        for (auto const& t : all)
            if (t.compare(0, 4, "0002") == 0) out.push_back(t);
        return out;
    }

    OID_t sessionOid{};
    SessionRef session;
    int opened = -1;  // the opening's code
};

}  // namespace

TEST_F(QueriesSim, WalkAnswersTheSwitchesAsTheObjectModelBuildsThem) {
    open();
    ObjTypeGeneric** list = nullptr;
    int rc = OrvAPI_GetAllObjectsBySession(&sessionOid, &list);
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, list[0]);
    EXPECT_EQ(ORV_OBJTYPE_FABRIC, list[0]->objType);
    ASSERT_NE(nullptr, list[1]);
    ASSERT_EQ(ORV_OBJTYPE_SWITCH, list[1]->objType);
    auto* sw = reinterpret_cast<ObjTypeSwitch*>(list[1]);
    EXPECT_STREQ("walk one", sw->SwitchName.text);
    std::vector<int> codes;
    std::vector<std::string> all = take(list, &codes);
    EXPECT_EQ(kFabric, all[0]);
    EXPECT_EQ((std::vector<std::string>{kSwitchOne, kSwitchTwo}), switchTexts(all));
    // Each switch is followed by its enclosure (38) with the chassis's
    // control processors, WWN cards and blades (51-53), then by its port
    // module's record. Records that cannot be built yet are error records
    // (not supported), and the list says so.
    EXPECT_EQ(codes.empty() ? 0 : -221, rc);
    for (int code : codes) EXPECT_EQ(-36, code);
    for (size_t i = 1; i < all.size(); ++i) {
        if (all[i].compare(0, 4, "0002") != 0) continue;
        ASSERT_LT(i + 1, all.size());
        EXPECT_EQ("0026", all[i + 1].substr(0, 4)) << all[i];
        size_t next = i + 2;
        while (next < all.size() && (all[next].compare(0, 4, "0033") == 0 || all[next].compare(0, 4, "0034") == 0 ||
                                     all[next].compare(0, 4, "0035") == 0))
            ++next;
        EXPECT_GT(next, i + 2) << "the enclosure's parts follow it";
        if (next < all.size()) {
            EXPECT_EQ("0017", all[next].substr(0, 4)) << all[i];
        }
    }
    // The name server is read once for the walk: one request per entry and
    // the one that comes back round to the first.
    EXPECT_EQ(3u, nameServerReads());
    EXPECT_FALSE(session->IsSessionLocked());
    EXPECT_FALSE(session->IsSessionGettingALlObjects());
    EXPECT_EQ(0u, session->NameServerTableSize());

    // The same through the call over every session.
    list = nullptr;
    GetAllObjects(&list);
    EXPECT_EQ(all, take(list));
}

TEST_F(QueriesSim, ObjectsOfOneTypeThroughTheExportedCall) {
    open();
    OID_t fabric = sesstest::oidOf(kFabric, sessionOid.sessionId);
    ObjTypeGeneric** list = nullptr;
    EXPECT_EQ(0, GetObjectsByType(&fabric, 2, &list));
    EXPECT_EQ((std::vector<std::string>{kSwitchOne, kSwitchTwo}), take(list));
    EXPECT_EQ(0, GetObjectsByType(&fabric, 9, &list));
    EXPECT_EQ((std::vector<std::string>{kFabric}), take(list));
    EXPECT_EQ(-20, GetObjectsByType(&fabric, 3, &list));
    OID_t notFabric = sesstest::oidOf(kSwitchOne, sessionOid.sessionId);
    EXPECT_EQ(-12, GetObjectsByType(&notFabric, 2, &list));
    // The walk's names are read only for the types below the ports.
    EXPECT_EQ(0u, nameServerReads());

    list = nullptr;
    int any = GetObjectsByType(&fabric, 0xFFFF, &list);
    std::vector<std::string> byAny = take(list);
    list = nullptr;
    EXPECT_EQ(any, OrvAPI_GetAllObjectsBySession(&sessionOid, &list));
    EXPECT_EQ(byAny, take(list));
    EXPECT_FALSE(session->IsSessionLocked());
}

TEST_F(QueriesSim, BusyAndFailingSwitchRecords) {
    open();
    OID_t fabric = sesstest::oidOf(kFabric, sessionOid.sessionId);
    ObjTypeGeneric** list = nullptr;
    // Busy four times: the fifth build answers.
    ASSERT_EQ("ok", sim.command("ms-status " + addr(ONE) + " 0x50a -86 times 4").substr(0, 2));
    EXPECT_EQ(0, GetObjectsByType(&fabric, 2, &list));
    EXPECT_EQ((std::vector<std::string>{kSwitchOne, kSwitchTwo}), take(list));
    // Busy five times: the switch stands as its error record.
    ASSERT_EQ("ok", sim.command("ms-status " + addr(ONE) + " 0x50a -86 times 5").substr(0, 2));
    std::vector<int> codes;
    EXPECT_EQ(-221, GetObjectsByType(&fabric, 2, &list));
    EXPECT_EQ((std::vector<std::string>{std::string("error:") + kSwitchOne, kSwitchTwo}), take(list, &codes));
    EXPECT_EQ((std::vector<int>{-86}), codes);
    // A switch that fails: its error record, the walk goes on.
    ASSERT_EQ("ok", sim.command("ms-status " + addr(ONE) + " 0x50a -1 times 1").substr(0, 2));
    codes.clear();
    EXPECT_EQ(-221, OrvAPI_GetAllObjectsBySession(&sessionOid, &list));
    std::vector<std::string> all = take(list, &codes);
    ASSERT_GE(all.size(), 3u);
    EXPECT_EQ(std::string("error:") + kSwitchOne, all[1]);
    EXPECT_EQ((std::vector<std::string>{kSwitchTwo}), switchTexts(all));
    EXPECT_NE(0, codes[0]);
    ASSERT_EQ("ok", sim.command("ms-clear " + addr(ONE)).substr(0, 2));
}

TEST_F(QueriesSim, NameServerWhoseFirstReadFailsLeavesTheWalkGoing) {
    open();
    ASSERT_TRUE(sim.overrideStatus(addr(ONE), 60, -1, 1));
    ObjTypeGeneric** list = nullptr;
    OrvAPI_GetAllObjectsBySession(&sessionOid, &list);
    EXPECT_EQ((std::vector<std::string>{kSwitchOne, kSwitchTwo}), switchTexts(take(list)));
    EXPECT_EQ(1u, nameServerReads());
    EXPECT_EQ(0u, session->NameServerTableSize());
}

TEST_F(QueriesSim, WalkBeginsWithTheFabricRecordAndClosedSessions) {
    open(false);
    // The fabric's record heads the walk; its first switch follows it.
    ObjTypeGeneric** list = nullptr;
    int rc = OrvAPI_GetAllObjectsBySession(&sessionOid, &list);
    EXPECT_EQ(0, rc);
    std::vector<std::string> all = take(list);
    ASSERT_LE(2u, all.size());
    EXPECT_EQ(kFabric, all[0]);
    EXPECT_EQ(kSwitchOne, all[1]);

    OID_t none{};
    EXPECT_EQ(-222, OrvAPI_GetAllObjectsBySession(&none, &list));
    EXPECT_EQ(-3, OrvAPI_GetAllObjectsBySession(&sessionOid, nullptr));
    session.reset();
    ASSERT_EQ(0, OrvAPI_CloseSession(&sessionOid));
    EXPECT_EQ(-222, OrvAPI_GetAllObjectsBySession(&sessionOid, &list));
    EXPECT_EQ(-21, GetAllObjects(&list));
    EXPECT_EQ(-21, GetObjectsByType(nullptr, 2, &list));
    EXPECT_EQ(nullptr, list);
}

namespace {

// The same fabric with its port modules spanning the switches' ports and the
// two switches linked, walked with the fabric record the object model builds.
const char* kModuleScenario =
    "fabric 10:00:00:05:1e:19:19:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:19:19:01 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "domain 1\n"
    "port 0 20:00:00:05:1e:19:19:10\n"
    "port 1 20:01:00:05:1e:19:19:10\n"
    "slot 0 first=0 last=1\n"
    "isl 1,2,1,1,500,1 2,1,1,1,500,1\n"
    "device 0 21:00:00:e0:8b:19:19:01 20:00:00:e0:8b:19:19:00\n"
    "device 1 21:00:00:e0:8b:19:19:02 20:00:00:e0:8b:19:19:00\n"
    "switch .2 10:00:00:05:1e:19:19:02 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "domain 2\n"
    "port 0 20:00:00:05:1e:19:19:20\n"
    "port 1 20:01:00:05:1e:19:19:20\n"
    "slot 0 first=0 last=1\n";

class WalkSim : public QueriesSim {
protected:
    char const* scenario() const override { return kModuleScenario; }
    size_t enclosureRequests() {
        size_t n = 0;
        for (auto const& call : sim.journalOf(addr(ONE), 40))
            if (call.line.find("code=1559") != std::string::npos || call.line.find("0x617") != std::string::npos) ++n;
        return n;
    }
};

}  // namespace

TEST_F(WalkSim, TheObjectModelsFabricRecordLeadsTheWalkThroughEverySwitchsPorts) {
    open(false);
    EXPECT_EQ(0, opened);
    ObjTypeGeneric** list = nullptr;
    int rc = OrvAPI_GetAllObjectsBySession(&sessionOid, &list);
    ASSERT_NE(nullptr, list);
    std::vector<int> codes;
    std::vector<std::string> all = take(list, &codes);
    EXPECT_EQ(codes.empty() ? 0 : -221, rc);
    for (int code : codes) EXPECT_EQ(-36, code);
    ASSERT_FALSE(all.empty());
    EXPECT_EQ(kFabric, all[0]);
    EXPECT_EQ((std::vector<std::string>{kSwitchOne, kSwitchTwo}), switchTexts(all));
    std::vector<std::string> ports;
    for (auto const& t : all)
        if (t.compare(0, 4, "0001") == 0) ports.push_back(t);
    EXPECT_EQ((std::vector<std::string>{"0001200000051e191910", "0001200100051e191910", "0001200000051e191920",
                                        "0001200100051e191920"}),
              ports);
    // One enclosure request for each switch; one name-server read for each
    // entry and the one that comes back round to the first.
    EXPECT_EQ(2u, enclosureRequests());
    EXPECT_EQ(3u, nameServerReads());
    EXPECT_FALSE(session->IsSessionLocked());
    EXPECT_EQ(0u, session->NameServerTableSize());
}
