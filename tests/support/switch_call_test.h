// Base of the tests of switch calls against the simulated fabric: a scenario
// loaded into a block of its own, the library started, short RPC time-outs
// and no retries, and a session's handle on one of the scenario's switches
// logged in with the plain login (kept by a registered session, the way the
// session openers keep it), with the journal of the block cleared.
#ifndef TESTS_SUPPORT_SWITCH_CALL_TEST_H
#define TESTS_SUPPORT_SWITCH_CALL_TEST_H

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"
#include "support/scenario_test.h"
#include "support/sim_session.h"
#include "zelt/session/InitializationMgr.h"

namespace orvtest {

class SwitchCallTest : public ScenarioTest {
protected:
    // Loads the scenario, starts the library and opens a handle on switch 'proxy'.
    void start(const std::string& scenario, int proxy = 0) {
        ASSERT_NO_FATAL_FAILURE(loadScenario(scenario));
        RPCConnectionSettings::setCallTimeoutMs(5000);
        RPCConnectionSettings::setRetryCount(0);
        // Already running (an earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
        handle = openPlainHandle(addr(proxy));
        ASSERT_NE(nullptr, handle);
        sdd* fabric = nullptr;
        session = newSessionKeeping(handle, &fabric);
        ASSERT_NE(nullptr, session);
        fabric->add("fabVersion", static_cast<unsigned short>(22600));
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
        sim.clearJournal(std::to_string(fab.block));
    }
    void TearDown() override {
        if (session != nullptr)
            SessionMgr::GetSessionMgr()->RemoveSession(session->GetSessionID());  // destroys the handle
        session = nullptr;
        handle = nullptr;
        OrvAPI_ShutdownOrvaneAPI();
        RPCConnectionSettings::resetDefaults();
    }

    // The management-server requests switch i received since the journal was cleared.
    std::vector<fsim::JournalEntry> msCalls(int i = 0) { return sim.journalOf(addr(i), 40); }
    // Their command codes, in order.
    std::vector<long long> msCodes(int i = 0) {
        std::vector<long long> codes;
        for (const auto& e : msCalls(i)) codes.push_back(e.num("arg.code"));
        return codes;
    }
    void clearJournal() { sim.clearJournal(std::to_string(fab.block)); }
    // Changes switch i with one scenario line ("set key value" ...).
    void modify(int i, const std::string& line) { ASSERT_TRUE(sim.modify(addr(i), line)) << sim.error(); }
    // "ms-status": switch i answers that command code with that status (k times; -1 until cleared).
    void msStatus(int i, int code, int status, int times = -1) {
        char hex[16];
        std::snprintf(hex, sizeof hex, "0x%x", code);
        std::string cmd = "ms-status " + addr(i) + " " + hex + " " + std::to_string(status);
        if (times > 0) cmd += " times " + std::to_string(times);
        ASSERT_EQ(0u, sim.command(cmd).rfind("ok", 0)) << cmd;
    }

    _CONX_DESCRIPTOR* handle = nullptr;
    Session* session = nullptr;
};

// The eight bytes of a WWN written "xx:xx:...".
struct Wwn8 {
    unsigned char b[8];
    explicit Wwn8(const char* text) {
        unsigned v[8] = {};
        std::sscanf(text, "%x:%x:%x:%x:%x:%x:%x:%x", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
        for (int i = 0; i < 8; ++i) b[i] = static_cast<unsigned char>(v[i]);
    }
    unsigned char* p() { return b; }
    std::string text() const {
        char t[24];
        std::snprintf(t, sizeof t, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", b[0], b[1], b[2], b[3], b[4], b[5], b[6],
                      b[7]);
        return t;
    }
};

// The switches and the first port of switch_details.scn, and a number passed
// where a call takes a value pointer.
namespace details {
const Wwn8 kOne("10:00:00:05:1e:00:0c:01");
const Wwn8 kTwo("10:00:00:05:1e:00:0c:02");
const Wwn8 kThree("10:00:00:05:1e:00:0c:03");
const Wwn8 kPort0("20:00:00:05:1e:0c:01:00");
inline void* v(uintptr_t n) { return reinterpret_cast<void*>(n); }
}  // namespace details

}  // namespace orvtest

#endif
