// Opening sessions through the exported calls against the simulated fabric:
// a secure and a plain fabric, the non-secure login after a failed secure one
// (and never for a fabric known to be secure), refused logins, undiscovered
// fabrics, a snapshot that fails, and sessions on one named switch.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "adapters/http/HTTPSettings.h"
#include "connection/Connection_Mgr_Impl_Std.h"
#include "session_support.h"
#include "support/temp_files.h"
#include "support/test_wait.h"
#include "switchcalls/EventReceiver.h"
#include "zelt/events/EventManager.h"
#include "zelt/events/EventSettings.h"

using namespace sesstest;

namespace {

class SessionOpen : public SessionSim {
protected:
    // Traces the session category into a file of the test.
    void traceSessions() {
        traceFile = tempDir.path() + "/session.trace";
        OrvAPI_TraceID id{const_cast<char*>("Vstl_Session")};
        ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(traceFile.c_str())));
    }
    std::string traced() {
        OrvAPI_TraceID id{const_cast<char*>("Vstl_Session")};
        OrvAPI_StopTracing(&id);
        return orvtest::readFile(traceFile);
    }
    // The login attempts a switch received: "secure-<note>" or "plain-<note>".
    std::vector<std::string> attempts(int sw) {
        std::vector<std::string> out;
        for (auto const& e : sim.journal(addr(sw))) {
            if (e.proc == 126 && e.has("seclogin")) out.push_back("secure-" + e.get("seclogin"));
            if (e.proc == 1) out.push_back("plain-" + e.get("login"));
        }
        return out;
    }
    // The switch's fabric tells no links: the link read fails over RPC and
    // from the web pages alike, so its sessions open with 500.
    void noLinks(int sw) {
        ASSERT_EQ("ok", sim.command("status " + addr(sw) + " 161 -1").substr(0, 2));
        ASSERT_EQ("ok", sim.command("http " + addr(sw) + " 404").substr(0, 2));
    }

    orvtest::TempDir tempDir;
    std::string traceFile;
};

typedef std::vector<std::string> Attempts;

}  // namespace

TEST_F(SessionOpen, SecureAndPlainFabricsWithTheirPermissions) {
    ASSERT_NO_FATAL_FAILURE(makeSecureFabric());
    ASSERT_NO_FATAL_FAILURE(discover({SECURE1, SECURE2, PLAIN1}));

    // The secure fabric: the secure login on its primary configuration server.
    OID_t secureSession;
    OrvAPI_FabricIdentity* secure = identity(kSecureFabric);
    ASSERT_NE(nullptr, secure);
    EXPECT_EQ(0, OrvAPI_EstablishSession(secure, &secureSession));
    EXPECT_EQ("0044200000051e000e00", text(secureSession));
    EXPECT_NE(0u, secureSession.sessionId);
    EXPECT_EQ(secureSession.sessionId, secure->structFabSig.structFabricOID.sessionId);
    {
        SessionRef s = session(secureSession.sessionId);
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->getClientSession()->isSecureSANSession());
        EXPECT_EQ("0002100000051e000e02", s->GetProxySwitchOIDText());  // the primary server
        EXPECT_EQ(3, s->GetAccessPermission());
        EXPECT_NE(nullptr, s->getZoningMapSet());
    }
    EXPECT_EQ((Attempts{"secure-cert", "secure-ok"}), attempts(SECURE2));
    EXPECT_TRUE(attempts(SECURE1).empty());

    // The plain fabric, opened by identifier with the read-only account.
    ASSERT_NO_FATAL_FAILURE(noLinks(PLAIN1));
    OID_t plain = oidOf(kPlainFabric);
    EXPECT_EQ(0, EstablishFabricSession(&plain, "user", "userpw"));  // 500 becomes 0
    ASSERT_NE(0u, plain.sessionId);
    {
        SessionRef s = session(plain.sessionId);
        ASSERT_TRUE(s);
        EXPECT_FALSE(s->getClientSession()->isSecureSANSession());
        EXPECT_EQ(1, s->GetAccessPermission());
        EXPECT_EQ(kPlainFabric, s->GetFabricOIDText());
    }
    EXPECT_EQ((Attempts{"secure-no-cert", "plain-ok"}), attempts(PLAIN1));
    EXPECT_EQ(2, EventManager::instance()->startedServers());

    OID_t* list = nullptr;
    ASSERT_EQ(0, OrvAPI_ListSessions(nullptr, &list));
    EXPECT_EQ("0044200000051e000e00", text(list[0]));
    EXPECT_EQ("0044100000051e000d00", text(list[1]));
    EXPECT_EQ("", text(list[2]));
    EXPECT_EQ(0, orvFreeObject(list));
    OID_t filter = oidOf(kPlainFabric);
    ASSERT_EQ(0, OrvAPI_ListSessions(&filter, &list));
    EXPECT_EQ(plain.sessionId, list[0].sessionId);
    EXPECT_EQ("", text(list[1]));
    EXPECT_EQ(0, orvFreeObject(list));
}

