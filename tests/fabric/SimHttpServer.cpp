/*
 * Serves small web pages on the address of each loaded switch and lets control commands change how
 * a switch answers: with a page, an error, an odd reply or nothing. One thread runs loop(), which
 * calls sync() to match the listening sockets to the switches, accepts connections and hands each
 * to a detached thread. That worker reads the request, journals it and sends what answerFor()
 * makes of the switch's facts and settings. execute() changes the same settings, and commands and
 * the scenario hook call sync() themselves rather than wait for the loop. Sim::mu guards the
 * switches, mu_ the settings and sockets; they are taken in turn, not together.
 */
#include "SimHttpServer.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>

#include "Sockets.h"

namespace fabricsim {

namespace {

constexpr size_t kMaxRequest = 64 * 1024;    // bytes of one request kept
constexpr int kRequestWaitMs = 5000;         // quiet time that ends a request
constexpr int kSilentMaxMs = 10 * 60 * 1000; // longest a silent connection is held
constexpr size_t kMaxLarge = 64u * 1024u * 1024u;
constexpr int kMaxPageLines = 100000;

// Lets the free command and hook functions below reach the running server. start() sets it last
// and stop() clears it, so null means there is none to ask.
std::atomic<SimHttpServer*> gCurrent{nullptr};
// Globals, not members: a finishing worker still notifies and unlocks these after its last use of
// the server, which may be destroyed as soon as stop() sees the count at zero.
std::mutex gWorkersMu;
std::condition_variable gWorkersIdle;

std::string err(const std::string& m) { return "err " + m; }

// There is no Content-Length, so a client finds the end of the page by the end of the connection.
const char* const kOkHead = "HTTP/1.0 200 OK\r\nServer: fabricsim\r\nContent-Type: text/html\r\n\r\n";

std::string htmlPage(const std::string& title, const std::string& bodyLines) {
    return "<HTML>\r\n<HEAD>\r\n<TITLE>" + title + "</TITLE>\r\n</HEAD>\r\n<BODY>\r\n" + bodyLines +
           "</BODY>\r\n</HTML>\r\n";
}

std::string notFound() {
    return std::string("HTTP/1.0 404 Not Found\r\nServer: fabricsim\r\nContent-Type: text/html\r\n\r\n") +
           htmlPage("404 Not Found", "Not Found\r\n");
}

struct SwitchFacts {
    std::string name, wwn, firmware;
    int32_t domain = 0;
};

// The body lines of "switch.html": one "key:value" line per fact.
std::string switchLines(const SwitchFacts& f) {
    return "swName:" + f.name + "\r\nswWwn:" + f.wwn + "\r\nswFWVersion:" + f.firmware +
           "\r\nswDomain:" + std::to_string(f.domain) + "\r\n";
}

// Digits only, so signs and blanks are refused, and at most 12 of them, which std::stoull() holds
// without overflow. Both bounds are inclusive; out keeps its value on failure.
bool toSize(const std::string& s, size_t lo, size_t hi, size_t& out) {
    if (s.empty() || s.find_first_not_of("0123456789") != std::string::npos || s.size() > 12) return false;
    unsigned long long v = std::stoull(s);
    if (v < lo || v > hi) return false;
    out = static_cast<size_t>(v);
    return true;
}

}  // namespace

std::map<std::string, HttpPageMaker>& httpPageMakers() {
    static std::map<std::string, HttpPageMaker> makers;
    return makers;
}

SimHttpServer::SimHttpServer(uint16_t port) : port_(port) {}

SimHttpServer::~SimHttpServer() { stop(); }

SimHttpServer* SimHttpServer::current() { return gCurrent.load(); }

// Keeps a journal field on one line and free of blanks: "GET /a" becomes GET\x20/a. Doubling the
// backslash keeps the text reversible. The loop variable is unsigned so that bytes above 0x7f
// print as two digits instead of a sign-extended value.
std::string SimHttpServer::escape(const std::string& bytes) {
    std::string out;
    for (unsigned char c : bytes) {
        if (c == '\\') out += "\\\\";
        else if (c == '\r') out += "\\r";
        else if (c == '\n') out += "\\n";
        else if (c >= 0x21 && c <= 0x7e) out += static_cast<char>(c);
        else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            out += hex;
        }
    }
    return out;
}

