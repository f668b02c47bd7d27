// The torture test: many threads drive the exported calls against the
// simulated fabric for a given time. Sessions are opened, synchronised,
// queried and closed on several fabrics, some while self firmware downloads
// of their switches run on workers; switches go down and come back;
// events and heartbeats flow; clients register, unregister and are slow (a
// socket client that reads slowly, a callback that sleeps); one thread shuts
// the library down and starts it again, and sometimes a callback does the
// shutting down; zoning transactions and edits run on one session while
// another thread reads it, and zone events of other parties' aborts come in;
// four threads list every object type of one session of a fabric whose
// switches have port modules, while a fifth synchronises (and now and then
// closes and reopens) it and the switches' ports change; a proxy whose
// heartbeats never come answers late now and then while a session of it
// writes, lists and synchronises; zoning transactions of another session
// meet replies lost, late and garbled, dropped connections and a switch
// going down and up. Each opening switches its fabric's notification on
// with the attribute write on the fabric. It checks that
//   - every call returns with a code within its time limit (a watchdog ends
//     the program with the call's name otherwise),
//   - nothing reaches a callback after its removal returned,
//   - a zoning commit that answered 0 left its zone on the switch, a zone of
//     a transaction lost or abandoned is not there, and at the end the
//     session's zoning listing equals the switch's database,
//   - after the last restart the library is whole again: eventing reaches
//     GetEvents and callbacks, and the fabric-service caches' listeners are
//     registered with the new event manager and hear their events.
//
//   torture [seconds] [--switches-stay-up]
//
// seconds: default 60, ORV_TORTURE_SECONDS overrides; --switches-stay-up
// leaves out the switches that go down and come back.
//
// It needs the simulator (the CTest fixture, or scripts/torture).
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "fdmi/FDMIManager.h"
#include "ficon/FICONManager.h"
#include "foundation/ShutdownLock.h"
#include "rpc/RPCConnectionSettings.h"
#include "switchcalls/EventReceiver.h"
#include "support/arp_fabricsim.h"  // hex
#include "support/fabricsim_client.h"
#include "support/oid_text.h"
#include "zelt/events/EventManager.h"
#include "zelt/events/EventSettings.h"
#include "zelt/session/InitializationMgr.h"

namespace {

typedef std::chrono::steady_clock Clock;

const int kFabrics = 3;
std::atomic<bool> g_running{true};
std::atomic<bool> g_watching{true};
bool g_switchesGoDown = true;
std::atomic<int> g_failures{0};

void fail(std::string const& what) {
    ++g_failures;
    std::fprintf(stderr, "torture: FAILED: %s\n", what.c_str());
}

// ---- every call is timed -----------------------------------------------------------------

struct Slot {
    std::atomic<long long> started{0};  // steady-clock milliseconds, 0: idle
    std::atomic<char const*> name{nullptr};
    std::atomic<int> limit{0};
};
const int kSlots = 32;
Slot g_slots[kSlots];
std::atomic<int> g_nextSlot{0};
thread_local int t_slot = -1;
std::atomic<long long> g_calls{0};

long long nowMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now().time_since_epoch()).count();
}

// Runs one exported call, recorded for the watchdog with its limit.
template <class F>
int timed(char const* name, int limitSeconds, F&& call) {
    if (t_slot < 0) t_slot = g_nextSlot.fetch_add(1) % kSlots;
    Slot& s = g_slots[t_slot];
    s.name = name;
    s.limit = limitSeconds;
    s.started = nowMs();
    int rc = call();
    s.started = 0;
    ++g_calls;
    return rc;
}

void watchdog() {
    while (g_watching.load()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        long long now = nowMs();
        for (Slot& s : g_slots) {
            long long t = s.started.load();
            if (t != 0 && now - t > s.limit.load() * 1000LL) {
                std::fprintf(stderr, "torture: FAILED: %s has not returned after %d s\n", s.name.load(), s.limit.load());
                std::fflush(stderr);
                std::_Exit(2);
            }
        }
    }
}

void pause(int minMs, int maxMs) {
    thread_local std::mt19937 rng(std::random_device{}());
    std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(minMs, maxMs)(rng)));
}

// ---- the fabric ------------------------------------------------------------------------

std::string g_proxies[kFabrics];
std::string g_second[kFabrics];
std::string g_fabricWwn[kFabrics];

// The fabric of the listing threads (two switches of level 33000, each with
// two port modules) and the fabric of the proxy that answers late.
std::string g_threadsProxy, g_threadsSecond, g_lateProxy;
char const* const kThreadsFabric = "10:00:00:05:1e:7a:00:00";

std::string threadsScenario() {
    std::string text = std::string("fabric ") + kThreadsFabric + "\nuser admin password 4\n\n";
    for (int s = 1; s <= 2; ++s) {
        std::string const n = std::to_string(s);
        text += "switch ." + std::to_string(2 * kFabrics + s) + " 10:00:00:05:1e:7a:00:0" + n +
                " api-version=0x0300006d modules=2\nfirmware v4.1.2\ndomain " + n + "\n";
        for (int p = 0; p < 4; ++p)
            text += "port " + std::to_string(p) + " 20:0" + std::to_string(p) + ":00:05:1e:7a:0" + n + ":00" +
                    (p == 0 ? " type=F type-code=2" : "") + "\n";
        text += "slot 0 first=0 last=1\nslot 1 first=2 last=3\n";
        text += "device 0 21:00:00:e0:8b:7a:0" + n + ":01 20:00:00:e0:8b:7a:0" + n + ":00 type=1 fcid=0x0" + n +
                "0001\n\n";
    }
    text += "fabric 10:00:00:05:1e:7b:00:00\nuser admin password 4\n\n";
    text += "switch ." + std::to_string(2 * kFabrics + 3) +
            " 10:00:00:05:1e:7b:00:01 api-version=0x0300006d\nfirmware v4.1.2\ndomain 1\n"
            "port 0 20:00:00:05:1e:7b:01:00\nport 1 20:01:00:05:1e:7b:01:00\nslot 0 first=0 last=1\n\n";
    return text;
}

