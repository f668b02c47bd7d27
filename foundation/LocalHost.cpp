#include "foundation/LocalHost.h"

#include <cstring>

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

uint32_t getLocalHost() {
    char name[256];
    if (::gethostname(name, sizeof name) != 0) return 0;
    name[sizeof name - 1] = '\0';
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    addrinfo* res = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) return 0;
    uint32_t addr = 0;
    if (res->ai_family == AF_INET) addr = reinterpret_cast<sockaddr_in*>(res->ai_addr)->sin_addr.s_addr;
    ::freeaddrinfo(res);
    return addr;
}
