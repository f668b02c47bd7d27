/*
 * Builds simulated fabrics, counts the RPC calls an operation causes in them, makes reference RPC
 * clients, and registers benchmarks as figures. A scenario is written as text, sent over the one
 * simulator connection and known afterwards by its block number; callsDuring uses those numbers to
 * clear and read the journals. Clients log in with the account that the scenario text creates, so
 * loading and login depend on each other. Options must be set before figures are registered, since
 * registration reads them. The address counter, the figure table and the remembered ports last as
 * long as the program, and the ports have a lock because clients may be made from several threads.
 */
#include "support/BenchSupport.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <rpc/rpcb_prot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <unordered_map>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "support/fabricsim_rpc.h"

#include "remapi.h"

namespace orvbench {

namespace {

struct Figure {
    std::string label;
    double required = 0;
    // Position at registration, counted from 0; the map itself sorts by id and would lose it.
    int order = 0;
    std::vector<std::string> variants;  // "lib", "bare" and "rpcgen" as registered
};

// Built on first use, so a registration cannot come before the map's own construction.
std::map<std::string, Figure>& figures() {
    static std::map<std::string, Figure> f;
    return f;
}

// Ends the whole program with status 2, so callers need no path for a failed load or a missing
// simulator.
[[noreturn]] void fail(std::string const& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

// Addresses of 127.200.0.0/13 (127.200.0.1 ... 127.207.255.254, never .0 or
// .255 in the last place), handed out from a place of the program's own, so
// that programs running at once (the smoke tests) rarely meet; a scenario
// that meets another's addresses is loaded again from another place.
uint32_t g_nextAddress = static_cast<uint32_t>(getpid()) * 7919u;

// Moves on by 65536 to 131071 numbers, which is at least one whole step of the address's second
// place.
void jumpAddresses() { g_nextAddress += 0x10000u + static_cast<uint32_t>(std::rand()) % 0x10000u; }

std::string nextAddress() {
    for (;;) {
        // The range is 2^19 numbers, which divides 2^32, so the sequence runs on without a break
        // when the counter overflows.
        uint32_t n = g_nextAddress++ % (8u << 16);
        uint32_t b = 200 + (n >> 16), c = (n >> 8) & 0xff, d = n & 0xff;
        if (d == 0 || d == 255) continue;
        return "127." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
    }
}

// Only the low byte of a and b and the low 16 bits of c are used: wwn(0x2e, 3, 0x1000) is
// 10:00:00:05:2e:03:10:00.
std::string wwn(unsigned a, unsigned b, unsigned c) {
    char text[32];
    std::snprintf(text, sizeof text, "10:00:00:05:%02x:%02x:%02x:%02x", a & 0xff, b & 0xff, (c >> 8) & 0xff, c & 0xff);
    return text;
}

}  // namespace

// Declared here because loadFabrics calls it before its definition. It makes a single attempt and
// reports failure as block 0.
Scenario tryLoadFabrics(int fabrics, int switches, int ports, std::string const& fabricLines);

// The one writable copy; options() gives a read-only view of the same object, so a change made
// here is seen by everyone at once.
Options& mutableOptions() {
    static Options o;
    return o;
}

Options const& options() { return mutableOptions(); }

// Who the figures are measured as. The figures are registered before a run
// with --unprivileged drops root, so that run is named by its option: named
// by its rights it would take the root run's names and its lines would
// overwrite the root run's in the table.
std::string privilege() {
    // True only while the program still has root. After the drop this test fails and the answer
    // would be "user", so the name has to be asked for before.
    if (options().unprivileged && geteuid() == 0) return "nobody";
    return geteuid() == 0 ? "root" : "user";
}

fsim::FabricSim& sim() {
    // Initialised once, even with several threads calling, and never deleted, so the connection
    // stays usable until the process ends.
    static fsim::FabricSim* s = [] {
        auto* made = new fsim::FabricSim();
        if (!made->ok()) fail("no simulated fabric (" + made->error() + "); start it with scripts/bench");
        return made;
    }();
    return *s;
}

// Flattens the fabrics in order: the first fabric's switches come first, in the order they were
// generated.
std::vector<std::string> Scenario::all() const {
    std::vector<std::string> out;
    for (auto const& f : fabrics) out.insert(out.end(), f.begin(), f.end());
    return out;
}

Scenario const& loadedFabric(int switches, int ports) {
    static std::map<std::pair<int, int>, Scenario> loaded;
    // Looked up first because the argument of emplace would load a new scenario even for a size
    // already held. References handed out stay valid, as a map does not move its entries when
    // others are added.
    auto it = loaded.find({switches, ports});
    if (it == loaded.end()) it = loaded.emplace(std::make_pair(switches, ports), loadFabrics(1, switches, ports)).first;
    return it->second;
}

Scenario loadFabrics(int fabrics, int switches, int ports, std::string const& fabricLines) {
    for (int attempt = 0;; ++attempt) {
        uint32_t start = g_nextAddress;
        Scenario sc = tryLoadFabrics(fabrics, switches, ports, fabricLines);
        if (sc.block != 0) return sc;
        // Only an address clash is worth another try, and the ninth failure in a row ends the
        // program; any other error would come back with the same text.
        if (attempt == 8 || sim().error().find("address in use") == std::string::npos)
            fail("scenario not loaded: " + sim().error());
        // The jump is counted from where the failed attempt began, not from where it stopped, so
        // its length does not depend on the size of the scenario.
        g_nextAddress = start;
        jumpAddresses();
    }
}

Scenario tryLoadFabrics(int fabrics, int switches, int ports, std::string const& fabricLines) {
    static unsigned serial = 0;
    // Rises with every attempt, failed ones included, so names differ from those of earlier loads
    // until the low byte repeats after 256.
    unsigned tag = ++serial;
    std::ostringstream text;
    Scenario sc;
    for (int f = 0; f < fabrics; ++f) {
        // The fabric number sits above 12 bits of switch number. Since wwn keeps 16 bits, names
        // stay distinct for up to 16 fabrics in a scenario.
        text << "fabric " << wwn(0x2e, tag, static_cast<unsigned>(f) << 12) << "\n";
        // loggedIn uses this account, so the two must be changed together.
        text << "user admin password 4\n" << fabricLines;
        sc.fabricWwns.push_back(wwn(0x2e, tag, static_cast<unsigned>(f) << 12));
        sc.switchWwns.emplace_back();
        sc.fabrics.emplace_back();
        for (int s = 0; s < switches; ++s) {
            std::string address = nextAddress();
            sc.fabrics.back().push_back(address);
            // The added 1 keeps the low 12 bits from being 0: fabric 1, switch 0 ends in 10:01.
            // The first argument, 0x1e instead of 0x2e, sets switches apart from fabrics.
            sc.switchWwns.back().push_back(wwn(0x1e, tag, (static_cast<unsigned>(f) << 12) + s + 1));
            text << "switch " << address << " " << wwn(0x1e, tag, (static_cast<unsigned>(f) << 12) + s + 1) << "\n";
            // Domains run from 1 to 239 and then start again: switch 238 gets 239, switch 239 gets
            // 1.
            text << "domain " << (s % 239) + 1 << "\nfirmware v6.1.0\n";
            for (int p = 0; p < ports; ++p) {
                char port[32];
                // Port 3 of switch 258 in fabric 0 with tag 1 becomes 20:03:00:05:01:00:01:02. The
                // port takes one byte, so names are distinct for up to 256 ports a switch.
                std::snprintf(port, sizeof port, "20:%02x:00:05:%02x:%02x:%02x:%02x", p & 0xff, tag & 0xff,
                              f & 0xff, (s >> 8) & 0xff, s & 0xff);
                text << "port " << p << " " << port << " state=online type=F\n";
            }
        }
    }
    fsim::Loaded loaded = sim().loadText(text.str());
    sc.block = loaded.block;
    return sc;
}

int callsDuring(std::vector<int> const& blocks, std::function<void()> const& op) {
    // Cleared right before the operation, so calls made while setting up are not counted. Other
    // traffic to these blocks during the operation would be.
    for (int b : blocks) sim().clearJournal(std::to_string(b));
    op();
    // ORV_BENCH_JOURNAL=1 lists the calls counted (on standard error), =2
    // their whole journal lines (arguments and results).
    static char const* const show = std::getenv("ORV_BENCH_JOURNAL");
    int calls = 0;
    for (int b : blocks)
        for (auto const& e : sim().journal(std::to_string(b)))
            if (e.proc != 0) {
                // Procedure 0 is by RPC convention the null call, a mere ping, and is left out of
                // the count.
                ++calls;
                if (show == nullptr) continue;
                if (std::strcmp(show, "2") == 0)
                    std::fprintf(stderr, "  line %s\n", e.line.c_str());
                else
                    std::fprintf(stderr, "  call %s %s%s%s\n", e.address.c_str(), e.name.c_str(),
                                 e.get("ms.code").empty() ? "" : " ", e.get("ms.code").c_str());
            }
    return calls;
}

namespace {

std::mutex g_portsLock;
std::unordered_map<std::string, uint16_t> g_ports;  // address -> the program's port

// The program's port as the address's rpcbind tells it, over a connection
// of its own from an ordinary source port (0: not known).
uint16_t askRpcbind(sockaddr_in to) {
    // The address was passed by value, so the caller's copy keeps its own port.
    to.sin_port = htons(111);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        close(fd);
        return 0;
    }
    netbuf server{sizeof to, sizeof to, &to};
    CLIENT* c = clnt_vc_create(fd, &server, RPCBPROG, RPCBVERS, 1024, 1024);
    if (c == nullptr) {
        close(fd);
        return 0;
    }
    // From here on destroying the client also closes the socket; the error paths above have to
    // close it themselves.
    clnt_control(c, CLSET_FD_CLOSE, nullptr);
    char netid[] = "tcp", empty[] = "";
    rpcb query{fsim::kRemapiProgram, fsim::kRemapiVersion, netid, empty, empty};
    // Null asks the XDR decoder to allocate the string, which is why xdr_free has to release it
    // below.
    char* answer = nullptr;
    timeval t{10, 0};
    uint16_t port = 0;
    if (clnt_call(c, RPCBPROC_GETADDR, reinterpret_cast<xdrproc_t>(xdr_rpcb), reinterpret_cast<char*>(&query),
                  reinterpret_cast<xdrproc_t>(xdr_wrapstring), reinterpret_cast<char*>(&answer), t) == RPC_SUCCESS &&
        answer != nullptr) {
        // "h1.h2.h3.h4.p1.p2"
        char const* last = std::strrchr(answer, '.');
        // Walks back from the last dot to the start of the number before it. With
        // "127.200.0.1.3.232" it stops at the 3, and the port is 3 * 256 + 232 = 1000. Text with
        // fewer than two dots leaves the port at 0.
        char const* before = last;
        while (before != nullptr && before > answer && *(before - 1) != '.') --before;
        if (last != nullptr && before != nullptr && before > answer)
            port = static_cast<uint16_t>(std::atoi(before) * 256 + std::atoi(last + 1));
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_wrapstring), reinterpret_cast<char*>(&answer));
    }
    // clnt_destroy leaves the credentials to the caller, so they are released first, while the
    // client can still be read.
    if (c->cl_auth != nullptr) auth_destroy(c->cl_auth);
    c->cl_auth = nullptr;
    clnt_destroy(c);
    return port;
}

