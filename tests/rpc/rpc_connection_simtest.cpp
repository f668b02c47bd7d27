// The RPC connection against simulated switches over real sockets: the
// credentials every call carries, the retry and reconnection sequence when a
// switch drops the connection, the logins (plain, secure, and the refusals of
// the secure login), eventing registration and the connection checks.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "foundation/CertMgr.h"
#include "foundation/LogManager.h"
#include "foundation/SecurityMgr.h"
#include "foundation/SecurityUtil.h"
#include "recording_listener.h"
#include "rpc/ARPMngr.h"
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "support/fabricsim_client.h"
#include "support/fabricsim_rpc.h"
#include "support/temp_files.h"
#include "support/sim_certificates.h"
#include "switchcalls/SwitchCallUtil.h"

namespace {

// The tests read these lines back. The 4 after admin is the access level the logins must grant,
// the fabric name is what the connection must report, and the .1 switch is address 0, the proxy
// that requests are journaled from.
char const kScenario[] =
    "fabric 10:00:00:05:1e:00:00:00\n"
    "user admin Pa55-w0rd 4\n"
    "user guest guest 1\n"
    "switch .1 10:00:00:05:1e:00:00:01\n"
    "switch .2 10:00:00:05:1e:00:00:02\n";
char const kPassword[] = "Pa55-w0rd";
// Must stay equal to the WWN on the scenario's .1 line, since answers and credentials from the
// proxy are compared with it.
char const kSwitchWwn[] = "10:00:00:05:1e:00:00:01";
uint16_t const kEventPort = 5555;
// The calls' time-out: far above a loaded machine's answer time, since no
// test here waits for it (one sets a short time-out of its own).
long const kCallTimeoutSeconds = 60;

int eventServer(API_socketAddrType* out) {
    out->addr = 0x7f000001;
    out->port = kEventPort;
    return 0;
}

// Records its waits between retries into the test's timeline.
class TracedConnection : public Fabric_Connection_Impl_RPC {
public:
    TracedConnection(CLIENT* c, ConnectionDescriptor const& d, std::function<void()> onWait)
        : Fabric_Connection_Impl_RPC(c, d), onWait_(std::move(onWait)) {}
    // The base class asks for the wait just before a delayed retry, so the hook runs at that exact
    // place in the sequence. Returning 0 keeps the retry free of real delay.
    unsigned int getRetryWait() const override {
        if (onWait_) onWait_();
        return 0;
    }

private:
    // May be empty, which is why it is tested before the call. It runs on the thread that makes
    // the retried call.
    std::function<void()> onWait_;
};

// Merges three sources into one ordered timeline: the proxy's request journal, the listener's
// reports and the waits between retries. The last two pull the journal before adding their own
// word, so a request the switch has already recorded stands ahead of the report that followed it.
class RpcConnectionSim : public ::testing::Test {
protected:
    // The settings, receiver, certificate anchor and log of the library are process-wide, so they
    // are put into a known state before a test makes a connection. A failed ASSERT here keeps the
    // test body from running.
    void SetUp() override {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadText(kScenario);
        ASSERT_TRUE(fab.ok()) << sim.error();
        proxy = fab.address(0);
        RPCConnectionSettings::resetDefaults();
        RPCConnectionSettings::setRetryWait(0);
        RPCConnectionSettings::setCallTimeoutMs(kCallTimeoutSeconds * 1000);
        ASSERT_EQ(0, ARPMngr::initARPMngr());
        // The port must be known here because the expected receiver line is built from it.
        ASSERT_NE(0, ARPMngr::listenPort());
        SecurityMgr_Ifc::initialize(SecurityConstants::INT_BASIC_SECURITY());
        CertMgr::initialize();
        // Makes ca() the authority that switch certificates are verified against; certificates
        // issued by foreignCa() therefore fail.
        CertMgr::setROOTCERT(ca().certificate().derBase64());
        listener.onEvent = [this](std::string const& kind) {
            // Without this pull, requests made before the report would be appended after it and
            // the expected order would not hold.
            pull();
            timeline.push_back(kind);
        };
    }
    // Undoes the process-wide state that SetUp or a test changed, so the next test does not
    // inherit an event server, a trust anchor or altered time-outs. It also runs after a failed
    // assertion, which is why temporary files are listed in a field and not removed by the tests.
    void TearDown() override {
        RPCConnectionSettings::resetDefaults();
        ARPMngr::closeARPMngr();
        RPCHostServices::setEventServerAddr(nullptr);
        CertMgr::setROOTCERT("");
        for (auto const& f : files) std::remove(f.c_str());
    }

    static orvtest::TestCA const& ca() { return orvtest::trustedCA(); }
    static orvtest::TestCA const& foreignCa() { return orvtest::foreignCA(); }

