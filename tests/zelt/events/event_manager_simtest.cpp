// Event management end to end: sessions on a simulated fabric start eventing
// (the host's receiver registered with the proxy switch), the switches send
// event lines, and the records reach GetEvents, callbacks and socket clients
// through the exported calls; heartbeats, threshold-event masks, fabric
// merges and the shutdown.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <dirent.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <new>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "support/arp_fabricsim.h"  // hex
#include "support/oid_text.h"
#include "support/sim_session_test.h"
#include "support/test_wait.h"
#include "connection/Reconnection_Mgr.h"
#include "foundation/ShutdownLock.h"
#include "switchcalls/EventReceiver.h"
#include "zelt/events/EventManager.h"
#include "zelt/events/EventSettings.h"
#include "zelt/events/RPCConnectionListenerImpl.h"
#include "zelt/session/InitializationMgr.h"

namespace {

const char* const kFabric = "10:00:00:05:1e:0e:00:00";
const char* const kSw1 = "10:00:00:05:1e:0e:00:01";
const char* const kSw2 = "10:00:00:05:1e:0e:00:02";

std::string scenarioText() {
    return std::string("fabric ") + kFabric + "\nuser admin password 4\n\nswitch .1 " + kSw1 +
           "\ndomain 1\nfirmware v6.1.0\nport 0 20:00:00:05:1e:0e:00:01 state=online type=E\n\nswitch .2 " + kSw2 +
           "\ndomain 2\nfirmware v6.1.0\nport 0 20:00:00:05:1e:0e:00:02 state=online type=E\n";
}


std::string oidOf(int type, std::string const& wwn) {
    char t[8];
    std::snprintf(t, sizeof t, "%04x", type);
    std::string out = t;
    for (size_t i = 0; i < wwn.size(); i += 3) out += wwn.substr(i, 2);
    return out;
}

// One event line of the fabric (the fabric's WWN reports it), time 1000.
std::string line(int type, std::string const& rest) {
    return std::to_string(type) + ":0:1000:" + orvtest::wwnNumbers(kFabric) + (rest.empty() ? "" : ":" + rest) + "\n";
}

// What reached the client callbacks and the raw listener.
std::mutex g_lock;
std::vector<EventMessage_t> g_records;  // copies of the fixed fields
std::vector<std::string> g_firstObjects;
std::atomic<int> g_raw{0};
std::atomic<int> g_raw195{0};

void onRecord(EventMessage_t* r) {
    std::lock_guard<std::mutex> hold(g_lock);
    g_records.push_back(*r);
    g_firstObjects.push_back(r->affectedObjects != nullptr ? r->affectedObjects[0].oid : "");
}
void onRaw(API_eventInfoType*) { ++g_raw; }
// A client that removes every client, itself included, when called.
std::atomic<int> g_leaving{0};
void leaving(EventMessage_t*) {
    ++g_leaving;
    UnRegisterForEvents();
}
void onRaw195(API_eventInfoType*) { ++g_raw195; }

std::vector<EventMessage_t> records() {
    std::lock_guard<std::mutex> hold(g_lock);
    return g_records;
}

int countDetails(std::string const& text) {
    int n = 0;
    for (auto const& r : records())
        if (text == r.details.text) ++n;
    return n;
}

// A TCP listener on a free loopback port, standing for a socket client.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 4) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port = ntohs(a.sin_port);
    }
    ~Listener() { ::close(fd); }
    int accept() {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return -1;
        return ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
};

// Reads from the connection until 'want' bytes or the end or 5 s; "" on error.
std::string readSome(int fd, size_t want) {
    std::string got;
    char buffer[4096];
    while (got.size() < want) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) break;
        ssize_t k = ::recv(fd, buffer, sizeof buffer, 0);
        if (k <= 0) break;
        got.append(buffer, static_cast<size_t>(k));
    }
    return got;
}

// True when the library closes the connection (what it still sends before
// is read and dropped).
bool closedByPeer(int fd) {
    char buffer[4096];
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1) return false;
        ssize_t k = ::recv(fd, buffer, sizeof buffer, 0);
        if (k == 0) return true;
        if (k < 0) return false;
    }
}

