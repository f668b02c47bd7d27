// Lifetimes of sessions under failures and concurrency, through the exported
// calls against the simulated fabric: closing while the switch is down,
// reconnections of a switch that drops management calls (with the library's
// default retry settings), the fabric's notification kept for its other
// sessions, closing everything and shutting down while other threads call.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "session_support.h"
#include "support/arp_fabricsim.h"  // hex
#include "support/oid_text.h"
#include "support/test_wait.h"
#include "switchcalls/ConxUtil.h"
#include "zelt/events/EventManager.h"

using namespace sesstest;

namespace {

// Runs the call on a thread of its own and waits at most 'seconds' for it. A
// call that does not return is a hang: the test program ends with a failure
// (the stuck thread cannot be taken back).
void returnsWithin(int seconds, std::string const& what, std::function<void()> call) {
    struct Shared {
        std::mutex m;
        std::condition_variable cv;
        bool done = false;
    };
    auto shared = std::make_shared<Shared>();
    std::thread([shared, call] {
        call();
        std::lock_guard<std::mutex> hold(shared->m);
        shared->done = true;
        shared->cv.notify_all();
    }).detach();
    std::unique_lock<std::mutex> hold(shared->m);
    if (!shared->cv.wait_for(hold, std::chrono::seconds(seconds), [&] { return shared->done; })) {
        std::fprintf(stderr, "%s did not return within %d s\n", what.c_str(), seconds);
        std::fflush(stderr);
        std::_Exit(1);
    }
}

std::atomic<int> g_heard{0};
void onRecord(EventMessage_t*) { ++g_heard; }

class SessionLifetime : public SessionSim {
protected:
    void TearDown() override {
        UnRegisterForEvents();
        Session::setHandleDestroyer(nullptr);
        SessionSim::TearDown();
    }
    EventManager* events() { return EventManager::instance(); }
    // Eventing started for the fabric through the session, notification on.
    void notifyOn(OID_t const& s, OID_t const& fabric) {
        events()->eventSupported(true);
        ASSERT_EQ(0, events()->startEventServer(session(s.sessionId).get(), fabric, nullptr));
        ASSERT_EQ(0, events()->enableEventNotification(session(s.sessionId).get(), fabric, 1));
    }
    // An RSCN line of the plain fabric, as its first switch sends it.
    std::string sendRscn(int sw) {
        std::string line = "65:0:1000:" + orvtest::wwnNumbers("10:00:00:05:1e:00:0d:00") + ":5:0:" +
                           orvtest::wwnNumbers("10:00:00:05:1e:00:0d:01") + "\n";
        return sim.command("event " + addr(sw) + " hex " + arptest::hex(line));
    }
};

}  // namespace

// The close's calls to a switch that is down fail and announce the lost
// connection (with the default retries, 3 tries 10 s apart); the close still
// returns, and the session is gone.
TEST_F(SessionLifetime, ClosingASessionWhoseSwitchIsDownReturns) {
    RPCConnectionSettings::resetDefaults();
    OID_t fabric;
    OID_t s = open(LONE, &fabric);
    ASSERT_NO_FATAL_FAILURE(notifyOn(s, fabric));
    ASSERT_EQ("ok", sim.command("down " + addr(LONE)).substr(0, 2));
    int rc = 1;
    returnsWithin(150, "OrvAPI_CloseSession", [&] { rc = OrvAPI_CloseSession(&s); });
    EXPECT_EQ(0, rc);
    EXPECT_FALSE(session(s.sessionId));
    EXPECT_EQ(-222, OrvAPI_CloseSession(&s));
    sim.command("up " + addr(LONE));
}