    // The switch offers the secure login with a certificate of that authority.
    void giveCertificate(std::string const& address, orvtest::TestCA const& issuer,
                         orvtest::IssueOptions const& options = orvtest::IssueOptions()) {
        // A failed ASSERT returns from this helper alone: the test is marked as failed but its
        // body goes on.
        ASSERT_EQ("ok 1", orvtest::giveCertificate(sim, address, issuer, files, options));
    }

    // The defaults are the login that the scenario accepts at level 4; the refusal cases pass
    // their own user and password.
    ConnectionDescriptor descriptor(int mode, std::string const& address, char const* user = "admin",
                                    char const* password = kPassword) {
        return ConnectionDescriptor(ProtocolDescriptor(1, 100),
                                    FabricProxyEntry(user, password, IPAddress(address.c_str())), mode);
    }

    // Builds the connection directly, without the factory, so that its retry waits can be traced.
    // The login is done by the time this returns, as tests read the access level straight away.
    // The hook holds a pointer to the fixture, so the connection must not outlive the test.
    std::unique_ptr<TracedConnection> connect(int mode, std::string const& address) {
        CLIENT* c = Fabric_Connection_Impl_RPC::createClient(address.c_str());
        // EXPECT, since an ASSERT would need a function that returns void.
        EXPECT_NE(nullptr, c);
        return std::unique_ptr<TracedConnection>(new TracedConnection(c, descriptor(mode, address), [this] {
            pull();
            timeline.push_back("wait");
        }));
    }

    // The receivers the library registered with the proxy switch.
    std::vector<std::string> receivers() {
        std::vector<std::string> out;
        // Calling rfind with position 0 can match at the start alone, so this is a prefix test
        // that does not scan the rest of the line.
        for (auto const& l : sim.show(proxy))
            if (l.rfind("event-receiver ", 0) == 0 || l.rfind("arr-receiver ", 0) == 0) out.push_back(l);
        return out;
    }

    // One short token per request the switch received.
    static std::string token(fsim::JournalEntry const& e) {
        // An answered call is just its number, such as "3". A reply other than ok is appended,
        // giving "3:dropped", and login outcomes follow it: procedure 1 with login ok becomes
        // "1:login-ok".
        std::string t = std::to_string(e.proc);
        if (e.get("reply") != "ok") t += ":" + e.get("reply");
        if (e.has("seclogin")) t += ":" + e.get("seclogin");
        if (e.has("login")) t += ":login-" + e.get("login");
        return t;
    }

    // Appends the switch's requests since the last pull to the timeline.
    void pull() {
        // Reads the proxy alone, so requests sent to the second switch do not enter the timeline.
        for (auto const& e : sim.journal(proxy, lastSeq)) {
            // Drops entries already taken, so that repeated pulls cannot record a request twice.
            if (e.seq <= lastSeq) continue;
            lastSeq = e.seq;
            seen.push_back(e);
            timeline.push_back(token(e));
        }
    }
    // The pull comes before the clear on purpose: it moves lastSeq past the earlier requests.
    // Clearing alone would let them appear at the next pull. The entries stay in seen, which is
    // not cleared.
    void startTimeline() {
        pull();
        timeline.clear();
    }

    fsim::FabricSim sim;
    fsim::Loaded fab;
    std::string proxy;
    RecordingListener listener;
    std::vector<std::string> timeline;
    // Holds the entries of the whole test, so checks for a leaked password also cover steps whose
    // timeline was discarded.
    std::vector<fsim::JournalEntry> seen;
    // Highest journal number taken so far; it only grows, and each pull starts from it.
    uint64_t lastSeq = 0;
    std::vector<std::string> files;
};

typedef std::vector<std::string> Tokens;
typedef std::vector<std::string> Lines;

// How the switch shows this host's asynchronous-response receiver.
std::string arrReceiverLine() {
    // In host order the first octet is the top byte, so 0x7f000001 yields 127, 0, 0 and 1 from the
    // four shifts whatever the machine's byte order.
    uint32_t a = ntohl(getLocalHost());
    return "arr-receiver " + std::to_string(a >> 24) + "." + std::to_string((a >> 16) & 255) + "." +
           std::to_string((a >> 8) & 255) + "." + std::to_string(a & 255) + ":" +
           std::to_string(ARPMngr::listenPort());
}

// What one reconnection shows: the lost report, the logins, the announcement
// of the asynchronous-response receiver and the reconnected report.
Tokens plainReconnect() { return {"lost", "126:no-cert", "1:login-ok", "151", "reconnected"}; }
// Both modes ask for a certificate first. Here the second 126 carries the credentials and
// procedure 1 must not appear, whereas the plain sequence goes on to procedure 1 when no
// certificate is offered.
Tokens secureReconnect() { return {"lost", "126:cert", "126:ok", "151", "reconnected"}; }

void append(Tokens& to, Tokens const& more) { to.insert(to.end(), more.begin(), more.end()); }

}  // namespace

