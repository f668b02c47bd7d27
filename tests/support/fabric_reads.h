// Base of the tests of the fabric services against the simulated fabric: a
// scenario loaded from text, the library started, a session on the first
// switch (made as the session openers make it, registered with the session
// registry), and helpers for the switch's connections and its journal.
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

namespace orvtest {

class FabricReadsTest : public ::testing::Test {
protected:
    // Loads the scenario, starts the library and opens the session on the
    // scenario's first switch.
    void start(const std::string& scenario) {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadText(scenario);
        ASSERT_TRUE(fab.ok()) << sim.error();
        RPCConnectionSettings::setCallTimeoutMs(5000);
        RPCConnectionSettings::setRetryCount(0);
        HTTPSettings::setExchangeTimeoutMillis(5000);
        int rc = OrvAPI_InitializeOrvaneAPI(nullptr);
        ASSERT_TRUE(rc == 0 || rc == -99) << rc;
        handle = openPlainHandle(fab.address(0));
        ASSERT_NE(nullptr, handle);
        session = newSessionKeeping(handle);
        ASSERT_NE(nullptr, session);
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
        sim.clearJournal(std::to_string(fab.block));
    }

    void TearDown() override {
        if (session != nullptr) SessionMgr::GetSessionMgr()->RemoveSession(session->GetSessionID());  // and its handle
        session = nullptr;
        handle = nullptr;
        OrvAPI_ShutdownOrvaneAPI();
        if (fab.ok()) sim.unload(fab.block);
        fab = fsim::Loaded();
        RPCConnectionSettings::resetDefaults();
        HTTPSettings::reset();
    }

    std::string addr(int i) const { return fab.address(static_cast<size_t>(i)); }

    // The session's RPC connection, held until the holder goes.
    struct HeldConnection {
        explicit HeldConnection(_CONX_DESCRIPTOR* h) : handle(h), conn(ConxUtil::getPrimaryRPCConn(h)) {}
        ~HeldConnection() { ConxUtil::returnRPCConn(conn, handle); }
        _CONX_DESCRIPTOR* handle;
        Fabric_Connection_Impl_RPC* conn;
    };
    std::unique_ptr<HeldConnection> rpc() { return std::unique_ptr<HeldConnection>(new HeldConnection(handle)); }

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

    fsim::FabricSim sim;
    fsim::Loaded fab;
    _CONX_DESCRIPTOR* handle = nullptr;
    Session* session = nullptr;
};

}  // namespace orvtest

#endif