// Notification belongs to the fabric: closing one of its two sessions leaves
// the other hearing the fabric's events; the last close turns it off.
TEST_F(SessionLifetime, ClosingOneOfTwoSessionsKeepsTheFabricsNotification) {
    OID_t fabric;
    // Both through the switch holding the registration: the receiver takes
    // events only from switches the library holds connections to.
    OID_t a = open(PLAIN1, &fabric);
    OID_t b = open(PLAIN1);
    ASSERT_NO_FATAL_FAILURE(notifyOn(a, fabric));
    g_heard = 0;
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));

    ASSERT_EQ(0, OrvAPI_CloseSession(&a));
    EXPECT_TRUE(events()->eventNotificationEnabled(fabric));
    EXPECT_EQ("ok sent=1 closed=0", sendRscn(PLAIN1));
    EXPECT_TRUE(orvtest::eventually([] { return g_heard.load() == 1; }));

    ASSERT_EQ(0, OrvAPI_CloseSession(&b));
    EXPECT_FALSE(events()->eventNotificationEnabled(fabric));
}

namespace {
std::atomic<int> g_inFlightAtRelease{-1};
void recordInFlight(_CONX_DESCRIPTOR* handle) {
    g_inFlightAtRelease = InitializationMgr::callsInFlight();
    ConxUtil::destroyConxDescriptor(handle);
}
}  // namespace

// Closing every session counts as a call in flight, so a shutdown started
// meanwhile waits for it rather than freeing the sessions under it; the
// fabrics' eventing ends with their last session.
TEST_F(SessionLifetime, ClosingAllSessionsHoldsTheShutdownGuard) {
    OID_t fabric;
    OID_t plain = open(PLAIN1, &fabric);
    open(LONE);
    ASSERT_NO_FATAL_FAILURE(notifyOn(plain, fabric));
    Session::setHandleDestroyer(recordInFlight);
    g_inFlightAtRelease = -1;
    EXPECT_EQ(0, OrvAPI_CloseSessions());
    EXPECT_EQ(1, g_inFlightAtRelease.load());
    EXPECT_EQ(0, InitializationMgr::callsInFlight());
    EXPECT_EQ(2, events()->stoppedServers());
    EXPECT_FALSE(events()->eventNotificationEnabled(fabric));
    OID_t* list = nullptr;
    ASSERT_EQ(0, OrvAPI_ListSessions(nullptr, &list));
    EXPECT_EQ("", text(list[0]));
    orvFreeObject(list);
}

// Six threads keep calling; a shutdown refuses new calls (-216) from the
// moment it waits, so it ends once the calls in flight have.
TEST_F(SessionLifetime, ShutdownIsNotStarvedByCallingThreads) {
    open(LONE);
    InitializationMgr::setShutdownPollMillis(1000);  // the library's default
    std::atomic<bool> stop{false};
    std::atomic<int> refusedWhileShuttingDown{0}, other{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 6; ++t)
        callers.emplace_back([&] {
            while (!stop.load()) {
                OID_t* list = nullptr;
                int rc = OrvAPI_ListSessions(nullptr, &list);
                if (rc == 0)
                    orvFreeObject(list);
                else if (rc == -216)
                    ++refusedWhileShuttingDown;
                else if (rc != -98)
                    ++other;
            }
        });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    int rc = 1;
    returnsWithin(30, "OrvAPI_ShutdownOrvaneAPI", [&] { rc = OrvAPI_ShutdownOrvaneAPI(); });
    stop = true;
    for (auto& c : callers) c.join();
    EXPECT_EQ(0, rc);
    EXPECT_FALSE(InitializationMgr::isInitialized());
    EXPECT_GT(refusedWhileShuttingDown.load(), 0);
    EXPECT_EQ(0, other.load());
}

// A switch that takes logins but drops every management-server call: each
// reconnection's probe fails, and with the default retries (3, 10 s apart)
// the failing call ends with its code instead of nesting reconnections until
// the stack runs out. Once the switch answers again the session works.
TEST_F(SessionLifetime, ReconnectionsOfASwitchDroppingManagementCallsDoNotNest) {
    RPCConnectionSettings::resetDefaults();
    ASSERT_EQ(3u, RPCConnectionSettings::retryCount());
    OID_t s = open(LONE);
    ASSERT_EQ("ok", sim.command("fault " + addr(LONE) + " drop proc 40").substr(0, 2));
    // The switch's record is read with management-server calls.
    OID_t sw = oidOf("0002100000051e000f01", s.sessionId);
    ObjTypeGeneric* record = nullptr;
    sim.clearJournal(addr(LONE));
    returnsWithin(120, "GetSingleObject", [&] { GetSingleObject(&sw, &record); });
    if (record != nullptr) orvFreeObject(record);
    // The call and its retries, each reconnection probed once.
    EXPECT_LE(sim.journalOf(addr(LONE), 40).size(), 8u);
    record = nullptr;
    ASSERT_EQ("ok", sim.command("clear " + addr(LONE)).substr(0, 2));
    ASSERT_EQ(0, GetSingleObject(&sw, &record));
    orvFreeObject(record);
    EXPECT_EQ(0, OrvAPI_CloseSession(&s));
}

