// The security transaction when a reply is lost or the connection is
// replaced, through the exported calls against the simulated secure fabric:
// its start, a policy edit, its commit, a policy activation and its end meet
// every fault a switch
// connection has (dropped before the call, reply lost, reply later than the
// time-out, reply garbled, switch down and up), with the library's default
// retries and with none. After each row: a call that answered 0 did on the
// switch what it says, the session's defined policies equal the switch's, a
// new transaction starts within 30 s and another session of the fabric is
// not blocked past that.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"
#include "switchcalls/ConxUtil.h"
#include "support/oid_text.h"
#include "support/test_wait.h"
#include "tests/zelt/access/txn_faults.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"

namespace {

const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:c4:00
user admin password 4
switch .1 10:00:00:05:1e:00:c4:01 api-version=0x03000041
firmware v4.1.0
domain 1
switch .2 10:00:00:05:1e:00:c4:02 api-version=0x03000041
firmware v4.1.0
domain 2
)";

const char kOneWWN[] = "10:00:00:05:1e:00:c4:01";
const std::string kCaps = "0020100000051e00c400";
const std::string kDefinedSet = "0030100000051e00c400";
const std::string kFabric = "0009100000051e00c400";

using txnfaults::Fault;
using txnfaults::kTimeoutMs;

enum class Call { Start, Edit, Commit, Activate, End };

char const* name(Call c) {
    static char const* const names[] = {"Start", "Edit", "Commit", "Activate", "End"};
    return names[static_cast<int>(c)];
}
// The security-server command the call sends first.
long commandOf(Call c) {
    switch (c) {
    case Call::Start: return 0x101;
    case Call::Edit: return 0x110;
    case Call::Commit: return 0x104;
    case Call::Activate: return 0x106;
    case Call::End: return 0x105;
    }
    return 0;
}

typedef std::tuple<Call, Fault, unsigned int> Row;

