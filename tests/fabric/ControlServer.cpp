/*
 * Serves the control socket: the accept thread gives each connection a detached thread and an
 * owner number, and serve() passes its lines to execute(), which works on the shared Sim and
 * returns the reply lines that serve() frames and sends. Commands with a body read it through the
 * same line reader. When a connection ends, its thread unloads what that owner loaded before
 * counting itself out. mu_ guards the descriptor list, the active count and the last close time,
 * while simulator state has its own lock, sim_.mu. stop() ends the accept thread first, then the
 * connections.
 */
#include "ControlServer.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "SimExtensions.h"
#include "Sockets.h"

namespace fabricsim {

namespace {

constexpr size_t kMaxLine = 1 << 20;
constexpr int kMaxLoadLines = 100000;

// Splits at any whitespace. A blank line gives an empty vector, which serve() checks before it
// uses the first word.
std::vector<std::string> words(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> w;
    std::string t;
    while (in >> t) w.push_back(t);
    return w;
}

std::string err(const std::string& m) { return "err " + m; }

// Reads lines from a socket.
class LineReader {
public:
    explicit LineReader(int fd) : fd_(fd) {}
    // Bytes received beyond the newline stay in buf_ for the next call. A "load" command and its
    // scenario lines often arrive in one recv, so both must be read through the same LineReader or
    // lines would be lost.
    bool next(std::string& line) {
        for (;;) {
            size_t nl = buf_.find('\n');
            if (nl != std::string::npos) {
                line = buf_.substr(0, nl);
                if (!line.empty() && line.back() == '\r') line.pop_back();
                buf_.erase(0, nl + 1);
                return true;
            }
            // Checked only while no newline is buffered, so it bounds how much a client can send
            // without ending a line. The connection is then given up.
            if (buf_.size() > kMaxLine) return false;
            char chunk[4096];
            ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            // End of stream or a socket error. An unfinished last line is dropped, not returned.
            if (n <= 0) return false;
            buf_.append(chunk, static_cast<size_t>(n));
        }
    }

private:
    int fd_;
    std::string buf_;
};

}  // namespace

bool ControlServer::start(const std::string& path, std::string& error) {
    sockaddr_un a{};
    // The path needs room for its terminating zero. As the struct is zeroed and the copy below
    // leaves the last byte alone, the name stays terminated.
    if (path.size() >= sizeof a.sun_path) {
        error = "control socket path too long: " + path;
        return false;
    }
    listenFd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0) {
        error = std::string("socket: ") + std::strerror(errno);
        return false;
    }
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    // A socket file left by an earlier run would make bind fail with "address in use".
    unlink(path.c_str());
    if (bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(listenFd_, 128) != 0) {
        // The message is built before close(), which could overwrite errno.
        error = "cannot listen on " + path + ": " + std::strerror(errno);
        close(listenFd_);
        listenFd_ = -1;
        return false;
    }
    // Set only once listening works, so stop() does not unlink a path this server failed to bind.
    path_ = path;
    acceptThread_ = std::thread([this] { acceptLoop(); });
    return true;
}

void ControlServer::stop() {
    // Only the first call does the work. The destructor calls stop() again after an explicit stop
    // and returns here.
    if (stopping_.exchange(true)) return;
    // The listening socket is shut down first but closed only after the accept thread has joined,
    // so its number cannot be reused while the loop still holds it.
    if (listenFd_ >= 0) shutdown(listenFd_, SHUT_RDWR);
    if (acceptThread_.joinable()) acceptThread_.join();
    if (listenFd_ >= 0) close(listenFd_);
    listenFd_ = -1;
    if (!path_.empty()) unlink(path_.c_str());
    std::unique_lock<std::mutex> lk(mu_);
    // Shutting down makes a blocked recv return, which ends that connection's serve(). Closing is
    // left to the connection's thread, which does it under mu_, so the descriptors in the list are
    // still open here.
    for (int fd : fds_) shutdown(fd, SHUT_RDWR);
    // The wait releases mu_, which the connection threads need to count themselves out. It gives
    // up after ten seconds.
    idle_.wait_for(lk, std::chrono::seconds(10), [this] { return active_ == 0; });
}

// Before the first connection the time counts from construction, as lastClose_ is initialised
// then. The steady clock keeps wall clock changes out of the result.
long ControlServer::idleSeconds() {
    std::lock_guard<std::mutex> g(mu_);
    if (active_ > 0) return 0;
    return static_cast<long>(
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - lastClose_).count());
}