// Closes an accepted connection with a reset: the library's next send on it
// fails at once.
void resetConnection(int fd) {
    linger hard{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
    ::close(fd);
}

// The number in "<ID>n</ID>" of an event text; -1 without one.
long idOf(std::string const& text) {
    size_t at = text.find("<ID>");
    return at == std::string::npos ? -1 : std::stol(text.substr(at + 4));
}

// Reads one event text ("</Event>\n" ends it); "" on error or after 5 s.
std::string readEvent(int fd) {
    std::string got;
    char c;
    while (got.size() < 65536 && got.find("</Event>\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1 || ::recv(fd, &c, 1, 0) != 1) return "";
        got += c;
    }
    return got;
}

// The start step that fails next (0: none) and how.
std::atomic<int> g_failStep{0};
void failingStep(int step) {
    if (step != g_failStep.load()) return;
    if (step == 1) throw std::bad_alloc();
    throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
}

size_t threadCount() {
    size_t n = 0;
    DIR* d = ::opendir("/proc/self/task");
    if (d == nullptr) return 0;
    while (dirent* e = ::readdir(d))
        if (e->d_name[0] != '.') ++n;
    ::closedir(d);
    return n;
}

class EventsE2E : public orvtest::SimSessionTest {
protected:
    void SetUp() override {
        EventSettings::addressRequests.set(5);
        EventSettings::addressWaitMillis.set(200);
        {
            std::lock_guard<std::mutex> hold(g_lock);
            g_records.clear();
            g_firstObjects.clear();
        }
        g_raw = 0;
        g_raw195 = 0;
    }
    void TearDown() override {
        for (int i = 0; i < static_cast<int>(fab.addresses.size()); ++i) sim.command("heartbeat " + addr(i) + " stop");
        SimSessionTest::TearDown();
        EventSettings::addressRequests.reset();
        EventSettings::addressWaitMillis.reset();
        EventSettings::heartbeatPeriodMillis.reset();
        EventSettings::pendingEventLimit.reset();
        EventReceiverSettings::connectionsPerSwitch.reset();
        EventReceiverSettings::idleCloseMillis.reset();
    }
    void begin(std::string const& text = scenarioText()) {
        ASSERT_NO_FATAL_FAILURE(loadText(text));
        ASSERT_NO_FATAL_FAILURE(reopen());
    }
    // The library started again on the loaded scenario, a session open.
    void reopen() {
        // Already running (an earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
        ASSERT_NE(nullptr, session = open(0));
        fabric = {};
        std::string f = session->GetFabricOIDText();
        std::strncpy(fabric.oid, f.c_str(), sizeof fabric.oid - 1);
        fabric.sessionId = static_cast<uint32_t>(session->GetSessionID());
        events()->eventSupported(true);
        events()->registerRawEventCallback(65, &onRaw);
    }
    EventManager* events() { return EventManager::instance(); }
    int startEventing() { return events()->startEventServer(session, fabric, nullptr); }
    std::string send(std::string const& lines, std::string const& options = "") {
        return sim.command("event " + addr(0) + " " + options + (options.empty() ? "" : " ") + "hex " + arptest::hex(lines));
    }
    // The records GetEvents hands out, each freed.
    std::vector<EventMessage_t> takeAll(std::vector<std::vector<std::string>>* objects = nullptr) {
        std::vector<EventMessage_t> out;
        EventMessage_t** list = nullptr;
        EXPECT_EQ(0, GetEvents(0, 4294967295u, 200, &list));
        for (EventMessage_t** p = list; p != nullptr && *p != nullptr; ++p) {
            out.push_back(**p);
            if (objects != nullptr) {
                std::vector<std::string> oids;
                for (OID_t* a = (*p)->affectedObjects; a != nullptr && a->oid[0] != '\0'; ++a) oids.push_back(a->oid);
                objects->push_back(oids);
            }
            EXPECT_EQ(0, orvFreeObject(*p));
        }
        if (list != nullptr) {
            EXPECT_EQ(0, orvFreeObject(list));
        }
        return out;
    }
    // Two fabrics of one switch each, sessions on both: the second's session
    // and fabric identifier.
    void beginTwoFabrics(Session** other, OID_t* otherFabric) {
        std::string text = std::string("fabric ") + kFabric + "\nuser admin password 4\n\nswitch .1 " + kSw1 +
                           "\ndomain 1\nfirmware v6.1.0\n\n"
                           "fabric 10:00:00:05:1e:0e:00:07\nuser admin password 4\n\n"
                           "switch .2 10:00:00:05:1e:0e:00:07\ndomain 2\nfirmware v6.1.0\n";
        ASSERT_NO_FATAL_FAILURE(begin(text));
        *other = open(1);
        ASSERT_NE(nullptr, *other);
        std::strncpy(otherFabric->oid, (*other)->GetFabricOIDText().c_str(), sizeof otherFabric->oid - 1);
        otherFabric->sessionId = static_cast<uint32_t>((*other)->GetSessionID());
    }
    Session* session = nullptr;
    OID_t fabric{};
};

}  // namespace

TEST_F(EventsE2E, RawEventsBecomeRecordsOnlyWhileNotificationIsOn) {
    ASSERT_NO_FATAL_FAILURE(begin());
    EventMessage_t** none = nullptr;
    EXPECT_EQ(-44, GetEvents(0, 10, 10, &none)) << "no eventing started yet";
    ASSERT_EQ(0, startEventing());
    API_socketAddrType where;
    ASSERT_EQ(0, getEventServerAddr(&where));
    auto regs = sim.journalOf(addr(0), 120);
    ASSERT_EQ(1u, regs.size());
    EXPECT_EQ(static_cast<long long>(where.addr), regs[0].num("arg.ip_addr"));
    EXPECT_EQ(where.port, regs[0].num("arg.port"));
    EXPECT_EQ(10, regs[0].num("arg.heartbeat"));
    EXPECT_EQ(-3, GetEvents(0, 10, 10, nullptr));

    // Notification off: the raw listener hears the event, no record is made.
    std::string sw2 = orvtest::wwnNumbers(kSw2);
    EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + sw2)));
    ASSERT_TRUE(orvtest::eventually([] { return g_raw.load() == 1; }));
    EXPECT_TRUE(takeAll().empty());

    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    std::string lines = line(65, "5:0:" + sw2) +
                        line(97, "2:" + orvtest::wwnNumbers("20:00:00:00:c9:00:00:01") + ":" + orvtest::wwnNumbers("20:00:00:00:c9:00:00:02")) +
                        line(130, sw2 + ":7") + line(162, sw2 + ":1:2") + line(194, sw2 + ":12:1") +
                        line(2, "1:2:3:0:0:" + sw2 + ":1:42:0:0");
    EXPECT_EQ("ok sent=1 closed=0", send(lines));
    std::vector<EventMessage_t> got;
    std::vector<std::vector<std::string>> objects;
    ASSERT_TRUE(orvtest::eventually([&] {
        auto more = takeAll(&objects);
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= 6;
    })) << got.size();
    ASSERT_EQ(6u, got.size());
    struct Want {
        int code, subtype;
        char const* details;
    } want[] = {{5, 64, "RSCN: fabric"},
                {2, -1, "RSCN: area port online"},
                {10, -1, "API: firmware download failed"},
                {15, 97, "ZONE: zone cfg enable"},
                {10, -1, "Firmware download failed, the cp id is 1"},
                {6, 2, "Kestrune: threshold exceeded boundary"}};
    std::string fabricOid = oidOf(9, kFabric);
    for (size_t i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].code, got[i].code);
        EXPECT_EQ(want[i].subtype, got[i].subtype);
        EXPECT_STREQ(want[i].details, got[i].details.text);
        EXPECT_EQ(std::strlen(want[i].details), got[i].details.length);
        EXPECT_EQ(fabricOid, got[i].fabricOID.oid);
        EXPECT_STREQ("01/01/1970", got[i].date.text);
        EXPECT_STREQ("00:16:40", got[i].time.text);
        if (i > 0) {
            EXPECT_LT(got[i - 1].eventId, got[i].eventId);
        }
    }
    std::string sw2Oid = oidOf(2, kSw2);
    EXPECT_EQ(std::vector<std::string>{sw2Oid}, objects[0]);
    EXPECT_EQ((std::vector<std::string>{oidOf(26, "20:00:00:00:c9:00:00:01"), oidOf(26, "20:00:00:00:c9:00:00:02")}),
              objects[1]);
    EXPECT_EQ(std::vector<std::string>{sw2Oid}, objects[3]);
    EXPECT_EQ(std::vector<std::string>{sw2Oid}, objects[4]);
    // The threshold record: class 1 area 2 are the API's class 6 and area 4.
    EXPECT_EQ(std::vector<std::string>{sw2Oid}, objects[5]);
}