class SecurityFaults : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }
    virtual unsigned int retries() const { return 3; }

    void SetUp() override {
        ObjectModelSimBase::SetUp();
        SecureManager::setStabilityPauseMs(1);
        certify(0, ca());
        certify(1, ca());
        ASSERT_EQ("ok 1", sim.command("secure-mode " + addr(0) + " 1"));
        ASSERT_EQ("ok 1", sim.command(std::string("sec-primary ") + addr(0) + " " + kOneWWN));
        RPCConnectionSettings::resetDefaults();
        RPCConnectionSettings::setRetryCount(retries());
        RPCConnectionSettings::setCallTimeoutMs(kTimeoutMs);
        RPCConnectionSettings::setSecurityServerTimeoutMs(kTimeoutMs);
        ASSERT_NO_FATAL_FAILURE(openOk(0));
    }
    void TearDown() override {
        if (other_.oid[0] != '\0') OrvAPI_CloseSession(&other_);
        SecureManager::setStabilityPauseMs(5000);
        ObjectModelSimBase::TearDown();
    }

    int write(std::string const& id, unsigned long tag, short v, uint32_t session = 0) {
        std::vector<OID_t> list{orvtest::oidOf(id, session != 0 ? session : sid()), orvtest::oidOf("")};
        return AddAttributes(list.data(), tag, &v);
    }
    int transaction(short v, uint32_t session = 0) {
        return write(kCaps, VSTLATTR_SECURITY_CAPABILITIES_TR_ACTIVE, v, session);
    }
    int commit() { return write(kCaps, VSTLATTR_SECURITY_CAPABILITIES_COMMIT_SECURITY_TR, 1); }
    int activate() { return write(kDefinedSet, VSTLATTR_DEFINED_POLICYSET_ACTIVATEPOLICY_SET, 1); }
    int createPolicy(char const* policy) {
        ObjTypeSecurityPolicy record;
        std::memset(&record, 0, sizeof record);
        record.objType = 49;
        record.PolicyName = const_cast<char*>(policy);
        OID_t fabric = orvtest::oidOf(kFabric, sid());
        OID_t made{};
        return CreateFabricObject(&fabric, reinterpret_cast<ObjTypeGeneric*>(&record), &made);
    }

    // The switch's defined (or active) policies by name, and whether a
    // change is open.
    std::set<std::string> switchPolicies(bool* open = nullptr, bool active = false) {
        std::set<std::string> names;
        std::string const kind = active ? "sec-policy active " : "sec-policy defined ";
        for (auto const& line : sim.show(addr(0))) {
            if (line.compare(0, kind.size(), kind) == 0)
                names.insert(line.substr(kind.size(), line.find(' ', kind.size()) - kind.size()));
            if (open != nullptr && line.compare(0, 9, "security ") == 0)
                *open = line.find("change=open") != std::string::npos;
        }
        return names;
    }
    // The session's defined policy set, read through the exported call.
    int sessionPolicies(std::set<std::string>* out) {
        OID_t defined = orvtest::oidOf(kDefinedSet, sid());
        ObjTypeSecurityPolicySet* set = nullptr;
        int rc = GetSingleObject(&defined, reinterpret_cast<ObjTypeGeneric**>(&set));
        if (rc != 0) return rc;
        for (OID_t const* p = set->PolicySetOIDSet; p != nullptr && p->oid[0] != '\0'; ++p) {
            OID_t one = *p;
            ObjTypeSecurityPolicy* policy = nullptr;
            if (GetSingleObject(&one, reinterpret_cast<ObjTypeGeneric**>(&policy)) == 0 && policy != nullptr) {
                out->insert(policy->PolicyName != nullptr ? policy->PolicyName : "");
                orvFreeObject(policy);
            } else {
                out->insert("?" + orvtest::text(*p));
            }
        }
        orvFreeObject(set);
        return 0;
    }
    bool switchSettled() {
        return orvtest::eventually([&] {
            bool open = true;
            switchPolicies(&open);
            auto show = sim.show(addr(0));
            return !open && std::find(show.begin(), show.end(), "down") == show.end();
        }, 10000);
    }
    void arm(Call c, Fault f) { txnfaults::arm(sim, addr(0), f, 125, commandOf(c)); }
    void startsAgain(uint32_t session) {
        txnfaults::startsAgain([&] { return transaction(1, session); }, [&] { return transaction(0, session); });
    }
    size_t sent() { return sim.journalOf(addr(0), 125).size(); }

    OID_t other_{};
};

class SecurityTransactionFaults : public SecurityFaults, public ::testing::WithParamInterface<Row> {
protected:
    unsigned int retries() const override { return std::get<2>(GetParam()); }
};

