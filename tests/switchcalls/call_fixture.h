// A session connection handle on a simulated switch, logged in with the plain
// login as a user of one's choice, for the tests of single switch calls.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "connection/ClientSession.h"
#include "rpc/ConnectionDescriptor.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "switchcalls/ConxUtil.h"
#include "zelt/session/SessionUtil.h"
#include "zelt/session/InitializationMgr.h"

namespace calltest {

// One fabric of two switches; the proxy has a user of each access level.
inline const char* kScenario =
    "fabric 10:00:00:05:1e:00:0c:00\n"
    "user admin password 4\n"
    "user oper oper 3\n"
    "switch .1 10:00:00:05:1e:00:0c:01\n"
    "name \"calls one\"\n"
    "port 0 20:00:00:05:1e:0c:01:00 state=online type=E\n"
    "port 1 20:01:00:05:1e:0c:01:00 state=online type=F\n"
    "switch .2 10:00:00:05:1e:00:0c:02\n"
    "name \"calls two\"\n";

inline unsigned char kProxyWWN[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0x0c, 0x01};
inline unsigned char kPort1WWN[8] = {0x20, 0x01, 0, 0x05, 0x1e, 0x0c, 0x01, 0};

class SwitchCallSim : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadText(kScenario);
        ASSERT_TRUE(fab.ok()) << sim.error();
        proxy = fab.address(0);
        RPCConnectionSettings::setCallTimeoutMs(5000);
        RPCConnectionSettings::setRetryCount(0);
        // Already running (an earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
    }
    void TearDown() override {
        ConxUtil::destroyConxDescriptor(handle);
        OrvAPI_ShutdownOrvaneAPI();
        RPCConnectionSettings::resetDefaults();
    }

    void open(char const* user = "admin", char const* password = "password") {
        FabricProxyEntry entry(user, password, IPAddress(proxy.c_str()));
        Fabric_Connection_Impl_RPC* c =
            SessionUtil::createRPCConnection(entry, ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
        handle = ConxUtil::createConxDescriptor(new ClientSession(entry, c, false));
        ASSERT_NE(nullptr, handle);
        sim.clearJournal(proxy);
    }

    // The requests of one procedure the proxy received since the last clear.
    std::vector<fsim::JournalEntry> sent(uint32_t proc) { return sim.journalOf(proxy, proc); }
    // The one request of that procedure; an empty entry (and a failure) otherwise.
    fsim::JournalEntry one(uint32_t proc) {
        auto all = sent(proc);
        EXPECT_EQ(1u, all.size());
        return all.empty() ? fsim::JournalEntry() : all.back();
    }
    void clearJournal() { sim.clearJournal(proxy); }

    fsim::FabricSim sim;
    fsim::Loaded fab;
    std::string proxy;
    _CONX_DESCRIPTOR* handle = nullptr;
};

}  // namespace calltest