// Makes several different calls through one login, then inspects what the switch recorded for each
// of them.
TEST_F(RpcConnectionSim, EveryCallCarriesTheSignatureTheLoginGranted) {
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    ASSERT_EQ(4, conn->getAccessLevel());
    EXPECT_EQ(kSwitchWwn, conn->getProxyWWNAddress().toString());
    EXPECT_EQ("10:00:00:05:1e:00:00:00", conn->getFabricWWNAddress().toString());
    EXPECT_EQ("v6.1.0", conn->getProxyVersion().toString());
    rapi_res res;
    EXPECT_EQ(RPC_SUCCESS, conn->rgroup_trans_start_1(nullptr, &res));
    conn->xdr_free((xdrproc_t)xdr_rapi_res, &res);
    EXPECT_TRUE(conn->isPrimaryFCS());
    EXPECT_EQ(ConnectionStatus::CS_SUCCESS(), conn->checkStatus().getStatusCode());

    // The size less one leaves the last zero byte in place, so a truncated name is still
    // terminated.
    char host[256] = {0};
    gethostname(host, sizeof host - 1);
    pull();
    ASSERT_FALSE(seen.empty());
    int checked = 0;
    for (auto const& e : seen) {
        // The login procedures run before a signature has been granted, so they are left out of
        // the check.
        if (e.proc == 1 || e.proc == 126) continue;
        ++checked;
        EXPECT_EQ("ok", e.get("auth")) << e.line;
        EXPECT_EQ(4, e.num("uid", -1)) << e.line;
        std::string machine = e.get("machine");
        // A position of 0 means the machine name starts with the host name, cut to 64 characters,
        // and the switch's WWN. Whatever follows the second semicolon is not compared.
        EXPECT_EQ(0u, machine.find(std::string(host).substr(0, 64) + ";" + kSwitchWwn + ";")) << e.line;
    }
    // Keeps the loop from passing because it found nothing to check.
    EXPECT_GE(checked, 5);
}

TEST_F(RpcConnectionSim, DroppedCallsAreRetriedWithReportsReloginAndArrInOrder) {
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    // Arms two drops of procedure 2, so the first try and the first retry fail and the second
    // retry is answered.
    ASSERT_TRUE(sim.dropAfter(proxy, 0, 2, 2));
    startTimeline();
    pwwn_t wwn;
    ASSERT_EQ(RPC_SUCCESS, conn->rfabric_name_1(nullptr, wwn));
    pull();
    Tokens want = {"2:dropped"};
    append(want, plainReconnect());
    // The first retry follows its reconnection without a wait; from the second retry on, a wait
    // comes before the connection is made again.
    want.push_back("2:dropped");
    want.push_back("wait");
    append(want, plainReconnect());
    want.push_back("2");
    EXPECT_EQ(want, timeline);
    EXPECT_EQ("10:00:00:05:1e:00:00:00", WWNAddress(wwn).toString());

    // The asynchronous-response receiver was announced with this host's address.
    EXPECT_EQ((Lines{arrReceiverLine()}), receivers());
}

TEST_F(RpcConnectionSim, RetriesEndAfterTheRetryCount) {
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    // A count of -1 keeps dropping without end, so the retry count alone can stop the sequence.
    ASSERT_TRUE(sim.dropAfter(proxy, 0, 3, -1));
    startTimeline();
    pwwn_t wwn;
    EXPECT_EQ(RPC_CANTRECV, conn->rswitch_name_1(nullptr, wwn));
    pull();
    Tokens want = {"3:dropped"};
    // Three retries after the first try give four dropped requests and three reconnections, but
    // two waits, since the first retry does not wait.
    for (int i = 0; i < 3; ++i) {
        if (i > 0) want.push_back("wait");
        append(want, plainReconnect());
        want.push_back("3:dropped");
    }
    EXPECT_EQ(want, timeline);
    EXPECT_EQ(3u, std::count(timeline.begin(), timeline.end(), "lost"));
    // The last reconnection succeeded and the drop after it has not led to another one, so the
    // connection still counts as connected.
    EXPECT_TRUE(conn->isConnected());

    // With retry count 0 only the one try is made: on the client the switch
    // closed it fails at once, and nothing is reported or re-made.
    conn->setRetryCount(0);
    startTimeline();
    EXPECT_THROW(conn->getProxyWWNAddress(), ConnectionException);
    pull();
    EXPECT_EQ(Tokens{}, timeline);
}