bool SimHttpServer::start(Sim& sim, std::string& error) {
    if (thread_.joinable()) return true;
    sim_ = &sim;
    stopping_ = false;
    // Port 80 needs the privilege to bind it; without it the switches have no
    // web servers. The rest of the simulator works all the same, so this is
    // only reported.
    int probe = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe >= 0) {
        int one = 1;
        setsockopt(probe, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        inet_pton(AF_INET, "127.0.0.254", &a.sin_addr);
        if (bind(probe, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 && errno == EACCES)
            std::fprintf(stderr, "fabricsim: http: cannot bind port %u: %s\n", port_, std::strerror(errno));
        close(probe);
    }
    (void)error;
    sync();
    thread_ = std::thread([this] { loop(); });
    gCurrent = this;
    return true;
}

// The order matters. The thread is joined first, so that nothing accepts or polls while the
// listeners are closed. The connections are only shut down, which wakes their workers; each worker
// closes its own socket, as closing it here could let the number be reused under it. mu_ is
// released before the wait because workers need it to sign off.
void SimHttpServer::stop() {
    if (stopping_.exchange(true)) return;
    SimHttpServer* self = this;
    gCurrent.compare_exchange_strong(self, nullptr);
    if (thread_.joinable()) thread_.join();
    std::unique_lock<std::mutex> lk(mu_);
    for (auto& l : listeners_) close(l.second);
    listeners_.clear();
    for (int fd : connections_) shutdown(fd, SHUT_RDWR);
    lk.unlock();
    std::unique_lock<std::mutex> w(gWorkersMu);
    gWorkersIdle.wait_for(w, std::chrono::seconds(10), [this] {
        std::lock_guard<std::mutex> g(mu_);
        return active_ == 0;
    });
}

// The caller holds mu_, and the reference is good only while it does. The weak owner ties the
// settings to one state object: a new switch at the same address does not match it and gets
// defaults, as does a fresh entry, whose owner is empty.
SimHttpServer::Settings& SimHttpServer::settingsLocked(const std::string& address,
                                                        const std::shared_ptr<SwitchState>& st) {
    Settings& s = settings_[address];
    if (s.owner.lock() != st) {
        s = Settings();
        s.owner = st;
    }
    return s;
}

std::set<std::string> SimHttpServer::wantedListeners() {
    std::vector<std::pair<std::string, std::shared_ptr<SwitchState>>> loaded;
    {
        std::lock_guard<std::mutex> g(sim_->mu);
        for (auto& st : sim_->selectLocked("*"))
            if (st && st->sw && !st->gone) loaded.emplace_back(st->sw->address, st);
    }
    // present also holds the switches set to refuse. Going by wanted alone would erase their
    // settings, and the next round would listen on them again.
    std::set<std::string> wanted, present;
    for (auto& l : loaded) present.insert(l.first);
    std::lock_guard<std::mutex> g(mu_);
    // Page settings go with their switch: a scenario loaded later at the same
    // address starts with its own pages.
    for (auto it = settings_.begin(); it != settings_.end();)
        it = present.count(it->first) ? std::next(it) : settings_.erase(it);
    for (auto& l : loaded)
        if (settingsLocked(l.first, l.second).mode != Mode::Refuse) wanted.insert(l.first);
    return wanted;
}

// syncMu_ makes reading the switches and applying the result one step; otherwise one thread could
// apply an older set over a newer one. Sim::mu and mu_ are locked inside, so the caller must hold
// neither.
void SimHttpServer::sync() {
    std::lock_guard<std::mutex> serial(syncMu_);
    std::set<std::string> wanted = wantedListeners();
    std::lock_guard<std::mutex> g(mu_);
    // Listeners no longer wanted stop listening at once (connects are refused
    // from now on); the serving thread closes them when it is not polling them.
    for (auto it = listeners_.begin(); it != listeners_.end();) {
        if (!wanted.count(it->first)) {
            shutdown(it->second, SHUT_RDWR);
            retired_.push_back(it->second);
            it = listeners_.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& address : wanted) {
        if (listeners_.count(address)) continue;
        // Non-blocking, so that accept4() in loop() returns at once if the client has gone since
        // poll() reported it.
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            lastError_ = std::string("socket: ") + std::strerror(errno);
            continue;
        }
        int one = 1;
        setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port_);
        inet_pton(AF_INET, address.c_str(), &a.sin_addr);
        if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || listen(fd, 128) != 0) {
            lastError_ = "cannot listen on " + address + ":" + std::to_string(port_) + ": " + std::strerror(errno);
            std::fprintf(stderr, "fabricsim: %s\n", lastError_.c_str());
            close(fd);
            continue;
        }
        listeners_[address] = fd;
    }
}

