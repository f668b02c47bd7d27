/*
 * Wraps IPv4 stream and datagram sockets in a base class that owns the descriptor, a client that
 * connects and a server that accepts connections or reads datagrams. Transfers are loops: wait in
 * poll when a time-out is given, make one system call, then sort a failure by errno. Results are a
 * count or a bool, with the explanation left as text in m_message. m_peer is shared by both roles:
 * the client's connect() fills it, the datagram server overwrites it with each sender, and
 * datagram writes go to whatever it holds.
 */
#include "foundation/CVstlSocket.h"

#include "foundation/CVstlCondition.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {
std::string systemError(int err)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, "System error, %d , receive->", err);
    return buf;
}

// Errors that leave the descriptor usable. The send loops turn a write of zero bytes into EAGAIN,
// so that case lands here too.
bool interruptedOrWouldBlock(int err)
{
    return err == EINTR || err == EAGAIN || err == EWOULDBLOCK;
}

// Consecutive writes that made no progress before sendBuffer gives up.
const int SEND_NO_PROGRESS_LIMIT = 3;
} // namespace

// ---------------------------------------------------------------- CVstlSocket

CVstlSocket::CVstlSocket(char const *name)
    : m_name(name != nullptr ? name : ""), m_port(-1), m_fd(-1), m_address(ADDRESS_UNKNOWN),
      m_stream(true)
{
    // The other constructors delegate to this one, so each starts without a descriptor, with port
    // -1 and an empty peer.
    std::memset(&m_peer, 0, sizeof m_peer);
}

// Adopts an open descriptor and from then on owns it. The port stays -1, so a transfer that fails
// with ENOTCONN leaves the descriptor open; the destructor still closes it.
CVstlSocket::CVstlSocket(char const *name, int descriptor) : CVstlSocket(name)
{
    m_fd = descriptor;
}

CVstlSocket::CVstlSocket(char const *name, char const *host, int port, bool stream)
    : CVstlSocket(name)
{
    m_host = host != nullptr ? host : "";
    m_port = port;
    m_stream = stream;
    // The lookup happens during construction and may block. A failed one is not reported here; it
    // leaves ADDRESS_UNKNOWN for connect() to refuse.
    m_address = resolve(m_host);
}

// Used for the local end: the host is this machine's own name. When that name can't be read, the
// address stays ADDRESS_UNKNOWN.
CVstlSocket::CVstlSocket(char const *name, int port, bool stream) : CVstlSocket(name)
{
    m_port = port;
    m_stream = stream;
    char local[513];
    if (gethostname(local, 512) != 0) {
        m_message = "CVstlSocket::CVstlSocket(int ): get host name error";
        return;
    }
    // gethostname need not terminate a name it had to cut, so the byte beyond the 512 offered is
    // set here.
    local[512] = '\0';
    m_host = local;
    m_address = resolve(m_host);
}

CVstlSocket::~CVstlSocket()
{
    if (isConnected())
        ::close(m_fd);
}

// Gives the address in network byte order, ready for sin_addr. Dotted text is converted directly,
// without a name lookup; for a name, the first address found is taken.
uint32_t CVstlSocket::resolve(std::string const &host)
{
    if (host.empty())
        return ADDRESS_UNKNOWN;
    struct in_addr a;
    if (inet_pton(AF_INET, host.c_str(), &a) == 1)
        return a.s_addr;
    struct addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    struct addrinfo *res = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &res) != 0 || res == nullptr)
        return ADDRESS_UNKNOWN;
    // The cast relies on the AF_INET hint, which limits the results to IPv4 addresses.
    uint32_t addr = reinterpret_cast<struct sockaddr_in *>(res->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(res);
    return addr;
}

// Looks the host up again, but keeps the previous address when the lookup fails.
void CVstlSocket::hostInetName()
{
    uint32_t a = resolve(m_host);
    if (a != ADDRESS_UNKNOWN)
        m_address = a;
}

