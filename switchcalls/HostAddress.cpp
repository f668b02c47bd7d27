/*
 * Finds the IPv4 address a switch can call back. The lookup of the local host name is tried first
 * and suffices when it gives one usable address. Otherwise a TCP connection to the proxy switch is
 * opened, the local end of that connection is read as the answer, and the socket is closed without
 * sending data. The lookup can be replaced at run time through an atomic function pointer.
 */
#include "switchcalls/HostAddress.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>

#include "connection/ClientSession.h"
#include "foundation/LocalHost.h"
#include "rpc/RPCConnectionSettings.h"
#include "switchcalls/ConxUtil.h"

namespace {

const int HOST_ADDRESS_UNREADABLE = -60504;
const uint16_t RPCBIND_PORT = 111;

std::atomic<HostInfoQuery> g_hostInfoQuery{nullptr};

// Closes the socket when it goes.
struct SocketGuard {
    int fd;
    ~SocketGuard() {
        if (fd >= 0) ::close(fd);
    }
};

// Connects to port 111 of the host within the call time-out: the connected
// socket, or -1.
int connectToPortMapper(std::string const& host) {
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (host.empty() || ::getaddrinfo(host.c_str(), "111", &hints, &res) != 0 || res == nullptr) return -1;
    sockaddr_in target;
    // Only the first address found is tried; it is copied out because freeaddrinfo releases the
    // list.
    std::memcpy(&target, res->ai_addr, sizeof target);
    ::freeaddrinfo(res);
    target.sin_port = htons(RPCBIND_PORT);
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    // Without O_NONBLOCK connect could block far longer than the call time-out; now poll sets the
    // limit.
    int flags = ::fcntl(fd, F_GETFL, 0);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int rc = ::connect(fd, reinterpret_cast<sockaddr*>(&target), sizeof target);
    if (rc != 0 && errno == EINPROGRESS) {
        pollfd p = {fd, POLLOUT, 0};
        int timeout = static_cast<int>(RPCConnectionSettings::callTimeoutMs());
        int error = 0;
        socklen_t len = sizeof error;
        // A writable socket only means that the attempt has ended. SO_ERROR tells whether it
        // succeeded, so a refused connection leaves rc at -1.
        if (::poll(&p, 1, timeout) == 1 && ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 && error == 0)
            rc = 0;
    }
    if (rc != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

}  // namespace

void setHostInfoQuery(HostInfoQuery query) { g_hostInfoQuery.store(query); }

extern "C" uint32_t getHostInfo(int* several) {
    // The pointer is loaded once, so a concurrent reset cannot make it null between the test and
    // the call.
    HostInfoQuery query = g_hostInfoQuery.load();
    return query != nullptr ? query(several) : getLocalHost(several);
}

extern "C" int getHostAddress(_CONX_DESCRIPTOR* handle, uint32_t* address) {
    if (address == nullptr) return SWC_ERR_BAD_ARGUMENT;
    int several = 0;
    uint32_t own = getHostInfo(&several);
    // A loopback address (a host name that resolves to 127.x.x.x only) is
    // one no switch can call back: the side facing the proxy is taken then.
    bool loopback = (ntohl(own) >> 24) == 127;
    // An own address of 0 means that the lookup found none, and it takes the fallback like several
    // addresses or 127.0.1.1.
    if (own != 0 && several == 0 && !loopback) {
        *address = own;
        return 0;
    }
    // The handle matters only from here on: a host with one usable address gets its answer even
    // with a null handle.
    if (handle == nullptr || handle->clientSession == nullptr) return SWC_ERR_NO_CONNECTION;
    std::string proxy = handle->clientSession->getProxyEntry().getProxyAddress().c_str();
    SocketGuard socket{connectToPortMapper(proxy)};
    if (socket.fd < 0) return SWC_ERR_NO_CONNECTION;
    sockaddr_in local;
    std::memset(&local, 0, sizeof local);
    socklen_t len = sizeof local;
    // The system chose this address when it routed the connection, so it belongs to the side that
    // faces the proxy.
    if (::getsockname(socket.fd, reinterpret_cast<sockaddr*>(&local), &len) != 0 || local.sin_family != AF_INET)
        return HOST_ADDRESS_UNREADABLE;
    *address = local.sin_addr.s_addr;
    return 0;
}