std::string scenario() {
    std::string text;
    for (int f = 0; f < kFabrics; ++f) {
        char fabric[32], a[32], b[32];
        std::snprintf(fabric, sizeof fabric, "10:00:00:05:1e:7%d:00:00", f);
        std::snprintf(a, sizeof a, "10:00:00:05:1e:7%d:00:01", f);
        std::snprintf(b, sizeof b, "10:00:00:05:1e:7%d:00:02", f);
        g_fabricWwn[f] = fabric;
        text += std::string("fabric ") + fabric + "\nuser admin password 4\n\n";
        text += std::string("switch .") + std::to_string(2 * f + 1) + " " + a +
                "\ndomain 1\nfirmware v6.1.0\nport 0 20:00:00:05:1e:7" + std::to_string(f) + ":00:01 state=online type=E\n\n";
        text += std::string("switch .") + std::to_string(2 * f + 2) + " " + b +
                "\ndomain 2\nfirmware v6.1.0\nport 0 20:00:00:05:1e:7" + std::to_string(f) + ":00:02 state=online type=E\n\n";
    }
    return text + threadsScenario();
}

// One event line of fabric f, reported by its second switch: an RSCN (65),
// an adapter event (195, the FDMI cache's) or a FICON registration (196, the
// FICON cache's).
std::string eventLine(int f, int type) {
    std::string fabric = orvtest::wwnNumbers(g_fabricWwn[f]);
    std::string sw = orvtest::wwnNumbers(g_fabricWwn[f].substr(0, 21) + "02");
    std::string head = std::to_string(type) + ":0:1000:" + fabric + ":";
    std::string hba = orvtest::wwnNumbers("20:00:00:00:c9:00:00:01"), port = orvtest::wwnNumbers("10:00:00:00:c9:00:00:01");
    if (type == 195) return head + sw + ":9:9:9:9:9:" + hba + ":" + port + ":0\n";
    if (type == 196) return head + sw + ":0:" + port + ":" + hba + ":0\n";
    return head + "5:0:" + sw + "\n";
}

// Turns the fabric's notification on (an attribute write on the fabric).
int notificationOn(OID_t const& sessionOID, OID_t const& fabricOID) {
    OID_t fabric = fabricOID;
    fabric.sessionId = sessionOID.sessionId;
    return timed("AddObjectAttributes", 120, [&] {
        return AddObjectAttributes(&fabric, VSTLATTR_FABRIC_ENABLE_EVENT, reinterpret_cast<void*>(uintptr_t{1}));
    });
}

// ---- clients -------------------------------------------------------------------------------

// The callback's removal state: set (under g_clientLock) after a removal of
// the client returned, cleared before it registers again.
std::mutex g_clientLock;
std::atomic<bool> g_removed{true};
std::atomic<long long> g_heard{0};
std::atomic<long long> g_lateCalls{0};

void onEvent(EventMessage_t* r) {
    if (g_removed.load()) ++g_lateCalls;
    ++g_heard;
    if (r != nullptr && r->eventId % 97 == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));  // slow now and then
}

std::atomic<int> g_shutterFired{0};
void shutter(EventMessage_t*) {
    if (g_shutterFired.fetch_add(1) != 0) return;
    int rc = timed("OrvAPI_ShutdownOrvaneAPI (from a callback)", 120, [] { return OrvAPI_ShutdownOrvaneAPI(); });
    if (rc != 0) fail("shutdown from a callback answered " + std::to_string(rc));
}

// A socket client that reads slowly (or fast), accepting whatever connects.
struct SocketClient {
    int fd = -1;
    int port = 0;
    int readPauseMs;
    std::thread t;
    explicit SocketClient(int pauseMs) : readPauseMs(pauseMs) {
        fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        int small = 8192;
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
        if (::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 16) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port = ntohs(a.sin_port);
        t = std::thread([this] { serve(); });
    }
    ~SocketClient() {
        if (t.joinable()) t.join();
        ::close(fd);
    }
    void serve() {
        std::vector<pollfd> fds;
        fds.push_back({fd, POLLIN, 0});
        char buffer[2048];
        while (g_running.load()) {
            if (::poll(fds.data(), fds.size(), 100) <= 0) continue;
            for (size_t i = 1; i < fds.size(); ++i) {
                if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
                if (::recv(fds[i].fd, buffer, sizeof buffer, 0) <= 0) {
                    ::close(fds[i].fd);
                    fds.erase(fds.begin() + static_cast<long>(i));
                    --i;
                }
            }
            if ((fds[0].revents & POLLIN) != 0) {
                int c = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (c >= 0) fds.push_back({c, POLLIN, 0});
            }
            if (readPauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(readPauseMs));
        }
        for (size_t i = 1; i < fds.size(); ++i) ::close(fds[i].fd);
    }
};

void clients(SocketClient& fast, SocketClient& slow) {
    while (g_running.load()) {
        {
            std::lock_guard<std::mutex> hold(g_clientLock);
            g_removed = false;
            timed("RegisterForEventsCallback", 10, [] { return RegisterForEventsCallback(&onEvent); });
            timed("RegisterForEvents", 30, [&] { return RegisterForEvents("127.0.0.1", fast.port); });
            timed("RegisterForEvents", 30, [&] { return RegisterForEvents("127.0.0.1", slow.port); });
        }
        pause(200, 1500);
        EventMessage_t** list = nullptr;
        if (timed("GetEvents", 10, [&] { return GetEvents(0, 4294967295u, 50, &list); }) == 0 && list != nullptr) {
            for (EventMessage_t** p = list; *p != nullptr; ++p) orvFreeObject(*p);
            orvFreeObject(list);
        }
        {
            std::lock_guard<std::mutex> hold(g_clientLock);
            int rc = timed("UnRegisterForEvents", 30, [] { return UnRegisterForEvents(); });
            if (rc == 0 || rc == -98) g_removed = true;
        }
        pause(50, 300);
    }
}

