/*
 * Runs a TCP server that collects event lines from switches, turns them into records and hands
 * these to a callback. waitForEvents blocks in a poll loop: a connection from an allowed address
 * gets a place, its bytes are gathered into a line, and a finished line is decoded into the
 * server's one reused record before the callback runs on the same thread. Other threads work
 * through atomics and two mutexes: they ask for the server's address once it listens, or end it
 * with terminateEventServer, which sets a flag and writes to a wake descriptor. One server runs at
 * a time.
 */
#include "switchcalls/EventReceiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"
#include "rpc/ARPPeerList.h"

AtomicSetting<int> EventReceiverSettings::idleCloseMillis(30000, 100, 24 * 3600 * 1000);
// 0 turns the limit off. admit() reads the value for each new connection, so a change by itself
// closes nothing that is already open.
AtomicSetting<int> EventReceiverSettings::connectionsPerSwitch(16, 0, EVENT_SERVER_SLOTS);

namespace {

// ---- decoding ------------------------------------------------------------------

class Cursor {
public:
    explicit Cursor(char const* p) : p_(p) {}

    // One decimal number (blanks before it and a sign allowed), taken modulo
    // 2^32 as an unsigned value.
    bool number(uint32_t& out) {
        char const* p = p_;
        while (*p == ' ' || *p == '\t')
            ++p;
        bool negative = false;
        if (*p == '+' || *p == '-')
            negative = *p++ == '-';
        // On failure the position stays where it was, because p_ is written only after a run of
        // digits has been read.
        if (*p < '0' || *p > '9')
            return false;
        uint32_t v = 0;
        while (*p >= '0' && *p <= '9')
            v = v * 10u + static_cast<uint32_t>(*p++ - '0');
        // The wrap keeps negative values usable: "-1" becomes 4294967295, which s() turns back
        // into -1.
        out = negative ? 0u - v : v;
        p_ = p;
        return true;
    }

    // n numbers separated by ':'.
    bool numbers(int n, uint32_t* out) {
        // Stops right after the last number, before any separator behind it, so the caller has to
        // step over that one itself. Some of out may be filled when the result is false.
        for (int i = 0; i < n; ++i) {
            if (i > 0) {
                if (*p_ != ':')
                    return false;
                ++p_;
            }
            if (!number(out[i]))
                return false;
        }
        return true;
    }

    // Moves past n ':' separators; false when the line ends first.
    bool skipSeparators(int n) {
        for (int i = 0; i < n; ++i) {
            char const* c = std::strchr(p_, ':');
            if (c == nullptr)
                return false;
            p_ = c + 1;
        }
        return true;
    }

    char const* rest() const { return p_; }
    void reset(char const* p) { p_ = p; }

private:
    char const* p_;
};

// Keeps the low byte of each of eight values, so 256 is stored as 0 rather than refused.
void putWWN(unsigned char* to, uint32_t const* from) {
    for (int i = 0; i < 8; ++i)
        to[i] = static_cast<unsigned char>(from[i] & 0xff);
}

int32_t s(uint32_t v) { return static_cast<int32_t>(v); }

// The extended RSCN: the count, then that many WWNs. The count is checked
// against what the line can hold before the list is allocated: an entry
// takes at least 15 characters and a separator, the last one none.
bool decodeExtendedRscn(Cursor& c, API_eventInfoType* r) {
    uint32_t count = 0;
    if (!c.number(count))
        return false;
    r->wwnCount = count;
    r->wwnList = nullptr;
    if (count == 0)
        return true;
    if (!c.skipSeparators(1))
        return false;
    size_t room = std::strlen(c.rest());
    // The shortest entry, eight single digits and seven colons, has 15 characters. Two entries
    // need 31, and (31 + 1) / 16 allows just 2. A huge count therefore never reaches malloc.
    if (count > (room + 1) / 16)
        return false;
    auto* list = static_cast<unsigned char(*)[8]>(std::malloc(static_cast<size_t>(count) * 8));
    if (list == nullptr)
        return false;
    char const* entry = c.rest();
    for (uint32_t i = 0; i < count; ++i) {
        uint32_t v[8];
        c.reset(entry);
        if (!c.numbers(8, v)) {
            std::free(list);
            return false;
        }
        putWWN(list[i], v);
        // The entry is walked a second time from its start, to find the next one behind the eighth
        // separator.
        c.reset(entry);
        if (!c.skipSeparators(8) && i + 1 < count) {  // only the last entry may end the line early
            std::free(list);
            return false;
        }
        entry = c.rest();
    }
    r->wwnList = list;
    return true;
}

// The rest of a state-change line: the free text without the line's newline.
void takeText(char const* rest, char* to, size_t room) {
    size_t n = std::strlen(rest);
    if (n > 0 && rest[n - 1] == '\n')
        --n;
    if (n > room - 1)
        n = room - 1;
    std::memcpy(to, rest, n);
    to[n] = '\0';
}

// g_ready says that address and port may be handed out. g_terminated ends the loop and makes
// decodeEventData refuse lines until run() clears it.
std::atomic<int> g_ready{0};
std::atomic<int> g_terminated{0};
std::atomic<bool> g_running{false};
std::atomic<uint32_t> g_address{0};
std::atomic<uint16_t> g_port{0};

// Guards g_wakeFd and the life of its descriptor: terminateEventServer writes and closeAll()
// closes under this lock, so the write cannot hit a descriptor number that has been closed and
// reused.
std::mutex g_wakeMutex;
int g_wakeFd = -1;

// Those who wait for the server to listen are woken when it starts or stops.
std::mutex g_readyMutex;
std::condition_variable g_readyChanged;

void setReady(int ready) {
    {
        // Stored under the mutex so that a waiter cannot miss the change between testing g_ready
        // and going to sleep.
        std::lock_guard<std::mutex> hold(g_readyMutex);
        g_ready.store(ready);
    }
    g_readyChanged.notify_all();
}

struct Counts {
    std::atomic<uint64_t> accepted{0}, strangers{0}, full{0}, delivered{0}, undecodable{0}, cut{0}, idle{0},
        replaced{0};
} g_counts;

}  // namespace