// When the reply is lost the caller cannot tell whether the switch carried out the request, and
// sending it again could carry it out twice. The failure must go straight back to the caller.
TEST_F(RpcConnectionSim, CalledOnceProceduresAreNeverRetried) {
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    struct Case {
        uint32_t proc;
        std::function<clnt_stat()> call;
    };
    rapi_res res;
    mps_result mps;
    mps_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = MPS_GET_STATE;
    char cfgName[] = "cfg1";
    remapi_text text = cfgName;
    // The lambdas capture the arguments by reference, so the request, text and result variables
    // must live as long as this table.
    Case cases[] = {
        {17, [&] { return conn->rcfg_enable_1(&text, &res); }},
        {18, [&] { return conn->rcfg_disable_1(nullptr, &res); }},
        {22, [&] { return conn->rcfg_save_1(nullptr, &res); }},
        {24, [&] { return conn->rgroup_trans_commit_1(nullptr, &res); }},
        {125, [&] { return conn->rmps_svr_request_1(&req, &mps); }},
    };
    for (auto const& c : cases) {
        ASSERT_TRUE(sim.dropAfter(proxy, 0, c.proc, 1));
        startTimeline();
        // One drop is armed, so a second send would have been answered with success; RPC_CANTRECV
        // shows there was none.
        EXPECT_EQ(RPC_CANTRECV, c.call()) << c.proc;
        pull();
        EXPECT_EQ((Tokens{std::to_string(c.proc) + ":dropped"}), timeline) << c.proc;
        // The next retried call finds the dead client and reconnects first.
        startTimeline();
        pwwn_t wwn;
        EXPECT_EQ(RPC_SUCCESS, conn->rswitch_name_1(nullptr, wwn));
        pull();
        // The try on the dead client does not reach the switch and leaves no token, so the
        // sequence opens with the lost report and not with a "3:dropped".
        Tokens want = plainReconnect();
        want.push_back("3");
        EXPECT_EQ(want, timeline) << c.proc;
    }
}

TEST_F(RpcConnectionSim, SecureLoginSendsOnlyTheEncryptedCredentials) {
    giveCertificate(proxy, ca());
    auto conn = connect(ConnectionDescriptor::INT_SECURE_SAN_MODE, proxy);
    ASSERT_EQ(4, conn->getAccessLevel());
    pull();
    // No startTimeline was called, so this is everything since SetUp: the certificate request, the
    // encrypted credentials, then the created report.
    EXPECT_EQ((Tokens{"126:cert", "126:ok", "created"}), timeline);

    ASSERT_TRUE(sim.dropAfter(proxy, 0, 3, 1));
    startTimeline();
    EXPECT_EQ(kSwitchWwn, conn->getProxyWWNAddress().toString());
    pull();
    Tokens want = {"3:dropped"};
    append(want, secureReconnect());
    want.push_back("3");
    EXPECT_EQ(want, timeline);
    // Covers the first login and the reconnection alike, as seen is not cleared in between.
    for (auto const& e : seen) {
        EXPECT_NE(1u, e.proc) << e.line;
        EXPECT_EQ(std::string::npos, e.line.find(kPassword)) << e.line;
        if (e.proc != 126 && e.get("reply") != "dropped") {
            EXPECT_EQ("ok", e.get("auth")) << e.line;
        }
    }
}

// Certificates that fail verification: another authority's, and one the
// trusted authority signed that is no longer valid (a retired switch's).
TEST_F(RpcConnectionSim, UnverifiedCertificateEndsTheSecureLoginWithoutSendingThePassword) {
    // The validity runs from 172800 to 86400 seconds before now, so it ended a day ago and the
    // clock, not the signature, makes verification fail.
    orvtest::IssueOptions expired;
    expired.validFromSeconds = -2 * 24 * 3600;
    expired.validToSeconds = -24 * 3600;
    struct Case {
        char const* name;
        orvtest::TestCA const* issuer;
        orvtest::IssueOptions options;
    } const cases[] = {
        {"foreign authority", &foreignCa(), orvtest::IssueOptions()},
        {"expired", &ca(), expired},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Removes the certificate left by the previous case. The reply is not checked, because the
        // first case has none to remove.
        sim.command("seccert-clear " + proxy);
        giveCertificate(proxy, *c.issuer, c.options);
        startTimeline();
        try {
            Fabric_Connection_Factory_Impl_RPC::getFactory()->createFabricConnection(
                descriptor(ConnectionDescriptor::INT_SECURE_SAN_MODE, proxy));
            ADD_FAILURE() << "logged in through a certificate that does not verify";
        } catch (ConnectionException const& e) {
            EXPECT_EQ("Signature encryption failure.", e.getMessage());
            // The braces make a temporary long, so EXPECT_EQ, which takes its arguments by
            // reference, compares the value without needing the constant's address.
            EXPECT_EQ(long{SecurityConstants::INT_CERT_ENCRYPT_FAIL}, e.getCode());
        }
        pull();
        EXPECT_EQ((Tokens{"126:cert"}), timeline);  // no credentials of any kind, no created report
    }
    for (auto const& e : seen) EXPECT_EQ(std::string::npos, e.line.find(kPassword)) << e.line;
}

