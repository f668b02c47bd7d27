// The event sender of the simulated switches: on a control command a switch
// connects to the event receiver the library registered with it (procedure
// 120) and sends event lines, the way a switch does, or misbehaves.
//
//   event <switch> [from <address>] [to <address>:<port>] [mode whole|split|bytes|stall]
//         [conns <n>] [repeat <k>] [gap <ms>] [hold <ms>] [async] hex <bytes as hex>
//
//   from    the address the connections come from (default: the switch's own;
//           any local address, e.g. 127.0.0.1 for a stranger)
//   to      another receiver than the one registered last
//   mode    whole: each payload in one send; split: in two sends 100 ms apart;
//           bytes: one byte per send; stall: only the first half, then the
//           connection stays open without the rest
//   conns   connections opened (all before anything is sent), each sending
//   repeat  the payload this many times per connection, gap ms apart
//   hold    after sending, the connections stay open this long; then the
//           answer counts those the receiver has closed
//   async   answers "ok started" at once and sends in the background until
//           done or "event-stop <switch>"
// Answers "ok sent=<payloads sent> closed=<connections closed by the receiver>".
// Senders of different switches never disturb each other: tests running in
// parallel stop only their own.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sim.h"
#include "SimExtensions.h"
#include "Sockets.h"

namespace fabricsim {

namespace {

// Per switch address: the stop generation and the background senders running.
struct Senders {
    unsigned generation = 0;
    int running = 0;
};
std::mutex g_sendersLock;
std::map<std::string, Senders> g_senders;
const auto kLongest = std::chrono::seconds(60);  // a sender never runs longer

unsigned generationOf(const std::string& sw) {
    std::lock_guard<std::mutex> g(g_sendersLock);
    return g_senders[sw].generation;
}

struct Plan {
    std::string sw;  // the sending switch
    std::string from, host;
    uint16_t port = 0;
    std::string mode = "whole";
    long conns = 1, repeat = 1, gapMs = 0, holdMs = 0;
    bool async = false;
    std::string payload;
};

bool number(const std::string& s, long lo, long hi, long& out) {
    char* end = nullptr;
    long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end != '\0' || v < lo || v > hi) return false;
    out = v;
    return true;
}

bool unhex(const std::string& h, std::string& out) {
    if (h.size() % 2 != 0) return false;
    out.clear();
    for (size_t i = 0; i < h.size(); i += 2) {
        long v = 0;
        if (!number("0x" + h.substr(i, 2), 0, 255, v)) return false;
        out.push_back(static_cast<char>(v));
    }
    return true;
}

std::string dotted(uint32_t a) {
    return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." + std::to_string((a >> 8) & 255) +
           "." + std::to_string(a & 255);
}

int connectFrom(const Plan& p) { return fabricsim::connectFrom(p.from, p.host, p.port); }

bool sendBytes(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t k = ::send(fd, p, n, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) return false;
        p += k;
        n -= static_cast<size_t>(k);
    }
    return true;
}

// A background sender stops when its switch's senders are stopped; every
// sender after the longest run.
bool stopped(const Plan& p, unsigned generation, std::chrono::steady_clock::time_point start) {
    if (std::chrono::steady_clock::now() - start > kLongest) return true;
    return p.async && generationOf(p.sw) != generation;
}

