// How the library makes its RPC clients, against the simulated fabric: the
// program's port asked of rpcbind once per switch and asked again when a
// connect to the remembered port fails, reserved source ports taken from a
// moving start by a privileged process, messages larger than a client's
// buffers in both directions, and a connect the switch never answers, which
// ends once the maker's wait is over.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "foundation/SecurityMgr.h"
#include "foundation/SecurityUtil.h"
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "rpc/RPCClientMaker.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/scenario_test.h"

namespace {

class ClientMakerSim : public orvtest::ScenarioTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadScenario("basic.scn"));
        proxy = addr(0);
        std::istringstream ping(sim.command("ping"));
        std::string ok, name;
        ping >> ok >> name >> simPort;
        ASSERT_EQ("ok", ok);
        ASSERT_NE(0, simPort);
    }

    // A port of the proxy's address on which nothing listens.
    uint16_t closedPort() const {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a;
        std::memset(&a, 0, sizeof a);
        a.sin_family = AF_INET;
        inet_pton(AF_INET, proxy.c_str(), &a.sin_addr);
        socklen_t len = sizeof a;
        bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        close(fd);
        return ntohs(a.sin_port);
    }

    static uint16_t sourcePort(CLIENT* c) {
        int fd = -1;
        clnt_control(c, CLGET_FD, reinterpret_cast<char*>(&fd));
        sockaddr_in a;
        std::memset(&a, 0, sizeof a);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
        return ntohs(a.sin_port);
    }

    static bool answers(CLIENT* c) {
        pwwn_t wwn;
        return rfabric_name_1(nullptr, wwn, c) == RPC_SUCCESS;
    }

    std::string proxy;
    int simPort = 0;
};

}  // namespace

TEST_F(ClientMakerSim, AsksRpcbindOncePerSwitchAndAgainWhenTheRememberedPortFails) {
    RPCClientMaker::forgetPorts();
    unsigned long asked = RPCClientMaker::rpcbindQueries();
    CLIENT* a = RPCClientMaker::create(proxy.c_str(), 5000);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(asked + 1, RPCClientMaker::rpcbindQueries());
    EXPECT_EQ(simPort, RPCClientMaker::knownPort(proxy));
    CLIENT* b = RPCClientMaker::create(proxy.c_str(), 5000);
    ASSERT_NE(nullptr, b);
    EXPECT_EQ(asked + 1, RPCClientMaker::rpcbindQueries()) << "the port was asked for again";
    EXPECT_TRUE(answers(a));
    EXPECT_TRUE(answers(b));
    clnt_destroy(a);
    clnt_destroy(b);

    // The switch's program moved: the connect to the old port fails, rpcbind
    // is asked again and the new port kept.
    RPCClientMaker::rememberPort(proxy, closedPort());
    CLIENT* c = RPCClientMaker::create(proxy.c_str(), 5000);
    ASSERT_NE(nullptr, c);
    EXPECT_EQ(asked + 2, RPCClientMaker::rpcbindQueries());
    EXPECT_EQ(simPort, RPCClientMaker::knownPort(proxy));
    EXPECT_TRUE(answers(c));
    clnt_destroy(c);

    // No host, or one that does not resolve: no client.
    EXPECT_EQ(nullptr, RPCClientMaker::create("", 5000));
    EXPECT_EQ(nullptr, RPCClientMaker::create(nullptr, 5000));
    EXPECT_EQ(nullptr, RPCClientMaker::create("no-such-switch.invalid", 5000));
}