// ---- sessions ------------------------------------------------------------------------------

std::atomic<long long> g_selfDownloads{0}, g_closesRefused{0};

// Asks the switches of the records to fetch a firmware image themselves,
// without waiting: one worker per switch, which holds the session until its
// switch has answered.
void selfDownloads(ObjTypeGeneric** switches) {
    std::vector<OID_t> list;
    for (ObjTypeGeneric** p = switches; *p != nullptr; ++p) list.push_back((*p)->oid);
    list.push_back(OID_t{});
    char* status = nullptr;
    if (timed("FirmwareDownloadSelf", 30, [&] {
            return FirmwareDownloadSelf(list.data(), const_cast<char*>("/fw/image"), false, const_cast<char*>("ftp"),
                                        const_cast<char*>("user"), const_cast<char*>("secret"), &status);
        }) == 0)
        ++g_selfDownloads;
    if (status != nullptr) orvFreeObject(status);
}

void sessions(int f) {
    for (int round = 0; g_running.load(); ++round) {
        OID_t session{}, fabric{};
        int rc = timed("OrvAPI_EstablishFabricSessionEx", 120, [&] {
            return OrvAPI_EstablishFabricSessionEx(g_proxies[f].c_str(), "admin", "password", &session, &fabric);
        });
        if (rc == 0 || rc == 500) {
            notificationOn(session, fabric);
            OrvAPI_FabricSignature* signature = nullptr;
            if (timed("OrvAPI_SyncSession", 120, [&] { return OrvAPI_SyncSession(&session, &signature); }) == 0 &&
                signature != nullptr)
                orvFreeObject(signature);
            ObjTypeGeneric** objects = nullptr;
            OID_t parent = fabric;
            parent.sessionId = session.sessionId;
            bool downloading = false;
            if (timed("GetObjectsByType", 120, [&] { return GetObjectsByType(&parent, 2, &objects); }) == 0 &&
                objects != nullptr) {
                // Every third round the close below meets running downloads.
                downloading = round % 3 == 0;
                if (downloading) selfDownloads(objects);
                for (ObjTypeGeneric** p = objects; *p != nullptr; ++p) orvFreeObject(*p);
                orvFreeObject(objects);
            }
            OID_t* list = nullptr;
            if (timed("OrvAPI_ListSessions", 30, [&] { return OrvAPI_ListSessions(nullptr, &list); }) == 0 &&
                list != nullptr)
                orvFreeObject(list);
            pause(0, downloading ? 0 : 400);
            // A close refuses (-43) while a download holds the session.
            for (int tries = 0; tries < 600; ++tries) {
                if (timed("OrvAPI_CloseSession", 120, [&] { return OrvAPI_CloseSession(&session); }) != -43) break;
                ++g_closesRefused;
                pause(10, 50);
            }
        } else if (rc == -98 || rc == -216 || rc == -230) {
            pause(50, 200);  // the library is stopping or starting
        }
        pause(10, 100);
    }
}

// ---- zoning ---------------------------------------------------------------------------------

// The zoning calls of one session against the other calls of the same
// session: one thread opens a zoning transaction, makes a zone, lists and
// reads it, looks its name up and abandons the transaction (its switch
// calls give the session's lock up, the zoning state stays held), another
// reads the session's switches meanwhile; zone events of another party's
// abort come in between.
OID_t withSession(OID_t const& fabric, char const* type, uint32_t session) {
    OID_t o{};
    std::string text = std::string(type) + std::string(fabric.oid + 4);
    text.copy(o.oid, sizeof o.oid - 1);
    o.sessionId = session;
    return o;
}

std::atomic<long long> g_zonesMade{0};

void freeRecords(ObjTypeGeneric** records) {
    if (records == nullptr) return;
    for (ObjTypeGeneric** p = records; *p != nullptr; ++p) orvFreeObject(*p);
    orvFreeObject(records);
}

void zoningRound(OID_t const& session, OID_t const& fabric, int round) {
    uint32_t const sid = session.sessionId;
    OID_t caps[2] = {withSession(fabric, "0015", sid), {}};
    short open = 1, close = 0;
    if (timed("AddAttributes (zoning transaction)", 120, [&] { return AddAttributes(caps, 0xa0b23, &open); }) != 0)
        return;
    std::string name = "tz" + std::to_string(round);
    OID_t parent = fabric;
    parent.sessionId = sid;
    OID_t member{}, zone{};
    ObjTypeZoneMember m{};
    m.objType = 22;
    std::strcpy(m.ZoneMemberTarget.oid, "f0000101000000000000");
    if (timed("CreateFabricObject (member)", 120,
              [&] { return CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&m), &member); }) == 0) {
        OID_t members[2] = {member, {}};
        ObjTypeZone z{};
        z.objType = 10;
        z.ZoneName = &name[0];
        z.ZoneType = 1;
        z.Member = members;
        if (timed("CreateFabricObject (zone)", 120,
                  [&] { return CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&z), &zone); }) == 0) {
            ++g_zonesMade;
            ObjTypeGeneric* record = nullptr;
            if (timed("GetSingleObject (zone)", 120, [&] { return GetSingleObject(&zone, &record); }) == 0)
                orvFreeObject(record);
        }
    }
    ObjTypeGeneric** zones = nullptr;
    if (timed("GetObjectsByType (zones)", 120, [&] { return GetObjectsByType(&parent, 10, &zones); }) == 0)
        freeRecords(zones);
    OID_t db = withSession(fabric, "0018", sid), found{};
    timed("ZoningObjectNameExists", 120, [&] { return ZoningObjectNameExists(&db, &name[0], &found); });
    timed("AddAttributes (zoning transaction)", 120, [&] { return AddAttributes(caps, 0xa0b23, &close); });
}