void ControlServer::acceptLoop() {
    for (;;) {
        int fd = acceptNext(listenFd_, stopping_);
        if (fd < 0) break;
        // Held until the iteration ends, so the connection is counted and listed before its thread
        // can take mu_ to remove it.
        std::lock_guard<std::mutex> g(mu_);
        ++active_;
        fds_.push_back(fd);
        // Numbers start at 1. Owner 0 is what "load ... keep" passes, so no connection's
        // unloadOwner() call names it.
        int owner = nextOwner_++;
        std::thread([this, fd, owner] {
            serve(fd, owner);
            // Unloading and the hooks run before active_ drops, so stop() waits for them too, and
            // without mu_ held, so other connections can still come and go.
            sim_.unloadOwner(owner);
            for (auto& hook : scenarioHooks()) hook(sim_);
            std::lock_guard<std::mutex> g2(mu_);
            // The descriptor leaves the list before it is closed, under one lock. Otherwise stop()
            // could shut down an unrelated descriptor that had been given the same number.
            fds_.erase(std::remove(fds_.begin(), fds_.end(), fd), fds_.end());
            close(fd);
            lastClose_ = std::chrono::steady_clock::now();
            if (--active_ == 0) idle_.notify_all();
        }).detach();
    }
}

void ControlServer::serve(int fd, int owner) {
    LineReader reader(fd);
    std::string line;
    // Gives execute() the same reader, so a command that reads a body continues right after its
    // own line.
    auto in = [&reader](std::string& l) { return reader.next(l); };
    while (!stopping_ && reader.next(line)) {
        if (words(line).empty()) continue;
        std::vector<std::string> reply = execute(line, owner, in);
        if (reply.empty()) reply.push_back("err no answer");
        // A reply of several lines has its first line replaced by the payload count: "ok" plus
        // three journal lines goes out as "ok* 3" and the three lines. A single line, such as an
        // error or an empty journal's "ok", is sent as it is.
        if (reply.size() > 1) reply[0] = "ok* " + std::to_string(reply.size() - 1);
        std::string out;
        for (const auto& r : reply) out += r + "\n";
        if (!sendAll(fd, out)) break;
        // The answer goes out before the callback runs, so the client gets its "ok" before
        // shutdown begins.
        if (words(line)[0] == "shutdown") {
            if (onShutdown_) onShutdown_();
            break;
        }
    }
}