// Replaces m_fd without closing it, so the object must hold no descriptor at this point.
// SOCK_CLOEXEC keeps the socket from leaking into programs started with exec.
int CVstlSocket::createSocket()
{
    m_fd = ::socket(AF_INET, (m_stream ? SOCK_STREAM : SOCK_DGRAM) | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        m_fd = -1;
        m_message = "CVstlSocket::createSocket(), can't create socket error";
        return -1;
    }
    return m_fd;
}

bool CVstlSocket::isConnected() const
{
    return m_fd >= 0;
}

bool CVstlSocket::disconnect()
{
    if (!isConnected())
        return true;
    int rc = ::close(m_fd);
    // Forgotten even when close reports an error, so the same number is not closed twice after the
    // system has given it to something else.
    m_fd = -1;
    return rc == 0;
}

// Waits up to timeout seconds for the descriptor. With 0 there is no wait, and the following read
// or write blocks as the descriptor itself does. On expiry errno is set to ETIMEDOUT, so the
// receive loops can treat it like a failed system call.
bool CVstlSocket::waitReady(short events, unsigned int timeout)
{
    if (timeout == 0)
        return true;
    struct pollfd p;
    p.fd = m_fd;
    p.events = events;
    p.revents = 0;
    int rc;
    do {
        rc = ::poll(&p, 1, static_cast<int>(timeout) * 1000);
    } while (rc < 0 && errno == EINTR);
    if (rc == 0) {
        errno = ETIMEDOUT;
        return false;
    }
    return true;   // ready, or an error that the next read or write reports
}

long CVstlSocket::writeOnce(char const *data, int length, bool bounded)
{
    // No SIGPIPE when the peer has gone: the error comes back as EPIPE. A bounded
    // write takes only what fits now, so the next wait applies the time-out.
    int flags = MSG_NOSIGNAL | (bounded ? MSG_DONTWAIT : 0);
    if (m_stream) {
        ssize_t n = ::send(m_fd, data, static_cast<size_t>(length), flags);
        // An adopted descriptor may be something other than a socket, such as a pipe, which send
        // refuses and write accepts.
        if (n < 0 && errno == ENOTSOCK)
            n = ::write(m_fd, data, static_cast<size_t>(length));
        return n;
    }
    // Datagram sockets are not connected, so the destination in m_peer goes along with each write.
    return ::sendto(m_fd, data, static_cast<size_t>(length), flags,
                    reinterpret_cast<struct sockaddr const *>(&m_peer), sizeof m_peer);
}

long CVstlSocket::readOnce(char *data, int length)
{
    if (m_stream)
        return ::read(m_fd, data, static_cast<size_t>(length));
    // The sender's address is not asked for, so reading this way leaves m_peer unchanged.
    return ::recvfrom(m_fd, data, static_cast<size_t>(length), 0, nullptr, nullptr);
}

void CVstlSocket::pauseOneSecond()
{
    CVstlCondition pause;
    // Nobody else can notify this local condition, so the wait acts as a delay. checkThenWait
    // would not do: a new condition starts signalled and it would return at once.
    pause.wait(1);
}

// Ending shared by both send loops. Only ENOTCONN closes the descriptor, and only when the object
// has a port of its own; after other errors it stays open.
void CVstlSocket::sendFailed(char const *loop, int err)
{
    m_message = std::string(loop) + ", send failed";
    if (err == ENOTCONN) {
        m_message += ", link disconnected";
        if (m_port >= 1)
            disconnect();
    }
}

// Sends until all bytes are out or a failure stops it, and returns the count sent: if 4 of 10
// bytes went out before an error, the result is 4. The time-out applies to each wait, not to the
// whole call.
int CVstlSocket::send(char const *buffer, int length, unsigned int timeout)
{
    if (buffer == nullptr || length < 1) {
        m_message = "CVstlSocket::send(...), invalid buffer";
        return 0;
    }
    int sent = 0;
    bool stopped = false;
    bool paused = false;
    while (sent < length && !stopped) {
        long n;
        if (!waitReady(POLLOUT, timeout)) {
            m_message = "CVstlSocket::send(...), send timed out";
            stopped = true;
            break;
        }
        n = writeOnce(buffer + sent, length - sent, timeout > 0);
        if (n >= 1) {
            sent += static_cast<int>(n);
            continue;
        }
        // A write that returns 0 sets no errno, so it is treated as one that would block.
        int err = n == 0 ? EAGAIN : errno;
        m_message = systemError(err);
        if (interruptedOrWouldBlock(err)) {
            // One pause is allowed per call. Progress does not clear the flag, so the second
            // interruption or would-block ends the loop with the count reached.
            if (paused) {
                stopped = true;
            } else {
                paused = true;
                pauseOneSecond();
            }
        } else {
            sendFailed("CVstlSocket::send(...)", err);
            stopped = true;
        }
    }
    if (!stopped)
        m_message = "CVstlSocket::send(...), success";
    return sent;
}

