#include "rpc/RPCClientMaker.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <rpc/rpcb_prot.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <unordered_map>

namespace {

std::mutex g_portsLock;
std::unordered_map<uint32_t, uint16_t> g_ports;  // IPv4 address (network order) -> program port
std::atomic<unsigned long> g_queries{0};
// Set once a bind to a reserved port was refused for want of the right.
std::atomic<bool> g_noReservedPorts{false};

// Where the next privileged client starts looking for a free reserved port:
// it moves on with every client, and starts at a place of its own per process.
std::atomic<unsigned int> g_portCursor{static_cast<unsigned int>(
    (static_cast<unsigned long>(getpid()) * 2654435761UL) ^
    static_cast<unsigned long>(std::chrono::steady_clock::now().time_since_epoch().count()))};

bool resolve(char const* host, in_addr* out) {
    if (inet_pton(AF_INET, host, out) == 1) return true;
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    *out = reinterpret_cast<sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return true;
}

uint16_t remembered(in_addr address) {
    std::lock_guard<std::mutex> hold(g_portsLock);
    auto it = g_ports.find(address.s_addr);
    return it == g_ports.end() ? 0 : it->second;
}

void remember(in_addr address, uint16_t port) {
    std::lock_guard<std::mutex> hold(g_portsLock);
    if (port == 0)
        g_ports.erase(address.s_addr);
    else
        g_ports[address.s_addr] = port;
}

bool connectSocket(int fd, sockaddr_in const& to, unsigned int waitMs);

// The port of a universal address "h1.h2.h3.h4.p1.p2"; 0 when it has none.
uint16_t portOfUniversalAddress(char const* text) {
    if (text == nullptr) return 0;
    char const* last = std::strrchr(text, '.');
    if (last == nullptr || last == text) return 0;
    char const* before = last - 1;
    while (before > text && *before != '.') --before;
    if (*before != '.') return 0;
    char* end = nullptr;
    unsigned long high = std::strtoul(before + 1, &end, 10);
    if (end != last) return 0;
    unsigned long low = std::strtoul(last + 1, &end, 10);
    if (*end != '\0' || high > 255 || low > 255) return 0;
    return static_cast<uint16_t>(high * 256 + low);
}

// The RPC library makes its one shared "no authentication" object on first
// use without guarding the check, so two threads making their first clients
// at once may each make one and lose the other. Making it once, before any
// client, closes that window.
void makeSharedNoAuthOnce() {
    static AUTH* const shared = authnone_create();
    (void)shared;
}

// An RPC client over fd, a socket connected to `to`, that closes the socket
// when it is destroyed; null, with the socket closed, when the RPC library
// refuses to make one.
CLIENT* clientOver(int fd, sockaddr_in& to, rpcprog_t program, rpcvers_t version, unsigned int sendBuffer,
                   unsigned int receiveBuffer) {
    netbuf server;
    server.maxlen = sizeof to;
    server.len = sizeof to;
    server.buf = &to;
    makeSharedNoAuthOnce();
    CLIENT* c = clnt_vc_create(fd, &server, program, version, sendBuffer, receiveBuffer);
    if (c == nullptr) {
        close(fd);
        return nullptr;
    }
    clnt_control(c, CLSET_FD_CLOSE, nullptr);
    return c;
}

timeval timevalOf(unsigned int millis) {
    timeval t;
    t.tv_sec = millis / 1000;
    t.tv_usec = static_cast<suseconds_t>((millis % 1000) * 1000);
    return t;
}

// The program's TCP port as the switch's rpcbind tells it (0: not known).
// Only the port of the answer is used: for the address it may name another
// interface of the switch. The query goes over a connection of its own from
// an ordinary source port: rpcbind answers anyone, and the RPC library's own
// query would, run as root, probe the reserved ports from one start each time
// (and leave the port it took waiting out its close, unusable by others).
constexpr unsigned int kRpcbindBuffer = 1024;

// The connect and the query together wait at most timeoutMs.
uint16_t askRpcbind(in_addr address, unsigned int timeoutMs) {
    if (timeoutMs == 0) return 0;
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    ++g_queries;
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    to.sin_addr = address;
    to.sin_port = htons(111);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return 0;
    if (!connectSocket(fd, to, timeoutMs)) {
        close(fd);
        return 0;
    }
    // The query and its answer are some tens of bytes: small record buffers
    // instead of the RPC library's default of 64 KiB each, zeroed per client.
    CLIENT* c = clientOver(fd, to, RPCBPROG, RPCBVERS, kRpcbindBuffer, kRpcbindBuffer);
    if (c == nullptr) return 0;
    char netid[] = "tcp";
    char empty[] = "";
    rpcb query;
    query.r_prog = RPCClientMaker::PROGRAM;
    query.r_vers = RPCClientMaker::VERSION;
    query.r_netid = netid;
    query.r_addr = empty;
    query.r_owner = empty;
    char* answer = nullptr;
    auto const left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
    timeval t = timevalOf(static_cast<unsigned int>(std::max<long long>(left, 1)));
    uint16_t port = 0;
    if (clnt_call(c, RPCBPROC_GETADDR, reinterpret_cast<xdrproc_t>(xdr_rpcb), reinterpret_cast<char*>(&query),
                  reinterpret_cast<xdrproc_t>(xdr_wrapstring), reinterpret_cast<char*>(&answer), t) == RPC_SUCCESS) {
        port = portOfUniversalAddress(answer);
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_wrapstring), reinterpret_cast<char*>(&answer));
    }
    if (c->cl_auth != nullptr) auth_destroy(c->cl_auth);  // a client's own; clnt_destroy leaves it
    c->cl_auth = nullptr;
    clnt_destroy(c);
    return port;
}