TEST_F(EventsE2E, ThresholdRecordAndQueueOfTheLastHundred) {
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    std::string sw2 = orvtest::wwnNumbers(kSw2);
    EXPECT_EQ("ok sent=1 closed=0", send(line(2, "1:2:3:0:0:" + sw2 + ":1:42:0:0")));
    EventMessage_t** list = nullptr;
    ASSERT_TRUE(orvtest::eventually([&] {
        if (list != nullptr) orvFreeObject(list);
        list = nullptr;
        return GetEvents(0, 4294967295u, 10, &list) == 0 && list[0] != nullptr;
    }));
    ObjTypeThresholdEvent* kt = list[0]->thresholdEvent;
    ASSERT_NE(nullptr, kt);
    EXPECT_EQ(41, kt->objType);
    EXPECT_EQ(6, kt->ktClass);
    EXPECT_EQ(4, kt->ktArea);
    EXPECT_EQ(3, kt->ktIndex);
    EXPECT_EQ(2, kt->ktEventType);
    EXPECT_EQ(42, kt->ktEventValue);
    EXPECT_EQ(1, kt->ktEventState);
    EXPECT_STREQ("00:16:40 01/01/1970", kt->ktEventTime.text);
    EXPECT_EQ(oidOf(2, kSw2), kt->switchOID.oid);
    EXPECT_EQ(oidOf(41, kSw2) + "000600040003", kt->oid.oid);
    EXPECT_EQ(0, orvFreeObject(list[0]));
    EXPECT_EQ(0, orvFreeObject(list));

    // 150 events not polled: the last 100 stay, in order. A client callback
    // hears of each record once it is queued.
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));
    EXPECT_EQ("ok sent=150 closed=0", send(line(65, "5:0:" + sw2), "repeat 150"));
    // Only the RSCN records are counted: on a loaded machine the proxy's
    // missing heartbeats may add a heart-failure record of their own.
    auto rscns = [] {
        size_t n = 0;
        for (auto const& r : records()) n += r.code == 5 ? 1 : 0;
        return n;
    };
    ASSERT_TRUE(orvtest::eventually([&] { return rscns() >= 150; }, 20000)) << rscns();
    EXPECT_EQ(150u, rscns());
    std::vector<EventMessage_t> got;
    got = takeAll();
    ASSERT_EQ(100u, got.size());
    for (size_t i = 1; i < got.size(); ++i) {
        EXPECT_EQ(got[i - 1].eventId + 1, got[i].eventId);
    }
    EXPECT_TRUE(takeAll().empty());
}

// Events read together in one round reach the callback together at the
// round's end, and a round that follows right on another waits for its end
// too: each run, the last one before silence included, reaches the callback
// whole and in order, once.
TEST_F(EventsE2E, RunsOfEventsReadTogetherReachTheCallbackWholeAndInOrder) {
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));
    std::string const rscn = line(65, "5:0:" + orvtest::wwnNumbers(kSw2));
    std::string run;
    for (int i = 0; i < 40; ++i) run += rscn;
    auto rscns = [] {
        std::vector<unsigned> ids;
        for (auto const& r : records())
            if (r.code == 5) ids.push_back(r.eventId);
        return ids;
    };
    size_t expected = 0;
    // A single event, a run sent at once, many runs one after another, and
    // a run again after a pause.
    for (char const* options : {"", "", "repeat 25", ""}) {
        std::string const payload = expected == 0 ? rscn : run;
        EXPECT_EQ(0u, send(payload, options).rfind("ok sent=", 0));
        expected += (expected == 0 ? 1 : 40) * (std::strcmp(options, "repeat 25") == 0 ? 25 : 1);
        ASSERT_TRUE(orvtest::eventually([&] { return rscns().size() >= expected; }, 20000))
            << rscns().size() << " of " << expected;
    }
    std::vector<unsigned> const ids = rscns();
    EXPECT_EQ(expected, ids.size());
    for (size_t i = 1; i < ids.size(); ++i) ASSERT_EQ(ids[i - 1] + 1, ids[i]) << i;
    EXPECT_EQ(0u, events()->callbackDrops());
    EXPECT_EQ(0, UnRegisterForEvents());
}

TEST_F(EventsE2E, SocketClientsAndCallbacksReceiveEachEvent) {
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    Listener client;
    ASSERT_NE(0, client.port);
    ASSERT_EQ(0, RegisterForEvents("127.0.0.1", client.port));
    int first = client.accept();
    ASSERT_GE(first, 0);
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));  // one entry
    // Re-registering the same host and port closes the first connection.
    ASSERT_EQ(0, RegisterForEvents("127.0.0.1", client.port));
    int second = client.accept();
    ASSERT_GE(second, 0);
    EXPECT_TRUE(closedByPeer(first));
    ::close(first);

    std::string sw2 = orvtest::wwnNumbers(kSw2);
    EXPECT_EQ("ok sent=1 closed=0", send(line(5, "1:2:3:0:0:" + sw2 + ":2:7:0:0")));
    ASSERT_TRUE(orvtest::eventually([] { return records().size() >= 1; }));
    auto recs = records();
    char host[256] = {};
    ::gethostname(host, sizeof host - 1);
    std::string expected = "<Event>\n<Date>01/01/1970</Date>\n<Time>00:16:40</Time>\n<Host>" + std::string(host) +
                           "</Host>\n<Port>" + std::to_string(client.port) + "</Port>\n<Code>6</Code>\n" +
                           "<Subtype>5</Subtype>\n<ID>" + std::to_string(recs[0].eventId) + "</ID>\n<FabricOID>" +
                           oidOf(9, kFabric) +
                           "</FabricOID>\n<Details>Kestrune: threshold is between high &amp; low boundaries</Details>\n"
                           "<Object>\n<ObjectReference>" +
                           oidOf(41, kSw2) + "000600040003</ObjectReference>\n<ObjectType>41</ObjectType>\n<SwitchOID>" +
                           oidOf(2, kSw2) +
                           "</SwitchOID>\n<KTClass>6</KTClass>\n<KTArea>4</KTArea>\n<KTIndex>3</KTIndex>\n"
                           "<ThreshEventType>5</ThreshEventType>\n<ThreshEventValue>7</ThreshEventValue>\n"
                           "<ThreshEventState>2</ThreshEventState>\n<ThreshEventTime>00:16:40 01/01/1970"
                           "</ThreshEventTime>\n</Object>\n</Event>\n";
    EXPECT_EQ(expected, readSome(second, expected.size()));
    EXPECT_EQ(1u, records().size()) << "a callback registered twice runs once per event";

    // A client that cannot be reached is refused and changes nothing.
    Listener gone;
    int port = gone.port;
    ::close(gone.fd);
    gone.fd = -1;
    EXPECT_EQ(-4, RegisterForEvents("127.0.0.1", port));
    EXPECT_EQ(1u, events()->socketClientCount());
    EXPECT_EQ(-3, RegisterForEvents(nullptr, port));
    EXPECT_EQ(-3, RegisterForEventsCallback(nullptr));

    // A callback may remove clients while it runs: delivery goes on. The
    // callbacks run in the order of their addresses, so onRecord hears the
    // first event only where it comes before the callback that removes it;
    // the second event reaches no callback.
    g_leaving = 0;
    ASSERT_EQ(0, RegisterForEventsCallback(&leaving));
    size_t const heard = std::less<void (*)(EventMessage_t*)>()(&onRecord, &leaving) ? 2 : 1;
    EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + sw2) + line(65, "5:0:" + sw2)));
    ASSERT_TRUE(orvtest::eventually([] { return g_leaving.load() == 1; }));
    ASSERT_TRUE(orvtest::eventually([&] { return records().size() >= heard; }));
    EXPECT_EQ(heard, records().size());
    EXPECT_EQ(0u, events()->callbackCount());
    EXPECT_EQ(0, UnRegisterForEvents());
    EXPECT_TRUE(closedByPeer(second));
    ::close(second);
    EXPECT_EQ(0u, events()->socketClientCount());
    EXPECT_EQ(0u, events()->callbackCount());
}