TEST_F(RpcConnectionSim, ReconnectionFallsBackToThePlainLoginAfterACertificateFailureButNeverForASecureFabric) {
    std::string traceFile = orvtest::writeTempFile("rpctrace", "");
    files.push_back(traceFile);
    ASSERT_TRUE(LogManager::turnOnTracing(VestrelString(Vstl_ConnectionMgr), VestrelString(traceFile.c_str())));
    pwwn_t wwn;
    // A plain-mode connection reconnecting to a switch that now presents a
    // certificate that does not verify: of a foreign authority, then of the
    // right one with no trust anchor set. The secure login fails on the
    // certificate before any credential is sent; the plain login follows.
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    // The first round has an anchor but the wrong issuer; the second has the right issuer but no
    // anchor. Both must end in the same sequence.
    for (bool anchorSet : {true, false}) {
        SCOPED_TRACE(anchorSet);
        sim.command("seccert-clear " + proxy);
        giveCertificate(proxy, anchorSet ? foreignCa() : ca());
        if (!anchorSet) CertMgr::setROOTCERT("");
        ASSERT_TRUE(sim.dropAfter(proxy, 0, 3, 1));
        startTimeline();
        EXPECT_EQ(RPC_SUCCESS, conn->rswitch_name_1(nullptr, wwn));
        pull();
        // A single 126 shows that the encrypted credentials were not sent after the certificate
        // failed; procedure 1 then does the login.
        EXPECT_EQ((Tokens{"3:dropped", "lost", "126:cert", "1:login-ok", "151", "reconnected", "3"}), timeline);
        EXPECT_EQ(4, conn->getAccessLevel());
        for (auto const& e : seen) EXPECT_EQ(std::string::npos, e.line.find(kPassword)) << e.line;
    }
    // The secure connection below needs the anchor back, or its first login would already fail.
    CertMgr::setROOTCERT(ca().certificate().derBase64());

    // A secure-mode connection whose switch then presents a foreign
    // certificate, or stops offering the secure login: no plain login.
    sim.command("seccert-clear " + proxy);
    giveCertificate(proxy, ca());
    auto secure = connect(ConnectionDescriptor::INT_SECURE_SAN_MODE, proxy);
    // One retry limits the call to one reconnection attempt, which keeps the expected tokens
    // short.
    secure->setRetryCount(1);
    // Changed after the login, so the foreign certificate is first met when the connection is made
    // again.
    giveCertificate(proxy, foreignCa());
    ASSERT_TRUE(sim.dropAfter(proxy, 0, 3, 1));
    startTimeline();
    // The reconnection failed, so no second try was made and the caller gets the status of the
    // dropped first try.
    EXPECT_EQ(RPC_CANTRECV, secure->rswitch_name_1(nullptr, wwn));
    pull();
    EXPECT_EQ((Tokens{"3:dropped", "lost", "126:cert"}), timeline);
    EXPECT_FALSE(secure->isConnected());
    // Here the reply matters: the certificate must really be gone for the next step to see
    // "126:no-cert".
    ASSERT_EQ("ok 1", sim.command("seccert-clear " + proxy));
    startTimeline();
    // With no client left from the failed reconnection, the request cannot be sent at all, hence
    // RPC_CANTSEND and no token for procedure 3.
    EXPECT_EQ(RPC_CANTSEND, secure->rswitch_name_1(nullptr, wwn));
    pull();
    EXPECT_EQ((Tokens{"lost", "126:no-cert"}), timeline);
    EXPECT_FALSE(secure->isConnected());

    LogManager::turnOffTracing(VestrelString(Vstl_ConnectionMgr));
    std::string const text = orvtest::readFile(traceFile);
    // The fallback must leave a trace with the code and message of the failed secure login, so
    // that a downgrade can be noticed.
    EXPECT_NE(std::string::npos,
              text.find("secure login to " + proxy + " failed (-1: Signature encryption failure.); trying the plain login"))
        << text;
    EXPECT_EQ(std::string::npos, text.find(kPassword)) << text;
}

