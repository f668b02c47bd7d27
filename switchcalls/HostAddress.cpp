#include "switchcalls/HostAddress.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "connection/ClientSession.h"
#include "foundation/CVstlSocket.h"

namespace {
const int PORTMAPPER_PORT = 111;
const unsigned int CONNECT_SECONDS = 10;
}  // namespace

extern "C" unsigned int getHostInfo(int* several) {
    if (several != nullptr)
        *several = 0;
    char name[256];
    if (::gethostname(name, sizeof name) != 0)
        return 0;
    name[sizeof name - 1] = '\0';
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr)
        return 0;
    uint32_t first = 0;
    int count = 0;
    for (addrinfo* a = res; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET)
            continue;
        uint32_t v = ntohl(reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr);
        if (count == 0)
            first = v;
        if (count == 0 || v != first)
            ++count;
    }
    ::freeaddrinfo(res);
    if (several != nullptr)
        *several = count > 1 ? 1 : 0;
    return first;
}

extern "C" int getHostAddress(_CONX_DESCRIPTOR* handle, unsigned int* address) {
    if (address == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    int several = 0;
    unsigned int host = getHostInfo(&several);
    bool loopback = (host >> 24) == 127;
    if (host != 0 && several == 0 && !loopback) {
        *address = host;
        return 0;
    }
    if (handle == nullptr || handle->clientSession == nullptr)
        return SWC_ERR_NO_CONNECTION;
    std::string proxy = handle->clientSession->getProxyEntry().getProxyAddress().c_str();
    CVstlClientSocket socket(proxy.c_str(), PORTMAPPER_PORT, "hostAddress", true);
    socket.setTimeout(CONNECT_SECONDS);
    if (!socket.connect())
        return SWC_ERR_NO_CONNECTION;
    sockaddr_in local = {};
    socklen_t len = sizeof local;
    int rc = 0;
    if (::getsockname(socket.socketFd(), reinterpret_cast<sockaddr*>(&local), &len) != 0 ||
        local.sin_family != AF_INET)
        rc = -60504;
    else
        *address = ntohl(local.sin_addr.s_addr);
    socket.disconnect();
    return rc;
}
