/*
 * Receives response packets over TCP and hands them to the response handler. One accept thread
 * polls the listening socket and the connections that have sent nothing yet; once bytes arrive it
 * marks a connection ready, and a worker takes it out of its place, reads one packet, closes it
 * and passes the packet on. The places (clientSockets with the parallel m_waiting), m_holding and
 * the queue counters belong to the queue lock, numThreads and the thread list to the counter lock.
 * Where both locks are held, the queue lock is taken first. A stop goes through the state flag and
 * a wake pipe that ends the polls.
 */
#include "rpc/ARPListener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "foundation/ApiTrace.h"
#include "foundation/CVstlSingleLock.h"
#include "rpc/ARPLog.h"
#include "rpc/ARPPeerList.h"
#include "rpc/ARPSettings.h"

namespace {

constexpr int kBacklog = 1024;
// Longest sleep of the accept thread in one round. If the wake pipe could not be made, a stop is
// noticed when this time runs out.
constexpr int kAcceptPollMs = 1000;
constexpr int kAcceptErrorPauseMs = 100;
// Connections accepted in one round before the silent ones are looked at again.
constexpr int kAcceptsPerRound = 64;

// Reads a big-endian word: 00 00 01 2C gives 300. The casts come before the shifts because a byte
// of 0x80 or more, shifted by 24 as a signed int, would not fit.
uint32_t be32(unsigned char const *p)
{
    return (static_cast<uint32_t>(p[0]) << 24) | (static_cast<uint32_t>(p[1]) << 16) |
           (static_cast<uint32_t>(p[2]) << 8) | static_cast<uint32_t>(p[3]);
}

} // namespace

// ---- ARPServer ----

