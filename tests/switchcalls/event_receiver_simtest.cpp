// The event receiver end to end: the library's receiver runs (as the event
// manager's thread would run it), is registered with a simulated switch by
// createEventServer, and the switch sends it event lines: whole, split, byte
// by byte, over-long, from a stranger's address, over 1,100 connections, from
// a switch that stalls and without pause while the receiver is stopped.
// Also the threshold-monitoring event switches and deleteEventServer, which
// need the running receiver.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "rpc/RPCConnectionSettings.h"
#include "switchcalls/EventReceiver.h"
#include "switchcalls/EventServerCalls.h"
#include "switchcalls/HostAddress.h"
#include "switchcalls/ThresholdCalls.h"
#include "support/switch_call_test.h"
#include "support/temp_files.h"
#include "support/test_wait.h"

namespace {

using orvtest::Wwn8;

const Wwn8 kOne("10:00:00:05:1e:00:0c:01");
const Wwn8 kTwo("10:00:00:05:1e:00:0c:02");
const Wwn8 kThree("10:00:00:05:1e:00:0c:03");

// What the callback received: copies, the extended-RSCN lists as vectors.
struct Received {
    API_eventInfoType record;
    std::vector<std::string> extended;  // WWN texts
};
std::mutex g_lock;
std::vector<Received> g_events;

void collect(API_eventInfoType* r) {
    Received copy;
    copy.record = *r;
    for (uint32_t i = 0; r->wwnList != nullptr && i < r->wwnCount; ++i) {
        char t[24];
        unsigned char const* b = r->wwnList[i];
        std::snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                      b[7]);
        copy.extended.push_back(t);
    }
    // The list belongs to the receiver of the record.
    if (r->eventType >= 96 && r->eventType <= 127) std::free(r->wwnList);
    copy.record.wwnList = nullptr;
    std::lock_guard<std::mutex> hold(g_lock);
    g_events.push_back(copy);
}

size_t eventCount() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_events.size();
}

std::vector<Received> events() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_events;
}

std::string hexOf(std::string const& s) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : s) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// A line of numbers: the header of the type (switch WWN of the first switch),
// then the rest.
std::string line(int type, std::string const& rest) {
    return std::to_string(type) + ":10:15:16:0:0:5:30:0:12:1:" + rest + "\n";
}
const char* const kWwnText = "16:0:0:5:30:0:12:2";  // the second switch, as numbers

std::string describe(EventReceiverCounts const& c) {
    return "accepted " + std::to_string(c.accepted) + ", strangers " + std::to_string(c.strangers) + ", full " +
           std::to_string(c.full) + ", delivered " + std::to_string(c.delivered) + ", undecodable " +
           std::to_string(c.undecodable) + ", cut " + std::to_string(c.cut);
}

class EventReceiver : public orvtest::SwitchCallTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start("switch_details.scn"));
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_events.clear();
        }
        startServer();
        ASSERT_TRUE(orvtest::eventually([] {
            API_socketAddrType a;
            return getEventServerAddr(&a) == 0;
        }));
        API_socketAddrType where;
        ASSERT_EQ(0, getEventServerAddr(&where));
        ASSERT_EQ(0, createEventServer(handle, &where, 10, nullptr));
    }
    void TearDown() override {
        sim.command("event-stop " + addr(0));
        stopServer();
        SwitchCallTest::TearDown();
        EventReceiverSettings::connectionsPerSwitch.reset();
    }
    void startServer() {
        server = std::async(std::launch::async, [] { return waitForEvents(&collect); });
    }
    // Stops the receiver and answers its result; -1 when it did not end within two seconds.
    int stopServer() {
        if (!server.valid()) return 0;
        terminateEventServer();
        if (server.wait_for(std::chrono::seconds(2)) != std::future_status::ready) return -1;
        return server.get();
    }
    // Makes the switch send; answers the sender's reply.
    std::string send(std::string const& options, std::string const& payload) {
        return sim.command("event " + addr(0) + " " + options + (options.empty() ? "" : " ") + "hex " +
                           hexOf(payload));
    }
    std::future<int> server;
};

