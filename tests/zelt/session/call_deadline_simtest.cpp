// A proxy switch that takes requests and never answers them, or answers
// each later than a try waits: every exported call returns within one
// budget of the settings' tries, time-outs and waits, whatever requests,
// reconnections, logins and waits for a connection it makes: opening a
// session, a call of one request, calls of several, two calls on one
// session at once, and the close. The heartbeat's probe and the
// re-registration it makes while the heart fails are bounded the same way.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <ostream>
#include <string>
#include <thread>

#include "session_support.h"
#include "zelt/events/FabricHandler.h"
#include "zelt/objects/ObjectModelUtil.h"

using namespace sesstest;

namespace {

char const* const kScenario =
    "fabric 10:00:00:05:1e:63:00:00\n"
    "user admin password 4\n"
    "zone z1 10:00:00:00:c9:63:00:01\n"
    "cfg cfg1 z1\n"
    "effective cfg1\n"
    "switch .1 10:00:00:05:1e:63:00:01 api-version=0x03000041\n"
    "firmware v4.1.2\n"
    "domain 1\n"
    "name \"mute one\"\n"
    "port 0 20:00:00:05:1e:63:01:00\n"
    "port 1 20:01:00:05:1e:63:01:00\n";

char const* const kSwitch = "0002100000051e630001";

// One try, the retries after it and the wait between two: a call's budget
// is four tries. A call that spent it answers at once; what it still does
// then (no switch request) takes far less than the margin, also on a
// heavily loaded machine. Without the budget a single request costs almost
// twice it (each reconnection's two logins time out too).
const unsigned kTryMs = 2000;
const unsigned kRetries = 3;
const long long kBudgetMs = (kRetries + 1) * kTryMs;
const long long kMarginMs = 4000;

// A late answer comes this long after its request: after the try's end.
const int kLateMs = 5000;

using Clock = std::chrono::steady_clock;

long long msSince(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

enum class Proxy { Silent, Late };

struct Case {
    char const* name;
    Proxy proxy;
    // What the call is: opening a session, or a call on an open one.
    enum Kind { Open, WriteName, SwitchRecord, AllObjects, ZoningStart, TwoCallers, Close } kind;
};

std::string caseName(testing::TestParamInfo<Case> const& info) { return info.param.name; }
void PrintTo(Case const& c, std::ostream* out) { *out << c.name; }

class CallDeadline : public SessionSim, public testing::WithParamInterface<Case> {
protected:
    char const* scenario() const override { return kScenario; }

    void SetUp() override {
        objmodel::setBusyPauseMs(1);
        SessionSim::SetUp();
        RPCConnectionSettings::setCallTimeoutMs(kTryMs);
        RPCConnectionSettings::setRetryCount(kRetries);
        RPCConnectionSettings::setRetryWait(0);
    }
    void TearDown() override {
        sim.command("clear " + addr(0));
        SessionSim::TearDown();
        objmodel::setBusyPauseMs(1000);
    }

    // From now on the proxy answers nothing, or everything late.
    void mute(Proxy proxy) {
        std::string const how = proxy == Proxy::Silent ? "silent" : "late " + std::to_string(kLateMs);
        ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " " + how + " times -1"));
    }

    int writeName(OID_t const& session, char const* name) {
        OID_t list[2] = {oidOf(kSwitch, session.sessionId), oidOf("", 0)};
        return AddAttributes(list, VSTLATTR_SWITCH_NAME, const_cast<char*>(name));
    }
    int switchRecord(OID_t const& session) {
        OID_t sw = oidOf(kSwitch, session.sessionId);
        ObjTypeGeneric* r = nullptr;
        int rc = GetSingleObject(&sw, &r);
        if (r != nullptr) orvFreeObject(r);
        return rc;
    }
    int allObjects(OID_t session) {
        ObjTypeGeneric** list = nullptr;
        int rc = OrvAPI_GetAllObjectsBySession(&session, &list);
        if (list != nullptr) orvFreeObject(list);
        return rc;
    }
    int zoningStart(OID_t const& fabric) {
        short on = 1;
        OID_t list[2] = {oidOf(std::string("0015") + (fabric.oid + 4), fabric.sessionId), oidOf("", 0)};
        return AddAttributes(list, 0xa0b23, &on);
    }
};