TEST_F(EventsE2E, RawListenersHearTheirTypeWhateverTheNotification) {
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    events()->registerRawEventCallback(195, &onRaw195);
    std::string sw2 = orvtest::wwnNumbers(kSw2);
    std::string hba = line(195, sw2 + ":9:9:9:9:9:" + orvtest::wwnNumbers("20:00:00:00:c9:00:00:01") + ":" +
                                    orvtest::wwnNumbers("10:00:00:00:c9:00:00:01") + ":0");
    EXPECT_EQ("ok sent=1 closed=0", send(hba + line(129, sw2 + ":0") + line(65, "5:0:" + sw2)));
    ASSERT_TRUE(orvtest::eventually([] { return g_raw.load() == 1; }));
    EXPECT_EQ(1, g_raw195.load());
    EXPECT_TRUE(takeAll().empty());
    events()->unregisterRawEventCallback(195, &onRaw195);
}

TEST_F(EventsE2E, HeartFailureAfterNinePeriodsThenRecovery) {
    EventSettings::heartbeatPeriodMillis.set(1000);
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));
    ASSERT_EQ("ok started", sim.command("heartbeat " + addr(0) + " start period 200"));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    EXPECT_EQ(0, countDetails("API: proxy switch heart failure"));
    ASSERT_EQ("ok stopped", sim.command("heartbeat " + addr(0) + " stop"));
    sim.clearJournal(addr(0));
    ASSERT_TRUE(orvtest::eventually([] { return countDetails("API: proxy switch heart failure") == 1; }, 15000));
    auto failure = records().back();
    EXPECT_EQ(7, failure.code);
    EXPECT_EQ(-1, failure.subtype);
    EXPECT_TRUE(sim.journalOf(addr(0), 120).empty()) << "the first failure only probes the connection";
    // The next period counts a second failure: the receiver is registered again.
    ASSERT_TRUE(orvtest::eventually([&] { return !sim.journalOf(addr(0), 120).empty(); }, 3000));
    EXPECT_EQ(1, countDetails("API: proxy switch heart failure"));
    ASSERT_EQ("ok started", sim.command("heartbeat " + addr(0) + " start period 200"));
    ASSERT_TRUE(orvtest::eventually([] { return countDetails("API: proxy switch heart healthy") == 1; }, 5000));
    EXPECT_EQ(1, countDetails("API: proxy switch heart failure"));
    EXPECT_EQ(0, UnRegisterForEvents());
}

TEST_F(EventsE2E, ThresholdMasksSwitchEverySwitchOnAndOff) {
    ASSERT_NO_FATAL_FAILURE(begin());
    for (char const* w : {kSw1, kSw2}) {
        std::string key = oidOf(2, w);
        ASSERT_NE(nullptr, session->CreateObject(ObjID(static_cast<uint32_t>(session->GetSessionID()), key)));
    }
    ASSERT_EQ(0, startEventing());
    EXPECT_EQ(-3, events()->enableEventNotification(session, fabric, 4));
    sim.clearJournal(addr(0));
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 3));
    EXPECT_EQ(3, events()->eventServerStarted(fabric));
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));  // nothing more is sent
    std::vector<std::pair<long long, std::string>> calls;
    for (auto& c : sim.journalOf(addr(0), 40))
        if (c.num("arg.code") >= 0x71e) calls.push_back({c.num("arg.code"), c.get("arg.kt_event.wwn")});
    std::vector<std::pair<long long, std::string>> want = {
        {0x71e, kSw1}, {0x71e, kSw2}, {0x71f, kSw1}, {0x71f, kSw2}};
    EXPECT_EQ(want, calls);
}

TEST_F(EventsE2E, AMergedFabricLeavesOneHandlerAndNewSwitchesGetTcEvents) {
    Session* other = nullptr;
    OID_t otherFabric{};
    ASSERT_NO_FATAL_FAILURE(beginTwoFabrics(&other, &otherFabric));
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->startEventServer(other, otherFabric, nullptr));
    ASSERT_EQ(0, events()->startEventServer(session, fabric, nullptr)) << "again: the same handler";
    EXPECT_EQ(2u, events()->handlerCount());
    sim.clearJournal(addr(0));
    EXPECT_EQ("ok 1", sim.command("fabric-merge " + addr(0) + " " + addr(1)));
    ASSERT_TRUE(orvtest::eventually([&] { return events()->handlerCount() == 1; }))
        << eventReceiverCounts().accepted << " " << eventReceiverCounts().strangers << " "
        << eventReceiverCounts().delivered << " " << eventReceiverCounts().undecodable;
    std::vector<std::string> tc;
    for (auto& c : sim.journalOf(addr(0), 40))
        if (c.num("arg.code") == 0x730) tc.push_back(c.get("arg.kt_event.wwn"));
    EXPECT_EQ(std::vector<std::string>{"10:00:00:05:1e:0e:00:07"}, tc);
    EXPECT_EQ(0, events()->eventServerStarted(otherFabric));
}

TEST_F(EventsE2E, ALostConnectionWithATransactionOpenPostsTheAbort) {
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));
    _CONX_DESCRIPTOR* handle = session->GetConxHandle();
    Fabric_Connection_Impl_RPC* conn = ConxUtil::getPrimaryRPCConn(handle);
    ASSERT_NE(nullptr, conn);
    RPCConnectionListenerImpl listener;
    listener.connectionLost(conn);  // no transaction: no event
    session->SetTransactionLock(Session::TRANSACTION_ZONING);
    listener.connectionLost(conn);
    ConxUtil::returnRPCConn(conn, handle);
    ASSERT_TRUE(orvtest::eventually([] { return countDetails("API: transaction aborted") == 1; }));
    auto r = records().back();
    EXPECT_EQ(19, r.code);
    EXPECT_EQ(192, r.subtype);
    EXPECT_EQ(fabric.sessionId, r.fabricOID.sessionId);
    EXPECT_EQ(1u, records().size());
    EXPECT_EQ(0, session->GetTransactionLock());
    EXPECT_EQ(1u, takeAll().size());
    EXPECT_EQ(0, UnRegisterForEvents());
}

