// The RPC connection's behaviour that needs no switch: calls without a
// client, the retry sequence (with reconnection stubbed), the eventing flag,
// the plain login's argument checks, the signature record and the factory's
// choice of what it destroys. Behaviour against a switch is in the simtests.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <thread>

#include "foundation/CVstlSingleLock.h"
#include "foundation/SecurityMgr.h"
#include "foundation/SecurityUtil.h"
#include "recording_listener.h"
#include "rpc/Fabric_Connection_Factory_Impl_RPC.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "rpc/SecureLoginFallback.h"

namespace {

// The defaults hold both a user and a password, so each test overrides just the field it is about;
// an empty host, for instance, is what makes the factory's creation fail.
ConnectionDescriptor descriptor(int mode, char const* user = "admin", char const* pw = "secret",
                                char const* host = "127.0.0.1") {
    return ConnectionDescriptor(ProtocolDescriptor(1, 100), FabricProxyEntry(user, pw, IPAddress(host)), mode);
}

// Counts reconnections (which fail) and waits instead of making them.
class CountingConnection : public Fabric_Connection_Impl_RPC {
public:
    // The base gets no client, so each call fails to send, and the unknown mode keeps its
    // constructor from logging in. A retry wait of 0 is set as well, so that no test sleeps.
    explicit CountingConnection(std::vector<std::string>* journal)
        : Fabric_Connection_Impl_RPC(nullptr, descriptor(ConnectionDescriptor::INT_UNKNOWN_MODE)),
          journal_(journal) {
        setRetryWait(0);
    }
    // Returning false leaves the connection without a client, so the next attempt fails in the
    // same way and the retry sequence runs to its full count.
    bool reconnect() const override {
        journal_->push_back("reconnect");
        return false;
    }
    // The retry sequence asks for the wait just before it pauses, so recording the question marks
    // where each pause falls among the other events.
    unsigned int getRetryWait() const override {
        journal_->push_back("wait");
        return 0;
    }

private:
    // Not owned, and must outlive the connection. The tests mostly pass the fixture's journal,
    // which the listener also writes to, so reports and reconnections end up in one ordered
    // sequence.
    std::vector<std::string>* journal_;
};

// The connection settings, the security level and the event-server function are process-wide, so
// the fixture puts settings back on both sides of a test to keep one test's values out of the
// next.
class RPCConnectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        RPCConnectionSettings::resetDefaults();
        SecurityMgr_Ifc::initialize(SecurityConstants::INT_BASIC_SECURITY());
        listener.onEvent = [this](std::string const& k) { journal.push_back(k); };
    }
    void TearDown() override {
        RPCConnectionSettings::resetDefaults();
        // Withdraws the function a test may have installed, so that the next test again starts
        // with an event receiver that is not ready.
        RPCHostServices::setEventServerAddr(nullptr);
    }
    // Declared before the listener, so it is destroyed after it: the listener's callback writes
    // here through the captured fixture pointer.
    std::vector<std::string> journal;
    RecordingListener listener;
};

}  // namespace

// With n retries the expected sequence is n pairs of a lost report and a reconnection, with a wait
// between pairs but not after the last. For 3 that makes three pairs and two waits; for 0 the
// failure is returned with nothing reported.
TEST_F(RPCConnectionTest, RetrySequenceWithoutClientFollowsTheRetryCount) {
    struct Case {
        unsigned int retries;
        std::vector<std::string> want;
    };
    Case cases[] = {
        {0, {}},
        {1, {"lost", "reconnect"}},
        {3, {"lost", "reconnect", "wait", "lost", "reconnect", "wait", "lost", "reconnect"}},
    };
    for (auto const& c : cases) {
        CountingConnection conn(&journal);
        conn.setRetryCount(c.retries);
        // Drops the "created" entry that the constructor has just caused, so only the call's own
        // events are compared.
        journal.clear();
        pwwn_t wwn;
        // A non-zero pattern goes in first, so the zeros checked below prove that the failed call
        // cleared its output.
        std::memset(wwn, 0xab, sizeof wwn);
        EXPECT_EQ(RPC_CANTSEND, conn.rfabric_name_1(nullptr, wwn)) << c.retries;
        EXPECT_EQ(c.want, journal) << "retries " << c.retries;
        for (unsigned char b : wwn) EXPECT_EQ(0, b);
    }
}

