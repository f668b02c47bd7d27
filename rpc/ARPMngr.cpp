/*
 * Keeps one receiver for the process and forwards static calls to its listener. A mutex guards the
 * shared pointer that owns the manager; listenPort, callerWait and expectResponse copy it under
 * the lock and then work unlocked, so a long wait does not hold up closeARPMngr. The peer calls go
 * straight to ARPPeerList and need no running manager.
 */
#include "rpc/ARPMngr.h"

#include <arpa/inet.h>

#include <memory>
#include <mutex>

#include "rpc/ARPPeerList.h"

ARPMngr *ARPMngr::m_pARPMngr = nullptr;

namespace {

// The running manager. Calls that use it for a while (a wait) hold a share,
// so a shut-down in the meantime never frees it under them.
std::mutex &mngrLock()
{
    static std::mutex m;
    return m;
}

std::shared_ptr<ARPMngr> &current()
{
    static std::shared_ptr<ARPMngr> p;
    return p;
}

std::shared_ptr<ARPMngr> share()
{
    std::lock_guard<std::mutex> g(mngrLock());
    return current();
}

} // namespace

ARPMngr::ARPMngr() : listener(new ARPListener())
{
    listener->startARPListener();
}

ARPMngr::~ARPMngr()
{
    delete listener;
}

int ARPMngr::initARPMngr()
{
    std::lock_guard<std::mutex> g(mngrLock());
    if (!current()) {
        try {
            current().reset(new ARPMngr());
        } catch (std::exception const &) {
            return ARP_OUT_OF_MEM_ERROR;
        }
        // A plain copy for instance(): it holds no share, so it does not keep the manager alive.
        m_pARPMngr = current().get();
    }
    // A repeated call returns the first set-up's code again; it does not retry a failed socket.
    return current()->listener->setupError();
}

ARPMngr *ARPMngr::instance()
{
    std::lock_guard<std::mutex> g(mngrLock());
    return m_pARPMngr;
}

void ARPMngr::closeARPMngr()
{
    std::shared_ptr<ARPMngr> m;
    {
        std::lock_guard<std::mutex> g(mngrLock());
        // Emptied under the lock, so later calls find no manager; stopping the threads then
        // happens outside it.
        m.swap(current());
        m_pARPMngr = nullptr;
    }
    if (m)
        m->listener->terminateARPListener();
    // Destroyed here, or by the last wait still holding a share.
}

uint16_t ARPMngr::listenPort()
{
    std::shared_ptr<ARPMngr> m = share();
    if (!m || !m->listener->isListening())
        return 0;
    return m->listener->getArpAddr()->getPortNum();
}

int ARPMngr::callerWait(uint32_t tranxid, char **data, uint32_t *size, char const *path, int timeoutSeconds)
{
    std::shared_ptr<ARPMngr> m = share();
    if (!m) {
        // Cleared so the caller is not left with a stale pointer; size stays untouched.
        if (data != nullptr)
            *data = nullptr;
        return ARPArrRespHandler::WAIT_NOTHING;
    }
    return m->listener->callerWait(tranxid, data, size, path, timeoutSeconds);
}

int ARPMngr::expectResponse(uint32_t tranxid)
{
    std::shared_ptr<ARPMngr> m = share();
    if (!m)
        return ARP_GENERIC;
    return m->listener->expectResponse(tranxid);
}

int ARPMngr::allowPeer(char const *address)
{
    return ARPPeerList::allow(address);
}

int ARPMngr::disallowPeer(char const *address)
{
    return ARPPeerList::disallow(address);
}

bool ARPMngr::isPeerAllowed(char const *address)
{
    struct in_addr a;
    return address != nullptr && inet_pton(AF_INET, address, &a) == 1 && ARPPeerList::isAllowed(a.s_addr);
}
