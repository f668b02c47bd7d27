/*
 * Asks the system for this machine's name, resolves it through getaddrinfo and answers the first
 * IPv4 address found, with a flag for a second, different one.
 */
#include "foundation/LocalHost.h"

#include <cstring>

#include <netdb.h>
#include <netinet/in.h>
#include <unistd.h>

uint32_t getLocalHost() { return getLocalHost(nullptr); }

uint32_t getLocalHost(int* several) {
    if (several != nullptr) *several = 0;
    char name[256];
    if (::gethostname(name, sizeof name) != 0) return 0;
    // gethostname need not terminate a name it had to cut, so the last byte is forced to zero
    // before the name is read as a string.
    name[sizeof name - 1] = '\0';
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;  // one entry per address
    addrinfo* res = nullptr;
    if (::getaddrinfo(name, nullptr, &hints, &res) != 0 || res == nullptr) return 0;
    uint32_t first = 0;
    bool found = false, more = false;
    for (addrinfo* a = res; a != nullptr; a = a->ai_next) {
        if (a->ai_family != AF_INET || a->ai_addr == nullptr) continue;
        uint32_t addr = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
        if (!found) {
            first = addr;
            found = true;
        } else if (addr != first) {
            more = true;
        }
    }
    ::freeaddrinfo(res);
    if (several != nullptr) *several = more ? 1 : 0;
    return first;
}