// These calls run with the default retry count, under which the retried calls would report and
// reconnect. An empty journal at the end therefore shows that they bypass the retry sequence
// altogether, while still returning the send failure.
TEST_F(RPCConnectionTest, CalledOnceWrappersNeverRetry) {
    CountingConnection conn(&journal);
    journal.clear();
    rapi_res res;
    // Filled with a pattern so that the zero status and null message below can only come from the
    // wrapper clearing the result before it fails.
    std::memset(&res, 0x5a, sizeof res);
    EXPECT_EQ(RPC_CANTSEND, conn.rcfg_save_1(nullptr, &res));
    EXPECT_EQ(0, res.status);
    EXPECT_EQ(nullptr, res.msg);
    mps_result mps;
    mps_req_arg req;
    std::memset(&req, 0, sizeof req);
    EXPECT_EQ(RPC_CANTSEND, conn.rmps_svr_request_1(&req, &mps));
    EXPECT_EQ(RPC_CANTSEND, conn.rauthenticatesec_1(&req, &mps));
    // A question that gets no answer from the switch reads as "no", again without a reconnection.
    EXPECT_FALSE(conn.isPrimaryFCS());
    EXPECT_TRUE(journal.empty());
}

// A count of 0 makes an ordinary call give up at once, yet an explicit check must still report the
// loss and try one reconnection. The count is read back afterwards to show that the check leaves
// the caller's setting at 0.
TEST_F(RPCConnectionTest, CheckConnectionReconnectsOnceEvenWithRetryCountZero) {
    CountingConnection conn(&journal);
    conn.setRetryCount(0);
    journal.clear();
    conn.checkConnection();
    EXPECT_EQ((std::vector<std::string>{"lost", "reconnect"}), journal);
    EXPECT_EQ(0u, conn.getRetryCount());
    EXPECT_EQ(ConnectionStatus::CS_SUCCESS(), 0);
    journal.clear();
    ConnectionStatus st = conn.checkStatus();
    EXPECT_EQ(ConnectionStatus::CS_FAILURE(), st.getStatusCode());
    EXPECT_EQ("RPC connection failure.", st.getMessage());
}

// The inner block ends the connection's life before the last comparison, so the journal holds the
// destruction too. Inside it, the values are those of a connection that has not logged in: access
// level -1, session id with all 32 bits set, and the default of 3 retries.
TEST_F(RPCConnectionTest, ConnectionLifeIsAnnouncedAndUnknownModeDoesNotLogIn) {
    {
        CountingConnection conn(&journal);
        EXPECT_FALSE(conn.isConnected());
        EXPECT_EQ(-1, conn.getAccessLevel());
        EXPECT_EQ(0xFFFFFFFFul, conn.getSessionID());
        EXPECT_EQ(3u, conn.getRetryCount());
        EXPECT_EQ(&conn, static_cast<Fabric_Connection_Impl_RPC*>(&conn));
        EXPECT_EQ((std::vector<std::string>{"created"}), listener.kinds(&conn));
    }
    EXPECT_EQ((std::vector<std::string>{"created", "destroyed"}), journal);
}