void pause(long ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

bool sendOne(int fd, const Plan& p) {
    const std::string& s = p.payload;
    if (p.mode == "split") {
        size_t half = s.size() / 2;
        if (!sendBytes(fd, s.data(), half)) return false;
        pause(100);
        return sendBytes(fd, s.data() + half, s.size() - half);
    }
    if (p.mode == "bytes") {
        for (char c : s) {
            if (!sendBytes(fd, &c, 1)) return false;
            pause(1);
        }
        return true;
    }
    if (p.mode == "stall") return sendBytes(fd, s.data(), s.size() / 2);
    return sendBytes(fd, s.data(), s.size());
}

// True when the receiver has closed the connection.
bool closedByPeer(int fd) {
    pollfd q{fd, POLLIN, 0};
    if (::poll(&q, 1, 0) <= 0) return false;
    char c;
    ssize_t k = ::recv(fd, &c, 1, MSG_DONTWAIT | MSG_PEEK);
    return k == 0 || (k < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

std::string run(const Plan& p, unsigned generation) {
    auto start = std::chrono::steady_clock::now();
    std::vector<int> fds;
    for (long i = 0; i < p.conns; ++i) {
        int fd = connectFrom(p);
        if (fd >= 0) fds.push_back(fd);
    }
    long sent = 0;
    std::vector<bool> broken(fds.size(), false);
    for (long r = 0; r < p.repeat && !stopped(p, generation, start); ++r) {
        for (size_t i = 0; i < fds.size(); ++i) {
            if (broken[i]) continue;
            if (sendOne(fds[i], p)) ++sent;
            else broken[i] = true;
        }
        if (p.gapMs > 0) pause(p.gapMs);
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(p.holdMs);
    while (std::chrono::steady_clock::now() < until && !stopped(p, generation, start)) pause(10);
    long closed = 0;
    for (size_t i = 0; i < fds.size(); ++i) {
        if (broken[i] || closedByPeer(fds[i])) ++closed;
        ::close(fds[i]);
    }
    closed += p.conns - static_cast<long>(fds.size());  // connections that could not even be made
    return "ok sent=" + std::to_string(sent) + " closed=" + std::to_string(closed);
}

ControlReply eventCommand(Sim& sim, const std::vector<std::string>& w, int, const std::function<bool(std::string&)>&) {
    const char* usage =
        "err usage: event <switch> [from <address>] [to <address>:<port>] [mode whole|split|bytes|stall] "
        "[conns <n>] [repeat <k>] [gap <ms>] [hold <ms>] [async] hex <bytes>";
    if (w.size() < 4) return {usage};
    Plan p;
    p.sw = w[1];
    bool haveTo = false, havePayload = false;
    for (size_t i = 2; i < w.size(); ++i) {
        const std::string& k = w[i];
        bool more = i + 1 < w.size();
        if (k == "async") {
            p.async = true;
        } else if (k == "from" && more) {
            p.from = w[++i];
        } else if (k == "to" && more) {
            std::string t = w[++i];
            size_t colon = t.rfind(':');
            long port = 0;
            if (colon == std::string::npos || !number(t.substr(colon + 1), 1, 65535, port)) return {usage};
            p.host = t.substr(0, colon);
            p.port = static_cast<uint16_t>(port);
            haveTo = true;
        } else if (k == "mode" && more) {
            p.mode = w[++i];
            if (p.mode != "whole" && p.mode != "split" && p.mode != "bytes" && p.mode != "stall") return {usage};
        } else if (k == "conns" && more && number(w[i + 1], 1, 5000, p.conns)) {
            ++i;
        } else if (k == "repeat" && more && number(w[i + 1], 1, 10000000, p.repeat)) {
            ++i;
        } else if (k == "gap" && more && number(w[i + 1], 0, 60000, p.gapMs)) {
            ++i;
        } else if (k == "hold" && more && number(w[i + 1], 0, 60000, p.holdMs)) {
            ++i;
        } else if (k == "hex" && more && unhex(w[i + 1], p.payload)) {
            havePayload = true;
            ++i;
        } else {
            return {"err bad event option '" + k + "'"};
        }
    }
    if (!havePayload) return {usage};
    {
        std::lock_guard<std::mutex> g(sim.mu);
        auto st = sim.findLocked(w[1]);
        if (!st) return {"err no switch at " + w[1]};
        if (p.from.empty()) p.from = st->sw->address;
        if (!haveTo) {
            if (st->eventReceivers.empty()) return {"err no event receiver registered with " + w[1]};
            p.host = dotted(st->eventReceivers.back().address);
            p.port = st->eventReceivers.back().port;
        }
    }
    unsigned generation = generationOf(p.sw);
    if (p.async) {
        {
            std::lock_guard<std::mutex> g(g_sendersLock);
            ++g_senders[p.sw].running;
        }
        std::thread([p, generation] {
            run(p, generation);
            std::lock_guard<std::mutex> g(g_sendersLock);
            --g_senders[p.sw].running;
        }).detach();
        return {"ok started"};
    }
    return {run(p, generation)};
}

// event-stop <switch>: ends the switch's background senders; answers once
// they have ended ("ok <still running>").
ControlReply eventStopCommand(Sim&, const std::vector<std::string>& w, int, const std::function<bool(std::string&)>&) {
    if (w.size() != 2) return {"err usage: event-stop <switch>"};
    {
        std::lock_guard<std::mutex> g(g_sendersLock);
        ++g_senders[w[1]].generation;
    }
    auto running = [&] {
        std::lock_guard<std::mutex> g(g_sendersLock);
        return g_senders[w[1]].running;
    };
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (running() > 0 && std::chrono::steady_clock::now() < until) pause(10);
    return {"ok " + std::to_string(running())};
}

CommandRegistration eventCmd("event", &eventCommand);
CommandRegistration eventStopCmd("event-stop", &eventStopCommand);

}  // namespace

}  // namespace fabricsim
