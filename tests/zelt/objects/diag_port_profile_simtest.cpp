// Port diagnostics end to end: sessions opened through the exported call on
// level-33000 switches of the simulated fabric, the profiles' records read
// through GetSingleObject and GetObjectsByType, tests started and stopped
// through the profile's attributes, and port-test events sent by the
// switches reaching the clients as API events.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>
#include <mutex>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/arp_fabricsim.h"  // hex
#include "support/test_wait.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/DiagPortProfile.h"
#include "zelt/objects/ObjectAttributes.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"

namespace {

using orvtest::oidOf;
using orvtest::text;

const char* const kFabric = "10:00:00:05:1e:2d:00:00";
const char* const kSw1 = "10:00:00:05:1e:2d:00:01";

const char* kScenario =
    "fabric 10:00:00:05:1e:2d:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:2d:00:01 api-version=0x03000041\n"
    "firmware v4.1.2\n"
    "port 0 20:00:00:05:1e:2d:01:00\n"
    "port 1 20:01:00:05:1e:2d:01:00\n"
    "port 2 20:02:00:05:1e:2d:01:00\n"
    "diag 1 status=0xFF110C\n"
    // Its reports of all ports fail: the query skips it.
    "switch .2 10:00:00:05:1e:2d:00:02 api-version=0x03000041\n"
    "firmware v4.1.2\n"
    "port 0 20:00:00:05:1e:2d:02:00\n"
    "diag -1 status=0xFF1104\n";

std::string digits(std::string const& wwn) {
    std::string out;
    for (char c : wwn)
        if (c != ':') out += c;
    return out;
}
std::string portOid(int i) { return "0001" + digits("20:0" + std::to_string(i) + ":00:05:1e:2d:01:00"); }


// What reached the client callback.
std::mutex g_lock;
struct Got {
    EventMessage_t record;
    std::vector<std::string> objects;
};
std::vector<Got> g_events;

void onEvent(EventMessage_t* r) {
    if (r->subtype != 208) return;
    Got g;
    g.record = *r;
    for (OID_t* a = r->affectedObjects; a != nullptr && a->oid[0] != '\0'; ++a) g.objects.push_back(a->oid);
    std::lock_guard<std::mutex> hold(g_lock);
    g_events.push_back(g);
}
std::vector<Got> events() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_events;
}

// The fabric's record as far as the session's walk reads it (its
// switches), standing in for the object model's fabric record.
class FabricSwitches : public SanElement {
public:
    using SanElement::SanElement;
    int BuildObject(OID_t oid, ObjTypeGeneric** out) override {
        *out = nullptr;
        std::string self = text(oid);
        sdd* fabric = FindObject(self);
        if (fabric == nullptr) return -21;
        std::vector<std::string> switches;
        fabric->setGetAll("setSwitch", switches);
        size_t bytes = sizeof(ObjTypeFabric) + (switches.size() + 1) * sizeof(OID_t);
        auto* r = static_cast<ObjTypeFabric*>(orvLibMemAlloc(static_cast<int>(bytes)));
        r->objType = 9;
        r->oid = oid;
        r->Switch = reinterpret_cast<OID_t*>(r + 1);
        for (size_t i = 0; i < switches.size(); ++i) r->Switch[i] = oidOf(switches[i], oid.sessionId);
        *out = reinterpret_cast<ObjTypeGeneric*>(r);
        return 0;
    }
};