TEST_F(SessionOpen, ReadOnlyAccountIsASetting) {
    ASSERT_NO_FATAL_FAILURE(discover({LONE}));
    SessionSettings::setReadOnlyUser("admin");
    OID_t fabric = oidOf(kLoneFabric);
    ASSERT_EQ(0, EstablishFabricSession(&fabric, "admin", "password"));
    EXPECT_EQ(1, session(fabric.sessionId)->GetAccessPermission());
}

TEST_F(SessionOpen, ForeignCertificateOnAPlainFabricGetsThePlainLoginTraced) {
    ASSERT_NO_FATAL_FAILURE(certify(PLAIN1, foreignCa()));
    ASSERT_NO_FATAL_FAILURE(discover({PLAIN1}, "admin", "password"));
    ASSERT_NO_FATAL_FAILURE(traceSessions());
    OID_t s;
    EXPECT_EQ(0, OrvAPI_EstablishSession(identity(kPlainFabric), &s));
    EXPECT_EQ((Attempts{"secure-cert", "plain-ok"}), attempts(PLAIN1));
    EXPECT_FALSE(session(s.sessionId)->getClientSession()->isSecureSANSession());
    std::string trace = traced();
    EXPECT_NE(std::string::npos,
              trace.find("secure login to fabric 10:00:00:05:1e:00:0d:00 failed (-1: Signature encryption failure.); "
                         "trying the plain login"))
        << trace;
    EXPECT_EQ(std::string::npos, trace.find("password"));
}

TEST_F(SessionOpen, SecureFabricNeverGetsThePlainLogin) {
    ASSERT_NO_FATAL_FAILURE(makeSecureFabric());
    ASSERT_NO_FATAL_FAILURE(discover({SECURE2}));
    OID_t first;
    ASSERT_EQ(0, OrvAPI_EstablishSession(identity(kSecureFabric), &first));

    // Now the fabric's switch presents a certificate that does not verify.
    ASSERT_NO_FATAL_FAILURE(certify(SECURE2, foreignCa()));
    sim.clearJournal(addr(SECURE2));
    ASSERT_NO_FATAL_FAILURE(traceSessions());
    OID_t second;
    EXPECT_EQ(-1, OrvAPI_EstablishSession(identity(kSecureFabric), &second));
    EXPECT_EQ((Attempts{"secure-cert"}), attempts(SECURE2));
    EXPECT_NE(std::string::npos, traced().find("is in secure mode: no plain login"));

    // The same through one named switch.
    OID_t s, f;
    EXPECT_EQ(-1, OrvAPI_EstablishFabricSessionEx(addr(SECURE2).c_str(), "admin", "password", &s, &f));
    EXPECT_TRUE(logins(SECURE2).empty());
}

TEST_F(SessionOpen, RefusedSecureLoginIsNoDowngrade) {
    ASSERT_NO_FATAL_FAILURE(certify(LONE, ca()));
    ASSERT_NO_FATAL_FAILURE(discover({LONE}, "admin", "not-the-password"));
    OID_t s;
    EXPECT_EQ(-14, OrvAPI_EstablishSession(identity(kLoneFabric), &s));
    EXPECT_EQ((Attempts{"secure-cert", "secure-refused"}), attempts(LONE));
    EXPECT_EQ(1u, SessionMgr::GetSessionMgr()->SessionCount());  // only the registry's own
}

