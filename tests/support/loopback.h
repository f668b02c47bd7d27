// Loopback sockets of the tests: listeners and refused ports on ports the
// system picks (tests run in parallel, so no fixed port), and plain client
// connections.
#ifndef TESTS_SUPPORT_LOOPBACK_H
#define TESTS_SUPPORT_LOOPBACK_H

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>

namespace orvtest {

// The address 127.0.0.1:port.
inline sockaddr_in loopbackAddress(uint16_t port)
{
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(port);
    return a;
}

// A TCP socket bound to 127.0.0.1 on a port the system picks, listening with
// the backlog when it is above 0. Answers the descriptor (-1 on failure) and
// stores the port.
inline int bindLoopback(int backlog, int &port)
{
    port = 0;
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in a = loopbackAddress(0);
    socklen_t len = sizeof a;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || (backlog > 0 && ::listen(fd, backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) != 0) {
        ::close(fd);
        return -1;
    }
    port = ntohs(a.sin_port);
    return fd;
}

// A port nobody listens on for as long as the object lives: bound but not
// listening, so connects to it are refused, and nothing else (another test's
// server, or a client's own ephemeral port, which would connect to itself)
// can take it meanwhile. A port merely bound and closed again has neither
// guarantee.
class RefusingPort {
public:
    RefusingPort() { m_fd = bindLoopback(0, m_port); }
    ~RefusingPort()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    RefusingPort(RefusingPort const &) = delete;
    RefusingPort &operator=(RefusingPort const &) = delete;
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A listener on 127.0.0.1 at a port the system picks, standing for a
// client the library connects to (an XML event client).
class LoopbackListener {
public:
    LoopbackListener() { m_fd = bindLoopback(4, m_port); }
    ~LoopbackListener()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    LoopbackListener(LoopbackListener const &) = delete;
    LoopbackListener &operator=(LoopbackListener const &) = delete;
    int port() const { return m_port; }
    // The next connection, waited for at most 5 s; -1 without one.
    int accept()
    {
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1)
            return -1;
        return ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
    }
    // True when a connection waits to be accepted now.
    bool pending()
    {
        pollfd p{m_fd, POLLIN, 0};
        return ::poll(&p, 1, 0) == 1;
    }

private:
    int m_fd = -1;
    int m_port = 0;
};

// A connection to 127.0.0.1:port; -1 when it is not made.
inline int connectLoopback(uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in dst = loopbackAddress(port);
    if (::connect(fd, reinterpret_cast<sockaddr *>(&dst), sizeof dst) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// A connection to host:port (dotted IPv4) made from the local address from
// (any port); -1 when it is not made.
inline int connectFrom(char const *from, char const *host, uint16_t port)
{
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    sockaddr_in src{};
    src.sin_family = AF_INET;
    sockaddr_in dst{};
    dst.sin_family = AF_INET;
    dst.sin_port = htons(port);
    if (inet_pton(AF_INET, from, &src.sin_addr) != 1 || inet_pton(AF_INET, host, &dst.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr *>(&src), sizeof src) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&dst), sizeof dst) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace orvtest

#endif