TEST_F(EventsE2E, StoppingOneFabricSwitchesOffTheThresholdEventsOfItsOwnSwitchesOnly) {
    Session* other = nullptr;
    OID_t otherFabric{};
    ASSERT_NO_FATAL_FAILURE(beginTwoFabrics(&other, &otherFabric));
    ASSERT_NE(nullptr, session->CreateObject(ObjID(static_cast<uint32_t>(session->GetSessionID()), oidOf(2, kSw1))));
    ASSERT_NE(nullptr, other->CreateObject(ObjID(otherFabric.sessionId, oidOf(2, "10:00:00:05:1e:0e:00:07"))));
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->startEventServer(other, otherFabric, nullptr));
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 3));
    ASSERT_EQ(0, events()->enableEventNotification(other, otherFabric, 3));
    sim.clearJournal(block());
    ASSERT_EQ(0, events()->stopEventServer(session, fabric));
    EXPECT_EQ(0, events()->eventServerStarted(fabric));
    EXPECT_EQ(3, events()->eventServerStarted(otherFabric));
    std::vector<std::string> off;
    for (auto& c : sim.journalOf(block(), 40))
        if (c.num("arg.code") == 0x71f) off.push_back(c.get("arg.kt_event.wwn"));
    EXPECT_EQ(std::vector<std::string>{kSw1}, off);
    EXPECT_EQ(1u, sim.journalOf(addr(0), 121).size());
    EXPECT_TRUE(sim.journalOf(addr(1), 121).empty());
}

TEST_F(EventsE2E, ShutdownLeavesNoThreadAndCallsNeedTheLibrary) {
    ASSERT_NO_FATAL_FAILURE(begin());
    size_t before = threadCount();
    ASSERT_EQ(0, startEventing());
    EXPECT_GT(threadCount(), before);
    OrvAPI_ShutdownOrvaneAPI();
    EXPECT_TRUE(orvtest::eventually([&] { return threadCount() <= before; })) << threadCount() << " " << before;
    EventMessage_t** list = nullptr;
    EXPECT_EQ(-98, GetEvents(0, 1, 1, &list));
    EXPECT_EQ(-98, RegisterForEvents("127.0.0.1", 1));
    EXPECT_EQ(-98, RegisterForEventsCallback(&onRecord));
    EXPECT_EQ(-98, UnRegisterForEvents());
}

// The 8 bytes of a WWN written with colons.
void wwnBytes(std::string const& text, unsigned char* out) {
    for (size_t i = 0; i < 8; ++i) out[i] = static_cast<unsigned char>(std::stoul(text.substr(i * 3, 2), nullptr, 16));
}

TEST_F(EventsE2E, AnInjectedEventIsHandledAsTheSwitchsOwnOnlyWhileTheLibraryRuns) {
    API_eventInfoType rscn;
    std::memset(&rscn, 0, sizeof rscn);
    rscn.eventType = 65;
    rscn.eventTime = 1000;
    wwnBytes(kFabric, rscn.reporterWwn);
    wwnBytes(kSw2, rscn.rscnSwitchWwn);
    // Before the start there is nothing it could reach.
    if (InitializationMgr::isInitialized()) OrvAPI_ShutdownOrvaneAPI();
    debugTriggerEvent(&rscn);
    debugTriggerEvent(nullptr);

    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));
    API_eventInfoType const before = rscn;
    debugTriggerEvent(&rscn);
    EXPECT_EQ(0, std::memcmp(&before, &rscn, sizeof rscn)) << "the caller's record is not changed";
    // The record is queued before the call returns; the callback and the
    // raw listener hear of it on the delivery threads.
    std::vector<std::vector<std::string>> objects;
    std::vector<EventMessage_t> queued = takeAll(&objects);
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(5, queued[0].code);
    EXPECT_STREQ("RSCN: fabric", queued[0].details.text);
    EXPECT_EQ(oidOf(9, kFabric), queued[0].fabricOID.oid);
    EXPECT_EQ(std::vector<std::string>{oidOf(2, kSw2)}, objects[0]);
    ASSERT_TRUE(orvtest::eventually([] { return records().size() == 1 && g_raw.load() == 1; }));
    EXPECT_EQ(queued[0].eventId, records()[0].eventId);

    // An extended RSCN's list stays the caller's (here on the stack).
    unsigned char ports[2][8];
    wwnBytes("20:00:00:00:c9:00:00:01", ports[0]);
    wwnBytes("20:00:00:00:c9:00:00:02", ports[1]);
    API_eventInfoType ext;
    std::memset(&ext, 0, sizeof ext);
    ext.eventType = 97;
    std::memcpy(ext.reporterWwn, rscn.reporterWwn, 8);
    ext.wwnCount = 2;
    ext.wwnList = ports;
    debugTriggerEvent(&ext);
    EXPECT_EQ(ports, ext.wwnList);
    EXPECT_EQ(2u, ext.wwnCount);
    objects.clear();
    queued = takeAll(&objects);
    ASSERT_EQ(1u, queued.size());
    EXPECT_EQ(2, queued[0].code);
    EXPECT_EQ((std::vector<std::string>{oidOf(26, "20:00:00:00:c9:00:00:01"), oidOf(26, "20:00:00:00:c9:00:00:02")}),
              objects[0]);

    // Once a shutdown waits for the calls in flight (this thread holds one),
    // an event handed in from elsewhere is dropped.
    ASSERT_TRUE(orvtest::eventually([] { return records().size() == 2; }));
    std::thread stopping;
    {
        ShutdownLock inFlight;
        stopping = std::thread([] { OrvAPI_ShutdownOrvaneAPI(); });
        ASSERT_TRUE(orvtest::eventually([] { return InitializationMgr::isShuttingDown(); }));
        std::thread([&] { debugTriggerEvent(&rscn); }).join();
        EXPECT_TRUE(takeAll().empty());
    }
    stopping.join();
    EXPECT_FALSE(InitializationMgr::isInitialized());
    EXPECT_EQ(2u, records().size());
    EXPECT_EQ(1, g_raw.load());
    debugTriggerEvent(&rscn);
}

TEST_F(EventsE2E, AFailedSendIsRetriedOnceOnANewConnectionThenTheClientIsDropped) {
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    Listener dropped, kept;
    ASSERT_EQ(0, RegisterForEvents("127.0.0.1", dropped.port));
    int first = dropped.accept();
    ASSERT_GE(first, 0);
    ASSERT_EQ(0, RegisterForEvents("127.0.0.1", kept.port));
    int steady = kept.accept();
    ASSERT_GE(steady, 0);
    std::string sw2 = orvtest::wwnNumbers(kSw2);

    // The client's connection breaks: the event goes out on a new one.
    resetConnection(first);
    EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + sw2)));
    int second = dropped.accept();
    ASSERT_GE(second, 0) << "no new connection for the retry";
    std::string retried = readEvent(second);
    std::string heard = readEvent(steady);
    ASSERT_NE("", retried);
    EXPECT_NE(-1, idOf(heard));
    EXPECT_EQ(idOf(heard), idOf(retried));
    EXPECT_EQ(2u, events()->socketClientCount());

    // Broken again and nobody listening: the client is dropped, the other
    // still gets every event, the next ones included.
    resetConnection(second);
    ::close(dropped.fd);
    dropped.fd = -1;
    EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + sw2) + line(65, "5:0:" + sw2)));
    std::string next = readEvent(steady), last = readEvent(steady);
    ASSERT_NE("", next);
    ASSERT_NE("", last);
    EXPECT_EQ(idOf(heard) + 1, idOf(next));
    EXPECT_EQ(idOf(next) + 1, idOf(last));
    EXPECT_TRUE(orvtest::eventually([&] { return events()->socketClientCount() == 1u; }));
    EXPECT_EQ(0, UnRegisterForEvents());
    ::close(steady);
}