void zoning(int f) {
    // The reader of the session the zoning calls use (one thread for all
    // rounds; id 0 while there is none).
    std::atomic<uint32_t> current{0};
    std::mutex fabricLock;
    OID_t readFabric{};
    std::atomic<bool> done{false};
    std::thread reader([&] {
        while (!done.load()) {
            OID_t parent{};
            {
                std::lock_guard<std::mutex> hold(fabricLock);
                parent = readFabric;
            }
            parent.sessionId = current.load();
            if (parent.sessionId != 0) {
                ObjTypeGeneric** objects = nullptr;
                auto read = [&] { return GetObjectsByType(&parent, 2, &objects); };
                if (timed("GetObjectsByType (beside zoning)", 120, read) == 0) freeRecords(objects);
            }
            pause(0, 50);
        }
    });
    int round = 0;
    while (g_running.load()) {
        OID_t session{}, fabric{};
        int rc = timed("OrvAPI_EstablishFabricSessionEx", 120, [&] {
            return OrvAPI_EstablishFabricSessionEx(g_proxies[f].c_str(), "admin", "password", &session, &fabric);
        });
        if (rc != 0 && rc != 500) {
            pause(50, 200);
            continue;
        }
        notificationOn(session, fabric);
        {
            std::lock_guard<std::mutex> hold(fabricLock);
            readFabric = fabric;
        }
        current = session.sessionId;
        for (int i = 0; i < 5 && g_running.load(); ++i) zoningRound(session, fabric, round++);
        current = 0;
        timed("OrvAPI_CloseSession", 120, [&] { return OrvAPI_CloseSession(&session); });
    }
    done = true;
    reader.join();
}

void zoneAborts() {
    fsim::FabricSim sim;
    while (g_running.load()) {
        pause(500, 2000);
        sim.command("zone-abort " + g_proxies[1]);
    }
}

// ---- the fabric moving ----------------------------------------------------------------------

void switches() {
    fsim::FabricSim sim;
    int round = 0;
    while (g_running.load() && g_switchesGoDown) {
        std::string target = (round % 2 == 0) ? g_second[round % kFabrics] : g_proxies[2];
        sim.command("down " + target);
        pause(300, 2000);
        sim.command("up " + target);
        pause(500, 3000);
        ++round;
    }
    for (int f = 0; f < kFabrics; ++f) {
        sim.command("up " + g_proxies[f]);
        sim.command("up " + g_second[f]);
    }
}

void eventFlow() {
    fsim::FabricSim sim;
    for (int f = 0; f < kFabrics; ++f) sim.command("heartbeat " + g_proxies[f] + " start period 300");
    int round = 0;
    while (g_running.load()) {
        int f = round % kFabrics;
        int type = round % 5 == 0 ? 196 : (round % 5 == 1 ? 195 : 65);
        sim.command("event " + g_proxies[f] + " repeat 25 async hex " + arptest::hex(eventLine(f, type)));
        pause(50, 250);
        ++round;
    }
    for (int f = 0; f < kFabrics; ++f) {
        sim.command("heartbeat " + g_proxies[f] + " stop");
        sim.command("event-stop " + g_proxies[f]);
    }
}

// ---- stopping and starting --------------------------------------------------------------------

std::atomic<int> g_restarts{0};

void restarts() {
    int round = 0;
    while (g_running.load()) {
        pause(3000, 8000);
        if (!g_running.load()) break;
        if (round % 3 == 2) {
            // A callback shuts the library down.
            {
                std::lock_guard<std::mutex> hold(g_clientLock);
                g_shutterFired = 0;
                timed("RegisterForEventsCallback", 10, [] { return RegisterForEventsCallback(&shutter); });
            }
            auto until = Clock::now() + std::chrono::seconds(20);
            while (g_shutterFired.load() == 0 && Clock::now() < until) pause(50, 50);
            // The removal of every client is done once the shutdown returned.
            while (InitializationMgr::isInitialized() && Clock::now() < until) pause(20, 20);
        } else {
            std::lock_guard<std::mutex> hold(g_clientLock);
            int rc = timed("OrvAPI_ShutdownOrvaneAPI", 120, [] { return OrvAPI_ShutdownOrvaneAPI(); });
            if (rc != 0) fail("shutdown answered " + std::to_string(rc));
            g_removed = true;
        }
        pause(100, 500);
        timed("OrvAPI_InitializeOrvaneAPI", 30, [] { return OrvAPI_InitializeOrvaneAPI(nullptr); });
        ++g_restarts;
        ++round;
    }
}

// ---- several threads on one session ---------------------------------------------------------

// The session the listing threads share: opened, synchronised and now and
// then closed and opened again by one thread (the fifth); session id 0 while
// there is none.
std::mutex g_sharedLock;
OID_t g_sharedSession{}, g_sharedFabric{};

std::atomic<long long> g_listings{0};

bool sharedSession(OID_t& session, OID_t& fabric) {
    std::lock_guard<std::mutex> hold(g_sharedLock);
    session = g_sharedSession;
    fabric = g_sharedFabric;
    fabric.sessionId = session.sessionId;
    return session.sessionId != 0;
}

void setSharedSession(OID_t const& session, OID_t const& fabric) {
    std::lock_guard<std::mutex> hold(g_sharedLock);
    g_sharedSession = session;
    g_sharedFabric = fabric;
}