// A line is eleven header numbers, then a body whose layout depends on the event type. Only the
// header and the fields of that type are written; the rest of the record keeps what it held, and a
// failure may leave the header fields changed. A type without a branch still returns 0 with just
// the header filled. An extended RSCN overwrites wwnList without releasing it, so a caller reusing
// a record has to take the old list out first.
int decodeEventLine(char const* line, API_eventInfoType* r) {
    if (line == nullptr || r == nullptr)
        return EVENT_LINE_UNDECODABLE;
    Cursor c(line);
    uint32_t h[11];
    if (!c.numbers(11, h))
        return EVENT_LINE_UNDECODABLE;
    r->eventType = s(h[0]);
    // The third header number minus the second, in unsigned arithmetic: 100 followed by 160 gives
    // 60.
    r->eventTime = h[2] - h[1];
    putWWN(r->reporterWwn, h + 3);
    // Starts over to get past the separator behind the eleventh number too; a line that ends
    // before it is undecodable whatever its type.
    c.reset(line);
    if (!c.skipSeparators(11))
        return EVENT_LINE_UNDECODABLE;
    uint32_t v[34];
    int32_t type = r->eventType;
    if (type >= 0 && type <= 31) {
        if (!c.numbers(17, v))
            return EVENT_LINE_UNDECODABLE;
        r->ktClass = v[0];
        r->ktArea = v[1];
        r->ktIndex = v[2];
        r->ktWord4 = v[4];  // the fourth and fifth values change places
        r->ktWord5 = v[3];
        putWWN(r->ktSwitchWwn, v + 5);
        r->ktState = v[13];
        r->ktValue = s(v[14]);
        r->ktValue2 = s(v[15]);
        r->ktValue3 = s(v[16]);
    } else if (type >= 32 && type <= 63) {
        char const* body = c.rest();
        if (!c.numbers(8, v))
            return EVENT_LINE_UNDECODABLE;
        putWWN(r->scSwitchWwn, v);
        // The text is whatever follows the eighth separator, further colons included.
        c.reset(body);
        if (!c.skipSeparators(8))
            return EVENT_LINE_UNDECODABLE;
        takeText(c.rest(), r->scText, sizeof r->scText);
    } else if (type >= 64 && type <= 95) {
        if (!c.numbers(10, v))
            return EVENT_LINE_UNDECODABLE;
        r->rscnPort = v[0];
        r->rscnWord2 = v[1];
        putWWN(r->rscnSwitchWwn, v + 2);
    } else if (type >= 96 && type <= 127) {
        if (!decodeExtendedRscn(c, r)) {
            // The count may already be set when decoding fails, so both fields are cleared to keep
            // count and list in step.
            r->wwnCount = 0;
            r->wwnList = nullptr;
            return EVENT_LINE_UNDECODABLE;
        }
    } else if (type >= 128 && type <= 159) {
        if (!c.numbers(9, v))
            return EVENT_LINE_UNDECODABLE;
        putWWN(r->apiSwitchWwn, v);
        r->apiStatus = s(v[8]);
    } else if (type == API_EVENT_ZONE || type == API_EVENT_HA) {
        if (!c.numbers(10, v))
            return EVENT_LINE_UNDECODABLE;
        if (type == API_EVENT_ZONE) {
            putWWN(r->zoneSwitchWwn, v);
            r->zoneKind = s(v[8]);
            r->zoneSubkind = s(v[9]);
        } else {
            putWWN(r->haSwitchWwn, v);
            r->haKind = s(v[8]);
            r->haZero = 0;
            r->haCpId = s(v[9]);
        }
    } else if (type == API_EVENT_HBA) {
        if (!c.numbers(30, v))
            return EVENT_LINE_UNDECODABLE;
        putWWN(r->fdmiSwitchWwn, v);
        // Values 8 to 12 must be present but are not stored, hence the jump to 13.
        putWWN(r->fdmiHbaWwn, v + 13);
        putWWN(r->fdmiPortWwn, v + 21);
        r->fdmiKind = v[29];
    } else if (type == API_EVENT_FICON_REGISTRATION) {
        // The last of the 26 values must be present but is not stored; the 34 of the next type end
        // the same way.
        if (!c.numbers(26, v))
            return EVENT_LINE_UNDECODABLE;
        putWWN(r->elsSwitchWwn, v);
        r->elsKind = v[8];
        putWWN(r->elsPortWwn, v + 9);
        putWWN(r->elsNportWwn, v + 17);
    } else if (type == API_EVENT_FICON_RLIR) {
        if (!c.numbers(34, v))
            return EVENT_LINE_UNDECODABLE;
        putWWN(r->rlirSwitchWwn, v);
        r->rlirKind = v[8];
        putWWN(r->rlirPortWwn, v + 9);
        putWWN(r->rlirNportWwn, v + 17);
        putWWN(r->rlirAttachedPortWwn, v + 25);
    } else if (type == API_EVENT_DIAGNOSTICS) {
        // Copied as it stands: unlike takeText, this keeps a newline at the end. Longer payloads
        // are cut to leave room for the NUL.
        size_t n = std::strlen(c.rest());
        size_t room = sizeof r->diagPayload;
        if (n > room - 1)
            n = room - 1;
        std::memcpy(r->diagPayload, c.rest(), n);
        r->diagPayload[n] = '\0';
    }
    return 0;
}