// As root: a reserved source port from a cursor that moves on with every
// client (what the library does), with address reuse.
unsigned g_reservedCursor = static_cast<unsigned>(getpid()) * 2654435761u;

// Best effort: without root, or on an error other than a port in use, the socket stays unbound and
// connect lets the kernel choose the source port.
void bindReserved(int fd) {
    if (geteuid() != 0) return;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    for (int i = 0; i < 424; ++i) {
        sockaddr_in local;
        std::memset(&local, 0, sizeof local);
        local.sin_family = AF_INET;
        // Gives ports 600 to 1023; the loop's 424 rounds try each of them once.
        local.sin_port = htons(static_cast<uint16_t>(600 + g_reservedCursor++ % 424));
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) return;
        if (errno != EADDRINUSE) return;
    }
}

// Takes over the client: if the login is refused it is destroyed here, so a caller that gets null
// has nothing to release. A null client passes straight through.
CLIENT* loggedIn(CLIENT* c, bool login) {
    if (c == nullptr || !login) return c;
    if (fsim::rpcLogin(c, "admin", "password").level < 0) {
        fsim::rpcDestroy(c);
        return nullptr;
    }
    return c;
}

}  // namespace

CLIENT* bareClient(std::string const& address, bool login, int timeoutSec) {
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    if (inet_pton(AF_INET, address.c_str(), &to.sin_addr) != 1) return nullptr;
    uint16_t port = 0;
    {
        // Held for the lookup only, not during the rpcbind query, so a slow switch does not hold
        // up other threads. Two threads new to an address may both ask.
        std::lock_guard<std::mutex> hold(g_portsLock);
        auto it = g_ports.find(address);
        if (it != g_ports.end()) port = it->second;
    }
    if (port == 0) {
        port = askRpcbind(to);
        // A failed query is not remembered, so the next client for this address asks again.
        if (port == 0) return nullptr;
        std::lock_guard<std::mutex> hold(g_portsLock);
        g_ports[address] = port;
    }
    to.sin_port = htons(port);
    int fd = -1;
    for (int attempt = 0; attempt < 4 && fd < 0; ++attempt) {
        fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return nullptr;
        // A reserved port bound with address reuse can still fail at connect, for instance when
        // the same pair of ends was used a moment ago. Three tries take a fresh socket and the
        // next port; the fourth leaves the port to the kernel.
        if (attempt < 3) bindReserved(fd);
        if (connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
            close(fd);
            fd = -1;
        }
    }
    if (fd < 0) return nullptr;
    int one = 1;
    // Sends small requests at once instead of holding them back to be merged, which would distort
    // the measured times.
    setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    netbuf server{sizeof to, sizeof to, &to};
    CLIENT* c = clnt_vc_create(fd, &server, fsim::kRemapiProgram, fsim::kRemapiVersion, 8 * 1024, 16 * 1024);
    if (c == nullptr) {
        close(fd);
        return nullptr;
    }
    clnt_control(c, CLSET_FD_CLOSE, nullptr);
    timeval tv{timeoutSec, 0};
    // Set before the login, so that call is bound by the time-out as well.
    clnt_control(c, CLSET_TIMEOUT, reinterpret_cast<char*>(&tv));
    return loggedIn(c, login);
}

