/*
 * Keeps one process-wide count of holders per IPv4 address, so an address stays allowed until
 * disallow has been called for it as often as allow, or clear empties the map. The text overloads
 * turn a host name or dotted address into a list of distinct addresses and hand each to the
 * numeric overload, which takes the one lock around the map. Names are resolved before that lock
 * is taken, so a slow lookup does not hold up isAllowed.
 */
#include "rpc/ARPPeerList.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <map>
#include <mutex>
#include <vector>

namespace {

// Never destroyed: the receiver's threads may still ask while the process
// exits without the library having been shut down.
std::mutex &peerLock()
{
    static std::mutex *m = new std::mutex();
    return *m;
}

std::map<uint32_t, int> &peers()
{
    static std::map<uint32_t, int> *m = new std::map<uint32_t, int>();
    return *m;
}

std::vector<uint32_t> addressesOf(char const *text)
{
    std::vector<uint32_t> out;
    if (text == nullptr || *text == '\0')
        return out;
    struct in_addr a;
    // Dotted text needs no name lookup. s_addr is already in network byte order, the form the map
    // is keyed by.
    if (inet_pton(AF_INET, text, &a) == 1) {
        out.push_back(a.s_addr);
        return out;
    }
    struct addrinfo hints = {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    struct addrinfo *res = nullptr;
    if (getaddrinfo(text, nullptr, &hints, &res) != 0 || res == nullptr)
        return out;
    for (struct addrinfo *p = res; p != nullptr; p = p->ai_next) {
        if (p->ai_family != AF_INET || p->ai_addr == nullptr)
            continue;
        uint32_t v = reinterpret_cast<struct sockaddr_in const *>(p->ai_addr)->sin_addr.s_addr;
        bool seen = false;
        // A lookup may return the same address twice; keeping it once makes one call change its
        // count by exactly one.
        for (uint32_t x : out)
            seen = seen || x == v;
        if (!seen)
            out.push_back(v);
    }
    freeaddrinfo(res);
    return out;
}

// Runs apply on every IPv4 address of the host name or address text: 0, or
// -10 when it names none.
template <typename Apply>
int forEachAddress(char const *address, Apply apply)
{
    std::vector<uint32_t> list = addressesOf(address);
    if (list.empty())
        return -10;
    for (uint32_t a : list)
        apply(a);
    return 0;
}

} // namespace

int ARPPeerList::allow(char const *address)
{
    return forEachAddress(address, [](uint32_t a) { allow(a); });
}

int ARPPeerList::disallow(char const *address)
{
    return forEachAddress(address, [](uint32_t a) { disallow(a); });
}

void ARPPeerList::allow(uint32_t address)
{
    std::lock_guard<std::mutex> g(peerLock());
    ++peers()[address];
}

void ARPPeerList::disallow(uint32_t address)
{
    std::lock_guard<std::mutex> g(peerLock());
    // After two allows the count is 2: the first disallow leaves 1, the second reaches 0 and
    // erases the entry, which matters because isAllowed tests presence, not the count. Using find
    // keeps an unknown address from being inserted.
    auto it = peers().find(address);
    if (it != peers().end() && --it->second <= 0)
        peers().erase(it);
}

bool ARPPeerList::isAllowed(uint32_t address)
{
    std::lock_guard<std::mutex> g(peerLock());
    return peers().count(address) != 0;
}

int ARPPeerList::size()
{
    std::lock_guard<std::mutex> g(peerLock());
    return static_cast<int>(peers().size());
}

void ARPPeerList::clear()
{
    std::lock_guard<std::mutex> g(peerLock());
    peers().clear();
}