TEST_F(EventReceiver, RegistersTheHostAddressFacingTheProxyAndTheReceiversPort) {
    API_socketAddrType where;
    ASSERT_EQ(0, getEventServerAddr(&where));
    uint32_t facing = 0;
    ASSERT_EQ(0, getHostAddress(handle, &facing));
    uint32_t host = ntohl(facing);
    EXPECT_EQ(host, where.addr);
    auto regs = sim.journalOf(addr(0), 120);
    ASSERT_EQ(1u, regs.size());
    EXPECT_EQ(static_cast<long long>(host), regs[0].num("arg.ip_addr"));
    EXPECT_EQ(where.port, regs[0].num("arg.port"));
    EXPECT_EQ(10, regs[0].num("arg.heartbeat"));
    // The RPC connections find the receiver through the host services.
    API_socketAddrType seen;
    ASSERT_EQ(0, RPCHostServices::eventServerAddr(&seen));
    EXPECT_EQ(where.port, seen.port);
    // One receiver per process.
    EXPECT_EQ(-60507, waitForEvents(&collect));
}

TEST_F(EventReceiver, EachFamilyReachesTheCallbackWholeSplitOrByteByByte) {
    std::string w = kWwnText;
    std::string lines = line(161, "") +                                                      // header only
                        line(5, "1:2:3:4:5:" + w + ":6:-1:-2:-3") +                          // threshold
                        line(33, w + ":Port offline") +                                      // state change
                        line(70, "11:12:" + w) +                                             // RSCN
                        line(100, "2:" + w + ":16:0:0:5:30:0:12:3") +                        // extended RSCN
                        line(130, w + ":-9") +                                               // library
                        line(162, w + ":-7:9") +                                             // zone
                        line(194, w + ":3:4") +                                              // HA
                        line(195, w + ":9:9:9:9:9:" + w + ":" + w + ":77") +                 // HBA
                        line(199, "raw text");                                               // diagnostics
    for (char const* mode : {"whole", "split", "bytes"}) {
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_events.clear();
        }
        EXPECT_EQ("ok sent=1 closed=0", send(std::string("mode ") + mode, lines)) << mode;
        ASSERT_TRUE(orvtest::eventually([] { return eventCount() >= 10; })) << mode << ": " << eventCount();
        auto got = events();
        ASSERT_EQ(10u, got.size()) << mode;
        EXPECT_EQ(161, got[0].record.eventType);
        EXPECT_EQ(5u, got[0].record.eventTime);
        EXPECT_EQ(0, std::memcmp(kOne.b, got[0].record.reporterWwn, 8));
        EXPECT_EQ(5u, got[1].record.ktWord4);
        EXPECT_EQ(0, std::memcmp(kTwo.b, got[1].record.ktSwitchWwn, 8));
        EXPECT_STREQ("Port offline", got[2].record.scText);
        EXPECT_EQ(12u, got[3].record.rscnWord2);
        EXPECT_EQ(std::vector<std::string>({kTwo.text(), kThree.text()}), got[4].extended);
        EXPECT_EQ(-9, got[5].record.apiStatus);
        EXPECT_EQ(-7, got[6].record.zoneKind);
        EXPECT_EQ(4, got[7].record.haCpId);
        EXPECT_EQ(77u, got[8].record.fdmiKind);
        EXPECT_STREQ("raw text\n", got[9].record.diagPayload);
    }
}

// The notices of a round (the event manager wakes its delivery thread with
// the first and hands it the round's later lines with the second) enclose
// the lines of the round: each line is handed over after its round's first
// notice and before its last, and finds a notice more than the line before
// it did; every round that began ends.
std::atomic<int> g_notices{0};
std::atomic<int> g_ends{0};
std::vector<std::pair<int, int>> g_noticesSeen;  // begun and ended rounds when a line was handed over
void notice() { ++g_notices; }
void ended() { ++g_ends; }
void collectNoticed(API_eventInfoType* r) {
    {
        std::lock_guard<std::mutex> hold(g_lock);
        g_noticesSeen.emplace_back(g_notices.load(), g_ends.load());
    }
    collect(r);
}