void SimHttpServer::loop() {
    while (!stopping_) {
        {
            std::lock_guard<std::mutex> g(mu_);
            // This thread is not in poll() at this point, so a closed number cannot be reused
            // under it.
            for (int fd : retired_) close(fd);
            retired_.clear();
        }
        sync();
        std::vector<pollfd> fds;
        {
            std::lock_guard<std::mutex> g(mu_);
            for (auto& l : listeners_) fds.push_back({l.second, POLLIN, 0});
        }
        if (fds.empty()) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            continue;
        }
        int rc = poll(fds.data(), fds.size(), 100);
        if (rc <= 0) continue;
        for (auto& p : fds) {
            if (!(p.revents & POLLIN)) continue;
            int fd = accept4(p.fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            {
                // Counted before the worker starts, so stop() cannot see zero while one is about
                // to run.
                std::lock_guard<std::mutex> g(mu_);
                ++active_;
                connections_.insert(fd);
            }
            std::thread([this, fd] {
                serveConnection(fd);
                // gWorkersMu is taken before mu_, the same order as in the wait of stop(). Holding
                // it while the count drops means stop() sees the drop only when this thread has
                // finished with the server. The descriptor leaves connections_ before it is
                // closed, so stop() cannot shut down a reused number.
                std::lock_guard<std::mutex> w(gWorkersMu);
                {
                    std::lock_guard<std::mutex> g(mu_);
                    connections_.erase(fd);
                    close(fd);
                    --active_;
                }
                gWorkersIdle.notify_all();
            }).detach();
        }
    }
    std::lock_guard<std::mutex> g(mu_);
    for (int fd : retired_) close(fd);
    retired_.clear();
}

SimHttpServer::Answer SimHttpServer::answerFor(const std::string& address, const std::string& page) {
    Answer a;
    std::shared_ptr<SwitchState> st;
    SwitchFacts facts;
    bool made = false;
    std::string madeBody;
    {
        std::lock_guard<std::mutex> g(sim_->mu);
        st = sim_->findLocked(address);
        if (!st || !st->sw || st->gone) return a;
        facts.name = st->sw->name;
        facts.wwn = st->sw->wwn.text();
        facts.firmware = st->sw->firmware;
        facts.domain = st->sw->domain;
        auto maker = httpPageMakers().find(page);
        if (maker != httpPageMakers().end()) {
            made = true;
            // The maker runs under Sim::mu and so must not lock it. It runs in any mode, though
            // only Page uses its text.
            madeBody = maker->second(*st);
        }
    }
    std::lock_guard<std::mutex> g(mu_);
    Settings& s = settingsLocked(address, st);
    a.known = true;
    a.mode = s.mode;
    switch (s.mode) {
    case Mode::Close:
    case Mode::Silent:
    case Mode::Refuse:
        return a;
    case Mode::NotFound:
        a.bytes = notFound();
        return a;
    case Mode::Large: {
        std::string lines;
        std::string facts_ = switchLines(facts);
        size_t i = 0;
        std::string frame = htmlPage(facts.name, facts_);
        // Each filler line has 116 bytes (14 + 100 + 2). With a 200-byte frame and 1000 bytes
        // asked, seven lines bring the page to 1012, so it has at least the size asked, the HTTP
        // head not counted. The facts come after the filler, so a client must read through it to
        // find them.
        while (frame.size() + lines.size() < s.largeBytes) {
            char head[32];
            std::snprintf(head, sizeof head, "fill:%08zu:", i++);
            lines += std::string(head) + std::string(100, 'f') + "\r\n";
        }
        a.bytes = std::string(kOkHead) + htmlPage(facts.name, lines + facts_);
        return a;
    }
    case Mode::Nul: {
        // The length 13 takes in "swNote:before"; the zero byte is added as a character, and the
        // facts follow it, out of reach of a client that treats the page as a C string.
        std::string nulLine = std::string("swNote:before", 13) + '\0' + "after\r\n";
        a.bytes = std::string(kOkHead) + htmlPage(facts.name, nulLine + switchLines(facts));
        return a;
    }
    case Mode::Page:
        break;
    }
    // Order of choice: a page set by http-page, then a registered maker, then the built-in
    // switch.html, then 404. A stored page, raw or framed, still gets the HTTP head.
    auto it = s.pages.find(page);
    if (it != s.pages.end()) a.bytes = std::string(kOkHead) + it->second;
    else if (made) a.bytes = std::string(kOkHead) + htmlPage(facts.name, madeBody);
    else if (page == "switch.html") a.bytes = std::string(kOkHead) + htmlPage(facts.name, switchLines(facts));
    else a.bytes = notFound();
    return a;
}