class DiagSim : public sesstest::SessionSim {
protected:
    char const* scenario() const override { return kScenario; }
    void SetUp() override {
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_events.clear();
        }
        SessionSim::SetUp();
        OID_t s{}, f{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &s, &f);
        ASSERT_EQ(0, rc);
        session = SessionMgr::GetSessionMgr()->AcquireSession(s.sessionId);
        ASSERT_TRUE(session);
    }
    void TearDown() override {
        UnRegisterForEvents();
        session.reset();
        SessionSim::TearDown();
    }
    uint32_t sid() { return static_cast<uint32_t>(session->GetSessionID()); }

    // The port's profile as the port record makes it: its object with the
    // profile bound.
    sdd* profileOf(int port) {
        std::string oid = portOid(port);
        sdd* p = session->FindObject(oid);
        if (p == nullptr) return nullptr;
        auto* profile = new DiagPortProfile(session.get(), p);
        sdd* object = profile->GetObject();
        if (object->getVerObj() == nullptr)
            object->setVerObj(profile);
        else
            delete profile;
        return object;
    }
    int record(int port, ObjTypeDiagPortProfile** out) {
        OID_t oid = oidOf("0061" + portOid(port), sid());
        ObjTypeGeneric* r = nullptr;
        int rc = GetSingleObject(&oid, &r);
        *out = reinterpret_cast<ObjTypeDiagPortProfile*>(r);
        return rc;
    }
    // Changes go through the object model's one hand-off point for
    // attribute changes, which must route them to the profile.
    static int set(sdd* object, unsigned long tag, long value) {
        return objmodel::addAttribute(nullptr, object, tag, reinterpret_cast<void*>(static_cast<intptr_t>(value)));
    }
    static int enable(sdd* object, uint16_t flag) {
        return objmodel::addAttribute(nullptr, object, VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE, &flag);
    }
    // The records of a type; each is checked and freed.
    int byType(unsigned short type, std::vector<ObjTypeDiagPortProfile>* out) {
        ObjTypeGeneric** list = nullptr;
        int rc = GetObjectsByType(nullptr, type, &list);
        for (ObjTypeGeneric** p = list; p != nullptr && *p != nullptr; ++p) {
            out->push_back(*reinterpret_cast<ObjTypeDiagPortProfile*>(*p));
            EXPECT_EQ(0, orvFreeObject(*p));
        }
        if (list != nullptr) {
            EXPECT_EQ(0, orvFreeObject(list));
        }
        return rc;
    }
    std::vector<fsim::JournalEntry> diagCalls() { return sim.journalOf(addr(0), 150); }
    // One type-199 event line of the fabric with the text.
    static std::string line(std::string const& text, char const* reporter = kFabric) {
        return "199:0:1000:" + orvtest::wwnNumbers(reporter) + ":" + text + "\n";
    }

    SessionRef session;
};

}  // namespace

TEST_F(DiagSim, RecordStartAndStopThroughTheProfile) {
    sdd* profile = profileOf(0);
    ASSERT_NE(nullptr, profile);
    ObjTypeDiagPortProfile* r = nullptr;
    ASSERT_EQ(0, record(0, &r));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(97, r->objType);
    EXPECT_EQ("0061" + portOid(0), text(r->oid));
    EXPECT_EQ(sid(), r->oid.sessionId);
    EXPECT_EQ(portOid(0), text(r->Owner));
    EXPECT_EQ(sid(), r->Owner.sessionId);
    EXPECT_EQ(0u, r->DiagEnable);
    EXPECT_EQ(20, r->IntervalSetting);
    EXPECT_EQ(-1, r->IterationSetting);
    EXPECT_EQ(0, r->TimeoutSetting);
    EXPECT_EQ(1, r->PatternSetting);
    EXPECT_EQ(1024, r->PayLoadSizeSetting);
    EXPECT_EQ(170, r->SeedSetting);
    EXPECT_EQ(2, r->State);
    EXPECT_STREQ("IDLE", r->ErrorCodeString.text);
    EXPECT_EQ(4u, r->ErrorCodeString.length);
    EXPECT_EQ(0, orvFreeObject(r));
    auto calls = diagCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0x103, calls[0].num("arg.code"));
    EXPECT_EQ(0, calls[0].num("arg.key.port_index"));

    sim.clearJournal(addr(0));
    ASSERT_EQ(0, set(profile, VSTLATTR_DIAG_PORT_PROFILE_ITER_SETTING, 5));
    ASSERT_EQ(0, set(profile, VSTLATTR_DIAG_PORT_PROFILE_PAYLOAD_SZ_SETTING, 512));
    EXPECT_TRUE(diagCalls().empty()) << "settings stay on the profile";
    ASSERT_EQ(0, enable(profile, 1));
    calls = diagCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0x101, calls[0].num("arg.code"));
    EXPECT_EQ(0, calls[0].num("arg.start.key.port_index"));
    EXPECT_EQ(20, calls[0].num("arg.start.params.common.v1"));
    EXPECT_EQ(5, calls[0].num("arg.start.params.common.v2"));
    EXPECT_EQ(0, calls[0].num("arg.start.params.common.v3"));
    EXPECT_EQ(1, calls[0].num("arg.start.params.pattern"));
    EXPECT_EQ(512, calls[0].num("arg.start.params.v1"));
    EXPECT_EQ(170, calls[0].num("arg.start.params.v2"));

    ASSERT_EQ(0, record(0, &r));
    EXPECT_EQ(1, r->State);
    EXPECT_EQ(5, r->ConfigIteration);
    EXPECT_EQ(512, r->ConfigPayLoadSize);
    EXPECT_EQ(20, r->ConfigInterval);
    EXPECT_EQ(5, r->IterationSetting);
    EXPECT_EQ(512, r->PayLoadSizeSetting);
    EXPECT_STREQ("RUNNING", r->ErrorCodeString.text);
    EXPECT_EQ(0, orvFreeObject(r));

    sim.clearJournal(addr(0));
    ASSERT_EQ(0, enable(profile, 0));
    calls = diagCalls();
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0x102, calls[0].num("arg.code"));
}