void sharedSynchroniser() {
    while (g_running.load()) {
        OID_t session{}, fabric{};
        int rc = timed("OrvAPI_EstablishFabricSessionEx (shared)", 120, [&] {
            return OrvAPI_EstablishFabricSessionEx(g_threadsProxy.c_str(), "admin", "password", &session, &fabric);
        });
        if (rc != 0 && rc != 500) {
            pause(50, 200);
            continue;
        }
        setSharedSession(session, fabric);
        for (int i = 0; i < 30 && g_running.load(); ++i) {
            OrvAPI_FabricSignature* signature = nullptr;
            rc = timed("OrvAPI_SyncSession (shared)", 120, [&] { return OrvAPI_SyncSession(&session, &signature); });
            if (signature != nullptr) orvFreeObject(signature);
            if (rc == -222 || rc == -98 || rc == -216) break;  // closed by a restart
            pause(0, 100);
        }
        // Closed under the listing threads' feet.
        setSharedSession(OID_t{}, OID_t{});
        timed("OrvAPI_CloseSession (shared)", 120, [&] { return OrvAPI_CloseSession(&session); });
    }
}

unsigned short const kListedTypes[] = {1, 2, 4, 5, 7, 9, 23, 26, 38, 51, 52, 53, 65535};

void sharedLister(int kind) {
    int round = 0;
    while (g_running.load()) {
        OID_t session{}, fabric{};
        if (!sharedSession(session, fabric)) {
            pause(20, 100);
            continue;
        }
        ObjTypeGeneric** list = nullptr;
        int rc = 0;
        if (kind == 0) {
            unsigned short type = kListedTypes[round % (sizeof kListedTypes / sizeof kListedTypes[0])];
            rc = timed("GetObjectsByType (shared)", 120, [&] { return GetObjectsByType(&fabric, type, &list); });
        } else if (kind == 1) {
            rc = timed("OrvAPI_GetAllObjectsBySession (shared)", 120,
                       [&] { return OrvAPI_GetAllObjectsBySession(&session, &list); });
        } else if (kind == 2) {
            rc = timed("GetAllObjects", 120, [&] { return GetAllObjects(&list); });
        } else {
            std::string request = "<?xml version='1.0' encoding='utf-8'?>\n<TEQRequest><MsgType>GetAllObjects"
                                  "</MsgType></TEQRequest>";
            char* answer = nullptr;
            rc = timed("processCommand (GetAllObjects)", 120, [&] {
                return processCommand(&request[0], &answer) ? 0 : 1;
            });
            if (answer != nullptr) orvFreeObject(answer);
        }
        if (rc == 0 || rc == -221) ++g_listings;
        freeRecords(list);
        ++round;
        pause(0, 30);
    }
}

// The switches' ports change under the listings: a port comes and goes,
// another changes its WWN, a device logs in and out.
void portChanger() {
    fsim::FabricSim sim;
    for (int n = 0; g_running.load(); ++n) {
        if (n % 2 == 0) {
            sim.command("modify " + g_threadsSecond + " no-port 3");
            sim.command("modify " + g_threadsProxy + " port 2 20:12:00:05:1e:7a:01:00");
            sim.command("modify " + g_threadsSecond +
                        " device 0 21:00:00:e0:8b:7a:02:02 20:00:00:e0:8b:7a:02:00 type=1 fcid=0x020002");
        } else {
            sim.command("modify " + g_threadsSecond + " port 3 20:03:00:05:1e:7a:02:00");
            sim.command("modify " + g_threadsProxy + " port 2 20:02:00:05:1e:7a:01:00");
            sim.command("modify " + g_threadsSecond + " no-device 21:00:00:e0:8b:7a:02:02");
        }
        pause(50, 400);
    }
}

// ---- a proxy that answers late --------------------------------------------------------------

// The late fabric's proxy never sends a heartbeat: its heartbeat monitor
// reports failures and probes it while a session's calls hold its
// connection. Now and then every management-server request is answered
// later than the calls wait; the calls return with their codes meanwhile.
void lateProxy() {
    fsim::FabricSim sim;
    int round = 0;
    while (g_running.load()) {
        OID_t session{}, fabric{};
        int rc = timed("OrvAPI_EstablishFabricSessionEx (late)", 120, [&] {
            return OrvAPI_EstablishFabricSessionEx(g_lateProxy.c_str(), "admin", "password", &session, &fabric);
        });
        if (rc != 0 && rc != 500) {
            pause(50, 200);
            continue;
        }
        fabric.sessionId = session.sessionId;
        bool late = round++ % 2 == 0;
        if (late) sim.command("fault " + g_lateProxy + " delay 5000 proc 40 times 1000000");
        auto until = Clock::now() + std::chrono::milliseconds(late ? 8000 : 2000);
        while (g_running.load() && Clock::now() < until) {
            OID_t sw[2] = {orvtest::oidOf("0002100000051e7b0001", session.sessionId), {}};
            int written = timed("AddAttributes (late switch name)", 120, [&] {
                return AddAttributes(sw, VSTLATTR_SWITCH_NAME, const_cast<char*>("late"));
            });
            if (written == -98 || written == -216 || written == -222) break;  // closed by a restart
            ObjTypeGeneric** ports = nullptr;
            timed("GetObjectsByType (late ports)", 120, [&] { return GetObjectsByType(&fabric, 1, &ports); });
            freeRecords(ports);
            OrvAPI_FabricSignature* signature = nullptr;
            timed("OrvAPI_SyncSession (late)", 120, [&] { return OrvAPI_SyncSession(&session, &signature); });
            if (signature != nullptr) orvFreeObject(signature);
            pause(0, 50);
        }
        if (late) sim.command("clear " + g_lateProxy);
        timed("OrvAPI_CloseSession (late)", 120, [&] { return OrvAPI_CloseSession(&session); });
    }
    sim.command("clear " + g_lateProxy);
}