// Like send() in result and time-out, but without the fixed pause: a write that would block waits
// for room, and the limit counts only fruitless tries in a row.
int CVstlSocket::sendBuffer(void const *buffer, int length, unsigned int timeout)
{
    if (buffer == nullptr || length < 1) {
        m_message = "CVstlSocket::sendBuffer(...), invalid buffer";
        return 0;
    }
    char const *data = static_cast<char const *>(buffer);
    int sent = 0;
    bool stopped = false;
    int noProgress = 0;
    while (sent < length && !stopped) {
        if (!waitReady(POLLOUT, timeout)) {
            m_message = "CVstlSocket::sendBuffer(...), send timed out";
            stopped = true;
            break;
        }
        long n = writeOnce(data + sent, length - sent, timeout > 0);
        if (n >= 1) {
            sent += static_cast<int>(n);
            // Progress restores the full number of tries, so a slow but moving transfer is not cut
            // off.
            noProgress = 0;
            continue;
        }
        int err = n == 0 ? EAGAIN : errno;
        m_message = systemError(err);
        if (interruptedOrWouldBlock(err)) {
            // Tried again, but never in a tight loop without end: a would-block
            // write waits for room (at most a second each time), and the tries
            // without progress are limited.
            if (++noProgress >= SEND_NO_PROGRESS_LIMIT) {
                m_message = "CVstlSocket::sendBuffer(...), send failed";
                stopped = true;
            } else if (err != EINTR) {
                // Returns as soon as there is room, or after a second; the result is ignored
                // because the next write shows whether it helped.
                waitReady(POLLOUT, 1);
            }
        } else {
            sendFailed("CVstlSocket::sendBuffer(...)", err);
            stopped = true;
        }
    }
    if (!stopped)
        m_message = "CVstlSocket::sendBuffer(...), success";
    return sent;
}

int CVstlSocket::receive(char *buffer, int size, int count, char terminator, unsigned int timeout)
{
    return receiveLoop(buffer, size, count, true, terminator, timeout);
}

// The '\0' passed on is only a filler; useTerminator is false, so zero bytes in the data do not
// end the reading.
int CVstlSocket::receive(char *buffer, int size, int count, unsigned int timeout)
{
    return receiveLoop(buffer, size, count, false, '\0', timeout);
}

// Reads until count bytes, a full buffer, the terminator or the peer's close, and returns the
// bytes read. A failure gives -1 even when earlier rounds brought data; those bytes remain in the
// buffer. Once the arguments pass the check, the text is NUL-terminated on either way out.
int CVstlSocket::receiveLoop(char *buffer, int size, int count, bool useTerminator,
                             char terminator, unsigned int timeout)
{
    if (buffer == nullptr || size < 1) {
        m_message = "CVstlSocket::receive(...), invalid buffer";
        return 0;
    }
    int got = 0;
    // One byte of the buffer always stays free for the closing NUL.
    while (count - got > 0 && (size - got) - 1 > 0) {
        // Takes the smaller of what is still wanted and what fits: with size 8 and count 10, the
        // first read asks for 7 bytes.
        int want = count - got;
        if (want > (size - got) - 1)
            want = (size - got) - 1;
        long n;
        if (!waitReady(POLLIN, timeout)) {
            n = -1;
        } else {
            n = readOnce(buffer + got, want);
        }
        if (n > 0) {
            got += static_cast<int>(n);
            // The test looks at the last byte of each read, so the loop ends when a chunk finishes
            // with the terminator.
            if (useTerminator && buffer[got - 1] == terminator)
                break;
            continue;
        }
        if (n == 0)
            break;   // the peer closed
        // Saved before the message is built, since later library calls may change errno.
        int err = errno;
        m_message = systemError(err);
        if (err == ETIMEDOUT) {
            m_message = "CVstlSocket::receive(...), receive timed out";
        } else if (interruptedOrWouldBlock(err)) {
            // The loop does not try again itself; the delay keeps a caller that simply calls again
            // from spinning.
            pauseOneSecond();
        } else if (err == ENOTCONN) {
            m_message = "CVstlSocket::receive(...), receive failed, link disconnected";
            if (m_port >= 1)
                disconnect();
        } else {
            m_message = "CVstlSocket::receive(...), receive failed";
        }
        buffer[got] = '\0';
        return static_cast<int>(n);
    }
    m_message = "CVstlSocket::receive(...), received message ";
    buffer[got] = '\0';
    return got;
}