TEST_F(DiagSim, SwitchFailuresBecomeApiCodes) {
    sdd* profile = profileOf(1);
    ASSERT_NE(nullptr, profile);
    ObjTypeDiagPortProfile* r = nullptr;
    EXPECT_EQ(-2005, record(1, &r));  // 0xFF110C
    EXPECT_EQ(nullptr, r);
    EXPECT_EQ(-2005, enable(profile, 1));
    EXPECT_EQ(-2005, enable(profile, 0));
    // A report that is not a result line.
    ASSERT_EQ("ok", sim.command("modify " + addr(0) + " diag 2 text=diag.ptTest:2,1,2").substr(0, 2));
    ASSERT_NE(nullptr, profileOf(2));
    EXPECT_EQ(-1000, record(2, &r));
    EXPECT_EQ(nullptr, r);
}

TEST_F(DiagSim, ObjectsByTypeListProfilesAndRunningTests) {
    sdd* fabric = session->FindFabricObject();
    ASSERT_NE(nullptr, fabric);
    bindLevelObject(fabric, new FabricSwitches(session.get()));
    std::vector<ObjTypeDiagPortProfile> all;
    ASSERT_EQ(0, byType(97, &all));
    // The first switch's three ports; the second switch's report failed.
    ASSERT_EQ(3u, all.size());
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(97, all[i].objType);
        EXPECT_EQ("0061" + portOid(i), text(all[i].oid));
        EXPECT_EQ(portOid(i), text(all[i].Owner));
        EXPECT_EQ(sid(), all[i].Owner.sessionId);
        EXPECT_EQ(2, all[i].State);
        EXPECT_EQ(1024, all[i].PayLoadSizeSetting);
        // The query made the profile objects and bound a profile to each.
        std::string oid = "0061" + portOid(i);
        sdd* object = session->FindObject(oid);
        ASSERT_NE(nullptr, object);
        EXPECT_NE(nullptr, dynamic_cast<DiagPortProfile*>(object->getVerObj()));
    }
    auto calls = diagCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(-1, calls.back().num("arg.key.port_index"));

    std::vector<ObjTypeDiagPortProfile> running;
    EXPECT_EQ(-21, byType(96, &running)) << "every port is idle";
    EXPECT_TRUE(running.empty());

    // The profile the query bound starts port 2's test.
    std::string port2 = "0061" + portOid(2);
    ASSERT_EQ(0, enable(session->FindObject(port2), 1));
    ASSERT_EQ(0, byType(96, &running));
    ASSERT_EQ(1u, running.size());
    EXPECT_EQ("0061" + portOid(2), text(running[0].oid));
    EXPECT_EQ(1, running[0].State);
    EXPECT_EQ(-20, GetObjectsByType(nullptr, 95, nullptr));
}

