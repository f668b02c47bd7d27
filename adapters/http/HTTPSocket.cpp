/*
 * Runs one TCP connection around a single descriptor, where -1 means not connected. Creating
 * closes any earlier connection, then opens, binds, resolves and connects, and a failure on the
 * way leaves -1 again. Sending first empties waiting input; receiving repeats a wait and a read
 * until the buffer is full, the server is quiet or gone, or the optional deadline passes. The
 * members have no lock, so calls on one object must not overlap.
 */
#include "adapters/http/HTTPSocket.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "adapters/http/HTTPResult.h"
#include "adapters/http/HTTPSettings.h"
#include "adapters/http/HTTPTrace.h"

namespace {
const int SCRATCH_SIZE = 0x20000;   // bytes dropped per read while cleaning

// The first IPv4 address of host (a name or a dotted address).
bool resolveIPv4(char const *host, in_addr &out)
{
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *list = nullptr;
    if (getaddrinfo(host, nullptr, &hints, &list) != 0 || list == nullptr)
        return false;
    bool found = false;
    for (addrinfo *a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_family == AF_INET && a->ai_addr != nullptr) {
            out = reinterpret_cast<sockaddr_in *>(a->ai_addr)->sin_addr;
            found = true;
            break;
        }
    }
    // The address was copied into out, so the list can go; out is left untouched when no IPv4
    // entry was found.
    freeaddrinfo(list);
    return found;
}
} // namespace

HTTPSocket::HTTPSocket()
    : m_port(0), m_descriptor(-1), m_hasDeadline(false), m_deadlinePassed(false)
{
    std::memset(&m_remote, 0, sizeof m_remote);
}

// Delegating first sets the descriptor to -1, which create() needs because it starts by closing
// whatever is open.
HTTPSocket::HTTPSocket(char const *host, int port) : HTTPSocket()
{
    create(host, port);
}

HTTPSocket::~HTTPSocket()
{
    closeHTTPSocket();
}

// Leaves the descriptor open on failure; create() closes it.
bool HTTPSocket::connectWithTimeout(sockaddr_in const &remote)
{
    int timeout = HTTPSettings::getConnectTimeoutMillis();
    sockaddr const *addr = reinterpret_cast<sockaddr const *>(&remote);
    if (timeout <= 0) {
        int rc;
        do {
            rc = ::connect(m_descriptor, addr, sizeof remote);
        } while (rc != 0 && errno == EINTR);
        return rc == 0;
    }
    // A blocking connect has no time limit of its own, so the socket is made non-blocking for the
    // connect and the wait is done by poll.
    int flags = fcntl(m_descriptor, F_GETFL, 0);
    if (flags < 0 || fcntl(m_descriptor, F_SETFL, flags | O_NONBLOCK) < 0)
        return false;
    bool ok = false;
    if (::connect(m_descriptor, addr, sizeof remote) == 0) {
        ok = true;
    } else if (errno == EINPROGRESS) {
        pollfd p = {m_descriptor, POLLOUT, 0};
        int rc;
        do {
            rc = ::poll(&p, 1, timeout);
        } while (rc < 0 && errno == EINTR);
        // Writability only says that the attempt ended, and a refused connect ends it too;
        // SO_ERROR tells which. On a timeout rc is 0 and ok stays false.
        if (rc > 0) {
            int err = 0;
            socklen_t len = sizeof err;
            ok = getsockopt(m_descriptor, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0;
        }
    }
    // Back to the earlier flags, since sendMessage() does not handle a full send buffer on a
    // non-blocking socket.
    if (ok && fcntl(m_descriptor, F_SETFL, flags) < 0)
        ok = false;
    return ok;
}

int32_t HTTPSocket::create(char const *host, int port)
{
    HTTP_TRACE_ENTER("create");
    closeHTTPSocket();   // a socket is connected once; never leak an earlier one
    // Stored before the outcome is known, so getHost() and getPort() give the last attempt even if
    // it failed.
    m_host = host != nullptr ? host : "";
    m_port = port;

    m_descriptor = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_descriptor < 0) {
        m_descriptor = -1;
        HTTP_TRACE_EXIT("create");
        return HTTP_ERR_SOCKET;
    }
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_ANY);
    local.sin_port = htons(0);
    if (::bind(m_descriptor, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0) {
        closeHTTPSocket();
        HTTP_TRACE_EXIT("create");
        return HTTP_ERR_BIND;
    }
    std::memset(&m_remote, 0, sizeof m_remote);
    m_remote.sin_family = AF_INET;
    m_remote.sin_port = htons(static_cast<uint16_t>(port));
    // The range test stops a port that the cast above has wrapped: 70000 would become 4464. It
    // also comes before the lookup, so a bad port costs no name query.
    if (host == nullptr || port < 0 || port > 65535 || !resolveIPv4(host, m_remote.sin_addr) ||
        !connectWithTimeout(m_remote)) {
        closeHTTPSocket();
        HTTP_TRACE_EXIT("create");
        return HTTP_ERR_CONNECT;
    }
    HTTP_TRACE_EXIT("create");
    return HTTP_OK;
}