// Refuses lines from terminateEventServer until the next run() clears the flag; decodeEventLine
// has no such gate.
extern "C" int decodeEventData(char const* line, API_eventInfoType* record) {
    if (g_terminated.load() != 0)
        return EVENT_LINE_UNDECODABLE;
    return decodeEventLine(line, record);
}

// open() sets the address back to 0, so one stored before the server starts does not survive.
extern "C" void setEventServerAddr(unsigned int address) { g_address.store(address); }

extern "C" int getEventServerAddr(API_socketAddrType* out) {
    if (out == nullptr || g_ready.load() == 0)
        return EVENT_SERVER_NOT_READY;
    out->addr = g_address.load();
    out->port = g_port.load();
    // Asked a second time in case the server stopped while the two values were read; *out is then
    // filled but does not count.
    return g_ready.load() != 0 ? 0 : EVENT_SERVER_NOT_READY;
}

extern "C" int waitEventServerAddr(API_socketAddrType* out, int millis) {
    if (out == nullptr)
        return EVENT_SERVER_NOT_READY;
    {
        std::unique_lock<std::mutex> hold(g_readyMutex);
        // The predicate covers a server that already listens as well as spurious wake-ups, and a
        // negative time counts as 0. The outcome of the wait is not kept, since getEventServerAddr
        // judges anew.
        g_readyChanged.wait_for(hold, std::chrono::milliseconds(millis > 0 ? millis : 0),
                                [] { return g_ready.load() != 0; });
    }
    return getEventServerAddr(out);
}

extern "C" void terminateEventServer(void) {
    // The flag is set before the write, so that the loop finds it when poll() wakes.
    g_terminated.store(1);
    std::lock_guard<std::mutex> hold(g_wakeMutex);
    if (g_wakeFd >= 0) {
        uint64_t one = 1;
        ssize_t ignored = ::write(g_wakeFd, &one, sizeof one);
        (void)ignored;
    }
}