// An expired certificate of the trusted authority is a security downgrade
// like any other that fails verification: a plain-mode connection falls back.
TEST_F(RpcConnectionSim, ExpiredCertificateOfTheTrustedAuthorityFallsBackToThePlainLogin) {
    orvtest::IssueOptions expired;
    expired.validFromSeconds = -2 * 24 * 3600;
    expired.validToSeconds = -24 * 3600;
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    // Given after the connection exists, so the first login saw no certificate and the expired one
    // is met at the reconnection.
    giveCertificate(proxy, ca(), expired);
    ASSERT_TRUE(sim.dropAfter(proxy, 0, 3, 1));
    startTimeline();
    pwwn_t wwn;
    EXPECT_EQ(RPC_SUCCESS, conn->rswitch_name_1(nullptr, wwn));
    pull();
    EXPECT_EQ((Tokens{"3:dropped", "lost", "126:cert", "1:login-ok", "151", "reconnected", "3"}), timeline);
}

// Each case fixes the message, the code and the exact requests sent, so it also shows how far a
// login got before it was refused.
TEST_F(RpcConnectionSim, LoginRefusals) {
    // 510 characters with "admin", two colons, the NUL and at least one digit come to 519 bytes,
    // over the limit of 512. The table keeps a pointer into this string, so it must outlive the
    // cases.
    std::string const longPassword(510, 'p');
    struct Case {
        int mode;
        bool cert;
        char const* user;
        char const* password;
        char const* message;
        long code;
        // Empty for the missing user, which is refused before anything is sent. The oversized
        // password is refused after the certificate has been fetched but before credentials go
        // out.
        Tokens journal;
    } cases[] = {
        {ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, false, "admin", "wrong", "Unauthorized access level", -14,
         {"1:login-refused"}},
        {ConnectionDescriptor::INT_SECURE_SAN_MODE, true, "admin", "wrong", "Secure login access denied", -14,
         {"126:cert", "126:refused"}},
        {ConnectionDescriptor::INT_SECURE_SAN_MODE, false, "admin", kPassword, "No switch certificate.", -10300,
         {"126:no-cert"}},
        {ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, false, "", kPassword, "User Entry NULL.", -14, {}},
        // The number, the user, the password, two ':' and the NUL must fit 512 bytes.
        {ConnectionDescriptor::INT_SECURE_SAN_MODE, true, "admin", longPassword.c_str(),
         "Login credentials too long.", -14, {"126:cert"}},
    };
    for (auto const& c : cases) {
        sim.command("seccert-clear " + proxy);
        if (c.cert) giveCertificate(proxy, ca());
        startTimeline();
        try {
            Fabric_Connection_Factory_Impl_RPC::getFactory()->createFabricConnection(
                descriptor(c.mode, proxy, c.user, c.password));
            ADD_FAILURE() << c.message;
        } catch (ConnectionException const& e) {
            EXPECT_EQ(c.message, e.getMessage());
            EXPECT_EQ(c.code, e.getCode());
        }
        pull();
        EXPECT_EQ(c.journal, timeline) << c.message;
    }
}

TEST_F(RpcConnectionSim, UnknownModeConnectionLogsInAtItsFirstReconnection) {
    auto* f = Fabric_Connection_Factory_Impl_RPC::getFactory();
    EXPECT_FALSE(ARPMngr::isPeerAllowed(proxy.c_str()));
    Fabric_Connection_Ifc* made = f->createFabricConnection(descriptor(ConnectionDescriptor::INT_UNKNOWN_MODE, proxy));
    // The factory returns the interface; the cast gives access to the access level and the
    // connection check. The object still goes back to the factory through the first pointer.
    auto* conn = dynamic_cast<Fabric_Connection_Impl_RPC*>(made);
    ASSERT_NE(nullptr, conn);
    // -1 means that no login has been made: in this mode, creating the connection does not log in.
    EXPECT_EQ(-1, conn->getAccessLevel());
    EXPECT_TRUE(ARPMngr::isPeerAllowed(proxy.c_str()));
    // The connection check uses procedure 2, so dropping it once forces the reconnection that
    // brings the login.
    ASSERT_TRUE(sim.dropAfter(proxy, 0, 2, 1));
    startTimeline();
    conn->checkConnection();
    pull();
    Tokens want = {"2:dropped"};
    append(want, plainReconnect());
    want.push_back("2");
    EXPECT_EQ(want, timeline);
    EXPECT_EQ(4, conn->getAccessLevel());
    startTimeline();
    f->destroyFabricConnection(made);
    // No pull is needed, because the listener pulls before it records the report; a request sent
    // before the report would show here as well.
    EXPECT_EQ((Tokens{"destroyed"}), timeline);
    // The receiver takes asynchronous responses from the switch only while
    // a connection to it exists.
    EXPECT_FALSE(ARPMngr::isPeerAllowed(proxy.c_str()));
}