CLIENT* rpcgenClient(std::string const& address, bool login, int timeoutSec) {
    return loggedIn(fsim::rpcClient(address, timeoutSec), login);
}

void bareDestroy(CLIENT* client) { fsim::rpcDestroy(client); }

void bareCertificateRequest(CLIENT* client) {
    mps_req_arg request;
    std::memset(&request, 0, sizeof request);
    request.code = static_cast<mps_cmd_code>(0x125);
    bareCall(rauthenticatesec_1, &request, reinterpret_cast<xdrproc_t>(xdr_mps_result), client);
}

uint32_t bareHostAddress(std::string const& proxy) {
    char name[256];
    if (::gethostname(name, sizeof name) == 0) {
        // A name cut short to fit the buffer may come without its terminating zero.
        name[sizeof name - 1] = '\0';
        addrinfo hints;
        std::memset(&hints, 0, sizeof hints);
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        if (::getaddrinfo(name, nullptr, &hints, &found) == 0 && found != nullptr) {
            uint32_t first = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
            // Repeated entries with the same address count as one; only a differing address makes
            // the host name ambiguous.
            bool several = false;
            for (addrinfo* a = found->ai_next; a != nullptr; a = a->ai_next)
                if (reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr != first) several = true;
            ::freeaddrinfo(found);
            if (!several && (ntohl(first) >> 24) != 127) return first;
        }
    }
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_port = htons(111);
    if (::inet_pton(AF_INET, proxy.c_str(), &to.sin_addr) != 1) return 0;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    socklen_t len = sizeof local;
    // Connecting makes the kernel choose the local address that routes to the proxy, and
    // getsockname reads it; no data is sent.
    bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&to), sizeof to) == 0 &&
              ::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &len) == 0;
    ::close(fd);
    return ok ? local.sin_addr.s_addr : 0;
}

