/*
 * Runs the socket classes against real sockets on the local machine. Client tests use a raw
 * listener, mostly through a pair that holds both ends of a connection, so a test can write, stay
 * silent, close or reset from the far side. Server tests run the server loop on its own thread,
 * wait until it publishes its port, talk to it, then stop it before joining the thread. message()
 * holds the text of the latest operation, so it has to be read before the next call.
 */
#include "foundation/CVstlSocket.h"

#include <gtest/gtest.h>

#include "support/loopback.h"
#include "support/test_wait.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>

using namespace std::chrono_literals;

namespace {
using orvtest::eventually;

// A raw loopback listener on a port the system chooses.
struct Listener {
    int fd = -1;
    int port = 0;
    Listener() { fd = orvtest::bindLoopback(8, port); }
    ~Listener() { ::close(fd); }
    int accept() { return ::accept(fd, nullptr, nullptr); }
};

void writeAll(int fd, std::string const &s)
{
    // Expects one write to take the whole text, which suits the short texts used here. A failed
    // ASSERT leaves only this helper; the calling test goes on.
    ASSERT_EQ(static_cast<ssize_t>(s.size()), ::write(fd, s.data(), s.size()));
}

// Does a single read. End of stream and a read error both come out as an empty string.
std::string readSome(int fd)
{
    char buf[4096];
    ssize_t n = ::read(fd, buf, sizeof buf);
    return n > 0 ? std::string(buf, n) : std::string();
}

// A connected client and the listener's side of the connection.
struct Pair {
    // Must be declared before the client, whose initializer reads listener.port; members are built
    // in order of declaration.
    Listener listener;
    CVstlClientSocket client{"127.0.0.1", listener.port, "client", true};
    // A test that closes this end itself sets it back to -1, so the destructor does not close the
    // same number twice.
    int peer = -1;
    Pair()
    {
        // The time-out keeps a failing test from waiting without end for data that never comes.
        client.setTimeout(5);
        // Connecting before accepting on one thread works because the kernel completes the
        // handshake from the listen queue.
        EXPECT_TRUE(client.connect());
        peer = listener.accept();
    }
    ~Pair()
    {
        if (peer >= 0)
            ::close(peer);
    }
};

} // namespace

TEST(CVstlSocket, ConnectMessages)
{
    Listener l;
    CVstlClientSocket c("127.0.0.1", l.port, "c", true);
    EXPECT_EQ("", c.message());
    EXPECT_FALSE(c.isConnected());
    ASSERT_TRUE(c.connect());
    EXPECT_TRUE(c.isConnected());
    EXPECT_EQ("CVstlClientSocket::connect(), connected to server: " + std::to_string(l.port) +
                  "@127.0.0.1",
              c.message());
    // Connecting again succeeds without a new connection, and only the message tells the two cases
    // apart.
    EXPECT_TRUE(c.connect());
    EXPECT_EQ("CVstlClientSocket::connect(), the connect has been established", c.message());
    EXPECT_TRUE(c.disconnect());
    EXPECT_FALSE(c.isConnected());
    EXPECT_TRUE(c.disconnect());   // not connected: true, nothing done
}

TEST(CVstlSocket, ConnectFailures)
{
    orvtest::RefusingPort closed;
    int port = closed.port();
    CVstlClientSocket refused("127.0.0.1", port, "r", true);
    EXPECT_FALSE(refused.connect());
    EXPECT_EQ("CVstlClientSocket::connect(), can't connect to server: " + std::to_string(port) +
                  "@127.0.0.1",
              refused.message());
    EXPECT_FALSE(refused.isConnected());

    // The .invalid domain is reserved and does not resolve. address() already shows the failure
    // before connect() is called.
    CVstlClientSocket unknown("no-such-host.invalid", 80, "u", true);
    EXPECT_EQ(CVstlSocket::ADDRESS_UNKNOWN, unknown.address());
    EXPECT_FALSE(unknown.connect());
    EXPECT_EQ("CVstlClientSocket::connect(), invalid internet address, no-such-host.invalid",
              unknown.message());

    // Connect on demand reports its own texts.
    char buf[8];
    EXPECT_EQ(0, refused.send("x"));
    EXPECT_EQ("CVstlClientSocket::send(...), connection failed", refused.message());
    // The client's sendBuffer reports a failed connection with the same text as its send.
    EXPECT_EQ(0, refused.sendBuffer("x", 1));
    EXPECT_EQ("CVstlClientSocket::send(...), connection failed", refused.message());
    EXPECT_EQ(0, refused.receive(buf, 8, 8));
    EXPECT_EQ("CVstlClientSocket::receive(...), connection failed", refused.message());
    EXPECT_EQ(0, refused.receive(buf, 8, 8, '\n'));
    EXPECT_EQ("CVstlClientSocket::receive(...), connection failed", refused.message());
}

