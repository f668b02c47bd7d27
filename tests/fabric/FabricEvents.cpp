// Events the simulated switches send on their own: heartbeats on a timer,
// and the fabric-change event that follows a switch joining a fabric or a
// fabric merging into another (FabricChanges.cpp).
//
//   heartbeat <switch> start [period <ms>]   the switch sends a heartbeat line
//                                            (type 129) to the event receiver
//                                            registered with it last, every
//                                            period (default 1000 ms), over one
//                                            connection from its own address
//                                            (made again when it breaks)
//   heartbeat <switch> stop                  ends them ("start" resumes)
//
// After a join or merge the first switch of the resulting fabric that has a
// receiver registered sends it event 161. Heartbeat and 161 lines carry the
// fabric's WWN as the reporting WWN and the sending switch's WWN as the
// switch of the event.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "FabricEvents.h"
#include "Sim.h"
#include "SimExtensions.h"
#include "Sockets.h"

namespace fabricsim {

namespace {

const auto kLongest = std::chrono::minutes(5);  // a heartbeat sender never runs longer

std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

std::string wwnNumbers(const Wwn& w) {
    std::string s;
    for (int i = 0; i < 8; ++i) s += ":" + std::to_string(w.b[i]);
    return s;
}

// One event line: type, two times (their difference is the event time), the
// reporting WWN, then the rest (a line always has a field after the WWN).
std::string line(int type, const Wwn& reporter, const std::string& rest) {
    return std::to_string(type) + ":0:" + std::to_string(static_cast<long>(std::time(nullptr))) + wwnNumbers(reporter) +
           ":" + rest + "\n";
}

// What a switch sends to now: its address, its last receiver, the WWNs.
struct Target {
    std::string from, host;
    uint16_t port = 0;
    Wwn fabric, sw;
};

bool targetOf(Sim& sim, const std::string& address, Target& t) {
    std::lock_guard<std::mutex> g(sim.mu);
    auto st = sim.findLocked(address);
    if (!st || st->eventReceivers.empty() || !st->fabric) return false;
    t.from = st->sw->address;
    t.host = dotted(st->eventReceivers.back().address);
    t.port = st->eventReceivers.back().port;
    t.fabric = st->fabric->wwn;
    t.sw = st->sw->wwn;
    return true;
}

// Heartbeat senders by switch address: a generation that a stop advances.
std::mutex g_lock;
std::map<std::string, unsigned> g_generation;
std::map<std::string, int> g_running;

unsigned generationOf(const std::string& sw) {
    std::lock_guard<std::mutex> g(g_lock);
    return g_generation[sw];
}

void beat(Sim* sim, std::string sw, long periodMs, unsigned generation) {
    auto start = std::chrono::steady_clock::now();
    int fd = -1;
    std::string connectedTo;
    while (generationOf(sw) == generation && std::chrono::steady_clock::now() - start < kLongest) {
        Target t;
        if (targetOf(*sim, sw, t)) {
            std::string to = t.host + ":" + std::to_string(t.port);
            if (fd >= 0 && to != connectedTo) {
                ::close(fd);
                fd = -1;
            }
            if (fd < 0) {
                fd = connectFrom(t.from, t.host, t.port);
                connectedTo = to;
            }
            if (fd >= 0 && !sendAll(fd, line(129, t.fabric, wwnNumbers(t.sw).substr(1) + ":0"))) {
                ::close(fd);
                fd = -1;
            }
        }
        for (long waited = 0; waited < periodMs && generationOf(sw) == generation; waited += 10)
            std::this_thread::sleep_for(std::chrono::milliseconds(std::min(10L, periodMs - waited)));
    }
    if (fd >= 0) ::close(fd);
    std::lock_guard<std::mutex> g(g_lock);
    --g_running[sw];
}

void stopBeats(const std::string& sw) {
    {
        std::lock_guard<std::mutex> g(g_lock);
        ++g_generation[sw];
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    for (;;) {
        {
            std::lock_guard<std::mutex> g(g_lock);
            if (g_running[sw] <= 0 || std::chrono::steady_clock::now() > until) return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

ControlReply heartbeatCommand(Sim& sim, const std::vector<std::string>& w, int,
                              const std::function<bool(std::string&)>&) {
    const char* usage = "err usage: heartbeat <switch> start [period <ms>] | heartbeat <switch> stop";
    if (w.size() < 3) return {usage};
    {
        std::lock_guard<std::mutex> g(sim.mu);
        if (!sim.findLocked(w[1])) return {"err no switch at " + w[1]};
    }
    if (w[2] == "stop" && w.size() == 3) {
        stopBeats(w[1]);
        return {"ok stopped"};
    }
    if (w[2] != "start") return {usage};
    long period = 1000;
    if (w.size() == 5 && w[3] == "period") {
        char* end = nullptr;
        period = std::strtol(w[4].c_str(), &end, 10);
        if (*end != '\0' || period < 10 || period > 600000) return {usage};
    } else if (w.size() != 3) {
        return {usage};
    }
    stopBeats(w[1]);  // one sender per switch
    unsigned generation;
    {
        std::lock_guard<std::mutex> g(g_lock);
        generation = g_generation[w[1]];
        ++g_running[w[1]];
    }
    std::thread(beat, &sim, w[1], period, generation).detach();
    return {"ok started"};
}

}  // namespace

// Event 161 from the first switch of the fabric with a receiver.
void announceFabricChange(Sim& sim, const std::shared_ptr<Fabric>& fabric) {
    std::vector<std::string> members;
    {
        std::lock_guard<std::mutex> g(sim.mu);
        for (auto& sw : fabric->switches) members.push_back(sw->address);
    }
    for (auto& m : members) {
        Target t;
        if (!targetOf(sim, m, t)) continue;
        int fd = connectFrom(t.from, t.host, t.port);
        if (fd < 0) continue;
        sendAll(fd, line(161, t.fabric, ""));
        ::close(fd);
        return;
    }
}

namespace {

CommandRegistration heartbeatCmd("heartbeat", &heartbeatCommand);

// Heartbeats of switches that are gone end with them.
ScenarioHookRegistration beatsFollowSwitches([](Sim& sim) {
    std::vector<std::string> gone;
    {
        std::lock_guard<std::mutex> g(g_lock);
        for (auto& e : g_running)
            if (e.second > 0) gone.push_back(e.first);
    }
    for (auto& sw : gone) {
        bool present;
        {
            std::lock_guard<std::mutex> g(sim.mu);
            present = static_cast<bool>(sim.findLocked(sw));
        }
        if (!present) stopBeats(sw);
    }
});

}  // namespace

}  // namespace fabricsim
