// Receiving events: a switch's event line (an RSCN, type 65) from the
// simulated fabric's event sender to a callback registered with
// RegisterForEventsCallback on an open session with the fabric's event
// notification on, beside a bare receiver that
// accepts the switch's connection and reads its lines (registered with the
// switch through procedure 120, as the library registers its own). Two
// figures: the latency of one event (the control command that makes the
// switch send it, up to the callback or the bare receiver's reading of the
// line; the same control round trip in both) and a burst of 2,000 events on
// one connection, per event (the rate is its inverse), each in wall-clock
// time and in the whole process's CPU time per event (what receiving costs
// every thread; a burst's wall-clock time is mostly the switch's sending).
// Each side has a switch of its own, so that neither receiver takes the
// other's events.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <time.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "support/BenchSupport.h"

#include "remapi.h"

namespace {

using namespace orvbench;

constexpr int kBurst = 2000;

// The decimal form of a WWN text, as event lines carry it ("16:0:0:5:...").
std::string numbers(std::string const& wwn) {
    std::string out;
    for (size_t i = 0; i + 1 < wwn.size(); i += 3) {
        if (!out.empty()) out += ":";
        out += std::to_string(std::stoi(wwn.substr(i, 2), nullptr, 16));
    }
    return out;
}

std::string hex(std::string const& text) {
    static char const digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : text) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// The RSCN line of the scenario's switch.
std::string rscnLine(Scenario const& sc) {
    return "65:0:1000:" + numbers(sc.fabricWwns[0]) + ":5:0:" + numbers(sc.switchWwns[0][0]) + "\n";
}

// What arrived: a count and a way to wait for it. The waiter is woken once,
// when the count reaches what it waits for, not at every arrival: both
// receivers then pay the same for being waited on, whether their events
// come one by one (the callback) or in runs (the bare receiver's reads).
struct Arrivals {
    std::mutex lock;
    std::condition_variable changed;
    long long count = 0;
    long long awaited = 0;  // the count the waiter waits for; 0 when none waits

    void add(long long n) {
        bool reached;
        {
            std::lock_guard<std::mutex> hold(lock);
            count += n;
            reached = awaited != 0 && count >= awaited;
        }
        if (reached) changed.notify_all();
    }
    long long now() {
        std::lock_guard<std::mutex> hold(lock);
        return count;
    }
    // False when `target` was not reached within 20 s.
    bool waitFor(long long target) {
        std::unique_lock<std::mutex> hold(lock);
        awaited = target;
        bool reached = changed.wait_for(hold, std::chrono::seconds(20), [&] { return count >= target; });
        awaited = 0;
        return reached;
    }
};

Arrivals& libArrivals() {
    static Arrivals a;
    return a;
}

void onEvent(EventMessage_t* record) {
    if (record != nullptr && record->code == 5) libArrivals().add(1);
}

// The library's side: a session on a switch of its own, the callback registered.
struct LibSide {
    Scenario sc;
    std::string send, burst;
    bool ok = false;

    static LibSide& get() {
        static LibSide* s = [] {
            auto* o = new LibSide;
            o->sc = loadFabrics(1, 1);
            OID_t session, fabric;
            int rc = OrvAPI_EstablishFabricSessionEx(o->sc.fabrics[0][0].c_str(), "admin", "password", &session,
                                                     &fabric);
            // The fabric's switch events reach callbacks once its notification is on.
            o->ok = (rc == 0 || rc == 500) &&
                    AddObjectAttributes(&fabric, VSTLATTR_FABRIC_ENABLE_EVENT, reinterpret_cast<void*>(uintptr_t{1})) == 0 &&
                    RegisterForEventsCallback(&onEvent) == 0;
            std::string h = hex(rscnLine(o->sc));
            o->send = "event " + o->sc.fabrics[0][0] + " hex " + h;
            o->burst = "event " + o->sc.fabrics[0][0] + " repeat " + std::to_string(kBurst) + " hex " + h;
            return o;
        }();
        return *s;
    }
};

// The bare receiver: a listening socket and a thread that accepts the
// switch's connections and counts the lines they carry.
struct BareSide {
    Scenario sc;
    std::string send, burst;
    Arrivals arrivals;
    int listener = -1;
    bool ok = false;