TEST(CVstlSocket, HostNamesResolve)
{
    CVstlSocket byName("n", "localhost", 1, true);
    EXPECT_EQ(htonl(INADDR_LOOPBACK), byName.address());
    CVstlSocket dotted("d", "10.1.2.3", 8000, true);
    EXPECT_EQ(inet_addr("10.1.2.3"), dotted.address());
    EXPECT_EQ("10.1.2.3", dotted.hostName());
    EXPECT_EQ(8000, dotted.portId());
}

TEST(CVstlSocket, InvalidBuffers)
{
    // This socket has no connection, yet the message names the buffer: the arguments are checked
    // before the link is. Null, a length of 0 and a negative length are all refused.
    CVstlSocket s("s");
    EXPECT_EQ(0, s.send(nullptr, 5, 0));
    EXPECT_EQ("CVstlSocket::send(...), invalid buffer", s.message());
    EXPECT_EQ(0, s.send("abc", 0, 0));
    EXPECT_EQ("CVstlSocket::send(...), invalid buffer", s.message());
    EXPECT_EQ(0, s.sendBuffer(nullptr, 5));
    EXPECT_EQ("CVstlSocket::sendBuffer(...), invalid buffer", s.message());
    EXPECT_EQ(0, s.sendBuffer("abc", -1));
    EXPECT_EQ("CVstlSocket::sendBuffer(...), invalid buffer", s.message());
}

TEST(CVstlSocket, SendAndReceive)
{
    Pair p;
    ASSERT_GE(p.peer, 0);
    EXPECT_EQ(5, p.client.send("hello"));
    EXPECT_EQ("CVstlSocket::send(...), success", p.client.message());
    EXPECT_EQ("hello", readSome(p.peer));
    // The length is passed explicitly, so the NUL in the middle is sent like any other byte.
    EXPECT_EQ(3, p.client.sendBuffer("a\0b", 3));
    EXPECT_EQ("CVstlSocket::sendBuffer(...), success", p.client.message());
    EXPECT_EQ(std::string("a\0b", 3), readSome(p.peer));

    // A terminator that ends a read ends the receive; the count includes it.
    writeAll(p.peer, "abc\n");
    char buf[100];
    std::memset(buf, 'X', sizeof buf);
    EXPECT_EQ(4, p.client.receive(buf, 100, 100, '\n'));
    EXPECT_STREQ("abc\n", buf);
    EXPECT_EQ("CVstlSocket::receive(...), received message ", p.client.message());

    // Count bounds a plain receive.
    writeAll(p.peer, "0123456789");
    // Takes only 4 of the 10 bytes. The other six, "456789", stay in the socket and are read by
    // the next receive.
    EXPECT_EQ(4, p.client.receive(buf, 100, 4));
    EXPECT_STREQ("0123", buf);
    // Buffer size 10 with count 100: never more than 9 bytes and the NUL.
    std::memset(buf, 'X', sizeof buf);
    writeAll(p.peer, "abcdefghijklmnop");
    EXPECT_EQ(9, p.client.receive(buf, 10, 100, '\n'));
    // Six bytes left over plus three new ones make 9, and the tenth place holds the NUL. No
    // newline was sent, so the buffer size ends the receive.
    EXPECT_STREQ("456789abc", buf);
    EXPECT_EQ('X', buf[10]);
}