ARPServer::ARPServer()
    : clientSockets(static_cast<size_t>(ARPSettings::queueSize()), -1)
{
    // Non-blocking, so that the write in setServerState cannot hang on a full pipe. Without a pipe
    // both ends stay -1, and the places that use it check for that.
    if (pipe2(wakePipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        wakePipe[0] = -1;
        wakePipe[1] = -1;
    }
}

ARPServer::~ARPServer()
{
    closeServer();
    if (wakePipe[0] >= 0)
        ::close(wakePipe[0]);
    if (wakePipe[1] >= 0)
        ::close(wakePipe[1]);
}

// The flag is stored before the byte is written, so a thread woken by the pipe already sees the
// stop. The polls here do not read the byte, so the pipe stays readable and wakes every thread
// that polls it, including one that starts its poll later.
void ARPServer::setServerState(bool state)
{
    serverState.store(state);
    if (!state && wakePipe[1] >= 0) {
        char c = 1;
        ssize_t r = ::write(wakePipe[1], &c, 1);
        (void)r;
    }
}

int ARPServer::getclientId(int place) const
{
    if (place < 0 || place >= static_cast<int>(clientSockets.size()))
        return -1;
    return clientSockets[static_cast<size_t>(place)];
}

// Moves failure codes to a range of their own: -9 becomes -1009, while 0 and positive codes stay
// as they are.
int ARPServer::convertARRErrcode(int code)
{
    return code < 0 ? code - 1000 : code;
}

// First non-zero IPv4 address that the host's own name resolves to, in network byte order; 0 when
// the name or an address cannot be found.
uint32_t ARPServer::getLocalHostIP()
{
    char name[256];
    if (gethostname(name, sizeof name) != 0)
        return 0;
    // A name that was cut to fit may come back without its terminator.
    name[sizeof name - 1] = '\0';
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    struct addrinfo *res = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr)
        return 0;
    uint32_t ip = 0;
    for (struct addrinfo *p = res; p != nullptr && ip == 0; p = p->ai_next)
        if (p->ai_family == AF_INET && p->ai_addr != nullptr)
            ip = reinterpret_cast<struct sockaddr_in const *>(p->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return ip;
}

int ARPServer::initServer()
{
    // Non-blocking, because acceptServer is called repeatedly until no connection is pending and
    // must then return instead of waiting.
    listenSock = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    return listenSock >= 0 ? 0 : ARP_SOCKET_ERROR;
}

// Needs initServer first. The address is taken in host byte order. A failure after the socket
// check closes the listening socket and sets it to -1, so a later listenServer fails too.
int ARPServer::bindServer(ARPAddr *addr)
{
    if (addr == nullptr)
        return ARP_BAD_PARAM_ERROR;
    if (listenSock < 0)
        return ARP_BIND_ERROR;
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    sa.sin_addr.s_addr = htonl(addr->getIpAddr());
    sa.sin_port = htons(addr->getPortNum());
    if (::bind(listenSock, reinterpret_cast<struct sockaddr *>(&sa), sizeof sa) != 0) {
        closeServer(listenSock);
        return ARP_BIND_ERROR;
    }
    // Port 0 lets the system choose a port. The chosen one is read back into addr, since that is
    // where the caller learns which port is in use.
    if (addr->getPortNum() == 0) {
        struct sockaddr_in bound = {};
        socklen_t len = sizeof bound;
        if (::getsockname(listenSock, reinterpret_cast<struct sockaddr *>(&bound), &len) != 0 ||
            ntohs(bound.sin_port) == 0) {
            closeServer(listenSock);
            return ARP_GETSOCKNAME_ERROR;
        }
        addr->setPortNum(ntohs(bound.sin_port));
    }
    struct timeval tv = {ARPSettings::receiveTimeoutSeconds(), 0};
    setsockopt(listenSock, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return 0;
}

int ARPServer::listenServer()
{
    if (listenSock < 0 || ::listen(listenSock, kBacklog) != 0) {
        if (listenSock >= 0)
            closeServer(listenSock);
        return ARP_LISTEN_ERROR;
    }
    return 0;
}

// Returns one accepted connection, or -1 when none is pending, on a stop or after an error. An
// interrupted call or a connection its peer has already aborted is skipped and the next one tried.
// The accepted socket is the caller's to close.
int ARPServer::acceptServer()
{
    while (serverState.load() && listenSock >= 0) {
        int s = ::accept4(listenSock, nullptr, nullptr, SOCK_CLOEXEC);
        if (s >= 0)
            return s;
        if (errno == EINTR || errno == ECONNABORTED)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -1;
        // Out of descriptors and the like: the socket stays readable, so pause
        // rather than spin.
        arpLog("ARP: accept failed: %s", std::strerror(errno));
        // The pause waits on the wake pipe, so a stop cuts it short.
        if (wakePipe[0] >= 0) {
            struct pollfd w = {wakePipe[0], POLLIN, 0};
            ::poll(&w, 1, kAcceptErrorPauseMs);
        } else {
            ::usleep(kAcceptErrorPauseMs * 1000);
        }
        return -1;
    }
    return -1;
}

// Reads one whole packet and returns its length. 0 means the peer closed early, announced more
// than the buffer holds or sent more than it announced; -1 means a bad argument, a time-out, a
// stop or a socket error. The first 16 bytes are read on their own because the size word at offset
// 12 tells how much follows.
int ARPServer::recvServer(int sock, char *buffer, int length)
{
    if (sock < 0 || buffer == nullptr || length < static_cast<int>(ARP_HEADER_SIZE))
        return -1;
    // One deadline for the whole packet, not a fresh one for each read, so a peer that sends a
    // byte now and then cannot keep a worker beyond it.
    int64_t deadline = arpNowMs() + static_cast<int64_t>(ARPSettings::receiveTimeoutSeconds()) * 1000;
    int got = 0;
    int total = -1;   // known once the size word is in
    for (;;) {
        if (total > 0 && got == total) {
            // A packet longer than it announced is not a packet of this format.
            char extra;
            // Peeks without waiting: a closed peer (0) or nothing there yet (-1) both leave the
            // packet accepted. Only surplus bytes that have already arrived are noticed.
            ssize_t more = ::recv(sock, &extra, 1, MSG_PEEK | MSG_DONTWAIT);
            return more > 0 ? 0 : got;
        }
        int64_t left = deadline - arpNowMs();
        if (left <= 0 || !serverState.load())
            return -1;
        // The socket and the wake pipe are polled together so that a stop ends the read at once.
        // The accepted socket is a blocking one, which is why recv is called only after the poll
        // has reported it.
        struct pollfd fds[2];
        int n = 0;
        fds[n++] = {sock, POLLIN, 0};
        if (wakePipe[0] >= 0)
            fds[n++] = {wakePipe[0], POLLIN, 0};
        int r = ::poll(fds, static_cast<nfds_t>(n), static_cast<int>(left));
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (r == 0 || (fds[0].revents & (POLLIN | POLLERR | POLLHUP)) == 0)
            continue;   // time-out or stop: checked at the top
        int want = (total > 0 ? total : 16) - got;
        if (want <= 0)
            want = 1;
        ssize_t k = ::recv(sock, buffer + got, static_cast<size_t>(want), 0);
        if (k < 0) {
            if (errno == EINTR || errno == EAGAIN)
                continue;
            return -1;
        }
        if (k == 0)
            return 0;   // closed before the whole packet arrived
        got += static_cast<int>(k);
        if (total < 0 && got >= 16) {
            uint32_t size = be32(reinterpret_cast<unsigned char *>(buffer) + 12);
            // Compared by subtraction, which cannot go below zero after the length check at the
            // top. A huge size word is thus refused before it is added to the header size and
            // turned into an int.
            if (size > static_cast<uint32_t>(length) - ARP_HEADER_SIZE)
                return 0;   // larger than the buffer
            total = static_cast<int>(ARP_HEADER_SIZE + size);
        }
    }
}

// Closes the waiting connections and the listening socket, but leaves m_waiting and the counters
// alone; terminateARPListener resets those itself. A connection a worker is reading has left
// clientSockets and is not touched here.
void ARPServer::closeServer()
{
    for (int &s : clientSockets) {
        if (s >= 0) {
            ::close(s);
            s = -1;
        }
    }
    if (listenSock >= 0) {
        ::close(listenSock);
        listenSock = -1;
    }
}

void ARPServer::closeServer(int sock)
{
    if (sock < 0)
        return;
    ::close(sock);
    if (sock == listenSock)
        listenSock = -1;
}

// ---- ARPListener ----

ARPListener::ARPListener()
    : arpAddr(new ARPAddr(0, static_cast<unsigned short>(ARPSettings::listenPort()))),
      handler(new ARPArrRespHandler()),
      m_waiting(clientSockets.size())
{
    int rc = initServer();
    if (rc == 0)
        rc = bindServer(arpAddr.get());
    if (rc == 0)
        rc = listenServer();
    if (rc != 0) {
        closeServer();
        arpAddr->setPortNum(0);
        m_setupError = rc;
        arpLog("ARP: the receiver could not be set up (%d): asynchronous responses are not received", rc);
    } else {
        arpLog("ARP: receiver listening on port %u", static_cast<unsigned>(arpAddr->getPortNum()));
    }
}

ARPListener::~ARPListener()
{
    terminateARPListener();
}

int ARPListener::getNumThreads() const
{
    CVstlSingleLock guard(&m_counterLock, true);
    return numThreads;
}

int ARPListener::queuedConnections() const
{
    CVstlSingleLock guard(&m_queueLock.mutex(), true);
    return m_queued;
}

int ARPListener::readableConnections() const
{
    CVstlSingleLock guard(&m_queueLock.mutex(), true);
    return m_ready;
}

// The text is turned into a network-order address, the form m_holding uses as its key. Text that
// is no IPv4 address and a switch without an entry both give 0.
int ARPListener::queuedConnections(char const *address) const
{
    struct in_addr a = {};
    if (address == nullptr || inet_pton(AF_INET, address, &a) != 1)
        return 0;
    CVstlSingleLock guard(&m_queueLock.mutex(), true);
    auto it = m_holding.find(a.s_addr);
    return it == m_holding.end() ? 0 : it->second.waiting;
}

int ARPListener::busyWorkers() const
{
    CVstlSingleLock guard(&m_queueLock.mutex(), true);
    return m_busy;
}

void ARPListener::setNumThreads(int n)
{
    CVstlSingleLock guard(&m_counterLock, true);
    numThreads = n;
}

// Takes effect once, and not at all after terminateARPListener. Both flags are checked under the
// counter lock, so a stop that comes later finds the accept thread already stored and can join it.
void ARPListener::startARPListener()
{
    {
        CVstlSingleLock guard(&m_counterLock, true);
        if (m_started || m_terminated)
            return;
        m_started = true;
        try {
            ++numThreads;
            m_acceptThread = std::thread(&ARPListener::acceptThreadMain, this);
        } catch (std::system_error const &) {
            --numThreads;
            arpLog("ARP: the accept thread could not be started");
            return;
        }
    }
    // Called after the counter lock is released: starting workers takes the queue lock and then
    // the counter lock, and holding the latter here would reverse that order.
    arpThreadPoolCreate(ARPSettings::initialWorkers());
}

// Returns how many workers were started, which is fewer than asked for when the maximum is
// reached, a thread cannot be created or the server is stopping.
int ARPListener::arpThreadPoolCreate(int count)
{
    int started = 0;
    CVstlSingleLock guard(&m_queueLock.mutex(), true);
    for (int i = 0; i < count; ++i)
        if (startWorkerLocked() == 0)
            ++started;
    return started;
}

int ARPListener::arpAddThreadToPool()
{
    CVstlSingleLock guard(&m_queueLock.mutex(), true);
    return startWorkerLocked();
}

// Under the queue lock.
int ARPListener::startWorkerLocked()
{
    // The state is checked under the queue lock, which terminateARPListener takes after clearing
    // the state. From then on no worker can be added, so the list it joins is complete.
    if (!getServerState() || m_workers >= ARPSettings::maxWorkers())
        return -1;
    CVstlSingleLock guard(&m_counterLock, true);
    // numThreads is raised before the thread exists and lowered again on failure. Besides a
    // refused thread, the vector may fail to grow, hence the wider exception type.
    try {
        ++numThreads;
        m_workerThreads.emplace_back(&ARPListener::workerThreadMain, this);
    } catch (std::exception const &) {
        --numThreads;
        arpLog("ARP: a worker thread could not be started");
        return -1;
    }
    ++m_workers;
    return 0;
}

void ARPListener::arpDestroyThreadPool()
{
    // Workers end by themselves once the server stops; wait for them.
    std::vector<std::thread> threads;
    {
        // The list is swapped out and joined without the lock, because an ending worker needs the
        // counter lock to lower numThreads; joining while holding it would never finish.
        CVstlSingleLock guard(&m_counterLock, true);
        threads.swap(m_workerThreads);
    }
    for (std::thread &t : threads)
        if (t.joinable())
            t.join();
}

void ARPListener::acceptThreadMain()
{
    // The loop returns -1 when the server stops, so the listening socket is closed by the same
    // thread that polls it.
    if (waitForArrResponses() != 0)
        closeServer(listenSock);
    CVstlSingleLock guard(&m_counterLock, true);
    --numThreads;
}

// Runs rounds until the stop: collect the sockets to watch, poll without the lock, mark or close
// the watched connections, admit newcomers, then see that enough workers are there. Connections
// found silent before the poll still hold their places after it, because workers take only ready
// ones, and marking, closing and admitting happen on this thread.
int ARPListener::waitForArrResponses()
{
    std::vector<struct pollfd> fds;
    std::vector<int> silentPlaces;   // the place of each watched connection, from fds[firstSilent]
    while (getServerState()) {
        fds.clear();
        silentPlaces.clear();
        if (wakePipe[0] >= 0)
            fds.push_back({wakePipe[0], POLLIN, 0});
        int listenAt = -1;
        if (listenSock >= 0) {
            listenAt = static_cast<int>(fds.size());
            fds.push_back({listenSock, POLLIN, 0});
        }
        size_t const firstSilent = fds.size();
        int64_t const silenceMs = static_cast<int64_t>(ARPSettings::receiveTimeoutSeconds()) * 1000;
        int64_t waitMs = kAcceptPollMs;
        {
            CVstlSingleLock guard(&m_queueLock.mutex(), true);
            int64_t const now = arpNowMs();
            for (size_t p = 0; p < clientSockets.size(); ++p) {
                // Ready connections are left out: their unread bytes would make the poll return at
                // once, round after round, until a worker took them.
                if (clientSockets[p] < 0 || m_waiting[p].readyOrder != 0)
                    continue;
                fds.push_back({clientSockets[p], POLLIN, 0});
                silentPlaces.push_back(static_cast<int>(p));
                // Shortens the sleep to the nearest silence limit. With a limit of 30 s, a
                // connection accepted 29.6 s ago brings the wait from 1000 ms down to 400 ms; one
                // already past its limit brings it to 0.
                waitMs = std::min(waitMs, std::max<int64_t>(0, m_waiting[p].acceptedMs + silenceMs - now));
            }
        }
        // Without any socket this only waits for the stop.
        int r = fds.empty() ? (::usleep(static_cast<useconds_t>(waitMs) * 1000), 0)
                            : ::poll(fds.data(), static_cast<nfds_t>(fds.size()), static_cast<int>(waitMs));
        if (!getServerState())
            break;
        // An interrupted poll goes on below: revents is consulted only when r is positive, but the
        // silence limits are still applied.
        if (r < 0 && errno != EINTR) {
            arpLog("ARP: waiting for connections failed: %s", std::strerror(errno));
            ::usleep(kAcceptErrorPauseMs * 1000);
            continue;
        }
        CVstlSingleLock guard(&m_queueLock.mutex(), true);
        // The watched connections first: a newcomer may take a place given up here.
        int64_t const now = arpNowMs();
        for (size_t i = 0; i < silentPlaces.size(); ++i) {
            int const place = silentPlaces[i];
            Waiting &w = m_waiting[static_cast<size_t>(place)];
            // Bytes that arrive just as the limit passes still count, since readiness is tested
            // first. A hang-up or error also makes the connection ready; the worker's recv then
            // finds out and the socket is closed there. The number given is at least 1, as 0 marks
            // a silent connection.
            if (r > 0 && (fds[firstSilent + i].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
                w.readyOrder = ++m_arrivals;
                ++m_ready;
            } else if (now - w.acceptedMs >= silenceMs) {
                ++m_closedSilent;
                closePlaceLocked(place);
                forgetIfUnusedLocked(w.peer);
                arpLog("ARP: a connection that sent nothing for %d s closed", ARPSettings::receiveTimeoutSeconds());
            }
        }
        if (r > 0 && listenAt >= 0 && (fds[static_cast<size_t>(listenAt)].revents & (POLLIN | POLLERR | POLLHUP)) != 0) {
            // Released while accepting, because acceptServer may pause after an error and workers
            // must be able to take connections meanwhile. admitLocked gets the lock again for each
            // newcomer.
            guard.unlock();
            for (int k = 0; k < kAcceptsPerRound && getServerState(); ++k) {
                int s = acceptServer();
                if (s < 0)
                    break;
                struct sockaddr_in peer = {};
                socklen_t len = sizeof peer;
                // Peers that are not on the list are turned away before they can take a place or
                // push out a waiting connection.
                if (::getpeername(s, reinterpret_cast<struct sockaddr *>(&peer), &len) != 0 ||
                    peer.sin_family != AF_INET || !ARPPeerList::isAllowed(peer.sin_addr.s_addr)) {
                    ++m_refusedPeers;
                    ::close(s);
                    zelt::whenTraced(Vstl_ConnectionMgr, [&] {
                        char text[INET_ADDRSTRLEN] = "?";
                        inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text);
                        arpLog("ARP: connection from %s dropped: not a switch the library is connected to", text);
                    });
                    continue;
                }
                CVstlSingleLock admit(&m_queueLock.mutex(), true);
                admitLocked(s, peer.sin_addr.s_addr);
            }
            guard.lock();
        }
        // Every connection with bytes to read gets a free worker, up to the
        // most allowed: one that then sends slowly holds up only its own.
        int const readable = readableWaitingLocked();
        while (m_workers - m_busy < readable && startWorkerLocked() == 0) {
        }
        if (readable > 0)
            m_queueLock.notifyAll();
    }
    return -1;
}

// Under the queue lock.
void ARPListener::admitLocked(int sock, uint32_t peer)
{
    char text[INET_ADDRSTRLEN] = "?";
    struct in_addr a = {};
    a.s_addr = peer;
    inet_ntop(AF_INET, &a, text, sizeof text);
    int place = -1;
    bool const atItsPlaces = m_holding[peer].waiting >= ARPSettings::placesPerSwitch();
    if (atItsPlaces) {
        place = oldestSilentLocked(peer);
    } else {
        for (size_t p = 0; p < clientSockets.size() && place < 0; ++p)
            if (clientSockets[p] < 0)
                place = static_cast<int>(p);
        if (place < 0)
            place = silentPlaceToGiveUpLocked(peer);
    }
    if (place < 0) {
        // The lookup above may have created an entry for this switch, which must not stay behind
        // after a refusal.
        forgetIfUnusedLocked(peer);
        ++(atItsPlaces ? m_refusedSwitch : m_refusedFull);
        ::close(sock);
        if (atItsPlaces)
            arpLog("ARP: connection from %s refused: its %d places hold connections being sent", text,
                   ARPSettings::placesPerSwitch());
        else
            arpLog("ARP: connection from %s refused: all %d places are taken", text,
                   static_cast<int>(clientSockets.size()));
        return;
    }
    if (clientSockets[static_cast<size_t>(place)] >= 0) {
        uint32_t const gone = m_waiting[static_cast<size_t>(place)].peer;
        ++m_replaced;
        closePlaceLocked(place);
        forgetIfUnusedLocked(gone);
        arpLog("ARP: a silent connection closed for a newcomer from %s", text);
    }
    clientSockets[static_cast<size_t>(place)] = sock;
    // The final 0 marks the connection as silent. The running accept number, unlike the time, also
    // orders connections accepted within the same millisecond.
    m_waiting[static_cast<size_t>(place)] = Waiting{peer, arpNowMs(), ++m_accepts, 0};
    // If the replaced connection was this switch's last one, its entry has just been erased, and
    // this creates a new one starting from zero.
    ++m_holding[peer].waiting;
    ++m_queued;
}

// Closes a waiting connection and empties its place (its switch stays in
// m_holding: see forgetIfUnusedLocked).
void ARPListener::closePlaceLocked(int place)
{
    int &s = clientSockets[static_cast<size_t>(place)];
    if (s < 0)
        return;
    ::close(s);
    s = -1;
    Waiting &w = m_waiting[static_cast<size_t>(place)];
    if (w.readyOrder != 0)
        --m_ready;
    w.readyOrder = 0;
    --m_holding[w.peer].waiting;
    --m_queued;
}

// Keeps m_holding limited to switches with a waiting connection or one being read. The entry must
// outlast the reading, because the worker lowers its reading count afterwards.
void ARPListener::forgetIfUnusedLocked(uint32_t peer)
{
    auto it = m_holding.find(peer);
    if (it != m_holding.end() && it->second.waiting <= 0 && it->second.reading <= 0)
        m_holding.erase(it);
}

// The place of the connection of that switch that has waited longest
// without sending anything; -1 when it has none.
int ARPListener::oldestSilentLocked(uint32_t peer) const
{
    int best = -1;
    for (size_t p = 0; p < clientSockets.size(); ++p) {
        Waiting const &w = m_waiting[p];
        if (clientSockets[p] < 0 || w.readyOrder != 0 || w.peer != peer)
            continue;
        if (best < 0 || w.acceptOrder < m_waiting[static_cast<size_t>(best)].acceptOrder)
            best = static_cast<int>(p);
    }
    return best;
}

// With every place taken: the place a newcomer of that switch may take, the
// longest silent connection of the switch holding the most places when that
// is its own or holds at least two more than its own (so the exchange leaves
// it no smaller than the newcomer's); -1 when there is none.
int ARPListener::silentPlaceToGiveUpLocked(uint32_t newcomer) const
{
    auto own = m_holding.find(newcomer);
    int const mine = own == m_holding.end() ? 0 : own->second.waiting;
    int best = -1;
    int bestHeld = 0;
    for (size_t p = 0; p < clientSockets.size(); ++p) {
        Waiting const &w = m_waiting[p];
        if (clientSockets[p] < 0 || w.readyOrder != 0)
            continue;
        auto h = m_holding.find(w.peer);
        int const held = h == m_holding.end() ? 0 : h->second.waiting;
        // Suppose the newcomer's switch holds 2 places. Taking one from a switch with 3 would
        // merely swap the numbers, and the two could go on displacing each other; taking one from
        // a switch with 4 leaves 3 each.
        if (w.peer != newcomer && held < mine + 2)
            continue;
        Waiting const *b = best < 0 ? nullptr : &m_waiting[static_cast<size_t>(best)];
        // The largest holder wins, then the connection accepted first. The newcomer's own switch
        // therefore loses a connection only if no other eligible switch holds more places.
        if (b == nullptr || held > bestHeld || (held == bestHeld && w.acceptOrder < b->acceptOrder)) {
            best = static_cast<int>(p);
            bestHeld = held;
        }
    }
    return best;
}

// The connection a worker reads next: of those with bytes to read whose
// switch is read by fewer than its workers, the first to send; -1 when none.
int ARPListener::nextReadyLocked() const
{
    int const perSwitch = ARPSettings::workersPerSwitch();
    int best = -1;
    for (size_t p = 0; p < clientSockets.size(); ++p) {
        Waiting const &w = m_waiting[p];
        if (clientSockets[p] < 0 || w.readyOrder == 0)
            continue;
        if (best >= 0 && w.readyOrder > m_waiting[static_cast<size_t>(best)].readyOrder)
            continue;
        auto h = m_holding.find(w.peer);
        // A switch at its limit is passed over instead of holding up the queue. With a limit of 2
        // and switch A being read by 2 workers, A's connections with order 5 and 6 wait while B's
        // with order 7 is chosen.
        if (h != m_holding.end() && h->second.reading >= perSwitch)
            continue;
        best = static_cast<int>(p);
    }
    return best;
}

// Connections with bytes to read that a worker may take now.
int ARPListener::readableWaitingLocked() const
{
    if (m_ready == 0)
        return 0;
    int const perSwitch = ARPSettings::workersPerSwitch();
    // Counts what this pass has already granted each switch. With a limit of 4, a switch that is
    // read by 1 worker and has 5 ready connections adds 3; without this map it would add 5, and
    // workers would be started with nothing to read.
    std::map<uint32_t, int> taken;
    int n = 0;
    for (size_t p = 0; p < clientSockets.size(); ++p) {
        Waiting const &w = m_waiting[p];
        if (clientSockets[p] < 0 || w.readyOrder == 0)
            continue;
        auto h = m_holding.find(w.peer);
        int const reading = (h == m_holding.end() ? 0 : h->second.reading) + taken[w.peer];
        if (reading < perSwitch) {
            ++taken[w.peer];
            ++n;
        }
    }
    return n;
}

// Holds the queue lock except while reading a packet or checking for time-outs, so choosing a
// connection and taking it out of its place are one step and no two workers get the same one.
void ARPListener::workerThreadMain()
{
    CVstlSingleLock guard(&m_queueLock.mutex(), true);
    for (;;) {
        int place = -1;
        while (getServerState() && (place = nextReadyLocked()) < 0) {
            int rc = m_queueLock.wait(ARPSettings::workerWaitSeconds());
            if (rc != 0 && m_ready == 0 && getServerState()) {
                // Idle: look for messages left open too long.
                guard.unlock();
                handler->checkARPMsgTimeout();
                guard.lock();
            }
        }
        // On a stop the inner loop may end with place still -1, so this check has to come before
        // place is used.
        if (!getServerState())
            break;
        int s = clientSockets[static_cast<size_t>(place)];
        uint32_t const peer = m_waiting[static_cast<size_t>(place)].peer;
        // From here the socket belongs to this worker. The emptied place can go to a newcomer
        // during the read, and the connection counts as reading instead of waiting for its switch.
        clientSockets[static_cast<size_t>(place)] = -1;
        m_waiting[static_cast<size_t>(place)] = Waiting{};
        --m_queued;
        --m_ready;
        Holding &h = m_holding[peer];
        --h.waiting;
        ++h.reading;
        ++m_busy;
        guard.unlock();
        invokeRespHandler(s);
        guard.lock();
        --m_holding[peer].reading;
        forgetIfUnusedLocked(peer);
        --m_busy;
        // A connection of that switch held back for its workers may be read now.
        if (m_ready > 0)
            m_queueLock.notifyAll();
    }
    --m_workers;
    guard.unlock();
    CVstlSingleLock counter(&m_counterLock, true);
    --numThreads;
}

// Handles one connection, which carries one packet. The socket is closed right after the read,
// before any decoding. The result is 0 whatever happens; failures reach the requester through the
// handler.
int ARPListener::invokeRespHandler(int sock)
{
    if (sock < 0)
        return 0;
    std::vector<unsigned char> buffer(ARP_RECV_BUFFER_SIZE);
    int n = recvServer(sock, reinterpret_cast<char *>(buffer.data()), static_cast<int>(buffer.size()));
    ::close(sock);
    if (n <= 0) {
        arpLog("ARP: connection closed without a whole packet (%d)", n);
        return 0;
    }
    // A packet nobody awaits is not decoded at all (decompression alone may
    // take megabytes): it would be dropped anyway.
    uint32_t id = be32(buffer.data() + 4);
    if (!handler->isAwaited(id)) {
        ++m_droppedUnawaited;
        arpLog("ARP: packet of transaction %u dropped unread: nobody awaits it", id);
        return 0;
    }
    ARPArrResp packet;
    int r = packet.processArrResponseBuffer(buffer.data(), static_cast<size_t>(n));
    // A packet that decodes well but carries a failure code from the switch is treated like one
    // that could not be decoded.
    if (r == 0 && packet.getRetCode() != 0)
        r = static_cast<int>(packet.getRetCode());
    if (r != 0) {
        if (packet.headerDecoded()) {
            arpLog("ARP: packet %u of transaction %u failed (%d): the transaction ends with a failure",
                   packet.getSeqid(), packet.getTranxid(), r);
            // With the id known, the requester is told now instead of waiting for its time-out. It
            // receives the general failure status; the exact code goes only to the log.
            handler->reportFailure(packet.getTranxid(), ARPArrRespHandler::WAIT_FAILED);
        } else {
            arpLog("ARP: packet without a readable header dropped");
        }
        return 0;
    }
    handler->assembleArpPkt(&packet);
    // Checked after an assembled packet too, since workers that are kept busy may not reach the
    // check in their idle wait.
    handler->checkARPMsgTimeout();
    return 0;
}

// The order matters: clear the state, wake the workers, release the requesters, join the threads,
// and only then close the sockets and reset the tables. Closing earlier could leave a thread
// polling a descriptor number that has been given to something else. A second call returns at
// once.
void ARPListener::terminateARPListener()
{
    {
        CVstlSingleLock guard(&m_counterLock, true);
        if (m_terminated)
            return;
        m_terminated = true;
    }
    setServerState(false);
    {
        // A worker holds this lock from its check of the state until it waits, so notifying under
        // the lock cannot fall between the two and be missed.
        CVstlSingleLock guard(&m_queueLock.mutex(), true);
        m_queueLock.notifyAll();
    }
    handler->cancelAllWaits();
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    arpDestroyThreadPool();
    {
        CVstlSingleLock guard(&m_queueLock.mutex(), true);
        closeServer();
        std::fill(m_waiting.begin(), m_waiting.end(), Waiting{});
        m_holding.clear();
        m_queued = 0;
        m_ready = 0;
    }
}

int ARPListener::callerWait(uint32_t tranxid, char **data, uint32_t *size, char const *path)
{
    return callerWait(tranxid, data, size, path, ARPSettings::callerWaitSeconds());
}

// With a path, the file is opened before the wait, so an existing file is emptied even if no
// response comes. If it cannot be opened there is no wait at all, and *data is set to null.
int ARPListener::callerWait(uint32_t tranxid, char **data, uint32_t *size, char const *path, int timeoutSeconds)
{
    FILE *fp = nullptr;
    if (path != nullptr) {
        fp = std::fopen(path, "w");
        if (fp == nullptr) {
            if (data != nullptr)
                *data = nullptr;
            return ARP_BAD_PARAM_ERROR;
        }
    }
    int rc = handler->callerWait(tranxid, data, size, fp, timeoutSeconds);
    // Buffered output may fail only when the file is closed, so a delivered file counts as
    // delivered only after fclose succeeds. Other results are kept as they are.
    if (fp != nullptr && std::fclose(fp) != 0 && rc == ARPArrRespHandler::WAIT_FILE)
        rc = ARPArrRespHandler::WAIT_NOTHING;
    return rc;
}
