// The receiver's network side: a TCP server on every local address and a
// port the system chooses, one accept thread and a pool of workers. The
// switch opens one connection per packet; a worker reads the packet, has it
// decoded and placed by the handler, and closes the connection.
//
// Only switches the library holds connections to are served (ARPPeerList).
// An accepted connection waits in one of the places (ARPSettings::queueSize)
// and the accept thread watches it until its first bytes arrive; only then
// is it handed to a worker. So a connection that sends nothing holds a place
// but no worker, and is closed once it has sent nothing for the receive
// time-out. No switch can take what the others need:
//   - one switch address holds at most ARPSettings::placesPerSwitch places;
//     a newcomer beyond them takes the place of that switch's connection
//     that has waited longest without sending, or is refused when all of
//     them have sent something;
//   - with every place taken, a newcomer takes the place of the longest
//     silent connection of the switch holding the most places, when that is
//     its own switch or one holding at least two more than its own; else it
//     is refused;
//   - at most ARPSettings::workersPerSwitch workers read connections of one
//     switch at once; the others serve the other switches meanwhile.
// The port is what the library announces to the switches; a listener whose
// socket could not be set up reports the failure (setupError) and has port
// 0, which is never announced.
#ifndef RPC_ARPLISTENER_H
#define RPC_ARPLISTENER_H

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "foundation/CVstlMutex.h"
#include "rpc/ARPArrResp.h"
#include "rpc/ARPArrRespHandler.h"

class ARPAddr : public ARP {
public:
    // ip in host byte order (0: every local address).
    ARPAddr(unsigned long ip, unsigned short port)
        : ipAddr(static_cast<uint32_t>(ip)), portNum(port) {}
    uint32_t getIpAddr() const { return ipAddr; }
    uint16_t getPortNum() const { return portNum; }
    void setPortNum(unsigned short port) { portNum = port; }

private:
    uint32_t ipAddr;
    uint16_t portNum;
};

class ARPServer : public ARP {
public:
    ARPServer();
    virtual ~ARPServer();
    ARPServer(ARPServer const &) = delete;
    ARPServer &operator=(ARPServer const &) = delete;

    // First IPv4 address of the host's name (network byte order), or 0.
    virtual uint32_t getLocalHostIP();
    // 0, or -6.
    virtual int initServer();
    // Binds to the address's address and port; port 0 is replaced by the port
    // the system chose. 0, -10 no address, -4 bind failed, -5 port not readable.
    virtual int bindServer(ARPAddr *addr);
    // 0, or -3.
    virtual int listenServer();
    // The next connection waiting to be accepted, or -1 when none waits (the
    // listening socket does not block), the server is stopping or the accept
    // failed. Failed accepts are not spun on: out of descriptors, it pauses.
    virtual int acceptServer();
    // Reads one packet into buffer: its length; 0 when the peer closed early
    // or the packet is larger than announced or than the buffer; -1 on a
    // receive error, time-out or stop.
    virtual int recvServer(int sock, char *buffer, int length);
    // Closes every queued connection and the listening socket.
    virtual void closeServer();
    // Closes one descriptor (the listening socket included).
    virtual void closeServer(int sock);

    bool getServerState() const { return serverState.load(); }
    void setServerState(bool state);
    int getclientId(int place) const;
    // 0 stays 0; a negative code is lowered by 1000; a positive one is kept.
    static int convertARRErrcode(int code);

protected:
    int listenSock = -1;
    std::vector<int> clientSockets;   // the places of waiting connections, -1 when empty
    std::atomic<bool> serverState{true};
    int wakePipe[2] = {-1, -1};       // written to stop the blocking waits at once
};

class ARPThreadPoolIfc : private ARP {
public:
    virtual ~ARPThreadPoolIfc() = default;
    virtual int arpThreadPoolCreate(int count) = 0;
    virtual int arpAddThreadToPool() = 0;
    virtual void arpDestroyThreadPool() = 0;
};

class ARPListener : public ARPServer, private ARPThreadPoolIfc {
public:
    // Sets up the listening socket (failures are kept in setupError()).
    ARPListener();
    ~ARPListener() override;

    int arpThreadPoolCreate(int count) override;
    int arpAddThreadToPool() override;
    void arpDestroyThreadPool() override;