int32_t HTTPSocket::closeHTTPSocket()
{
    if (m_descriptor == -1)
        return 0;
    int rc = ::close(m_descriptor);
    // Cleared even if close failed, so a later call cannot close a number the system has since
    // given to something else.
    m_descriptor = -1;
    return rc;
}

// Tells only whether a descriptor is held; a connection the server has closed still counts as
// connected.
bool HTTPSocket::isConnected()
{
    HTTP_TRACE_ENTER("isConnected");
    return m_descriptor != -1;
}

// Clears the flag too, so an expiry in an earlier exchange is not reported for this one.
void HTTPSocket::setDeadline(std::chrono::steady_clock::time_point deadline)
{
    m_hasDeadline = true;
    m_deadlinePassed = false;
    m_deadline = deadline;
}

void HTTPSocket::clearDeadline()
{
    m_hasDeadline = false;
    m_deadlinePassed = false;
}

int32_t HTTPSocket::sendMessage(char const *data, int length)
{
    HTTP_TRACE_ENTER("sendMessage");
    if (m_descriptor == -1) {
        HTTP_TRACE_EXIT("sendMessage");
        return 0;
    }
    cleanPipe();
    if (data == nullptr || length < 0) {
        HTTP_TRACE_EXIT("sendMessage");
        return -1;
    }
    // No SIGPIPE when the server has already closed: the failure is the result.
    ssize_t sent;
    do {
        sent = ::send(m_descriptor, data, static_cast<size_t>(length), MSG_NOSIGNAL);
    } while (sent < 0 && errno == EINTR);
    HTTP_TRACE_EXIT("sendMessage");
    // May be less than length; the rest is not sent here, so the caller has to compare.
    return sent < 0 ? -1 : static_cast<int32_t>(sent);
}

bool HTTPSocket::waitReadable(int timeoutMillis)
{
    using namespace std::chrono;
    if (m_hasDeadline) {
        auto now = steady_clock::now();
        if (now >= m_deadline) {
            m_deadlinePassed = true;
            return false;
        }
        // The cast cuts fractions, so 1 is added to avoid waking just before the deadline: with
        // 1200.7 ms left and a quiet wait of 5000, poll gets 1201. The comparison also keeps the
        // value within int.
        long long left = duration_cast<milliseconds>(m_deadline - now).count() + 1;
        if (left < timeoutMillis)
            timeoutMillis = static_cast<int>(left);
    }
    pollfd p = {m_descriptor, POLLIN, 0};
    int rc;
    do {
        rc = ::poll(&p, 1, timeoutMillis);
    } while (rc < 0 && errno == EINTR);
    // Separates a wait ended by the deadline from plain quiet, as both return false.
    if (rc == 0 && m_hasDeadline && steady_clock::now() >= m_deadline)
        m_deadlinePassed = true;
    return rc > 0;
}

int32_t HTTPSocket::recvMessage(char *buffer, int length)
{
    HTTP_TRACE_ENTER("recvMessage");
    if (m_descriptor == -1 || buffer == nullptr || length <= 0) {
        HTTP_TRACE_EXIT("recvMessage");
        return 0;
    }
    int received = 0;
    while (received < length) {
        // The quiet wait starts afresh after each piece, so only the deadline bounds the total
        // time.
        if (!waitReadable(HTTPSettings::getQuietWaitMillis()))
            break;
        ssize_t n;
        do {
            n = ::recv(m_descriptor, buffer + received, static_cast<size_t>(length - received), 0);
        } while (n < 0 && errno == EINTR);
        // A close or an error ends the loop like quiet does, and the bytes already received are
        // still returned.
        if (n <= 0)
            break;
        received += static_cast<int>(n);
    }
    HTTP_TRACE_EXIT("recvMessage");
    return received;
}

void HTTPSocket::cleanPipe()
{
    HTTP_TRACE_ENTER("cleanPipe");
    if (m_descriptor == -1) {
        HTTP_TRACE_EXIT("cleanPipe");
        return;
    }
    // Without memory the cleaning is skipped and the send goes ahead.
    std::unique_ptr<char[]> scratch(new (std::nothrow) char[SCRATCH_SIZE + 1]);
    if (!scratch) {
        HTTP_TRACE_EXIT("cleanPipe");
        return;
    }
    // Bounded, so a server that never stops sending cannot hold the caller here.
    std::size_t limit = HTTPSettings::getMaxAnswerBytes();
    std::size_t dropped = 0;
    // Tested before each read, so the total can pass the limit by at most one read of 131072
    // bytes.
    while (dropped <= limit) {
        pollfd p = {m_descriptor, POLLIN, 0};
        int rc;
        do {
            // A timeout of 0 takes only what has already arrived and never waits for more.
            rc = ::poll(&p, 1, 0);
        } while (rc < 0 && errno == EINTR);
        if (rc <= 0)
            break;
        ssize_t n;
        do {
            n = ::recv(m_descriptor, scratch.get(), SCRATCH_SIZE, 0);
        } while (n < 0 && errno == EINTR);
        // A closed connection stays readable with 0 bytes, so without this exit the loop would
        // spin, dropped never growing.
        if (n <= 0)
            break;
        dropped += static_cast<std::size_t>(n);
    }
    HTTP_TRACE_EXIT("cleanPipe");
}