TEST(CVstlSocket, ReceiveBufferAssemblesChunks)
{
    Pair p;
    ASSERT_GE(p.peer, 0);
    std::string data(1000, '\0');
    // A period of 251 does not line up with the chunks of 100, so a lost, repeated or swapped
    // chunk changes the data.
    for (int i = 0; i < 1000; ++i)
        data[i] = static_cast<char>(i % 251);
    // The pauses spread the data over several arrivals, so one read is unlikely to return it all
    // and receiveBuffer has to keep collecting until it has 1000 bytes.
    std::thread writer([&] {
        for (int i = 0; i < 10; ++i) {
            ::write(p.peer, data.data() + i * 100, 100);
            std::this_thread::sleep_for(2ms);
        }
    });
    std::string got(1000, 'X');
    // The qualified name calls the base class version directly instead of the client's own.
    EXPECT_EQ(1000, p.client.CVstlSocket::receiveBuffer(&got[0], 1000, 5));
    writer.join();
    EXPECT_EQ(data, got);
    EXPECT_EQ("CVstlSocket::receiveBuffer(...), received message ", p.client.message());
}

TEST(CVstlSocket, PeerClosing)
{
    Pair p;
    ASSERT_GE(p.peer, 0);
    writeAll(p.peer, "partial");
    ::close(p.peer);
    p.peer = -1;
    char buf[64];
    // The close ends the loop normally with what arrived.
    EXPECT_EQ(7, p.client.receive(buf, 64, 50));
    EXPECT_STREQ("partial", buf);
    // Once the data is used up, a closed peer gives 0. A time-out or an error gives a negative
    // value, so callers can tell them apart.
    EXPECT_EQ(0, p.client.receive(buf, 64, 50, '\n'));
    EXPECT_STREQ("", buf);
    EXPECT_EQ(0, p.client.CVstlSocket::receiveBuffer(buf, 10, 5));
}

TEST(CVstlSocket, SendToResetPeerFailsAndKeepsSocket)
{
    Pair p;
    ASSERT_GE(p.peer, 0);
    // Lingering for zero seconds makes close send a reset instead of an orderly end, so the
    // client's later send fails.
    linger lg{1, 0};
    ::setsockopt(p.peer, SOL_SOCKET, SO_LINGER, &lg, sizeof lg);
    ::close(p.peer);   // reset
    p.peer = -1;
    // Gives the reset time to arrive; before that, the send could still be accepted.
    std::this_thread::sleep_for(20ms);
    std::string big(1 << 16, 'z');
    int sent = p.client.send(big.data(), static_cast<int>(big.size()));
    EXPECT_LT(sent, static_cast<int>(big.size()));
    EXPECT_EQ("CVstlSocket::send(...), send failed", p.client.message());
    // A reset is reported as a plain send failure and leaves the descriptor in place, so the
    // caller has to disconnect. Only a "not connected" error drops the link by itself, as the
    // tests below show.
    EXPECT_TRUE(p.client.isConnected());
}

TEST(CVstlSocket, ReceiveOnUnconnectedStreamDisconnects)
{
    CVstlSocket s("s", "127.0.0.1", 9, true);
    // The socket is created but never connected, so the read fails at once with a "not connected"
    // error.
    ASSERT_GE(s.createSocket(), 0);
    char buf[16];
    EXPECT_LT(s.receive(buf, 16, 16, 0u), 0);
    EXPECT_EQ("CVstlSocket::receive(...), receive failed, link disconnected", s.message());
    EXPECT_FALSE(s.isConnected());

    CVstlSocket noPort("s", "127.0.0.1", 0, true);   // port below 1: stays open
    ASSERT_GE(noPort.createSocket(), 0);
    EXPECT_LT(noPort.CVstlSocket::receiveBuffer(buf, 16), 0);
    EXPECT_EQ("CVstlSocket::receiveBuffer(...), receive failed, link disconnected",
              noPort.message());
    EXPECT_TRUE(noPort.isConnected());
}