    // Starts the accept thread and the first workers.
    virtual void startARPListener();
    // The accept loop: accepts connections into places, watches those that
    // have sent nothing yet, hands the others to workers; runs until the
    // server is stopped. -1 then.
    virtual int waitForArrResponses();
    // Reads, decodes and places the packet of one connection and closes it.
    virtual int invokeRespHandler(int sock);
    // Stops every thread and returns when all have ended; waiting requesters
    // are released with nothing.
    virtual void terminateARPListener();

    // Waits for the response of a transaction (ARPArrRespHandler::callerWait);
    // with a path, the response is written to that file (opened "w"; -10
    // when it cannot be opened). Without time-out: the callerWait setting.
    int callerWait(uint32_t tranxid, char **data, uint32_t *size, char const *path, int timeoutSeconds);
    int callerWait(uint32_t tranxid, char **data, uint32_t *size, char const *path);
    // Before a request is sent: 0, or -16 (ARPArrRespHandler::expectResponse).
    int expectResponse(uint32_t tranxid) { return handler->expectResponse(tranxid); }

    ARPAddr *getArpAddr() const { return arpAddr.get(); }
    void setArpAddr(ARPAddr *addr) { arpAddr.reset(addr); }
    int getNumThreads() const;
    void setNumThreads(int n);
    ARPArrRespHandler *getHandler() const { return handler.get(); }

    // 0 when the socket is listening, else the code of the step that failed.
    int setupError() const { return m_setupError; }
    bool isListening() const { return m_setupError == 0 && arpAddr->getPortNum() != 0 && getServerState(); }
    // Connections refused: every place taken; their switch's places all
    // hold connections that sent something; from unknown peers.
    long refusedQueueFull() const { return m_refusedFull.load(); }
    long refusedSwitchFull() const { return m_refusedSwitch.load(); }
    long refusedPeers() const { return m_refusedPeers.load(); }
    // Connections that had sent nothing, closed: their place went to a
    // newcomer; they were silent for the receive time-out.
    long replacedSilent() const { return m_replaced.load(); }
    long closedSilent() const { return m_closedSilent.load(); }
    // Packets dropped unread because nobody awaited their transaction.
    long droppedUnawaited() const { return m_droppedUnawaited.load(); }
    // Accepted connections in places (waiting for their first bytes or for
    // a worker), all of them or those of one switch (dotted address).
    int queuedConnections() const;
    int queuedConnections(char const *address) const;
    // Of them, those whose bytes have begun to arrive (waiting for a worker).
    int readableConnections() const;
    // Workers reading a connection now.
    int busyWorkers() const;

private:
    // What a place holds beside its socket.
    struct Waiting {
        uint32_t peer = 0;        // the switch's address, network byte order
        int64_t acceptedMs = 0;
        uint64_t acceptOrder = 0;
        uint64_t readyOrder = 0;  // 0 while nothing has arrived; then the order of arrival
    };
    // What one switch address holds now.
    struct Holding {
        int waiting = 0;   // places
        int reading = 0;   // workers
    };

    void acceptThreadMain();
    void workerThreadMain();
    int startWorkerLocked();
    // Under the queue lock.
    void admitLocked(int sock, uint32_t peer);
    void closePlaceLocked(int place);
    void forgetIfUnusedLocked(uint32_t peer);
    int silentPlaceToGiveUpLocked(uint32_t newcomer) const;
    int oldestSilentLocked(uint32_t peer) const;
    int nextReadyLocked() const;
    int readableWaitingLocked() const;

    std::unique_ptr<ARPAddr> arpAddr;
    std::unique_ptr<ARPArrRespHandler> handler;
    int numThreads = 0;
    mutable CVstlMutex m_counterLock;   // numThreads, the thread objects
    mutable ARPWaitMutex m_queueLock;   // the places and what follows; wakes workers
    std::vector<Waiting> m_waiting;      // beside clientSockets
    std::map<uint32_t, Holding> m_holding;
    uint64_t m_accepts = 0;
    uint64_t m_arrivals = 0;
    int m_queued = 0;                    // places taken
    int m_ready = 0;                     // of them, with bytes to read
    int m_workers = 0;                   // workers started (under the queue lock)
    int m_busy = 0;                      // workers handling a connection
    std::thread m_acceptThread;
    std::vector<std::thread> m_workerThreads;
    bool m_started = false;
    bool m_terminated = false;
    int m_setupError = 0;
    std::atomic<long> m_refusedFull{0};
    std::atomic<long> m_refusedSwitch{0};
    std::atomic<long> m_refusedPeers{0};
    std::atomic<long> m_replaced{0};
    std::atomic<long> m_closedSilent{0};
    std::atomic<long> m_droppedUnawaited{0};
};

#endif