// Each counter is loaded on its own, so the values need not belong to one moment.
EventReceiverCounts eventReceiverCounts() {
    return EventReceiverCounts{g_counts.accepted.load(),    g_counts.strangers.load(), g_counts.full.load(),
                               g_counts.delivered.load(),   g_counts.undecodable.load(), g_counts.cut.load(),
                               g_counts.idle.load(),        g_counts.replaced.load()};
}

namespace {

// One switch connection: its socket and the part of a line read so far.
typedef std::chrono::steady_clock Clock;

// Between reads length is below EVENT_LINE_MAX, and it is 0 while skipping. The extra byte of line
// is for the NUL that deliver() adds.
struct Client {
    int fd = -1;
    uint32_t peer = 0;     // the switch's address (network order)
    Clock::time_point heard;  // when it last sent something (or connected)
    size_t length = 0;
    bool skipping = false;  // the rest of an over-long line is being skipped
    char line[EVENT_LINE_MAX + 1];
};

class EventServer {
public:
    EventServer(API_eventCallback callback, void (*arriving)(void), void (*arrived)(void))
        : callback_(callback), arriving_(arriving), arrived_(arrived), clients_(EVENT_SERVER_SLOTS) {
        std::memset(&record_, 0, sizeof record_);
        // Full capacity is reserved so that moving a place between the lists never allocates.
        // clients_ is never resized, which keeps the pointers in both lists valid.
        active_.reserve(EVENT_SERVER_SLOTS);
        free_.reserve(EVENT_SERVER_SLOTS);
        for (size_t i = clients_.size(); i > 0; --i)
            free_.push_back(&clients_[i - 1]);
    }
    // Finds nothing left after a normal run(); it matters when an exception leaves run() early.
    ~EventServer() { closeAll(); }
    EventServer(EventServer const&) = delete;
    EventServer& operator=(EventServer const&) = delete;

    int run();

private:
    int open();
    void acceptAll();
    void admit(int fd);
    void serve(Client& client);
    void deliver(Client& client);
    void closeClient(Client& client);
    void closeIdle();
    void closeAll();

    API_eventCallback callback_;
    void (*arriving_)(void);
    void (*arrived_)(void);
    // The places (each with its line buffer, some 2 KB); the rounds look at
    // those in use alone, through active_ (in the order they were taken),
    // so that a round costs what the connections cost, not all 1024 places.
    std::vector<Client> clients_;
    std::vector<Client*> active_;
    std::vector<Client*> free_;  // lowest place last, taken first
    int listenFd_ = -1;
    int wakeFd_ = -1;
    API_eventInfoType record_;
};

// Returns at the first failure and leaves what is already open to run(), which then calls
// closeAll(). The codes tell some of the steps apart, though errTranslation turns them all into
// -44.
int EventServer::open() {
    g_address.store(0);
    listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (listenFd_ < 0)
        return -60502;
    int on = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_ANY);
    // Port 0 lets the system choose a free port; getsockname() below reads back which one it took.
    a.sin_port = 0;
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
        return -60503;
    socklen_t len = sizeof a;
    if (::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
        return -60504;
    g_port.store(ntohs(a.sin_port));
    if (::listen(listenFd_, EVENT_SERVER_SLOTS) != 0)
        return -60505;
    wakeFd_ = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wakeFd_ < 0)
        return -60502;
    return 0;
}