TEST_F(RpcConnectionSim, EventingRegistersOnceAndStartsOverAfterAReconnection) {
    RPCHostServices::setEventServerAddr(eventServer);
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    startTimeline();
    EXPECT_EQ(0, conn->enableEventing(true));
    EXPECT_EQ(0, conn->enableEventing(true));
    EXPECT_TRUE(conn->eventingEnabled());
    pull();
    // One 120 for two calls: the second finds eventing already enabled and sends nothing.
    EXPECT_EQ((Tokens{"120"}), timeline);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(0x7f000001, seen.back().num("arg.ip_addr"));
    EXPECT_EQ(kEventPort, seen.back().num("arg.port"));
    EXPECT_EQ(10, seen.back().num("arg.heartbeat"));
    EXPECT_EQ((Lines{"event-receiver 127.0.0.1:5555 heartbeat 10"}), receivers());

    ASSERT_TRUE(sim.dropAfter(proxy, 0, 3, 1));
    // The status check loses its call to procedure 3, reconnects and repeats it, so it still
    // reports success although the client underneath is new.
    EXPECT_EQ(ConnectionStatus::CS_SUCCESS(), conn->checkStatus().getStatusCode());
    EXPECT_FALSE(conn->eventingEnabled());  // the new client has no registration
    startTimeline();
    EXPECT_EQ(0, conn->enableEventing(true));
    EXPECT_EQ(0, conn->enableEventing(false));
    EXPECT_EQ(0, conn->enableEventing(false));
    pull();
    // The lost registration is made again once, and the repeated disable sends no second 121.
    EXPECT_EQ((Tokens{"120", "121"}), timeline);
    // The response receiver was announced by the reconnection and is not touched when eventing is
    // disabled.
    EXPECT_EQ((Lines{arrReceiverLine()}), receivers());

    // Registration not delivered: -10200, the flag stays.
    ASSERT_TRUE(sim.dropAfter(proxy, 0, 120, 1));
    // A single drop is enough to fail, so the registration is not repeated within the call.
    EXPECT_EQ(-10200, conn->enableEventing(true));
    EXPECT_FALSE(conn->eventingEnabled());
}

TEST_F(RpcConnectionSim, PrimaryServerQueryAndTimeOuts) {
    // The second switch of the scenario serves as the negative case, so the query cannot pass by
    // answering true for any switch.
    auto second = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, fab.address(1));
    EXPECT_FALSE(second->isPrimaryFCS());
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    EXPECT_TRUE(conn->isPrimaryFCS());

    // The security-server request runs with its own time-out and restores the client's.
    timeval before, after;
    conn->getRpcTimeout(&before);
    EXPECT_EQ(kCallTimeoutSeconds, before.tv_sec);
    mps_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = MPS_GET_STATE;
    mps_result res;
    EXPECT_EQ(RPC_SUCCESS, conn->rmps_svr_request_1(&req, &res));
    conn->xdr_free((xdrproc_t)xdr_mps_result, &res);
    conn->getRpcTimeout(&after);
    EXPECT_EQ(before.tv_sec, after.tv_sec);
    EXPECT_EQ(before.tv_usec, after.tv_usec);

    // A call that times out is retried on a new connection.
    timeval shorter = {0, 300000};
    conn->setRpcTimeout(&shorter);
    // The answer is held for 1500 ms against a time-out of 300 ms, so the first try must time out.
    // The delay applies once, and the retry is answered in time.
    ASSERT_TRUE(sim.delayAfter(proxy, 1500, 0, 3, 1));
    listener.clear();
    pwwn_t wwn;
    EXPECT_EQ(RPC_SUCCESS, conn->rswitch_name_1(nullptr, wwn));
    // Asking for this connection's reports keeps those of the second connection out of the
    // comparison.
    EXPECT_EQ((Tokens{"lost", "reconnected"}), listener.kinds(conn.get()));
}