TEST_F(EventsE2E, ThresholdEventsThroughAnotherProxyReRegisterKeepingTheFabricsMask) {
    ASSERT_NO_FATAL_FAILURE(begin());
    Session* other = open(1);
    ASSERT_NE(nullptr, other);
    ASSERT_EQ(session->GetFabricOIDText(), other->GetFabricOIDText());
    for (Session* s : {session, other})
        for (char const* w : {kSw1, kSw2})
            ASSERT_NE(nullptr, s->CreateObject(ObjID(static_cast<uint32_t>(s->GetSessionID()), oidOf(2, w))));
    OID_t list[3] = {};
    std::strncpy(list[0].oid, oidOf(2, kSw1).c_str(), sizeof list[0].oid - 1);
    std::strncpy(list[1].oid, oidOf(2, kSw2).c_str(), sizeof list[1].oid - 1);
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(-44, events()->enableKestruneEvents(other, list)) << "notification still off";
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 3));
    sim.clearJournal(block());

    // The second session's proxy has no registration: the receiver is moved
    // to it, the fabric keeps mask 3 and its notification, and the switches
    // are asked through it.
    EXPECT_EQ(0, events()->enableKestruneEvents(other, list));
    EXPECT_EQ(3, events()->eventServerStarted(fabric));
    EXPECT_EQ(1u, sim.journalOf(addr(1), 121).size());
    EXPECT_EQ(1u, sim.journalOf(addr(1), 120).size());
    std::vector<std::string> on;
    for (auto& c : sim.journalOf(addr(1), 40))
        if (c.num("arg.code") == 0x71e) on.push_back(c.get("arg.kt_event.wwn"));
    EXPECT_EQ((std::vector<std::string>{kSw1, kSw2}), on);
    // The new proxy is recorded: asking through it again registers nothing.
    EXPECT_EQ(0, events()->enableKestruneEvents(other, list));
    EXPECT_EQ(1u, sim.journalOf(addr(1), 120).size());
    // And the fabric's events still become records, now sent by that proxy.
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));
    EXPECT_EQ("ok sent=1 closed=0",
              sim.command("event " + addr(1) + " hex " + arptest::hex(line(65, "5:0:" + orvtest::wwnNumbers(kSw2)))));
    EXPECT_TRUE(orvtest::eventually([] { return records().size() == 1; }));
    // Back through the first session: moved again, still mask 3.
    EXPECT_EQ(0, events()->enableKestruneEvents(session, list));
    EXPECT_EQ(2u, sim.journalOf(addr(0), 120).size() + sim.journalOf(addr(1), 120).size());
    EXPECT_EQ(3, events()->eventServerStarted(fabric));
    EXPECT_EQ(0, UnRegisterForEvents());
}

TEST_F(EventsE2E, AStartThatFailedPartWayIsNotStartedAndTheNextBuildsTheRest) {
    ASSERT_NO_FATAL_FAILURE(begin());
    EventManager::setStartStepHook(&failingStep);
    struct Case {
        int step, rc;
    } cases[] = {{1, -2}, {2, -211}, {3, -211}, {4, -211}};
    for (auto const& c : cases) {
        SCOPED_TRACE(c.step);
        EventManager::dispose();
        EventManager::initEventMgr();
        events()->eventSupported(true);
        events()->registerRawEventCallback(65, &onRaw);
        g_raw = 0;
        g_failStep = c.step;
        EXPECT_EQ(c.rc, startEventing());
        EXPECT_FALSE(events()->IsServerStarted());
        EXPECT_EQ(0u, events()->handlerCount());
        EventMessage_t** none = nullptr;
        EXPECT_EQ(-44, GetEvents(0, 10, 10, &none));
        EXPECT_EQ(-3, events()->startEventServer(session, OID_t{}, 10, 1, nullptr)) << "checked before building";

        g_failStep = 0;
        ASSERT_EQ(0, startEventing());
        EXPECT_TRUE(events()->IsServerStarted());
        ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
        EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + orvtest::wwnNumbers(kSw2))));
        EXPECT_TRUE(orvtest::eventually([] { return g_raw.load() == 1; })) << "raw delivery";
        std::vector<EventMessage_t> got;
        EXPECT_TRUE(orvtest::eventually([&] {
            auto more = takeAll();
            got.insert(got.end(), more.begin(), more.end());
            return got.size() == 1;
        })) << "records";
    }
    EventManager::setStartStepHook(nullptr);
}

// No part of the library announces reconnections to these listeners (lost and
// restored connections reach eventing through the RPC connection listener):
// the manager's one is registered from the first start of eventing until the
// manager goes.
TEST_F(EventsE2E, TheReconnectionListenerIsHeldFromTheFirstStartUntilDisposal) {
    ASSERT_NO_FATAL_FAILURE(begin());
    size_t before = Reconnection_Mgr::instance().listenerCount();
    events()->eventSupported(false);
    EXPECT_EQ(-36, startEventing());
    EXPECT_EQ(before, Reconnection_Mgr::instance().listenerCount());
    events()->eventSupported(true);
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, startEventing());
    EXPECT_EQ(before + 1, Reconnection_Mgr::instance().listenerCount());
    EventManager::dispose();
    EXPECT_EQ(before, Reconnection_Mgr::instance().listenerCount());
}

// ---- lifetimes, locks and bounded backlogs ---------------------------------------