// ---- the final check --------------------------------------------------------------------------

std::atomic<int> g_raw196{0}, g_raw195{0};
void heard196(API_eventInfoType*) { ++g_raw196; }
void heard195(API_eventInfoType*) { ++g_raw195; }

bool eventually(std::function<bool()> const& done, int seconds) {
    auto until = Clock::now() + std::chrono::seconds(seconds);
    while (Clock::now() < until) {
        if (done()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return done();
}

// ---- zoning transactions whose connections drop ------------------------------------------------

// One session of fabric 2 runs zoning transactions (a start, a zone, a commit
// or an abandon) while faults hit its switch: replies lost, late past the
// call time-out or garbled after the switch carried the request out,
// connections dropped, the switch going down and up at a call (and now and
// then for longer, switches()). Every commit that answered 0 put its zone on
// the switch; a zone whose transaction was lost (-226) or abandoned (0) is
// not there. At the end the session's zoning listing equals the switch's.
std::atomic<long long> g_txnRounds{0}, g_txnCommitted{0}, g_txnLost{0};
std::mutex g_txnLock;
OID_t g_txnSession{}, g_txnFabric{};

// The switch's defined zoning objects ("kind name" -> member count) and
// whether a zoning transaction is open on it.
std::map<std::string, size_t> switchZoning(fsim::FabricSim& sim, std::string const& proxy, bool* open = nullptr) {
    std::map<std::string, size_t> objects;
    if (open != nullptr) *open = false;
    for (auto const& line : sim.show(proxy)) {
        if (line.compare(0, 17, "zone-transaction ") == 0 && open != nullptr) *open = true;
        size_t blank = line.find(' ');
        std::string kind = line.substr(0, blank);
        if (blank == std::string::npos || (kind != "zone" && kind != "alias" && kind != "cfg" && kind != "qloop" &&
                                           kind != "fazone"))
            continue;
        size_t end = line.find(' ', blank + 1);
        std::string name = line.substr(blank + 1, end == std::string::npos ? std::string::npos : end - blank - 1);
        size_t members = 0;
        for (size_t at = end; at != std::string::npos; at = line.find(' ', at + 1)) ++members;
        objects[kind + " " + name] = members;
    }
    return objects;
}

// The session's listing of the defined database in the same form: 0, or the
// listing's code.
int sessionZoning(OID_t const& session, OID_t const& fabric, std::map<std::string, size_t>& objects) {
    OID_t parent = fabric;
    parent.sessionId = session.sessionId;
    ObjTypeGeneric** records = nullptr;
    int rc = timed("GetObjectsByType (defined database)", 120, [&] { return GetObjectsByType(&parent, 0xFFF5, &records); });
    objects.clear();
    auto count = [](OID_t const* list) {
        size_t n = 0;
        for (; list != nullptr && list->oid[0] != '\0'; ++list) ++n;
        return n;
    };
    for (ObjTypeGeneric** p = records; rc == 0 && p != nullptr && *p != nullptr; ++p) {
        if ((*p)->objType == 10) {
            auto const* z = reinterpret_cast<ObjTypeZone const*>(*p);
            char const* kind = z->ZoneType == 2 ? "qloop" : z->ZoneType == 3 ? "fazone" : "zone";
            objects[std::string(kind) + " " + z->ZoneName] = count(z->Member);
        } else if ((*p)->objType == 20) {
            auto const* a = reinterpret_cast<ObjTypeZoneAlias const*>(*p);
            objects[std::string("alias ") + a->ZoneAliasName] = count(a->Member);
        } else if ((*p)->objType == 11) {
            auto const* s = reinterpret_cast<ObjTypeZoneSet const*>(*p);
            objects[std::string("cfg ") + s->ZoneSetName] = count(s->Member);
        }
    }
    freeRecords(records);
    return rc;
}

// One round; false when its start failed.
bool droppedTransactionRound(fsim::FabricSim& sim, OID_t const& session, OID_t const& fabric, int round) {
    uint32_t const sid = session.sessionId;
    OID_t caps[2] = {withSession(fabric, "0015", sid), {}};
    short open = 1, close = 0, one = 1;
    if (timed("AddAttributes (zoning transaction, dropping)", 120, [&] { return AddAttributes(caps, 0xa0b23, &open); }) !=
        0)
        return false;
    ++g_txnRounds;
    std::string const name = "dt" + std::to_string(round);
    OID_t parent = fabric;
    parent.sessionId = sid;
    OID_t member{}, zone{};
    ObjTypeZoneMember m{};
    m.objType = 22;
    std::snprintf(m.ZoneMemberTarget.oid, sizeof m.ZoneMemberTarget.oid, "f00002%02x000000000000", round % 200);
    int made = -1;
    if (timed("CreateFabricObject (member, dropping)", 120,
              [&] { return CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&m), &member); }) == 0) {
        OID_t members[2] = {member, {}};
        ObjTypeZone z{};
        z.objType = 10;
        z.ZoneName = const_cast<char*>(name.c_str());
        z.ZoneType = 1;
        z.Member = members;
        made = timed("CreateFabricObject (zone, dropping)", 120,
                     [&] { return CreateFabricObject(&parent, reinterpret_cast<ObjTypeGeneric*>(&z), &zone); });
    }
    bool const committing = round % 3 != 0;
    int const ended = committing
                          ? timed("AddAttributes (zoning commit, dropping)", 120,
                                  [&] { return AddAttributes(caps, 0xa0b24, &one); })
                          : timed("AddAttributes (zoning abandon, dropping)", 120,
                                  [&] { return AddAttributes(caps, 0xa0b23, &close); });
    if (ended != 0) timed("AddAttributes (zoning abandon, dropping)", 120, [&] { return AddAttributes(caps, 0xa0b23, &close); });
    // What the answers say must be what the switch holds.
    bool const present = switchZoning(sim, g_proxies[2]).count("zone " + name) != 0;
    if (made == 0 && committing && ended == 0) {
        ++g_txnCommitted;
        if (!present) fail("a zoning commit answered 0 but its zone " + name + " is not on the switch");
    } else if (made == -226 || ended == -226 || (!committing && ended == 0)) {
        ++g_txnLost;
        if (present) fail("zone " + name + " of a transaction lost or abandoned is on the switch");
    }
    return true;
}