TEST_P(CallDeadline, ReturnsWithinOneBudget) {
    Case const c = GetParam();
    OID_t session{}, fabric{};
    if (c.kind != Case::Open) session = open(0, &fabric);
    ASSERT_FALSE(HasFailure());
    mute(c.proxy);

    int rc = 0, other = 0;
    auto const start = Clock::now();
    switch (c.kind) {
    case Case::Open: {
        OID_t s{}, f{};
        rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &s, &f);
        break;
    }
    case Case::WriteName: rc = writeName(session, "mute"); break;
    case Case::SwitchRecord: rc = switchRecord(session); break;
    case Case::AllObjects: rc = allObjects(session); break;
    case Case::ZoningStart: rc = zoningStart(fabric); break;
    case Case::TwoCallers: {
        // The zoning start holds the session's connection while it waits on
        // the switch; the name write waits for it or takes another.
        std::thread first([&] { rc = zoningStart(fabric); });
        other = writeName(session, "mute");
        first.join();
        break;
    }
    case Case::Close: rc = OrvAPI_CloseSession(&session); break;
    }
    long long const ms = msSince(start);
    RecordProperty("elapsed_ms", std::to_string(ms));
    RecordProperty("answered", rc);
    if (c.kind == Case::TwoCallers) RecordProperty("other_answered", other);

    EXPECT_LE(ms, kBudgetMs + kMarginMs) << c.name << " answered " << rc;
    switch (c.kind) {
    case Case::Open: EXPECT_EQ(ORV_ERR_NO_SESSION, rc); break;
    case Case::SwitchRecord:
    case Case::AllObjects:
        // The session's objects are in memory: a listing may answer from
        // them, but a record the switch did not answer is not a success.
        EXPECT_NE(0, rc);
        break;
    case Case::TwoCallers:
        // The one that waited for the connection and gave up answers that
        // (-4), not that the session is gone: it still works (below).
        EXPECT_NE(0, other);
        EXPECT_NE(ORV_ERR_INVALID_SESSION, other);
        EXPECT_NE(ORV_ERR_INVALID_SESSION, rc);
        [[fallthrough]];
    case Case::WriteName:
    case Case::ZoningStart: EXPECT_LT(rc, 0); break;
    case Case::Close: EXPECT_EQ(0, rc); break;
    }
    if (c.kind != Case::Open && c.kind != Case::Close) {
        // The switch answers again: the session still works.
        sim.command("clear " + addr(0));
        EXPECT_EQ(0, writeName(session, "back"));
        EXPECT_EQ(0, OrvAPI_CloseSession(&session));
    }
}

INSTANTIATE_TEST_SUITE_P(
    MuteProxy, CallDeadline,
    testing::Values(Case{"OpenSilent", Proxy::Silent, Case::Open}, Case{"OpenLate", Proxy::Late, Case::Open},
                    Case{"OneRequestSilent", Proxy::Silent, Case::WriteName},
                    Case{"OneRequestLate", Proxy::Late, Case::WriteName},
                    Case{"SwitchRecordSilent", Proxy::Silent, Case::SwitchRecord},
                    Case{"SwitchRecordLate", Proxy::Late, Case::SwitchRecord},
                    Case{"AllObjectsSilent", Proxy::Silent, Case::AllObjects},
                    Case{"AllObjectsLate", Proxy::Late, Case::AllObjects},
                    Case{"ZoningStartSilent", Proxy::Silent, Case::ZoningStart},
                    Case{"ZoningStartLate", Proxy::Late, Case::ZoningStart},
                    Case{"TwoCallersSilent", Proxy::Silent, Case::TwoCallers},
                    Case{"TwoCallersLate", Proxy::Late, Case::TwoCallers},
                    Case{"CloseSilent", Proxy::Silent, Case::Close}, Case{"CloseLate", Proxy::Late, Case::Close}),
    caseName);

// The heartbeat's restart while the heart fails: the probe of the primary
// connection, and from the second failure on the re-registration with the
// proxy (several requests). A handler of the session's fabric reports the
// failures as the heartbeat monitor does (the library's own monitor, at its
// default period, reports none within the test).
class HeartbeatDeadline : public CallDeadline {};

TEST_P(HeartbeatDeadline, RestartReturnsWithinOneBudget) {
    OID_t fabric{};
    OID_t session = open(0, &fabric);
    ASSERT_FALSE(HasFailure());
    {
        EventManager::FabricHandler handler(fabric, nullptr);
        mute(GetParam().proxy);
        for (int failure = 1; failure <= 2; ++failure) {
            auto const start = Clock::now();
            handler.heartFailure(true, false);
            long long const ms = msSince(start);
            RecordProperty("elapsed_ms_" + std::to_string(failure), std::to_string(ms));
            EXPECT_LE(ms, kBudgetMs + kMarginMs) << "restart after failure " << failure;
        }
        EXPECT_EQ(2, handler.heartFailures());
        EXPECT_FALSE(handler.serverStarted()) << "registered with a switch that did not answer";
    }
    sim.command("clear " + addr(0));
    EXPECT_EQ(0, writeName(session, "back"));
    EXPECT_EQ(0, OrvAPI_CloseSession(&session));
}

INSTANTIATE_TEST_SUITE_P(MuteProxy, HeartbeatDeadline,
                         testing::Values(Case{"Silent", Proxy::Silent, Case::Open},
                                         Case{"Late", Proxy::Late, Case::Open}),
                         caseName);

}  // namespace