TEST(CVstlSocket, SendOnUnconnectedLinkDisconnects)
{
    // An unconnected local stream socket answers a write with "not connected".
    for (int port : {5, 0}) {
        // Port 5 is never contacted. It only selects the case in which a failed send closes the
        // descriptor.
        CVstlSocket s("s", "127.0.0.1", port, true);
        s.setSocketFd(::socket(AF_UNIX, SOCK_STREAM, 0));
        EXPECT_EQ(0, s.send("abc", 3, 0u));
        EXPECT_EQ("CVstlSocket::send(...), send failed, link disconnected", s.message());
        EXPECT_EQ(port < 1, s.isConnected());   // closed only with a port of 1 or more
        s.disconnect();
        s.setSocketFd(::socket(AF_UNIX, SOCK_STREAM, 0));
        EXPECT_EQ(0, s.sendBuffer("abc", 3));
        EXPECT_EQ("CVstlSocket::sendBuffer(...), send failed, link disconnected", s.message());
        EXPECT_EQ(port < 1, s.isConnected());
    }
}

TEST(CVstlSocket, TimeOutsBoundWaitsForASilentPeer)
{
    Pair p;
    ASSERT_GE(p.peer, 0);
    p.client.setTimeout(1);
    char buf[16];
    EXPECT_LT(p.client.receive(buf, 16, 16), 0);
    EXPECT_EQ("CVstlSocket::receive(...), receive timed out", p.client.message());
    // The buffer is terminated even after a time-out, so it can be read as an empty string.
    EXPECT_STREQ("", buf);
    EXPECT_LT(p.client.CVstlSocket::receiveBuffer(buf, 16, 1), 0);
    EXPECT_EQ("CVstlSocket::receiveBuffer(...), receive timed out", p.client.message());

    // A peer that never reads: the send stops after the time-out with what it wrote.
    std::string big(8 << 20, 'q');
    int sent = p.client.send(big.data(), static_cast<int>(big.size()));
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<int>(big.size()));
    EXPECT_EQ("CVstlSocket::send(...), send timed out", p.client.message());
}

TEST(CVstlSocket, SendBufferWithoutProgressGivesUp)
{
    Pair p;
    ASSERT_GE(p.peer, 0);
    // In non-blocking mode a full socket buffer makes the write fail at once instead of waiting.
    // sendBuffer must then give up with the partial count and not loop forever.
    int fd = p.client.socketFd();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    std::string big(8 << 20, 'q');
    int sent = p.client.CVstlSocket::sendBuffer(big.data(), static_cast<int>(big.size()));
    EXPECT_GT(sent, 0);
    EXPECT_LT(sent, static_cast<int>(big.size()));
    EXPECT_EQ("CVstlSocket::sendBuffer(...), send failed", p.client.message());
}

TEST(CVstlSocket, DescriptorZeroIsADescriptor)
{
    // Keeps a duplicate of standard input, because descriptor 0 is replaced for this test and put
    // back at the end.
    int saved = ::dup(0);
    int sv[2];
    ASSERT_EQ(0, ::socketpair(AF_UNIX, SOCK_STREAM, 0, sv));
    ASSERT_EQ(0, ::dup2(sv[0], 0));
    ::close(sv[0]);
    {
        // A check such as fd > 0 would take this socket for an unconnected one; the value for
        // "none" is -1. The inner block ends the object's life before standard input returns to
        // descriptor 0.
        CVstlSocket s("zero", 0);
        EXPECT_TRUE(s.isConnected());
        EXPECT_EQ(2, s.send("hi", 2, 1));
        char buf[4];
        EXPECT_EQ(2, ::read(sv[1], buf, 4));
        EXPECT_TRUE(s.disconnect());
        EXPECT_FALSE(s.isConnected());
        EXPECT_EQ(-1, s.socketFd());
    }
    ::close(sv[1]);
    ::dup2(saved, 0);
    ::close(saved);
}