TEST_F(EventReceiver, TheNoticesOfARoundEncloseItsLines) {
    ASSERT_EQ(0, stopServer());
    g_notices = 0;
    g_ends = 0;
    server = std::async(std::launch::async, [] { return waitForEventsNotifying(&collectNoticed, &notice, &ended); });
    API_socketAddrType where;
    ASSERT_TRUE(orvtest::eventually([&] { return getEventServerAddr(&where) == 0; }));
    ASSERT_EQ(0, createEventServer(handle, &where, 10, nullptr));  // the new port
    // Each send waits for the line before it, so that it is read in a round
    // of its own; the two connections of the last may share one.
    size_t expected = 0;
    for (char const* options : {"", "mode split", "mode bytes", "conns 2"}) {
        std::string answer = send(options, line(161, ""));
        EXPECT_EQ(0u, answer.rfind("ok sent=", 0)) << answer;
        expected += std::strcmp(options, "conns 2") == 0 ? 2 : 1;
        ASSERT_TRUE(orvtest::eventually([&] { return eventCount() >= expected; })) << options;
    }
    EXPECT_TRUE(orvtest::eventually([] { return g_ends.load() == g_notices.load(); }));
    std::lock_guard<std::mutex> hold(g_lock);
    ASSERT_EQ(5u, g_noticesSeen.size());
    for (auto const& seen : g_noticesSeen) EXPECT_EQ(seen.first, seen.second + 1) << "inside its round";
    EXPECT_GE(g_noticesSeen[0].first, 1);
    for (size_t i = 1; i < 4; ++i) EXPECT_GT(g_noticesSeen[i].first, g_noticesSeen[i - 1].first) << i;
    EXPECT_GE(g_noticesSeen[4].first, g_noticesSeen[3].first);
}

TEST_F(EventReceiver, UnknownSendersAreDroppedAndLogged) {
    orvtest::TempFile log("orv_event_log");
    OrvAPI_TraceID id = {const_cast<char*>("Vstl_Eventing")};
    ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(log.c_str())));
    uint64_t before = eventReceiverCounts().strangers;
    send("from 127.0.0.1 repeat 3", line(161, ""));
    EXPECT_TRUE(orvtest::eventually([&] { return eventReceiverCounts().strangers > before; }));
    // The switch itself is heard, the stranger's lines never were.
    send("", line(162, std::string(kWwnText) + ":1:2"));
    ASSERT_TRUE(orvtest::eventually([] { return eventCount() >= 1; }));
    auto got = events();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(162, got[0].record.eventType);
    OrvAPI_StopTracing(&id);
    EXPECT_NE(std::string::npos, orvtest::readFile(log.path()).find("127.0.0.1 dropped"));
}

TEST_F(EventReceiver, AFullReceiverRefusesNewcomersAndServesTheOthers) {
    // One switch may take every place here (by default it holds 16).
    EventReceiverSettings::connectionsPerSwitch.set(0);
    EventReceiverCounts before = eventReceiverCounts();
    std::string reply = send("conns 1100 hold 1500", line(161, ""));
    EXPECT_EQ("closed=76", reply.substr(reply.find("closed=")));
    ASSERT_TRUE(orvtest::eventually([] { return eventCount() >= 1024; }, 10000))
        << eventCount() << " events; " << reply << "; " << describe(eventReceiverCounts());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(1024u, eventCount());
    EventReceiverCounts after = eventReceiverCounts();
    EXPECT_EQ(76u, after.full - before.full);
    EXPECT_EQ(1100u, after.accepted - before.accepted + after.full - before.full);
    // All places are free again: a new connection is served.
    send("", line(161, ""));
    EXPECT_TRUE(orvtest::eventually([] { return eventCount() == 1025; }));
}

TEST_F(EventReceiver, AStalledSwitchDelaysNoOther) {
    ASSERT_EQ("ok started", send("mode stall hold 4000 async", line(162, std::string(kWwnText) + ":1:2")));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    send("", line(194, std::string(kWwnText) + ":5:6"));
    ASSERT_TRUE(orvtest::eventually([] { return eventCount() >= 1; }, 2000));
    auto got = events();
    EXPECT_EQ(194, got[0].record.eventType);
}

TEST_F(EventReceiver, TheRestOfAnOverLongLineIsSkipped) {
    uint64_t cut = eventReceiverCounts().cut;
    // 2047 bytes that do not decode, then what would decode as an event.
    std::string payload = std::string(2047, '7') + line(161, "") + line(162, std::string(kWwnText) + ":1:2");
    send("", payload);
    ASSERT_TRUE(orvtest::eventually([] { return eventCount() >= 1; }));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto got = events();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(162, got[0].record.eventType);
    EXPECT_EQ(cut + 1, eventReceiverCounts().cut);
}

