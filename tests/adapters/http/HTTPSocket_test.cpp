// The HTTP socket over real loopback connections.
#include <gtest/gtest.h>

#include <dirent.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "adapters/http/HTTPResult.h"
#include "adapters/http/HTTPSettings.h"
#include "adapters/http/HTTPSocket.h"
#include "LocalServer.h"
#include "support/loopback.h"

namespace {

class HTTPSocketTest : public ::testing::Test {
protected:
    // Reads end when the server closes; a long quiet wait keeps a server thread
    // that a busy machine schedules late from passing for a silent one. Tests
    // of the quiet wait itself shorten it.
    void SetUp() override { HTTPSettings::setQuietWaitMillis(10000); }
    void TearDown() override { HTTPSettings::reset(); }
};

// The sockets this process holds open, by kernel object ("socket:[inode]").
// Only sockets count: a file another thread of the process opens meanwhile
// (the runtime, a sanitizer, a trace file) cannot disturb the comparison, and
// a socket a failed connect left open shows up as a new entry.
std::set<std::string> openSockets()
{
    std::set<std::string> sockets;
    DIR *d = opendir("/proc/self/fd");
    if (d == nullptr)
        return sockets;
    while (dirent *e = readdir(d)) {
        std::string link = "/proc/self/fd/" + std::string(e->d_name);
        char target[256];
        ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
        if (n > 0 && std::string(target, static_cast<size_t>(n)).rfind("socket:", 0) == 0)
            sockets.insert(std::string(e->d_name) + "=" + std::string(target, static_cast<size_t>(n)));
    }
    closedir(d);
    return sockets;
}

// Entries of after that before did not hold.
std::vector<std::string> added(std::set<std::string> const &before, std::set<std::string> const &after)
{
    std::vector<std::string> out;
    for (std::string const &s : after)
        if (before.count(s) == 0)
            out.push_back(s);
    return out;
}

using orvtest::RefusingPort;

TEST_F(HTTPSocketTest, ConnectsAndReportsFailures)
{
    LocalServer server(answerAndClose(""));
    HTTPSocket s;
    EXPECT_FALSE(s.isConnected());
    EXPECT_EQ(s.create("127.0.0.1", server.port()), HTTP_OK);
    EXPECT_TRUE(s.isConnected());
    EXPECT_EQ(s.getHost(), "127.0.0.1");

    RefusingPort closed;
    HTTPSocket refused;
    EXPECT_EQ(refused.create("127.0.0.1", closed.port()), HTTP_ERR_CONNECT);
    EXPECT_FALSE(refused.isConnected());
    EXPECT_EQ(refused.getDescriptor(), -1);

    HTTPSocket unknown;
    EXPECT_EQ(unknown.create("no-such-switch.invalid", 80), HTTP_ERR_CONNECT);
    EXPECT_EQ(unknown.create(nullptr, 80), HTTP_ERR_CONNECT);
    EXPECT_EQ(unknown.create("127.0.0.1", 70000), HTTP_ERR_CONNECT);
    EXPECT_FALSE(unknown.isConnected());

    HTTPSocket byConstructor("127.0.0.1", server.port());
    EXPECT_TRUE(byConstructor.isConnected());
}

TEST_F(HTTPSocketTest, FailedConnectsLeaveNoDescriptorOpen)
{
    RefusingPort closed;
    int port = closed.port();
    std::set<std::string> const before = openSockets();
    ASSERT_FALSE(before.empty());   // the refusing port's socket: the listing works
    HTTPSocket s;
    for (int i = 0; i < 1000; ++i) {
        ASSERT_EQ(s.create("127.0.0.1", port), HTTP_ERR_CONNECT) << "attempt " << i;
        ASSERT_EQ(s.getDescriptor(), -1) << "attempt " << i;
    }
    EXPECT_EQ(added(before, openSockets()), std::vector<std::string>());
}

TEST_F(HTTPSocketTest, ReceiveEndsWhenTheServerCloses)
{
    LocalServer server([](LocalServer &, int fd) { LocalServer::sendAll(fd, std::string(1000, 'a')); });
    HTTPSettings::setQuietWaitMillis(60000);   // a close must end the read, not the wait
    HTTPSocket s("127.0.0.1", server.port());
    std::vector<char> buf(131073);
    EXPECT_EQ(s.recvMessage(buf.data(), 131072), 1000);
}

TEST_F(HTTPSocketTest, ReceiveEndsAfterTheQuietWaitWhenTheServerHolds)
{
    LocalServer server([](LocalServer &srv, int fd) {
        LocalServer::sendAll(fd, std::string(1000, 'a'));
        srv.holdOpen(fd);
    });
    HTTPSettings::setQuietWaitMillis(200);
    HTTPSocket s("127.0.0.1", server.port());
    pollfd p = {s.getDescriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);   // the bytes have arrived: only the wait ends the read
    std::vector<char> buf(131073);
    EXPECT_EQ(s.recvMessage(buf.data(), 131072), 1000);
    EXPECT_EQ(s.recvMessage(buf.data(), 131072), 0);
}

TEST_F(HTTPSocketTest, ReceiveStopsAtTheBufferLength)
{
    LocalServer server([](LocalServer &, int fd) { LocalServer::sendAll(fd, std::string(200000, 'z')); });
    HTTPSocket s("127.0.0.1", server.port());
    std::vector<char> buf(131073);
    EXPECT_EQ(s.recvMessage(buf.data(), 131072), 131072);
    EXPECT_EQ(s.recvMessage(buf.data(), 131072), 68928);
    EXPECT_EQ(s.recvMessage(buf.data(), 131072), 0);
}

TEST_F(HTTPSocketTest, SendDropsInputLeftFromEarlier)
{
    // The server speaks first, then answers the request.
    LocalServer server([](LocalServer &srv, int fd) {
        LocalServer::sendAll(fd, "stale bytes");
        std::string req = srv.readRequest(fd);
        LocalServer::sendAll(fd, "fresh:" + req);
    });
    HTTPSocket s("127.0.0.1", server.port());
    pollfd p = {s.getDescriptor(), POLLIN, 0};
    ASSERT_EQ(::poll(&p, 1, 10000), 1);   // the stale bytes have arrived
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    EXPECT_EQ(s.sendMessage(request.data(), static_cast<int>(request.size())),
              static_cast<int>(request.size()));
    std::vector<char> buf(131073, 0);
    int n = s.recvMessage(buf.data(), 131072);
    EXPECT_EQ(std::string(buf.data(), static_cast<size_t>(n)), "fresh:" + request);
}

TEST_F(HTTPSocketTest, NotConnectedDoesNothing)
{
    HTTPSocket s;
    char buf[16];
    EXPECT_EQ(s.sendMessage("x", 1), 0);
    EXPECT_EQ(s.recvMessage(buf, sizeof buf), 0);
    s.cleanPipe();
    EXPECT_EQ(s.closeHTTPSocket(), 0);
}

TEST_F(HTTPSocketTest, CloseTwice)
{
    LocalServer server(answerAndClose(""));
    HTTPSocket s("127.0.0.1", server.port());
    ASSERT_TRUE(s.isConnected());
    EXPECT_EQ(s.closeHTTPSocket(), 0);
    EXPECT_FALSE(s.isConnected());
    EXPECT_EQ(s.closeHTTPSocket(), 0);
    EXPECT_EQ(s.getDescriptor(), -1);
}

TEST_F(HTTPSocketTest, SendToAClosedPeerFailsWithoutKillingTheProcess)
{
    LocalServer server([](LocalServer &, int) {});   // closes at once
    HTTPSocket s("127.0.0.1", server.port());
    char buf[16];
    EXPECT_EQ(s.recvMessage(buf, sizeof buf), 0);     // peer gone
    std::string big(1 << 20, 'x');
    int rc = 0;
    for (int i = 0; i < 5 && rc >= 0; ++i)
        rc = s.sendMessage(big.data(), static_cast<int>(big.size()));
    EXPECT_EQ(rc, -1);
}

} // namespace