// Listing the profiles finds each port through the switch's modules while
// another thread's switch build replaces those ports: the walk holds the
// session's lock, so it never reads a port's replaced level object.
TEST_F(DiagSim, ProfilesListedWhileSwitchBuildsReplaceThePorts) {
    sdd* fabric = session->FindFabricObject();
    ASSERT_NE(nullptr, fabric);
    bindLevelObject(fabric, new FabricSwitches(session.get()));
    OID_t sw = oidOf("0002" + digits(kSw1), sid());
    std::atomic<bool> stop{false};
    std::atomic<int> builds{0};
    std::thread builder([&] {
        while (!stop.load()) {
            ObjTypeGeneric* r = nullptr;
            if (GetSingleObject(&sw, &r) == 0) ++builds;
            if (r != nullptr) orvFreeObject(r);
        }
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int listings = 0;
    while (std::chrono::steady_clock::now() < until) {
        std::vector<ObjTypeDiagPortProfile> all;
        if (byType(97, &all) == 0) {
            ++listings;
            EXPECT_EQ(3u, all.size());
        }
    }
    stop = true;
    builder.join();
    EXPECT_GT(builds.load(), 0);
    EXPECT_GT(listings, 0);
}

// A profile keeps its port by identifier, not the port's object: with the
// port's object gone (a port-module build replaces it) its record answers -3
// instead of reading the freed object.
TEST_F(DiagSim, AProfileWhosePortObjectWentAnswersInsteadOfReadingIt) {
    ASSERT_NE(nullptr, profileOf(0));
    std::string port = portOid(0);
    {
        session->LockSession();
        SessionLock held(session.get());
        session->DeleteObject(port);
    }
    ObjTypeDiagPortProfile* r = nullptr;
    EXPECT_EQ(-3, record(0, &r));
    EXPECT_EQ(nullptr, r);
    uint16_t flag = 1;
    std::string profile = "0061" + port;
    EXPECT_EQ(-3, objmodel::addAttribute(nullptr, session->FindObject(profile), VSTLATTR_DIAG_PORT_PROFILE_DIAG_ENABLE,
                                         &flag));
}

TEST_F(DiagSim, PortTestEventsReachTheClients) {
    ASSERT_EQ(0, RegisterForEventsCallback(&onEvent));
    // The switch reports port 0 testing (129) and port 1 idle without its
    // reported bit (2): one event, for port 0.
    ASSERT_EQ("ok sent=1 closed=0", sim.command("diag-event " + addr(0) + " 129:0:2:1"));
    ASSERT_TRUE(orvtest::eventually([] { return !events().empty(); }));
    Got first = events()[0];
    EXPECT_EQ(13, first.record.code);
    EXPECT_EQ(208, first.record.subtype);
    EXPECT_STREQ("state=PORT_DIAG_STATE_TESTING status=PORT_DIAG_STATUS_SUCCESS", first.record.details.text);
    EXPECT_EQ(std::strlen(first.record.details.text), first.record.details.length);
    EXPECT_EQ(std::vector<std::string>{portOid(0)}, first.objects);
    // The fabric holding the switch, whatever WWN the switch has.
    EXPECT_EQ(session->GetFabricOIDText(), text(first.record.fabricOID));
    EXPECT_NE("0009" + digits(kSw1), text(first.record.fabricOID));
    EXPECT_EQ(10u, first.record.date.length);
    EXPECT_EQ(8u, first.record.time.length);

    // In one stream: idle and failed; unknown names; texts without an
    // event; then, reported with the switch's own WWN, a text longer than the
    // raw record holds, as the last.
    std::string sw = orvtest::wwnNumbers(kSw1);
    std::string longList = "129:0";
    while (longList.size() < 1800) longList += ":0:0";
    std::string lines = line(sw + ":0:2:0:0:130:1") + line(sw + ":0:1:133:7") + line(sw + ":0:0:129:0") +
                        line(sw + ":0:257:129:0") + line(sw + ":0:2") + line(orvtest::wwnNumbers("10:00:00:05:1e:2d:00:09") + ":0:1:129:0") +
                        line(sw + ":0:256:" + longList, kSw1);
    ASSERT_EQ("ok sent=1 closed=0", sim.command("event " + addr(0) + " hex " + arptest::hex(lines)));
    ASSERT_TRUE(orvtest::eventually([] { return events().size() >= 4; }));
    std::vector<Got> got = events();
    ASSERT_EQ(4u, got.size());
    EXPECT_EQ(14, got[1].record.code);
    EXPECT_STREQ("state=PORT_DIAG_STATE_IDLE status=PORT_DIAG_STATUS_FAIL", got[1].record.details.text);
    EXPECT_EQ(std::vector<std::string>{portOid(1)}, got[1].objects);
    EXPECT_EQ(0, got[2].record.code);
    EXPECT_STREQ("state=PORT_DIAG_STATE_UNKNOWN status=PORT_DIAG_STATUS_UNKNOWN", got[2].record.details.text);
    EXPECT_EQ(std::vector<std::string>{portOid(0)}, got[2].objects);
    EXPECT_EQ(13, got[3].record.code);
    EXPECT_EQ(session->GetFabricOIDText(), text(got[3].record.fabricOID));
    EXPECT_EQ(std::vector<std::string>{portOid(0)}, got[3].objects);
}
