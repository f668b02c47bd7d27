// Base of tests that drive the library's classes on registered sessions of
// a simulated fabric: loads scenario text into a block of its own, starts
// the library with short RPC time-outs and no retries, and opens sessions
// on the proxy switches the way the session openers do. The library's
// shutdown at the end closes the sessions and their handles.
#ifndef TESTS_SUPPORT_SIM_SESSION_TEST_H
#define TESTS_SUPPORT_SIM_SESSION_TEST_H

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <orvane/orvapi.h>

#include "foundation/ObjID.h"
#include "foundation/WWNAddress.h"
#include "foundation/sdd.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/sim_session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/InitializationMgr.h"

namespace orvtest {

class SimSessionTest : public ::testing::Test {
protected:
    void loadText(const std::string& scenario) {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadText(scenario);
        ASSERT_TRUE(fab.ok()) << sim.error();
        RPCConnectionSettings::setCallTimeoutMs(5000);
        RPCConnectionSettings::setRetryCount(0);
        // Already running (an earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
    }
    void TearDown() override {
        OrvAPI_ShutdownOrvaneAPI();
        RPCConnectionSettings::resetDefaults();
    }
    std::string addr(int i) const { return fab.address(static_cast<size_t>(i)); }
    std::string block() const { return std::to_string(fab.block); }

    // A registered session on the proxy switch whose fabric object carries
    // its type (9) and WWN; null when the switch cannot be reached.
    Session* open(int proxy, sdd** fabricOut = nullptr) {
        _CONX_DESCRIPTOR* handle = openPlainHandle(addr(proxy));
        if (handle == nullptr) return nullptr;
        sdd* fabric = nullptr;
        Session* session = newSessionKeeping(handle, &fabric);
        if (session == nullptr) return nullptr;
        __wwn wwn;
        std::memcpy(wwn.bytes, handle->fabricWWN, sizeof wwn.bytes);
        fabric->add("ObjType", static_cast<unsigned short>(9));
        fabric->add("WWN", wwn);
        uint32_t id = handle->sessionId;
        session->SetSessionOIDText(ObjID(id, 68, WWNAddress(handle->fabricWWN)).toString());
        session->SetProxySwitchOIDText(ObjID(id, 2, WWNAddress(handle->switchWWN)).toString());
        if (!SessionMgr::GetSessionMgr()->AddSession(session)) return nullptr;
        if (fabricOut != nullptr) *fabricOut = fabric;
        return session;
    }

    fsim::FabricSim sim;
    fsim::Loaded fab;
};

}  // namespace orvtest

#endif