uint16_t learnPort(in_addr address, unsigned int timeoutMs) {
    uint16_t port = askRpcbind(address, timeoutMs);
    remember(address, port);
    return port;
}

constexpr unsigned int kReservedRange = RPCClientMaker::LAST_RESERVED_PORT - RPCClientMaker::FIRST_RESERVED_PORT + 1;

// Reserved ports a bind found taken, each passed over until the time noted
// (steady clock, milliseconds). A port is mostly taken by a connection
// waiting out its close that was made without address reuse (the RPC
// library's own clients, rpcbind queries included, of this or another
// process): it stays so for up to a minute. Without this memory every new
// client would probe the same taken ports again, at a cost that grows with
// the connections of the last minute.
std::array<std::atomic<long long>, kReservedRange> g_takenUntil{};
constexpr long long kTakenMillis = 10000;

long long nowMillis() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Binds the socket to a free reserved port, looking from the cursor on; false
// when the process may not bind one or none is free (the connect then takes
// an ordinary port). The socket may share its port with clients of other
// switches and with connections waiting out their close: a connect that would
// repeat one of those exactly fails, and the caller moves on.
bool bindReserved(int fd) {
    if (g_noReservedPorts) return false;
    int one = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    long long now = nowMillis();
    for (unsigned int i = 0; i < kReservedRange; ++i) {
        unsigned int slot = g_portCursor++ % kReservedRange;
        if (g_takenUntil[slot].load(std::memory_order_relaxed) > now) continue;
        sockaddr_in local;
        std::memset(&local, 0, sizeof local);
        local.sin_family = AF_INET;
        local.sin_port = htons(static_cast<uint16_t>(RPCClientMaker::FIRST_RESERVED_PORT + slot));
        if (bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0) return true;
        if (errno == EACCES || errno == EPERM) {
            g_noReservedPorts = true;
            return false;
        }
        if (errno != EADDRINUSE) return false;
        g_takenUntil[slot].store(now + kTakenMillis, std::memory_order_relaxed);
    }
    return false;
}