// A time-out bracket holds the connection: nobody else sees or uses the
// changed time-out, and the time-out in force before comes back on every path.
TEST_F(RpcConnectionSim, ATimeOutBracketKeepsEveryOtherCallerOut) {
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    // Used both inside and outside a bracket. A reading made by the bracket's own thread must pass
    // through, while readings from other threads wait.
    auto seconds = [&] {
        timeval t{};
        conn->getRpcTimeout(&t);
        return t.tv_sec;
    };
    ASSERT_EQ(kCallTimeoutSeconds, seconds());
    std::atomic<bool> inside{false};
    // Plain variables suffice, since they are read after both threads have been joined; the flag
    // is atomic because it is polled while the first thread runs.
    long seenInside = 0, seenBySecond = 0;
    std::thread first([&] {
        conn->callWithTimeout(600000, [&] {
            seenInside = seconds();
            inside = true;
            // Keeps the bracket open long enough for the other two callers to arrive. If they were
            // let in, the outside reading would give 600 seconds instead of 60.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            return RPC_SUCCESS;
        });
    });
    while (!inside) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Another bracket and a plain reading both wait for the first bracket.
    std::thread second([&] { conn->callWithTimeout(1000, [&] { seenBySecond = seconds(); return RPC_SUCCESS; }); });
    // Whether this reading or the second bracket goes first is not fixed. Both orders give 60,
    // because a bracket restores the time-out before it lets others in.
    long seenOutside = seconds();
    first.join();
    second.join();
    EXPECT_EQ(600, seenInside);
    EXPECT_EQ(kCallTimeoutSeconds, seenOutside);
    EXPECT_EQ(1, seenBySecond);
    EXPECT_EQ(kCallTimeoutSeconds, seconds());

    // The exception must reach the caller unchanged, and the reading after it shows that the 600
    // seconds did not stay in force.
    EXPECT_THROW(conn->callWithTimeout(600000, []() -> clnt_stat { throw std::runtime_error("failed"); }),
                 std::runtime_error);
    EXPECT_EQ(kCallTimeoutSeconds, seconds());
}

TEST_F(RpcConnectionSim, TracesNameTheUserButNeverThePassword) {
    std::string traceFile = orvtest::writeTempFile("rpctrace", "");
    files.push_back(traceFile);
    ASSERT_TRUE(LogManager::turnOnTracing(VestrelString(Vstl_ConnectionMgr), VestrelString(traceFile.c_str())));
    {
        // Made before the certificate is given, so this login is plain. The block ends both
        // connections while tracing is still on, so what they trace at their end is searched too.
        auto plain = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
        giveCertificate(proxy, ca());
        auto secure = connect(ConnectionDescriptor::INT_SECURE_SAN_MODE, proxy);
        ASSERT_TRUE(sim.dropAfter(proxy, 0, 3, 1));
        EXPECT_EQ(kSwitchWwn, plain->getProxyWWNAddress().toString());
    }
    LogManager::turnOffTracing(VestrelString(Vstl_ConnectionMgr));
    std::string const text = orvtest::readFile(traceFile);
    // The two texts that must be present show that the trace was written; without them, a missing
    // password would prove nothing.
    EXPECT_NE(std::string::npos, text.find("secure login of user admin")) << text;
    EXPECT_NE(std::string::npos, text.find("reconnected to " + proxy)) << text;
    EXPECT_EQ(std::string::npos, text.find(kPassword)) << text;
}

TEST_F(RpcConnectionSim, FirmwareVersionAsksForTheWWNOnlyWithoutALogin) {
    // Logged in: the login told the switch's WWN, one call.
    auto conn = connect(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, proxy);
    startTimeline();
    EXPECT_EQ("v6.1.0", conn->getProxyVersion().toString());
    pull();
    EXPECT_EQ((Tokens{"4"}), timeline);
    // The query names the switch by WWN, here the one learned at login.
    EXPECT_EQ(kSwitchWwn, seen.back().get("arg"));
    // A connection that holds no login of its own (its client carries
    // credentials the connection did not get): the WWN is asked for first,
    // and either failure fails.
    auto bare = connect(ConnectionDescriptor::INT_UNKNOWN_MODE, proxy);
    // Logs in on the raw client, so the switch accepts its calls while the connection object still
    // knows of no login.
    ASSERT_EQ(4, fsim::rpcLogin(static_cast<CLIENT*>(bare->getHandle()), "admin", kPassword).level);
    startTimeline();
    EXPECT_EQ("v6.1.0", bare->getProxyVersion().toString());
    pull();
    EXPECT_EQ((Tokens{"3", "4"}), timeline);

    // Two refusals of procedure 4, one for each connection in the loop. The bare one gets its WWN
    // first and then fails at the version query.
    ASSERT_TRUE(sim.overrideStatus(proxy, 4, -1, 2));
    for (auto* c : {static_cast<Fabric_Connection_Impl_RPC*>(conn.get()), static_cast<Fabric_Connection_Impl_RPC*>(bare.get())}) {
        try {
            c->getProxyVersion();
            ADD_FAILURE() << "a refused version query gave a version";
        } catch (ConnectionException const& e) {
            // The call itself was delivered and answered; the bad status alone must raise the
            // exception.
            EXPECT_EQ(-10200, e.getCode());
            EXPECT_EQ("Switch firmware version get call failed.", e.getMessage());
        }
    }
    // Now the WWN request before the version query fails, and without retries that failure ends
    // the call.
    ASSERT_TRUE(sim.dropAfter(proxy, 0, 3, -1));
    bare->setRetryCount(0);
    EXPECT_THROW(bare->getProxyVersion(), ConnectionException);
}