bool bareNameServer(CLIENT* client) {
    ns_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.cmd = static_cast<ns_cmd_code>(0x300);
    return bareCall(ns_svr_request_1, &req, reinterpret_cast<xdrproc_t>(xdr_ns_result), client);
}

bool bareSwitchList(CLIENT* client, std::vector<Wwn>* switches) {
    ms_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = static_cast<ms_cmd_code>(0x101);
    char empty[1] = {0};
    // The memset left the key null, and an XDR string needs a real pointer even when it is empty.
    req.ms_req_arg_u.def.key = empty;
    ms_result res;
    std::memset(&res, 0, sizeof res);
    if (rmgmt_svr_request_1(&req, &res, client) != RPC_SUCCESS) return false;
    ms_wwn_type_res const& list = res.resp.ms_resp_res_u.wwn_types;
    for (u_int i = 0; i < list.ms_wwn_type_res_len; ++i) {
        // Only the low byte counts: a type of 0x101 passes, 0x102 does not.
        if ((list.ms_wwn_type_res_val[i].type & 0xff) != 1) continue;  // switches only
        Wwn w;
        std::memcpy(w.data(), list.ms_wwn_type_res_val[i].wwn, 8);
        // Appended to what the caller's list already holds, and copied because xdr_free releases
        // the decoded list.
        switches->push_back(w);
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(&res));
    return true;
}

