// Base of the tests of the fabric services against the simulated fabric: a
// scenario loaded from text, the library started, a registered session on
// the first switch, and helpers for that switch's connections and journal.
#ifndef TESTS_SUPPORT_FABRIC_READS_H
#define TESTS_SUPPORT_FABRIC_READS_H

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "adapters/http/HTTPConnection.h"
#include "adapters/http/HTTPSettings.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/sim_session.h"
#include "support/sim_session_test.h"

namespace orvtest {

class FabricReadsTest : public SimSessionTest {
protected:
    // Loads the scenario, starts the library and opens the session on the
    // scenario's first switch.
    void start(const std::string& scenario) {
        ASSERT_NO_FATAL_FAILURE(loadText(scenario));
        HTTPSettings::setExchangeTimeoutMillis(5000);
        session = open(0);
        ASSERT_NE(nullptr, session);
        handle = session->GetConxHandle();
        sim.clearJournal(block());
    }

    void TearDown() override {
        SimSessionTest::TearDown();  // closes the sessions and their handles
        session = nullptr;
        handle = nullptr;
        if (fab.ok()) sim.unload(fab.block);
        fab = fsim::Loaded();
        HTTPSettings::reset();
    }

    // The session's primary RPC connection, held until the holder goes.
    std::unique_ptr<BorrowedRPCConn> rpc() { return std::unique_ptr<BorrowedRPCConn>(new BorrowedRPCConn(handle, true)); }

    // An HTTP connection to the proxy switch's web server.
    std::unique_ptr<HTTPConnection> http() {
        return std::unique_ptr<HTTPConnection>(new HTTPConnection(ConnectionDescriptor(
            ProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_HTTP(), ProtocolDescriptor::INT_TYPE_HTTP()),
            FabricProxyEntry("admin", "password", IPAddress(fab.address(0).c_str())),
            ConnectionDescriptor::INT_NON_SECURE_SAN_MODE)));
    }

    // The calls of the procedure the first switch received since the last clear.
    std::vector<fsim::JournalEntry> calls(uint32_t proc) { return sim.journalOf(fab.address(0), proc); }

    // The management-server requests of that command code.
    std::vector<fsim::JournalEntry> msCalls(int code) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", static_cast<unsigned>(code));
        std::vector<fsim::JournalEntry> out;
        for (auto& e : calls(40))
            if (e.get("ms.code") == hex) out.push_back(e);
        return out;
    }

    _CONX_DESCRIPTOR* handle = nullptr;
    Session* session = nullptr;
};

}  // namespace orvtest

#endif