TEST_P(SecurityTransactionFaults, EndsAsTheSwitchEndedIt) {
    Call const call = std::get<0>(GetParam());
    Fault const fault = std::get<1>(GetParam());
    std::set<std::string> const committed{"SCC_POLICY"};
    std::set<std::string> withPending{"SCC_POLICY", "HTTP_POLICY"};

    int rc = 0;
    if (call == Call::Start) {
        ASSERT_NO_FATAL_FAILURE(arm(call, fault));
        rc = transaction(1);
        if (fault == Fault::DroppedBefore) {
            // Found closed before the start went out: it opens on a new login.
            EXPECT_EQ(0, rc);
            EXPECT_EQ(0, transaction(0));
        } else {
            EXPECT_NE(0, rc);
        }
    } else {
        // A committed policy and a pending one.
        ASSERT_EQ(0, transaction(1));
        ASSERT_EQ(0, createPolicy("SCC_POLICY"));
        ASSERT_EQ(0, commit());
        ASSERT_EQ(0, createPolicy("HTTP_POLICY"));
        ASSERT_NO_FATAL_FAILURE(arm(call, fault));
        switch (call) {
        case Call::Edit: rc = createPolicy("API_POLICY"); break;
        case Call::Commit: rc = commit(); break;
        case Call::Activate: rc = activate(); break;
        case Call::End: rc = transaction(0); break;
        case Call::Start: break;
        }
    }
    sim.clearFaults(addr(0));
    ASSERT_TRUE(switchSettled()) << "the switch kept the security change open or stayed down";

    // The call's answer and what the switch holds.
    std::set<std::string> const now = switchPolicies();
    if (call == Call::Start) {
        EXPECT_TRUE(now.empty());
    } else if (call == Call::Commit && txnfaults::carriedOut(fault)) {
        EXPECT_EQ(0, rc) << "the switch committed";
        EXPECT_EQ(withPending, now);
    } else if (call == Call::Activate && txnfaults::carriedOut(fault)) {
        // The switch activated the defined policies, the pending one with
        // them, and dropped that one from the defined policies with the login.
        EXPECT_EQ(0, rc) << "the switch activated";
        EXPECT_EQ(withPending, switchPolicies(nullptr, true));
        EXPECT_EQ(committed, now);
    } else if (call == Call::End) {
        EXPECT_EQ(0, rc);
        EXPECT_EQ(committed, now);
    } else {
        if ((call == Call::Commit || call == Call::Activate) && fault == Fault::SwitchDownAndUp) {
            EXPECT_EQ(-56, rc) << "the switch was down while the library asked whether the call took";
        } else {
            EXPECT_EQ(-226, rc);
        }
        EXPECT_EQ(committed, now);
    }

    // The session's transaction is over: edits and commits answer -40; the
    // first end after a lost transaction answers 0 and sends nothing. A
    // commit or an activation leaves the transaction open: one whose login
    // ended lost it, whatever it answered.
    size_t const before = sent();
    EXPECT_EQ(-40, createPolicy("TELNET_POLICY"));
    EXPECT_EQ(-40, commit());
    bool const lostTransaction = call == Call::Edit || call == Call::Commit || call == Call::Activate;
    EXPECT_EQ(lostTransaction ? 0 : -40, transaction(0));
    EXPECT_EQ(-40, transaction(0));
    EXPECT_EQ(before, sent());

    // The session's defined policies equal the switch's.
    std::set<std::string> listed;
    EXPECT_EQ(0, sessionPolicies(&listed));
    EXPECT_EQ(switchPolicies(), listed);

    // A new transaction, of this session and of another session of the fabric.
    ASSERT_NO_FATAL_FAILURE(startsAgain(0));
    OID_t otherFabric{};
    int opened = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &other_, &otherFabric);
    ASSERT_EQ(0, opened);
    ASSERT_NO_FATAL_FAILURE(startsAgain(otherFabric.sessionId));
    EXPECT_EQ(now, switchPolicies());
}

// A policy activation outside a transaction whose reply is lost, late or
// garbled although the switch activated: read back, it answers 0.
TEST_F(SecurityFaults, AnActivationWithoutAUsableReplyIsReadBack) {
    ASSERT_EQ(0, transaction(1));
    ASSERT_EQ(0, createPolicy("SCC_POLICY"));
    ASSERT_EQ(0, commit());
    ASSERT_EQ(0, transaction(0));
    std::set<std::string> const defined{"SCC_POLICY"};
    auto stamp = [&] {
        for (auto const& line : sim.show(addr(0)))
            if (line.compare(0, 15, "security stamp=") == 0) return std::stoi(line.substr(15));
        return -1;
    };
    for (Fault fault : {Fault::ReplyLost, Fault::ReplyLate, Fault::ReplyGarbled}) {
        SCOPED_TRACE(txnfaults::name(fault));
        int const before = stamp();
        ASSERT_NO_FATAL_FAILURE(arm(Call::Activate, fault));
        EXPECT_EQ(0, activate());
        sim.clearFaults(addr(0));
        EXPECT_EQ(before + 1, stamp()) << "activated once";
        EXPECT_EQ(defined, switchPolicies(nullptr, true));
    }
    // Refused by the switch: its code, nothing read back as taken.
    ASSERT_EQ("ok 1", sim.command("sec-status " + addr(0) + " 0x106 -3 times 1"));
    int const before = stamp();
    EXPECT_NE(0, activate());
    EXPECT_EQ(before, stamp());
}