// Retrying and losing the connection are separate decisions. A system error or an unknown host is
// not worth a retry but still counts as a lost connection, while an unavailable procedure is
// neither. Hence three calls to lostConnection leave just two "lost" entries.
TEST_F(RPCConnectionTest, StatusClasses) {
    for (clnt_stat s : {RPC_CANTSEND, RPC_CANTRECV, RPC_TIMEDOUT, RPC_PMAPFAILURE})
        EXPECT_TRUE(Fabric_Connection_Impl_RPC::shouldRetry(s)) << s;
    for (clnt_stat s : {RPC_SUCCESS, RPC_SYSTEMERROR, RPC_UNKNOWNHOST, RPC_PROCUNAVAIL, RPC_AUTHERROR})
        EXPECT_FALSE(Fabric_Connection_Impl_RPC::shouldRetry(s)) << s;
    CountingConnection conn(&journal);
    journal.clear();
    EXPECT_TRUE(conn.lostConnection(RPC_SYSTEMERROR));
    EXPECT_TRUE(conn.lostConnection(RPC_UNKNOWNHOST));
    EXPECT_FALSE(conn.lostConnection(RPC_PROCUNAVAIL));
    EXPECT_EQ((std::vector<std::string>{"lost", "lost"}), journal);
}

namespace {
// Counts how often the receiver's address was asked for. It is global because the installed
// callback is a plain function, so a test must reset it before use.
int g_eventAsks = 0;
int eventServerReady(API_socketAddrType* out) {
    ++g_eventAsks;
    out->addr = 0x7f000001;
    out->port = 4000;
    return 0;
}
}  // namespace

TEST_F(RPCConnectionTest, EnableEventingAsksTheReceiverAndKeepsTheFlagOnFailure) {
    // Several attempts with no pause between them let the not-ready case run through its attempts
    // without slowing the test.
    RPCConnectionSettings::setEventServerAttempts(3);
    RPCConnectionSettings::setEventServerWaitMs(0);
    CountingConnection conn(&journal);
    EXPECT_EQ(0, conn.enableEventing(false));  // already off: nothing asked
    // No address function is installed yet, so the request ends before anything is sent to a
    // switch and the flag stays off.
    EXPECT_EQ(RPCHostServices::EVENT_SERVER_NOT_READY, conn.enableEventing(true));
    EXPECT_FALSE(conn.eventingEnabled());

    g_eventAsks = 0;
    RPCHostServices::setEventServerAddr(eventServerReady);
    EXPECT_EQ(-10200, conn.enableEventing(true));  // no client: not delivered
    // Three attempts are allowed, but the first answer is good, so the asking stops after one.
    EXPECT_EQ(1, g_eventAsks);
    EXPECT_FALSE(conn.eventingEnabled());
}

// In this mode the constructor itself logs in, so each failure arrives as an exception. The empty
// user is refused with -14 before sending; the other two cases pass the argument checks and fail
// with -56 because there is no client.
TEST_F(RPCConnectionTest, PlainLoginChecksItsArgumentsBeforeSending) {
    struct Case {
        char const* user;
        char const* pw;
        long code;
        char const* message;
    };
    Case cases[] = {
        {"", "pw", -14, "User Entry NULL."},
        {"admin", "pw", -56, "Authenticate call failed"},  // no client: the call cannot be sent
        {"admin", "", -56, "Authenticate call failed"},    // an empty password is accepted
    };
    RecordingListener created;
    for (auto const& c : cases) {
        created.clear();
        try {
            Fabric_Connection_Impl_RPC conn(nullptr, descriptor(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, c.user,
                                                                c.pw));
            // Reached only when the constructor did not throw, which would otherwise let the case
            // pass unnoticed.
            ADD_FAILURE() << "login succeeded for " << c.user;
        } catch (ConnectionException const& e) {
            EXPECT_EQ(c.code, e.getCode());
            EXPECT_EQ(c.message, e.getMessage());
        }
        EXPECT_TRUE(created.kinds().empty());  // a failed construction announces nothing
    }
}

// The unknown mode lets the object be built even with an empty user or password, so the question
// can be put to it without a login attempt.
TEST_F(RPCConnectionTest, CanLoginNeedsUserAndPassword) {
    struct Case {
        char const* user;
        char const* pw;
        bool can;
    } cases[] = {{"admin", "pw", true}, {"admin", "", false}, {"", "pw", false}};
    for (auto const& c : cases) {
        Fabric_Connection_Impl_RPC conn(nullptr, descriptor(ConnectionDescriptor::INT_UNKNOWN_MODE, c.user, c.pw));
        EXPECT_EQ(c.can, conn.canLogin()) << c.user << "/" << c.pw;
    }
}