    static BareSide& get() {
        static BareSide* s = [] {
            auto* o = new BareSide;
            o->sc = loadFabrics(1, 1);
            o->ok = o->listen() && o->registerWithSwitch();
            std::string h = hex(rscnLine(o->sc));
            o->send = "event " + o->sc.fabrics[0][0] + " hex " + h;
            o->burst = "event " + o->sc.fabrics[0][0] + " repeat " + std::to_string(kBurst) + " hex " + h;
            return o;
        }();
        return *s;
    }

    uint16_t port = 0;

    bool listen() {
        listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a;
        std::memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(listener, 16) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len) != 0)
            return false;
        port = ntohs(a.sin_port);
        std::thread([this] { run(); }).detach();
        return true;
    }

    void run() {
        std::vector<pollfd> fds{{listener, POLLIN, 0}};
        char buffer[16384];
        for (;;) {
            if (poll(fds.data(), fds.size(), -1) < 0) continue;
            if (fds[0].revents & POLLIN) {
                int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (fd >= 0) fds.push_back({fd, POLLIN, 0});
            }
            for (size_t i = 1; i < fds.size();) {
                if (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) {
                    ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
                    if (n <= 0) {
                        close(fds[i].fd);
                        fds.erase(fds.begin() + static_cast<long>(i));
                        continue;
                    }
                    long long lines = 0;
                    for (ssize_t k = 0; k < n; ++k) lines += buffer[k] == '\n';
                    if (lines > 0) arrivals.add(lines);
                }
                ++i;
            }
        }
    }

    bool registerWithSwitch() {
        CLIENT* c = bareClient(sc.fabrics[0][0]);
        if (c == nullptr) return false;
        socketAddrStruct receiver;
        receiver.ip_addr = INADDR_LOOPBACK;
        receiver.port = port;
        receiver.heartbeat = 0;
        rapi_res registered;
        std::memset(&registered, 0, sizeof registered);
        bool done = revnt_svr_create_1(&receiver, &registered, c) == RPC_SUCCESS;
        if (done) xdr_free(reinterpret_cast<xdrproc_t>(xdr_rapi_res), reinterpret_cast<char*>(&registered));
        bareDestroy(c);
        return done;
    }
};

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The CPU time of the whole process (every thread: the receiver's, the
// library's delivery thread, the waiting one), in seconds.
double processCpu() {
    timespec t;
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// One benchmark body: `events` events sent by the control command `command`
// per iteration, the time until the last arrived.
template <typename Side>
Body body(Side& (*side)(), Arrivals& (*arrivals)(Side&), bool burst) {
    return [=](benchmark::State& state) {
        Side& s = side();
        if (!s.ok) {
            state.SkipWithError("the receiver did not start");
            return;
        }
        Arrivals& a = arrivals(s);
        long long events = burst ? kBurst : 1;
        std::string const& command = burst ? s.burst : s.send;
        std::vector<double> times, cpu;
        for (auto _ : state) {
            long long target = a.now() + events;
            auto start = std::chrono::steady_clock::now();
            double const cpuStart = processCpu();
            std::string answer = sim().command(command);
            if (answer.rfind("ok", 0) != 0 || !a.waitFor(target)) {
                state.SkipWithError(("events did not arrive: " + answer).c_str());
                break;
            }
            double took = seconds(start);
            cpu.push_back((processCpu() - cpuStart) / static_cast<double>(events));
            state.SetIterationTime(took);
            times.push_back(took / static_cast<double>(events));
        }
        // The table's figures: the medians over the iterations, in
        // microseconds per event: wall clock, and the process's CPU time
        // (what receiving costs, however the lines arrive batched).
        if (!times.empty()) {
            std::sort(times.begin(), times.end());
            std::sort(cpu.begin(), cpu.end());
            state.counters["us_per_op"] = times[times.size() / 2] * 1e6;
            state.counters["cpu_us_per_op"] = cpu[cpu.size() / 2] * 1e6;
        }
    };
}

LibSide& libSide() { return LibSide::get(); }
BareSide& bareSide() { return BareSide::get(); }
Arrivals& libOf(LibSide&) { return libArrivals(); }
Arrivals& bareOf(BareSide& s) { return s.arrivals; }

}  // namespace

void orvbench::registerFigures() {
    addFigure("event.latency", "an event from the switch to a registered callback", 0, true,
              body(&libSide, &libOf, false), body(&bareSide, &bareOf, false), true);
    addFigure("event.burst", "a burst of 2,000 events, per event", 0, true, body(&libSide, &libOf, true),
              body(&bareSide, &bareOf, true), true);
}