namespace {

// Ends the process with a message when the test has not finished within the
// time: a deadlock would otherwise hang the test until CTest's time-out.
struct Watchdog {
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    std::thread t;
    Watchdog(int seconds, char const* what) {
        t = std::thread([this, seconds, what] {
            std::unique_lock<std::mutex> hold(m);
            if (!cv.wait_for(hold, std::chrono::seconds(seconds), [this] { return done; })) {
                std::fprintf(stderr, "deadlock: %s did not finish within %d s\n", what, seconds);
                std::abort();
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> hold(m);
            done = true;
        }
        cv.notify_all();
        t.join();
    }
};

std::atomic<int> g_shutdownRc{1};
std::atomic<int> g_shutdownCalls{0};
void shuttingDown(EventMessage_t*) {
    if (g_shutdownCalls.fetch_add(1) == 0) g_shutdownRc = OrvAPI_ShutdownOrvaneAPI();
}
void shuttingDownRaw(API_eventInfoType*) {
    if (g_shutdownCalls.fetch_add(1) == 0) g_shutdownRc = OrvAPI_ShutdownOrvaneAPI();
}

// A callback that stays in its delivery until released.
std::mutex g_gateLock;
std::condition_variable g_gateChanged;
bool g_gateOpen = true;
std::atomic<int> g_entered{0}, g_left{0};
std::atomic<unsigned> g_lastId{0};
std::vector<unsigned> g_heardIds;  // under g_gateLock
void gated(EventMessage_t* r) {
    ++g_entered;
    {
        std::unique_lock<std::mutex> hold(g_gateLock);
        g_gateChanged.wait(hold, [] { return g_gateOpen; });
        g_heardIds.push_back(r->eventId);
    }
    if (r->code == 5) g_lastId = r->eventId;
    ++g_left;
}
std::vector<unsigned> heardIds() {
    std::lock_guard<std::mutex> hold(g_gateLock);
    return g_heardIds;
}
void setGate(bool open) {
    {
        std::lock_guard<std::mutex> hold(g_gateLock);
        g_gateOpen = open;
    }
    g_gateChanged.notify_all();
}
std::atomic<int> g_slowCalls{0};
void slowOnce(EventMessage_t*) {
    ++g_entered;
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ++g_left;
}

}  // namespace

TEST_F(EventsE2E, ACallbackOrRawListenerThatShutsDownStopsTheLibraryAndItStartsAgain) {
    for (bool raw : {false, true}) {
        SCOPED_TRACE(raw ? "raw listener" : "callback");
        ASSERT_NO_FATAL_FAILURE(begin());
        ASSERT_EQ(0, startEventing());
        ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
        g_shutdownRc = 1;
        g_shutdownCalls = 0;
        if (raw)
            events()->registerRawEventCallback(65, &shuttingDownRaw);
        else
            ASSERT_EQ(0, RegisterForEventsCallback(&shuttingDown));
        EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + orvtest::wwnNumbers(kSw2))));
        ASSERT_TRUE(orvtest::eventually([] { return g_shutdownRc.load() != 1; }, 20000));
        EXPECT_EQ(0, g_shutdownRc.load());
        EXPECT_EQ(nullptr, EventManager::instance());
        EventMessage_t** none = nullptr;
        EXPECT_EQ(-98, GetEvents(0, 10, 10, &none));
        // Started again, the library hears events again.
        g_raw = 0;
        ASSERT_NO_FATAL_FAILURE(reopen());
        ASSERT_EQ(0, startEventing());
        EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + orvtest::wwnNumbers(kSw2))));
        EXPECT_TRUE(orvtest::eventually([] { return g_raw.load() == 1; }));
        EXPECT_EQ(1, g_shutdownCalls.load());
        OrvAPI_ShutdownOrvaneAPI();
        sim.unload(fab.block);
    }
}

TEST_F(EventsE2E, UnregisteringWaitsForTheDeliveryInProgressThenNothingMoreArrives) {
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    g_entered = 0;
    g_left = 0;
    ASSERT_EQ(0, RegisterForEventsCallback(&slowOnce));
    std::string sw2 = orvtest::wwnNumbers(kSw2);
    EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + sw2)));
    ASSERT_TRUE(orvtest::eventually([] { return g_entered.load() == 1; }));
    EXPECT_EQ(0, UnRegisterForEvents());
    EXPECT_EQ(1, g_left.load()) << "UnRegisterForEvents returned while the callback still ran";
    EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + sw2)));
    std::vector<EventMessage_t> got;
    ASSERT_TRUE(orvtest::eventually([&] {
        auto more = takeAll();
        got.insert(got.end(), more.begin(), more.end());
        return got.size() >= 2;
    }));
    EXPECT_EQ(1, g_entered.load()) << "a removed callback was called";
}

// A callback that cannot keep up: its backlog keeps the newest events up to
// the limit, the oldest are dropped and counted, memory stays bounded. The
// callback sees the loss as a gap in the event numbers, and GetEvents of
// the gap's range hands out those of them the queue still holds.
TEST_F(EventsE2E, ASlowCallbackLosesItsOldestEventsNotTheProcessMemory) {
    EventSettings::pendingEventLimit.set(50);
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    g_entered = 0;
    g_left = 0;
    g_lastId = 0;
    {
        std::lock_guard<std::mutex> hold(g_gateLock);
        g_heardIds.clear();
    }
    setGate(false);
    ASSERT_EQ(0, RegisterForEventsCallback(&gated));
    std::string sw2 = orvtest::wwnNumbers(kSw2);
    uint64_t delivered = eventReceiverCounts().delivered;
    EXPECT_EQ("ok sent=1 closed=0", send(line(65, "5:0:" + sw2)));
    ASSERT_TRUE(orvtest::eventually([] { return g_entered.load() == 1; }));
    EXPECT_EQ("ok sent=500 closed=0", send(line(65, "5:0:" + sw2), "repeat 500"));
    ASSERT_TRUE(orvtest::eventually([&] { return eventReceiverCounts().delivered >= delivered + 501; }, 20000));
    EXPECT_TRUE(orvtest::eventually([&] { return events()->callbackDrops() >= 450; }));
    uint64_t const drops = events()->callbackDrops();
    std::vector<EventMessage_t> queued = takeAll();
    ASSERT_FALSE(queued.empty());
    unsigned newest = queued.back().eventId;
    setGate(true);
    ASSERT_TRUE(orvtest::eventually([&] { return g_lastId.load() == newest; }, 20000)) << g_lastId.load();
    EXPECT_LE(g_left.load(), 1 + 50 + 2) << "the callback heard every event: nothing was dropped";
    EXPECT_EQ(0, UnRegisterForEvents());
    EventSettings::pendingEventLimit.reset();

    // The numbers the callback heard rise; the one gap among them holds
    // exactly the events dropped for it.
    std::vector<unsigned> const heard = heardIds();
    ASSERT_GE(heard.size(), 2u);
    uint64_t missing = 0;
    unsigned gapFirst = 0, gapLast = 0;
    for (size_t i = 1; i < heard.size(); ++i) {
        ASSERT_LT(heard[i - 1], heard[i]) << i;
        if (heard[i] == heard[i - 1] + 1) continue;
        EXPECT_EQ(0u, missing) << "a second gap at " << heard[i];
        missing += heard[i] - heard[i - 1] - 1;
        gapFirst = heard[i - 1] + 1;
        gapLast = heard[i] - 1;
    }
    EXPECT_EQ(drops, missing);
    // The queue of the last 100 still holds the newest of the missing ones:
    // GetEvents of the gap's range would have handed them out, in order.
    std::vector<unsigned> inGap;
    for (EventMessage_t const& e : queued)
        if (e.eventId >= gapFirst && e.eventId <= gapLast) inGap.push_back(e.eventId);
    ASSERT_FALSE(inGap.empty());
    EXPECT_EQ(gapLast, inGap.back());
    EXPECT_EQ(inGap.size(), size_t(inGap.back() - inGap.front() + 1));
}