namespace {
// Echoes one line per accepted client.
class EchoServer : public CVstlServerSocket {
public:
    EchoServer(int port, bool stream) : CVstlServerSocket("echo", port, stream, 1024) {}
    // Runs on the server thread once the socket is bound, so portId() gives the port the system
    // chose when 0 was asked for. Storing it also tells the test that clients may connect.
    void beforeAcceptClient() override { ready = portId(); }
    void acceptClient(int fd) override
    {
        CVstlSocket client("accepted", fd);
        char buf[256];
        // Ends at the newline, so a client that keeps its connection open still gets its answer.
        // The limit of 255 leaves room for the NUL.
        int n = client.receive(buf, sizeof buf, 255, '\n', 5u);
        if (n > 0)
            client.send(buf, n, 5);
    }
    void processDatagram(char *data) override
    {
        // The data is used as a C string, so an embedded NUL would cut the answer short. The send
        // names no receiver; the answer goes to the sender of the datagram.
        std::string answer = std::string("re:") + data;
        send(answer.c_str(), static_cast<int>(answer.size()), 5);
    }
    // Atomic because the server thread writes it while the test thread polls it. It stays -1 when
    // the server never gets as far as accepting clients.
    std::atomic<int> ready{-1};
};

} // namespace

TEST(CVstlServerSocket, TcpServerOnChosenPort)
{
    EchoServer server(0, true);
    std::thread loop([&] { server.startServer(); });
    ASSERT_TRUE(eventually([&] { return server.ready.load() > 0; }));
    // Three clients in turn show that the accept loop carries on after it has served one.
    for (int i = 0; i < 3; ++i) {
        CVstlClientSocket c("127.0.0.1", server.ready.load(), "c", true);
        c.setTimeout(5);
        std::string line = "line " + std::to_string(i) + "\n";
        // There is no connect() before this: send opens the connection on demand.
        EXPECT_EQ(static_cast<int>(line.size()), c.send(line.c_str()));
        char buf[64];
        EXPECT_EQ(static_cast<int>(line.size()), c.receive(buf, 64, 63, '\n'));
        EXPECT_EQ(line, buf);
    }
    // The stop has to come before the join, since the thread ends only when startServer returns.
    server.stopServer();
    loop.join();
}

TEST(CVstlServerSocket, UdpServerLearnsPortAndAnswersSender)
{
    EchoServer server(0, false);
    std::thread loop([&] { server.startServer(); });
    ASSERT_TRUE(eventually([&] { return server.ready.load() > 0; }));
    CVstlClientSocket c("127.0.0.1", server.ready.load(), "udp", false);
    c.setTimeout(5);
    // For a datagram socket this only fixes the peer address; nothing is exchanged, so success
    // does not prove that the server is there.
    ASSERT_TRUE(c.connect());
    EXPECT_EQ(4, c.send("ping"));
    char buf[64];
    // The count is the exact length of the answer, 3 for "re:" plus 4 for "ping".
    EXPECT_EQ(7, c.receive(buf, 64, 7));
    EXPECT_STREQ("re:ping", buf);
    server.stopServer();
    loop.join();
}

TEST(CVstlServerSocket, BindErrorEndsStart)
{
    // Holds the port for the whole test, so the server's bind has to fail.
    Listener taken;
    EchoServer server(taken.port, true);
    server.startServer();   // returns: the port is in use
    EXPECT_EQ("echo->bind error, can't start the server", server.message());
    // Still -1, so the start ended before beforeAcceptClient was called.
    EXPECT_EQ(-1, server.ready.load());
}

TEST(CVstlServerSocket, ListenErrorEndsTheStreamLoop)
{
    EchoServer server(0, false);   // a datagram socket cannot listen
    // Takes the start steps by hand, create, bind, then the stream loop, because startServer would
    // serve a datagram object as a datagram server and never try to listen.
    ASSERT_GE(server.createSocket(), 0);
    ASSERT_EQ(0, server.binding());
    server.startTcpServer();
    EXPECT_EQ("echo->CVstlServerSocket::startServer(), listen error", server.message());
    EXPECT_EQ(-1, server.ready.load());
}