void droppedTransactions() {
    fsim::FabricSim sim;
    int round = 0;
    while (g_running.load()) {
        OID_t session{}, fabric{};
        int rc = timed("OrvAPI_EstablishFabricSessionEx (dropping)", 120, [&] {
            return OrvAPI_EstablishFabricSessionEx(g_proxies[2].c_str(), "admin", "password", &session, &fabric);
        });
        if (rc != 0 && rc != 500) {
            pause(50, 200);
            continue;
        }
        {
            std::lock_guard<std::mutex> hold(g_txnLock);
            g_txnSession = session;
            g_txnFabric = fabric;
        }
        // The session stays as long as the library keeps it (a restart
        // closes it: its starts fail then, as while its switch is down).
        for (int failedStarts = 0; g_running.load() && failedStarts < 3;) {
            failedStarts = droppedTransactionRound(sim, session, fabric, round++) ? 0 : failedStarts + 1;
            pause(0, 100);
        }
    }
}

// Faults on fabric 2's proxy, one armed at a time for the next request of a
// procedure the zoning transactions send.
void transactionFaults() {
    fsim::FabricSim sim;
    static char const* const actions[] = {"lose", "late 3500", "garble", "drop", "bounce 400"};
    static int const procs[] = {23, 30, 24, 25, 37, 27, 12, 3};
    int const kinds = g_switchesGoDown ? 5 : 4;  // bounce: a switch that goes down
    int round = 0;
    while (g_running.load()) {
        sim.command("clear " + g_proxies[2]);
        sim.command(std::string("fault ") + g_proxies[2] + " " + actions[round % kinds] + " proc " +
                    std::to_string(procs[(round / 5 + round) % 8]) + " times 1");
        pause(300, 1500);
        ++round;
    }
    sim.command("clear " + g_proxies[2]);
}

// The end: the session of the dropping transactions (or, when a restart
// closed it, a new one) lists exactly the switch's defined database.
void droppedTransactionsCheck() {
    fsim::FabricSim sim;
    sim.command("clear " + g_proxies[2]);
    sim.command("up " + g_proxies[2]);
    bool open = true;
    if (!eventually([&] {
            switchZoning(sim, g_proxies[2], &open);
            return !open;
        }, 30))
        return fail("fabric 2 kept a zoning transaction open at the end");
    OID_t session{}, fabric{};
    {
        std::lock_guard<std::mutex> hold(g_txnLock);
        session = g_txnSession;
        fabric = g_txnFabric;
    }
    std::map<std::string, size_t> listed;
    int rc = -1;
    bool own = false;
    eventually([&] {
        rc = session.sessionId == 0 ? -1 : sessionZoning(session, fabric, listed);
        if (rc != 0 && !own) {
            // A restart closed it: a session of the fabric as it is now.
            OID_t s{}, f{};
            int opened = OrvAPI_EstablishFabricSessionEx(g_proxies[2].c_str(), "admin", "password", &s, &f);
            if (opened == 0 || opened == 500) {
                session = s;
                fabric = f;
                own = true;
            }
        }
        return rc == 0;
    }, 30);
    if (rc != 0) fail("the dropping transactions' session cannot list its zoning: " + std::to_string(rc));
    else if (listed != switchZoning(sim, g_proxies[2]))
        fail("the dropping transactions' session lists zoning the switch does not hold");
    if (own) OrvAPI_CloseSession(&session);
}

void finalCheck() {
    int rc = OrvAPI_InitializeOrvaneAPI(nullptr);
    if (rc != 0 && rc != -99) return fail("the library did not start again: " + std::to_string(rc));
    OID_t session{}, fabric{};
    rc = OrvAPI_EstablishFabricSessionEx(g_proxies[0].c_str(), "admin", "password", &session, &fabric);
    if (rc != 0 && rc != 500) return fail("no session after the restarts: " + std::to_string(rc));
    rc = notificationOn(session, fabric);
    if (rc != 0) fail("notification after the restarts: " + std::to_string(rc));
    // The caches register with the manager of this start (one listener for
    // each of their types, beside those of zoning and port diagnostics) and
    // hear its events.
    {
        ApiCallGuard guard;
        EventManager* events = EventManager::instance();
        if (!guard.admitted() || events == nullptr) return fail("no event manager after the restarts");
        FICONManager::instance();
        FDMIManager::instance();
        size_t listeners = events->rawCallbackCount();
        if (listeners != 2 + 5 + 2)
            fail("raw listeners of this start: " + std::to_string(listeners) + " of 9 (a cache registered with an old manager)");
        events->registerRawEventCallback(196, &heard196);
        events->registerRawEventCallback(195, &heard195);
    }
    {
        std::lock_guard<std::mutex> hold(g_clientLock);
        g_removed = false;
        RegisterForEventsCallback(&onEvent);
    }
    long long heard = g_heard.load();
    fsim::FabricSim sim;
    EventReceiverCounts before = eventReceiverCounts();
    std::string sent =
        sim.command("event " + g_proxies[0] + " hex " + arptest::hex(eventLine(0, 196) + eventLine(0, 195) + eventLine(0, 65)));
    // Where the events went when they did not arrive: the switch's answer
    // (its sending), its registrations and the receiver's counts.
    auto lost = [&](std::string const& what) {
        EventReceiverCounts now = eventReceiverCounts();
        std::string registrations;
        for (auto const& line : sim.show(g_proxies[0]))
            if (line.compare(0, 14, "event-receiver") == 0) registrations += " [" + line + "]";
        API_socketAddrType address{};
        getEventServerAddr(&address);
        fail(what + " (the switch: " + sent + "; its registrations:" + registrations + "; the receiver listens on port " +
             std::to_string(address.port) + ", since the check accepted " + std::to_string(now.accepted - before.accepted) +
             ", strangers " + std::to_string(now.strangers - before.strangers) + ", delivered " +
             std::to_string(now.delivered - before.delivered) + ")");
    };
    if (!eventually([] { return g_raw196.load() > 0 && g_raw195.load() > 0; }, 20))
        lost("the raw listeners heard no event after the restarts");
    if (!eventually([&] { return g_heard.load() > heard; }, 20)) lost("the callback heard no event after the restarts");
    EventMessage_t** list = nullptr;
    rc = GetEvents(0, 4294967295u, 100, &list);
    if (rc != 0 || list == nullptr || list[0] == nullptr) fail("GetEvents found no event after the restarts");
    if (list != nullptr) {
        for (EventMessage_t** p = list; *p != nullptr; ++p) orvFreeObject(*p);
        orvFreeObject(list);
    }
    {
        std::lock_guard<std::mutex> hold(g_clientLock);
        UnRegisterForEvents();
        g_removed = true;
    }
    OrvAPI_CloseSession(&session);
    OrvAPI_ShutdownOrvaneAPI();
}

}  // namespace