// Takes over fd: it either ends up in a place or is closed here.
void EventServer::admit(int fd) {
    sockaddr_in peer = {};
    socklen_t len = sizeof peer;
    bool known = ::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &len) == 0 && peer.sin_family == AF_INET;
    // A trace line with the peer's address, formed only while it is traced.
    auto trace = [&](auto write) {
        zelt::whenTraced(Vstl_Eventing, [&] {
            char text[INET_ADDRSTRLEN] = "?";
            if (known)
                inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
            write(static_cast<char const*>(text));
        });
    };
    if (!known || !ARPPeerList::isAllowed(peer.sin_addr.s_addr)) {
        ::close(fd);
        g_counts.strangers.fetch_add(1);
        trace([](char const* text) {
            LogManager::tracef(Vstl_Eventing,
                               "Event receiver: connection from %s dropped: not a switch the library is connected to",
                               text);
        });
        return;
    }
    // A switch at its number of places gives up the one silent longest.
    int own = 0;
    Client* quietest = nullptr;
    for (Client* c : active_) {
        if (c->peer != peer.sin_addr.s_addr) continue;
        ++own;
        if (quietest == nullptr || c->heard < quietest->heard) quietest = c;
    }
    int cap = EventReceiverSettings::connectionsPerSwitch.get();
    // With 16 places held at a limit of 16, one is freed and the new connection takes it, so the
    // switch stays at 16. Of two equally quiet connections, the one that took its place first
    // goes.
    if (cap > 0 && quietest != nullptr && own >= cap) {
        closeClient(*quietest);
        g_counts.replaced.fetch_add(1);
        trace([own](char const* text) {
            LogManager::tracef(Vstl_Eventing,
                               "Event receiver: the quietest connection of %s closed: the switch holds its %d places",
                               text, own);
        });
    }
    if (!free_.empty()) {
        Client& c = *free_.back();
        free_.pop_back();
        active_.push_back(&c);
        c.fd = fd;
        c.peer = peer.sin_addr.s_addr;
        c.heard = Clock::now();
        c.length = 0;
        c.skipping = false;
        g_counts.accepted.fetch_add(1);
        // A switch sends its line right after connecting: it is mostly here
        // already, and is read now rather than after one more round's poll.
        serve(c);
        // serve() may have closed the place again, so c is not touched afterwards.
        return;
    }
    ::close(fd);
    g_counts.full.fetch_add(1);
    trace([](char const* text) {
        LogManager::tracef(Vstl_Eventing, "Event receiver: connection from %s refused: all %d places are taken", text,
                           EVENT_SERVER_SLOTS);
    });
}

void EventServer::acceptAll() {
    for (;;) {
        int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd >= 0) {
            admit(fd);
            continue;
        }
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM) {
            // Out of descriptors: give the others a moment before trying again.
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return;  // EAGAIN: nothing more waits
    }
}

void EventServer::closeClient(Client& c) {
    // The test keeps a second call for the same place from putting it into free_ twice. erase()
    // leaves the others in the order they were taken.
    if (c.fd >= 0) {
        ::close(c.fd);
        active_.erase(std::find(active_.begin(), active_.end(), &c));
        free_.push_back(&c);
    }
    c.fd = -1;
    c.length = 0;
    c.skipping = false;
}

// Handles a complete line, one cut at the limit, or a last one without its newline. The callback
// runs inside this call, so no switch is read until it returns, and it must copy what it wants to
// keep because the next line overwrites record_.
void EventServer::deliver(Client& c) {
    c.line[c.length] = '\0';
    c.length = 0;
    if (decodeEventData(c.line, &record_) != 0) {
        g_counts.undecodable.fetch_add(1);
        return;
    }
    g_counts.delivered.fetch_add(1);
    callback_(&record_);
    // The list belongs to the receiver of the record now.
    record_.wwnList = nullptr;
    record_.wwnCount = 0;
}

void EventServer::serve(Client& c) {
    char chunk[4096];
    // One read of at most 4096 bytes; whatever remains makes the next poll() report the socket
    // again.
    ssize_t n = ::recv(c.fd, chunk, sizeof chunk, 0);
    if (n < 0) {
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        closeClient(c);  // reset, aborted, not connected ...
        return;
    }
    if (n == 0) {
        if (c.length > 0 && !c.skipping)
            deliver(c);  // the end of the stream ends the line
        closeClient(c);
        return;
    }
    c.heard = Clock::now();
    for (ssize_t i = 0; i < n && g_terminated.load() == 0; ++i) {
        char b = chunk[i];
        if (c.skipping) {
            if (b == '\n')
                c.skipping = false;
            continue;
        }
        c.line[c.length++] = b;
        if (b == '\n') {
            deliver(c);
        } else if (c.length == EVENT_LINE_MAX) {
            // The line is full without a newline: this part is delivered as a line of its own and
            // the rest, up to the newline, is dropped. A newline that is itself the last fitting
            // character takes the branch above and is not counted as cut.
            deliver(c);
            c.skipping = true;
            g_counts.cut.fetch_add(1);
        }
    }
}

void EventServer::closeIdle() {
    auto limit = std::chrono::milliseconds(EventReceiverSettings::idleCloseMillis.get());
    auto now = Clock::now();
    // From the end, so that a close (which takes the place out of active_)
    // moves nothing not yet looked at.
    for (size_t i = active_.size(); i > 0; --i) {
        Client* c = active_[i - 1];
        if (now - c->heard < limit)
            continue;
        closeClient(*c);
        g_counts.idle.fetch_add(1);
        LogManager::tracef(Vstl_Eventing, "Event receiver: a switch connection silent for %d ms closed",
                           EventReceiverSettings::idleCloseMillis.get());
    }
}