TEST_F(EventReceiver, AStopTakesEffectUnderSteadySending) {
    ASSERT_EQ("ok started", send("conns 4 repeat 1000000 async", line(161, "")));
    ASSERT_TRUE(orvtest::eventually([] { return eventCount() > 100; }));
    EXPECT_EQ(0, stopServer()) << "the receiver ends within two seconds";
    API_socketAddrType where;
    EXPECT_EQ(-60501, getEventServerAddr(&where));
    // A stop requested beforehand does not keep the next receiver from running.
    terminateEventServer();
    startServer();
    EXPECT_TRUE(orvtest::eventually([] {
        API_socketAddrType a;
        return getEventServerAddr(&a) == 0;
    }));
}

TEST_F(EventReceiver, ThresholdEventSwitchesAndTheirTable) {
    ASSERT_EQ(0, enableKtEvents(handle, kTwo.b));
    ASSERT_EQ(0, enableKtEvents(handle, kTwo.b));
    EXPECT_EQ(1, isKtEventEnabled(kTwo.b));
    int stored = 0;
    unsigned char w[8];
    for (int i = 0; i < ktEventTableSlots(); ++i)
        if (ktEventTableSlot(i, w) && std::memcmp(w, kTwo.b, 8) == 0) ++stored;
    EXPECT_EQ(1, stored) << "enabled twice, stored once";
    API_socketAddrType where;
    ASSERT_EQ(0, getEventServerAddr(&where));
    auto calls = msCalls();
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(0x71e, calls[0].num("arg.code"));
    EXPECT_EQ(where.port, calls[0].num("arg.kt_event.port"));
    EXPECT_EQ(static_cast<long long>(where.addr), calls[0].num("arg.kt_event.ip_addr"));
    ASSERT_EQ(0, disableKtEvents(handle, kTwo.b));
    EXPECT_EQ(0, isKtEventEnabled(kTwo.b));

    msStatus(0, 0x71e, -21, 1);
    EXPECT_EQ(-36, enableKtEvents(handle, kThree.b));
    EXPECT_EQ(0, isKtEventEnabled(kThree.b));
    ASSERT_EQ(0, enableTcEvents(handle, kThree.b));
    EXPECT_EQ(0, isKtEventEnabled(kThree.b)) << "Tc events are not in the table";
    ASSERT_EQ(0, disableTcEvents(handle, kThree.b));
}

TEST_F(EventReceiver, DeletingTheServerFirstDisablesEverySwitchInTableOrder) {
    for (Wwn8 const* w : {&kOne, &kTwo, &kThree}) ASSERT_EQ(0, enableKtEvents(handle, w->b));
    clearJournal();
    msStatus(0, 0x71f, -1, 1);  // the first disable fails: the others are sent all the same
    API_socketAddrType where;
    ASSERT_EQ(0, getEventServerAddr(&where));
    ASSERT_EQ(0, deleteEventServer(handle, &where));
    auto calls = msCalls();
    ASSERT_EQ(3u, calls.size());
    EXPECT_EQ(kOne.text(), calls[0].get("arg.kt_event.wwn"));
    EXPECT_EQ(kTwo.text(), calls[1].get("arg.kt_event.wwn"));
    EXPECT_EQ(kThree.text(), calls[2].get("arg.kt_event.wwn"));
    auto removals = sim.journalOf(addr(0), 121);
    ASSERT_EQ(1u, removals.size());
    EXPECT_GT(removals[0].seq, calls[2].seq);
    EXPECT_EQ(where.port, removals[0].num("arg.port"));
    EXPECT_EQ(0, removals[0].num("arg.heartbeat"));
    // The switch whose disable failed stays in the table.
    EXPECT_EQ(1, isKtEventEnabled(kOne.b));
    ASSERT_EQ(0, disableKtEvents(handle, kOne.b));
    EXPECT_EQ(-10021, deleteEventServer(handle, nullptr));
    EXPECT_EQ(-10021, createEventServer(nullptr, &where, 10, nullptr));
}

}  // namespace