int main(int argc, char** argv) {
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--switches-stay-up") == 0)
            g_switchesGoDown = false;
        else
            seconds = std::atoi(argv[i]);
    }
    if (char const* env = std::getenv("ORV_TORTURE_SECONDS")) seconds = std::atoi(env);
    if (seconds <= 0) seconds = 60;

    fsim::FabricSim sim;
    if (!sim.ok()) {
        std::fprintf(stderr, "torture: no simulator: %s\n", sim.error().c_str());
        return 1;
    }
    fsim::Loaded fab = sim.loadText(scenario());
    if (!fab.ok()) {
        std::fprintf(stderr, "torture: the scenario did not load: %s\n", sim.error().c_str());
        return 1;
    }
    for (int f = 0; f < kFabrics; ++f) {
        g_proxies[f] = fab.address(static_cast<size_t>(2 * f));
        g_second[f] = fab.address(static_cast<size_t>(2 * f + 1));
    }
    g_threadsProxy = fab.address(static_cast<size_t>(2 * kFabrics));
    g_threadsSecond = fab.address(static_cast<size_t>(2 * kFabrics + 1));
    g_lateProxy = fab.address(static_cast<size_t>(2 * kFabrics + 2));
    // Short waits, so that a switch that went down costs seconds, not minutes.
    RPCConnectionSettings::setCallTimeoutMs(3000);
    RPCConnectionSettings::setRetryCount(1);
    RPCConnectionSettings::setRetryWait(1);
    EventSettings::addressRequests.set(5);
    EventSettings::addressWaitMillis.set(200);
    EventSettings::socketClientTimeout.set(5);
    EventSettings::pendingEventLimit.set(500);
    // The heartbeats (every 300 ms) are counted in periods of 500 ms: the
    // late proxy, which sends none, reports heart failure within seconds.
    EventSettings::heartbeatPeriodMillis.set(500);
    InitializationMgr::setShutdownPollMillis(5);
    ShutdownLock::setShutdownWaitSeconds(110);
    if (OrvAPI_InitializeOrvaneAPI(nullptr) != 0) {
        std::fprintf(stderr, "torture: the library did not start\n");
        return 1;
    }
    std::printf("torture: %d s, %d fabrics\n", seconds, kFabrics);
    std::fflush(stdout);

    SocketClient fast(0), slow(200);
    std::vector<std::thread> threads;
    threads.emplace_back(watchdog);
    for (int f = 0; f < kFabrics; ++f) threads.emplace_back(sessions, f);
    threads.emplace_back(sessions, 0);  // two threads on one fabric
    threads.emplace_back(zoning, 1);
    threads.emplace_back(zoneAborts);
    threads.emplace_back(droppedTransactions);
    threads.emplace_back(transactionFaults);
    threads.emplace_back(clients, std::ref(fast), std::ref(slow));
    threads.emplace_back(switches);
    threads.emplace_back(eventFlow);
    threads.emplace_back(restarts);
    threads.emplace_back(sharedSynchroniser);
    for (int kind = 0; kind < 4; ++kind) threads.emplace_back(sharedLister, kind);
    threads.emplace_back(portChanger);
    threads.emplace_back(lateProxy);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    g_running = false;
    for (size_t i = 1; i < threads.size(); ++i) threads[i].join();
    droppedTransactionsCheck();
    finalCheck();
    g_watching = false;
    threads[0].join();

    if (g_lateCalls.load() != 0) fail(std::to_string(g_lateCalls.load()) + " calls reached a callback after its removal returned");
    std::printf("torture: %lld calls, %d restarts, %lld events heard by the callback, %lld zones made, %lld listings "
                "of the shared session, %d failures\n",
                g_calls.load(), g_restarts.load(), g_heard.load(), g_zonesMade.load(), g_listings.load(),
                g_failures.load());
    std::printf("torture: %lld zoning transactions with faults, %lld committed, %lld lost or abandoned\n",
                g_txnRounds.load(), g_txnCommitted.load(), g_txnLost.load());
    std::printf("torture: %lld self downloads started, %lld closes refused while one ran\n", g_selfDownloads.load(),
                g_closesRefused.load());
    return g_failures.load() == 0 ? 0 : 1;
}