// The loss of the login carrying the transaction is announced on the thread
// whose call lost it, which still holds the connection: the clean-up (the
// policies made in the transaction go) waits for no session lock. Another
// thread holds the session's lock and waits for that connection meanwhile;
// it gets it once the call has given it back, and the session's policies
// equal the switch's afterwards. The calls in progress: an edit (answers
// -226) and a commit that took (its read-back finds the switch holding what
// it committed: 0).
class SecurityLossWhileLocked : public SecurityFaults, public ::testing::WithParamInterface<Call> {};

TEST_P(SecurityLossWhileLocked, IsCleanedUpWithoutWaitingForTheSessionLock) {
    Call const call = GetParam();
    unsigned int const timeoutMs = 2000;
    RPCConnectionSettings::setSecurityServerTimeoutMs(timeoutMs);
    RPCConnectionSettings::setConnectionWaitMs(3 * timeoutMs);
    ASSERT_EQ(0, transaction(1));
    ASSERT_EQ(0, createPolicy("HTTP_POLICY"));
    size_t const before = sent();
    ASSERT_TRUE(sim.faultNext(addr(0), "late " + std::to_string(2 * timeoutMs), 125, commandOf(call)));
    int answered = 0;
    std::thread inProgress([&] { answered = call == Call::Edit ? createPolicy("API_POLICY") : commit(); });
    bool const wasSent = orvtest::eventually([&] { return sent() > before; });
    bool borrowed = false;
    if (wasSent) {
        SessionLock lock;
        OID_t key = orvtest::oidOf(kFabric, sid());
        Session* s = SessionMgr::GetSessionMgr()->FindSession(&key, &lock);
        ASSERT_NE(nullptr, s);
        BorrowedRPCConn conn(s->GetConxHandle(), true);
        borrowed = conn.get() != nullptr;
    }
    inProgress.join();
    ASSERT_TRUE(wasSent) << "the call was not sent";
    EXPECT_TRUE(borrowed) << "the lost login waited for the session lock while it held the connection";
    EXPECT_EQ(call == Call::Edit ? -226 : 0, answered);
    sim.clearFaults(addr(0));
    ASSERT_TRUE(switchSettled());
    std::set<std::string> listed;
    EXPECT_EQ(0, sessionPolicies(&listed));
    EXPECT_EQ(switchPolicies(), listed);
    EXPECT_EQ(call == Call::Edit ? std::set<std::string>{} : std::set<std::string>{"HTTP_POLICY"}, listed);
}

INSTANTIATE_TEST_SUITE_P(EditAndCommit, SecurityLossWhileLocked, ::testing::Values(Call::Edit, Call::Commit),
                         [](::testing::TestParamInfo<Call> const& info) { return std::string(name(info.param)); });

std::string rowName(::testing::TestParamInfo<Row> const& info) {
    return std::string(name(std::get<0>(info.param))) + "_" + txnfaults::name(std::get<1>(info.param)) + "_" +
           (std::get<2>(info.param) == 0 ? "NoRetries" : "DefaultRetries");
}

INSTANTIATE_TEST_SUITE_P(Rows, SecurityTransactionFaults,
                         ::testing::Combine(::testing::Values(Call::Start, Call::Edit, Call::Commit, Call::Activate,
                                                              Call::End),
                                            ::testing::Values(Fault::DroppedBefore, Fault::ReplyLost,
                                                              Fault::ReplyLate, Fault::ReplyGarbled,
                                                              Fault::SwitchDownAndUp),
                                            ::testing::Values(3u, 0u)),
                         rowName);

}  // namespace
