/*
 * Thin wrappers over IPv4 stream sockets that turn system call failures into -1, false or an empty
 * text. Each descriptor handed back belongs to the caller, who must close it.
 */
#include "Sockets.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

namespace fabricsim {

int acceptNext(int listenFd, const std::atomic<bool>& stopping) {
    // The flag is read only between accepts, so setting it does not wake a thread blocked in
    // accept4.
    while (!stopping) {
        int fd = accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd >= 0) return fd;
        if (errno == EINTR || errno == ECONNABORTED) continue;
        if (stopping) break;
        if (errno == EMFILE || errno == ENFILE) {
            // The waiting connection stays queued, so retrying without a pause would spin.
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            continue;
        }
        break;
    }
    return -1;
}

int connectFrom(const std::string& from, const std::string& host, uint16_t port) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    ::setsockopt(fd, IPPROTO_IP, IP_BIND_ADDRESS_NO_PORT, &one, sizeof one);
    sockaddr_in src{}, dst{};
    // The source port stays 0, leaving the choice to the kernel.
    src.sin_family = AF_INET;
    dst.sin_family = AF_INET;
    dst.sin_port = htons(port);
    // inet_pton takes dotted addresses only, so a host name ends in -1.
    if (inet_pton(AF_INET, from.c_str(), &src.sin_addr) != 1 ||
        ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) != 0 ||
        inet_pton(AF_INET, host.c_str(), &dst.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool sendAll(int fd, const std::string& s) {
    size_t off = 0;
    while (off < s.size()) {
        ssize_t n = send(fd, s.data() + off, s.size() - off, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        // A send may be partial: with 4 of 10 bytes taken, the next round offers the remaining 6.
        off += static_cast<size_t>(n);
    }
    return true;
}

std::string localAddress(int fd) {
    sockaddr_in a{};
    socklen_t len = sizeof a;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) != 0) return std::string();
    char text[INET_ADDRSTRLEN] = {0};
    inet_ntop(AF_INET, &a.sin_addr, text, sizeof text);
    return text;
}

}  // namespace fabricsim
