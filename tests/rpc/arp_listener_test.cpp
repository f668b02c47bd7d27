// The receiver over real sockets: packets sent the way a switch sends them
// (one connection each) by an in-test sender on loopback addresses.
#include <gtest/gtest.h>

#include "support/test_wait.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "rpc/ARPListener.h"
#include "rpc/ARPMngr.h"
#include "rpc/ARPPeerList.h"
#include "rpc/ARPSettings.h"
#include "support/arp_packets.h"
#include "support/loopback.h"

namespace {
using orvtest::eventually;

using arptest::Bytes;

constexpr char kSwitch[] = "127.0.0.1";

std::string portLogText(int lines)
{
    std::string t;
    for (int i = 0; i < lines; ++i)
        t += "port " + std::to_string(i % 16) + ": frame " + std::to_string(i) + " received, state online\n";
    return t;
}

// Opens a connection and keeps it open without sending anything.
int openSilent(uint16_t port, char const *from = kSwitch)
{
    return orvtest::connectFrom(from, "127.0.0.1", port);
}

// True once the receiver has closed its end of the connection (waits up to
// a minute for it). A close with bytes of ours unread arrives as a reset.
bool closedByReceiver(int fd, int waitMs = 60000)
{
    struct pollfd p = {fd, POLLIN, 0};
    if (::poll(&p, 1, waitMs) != 1)
        return false;
    char c;
    ssize_t n = ::recv(fd, &c, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

// A connection that sends the header of a packet announcing a payload, then
// nothing more: it is read by a worker until the receive time-out.
int openStalled(uint16_t port, char const *from)
{
    int fd = openSilent(port, from);
    Bytes const packet = arptest::response(999, "never completed\n", 100)[0];
    if (fd >= 0 && ::send(fd, packet.data(), 48, MSG_NOSIGNAL) != 48) {
        ::close(fd);
        return -1;
    }
    return fd;
}

class ARPReceiver : public ::testing::Test {
protected:
    void SetUp() override
    {
        ARPPeerList::clear();
        ARPPeerList::allow(kSwitch);
        ARPSettings::setReceiveTimeoutSeconds(2);
        ARPSettings::setWorkerWaitSeconds(1);
    }
    void TearDown() override
    {
        listener.reset();
        ARPPeerList::clear();
        ARPSettings::resetDefaults();
    }

    void start()
    {
        listener.reset(new ARPListener());
        ASSERT_TRUE(listener->isListening());
        listener->startARPListener();
        port = listener->getArpAddr()->getPortNum();
    }

    bool send(Bytes const &b, std::string const &from = kSwitch)
    {
        return arptest::send("127.0.0.1", port, b, from);
    }

    int wait(uint32_t id, std::string &text, int seconds)
    {
        char *data = nullptr;
        uint32_t size = 0;
        int r = listener->callerWait(id, &data, &size, nullptr, seconds);
        text.assign(data != nullptr ? data : "", size);
        std::free(data);
        return r;
    }

    std::unique_ptr<ARPListener> listener;
    uint16_t port = 0;
};

TEST_F(ARPReceiver, ListensOnASystemChosenPortAndStopsAllThreads)
{
    start();
    EXPECT_NE(0, port);
    EXPECT_EQ(0u, listener->getArpAddr()->getIpAddr());
    EXPECT_EQ(0, listener->setupError());
    EXPECT_TRUE(eventually([&] { return listener->getNumThreads() == 2; }));   // accept + 1 worker
    listener->terminateARPListener();
    EXPECT_EQ(0, listener->getNumThreads());
    EXPECT_FALSE(listener->isListening());
}

TEST_F(ARPReceiver, OutOfOrderDuplicatedAndCompressedPacketsGiveTheExactText)
{
    start();
    struct Case {
        char const *name;
        bool compressed;
        bool xdr;
        uint32_t cmd;
    } cases[] = {
        {"plain", false, false, 1584},
        {"compressed", true, false, 1584},
        {"xdr port log", false, true, 255},
        {"xdr and compressed", true, true, 255},
    };
    std::mt19937 rng(4);
    uint32_t id = 16;
    for (auto const &c : cases) {
        std::string text = portLogText(400);
        std::vector<Bytes> packets = arptest::response(id, text, 3000, c.compressed, c.xdr, c.cmd);
        ASSERT_GE(packets.size(), 4u) << c.name;
        ASSERT_EQ(0, listener->expectResponse(id));
        std::vector<Bytes> order = packets;
        order.push_back(packets[1]);   // a repeat
        order.push_back(packets[0]);
        std::shuffle(order.begin(), order.end(), rng);
        for (Bytes const &b : order)
            ASSERT_TRUE(send(b)) << c.name;
        std::string got;
        EXPECT_EQ(0, wait(id, got, 20)) << c.name;
        EXPECT_EQ(text, got) << c.name;
        ++id;
    }
}

TEST_F(ARPReceiver, MissingPacketGivesTheTimeOutNotAShortAnswer)
{
    start();
    ASSERT_EQ(0, listener->expectResponse(77));
    std::vector<Bytes> packets = arptest::response(77, portLogText(100), 1000);
    ASSERT_GE(packets.size(), 3u);
    for (size_t i = 0; i < packets.size(); ++i) {
        if (i != 1) {
            ASSERT_TRUE(send(packets[i]));
        }
    }
    std::string got;
    EXPECT_EQ(-1, wait(77, got, 1));
    EXPECT_EQ("", got);
}

TEST_F(ARPReceiver, FailureCodeOrUndecodablePacketFailsTheTransaction)
{
    start();
    ASSERT_EQ(0, listener->expectResponse(80));
    ASSERT_EQ(0, listener->expectResponse(81));
    arptest::Header h;
    h.tranxid = 80;
    h.flag = 1;
    h.retCode = 0xff1001;
    ASSERT_TRUE(send(arptest::packet(h, arptest::bytesOf("error text"))));
    std::string got;
    EXPECT_EQ(1, wait(80, got, 10));

    arptest::Header x;
    x.tranxid = 81;
    x.flag = 0x4 | 0x1;
    x.cmd = 3;   // an XDR payload of a command that has none
    ASSERT_TRUE(send(arptest::packet(x, arptest::xdrPortLog(arptest::bytesOf("abc")))));
    EXPECT_EQ(1, wait(81, got, 10));
}

TEST_F(ARPReceiver, CutShortAndOversizePacketsAreDroppedUnread)
{
    start();
    for (uint32_t id : {90u, 91u, 92u})
        ASSERT_EQ(0, listener->expectResponse(id));
    std::vector<Bytes> packets = arptest::response(90, portLogText(50), 1000);
    Bytes cut(packets[0].begin(), packets[0].begin() + 100);
    ASSERT_TRUE(send(cut));   // the peer closes early: nothing placed

    arptest::Header big;
    big.tranxid = 91;
    big.flag = 1;
    // The header alone announces a body over the limit: the packet is
    // refused before any of its body is read (a whole packet's send would
    // race the receiver's close).
    Bytes const oversize = arptest::packet(big, Bytes(32721, 'b'));
    ASSERT_TRUE(send(Bytes(oversize.begin(), oversize.begin() + 48)));
    Bytes fits(32720, 'f');
    arptest::Header edge;
    edge.tranxid = 92;
    edge.flag = 1;
    ASSERT_TRUE(send(arptest::packet(edge, fits)));

    std::string got;
    EXPECT_EQ(0, wait(92, got, 10));
    EXPECT_EQ(std::string(32720, 'f'), got);
    EXPECT_EQ(-1, wait(91, got, 0));

    for (Bytes const &b : packets)
        ASSERT_TRUE(send(b));
    EXPECT_EQ(0, wait(90, got, 10));
    EXPECT_EQ(portLogText(50), got);
}

// A connection that stops after a header is given up by its worker, one that
// sends nothing at all by the accept thread, without taking a worker.
TEST_F(ARPReceiver, SilentPeersAreDroppedAfterTheReceiveTimeOut)
{
    ARPSettings::setReceiveTimeoutSeconds(1);
    start();
    uint32_t id = 95;
    for (bool header : {true, false}) {
        SCOPED_TRACE(header ? "a header, then silence" : "nothing at all");
        ASSERT_EQ(0, listener->expectResponse(id));
        std::vector<Bytes> packets = arptest::response(id, "short text\n", 100);
        int fd = header ? openStalled(port, kSwitch) : openSilent(port);
        ASSERT_GE(fd, 0);
        EXPECT_TRUE(closedByReceiver(fd));
        ::close(fd);
        ASSERT_TRUE(send(packets[0]));
        std::string got;
        EXPECT_EQ(0, wait(id, got, 60));
        EXPECT_EQ("short text\n", got);
        ++id;
    }
    EXPECT_EQ(1, listener->closedSilent());
}

TEST_F(ARPReceiver, PacketsFromOtherAddressesAreDropped)
{
    ARPPeerList::clear();
    ARPPeerList::allow("127.0.0.2");
    start();
    std::vector<Bytes> packets = arptest::response(100, "from a switch\n", 100);
    ASSERT_TRUE(send(packets[0], "127.0.0.3"));
    EXPECT_TRUE(eventually([&] { return listener->refusedPeers() == 1; }));
    std::string got;
    EXPECT_EQ(-1, wait(100, got, 1));

    ASSERT_TRUE(send(packets[0], "127.0.0.2"));
    listener->expectResponse(100);
    ASSERT_TRUE(send(packets[0], "127.0.0.2"));
    EXPECT_EQ(0, wait(100, got, 10));
    EXPECT_EQ("from a switch\n", got);

    // Counted: the address stays allowed until every holder removed it.
    ARPPeerList::allow("127.0.0.2");
    ARPPeerList::disallow("127.0.0.2");
    ASSERT_EQ(0, listener->expectResponse(101));
    ASSERT_EQ(0, listener->expectResponse(102));
    ASSERT_TRUE(send(arptest::response(101, "still\n", 100)[0], "127.0.0.2"));
    EXPECT_EQ(0, wait(101, got, 10));
    ARPPeerList::disallow("127.0.0.2");
    ASSERT_TRUE(send(arptest::response(102, "gone\n", 100)[0], "127.0.0.2"));
    EXPECT_TRUE(eventually([&] { return listener->refusedPeers() == 2; }));
    EXPECT_EQ(-10, ARPPeerList::allow("not an address at all..."));
}

// Connections that send nothing hold places, never workers, and a switch
// holds at most its places: each newcomer beyond them takes the place of
// its longest silent connection, and other switches are served meanwhile.
TEST_F(ARPReceiver, ASwitchHoldsAtMostItsPlacesAndSilentOnesTakeNoWorker)
{
    ARPPeerList::allow("127.0.0.2");
    ARPSettings::setPlacesPerSwitch(3);
    ARPSettings::setReceiveTimeoutSeconds(300);
    start();
    std::vector<int> silent;
    for (int i = 0; i < 10; ++i) {
        int fd = openSilent(port, "127.0.0.2");
        ASSERT_GE(fd, 0);
        silent.push_back(fd);
    }
    ASSERT_TRUE(eventually([&] { return listener->replacedSilent() == 7; }, 60000)) << listener->replacedSilent();
    EXPECT_EQ(3, listener->queuedConnections("127.0.0.2"));
    EXPECT_EQ(0, listener->busyWorkers());
    for (size_t i = 0; i < silent.size(); ++i)
        EXPECT_EQ(i < 7, closedByReceiver(silent[i], i < 7 ? 60000 : 0)) << "connection " << i;

    // Another switch, and the flooding switch's own packet.
    struct Case {
        char const *from;
        uint32_t id;
    } cases[] = {{kSwitch, 120}, {"127.0.0.2", 121}};
    for (auto const &c : cases) {
        ASSERT_EQ(0, listener->expectResponse(c.id));
        ASSERT_TRUE(send(arptest::response(c.id, "beside the silent ones\n", 100)[0], c.from)) << c.from;
        std::string got;
        EXPECT_EQ(0, wait(c.id, got, 60)) << c.from;
        EXPECT_EQ("beside the silent ones\n", got) << c.from;
    }
    EXPECT_EQ(0, listener->refusedQueueFull() + listener->refusedSwitchFull());
    for (int fd : silent)
        ::close(fd);
}

// With every place taken a newcomer takes a silent connection's place from
// its own switch or from one holding at least two more places; when every
// switch holds as few as it, it is refused.
TEST_F(ARPReceiver, EveryPlaceTakenGoesToTheNewcomerOfASwitchHoldingFewer)
{
    for (char const *a : {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6"})
        ARPPeerList::allow(a);
    ARPSettings::setQueueSize(4);
    ARPSettings::setReceiveTimeoutSeconds(300);
    start();
    std::vector<int> silent;
    auto hold = [&](char const *from, long replacedAfter) {
        silent.push_back(openSilent(port, from));
        ASSERT_GE(silent.back(), 0);
        ASSERT_TRUE(eventually([&] { return listener->replacedSilent() == replacedAfter; }, 60000)) << from;
    };
    for (int i = 0; i < 4; ++i)
        silent.push_back(openSilent(port, "127.0.0.2"));
    ASSERT_TRUE(eventually([&] { return listener->queuedConnections() == 4; }, 60000));

    // 127.0.0.3 holds none and 127.0.0.2 all four: its oldest gives way.
    ASSERT_EQ(0, listener->expectResponse(130));
    ASSERT_TRUE(send(arptest::response(130, "a newcomer\n", 100)[0], "127.0.0.3"));
    std::string got;
    EXPECT_EQ(0, wait(130, got, 60));
    EXPECT_EQ("a newcomer\n", got);
    EXPECT_TRUE(closedByReceiver(silent[0]));
    EXPECT_EQ(1, listener->replacedSilent());

    hold("127.0.0.3", 1);   // the place the packet left
    hold("127.0.0.4", 2);   // 127.0.0.2 holds three
    hold("127.0.0.5", 3);   // and two
    EXPECT_TRUE(closedByReceiver(silent[1]));
    EXPECT_TRUE(closedByReceiver(silent[2]));
    EXPECT_EQ(1, listener->queuedConnections("127.0.0.2"));

    // One each: nobody holds two more than a newcomer.
    int extra = openSilent(port, "127.0.0.6");
    EXPECT_TRUE(closedByReceiver(extra));
    EXPECT_EQ(1, listener->refusedQueueFull());
    // A newcomer of a switch takes the place of that switch's silent one.
    hold("127.0.0.4", 4);
    EXPECT_EQ(1, listener->queuedConnections("127.0.0.4"));
    EXPECT_FALSE(closedByReceiver(silent.back(), 0));
    EXPECT_EQ(4, listener->queuedConnections());
    for (int fd : silent)
        ::close(fd);
    ::close(extra);
}

// A switch whose connections send slowly is read by at most its workers;
// its further connections wait, and beyond its places are refused, while
// another switch's packet is read at once.
TEST_F(ARPReceiver, ASwitchIsReadByAtMostItsWorkers)
{
    ARPPeerList::allow("127.0.0.2");
    ARPSettings::setWorkersPerSwitch(2);
    ARPSettings::setPlacesPerSwitch(2);
    ARPSettings::setMaxWorkers(4);
    ARPSettings::setReceiveTimeoutSeconds(300);
    start();
    std::vector<int> stalled;
    // One at a time, each until the receiver has seen its header: two are
    // read, two wait for a worker of their switch.
    for (int i = 0; i < 4; ++i) {
        stalled.push_back(openStalled(port, "127.0.0.2"));
        ASSERT_GE(stalled.back(), 0);
        ASSERT_TRUE(eventually(
            [&] { return listener->busyWorkers() == std::min(i + 1, 2) && listener->readableConnections() == std::max(0, i - 1); },
            60000))
            << i << ": " << listener->busyWorkers() << " busy, " << listener->readableConnections() << " waiting";
    }
    int beyond = openStalled(port, "127.0.0.2");
    EXPECT_TRUE(closedByReceiver(beyond));
    EXPECT_EQ(1, listener->refusedSwitchFull());

    ASSERT_EQ(0, listener->expectResponse(140));
    ASSERT_TRUE(send(arptest::response(140, "not held up\n", 100)[0]));
    std::string got;
    EXPECT_EQ(0, wait(140, got, 60));
    EXPECT_EQ("not held up\n", got);
    // Its worker may still be ending its round.
    EXPECT_TRUE(eventually([&] { return listener->busyWorkers() == 2; }, 60000)) << listener->busyWorkers();
    EXPECT_EQ(2, listener->queuedConnections("127.0.0.2"));

    for (int fd : stalled)
        ::close(fd);
    ::close(beyond);
    EXPECT_TRUE(eventually([&] { return listener->busyWorkers() == 0 && listener->queuedConnections() == 0; }, 60000));
    EXPECT_EQ(0, listener->replacedSilent());
}

// Packets with ids nobody awaits, each pointing to the end of the message
// buffer: none binds a slot or keeps memory, and real requesters go on.
TEST_F(ARPReceiver, PacketsNobodyAwaitsLeaveEverySlotFree)
{
    start();
    for (uint32_t id = 0; id < 100; ++id) {
        arptest::Header far;
        far.tranxid = 5000 + id;
        far.offset = ARP_MSG_BUFFER_SIZE - 1;
        ASSERT_TRUE(send(arptest::packet(far, arptest::bytesOf("z"))));
    }
    ASSERT_TRUE(eventually([&] { return listener->droppedUnawaited() == 100; }));
    EXPECT_EQ(0, listener->getHandler()->usedSlots());
    EXPECT_EQ(0u, listener->getHandler()->heldBytes());
    for (uint32_t id = 16; id < 116; ++id)
        ASSERT_EQ(0, listener->expectResponse(id)) << id;
    ASSERT_TRUE(send(arptest::response(115, "a real one\n", 100)[0]));
    std::string got;
    EXPECT_EQ(0, wait(115, got, 10));
    EXPECT_EQ("a real one\n", got);
}

TEST_F(ARPReceiver, ConcurrentSendersOfSeveralTransactions)
{
    ARPSettings::setMaxWorkers(4);
    start();
    std::vector<std::string> texts;
    std::vector<std::vector<Bytes>> packets;
    for (uint32_t t = 0; t < 4; ++t) {
        ASSERT_EQ(0, listener->expectResponse(200 + t));
        texts.push_back(portLogText(60 + 10 * static_cast<int>(t)));
        packets.push_back(arptest::response(200 + t, texts.back(), 400, t % 2 == 1));
    }
    std::atomic<int> failures{0};
    std::vector<std::thread> senders;
    for (uint32_t t = 0; t < 4; ++t) {
        senders.emplace_back([&, t] {
            std::vector<Bytes> mine = packets[t];
            std::reverse(mine.begin(), mine.end());
            for (Bytes const &b : mine)
                if (!arptest::send("127.0.0.1", port, b, kSwitch))
                    ++failures;
        });
    }
    for (uint32_t t = 0; t < 4; ++t) {
        std::string got;
        EXPECT_EQ(0, wait(200 + t, got, 30)) << t;
        EXPECT_EQ(texts[t], got) << t;
    }
    for (auto &s : senders)
        s.join();
    EXPECT_EQ(0, failures.load());
}

TEST_F(ARPReceiver, SetupFailureIsReportedAndNoPortIsAnnounced)
{
    // A port another socket already listens on cannot be bound.
    int holder = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    struct sockaddr_in sa = {};
    sa.sin_family = AF_INET;
    socklen_t len = sizeof sa;
    ASSERT_EQ(0, ::bind(holder, reinterpret_cast<struct sockaddr *>(&sa), sizeof sa));
    ASSERT_EQ(0, ::listen(holder, 1));
    ASSERT_EQ(0, ::getsockname(holder, reinterpret_cast<struct sockaddr *>(&sa), &len));
    ARPSettings::setListenPort(ntohs(sa.sin_port));

    ARPListener broken;
    EXPECT_EQ(ARP_BIND_ERROR, broken.setupError());
    EXPECT_EQ(0, broken.getArpAddr()->getPortNum());
    EXPECT_FALSE(broken.isListening());
    broken.startARPListener();   // runs, accepts nothing, stops cleanly
    char *data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(-1, broken.callerWait(5, &data, &size, nullptr, 0));
    broken.terminateARPListener();
    EXPECT_EQ(0, broken.getNumThreads());

    // The manager reports it and announces no port.
    EXPECT_EQ(ARP_BIND_ERROR, ARPMngr::initARPMngr());
    EXPECT_NE(nullptr, ARPMngr::instance());
    EXPECT_EQ(0, ARPMngr::listenPort());
    ARPMngr::closeARPMngr();
    ::close(holder);
}

TEST(ARPManager, LifecycleAndPort)
{
    ARPMngr::closeARPMngr();   // nothing to close
    EXPECT_EQ(nullptr, ARPMngr::instance());
    EXPECT_EQ(0, ARPMngr::listenPort());
    char *data = nullptr;
    uint32_t size = 0;
    EXPECT_EQ(-1, ARPMngr::callerWait(1, &data, &size, nullptr, 0));

    ASSERT_EQ(0, ARPMngr::initARPMngr());
    ARPMngr *m = ARPMngr::instance();
    ASSERT_NE(nullptr, m);
    EXPECT_EQ(0, ARPMngr::initARPMngr());   // a second start changes nothing
    EXPECT_EQ(m, ARPMngr::instance());
    uint16_t port = ARPMngr::listenPort();
    EXPECT_NE(0, port);
    EXPECT_EQ(port, m->getListener()->getArpAddr()->getPortNum());

    // A wait running while the manager closes returns with nothing.
    int answer = 99;
    std::thread waiter([&] {
        char *d = nullptr;
        uint32_t s = 0;
        answer = ARPMngr::callerWait(7, &d, &s, nullptr, 60);
        std::free(d);
    });
    usleep(100 * 1000);
    ARPMngr::closeARPMngr();
    waiter.join();
    EXPECT_EQ(-1, answer);
    EXPECT_EQ(nullptr, ARPMngr::instance());
    EXPECT_EQ(0, ARPMngr::listenPort());

    EXPECT_EQ(0, ARPMngr::allowPeer("127.0.0.9"));
    EXPECT_TRUE(ARPMngr::isPeerAllowed("127.0.0.9"));
    EXPECT_EQ(0, ARPMngr::disallowPeer("127.0.0.9"));
    EXPECT_FALSE(ARPMngr::isPeerAllowed("127.0.0.9"));
}

} // namespace