void SimHttpServer::serveConnection(int fd) {
    std::string request;
    char buf[4096];
    // The size is tested before each read, so up to 4095 bytes beyond the limit may be kept. A
    // pause, an error or the client's end of sending leaves the loop, and what has arrived is
    // still handled.
    while (request.size() < kMaxRequest && request.find("\r\n\r\n") == std::string::npos && !stopping_) {
        pollfd p{fd, POLLIN, 0};
        int rc = poll(&p, 1, kRequestWaitMs);
        if (rc < 0 && errno == EINTR) continue;
        if (rc <= 0) break;
        ssize_t n = recv(fd, buf, sizeof buf, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        request.append(buf, static_cast<size_t>(n));
    }
    std::string address = localAddress(fd);

    // "METHOD /page HTTP/x.y" -> method and page (without the leading slash).
    std::string first = request.substr(0, request.find("\r\n"));
    // With no blank in the line find() gives npos, so the whole line counts as the method and the
    // page stays empty. "GET /switch.html HTTP/1.0" gives GET and switch.html.
    std::string method = first.substr(0, first.find(' '));
    std::string page;
    size_t sp = first.find(' ');
    if (sp != std::string::npos) {
        std::string target = first.substr(sp + 1);
        target = target.substr(0, target.find(' '));
        page = !target.empty() && target[0] == '/' ? target.substr(1) : target;
    }
    if (!request.empty()) {
        std::lock_guard<std::mutex> g(sim_->mu);
        sim_->journalLocked(address, "http method=" + escape(method) + " page=" + escape(page) +
                                        " bytes=" + std::to_string(request.size()) + " req=" + escape(request));
    }

    Answer a = answerFor(address, page);
    if (!a.known || a.mode == Mode::Close || a.mode == Mode::Refuse) return;
    if (a.mode == Mode::Silent) {
        auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kSilentMaxMs);
        while (!stopping_ && std::chrono::steady_clock::now() < end) {
            pollfd p{fd, POLLIN, 0};
            int rc = poll(&p, 1, 100);
            if (rc < 0 && errno != EINTR) return;
            // Reading drains what the client sends; otherwise poll() would report it again at once
            // and the loop would spin.
            if (rc > 0 && recv(fd, buf, sizeof buf, 0) <= 0) return;  // the client closed
        }
        return;
    }
    sendAll(fd, a.bytes);
    shutdown(fd, SHUT_WR);
}