bool setSendTimeout(int fd, unsigned int ms) {
    timeval t = timevalOf(ms);
    return setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &t, sizeof t) == 0;
}

// connect(), waiting at most waitMs for the peer's answer (a connect that
// outlasts the send time-out fails with EINPROGRESS) and carried through an
// interruption; the socket has no send time-out afterwards.
bool connectSocket(int fd, sockaddr_in const& to, unsigned int waitMs) {
    if (waitMs == 0 || !setSendTimeout(fd, waitMs)) return false;
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    bool connected = connect(fd, reinterpret_cast<sockaddr const*>(&to), sizeof to) == 0;
    if (!connected && errno == EINTR) {
        pollfd p{fd, POLLOUT, 0};
        int rc;
        do {
            auto const left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now()).count();
            rc = left > 0 ? poll(&p, 1, static_cast<int>(left)) : 0;
        } while (rc < 0 && errno == EINTR);
        int error = 0;
        socklen_t len = sizeof error;
        if (rc <= 0 || getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) != 0) return false;
        errno = error;
        connected = error == 0;
    }
    return connected && setSendTimeout(fd, 0);
}

// A socket connected to the address and port, or -1.
int connectTo(sockaddr_in const& to, unsigned int waitMs) {
    // A few reserved ports, then an ordinary one.
    for (int attempt = 0; attempt < 4; ++attempt) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return -1;
        bool reserved = attempt < 3 && bindReserved(fd);
        if (connectSocket(fd, to, waitMs)) {
            int one = 1;
            setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            return fd;
        }
        int error = errno;
        close(fd);
        if (!reserved || (error != EADDRNOTAVAIL && error != EADDRINUSE)) return -1;
    }
    return -1;
}

}  // namespace

CLIENT* RPCClientMaker::create(char const* host, unsigned int timeoutMs, unsigned int waitMs) {
    if (host == nullptr || *host == '\0') return nullptr;
    sockaddr_in to;
    std::memset(&to, 0, sizeof to);
    to.sin_family = AF_INET;
    if (!resolve(host, &to.sin_addr)) return nullptr;
    uint16_t port = remembered(to.sin_addr);
    bool wasKnown = port != 0;
    // The steps together wait at most waitMs.
    auto const until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    auto left = [&until]() -> unsigned int {
        auto const ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
        return ms > 0 ? static_cast<unsigned int>(ms) : 0;
    };
    if (!wasKnown) port = learnPort(to.sin_addr, left());
    if (port == 0) return nullptr;
    to.sin_port = htons(port);
    int fd = connectTo(to, left());
    if (fd < 0 && wasKnown && left() > 0) {
        // The switch may have moved the program: ask its rpcbind again.
        port = learnPort(to.sin_addr, left());
        if (port == 0) return nullptr;
        to.sin_port = htons(port);
        fd = connectTo(to, left());
    }
    if (fd < 0) return nullptr;
    CLIENT* c = clientOver(fd, to, PROGRAM, VERSION, SEND_BUFFER, RECEIVE_BUFFER);
    if (c == nullptr) return nullptr;
    timeval t = timevalOf(timeoutMs);
    clnt_control(c, CLSET_TIMEOUT, reinterpret_cast<char*>(&t));
    return c;
}

uint16_t RPCClientMaker::knownPort(std::string const& address) {
    in_addr a;
    return inet_pton(AF_INET, address.c_str(), &a) == 1 ? remembered(a) : 0;
}

void RPCClientMaker::forgetPorts() {
    std::lock_guard<std::mutex> hold(g_portsLock);
    g_ports.clear();
}

unsigned long RPCClientMaker::rpcbindQueries() { return g_queries; }

void RPCClientMaker::rememberPort(std::string const& address, uint16_t port) {
    in_addr a;
    if (inet_pton(AF_INET, address.c_str(), &a) == 1) remember(a, port);
}