// The first record is cut from 300 characters to 255. The copy is checked twice: the pointers must
// differ while the texts match, so neither record depends on the other's memory.
TEST(RPCSecureSig, CopiesAreDeepAndLongTextsAreCut) {
    std::string longText(300, 'x');
    RPCSecureSig a(const_cast<char*>(longText.c_str()), 3);
    EXPECT_EQ(std::string(255, 'x'), a.getRPCSig());
    RPCSecureSig b(const_cast<char*>("host;10:00:00:00:00:00:00:01;7"), 0);
    RPCSecureSig c(b);
    EXPECT_NE(b.getRPCSig(), c.getRPCSig());
    EXPECT_STREQ(b.getRPCSig(), c.getRPCSig());
    a = b;
    // Self-assignment must not release the text before copying it; the next check would then fail.
    a = a;
    EXPECT_STREQ("host;10:00:00:00:00:00:00:01;7", a.getRPCSig());
    // Assignment replaces the level along with the text: the 3 given at construction becomes 0.
    EXPECT_EQ(0, a.getAccessLevel());
}

// Two conditions must both hold: the code is on the downgrade list and the descriptor's mode is
// not the secure one. So -10300 allows the plain login for the non-secure and unknown modes but
// not for the secure mode, and -14 allows it for none.
TEST(SecureLoginFallback, OnlyDowngradeCodesAndNeverForASecureFabric) {
    struct Case {
        long code;
        bool downgrade;
    } const cases[] = {
        {-60712, true}, {-10300, true}, {-10301, true}, {-10023, true}, {-1, true},
        {-14, false},  // the switch refused the secure login
        {-56, false},  {-10024, false}, {-10200, false}, {0, false},
    };
    for (auto const& c : cases) {
        ConnectionException failure("failed", c.code);
        EXPECT_EQ(c.downgrade, SecureLoginFallback::isDowngradeCode(c.code)) << c.code;
        EXPECT_EQ(c.downgrade, SecureLoginFallback::mayFallBack(ConnectionDescriptor::INT_NON_SECURE_SAN_MODE, failure));
        EXPECT_EQ(c.downgrade, SecureLoginFallback::mayFallBack(ConnectionDescriptor::INT_UNKNOWN_MODE, failure));
        EXPECT_FALSE(SecureLoginFallback::mayFallBack(ConnectionDescriptor::INT_SECURE_SAN_MODE, failure)) << c.code;
    }
    EXPECT_EQ("secure login to 10.0.0.1 failed (-10300: No switch certificate.); trying the plain login",
              SecureLoginFallback::reason("10.0.0.1", ConnectionException("No switch certificate.", -10300)));
}