void EventServer::closeAll() {
    while (!active_.empty())
        closeClient(*active_.back());
    if (listenFd_ >= 0)
        ::close(listenFd_);
    listenFd_ = -1;
    std::lock_guard<std::mutex> hold(g_wakeMutex);
    if (wakeFd_ >= 0)
        ::close(wakeFd_);
    wakeFd_ = -1;
    g_wakeFd = -1;
}

int EventServer::run() {
    int rc = open();
    if (rc != 0) {
        closeAll();
        return rc;
    }
    {
        std::lock_guard<std::mutex> hold(g_wakeMutex);
        // Published once open() has succeeded; until then terminateEventServer has no descriptor
        // to write to.
        g_wakeFd = wakeFd_;
    }
    // Clears the flag left by an earlier termination; otherwise the loop would not start and
    // decodeEventData would refuse every line.
    g_terminated.store(0);
    RPCHostServices::setEventServerAddr(&getEventServerAddr);
    // Comes after open(), because from now on getEventServerAddr gives out the port stored there.
    setReady(1);

    std::vector<pollfd> fds;
    std::vector<Client*> owners;
    while (g_terminated.load() == 0) {
        // Rebuilt each round: entry 0 is the wake descriptor, entry 1 the listener, and entry i
        // from 2 on belongs to owners[i - 2].
        fds.clear();
        owners.clear();
        fds.push_back({wakeFd_, POLLIN, 0});
        fds.push_back({listenFd_, POLLIN, 0});
        for (Client* c : active_) {
            fds.push_back({c->fd, POLLIN, 0});
            owners.push_back(c);
        }
        // Half the idle limit, kept between 10 and 1000 ms, so that silence is noticed without any
        // traffic: 30000 gives 1000, 100 gives 50.
        int wait = std::min(1000, std::max(10, EventReceiverSettings::idleCloseMillis.get() / 2));
        int ready = ::poll(fds.data(), fds.size(), wait);
        if (g_terminated.load() != 0)
            break;
        // A timeout or a failed poll(), for example after a signal: there are no events to act on,
        // only the idle check.
        if (ready <= 0) {
            closeIdle();
            continue;
        }
        bool something = false;
        if (arriving_ != nullptr || arrived_ != nullptr) {
            // Starts at 1 because the wake descriptor is not an arrival. arriving_ runs before the
            // first read of the round.
            for (size_t i = 1; i < fds.size() && !something; ++i)
                something = (fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
            if (something && arriving_ != nullptr)
                arriving_();
        }
        // Each readable switch gets one read per round, so none can keep the
        // others waiting.
        for (size_t i = 2; i < fds.size() && g_terminated.load() == 0; ++i)
            if ((fds[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0)
                serve(*owners[i - 2]);
        // Accepting has to follow the reads: admit() can close a place and give it to another
        // connection, after which fds and owners would no longer match.
        if ((fds[1].revents & POLLIN) != 0 && g_terminated.load() == 0)
            acceptAll();
        // Not tied to g_terminated, so that arriving_ is matched by arrived_ even when the server
        // is told to end during this round.
        if (something && arrived_ != nullptr)
            arrived_();
        closeIdle();
    }
    // Withdrawn before the sockets close, so that the port stops being given out first.
    setReady(0);
    closeAll();
    return 0;
}

}  // namespace

extern "C" int waitForEvents(API_eventCallback callback) { return waitForEventsNotifying(callback, nullptr, nullptr); }

extern "C" int waitForEventsNotifying(API_eventCallback callback, void (*arriving)(void), void (*arrived)(void)) {
    if (callback == nullptr)
        return -60502;
    bool idle = false;
    // Only the caller that turns g_running from false to true goes on; another one gets -60507
    // until that server has ended.
    if (!g_running.compare_exchange_strong(idle, true))
        return -60507;
    int rc;
    try {
        EventServer server(callback, arriving, arrived);
        rc = server.run();
    } catch (...) {
        // Reached when the callback throws or an allocation fails; the server's destructor has
        // closed the sockets by then.
        rc = -60502;
    }
    // Repeats the step an exception in run() skips. It has to precede the release of g_running, or
    // it could mark a newly started server as not ready.
    setReady(0);
    g_running.store(false);
    return rc;
}