std::vector<std::string> ControlServer::execute(const std::string& line, int owner,
                                                const std::function<bool(std::string&)>& in) {
    // Commands are tried in turn and the extensions' table comes last, so a built-in name wins
    // over an extension of the same name. v is a scratch value that parseInt fills for whichever
    // command runs.
    std::vector<std::string> w = words(line);
    if (w.empty()) return {err("empty command")};
    const std::string& cmd = w[0];
    long long v = 0;

    if (cmd == "ping") return {"ok fabricsim " + std::to_string(rpcPort_)};
    // Only the answer is made here. serve() triggers the actual shutdown, so a direct call to
    // execute() does not.
    if (cmd == "shutdown") return {"ok"};

    if (cmd == "load" || cmd == "loadfile") {
        // load <n> [block <b>] [keep]  (then n lines)  |  loadfile <path> [block <b>] [keep]
        if (w.size() < 2) return {err("usage: load <lines> [block <b>] [keep] | loadfile <path> [block <b>] [keep]")};
        std::string text;
        if (cmd == "load") {
            if (!parseInt(w[1], 0, kMaxLoadLines, v)) return {err("bad line count")};
            // The body is read before the options are checked, so a bad option still leaves the
            // connection at the start of the next command. Blank lines count towards the total.
            for (long long i = 0; i < v; ++i) {
                std::string l;
                if (!in(l)) return {err("scenario text ended early")};
                text += l + "\n";
            }
        } else {
            std::ifstream f(w[1]);
            if (!f) return {err("cannot read " + w[1])};
            std::stringstream ss;
            ss << f.rdbuf();
            text = ss.str();
        }
        // Stays 0 when no block is named, as an explicit one must be 1 to 254.
        int block = 0;
        bool keep = false;
        for (size_t i = 2; i < w.size(); ++i) {
            if (w[i] == "keep") {
                keep = true;
            } else if (w[i] == "block" && i + 1 < w.size() && parseInt(w[i + 1], 1, 254, v)) {
                block = static_cast<int>(v);
                ++i;
            } else {
                return {err("unknown load option '" + w[i] + "'")};
            }
        }
        int got = 0;
        std::vector<std::string> addrs;
        std::string e;
        // With "keep" the owner is 0 instead of this connection's number, so the unloading at its
        // close does not ask for this scenario.
        if (!sim_.load(text, block, keep ? 0 : owner, got, addrs, e)) return {err(e)};
        // The hooks run after each successful load or unload, with sim_.mu not held by this
        // function.
        for (auto& hook : scenarioHooks()) hook(sim_);
        std::string r = "ok " + std::to_string(got);
        for (const auto& a : addrs) r += " " + a;
        return {r};
    }
    if (cmd == "unload") {
        std::string e;
        if (w.size() != 2 || !parseInt(w[1], 1, 254, v)) return {err("usage: unload <block>")};
        if (!sim_.unload(static_cast<int>(v), e)) return {err(e)};
        for (auto& hook : scenarioHooks()) hook(sim_);
        return {"ok"};
    }
    if (cmd == "addr-add" || cmd == "addr-del") {
        if (w.size() != 2) return {err("usage: " + cmd + " <address>")};
        std::string e;
        bool ok = cmd == "addr-add" ? sim_.addExtraAddress(w[1], owner, e) : sim_.removeExtraAddress(w[1], e);
        return {ok ? "ok" : err(e)};
    }
    if (cmd == "status") {
        // status <target> <proc> <value> [times <k>]
        long long proc = 0, times = -1;
        if (w.size() < 4 || !parseInt(w[2], 1, 1000, proc) || !parseInt(w[3], INT32_MIN, INT32_MAX, v))
            return {err("usage: status <target> <proc> <value> [times <k>]")};
        // Exactly four or six words are accepted. Without "times" the count stays -1, a value that
        // cannot be given explicitly here.
        if (w.size() == 6 && w[4] == "times") {
            if (!parseInt(w[5], 1, 1000000, times)) return {err("bad times")};
        } else if (w.size() != 4) {
            return {err("usage: status <target> <proc> <value> [times <k>]")};
        }
        // The override is stored by procedure number, so a second "status" for the same procedure
        // replaces the first.
        StatusOverride o{static_cast<int32_t>(v), static_cast<int>(times)};
        return {sim_.changeSelected(w[1], Sim::NeedMatch,
                                    [&](const std::shared_ptr<SwitchState>& st) { st->overrides[static_cast<uint32_t>(proc)] = o; })};
    }
    if (cmd == "fault") {
        // fault <target> drop|garble|unavail|lose|silent|delay <ms>|late <ms>|bounce <ms>|cut <bytes>
        //       [after <n>] [proc <p>] [cmd <c>] [times <k>]
        static const char kUsage[] =
            "usage: fault <target> drop|garble|unavail|lose|silent|delay <ms>|late <ms>|bounce <ms>|cut <bytes> [after <n>] "
            "[proc <p>] "
            "[cmd <c>] [times <k>]";
        if (w.size() < 3) return {err(kUsage)};
        Fault f;
        size_t i = 3;
        static const std::map<std::string, Fault::Action> kPlain = {
            {"drop", Fault::Drop}, {"garble", Fault::Garble}, {"unavail", Fault::Unavail}, {"lose", Fault::Lose},
            {"silent", Fault::Silent}};
        // These actions take a number, stored in delayMs whichever it is: for "cut" it is a byte
        // count, not milliseconds.
        static const std::map<std::string, Fault::Action> kTimed = {
            {"delay", Fault::Delay}, {"late", Fault::Late}, {"bounce", Fault::Bounce}, {"cut", Fault::Cut}};
        if (kPlain.count(w[2])) {
            f.action = kPlain.at(w[2]);
        } else if (kTimed.count(w[2])) {
            if (w.size() < 4 || !parseInt(w[3], 0, 600000, v)) return {err(kUsage)};
            f.action = kTimed.at(w[2]);
            f.delayMs = static_cast<int>(v);
            i = 4;
        } else {
            return {err("fault action must be drop, delay, garble, unavail, lose, silent, late, bounce or cut")};
        }
        // Options come in pairs, starting at word 3, or word 4 after a timed action. "fault X
        // delay 500 after 2" sets delayMs to 500, starts at i = 4 and sets after to 2.
        for (; i < w.size(); i += 2) {
            if (i + 1 >= w.size()) return {err("option without value: " + w[i])};
            if (w[i] == "after" && parseInt(w[i + 1], 0, 1000000, v)) f.after = static_cast<int>(v);
            else if (w[i] == "proc" && parseInt(w[i + 1], 0, 1000, v)) f.proc = static_cast<uint32_t>(v);
            else if (w[i] == "cmd" && parseInt(w[i + 1], INT32_MIN, INT32_MAX, v)) {
                f.hasCmd = true;
                f.cmd = static_cast<int32_t>(v);
            }
            else if (w[i] == "times" && parseInt(w[i + 1], -1, 1000000, v) && v != 0) f.remaining = static_cast<int>(v);
            else return {err("bad fault option '" + w[i] + " " + w[i + 1] + "'")};
        }
        // Each selected switch gets its own copy, added behind the faults already set. Unlike a
        // status override, a new fault does not replace an earlier one.
        return {sim_.changeSelected(w[1], Sim::NeedMatch, [&](const std::shared_ptr<SwitchState>& st) { st->faults.push_back(f); })};
    }
    if (cmd == "modify") {
        // modify <address> <scenario line>: changes a loaded switch (or its fabric)
        if (w.size() < 3) return {err("usage: modify <address> <scenario line>")};
        // The scenario line is cut from the raw text after the address, so splitScenarioWords does
        // its own splitting instead of getting words already split at whitespace.
        size_t at = line.find(w[1]);
        std::vector<std::string> sw;
        std::string e;
        if (!splitScenarioWords(line.substr(at + w[1].size()), sw, e)) return {err(e)};
        // One lock spans the lookup and the change, so the switch cannot be unloaded or read
        // half-way through the change by others that take this lock.
        std::lock_guard<std::mutex> g(sim_.mu);
        auto st = sim_.findLocked(w[1]);
        if (!st) return {err("no switch at " + w[1])};
        if (!applyScenarioLine(sw, *st->fabric, st->sw.get(), e)) return {err(e)};
        return {"ok"};
    }
    if (cmd == "down" || cmd == "up") {
        // down <target>: the switches close their connections and take no new ones
        if (w.size() != 2) return {err("usage: " + cmd + " <target>")};
        return {sim_.changeSelected(w[1], Sim::NeedMatch, [&](const std::shared_ptr<SwitchState>& st) {
            // The flag is set before the connections are shut down. They are not closed here and
            // stay listed in st->connections. "up" clears downUntil as well as the flag.
            st->down = cmd == "down";
            if (!st->down) st->downUntil = {};
            if (st->down)
                for (int fd : st->connections) shutdown(fd, SHUT_RDWR);
        })};
    }
    if (cmd == "clear") {
        if (w.size() != 2) return {err("usage: clear <target>")};
        // Removes overrides and faults only. A switch that was taken down stays down, and its
        // journal is kept.
        return {sim_.changeSelected(w[1], Sim::AnyCount, [](const std::shared_ptr<SwitchState>& st) {
            st->overrides.clear();
            st->faults.clear();
        })};
    }
    if (cmd == "journal") {
        unsigned long long since = 0;
        if (w.size() == 4 && w[2] == "since" && parseInt(w[3], 0, INT64_MAX, v)) since = static_cast<unsigned long long>(v);
        else if (w.size() != 2) return {err("usage: journal <target> [since <seq>]")};
        auto entries = sim_.journalFor(w[1], since);
        // The leading "ok" is a placeholder that serve() replaces with the line count when there
        // are entries.
        std::vector<std::string> r{"ok"};
        for (const auto& e : entries) r.push_back(e.line);
        return r;
    }
    if (cmd == "held" || cmd == "release") {
        // held <target>: the calls the target's switches answer late right now;
        // release <target>: those answers are sent at once (the delay fault or
        // the ms-delay stays set for later calls)
        if (w.size() != 2) return {err("usage: " + cmd + " <target>")};
        std::lock_guard<std::mutex> g(sim_.mu);
        auto selected = sim_.selectLocked(w[1]);
        if (selected.empty()) return {err("no switch at " + w[1])};
        int held = 0;
        for (const auto& st : selected) {
            // The count is taken in the same locked pass that raises the release counters. For
            // "release" it tells how many answers were waiting then, not how many have since been
            // sent.
            held += st->held.load();
            if (cmd == "release") ++st->releases;
        }
        return {"ok " + std::to_string(held)};
    }
    if (cmd == "journal-clear") {
        if (w.size() != 2) return {err("usage: journal-clear <target>")};
        sim_.clearJournal(w[1]);
        return {"ok"};
    }
    if (cmd == "show") {
        if (w.size() != 2) return {err("usage: show <address>")};
        // Held until the reply is complete, so the lines describe one moment and the references s
        // and f stay valid.
        std::lock_guard<std::mutex> g(sim_.mu);
        auto st = sim_.findLocked(w[1]);
        if (!st) return {err("no switch at " + w[1])};
        const Switch& s = *st->sw;
        const Fabric& f = *st->fabric;
        std::vector<std::string> body;
        body.push_back("switch " + s.address + " " + s.wwn.text() + " block=" + std::to_string(st->block));
        body.push_back("fabric " + f.wwn.text() + " switches=" + std::to_string(f.switches.size()));
        body.push_back("domain " + std::to_string(s.domain));
        body.push_back("name " + s.name);
        body.push_back("firmware " + s.firmware);
        body.push_back("ports " + std::to_string(s.ports.size()) + " devices " + std::to_string(s.devices.size()));
        body.push_back("logins " + std::to_string(st->grants.size()) + " connections " +
                       std::to_string(st->connections.size()));
        if (st->isDown()) body.push_back("down");
        for (const auto& p : s.ports) {
            std::string l = "port " + std::to_string(p.index) + " " + p.wwn.text();
            for (const auto& kv : p.props) l += " " + kv.first + "=" + kv.second;
            body.push_back(l);
        }
        for (const auto& d : s.devices) {
            std::string l = "device " + std::to_string(d.port) + " " + d.portWwn.text() + " " + d.nodeWwn.text();
            for (const auto& kv : d.props) l += " " + kv.first + "=" + kv.second;
            body.push_back(l);
        }
        for (const auto& x : s.extraLines) {  // lines of the extensions' keywords (monitors, adapters ...)
            std::string l;
            for (const auto& word : x) l += (l.empty() ? "" : " ") + word;
            body.push_back(l);
        }
        auto dotted = [](uint32_t a) {
            return std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
                   std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255);
        };
        for (const auto& r : st->eventReceivers)
            body.push_back("event-receiver " + dotted(r.address) + ":" + std::to_string(r.port) + " heartbeat " +
                           std::to_string(r.heartbeat));
        // Port 0 means that no receiver is set, the same test the "arp" command uses for
        // "announced".
        if (st->arrReceiver.port)
            body.push_back("arr-receiver " + dotted(st->arrReceiver.address) + ":" +
                           std::to_string(st->arrReceiver.port));
        // Writes one line per object, its kind and name followed by its members: "zone z1 m1 m2".
        auto zl = [&](const char* kind, const std::vector<ZoneObject>& list) {
            for (const auto& o : list) {
                std::string l = std::string(kind) + " " + o.name;
                for (const auto& m : o.members) l += " " + m;
                body.push_back(l);
            }
        };
        zl("zone", f.zonedb.zones);
        zl("alias", f.zonedb.aliases);
        zl("cfg", f.zonedb.cfgs);
        zl("qloop", f.zonedb.qloops);
        zl("fazone", f.zonedb.fazones);
        if (!f.zonedb.effective.empty()) body.push_back("effective " + f.zonedb.effective);
        if (f.zoneTx.open) body.push_back("zone-transaction " + f.zoneTx.owner);
        // Extensions append their own lines here while sim_.mu is held. They must not lock it
        // again, as a std::mutex is not recursive.
        for (const auto& more : showLines()) more(st, body);
        std::vector<std::string> r{"ok"};
        r.insert(r.end(), body.begin(), body.end());
        return r;
    }
    // Extension commands run without sim_.mu held and take it themselves, as arpCommand does. They
    // also get the owner number and the line source, so they can read a body as "load" does.
    auto ext = controlCommands().find(cmd);
    if (ext != controlCommands().end()) return ext->second(sim_, w, owner, in);
    return {err("unknown command '" + cmd + "'")};
}

}  // namespace fabricsim