// A socket client that reads nothing fills its connection: it loses its
// oldest events while the other client hears the newest at once, and removing
// it cuts off the send it hangs in.
TEST_F(EventsE2E, ASocketClientThatReadsNothingHoldsNoOneUp) {
    EventSettings::pendingEventLimit.set(1000);
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->enableEventNotification(session, fabric, 1));
    Listener stalled, reader;
    int small = 4096;
    ::setsockopt(stalled.fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    ASSERT_EQ(0, RegisterForEvents("127.0.0.1", stalled.port));
    int quiet = stalled.accept();
    ASSERT_GE(quiet, 0);
    ASSERT_EQ(0, RegisterForEvents("127.0.0.1", reader.port));
    int steady = reader.accept();
    ASSERT_GE(steady, 0);
    // More text than the stalled connection's buffers hold (about 9 MB).
    const int n = 20000;
    uint64_t delivered = eventReceiverCounts().delivered;
    std::atomic<long> lastHeard{-1};
    std::atomic<bool> ordered{true}, reading{true};
    std::thread drain([&] {
        std::string pending;
        char buffer[65536];
        while (reading.load()) {
            pollfd p{steady, POLLIN, 0};
            if (::poll(&p, 1, 200) != 1) continue;
            ssize_t k = ::recv(steady, buffer, sizeof buffer, 0);
            if (k <= 0) return;
            pending.append(buffer, static_cast<size_t>(k));
            size_t end;
            while ((end = pending.find("</Event>\n")) != std::string::npos) {
                long id = idOf(pending.substr(0, end));
                if (id <= lastHeard.load()) ordered = false;
                lastHeard = id;
                pending.erase(0, end + 9);
            }
        }
    });
    EXPECT_EQ("ok sent=" + std::to_string(n) + " closed=0",
              send(line(65, "5:0:" + orvtest::wwnNumbers(kSw2)), "repeat " + std::to_string(n)));
    EXPECT_TRUE(orvtest::eventually([&] { return eventReceiverCounts().delivered >= delivered + n; }, 60000));
    std::vector<EventMessage_t> queued;
    EXPECT_TRUE(orvtest::eventually([&] {
        auto more = takeAll();
        if (!more.empty()) queued = more;
        return !queued.empty() && queued.back().code == 5 && lastHeard.load() >= long(queued.back().eventId);
    }, 60000)) << "the reading client waits behind the stalled one: it heard " << lastHeard.load();
    EXPECT_TRUE(ordered.load());
    EXPECT_GT(events()->socketClientDrops(), 0u);
    EXPECT_EQ(2u, events()->socketClientCount());
    EXPECT_EQ(0, UnRegisterForEvents());
    reading = false;
    drain.join();
    EXPECT_TRUE(closedByPeer(steady));
    ::close(steady);
    ::close(quiet);
}

// The connection listener counting a fabric's connections in and out (which
// starts eventing and reports the loss) while another fabric starts eventing
// (every opening does): the two never wait for each other.
TEST_F(EventsE2E, CountingConnectionsAndStartingEventingNeverWaitForEachOther) {
    Session* other = nullptr;
    OID_t otherFabric{};
    ASSERT_NO_FATAL_FAILURE(beginTwoFabrics(&other, &otherFabric));
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->startEventServer(other, otherFabric, nullptr));
    _CONX_DESCRIPTOR* handle = session->GetConxHandle();
    Fabric_Connection_Impl_RPC* conn = ConxUtil::getPrimaryRPCConn(handle);
    ASSERT_NE(nullptr, conn);
    RPCConnectionListenerImpl listener;
    Watchdog watchdog(90, "counting connections against starting eventing");
    std::atomic<bool> stop{false};
    std::thread counting([&] {
        while (!stop.load()) {
            listener.update(conn, session, false);
            listener.update(conn, session, true);
        }
    });
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    int starts = 0;
    while (std::chrono::steady_clock::now() < until) {
        EXPECT_EQ(0, events()->startEventServer(other, otherFabric, nullptr));
        ++starts;
    }
    stop = true;
    counting.join();
    ConxUtil::returnRPCConn(conn, handle);
    EXPECT_GT(starts, 0);
}

// The heartbeat thread restarting a failing fabric's eventing (the session's
// lock, then the handler's) while clients stop and start it (the handler's,
// then the session's to find the handle): no deadlock.
TEST_F(EventsE2E, ARestartWhileEventingStopsAndStartsNeverDeadlocks) {
    EventSettings::heartbeatPeriodMillis.set(10);
    ASSERT_NO_FATAL_FAILURE(begin());
    ASSERT_EQ(0, startEventing());
    Watchdog watchdog(90, "restart against stop");
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(3);
    while (std::chrono::steady_clock::now() < until) {
        events()->stopEventServer(nullptr, fabric);
        events()->startEventServer(session, fabric, nullptr);
    }
    EXPECT_GT(events()->startedServers(), 1);
}

// One switch may hold only its share of the receiver's places, and a
// connection that stays silent is closed: idle connections of one switch
// never lock another fabric's events out.
TEST_F(EventsE2E, OneSwitchCannotTakeEveryReceiverPlace) {
    EventReceiverSettings::connectionsPerSwitch.set(4);
    EventReceiverSettings::idleCloseMillis.set(1500);
    Session* other = nullptr;
    OID_t otherFabric{};
    ASSERT_NO_FATAL_FAILURE(beginTwoFabrics(&other, &otherFabric));
    ASSERT_EQ(0, startEventing());
    ASSERT_EQ(0, events()->startEventServer(other, otherFabric, nullptr));
    ASSERT_EQ(0, events()->enableEventNotification(other, otherFabric, 1));
    ASSERT_EQ(0, RegisterForEventsCallback(&onRecord));
    EventReceiverCounts before = eventReceiverCounts();
    // Ten connections of the first switch, each silent after one line.
    EXPECT_EQ("ok started", send(line(65, "5:0:" + orvtest::wwnNumbers(kSw2)), "conns 10 hold 6000 async"));
    ASSERT_TRUE(orvtest::eventually([&] { return eventReceiverCounts().accepted >= before.accepted + 10; }));
    EXPECT_GE(eventReceiverCounts().replaced, before.replaced + 6);
    // The other fabric's switch is heard.
    std::string sw7 = orvtest::wwnNumbers("10:00:00:05:1e:0e:00:07");
    std::string otherLine = "65:0:1000:" + sw7 + ":5:0:" + sw7 + "\n";
    EXPECT_EQ("ok sent=1 closed=0", sim.command("event " + addr(1) + " hex " + arptest::hex(otherLine)));
    EXPECT_TRUE(orvtest::eventually([] { return records().size() == 1; }));
    // The silent ones are closed after the idle time.
    EXPECT_TRUE(orvtest::eventually([&] { return eventReceiverCounts().idle >= before.idle + 4; }, 10000));
    EXPECT_EQ(0, UnRegisterForEvents());
    sim.command("event-stop " + addr(0));
    EventReceiverSettings::connectionsPerSwitch.reset();
    EventReceiverSettings::idleCloseMillis.reset();
}