// A listener on the switch's address whose queue of connections is full:
// the system drops each new connect's opening packet, so a connect waits for
// the system's own time-out (minutes) unless the maker bounds it.
TEST_F(ClientMakerSim, AConnectNeverAnsweredEndsWithTheWait) {
    int listener = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in a;
    std::memset(&a, 0, sizeof a);
    a.sin_family = AF_INET;
    inet_pton(AF_INET, proxy.c_str(), &a.sin_addr);
    socklen_t len = sizeof a;
    ASSERT_EQ(0, bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a));
    ASSERT_EQ(0, listen(listener, 0));
    ASSERT_EQ(0, getsockname(listener, reinterpret_cast<sockaddr*>(&a), &len));
    std::vector<int> queued;
    for (int i = 0; i < 3; ++i) {
        int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        queued.push_back(fd);
    }
    usleep(200000);  // the queue is full before the maker connects
    RPCClientMaker::rememberPort(proxy, ntohs(a.sin_port));
    auto const start = std::chrono::steady_clock::now();
    CLIENT* c = RPCClientMaker::create(proxy.c_str(), 1000);
    auto const ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(nullptr, c);
    EXPECT_GE(ms, 900);
    EXPECT_LT(ms, 10000) << "the connect waited past the maker's wait";
    if (c != nullptr) clnt_destroy(c);
    for (int fd : queued) close(fd);
    close(listener);
    RPCClientMaker::rememberPort(proxy, 0);
}

TEST_F(ClientMakerSim, PrivilegedClientsTakeReservedPortsFromAMovingStart) {
    if (geteuid() != 0) GTEST_SKIP() << "needs the right to bind reserved ports";
    std::set<uint16_t> ports;
    for (int i = 0; i < 6; ++i) {
        // Each client closed before the next is made: its port waits out the
        // close, and the next client starts looking after it.
        CLIENT* c = RPCClientMaker::create(proxy.c_str(), 5000);
        ASSERT_NE(nullptr, c);
        uint16_t port = sourcePort(c);
        EXPECT_GE(port, RPCClientMaker::FIRST_RESERVED_PORT);
        EXPECT_LE(port, RPCClientMaker::LAST_RESERVED_PORT);
        EXPECT_TRUE(answers(c));
        ports.insert(port);
        clnt_destroy(c);
    }
    EXPECT_EQ(6u, ports.size());
}

TEST_F(ClientMakerSim, MessagesLargerThanTheBuffersTravelWhole) {
    // A zone of 2000 members: the request (about 48 KB) and the member list
    // answered (about 56 KB) are several times the client's buffers.
    RPCConnectionSettings::setCallTimeoutMs(10000);
    SecurityMgr_Ifc::initialize(SecurityConstants::INT_BASIC_SECURITY());
    FabricProxyEntry entry("admin", "password", IPAddress(proxy.c_str()));
    std::unique_ptr<Fabric_Connection_Impl_RPC> conn(
        Fabric_Connection_Factory_Impl_RPC::createRPCConnection(entry, ConnectionDescriptor::INT_NON_SECURE_SAN_MODE));
    std::string members;
    for (int i = 0; i < 2000; ++i) {
        char m[32];
        std::snprintf(m, sizeof m, "%s10:00:00:00:c9:00:%02x:%02x", i ? ";" : "", i >> 8, i & 0xff);
        members += m;
    }
    std::string name = "bigzone";
    rgroup_info_nolimit info;
    info.type = ZO_TYPE_ZONE;
    info.name = &name[0];
    info.members = &members[0];
    rapi_res res;
    ASSERT_EQ(RPC_SUCCESS, conn->rgroup_create_nolimit_1(&info, &res));
    EXPECT_EQ(0, res.status);
    conn->xdr_free(reinterpret_cast<xdrproc_t>(xdr_rapi_res), &res);

    std::string none;
    info.members = &none[0];
    rapi_listret list;
    ASSERT_EQ(RPC_SUCCESS, conn->rgroup_list_members_nolimit_1(&info, &list));
    ASSERT_EQ(0, list.status);
    ASSERT_EQ(2000u, list.list.list_len);
    EXPECT_STREQ("10:00:00:00:c9:00:00:00", list.list.list_val[0]);
    EXPECT_STREQ("10:00:00:00:c9:00:07:cf", list.list.list_val[1999]);
    conn->xdr_free(reinterpret_cast<xdrproc_t>(xdr_rapi_listret), &list);
    RPCConnectionSettings::resetDefaults();
}
