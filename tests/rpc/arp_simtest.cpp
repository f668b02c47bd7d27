// The receiver against the simulated fabric: simulated switches send
// asynchronous responses, one TCP connection per packet, from their own
// addresses to the receiver the library runs.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "rpc/ARPMngr.h"
#include "rpc/ARPSettings.h"
#include "support/arp_fabricsim.h"
#include "support/arp_packets.h"
#include "support/fabricsim_client.h"
#include "support/fabricsim_rpc.h"
#include "remapi.h"

namespace {

std::string logText(int lines)
{
    std::string t;
    for (int i = 0; i < lines; ++i)
        t += "portlog " + std::to_string(i) + ": port " + std::to_string(i % 32) + " sent ELS, state online\n";
    return t;
}

// "a,b,c" of the packet numbers: last to first, with the first two repeated.
std::string scrambled(size_t count)
{
    // A count of 4 gives "4,3,2,1,1,2", so the list always has count + 2 entries. The count must
    // be at least 2, or the repeated "1,2" would name a packet that does not exist. Stopping at 1
    // also keeps the unsigned index from wrapping below zero.
    std::string s;
    for (size_t i = count; i >= 1; --i)
        s += std::to_string(i) + ",";
    return s + "1,2";
}

class ARPSim : public ::testing::Test {
protected:
    // The order matters: the fabric is loaded before its address is used, the time-out is set
    // before the manager starts, and the port is read only once the receiver listens. A failed
    // assertion here skips the test body, but TearDown still runs.
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadFile(fsim::scenarioPath("basic.scn"));
        ASSERT_TRUE(fab.ok()) << sim.error();
        ARPSettings::setReceiveTimeoutSeconds(2);
        ASSERT_EQ(0, ARPMngr::initARPMngr());
        port = ARPMngr::listenPort();
        ASSERT_NE(0, port);
        // What the RPC connection to the proxy switch does when it is made.
        ASSERT_EQ(0, ARPMngr::allowPeer(fab.address(0).c_str()));
    }
    void TearDown() override
    {
        // Allowed peers are counted and outlive the manager, so the allowPeer of SetUp needs this
        // one matching removal, or the address would stay allowed in the next test.
        ARPMngr::disallowPeer(fab.address(0).c_str());
        ARPMngr::closeARPMngr();
        ARPSettings::resetDefaults();
    }

    // Returns 0 for a complete answer, 1 for a failed transaction and -1 when the time runs out.
    // The caller owns the buffer and frees it here after copying; without data the text becomes
    // empty, so nothing is left from an earlier wait.
    int wait(uint32_t id, std::string &text, int seconds)
    {
        char *data = nullptr;
        uint32_t size = 0;
        int r = ARPMngr::callerWait(id, &data, &size, nullptr, seconds);
        text.assign(data != nullptr ? data : "", size);
        std::free(data);
        return r;
    }

    fsim::FabricSim sim;
    fsim::Loaded fab;
    uint16_t port = 0;
};

TEST_F(ARPSim, ScrambledRepeatedAndCompressedPacketsAssembleExactly)
{
    struct Case {
        char const *name;
        char const *options;
        bool compressed;
        bool xdr;
    } cases[] = {
        {"plain", "", false, false},
        {"compressed", "compress", true, false},
        {"xdr port log compressed", "compress xdr cmd 255", true, true},
    };
    uint32_t id = 16;
    for (auto const &c : cases) {
        std::string text = logText(300);
        // Builds the same packets locally just to learn how many there will be, since compression
        // changes the number. The 2000 here must match the "chunk 2000" given to the simulator, or
        // the order list would name the wrong packets.
        size_t count = arptest::response(id, text, 2000, c.compressed, c.xdr).size();
        ASSERT_GE(count, 4u) << c.name;
        ASSERT_EQ(0, ARPMngr::expectResponse(id));
        std::string opts = std::string(c.options) + " chunk 2000 order " + scrambled(count);
        // The reply counts packets sent, repeats included: 5 packets in scrambled order give "ok
        // 7".
        EXPECT_EQ("ok " + std::to_string(count + 2), arptest::simSend(sim, fab.address(0), port, id, text, opts))
            << c.name;
        std::string got;
        EXPECT_EQ(0, wait(id, got, 20)) << c.name;
        EXPECT_EQ(text, got) << c.name;
        ++id;
    }
}

TEST_F(ARPSim, MissingCutOrMisSizedPacketGivesTheTimeOut)
{
    std::string text = logText(100);
    size_t count = arptest::response(0, text, 1000).size();
    ASSERT_GE(count, 3u);
    std::string most;
    // Lists every packet but the second: a count of 4 gives "1,3,4".
    for (size_t i = 1; i <= count; ++i)
        if (i != 2)
            most += (most.empty() ? "" : ",") + std::to_string(i);
    // In each case only packet 2 fails to arrive whole, so the rest must not be handed out as a
    // shorter answer. The two sizes differ in kind: 5000 is a length a packet may have but the
    // data ends early, while 40000 is over the limit.
    struct Case {
        char const *name;
        std::string options;
    } cases[] = {
        {"packet 2 never sent", "chunk 1000 order " + most},
        {"packet 2 cut short", "chunk 1000 cut 2:60"},
        {"packet 2 announces more than it holds", "chunk 1000 size 2:5000"},
        {"packet 2 announces more than a packet may", "chunk 1000 size 2:40000"},
    };
    uint32_t id = 30;
    for (auto const &c : cases) {
        ASSERT_EQ(0, ARPMngr::expectResponse(id));
        // rfind with position 0 is a prefix test: it gives 0 only when the reply starts with "ok".
        ASSERT_EQ(0u, arptest::simSend(sim, fab.address(0), port, id, text, c.options).rfind("ok", 0)) << c.name;
        std::string got;
        EXPECT_EQ(-1, wait(id, got, 1)) << c.name;
        EXPECT_EQ("", got) << c.name;
        ++id;
    }
}