TEST(RPCFactory, OneInstanceUnreachableHostAndForeignConnectionsLeftAlone) {
    auto* f = Fabric_Connection_Factory_Impl_RPC::getFactory();
    EXPECT_EQ(f, Fabric_Connection_Factory_Impl_RPC::getFactory());
    try {
        f->createFabricConnection(descriptor(ConnectionDescriptor::INT_UNKNOWN_MODE, "a", "b", ""));
        ADD_FAILURE() << "made a connection without a host";
    } catch (ConnectionException const& e) {
        EXPECT_EQ(-10023, e.getCode());
        EXPECT_EQ("Unable to establish RPC connnection", e.getMessage());
    }
    // The smallest connection that implements the interface without being an RPC connection. Its
    // return values merely satisfy the signatures.
    struct Other : Fabric_Connection_Ifc {
        uint32_t hashCode() const override { return 1; }
        WWNAddress getFabricWWNAddress() const override { return WWNAddress(static_cast<unsigned char const*>(nullptr)); }
        FirmwareVersion getProxyVersion() const override { return FirmwareVersion("v"); }
        WWNAddress getProxyWWNAddress() const override { return WWNAddress(static_cast<unsigned char const*>(nullptr)); }
        IPAddress getProxyIPAddress() const override { return IPAddress("h"); }
        ProtocolDescriptor getProtocolDescriptor() const override { return ProtocolDescriptor(2, 101); }
        std::string getLoginUser() const override { return ""; }
        std::string getLoginPassword() const override { return ""; }
        ConnectionDescriptor getConnectionDescriptor() const override {
            return descriptor(ConnectionDescriptor::INT_UNKNOWN_MODE);
        }
        void* getHandle() const override { return nullptr; }
        ConnectionStatus checkStatus() override { return ConnectionStatus(0, ""); }
        void returnToPool() override {}
        void passToClient() override {}
    } other;
    f->destroyFabricConnection(&other);  // another flavour: not deleted (it lives on the stack)
    // A null pointer must be accepted and ignored.
    f->destroyFabricConnection(nullptr);
}

namespace {
// Stands for the connection listener of the sessions: on a lost connection it
// takes the (re-entrant) lock of the session that owns the connection.
struct SessionLockingListener : RPCConnectionListener {
    CVstlMutex sessionLock;
    // Raised before the lock is requested and lowered once it is held, so a value of 1 tells the
    // test that a thread is inside the callback. Atomic because another thread polls it.
    std::atomic<int> waiting{0};
    void connectionCreated(Fabric_Connection_Impl_RPC const*) override {}
    void connectionDestroyed(Fabric_Connection_Impl_RPC const*) override {}
    void connectionReconnected(Fabric_Connection_Impl_RPC const*) override {}
    void connectionLost(Fabric_Connection_Impl_RPC const*) override {
        ++waiting;
        CVstlSingleLock hold(&sessionLock, true);
        --waiting;
    }
};
}  // namespace

TEST_F(RPCConnectionTest, ListenerTakingASessionLockDoesNotDeadlockAgainstItsHolder) {
    // Thread A: a call on connection 1 fails; its lost report (made under
    // connection 1's lock) waits in the listener for the session lock.
    // Thread B holds that session lock and a call on connection 2 fails: its
    // report must get through while A's report is still running.
    SessionLockingListener sessions;
    RPCConnectionNotifier::instance()->addListener(&sessions);
    std::vector<std::string> j1, j2;
    // Each connection has its own journal, so the two threads do not write their reconnections
    // into the same vector.
    CountingConnection one(&j1), two(&j2);
    // One retry gives one lost report and one reconnection without a wait. The report goes to the
    // listeners, so each private journal holds just "reconnect".
    one.setRetryCount(1);
    two.setRetryCount(1);
    // The test's own thread plays thread B. It must hold the lock before A starts, or A's report
    // would pass straight through the listener.
    CVstlSingleLock holdSession(&sessions.sessionLock, true);
    std::thread a([&] {
        pwwn_t wwn;
        one.rswitch_name_1(nullptr, wwn);
    });
    // Waits until A is really blocked in the listener, but for about ten seconds at most, so a
    // report that never comes fails the test instead of hanging it.
    for (int i = 0; i < 10000 && sessions.waiting == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(1, sessions.waiting.load());
    pwwn_t wwn;
    EXPECT_EQ(RPC_CANTSEND, two.rswitch_name_1(nullptr, wwn));  // would hang on a notifier lock held by A
    EXPECT_EQ((std::vector<std::string>{"reconnect"}), j2);
    // Must come before the join: A cannot leave the listener until this lock is free.
    holdSession.unlock();
    a.join();
    EXPECT_EQ((std::vector<std::string>{"reconnect"}), j1);
    // The listener lives on this stack frame, so it has to be unregistered before the frame ends.
    RPCConnectionNotifier::instance()->removeListener(&sessions);
}