// Variant for binary data: the whole buffer may be filled and no NUL is added. It returns count,
// fewer bytes when the peer closed early, or -1 on a failure, which hides how many bytes had
// already arrived.
int CVstlSocket::receiveBuffer(void *buffer, int count, unsigned int timeout)
{
    if (buffer == nullptr || count < 1) {
        m_message = "CVstlSocket::receiveBuffer(...), invalid buffer";
        return 0;
    }
    char *data = static_cast<char *>(buffer);
    int got = 0;
    while (got < count) {
        long n;
        if (!waitReady(POLLIN, timeout))
            n = -1;
        else
            n = readOnce(data + got, count - got);
        if (n > 0) {
            got += static_cast<int>(n);
            continue;
        }
        if (n == 0)
            break;
        int err = errno;
        if (err == ETIMEDOUT) {
            m_message = "CVstlSocket::receiveBuffer(...), receive timed out";
        } else if (interruptedOrWouldBlock(err)) {
            // ends at once, leaving the message of the last operation
        } else if (err == ENOTCONN) {
            m_message = "CVstlSocket::receiveBuffer(...), receive failed, link disconnected";
            if (m_port >= 1)
                disconnect();
        } else {
            m_message = "CVstlSocket::receiveBuffer(...), receive failed";
        }
        return static_cast<int>(n);
    }
    m_message = "CVstlSocket::receiveBuffer(...), received message ";
    return got;
}

// ---------------------------------------------------------- CVstlClientSocket

CVstlClientSocket::CVstlClientSocket(char const *host, int port, char const *name, bool stream)
    : CVstlSocket(name, host, port, stream), m_connectOnDemand(true), m_timeout(DEFAULT_TIMEOUT)
{
}

// Always a stream socket. With connectOnDemand false, the transfers do not open the connection,
// and the caller has to call connect() first.
CVstlClientSocket::CVstlClientSocket(char const *host, int port, bool connectOnDemand)
    : CVstlSocket("", host, port, true), m_connectOnDemand(connectOnDemand),
      m_timeout(DEFAULT_TIMEOUT)
{
}