// False means only that the word is not one of these commands; refusals and failures go into reply
// with true. Both Sim::mu and mu_ are locked inside, so the caller must hold neither.
bool SimHttpServer::execute(const std::vector<std::string>& w, const std::function<bool(std::string&)>& in,
                            std::vector<std::string>& reply) {
    if (w.empty() || (w[0] != "http" && w[0] != "http-page" && w[0] != "http-reset" && w[0] != "http-sync"))
        return false;
    const std::string& cmd = w[0];
    if (cmd == "http-sync") {
        sync();
        reply = {"ok"};
        return true;
    }

    std::vector<std::pair<std::string, std::shared_ptr<SwitchState>>> sel;
    auto select = [&](const std::string& target) {
        std::lock_guard<std::mutex> g(sim_->mu);
        for (auto& st : sim_->selectLocked(target))
            if (st && st->sw) sel.emplace_back(st->sw->address, st);
    };

    if (cmd == "http") {
        if (w.size() < 3 || w.size() > 4)
            return reply = {err("usage: http <target> page|404|close|silent|large [<bytes>]|nul|refuse")}, true;
        Mode mode;
        size_t large = 300000;
        const std::string& m = w[2];
        if (m == "page") mode = Mode::Page;
        else if (m == "404") mode = Mode::NotFound;
        else if (m == "close") mode = Mode::Close;
        else if (m == "silent") mode = Mode::Silent;
        else if (m == "large") mode = Mode::Large;
        else if (m == "nul") mode = Mode::Nul;
        else if (m == "refuse") mode = Mode::Refuse;
        else return reply = {err("unknown http mode '" + m + "'")}, true;
        if (w.size() == 4 && (mode != Mode::Large || !toSize(w[3], 1, kMaxLarge, large)))
            return reply = {err("bad http option '" + w[3] + "'")}, true;
        select(w[1]);
        if (sel.empty()) return reply = {err("no switch matches " + w[1])}, true;
        {
            std::lock_guard<std::mutex> g(mu_);
            for (auto& s : sel) {
                Settings& st = settingsLocked(s.first, s.second);
                st.mode = mode;
                st.largeBytes = large;
            }
        }
        sync();  // refuse and its end take effect before the answer
        reply = {"ok " + std::to_string(sel.size())};
        return true;
    }
    if (cmd == "http-page") {
        size_t n = 0;
        bool raw = w.size() == 5 && w[4] == "raw";
        if ((w.size() != 4 && !raw) || !toSize(w[3], 0, kMaxPageLines, n))
            return reply = {err("usage: http-page <target> <name> <n> [raw]")}, true;
        std::string lines;
        // The lines are read before the target is looked up, so that an unmatched target does not
        // leave them unread on the connection.
        for (size_t i = 0; i < n; ++i) {
            std::string l;
            if (!in(l)) return reply = {err("page text ended early")}, true;
            lines += l + "\r\n";
        }
        select(w[1]);
        if (sel.empty()) return reply = {err("no switch matches " + w[1])}, true;
        std::lock_guard<std::mutex> g(mu_);
        for (auto& s : sel) settingsLocked(s.first, s.second).pages[w[2]] = raw ? lines : htmlPage(w[2], lines);
        reply = {"ok " + std::to_string(sel.size())};
        return true;
    }
    // http-reset
    if (w.size() != 2) return reply = {err("usage: http-reset <target>")}, true;
    // Unlike with http and http-page, an unmatched target is not an error here and answers "ok 0".
    select(w[1]);
    {
        std::lock_guard<std::mutex> g(mu_);
        for (auto& s : sel) {
            settings_.erase(s.first);
            settingsLocked(s.first, s.second);
        }
    }
    sync();
    reply = {"ok " + std::to_string(sel.size())};
    return true;
}

namespace {

ControlReply httpCommand(Sim&, const std::vector<std::string>& words, int,
                         const std::function<bool(std::string&)>& readLine) {
    std::vector<std::string> reply;
    SimHttpServer* server = SimHttpServer::current();
    if (!server) return {err("the web servers are not running")};
    if (!server->execute(words, readLine, reply)) return {err("unknown command '" + words[0] + "'")};
    return reply;
}

ServiceRegistration httpService([] { return std::unique_ptr<SimService>(new SimHttpServer()); });
CommandRegistration httpCmd("http", httpCommand);
CommandRegistration httpPageCmd("http-page", httpCommand);
CommandRegistration httpResetCmd("http-reset", httpCommand);
CommandRegistration httpSyncCmd("http-sync", httpCommand);
// sync() locks Sim::mu itself, so this hook must be called without it.
ScenarioHookRegistration httpFollowsSwitches([](Sim&) {
    if (SimHttpServer* server = SimHttpServer::current()) server->sync();
});

}  // namespace

}  // namespace fabricsim