TEST_F(SessionOpen, EachProxyRefusingTheLevelIsDroppedUntilNoneIsLeft) {
    // The lone switch joins the plain fabric, which then has three proxies.
    ASSERT_EQ("ok 1", sim.command("fabric-join " + addr(LONE) + " " + addr(PLAIN1)));
    ASSERT_NO_FATAL_FAILURE(discover({PLAIN1, PLAIN2, LONE}, "admin", "wrong"));
    OID_t s;
    EXPECT_EQ(-14, OrvAPI_EstablishSession(identity(kPlainFabric), &s));
    size_t plainLogins = 0;
    for (int sw : {PLAIN1, PLAIN2, LONE}) {
        auto tried = logins(sw);
        EXPECT_EQ(1u, tried.size()) << addr(sw);
        plainLogins += tried.size();
    }
    EXPECT_EQ(3u, plainLogins);
}

TEST_F(SessionOpen, UndiscoveredOrMalformedFabricIsRefusedWithoutTraffic) {
    ASSERT_NO_FATAL_FAILURE(discover({PLAIN1}));
    ASSERT_NO_FATAL_FAILURE(traceSessions());
    OrvAPI_FabricIdentity other;
    std::memset(&other, 0, sizeof other);
    other.structFabSig.structFabricOID = oidOf(kLoneFabric);
    OID_t s;
    EXPECT_EQ(-93, OrvAPI_EstablishSession(&other, &s));
    EXPECT_NE(std::string::npos, traced().find("Unable to establish session. Session not previously discovered."));
    for (char const* bad : {"0009100000051e000d0", "0009100000051e000d000", "0009100000051e00zz00"}) {
        other.structFabSig.structFabricOID = oidOf(bad);
        EXPECT_EQ(-3, OrvAPI_EstablishSession(&other, &s)) << bad;
    }
    OID_t notAFabric = oidOf("0002100000051e000d01");
    EXPECT_EQ(-3, EstablishFabricSession(&notAFabric, "admin", "password"));
    EXPECT_EQ(-3, OrvAPI_EstablishSession(nullptr, &s));
    EXPECT_TRUE(sim.journal(addr(PLAIN1)).empty());
    EXPECT_TRUE(sim.journal(addr(LONE)).empty());

    OrvAPI_ShutdownOrvaneAPI();
    EXPECT_EQ(-98, OrvAPI_EstablishSession(&other, &s));
}

TEST_F(SessionOpen, BusyFabricLeavesNoSessionConnectionOrHandle) {
    ASSERT_NO_FATAL_FAILURE(discover({LONE}));
    ASSERT_EQ("ok 1", sim.command("ms-status " + addr(LONE) + " 0x101 -86"));
    OID_t s;
    EXPECT_EQ(-209, OrvAPI_EstablishSession(identity(kLoneFabric), &s));
    EXPECT_EQ(1u, SessionMgr::GetSessionMgr()->SessionCount());  // the registry's own only
    EXPECT_EQ(0, Connection_Mgr_Impl_Std::getConnectionManager()->sessionCount(addr(LONE)));
    EXPECT_EQ(0, EventManager::instance()->startedServers());
    // The connection was closed: the switch serves none.
    EXPECT_TRUE(orvtest::eventually([&] {
        for (std::string const& line : sim.show(addr(LONE)))
            if (line.find(" connections 0") != std::string::npos) return true;
        return false;
    }));
}

TEST_F(SessionOpen, OneNamedSwitchInitialisesTheLibraryAndWritesBothIdentifiers) {
    OrvAPI_ShutdownOrvaneAPI();
    OID_t s, f;
    EXPECT_EQ(0, OrvAPI_EstablishFabricSessionEx(addr(LONE).c_str(), "admin", "password", &s, &f));
    ASSERT_TRUE(InitializationMgr::isInitialized());
    EXPECT_EQ("0044300000051e000f00", text(s));
    EXPECT_EQ(kLoneFabric, text(f));
    EXPECT_EQ(s.sessionId, f.sessionId);
    EXPECT_EQ(3, session(s.sessionId)->GetAccessPermission());
    // A refused plain login after the downgrade: its own code.
    OID_t refused, refusedFabric;
    EXPECT_EQ(-14, OrvAPI_EstablishFabricSessionEx(addr(LONE).c_str(), "user", "x", &refused, &refusedFabric));
    EXPECT_EQ((Attempts{"secure-no-cert", "plain-ok", "secure-no-cert", "plain-refused"}), attempts(LONE));

    // A two-switch fabric whose links cannot be read gives 500 with both
    // identifiers written.
    ASSERT_NO_FATAL_FAILURE(noLinks(PLAIN2));
    OID_t s2, f2;
    EXPECT_EQ(500, OrvAPI_EstablishFabricSessionEx(addr(PLAIN2).c_str(), "user", "userpw", &s2, &f2));
    EXPECT_EQ(kPlainFabric, text(f2));
    EXPECT_EQ(1, session(s2.sessionId)->GetAccessPermission());
}

