// Set-up shared by the configuration and firmware transfer tests: a scenario
// of their own, the library started with short time-outs, sessions opened
// through the exported opener, switch identifiers of a session, and the
// management-server requests a switch received.
#ifndef TESTS_ZELT_ADMIN_TRANSFER_SUPPORT_H
#define TESTS_ZELT_ADMIN_TRANSFER_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/oid_text.h"
#include "zelt/session/InitializationMgr.h"

namespace transfertest {

class TransferSim : public ::testing::Test {
protected:
    void start(std::string const& scenario) {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadText(scenario);
        ASSERT_TRUE(fab.ok()) << sim.error();
        RPCConnectionSettings::setCallTimeoutMs(5000);
        RPCConnectionSettings::setRetryCount(0);
        InitializationMgr::setShutdownPollMillis(5);
        if (!InitializationMgr::isInitialized()) {
            ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        }
    }
    void TearDown() override {
        if (InitializationMgr::isInitialized()) OrvAPI_ShutdownOrvaneAPI();
        RPCConnectionSettings::resetDefaults();
    }

    std::string addr(int i) const { return fab.address(static_cast<size_t>(i)); }
    // A session through the switch; its id.
    uint32_t open(int sw) {
        OID_t session{}, fabric{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(sw).c_str(), "admin", "password", &session, &fabric);
        EXPECT_EQ(0, rc);
        return session.sessionId;
    }
    // An identifier of that text in the session.
    static OID_t oid(std::string const& text, uint32_t session) { return orvtest::oidOf(text, session); }
    // The management-server requests (procedure 40) the switch received.
    std::vector<fsim::JournalEntry> requests(int sw, long long code) {
        std::vector<fsim::JournalEntry> out;
        for (auto const& e : sim.journalOf(addr(sw), 40))
            if (e.num("arg.code") == code) out.push_back(e);
        return out;
    }
    void clearJournal() { sim.clearJournal(std::to_string(fab.block)); }
    void modify(int sw, std::string const& line) { ASSERT_TRUE(sim.modify(addr(sw), line)) << sim.error(); }

    fsim::FabricSim sim;
    fsim::Loaded fab;
};

}  // namespace transfertest

#endif