// Opens the socket and, for a stream, completes the connection within m_timeout seconds. For
// datagrams nothing is exchanged with the peer, so true means only that the local socket is ready.
// Failures after the socket was created close it again, so a later call starts fresh.
bool CVstlClientSocket::connect()
{
    if (isConnected()) {
        m_message = "CVstlClientSocket::connect(), the connect has been established";
        return true;
    }
    if (m_address == ADDRESS_UNKNOWN) {
        m_message = "CVstlClientSocket::connect(), invalid internet address, " + m_host;
        return false;
    }
    // A port beyond 16 bits would connect to the port of its low bits.
    if (m_port < 0 || m_port > 65535) {
        m_message = "CVstlClientSocket::connect(), invalid port " + std::to_string(m_port);
        return false;
    }
    if (createSocket() < 0)
        return false;
    // Filled for both kinds: a stream passes it to connect below, a datagram socket needs it for
    // every later write.
    std::memset(&m_peer, 0, sizeof m_peer);
    m_peer.sin_family = AF_INET;
    m_peer.sin_port = htons(static_cast<uint16_t>(m_port));
    m_peer.sin_addr.s_addr = m_address;
    char peerText[600];
    std::snprintf(peerText, sizeof peerText, "%d@%s", m_port, m_host.c_str());

    if (!m_stream) {
        struct sockaddr_in local;
        std::memset(&local, 0, sizeof local);
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(INADDR_ANY);
        // Port 0 lets the system pick a free local port.
        local.sin_port = 0;
        if (::bind(m_fd, reinterpret_cast<struct sockaddr *>(&local), sizeof local) < 0) {
            m_message = "CVstlClientSocket::connect(), can't bind";
            disconnect();
            return false;
        }
    } else {
        // Connect without blocking, waiting at most the time-out for the answer.
        int flags = fcntl(m_fd, F_GETFL, 0);
        // True only when non-blocking mode was really switched on. With m_timeout 0, or when fcntl
        // fails, the connect below blocks for as long as the system lets it.
        bool bounded = m_timeout > 0 && flags >= 0 &&
                       fcntl(m_fd, F_SETFL, flags | O_NONBLOCK) == 0;
        int rc = ::connect(m_fd, reinterpret_cast<struct sockaddr *>(&m_peer), sizeof m_peer);
        if (rc < 0 && bounded && errno == EINPROGRESS) {
            // Starts as a time-out, so an expired wait counts as failure. A refused connection
            // also makes the socket ready, so readiness alone proves nothing and SO_ERROR has to
            // give the real outcome.
            int soErr = ETIMEDOUT;
            if (waitReady(POLLOUT, m_timeout)) {
                socklen_t len = sizeof soErr;
                if (getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &soErr, &len) != 0)
                    soErr = errno;
            }
            rc = soErr == 0 ? 0 : -1;
        }
        // Restores blocking mode; without it, reads without a time-out would come back with EAGAIN
        // instead of waiting for data.
        if (bounded)
            fcntl(m_fd, F_SETFL, flags);
        if (rc < 0) {
            m_message = std::string("CVstlClientSocket::connect(), can't connect to server: ") + peerText;
            disconnect();
            return false;
        }
    }
    m_message = std::string("CVstlClientSocket::connect(), connected to server: ") + peerText;
    return true;
}

// Common first step of the client's transfers. It also returns true for an unconnected socket when
// connecting on demand is off; the transfer then fails by itself. On failure the caller's text
// replaces the detail that connect() left.
bool CVstlClientSocket::ensureConnected(char const *failMessage)
{
    if (m_connectOnDemand && !isConnected() && !connect()) {
        m_message = failMessage;
        return false;
    }
    return true;
}

int CVstlClientSocket::send(char const *text)
{
    if (!ensureConnected("CVstlClientSocket::send(...), connection failed"))
        return 0;
    // The closing NUL is not sent. Null text becomes length 0, which the base class refuses as an
    // invalid buffer, though the connection may already have been opened by then.
    return CVstlSocket::send(text, text != nullptr ? static_cast<int>(std::strlen(text)) : 0,
                             m_timeout);
}

int CVstlClientSocket::send(char const *buffer, int length)
{
    if (!ensureConnected("CVstlClientSocket::send(...), connection failed"))
        return 0;
    return CVstlSocket::send(buffer, length, m_timeout);
}

int CVstlClientSocket::sendBuffer(void const *buffer, int length)
{
    if (!ensureConnected("CVstlClientSocket::send(...), connection failed"))
        return 0;
    return CVstlSocket::sendBuffer(buffer, length, m_timeout);
}

int CVstlClientSocket::receive(char *buffer, int size, int count)
{
    if (!ensureConnected("CVstlClientSocket::receive(...), connection failed"))
        return 0;
    // A result of 0 can mean a failed connection, an invalid buffer or a peer that closed;
    // m_message tells them apart.
    return CVstlSocket::receive(buffer, size, count, m_timeout);
}

int CVstlClientSocket::receive(char *buffer, int size, int count, char terminator)
{
    if (!ensureConnected("CVstlClientSocket::receive(...), connection failed"))
        return 0;
    return CVstlSocket::receive(buffer, size, count, terminator, m_timeout);
}

// ---------------------------------------------------------- CVstlServerSocket