void addFigure(std::string const& id, std::string const& label, double required, bool smallest, Body lib,
               Body bare, bool manualTime, Body rpcgen) {
    if (options().smoke && !smallest) return;
    // Read before the next line inserts the entry, so the first figure gets 0.
    int order = static_cast<int>(figures().size());
    figures()[id] = Figure{label, required, order, {}};
    for (int variant = 0; variant < 3; ++variant) {
        static char const* const names[] = {"/lib", "/bare", "/rpcgen"};
        Body fn = variant == 0 ? lib : variant == 1 ? bare : rpcgen;
        // A variant without a body, such as an omitted rpcgen, is neither listed nor registered.
        if (!fn) continue;
        figures()[id].variants.push_back(names[variant] + 1);
        std::string name = id + names[variant];
        // The body is captured by value because the benchmark runs long after this loop has ended.
        auto* b = benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& s) { fn(s); });
        b->Unit(benchmark::kMicrosecond);
        // Manual time is for bodies that report their own, such as a batch timed by runThreads.
        // The others use wall time, since CPU time would miss the waiting for answers.
        if (manualTime)
            b->UseManualTime();
        else
            b->UseRealTime();
        if (options().smoke) b->Iterations(1);
    }
}

std::vector<std::pair<std::string, std::vector<std::string>>> figureList() {
    std::vector<std::pair<std::string, std::vector<std::string>>> out(figures().size());
    // Relies on the orders being exactly 0 to size - 1, so each id may be registered only once: a
    // second registration would take the next number without making the map larger.
    for (auto const& f : figures()) out[static_cast<size_t>(f.second.order)] = {f.first, f.second.variants};
    return out;
}

bool figureInfo(std::string const& id, std::string* label, double* required, int* order) {
    auto it = figures().find(id);
    // An unknown id leaves the three outputs untouched.
    if (it == figures().end()) return false;
    *label = it->second.label;
    *required = it->second.required;
    *order = it->second.order;
    return true;
}

void reportCalls(benchmark::State& state, double callsPerOp) { state.counters["calls"] = callsPerOp; }

double runThreads(int threads, int calls, std::function<void(int thread)> const& perThread) {
    std::vector<std::thread> pool;
    // Taken before the first thread starts, so the result includes starting and joining them. With
    // 8 threads and 10 calls it covers 80 calls of perThread, which must bear being run by several
    // threads at once.
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < calls; ++i) perThread(t);
        });
    // All threads must end before the return, as they hold references to this function's
    // arguments.
    for (auto& t : pool) t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace orvbench