// An element list without a switch, or without the proxy switch that
// answered it, is a damaged answer: the fabric's record fails and its
// switches stay. A switch's log keeps the switch by identifier: with the
// switch object gone it answers -3 instead of reading the freed object, and
// it reaches the switch's new object once the switch is back.
TEST_F(SessionLifetime, ElementListsAndTheLogsOfASwitchThatCameAndWent) {
    ASSERT_TRUE(sim.modify(addr(PLAIN1), "firmware v6.1.0"));
    ASSERT_TRUE(sim.modify(addr(PLAIN2), "firmware v6.1.0"));
    OID_t fabric;
    OID_t s = open(PLAIN1, &fabric);
    char const* second = "0002100000051e000d02";
    OID_t sw = oidOf(second, s.sessionId);
    ObjTypeGeneric* record = nullptr;
    ASSERT_EQ(0, GetSingleObject(&sw, &record));
    OID_t errorLog = reinterpret_cast<ObjTypeSwitch*>(record)->SwitchErrorLog;
    orvFreeObject(record);
    ASSERT_NE('\0', errorLog.oid[0]);
    errorLog.sessionId = s.sessionId;

    // The proxy switch missing from the list.
    ASSERT_TRUE(sim.modify(addr(PLAIN1), "set element-kind none"));
    record = nullptr;
    EXPECT_EQ(-4, GetSingleObject(&fabric, &record));
    EXPECT_EQ(nullptr, record);
    EXPECT_NE(nullptr, session(s.sessionId)->FindObject("0002100000051e000d01"));
    EXPECT_NE(nullptr, session(s.sessionId)->FindObject(second));
    // No switch at all (the other listed as a hub).
    ASSERT_TRUE(sim.modify(addr(PLAIN2), "set element-kind 2"));
    EXPECT_EQ(-4, GetSingleObject(&fabric, &record));
    EXPECT_NE(nullptr, session(s.sessionId)->FindObject(second));

    // A list without the second switch leaves it out of the fabric.
    ASSERT_TRUE(sim.modify(addr(PLAIN1), "set element-kind 1"));
    ASSERT_TRUE(sim.modify(addr(PLAIN2), "set element-kind none"));
    ASSERT_EQ(0, GetSingleObject(&fabric, &record));
    EXPECT_EQ("0002100000051e000d01", text(reinterpret_cast<ObjTypeFabric*>(record)->Switch[0]));
    EXPECT_EQ("", text(reinterpret_cast<ObjTypeFabric*>(record)->Switch[1]));
    orvFreeObject(record);

    // Its object gone from the session, its log finds no switch.
    std::string key = second;
    session(s.sessionId)->DeleteObject(key);
    record = nullptr;
    EXPECT_EQ(-3, GetSingleObject(&errorLog, &record));
    EXPECT_EQ(nullptr, record);

    // Back in the fabric, the log reaches the new switch object.
    ASSERT_TRUE(sim.modify(addr(PLAIN2), "set element-kind 1"));
    ASSERT_EQ(0, GetSingleObject(&fabric, &record));
    orvFreeObject(record);
    EXPECT_NE(nullptr, session(s.sessionId)->FindObject(second));
    record = nullptr;
    EXPECT_EQ(0, GetSingleObject(&errorLog, &record));
    if (record != nullptr) orvFreeObject(record);
    ASSERT_EQ(0, GetSingleObject(&sw, &record));
    orvFreeObject(record);
}