CVstlServerSocket::CVstlServerSocket(char const *name, int port, bool stream, int backlog)
    : CVstlSocket(name, port, stream), m_backlog(backlog), m_stopping(false)
{
}

CVstlServerSocket::~CVstlServerSocket() = default;

// Binds to all local interfaces; the resolved m_address plays no part. Port 0 leaves the choice to
// the system.
int CVstlServerSocket::binding()
{
    struct sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(static_cast<uint16_t>(m_port));
    return ::bind(m_fd, reinterpret_cast<struct sockaddr *>(&local), sizeof local);
}

// Does nothing here. Both server loops call it once, when the socket is bound (and listening, for
// a stream) and m_port is settled, before the first client is served.
void CVstlServerSocket::beforeAcceptClient() {}

// Meant to be called while startServer() is running. The flag must be set before the shutdown, so
// that the loop it wakes sees it and ends. The descriptor itself stays open until disconnect() or
// the destructor.
void CVstlServerSocket::stopServer()
{
    m_stopping = true;
    int fd = m_fd;
    if (fd >= 0)
        ::shutdown(fd, SHUT_RDWR);   // wakes a blocked accept or receive
}

// Runs the server in the calling thread and returns only when the loop ends or the setup fails,
// with the reason in m_message. An unknown address leaves a message but does not stop the start,
// since binding doesn't use it.
void CVstlServerSocket::startServer()
{
    if (m_address == ADDRESS_UNKNOWN)
        m_message = m_name + "->CVstlServerSocket::startServer(), invalid internet address";
    if (createSocket() < 0)
        return;
    if (binding() < 0) {
        m_message = m_name + "->bind error, can't start the server";
        return;
    }
    // The system chose the port, so the real number is read back for anyone who has to tell
    // clients where to connect.
    if (m_port == 0) {
        struct sockaddr_in bound;
        socklen_t len = sizeof bound;
        if (getsockname(m_fd, reinterpret_cast<struct sockaddr *>(&bound), &len) == 0)
            m_port = ntohs(bound.sin_port);
        else
            m_message = m_name + "->Error: getting socket info";
    }
    if (m_stream)
        startTcpServer();
    else
        startUdpServer();
}

void CVstlServerSocket::startTcpServer()
{
    if (::listen(m_fd, m_backlog) < 0) {
        m_message = m_name + "->CVstlServerSocket::startServer(), listen error";
        return;
    }
    beforeAcceptClient();
    while (!m_stopping) {
        int client = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
        if (client >= 0) {
            // Hands the descriptor over: this loop neither keeps nor closes it. The next accept
            // waits until the call returns.
            acceptClient(client);
            continue;
        }
        int err = errno;
        m_message = m_name + "->Server: accept error";
        if (m_stopping || err == EBADF || err == EINVAL || err == ENOTSOCK)
            break;   // the listening socket is gone: nothing more to accept
        // The three errors excluded here concern one interrupted call or one broken connection, so
        // the next accept follows at once.
        if (err != EINTR && err != ECONNABORTED && err != EPROTO)
            pauseOneSecond();   // e.g. out of descriptors: do not spin
    }
}

void CVstlServerSocket::startUdpServer()
{
    beforeAcceptClient();
    char buffer[2049];
    while (!m_stopping) {
        // Set again each round, because recvfrom overwrites it with the length of the sender's
        // address.
        socklen_t len = sizeof m_peer;
        // Reads at most 2048 of the 2049 bytes, which leaves room for the NUL; the rest of a
        // longer datagram is lost. The sender goes into m_peer, so a send made while handling the
        // datagram answers that sender.
        ssize_t n = ::recvfrom(m_fd, buffer, 2048, 0, reinterpret_cast<struct sockaddr *>(&m_peer),
                               &len);
        // Empty datagrams and passing errors are skipped; a stop request or a descriptor that is
        // gone ends the loop.
        if (n < 1) {
            if (m_stopping || (n < 0 && (errno == EBADF || errno == ENOTSOCK)))
                break;
            continue;
        }
        buffer[n] = '\0';
        // The buffer is reused for the next datagram, so text needed after this call returns has
        // to be copied.
        processDatagram(buffer);
    }
}