// A link page listing far more links than a fabric can hold (read when the
// switch cannot give its links over RPC) does not hold up the opening: the
// links are read in one pass up to the fabric's most, the rest not at all.
TEST_F(SessionOpen, AHostileLinkPageDoesNotHoldUpTheOpening) {
    // Reading and parsing the page take over a minute on a loaded machine;
    // the page read's limit and the bound below stay far above that and far
    // below the hours the page once took.
    HTTPSettings::setExchangeTimeoutMillis(600000);
    struct Reset {
        ~Reset() { HTTPSettings::reset(); }
    } reset;
    ASSERT_EQ("ok", sim.command("status " + addr(PLAIN1) + " 161 -1").substr(0, 2));
    std::vector<std::string> page(4, "linkinfo=" + std::string(1000000, ';'));
    page.insert(page.begin(), "DomainID=1");
    ASSERT_EQ("ok 1", sim.command("http-page " + addr(PLAIN1) + " FabricInfo2.html " + std::to_string(page.size()),
                                  nullptr, &page));
    auto const start = std::chrono::steady_clock::now();
    OID_t s, f;
    EXPECT_EQ(0, OrvAPI_EstablishFabricSessionEx(addr(PLAIN1).c_str(), "admin", "password", &s, &f));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(600));  // hours before
    bool pageRead = false;
    for (auto const& e : sim.journal(addr(PLAIN1)))
        pageRead = pageRead || e.line.find("FabricInfo2.html") != std::string::npos;
    EXPECT_TRUE(pageRead);
    EXPECT_EQ(0, OrvAPI_CloseSession(&s));
}

// The first opening starts the event receiver and waits for it to listen:
// the wait ends when it does, so the opening is quick whatever the wait
// between address requests is set to.
TEST_F(SessionOpen, FirstOpeningStartsEventingWithoutWaitingOutTheAddressWait) {
    OrvAPI_ShutdownOrvaneAPI();
    EventSettings::addressRequests.set(3);
    EventSettings::addressWaitMillis.set(60000);
    OID_t s, f;
    EXPECT_EQ(0, OrvAPI_EstablishFabricSessionEx(addr(LONE).c_str(), "admin", "password", &s, &f));
    EventSettings::addressRequests.reset();
    EventSettings::addressWaitMillis.reset();
    EXPECT_EQ(1, EventManager::instance()->startedServers());
    API_socketAddrType where;
    ASSERT_EQ(0, getEventServerAddr(&where));
    int registered = 0;
    for (auto const& e : sim.journal(addr(LONE)))
        if (e.proc == 120) {
            ++registered;
            EXPECT_EQ(where.port, e.num("arg.port"));
        }
    EXPECT_EQ(1, registered);
}

TEST_F(SessionOpen, NamedSwitchFailures) {
    OID_t s, f;
    EXPECT_EQ(-4, OrvAPI_EstablishFabricSessionEx("no-such-switch.invalid", "admin", "password", &s, &f));
    EXPECT_EQ(-3, OrvAPI_EstablishFabricSessionEx(nullptr, "admin", "password", &s, &f));

    // The plain login after a downgrade fails at the call itself: -89.
    ASSERT_TRUE(sim.dropAfter(addr(LONE), 0, 1));
    EXPECT_EQ(-89, OrvAPI_EstablishFabricSessionEx(addr(LONE).c_str(), "admin", "password", &s, &f));
    EXPECT_EQ(1u, SessionMgr::GetSessionMgr()->SessionCount());
}
