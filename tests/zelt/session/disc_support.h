// Shared set-up of the discovery and switch-call tests against the simulated
// fabric: the library with short time-outs, the two-fabric scenario and
// proxy entries.
#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/scenario_test.h"
#include "zelt/session/InitializationMgr.h"

namespace disctest {

// Addresses of the two_fabrics scenario in load order.
enum { BLUE1, BLUE2, RED1, RED2, RED3 };

inline const char* kRedFabric = "0009100000051e000a00";   // lower WWN
inline const char* kBlueFabric = "0009200000051e000b00";

inline int appendProxy(const std::string& host, const char* user, const char* password) {
    OrvAPI_ProxyEntry e{const_cast<char*>(host.c_str()), const_cast<char*>(user), const_cast<char*>(password)};
    return OrvAPI_AppendProxyEntry(&e);
}

// One scenario per test, in a block of its own.
class SimFabric : public orvtest::ScenarioTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadScenario("two_fabrics.scn"));
        dead = "127.0." + std::to_string(fab.block) + ".99";
        ASSERT_TRUE(sim.addAddress(dead)) << sim.error();
        RPCConnectionSettings::setCallTimeoutMs(5000);
        // Already running (an earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
    }
    void TearDown() override {
        OrvAPI_ShutdownOrvaneAPI();
        RPCConnectionSettings::resetDefaults();
    }
    std::string dead;
};

}  // namespace disctest
