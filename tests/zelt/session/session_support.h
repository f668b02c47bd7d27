// Shared set-up of the session tests against the simulated fabric: three
// fabrics (a plain one of two switches, one of two switches that can be made
// secure, and a lone switch that can join or merge), proxy entries,
// discovery, certificates and small readers of what a session holds.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "connection/ClientSession.h"
#include "foundation/CertMgr.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/oid_text.h"
#include "support/sim_certificates.h"
#include "zelt/session/FabricProxyEntryList.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/SessionSettings.h"

namespace sesstest {

// Switch addresses in load order.
enum { PLAIN1, PLAIN2, SECURE1, SECURE2, LONE };

inline const char* kScenario =
    "fabric 10:00:00:05:1e:00:0d:00\n"
    "user admin password 4\n"
    "user user userpw 1\n"
    "switch .1 10:00:00:05:1e:00:0d:01\n"
    "name \"plain one\"\n"
    "switch .2 10:00:00:05:1e:00:0d:02\n"
    "name \"plain two\"\n"
    "fabric 20:00:00:05:1e:00:0e:00\n"
    "user admin password 4\n"
    "user user userpw 1\n"
    "switch .11 10:00:00:05:1e:00:0e:01\n"
    "name \"secure one\"\n"
    "set primary-fcs 0\n"
    "switch .12 10:00:00:05:1e:00:0e:02\n"
    "name \"secure two\"\n"
    "set primary-fcs 1\n"
    "fabric 30:00:00:05:1e:00:0f:00\n"
    "user admin password 4\n"
    "switch .21 10:00:00:05:1e:00:0f:01\n"
    "name \"lone one\"\n";

inline const char* kPlainFabric = "0009100000051e000d00";
inline const char* kSecureFabric = "0009200000051e000e00";
inline const char* kLoneFabric = "0009300000051e000f00";

using orvtest::oidOf;
using orvtest::text;

class SessionSim : public ::testing::Test {
protected:
    // The fabrics loaded for each test.
    virtual char const* scenario() const { return kScenario; }

    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadText(scenario());
        ASSERT_TRUE(fab.ok()) << sim.error();
        RPCConnectionSettings::setCallTimeoutMs(5000);
        RPCConnectionSettings::setRetryCount(0);
        InitializationMgr::setShutdownPollMillis(5);
        if (!InitializationMgr::isInitialized()) {
            ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        }
    }
    void TearDown() override {
        forgetDiscovery();
        if (InitializationMgr::isInitialized()) OrvAPI_ShutdownOrvaneAPI();
        FabricProxyEntryList::clear();
        RPCConnectionSettings::resetDefaults();
        CertMgr::setROOTCERT("");
        SessionSettings::setReadOnlyUser("");
        for (auto const& f : files) std::remove(f.c_str());
    }

    std::string addr(int i) const { return fab.address(static_cast<size_t>(i)); }

    // A session on the switch (through the named-switch opener).
    OID_t open(int sw, OID_t* fabric = nullptr) {
        OID_t s, f;
        int rc = OrvAPI_EstablishFabricSessionEx(addr(sw).c_str(), "admin", "password", &s, &f);
        EXPECT_EQ(0, rc);
        if (fabric != nullptr) *fabric = f;
        return s;
    }

    static int appendProxy(std::string const& host, char const* user, char const* password) {
        OrvAPI_ProxyEntry e{const_cast<char*>(host.c_str()), const_cast<char*>(user), const_cast<char*>(password)};
        return OrvAPI_AppendProxyEntry(&e);
    }

    // Discovers through the proxies and keeps the result for identities.
    void discover(std::vector<int> const& proxies, char const* user = "admin", char const* password = "password") {
        for (int p : proxies) {
            ASSERT_EQ(0, appendProxy(addr(p), user, password));
        }
        ASSERT_EQ(0, OrvAPI_DiscoverFabrics(&info));
        for (int p : proxies) sim.clearJournal(addr(p));
    }
    // The discovered identity of a fabric identifier text; null when none.
    OrvAPI_FabricIdentity* identity(char const* fabric) {
        for (int i = 0; info != nullptr && i < info->structFabIdentities.iNumIdentities; ++i)
            if (text(info->structFabIdentities.pIdentities[i].structFabSig.structFabricOID) == fabric)
                return &info->structFabIdentities.pIdentities[i];
        ADD_FAILURE() << "fabric " << fabric << " not discovered";
        return nullptr;
    }
    void forgetDiscovery() {
        if (info != nullptr) orvFreeObject(info);
        info = nullptr;
    }

    static orvtest::TestCA const& ca() { return orvtest::trustedCA(); }
    static orvtest::TestCA const& foreignCa() { return orvtest::foreignCA(); }
    // The switch presents a certificate of that authority; the library
    // trusts the test authority.
    void certify(int sw, orvtest::TestCA const& issuer) {
        ASSERT_EQ("ok 1", orvtest::giveCertificate(sim, addr(sw), issuer, files));
        CertMgr::setROOTCERT(ca().certificate().derBase64());
    }
    // The secure fabric: both switches present trusted certificates and the
    // fabric is in secure mode.
    void makeSecureFabric() {
        certify(SECURE1, ca());
        certify(SECURE2, ca());
        ASSERT_EQ("ok 1", sim.command("secure-mode " + addr(SECURE1) + " 1"));
    }

    // The registered session of that id (empty when none).
    SessionRef session(uint32_t id) { return SessionMgr::GetSessionMgr()->AcquireSession(id); }
    std::vector<fsim::JournalEntry> logins(int sw) { return sim.journalOf(addr(sw), 1); }

    fsim::FabricSim sim;
    fsim::Loaded fab;
    OrvAPI_FabricDiscoveryInfo* info = nullptr;
    std::vector<std::string> files;

public:
    ~SessionSim() override { forgetDiscovery(); }
};

}  // namespace sesstest