TEST_F(ARPSim, FailureCodeOfTheSwitchFailsTheResponse)
{
    std::string text = logText(60);
    ASSERT_EQ(0, ARPMngr::expectResponse(40));
    // Only packet 2 carries the failure code, yet the whole transaction must end with 1 rather
    // than the -1 of a time-out.
    ASSERT_EQ(0u, arptest::simSend(sim, fab.address(0), port, 40, text, "chunk 1000 fail 2:16716801").rfind("ok", 0));
    std::string got;
    EXPECT_EQ(1, wait(40, got, 10));
}

TEST_F(ARPSim, PacketsFromASwitchWithoutConnectionAreDropped)
{
    // The second switch of the fabric: the library holds no connection to it.
    std::string text = "not asked for\n";
    // The sender still reports "ok 1", because the drop happens at the receiver; it shows only in
    // the refusal counter and the unanswered wait.
    ASSERT_EQ("ok 1", arptest::simSend(sim, fab.address(1), port, 50, text));
    std::string got;
    EXPECT_EQ(-1, wait(50, got, 1));
    EXPECT_GE(ARPMngr::instance()->getListener()->refusedPeers(), 1);

    // The id has to be awaited before the packet arrives, as packets nobody awaits are dropped.
    // The same text now gets through, so the sender's address decides.
    ARPMngr::expectResponse(50);
    ASSERT_EQ("ok 1", arptest::simSend(sim, fab.address(0), port, 50, text));
    EXPECT_EQ(0, wait(50, got, 10));
    EXPECT_EQ(text, got);
}

TEST_F(ARPSim, ResponsesNobodyAwaitsLeaveEverySlotFree)
{
    // The connected switch sends 100 responses nobody asked for.
    ARPListener *listener = ARPMngr::instance()->getListener();
    for (uint32_t id = 0; id < 100; ++id)
        ASSERT_EQ("ok 1", arptest::simSend(sim, fab.address(0), port, 7000 + id, "unasked\n"));
    // Packets are handled on the receiver's own threads after the send returns, so this polls for
    // up to 10 seconds (200 times 50 ms) and leaves the verdict to the exact count below.
    for (int i = 0; i < 200 && listener->droppedUnawaited() < 100; ++i)
        usleep(50 * 1000);
    EXPECT_EQ(100, listener->droppedUnawaited());
    EXPECT_EQ(0, listener->getHandler()->usedSlots());
    EXPECT_EQ(0u, listener->getHandler()->heldBytes());

    std::string text = logText(30);
    ASSERT_EQ(0, ARPMngr::expectResponse(70));
    ASSERT_EQ(0u, arptest::simSend(sim, fab.address(0), port, 70, text, "compress chunk 500").rfind("ok", 0));
    std::string got;
    EXPECT_EQ(0, wait(70, got, 10));
    EXPECT_EQ(text, got);
}

TEST_F(ARPSim, SwitchSendsToTheReceiverItWasGiven)
{
    // The ARR-enable call the library makes when a session is set up.
    std::string error;
    CLIENT *clnt = fsim::rpcClient(fab.address(0), 10, &error);
    ASSERT_NE(nullptr, clnt) << error;
    fsim::LoginResult login = fsim::rpcLogin(clnt, "admin", "password");
    ASSERT_EQ(RPC_SUCCESS, login.rpc);
    ASSERT_GT(login.level, 0);
    arrEnable_t arg;
    arg.ip_addr = 0x7f000001u;
    arg.port = port;
    int result = -1;
    EXPECT_EQ(RPC_SUCCESS, renable_arr_1(&arg, &result, clnt));
    fsim::rpcDestroy(clnt);

    std::string text = logText(40);
    ASSERT_EQ(0, ARPMngr::expectResponse(60));
    ASSERT_EQ(0u, arptest::simSend(sim, fab.address(0), 0, 60, text, "compress chunk 700").rfind("err", 0))
        << "port 0 is not a destination";
    // "announced" stands in place of a port, so the packets can reach the receiver only through
    // what the enable call registered, which outlives the closed RPC client. The text holds spaces
    // and newlines and therefore travels as hex.
    std::string reply = sim.command("arp " + fab.address(0) + " announced 60 compress chunk 700 text " +
                                    arptest::hex(text));
    ASSERT_EQ(0u, reply.rfind("ok", 0)) << reply;
    std::string got;
    EXPECT_EQ(0, wait(60, got, 10));
    EXPECT_EQ(text, got);
}

} // namespace
