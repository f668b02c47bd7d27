// The security writes of AddAttributes end to end against the simulated
// secure fabric: the security transaction (start, commit, end) with policies
// made and deleted inside it, the activation's wait for a settled fabric,
// administrator passwords, the reset of security counters and of the
// security database version, the fabric level's refusals, and two sessions
// of one fabric starting a transaction at once.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/oid_text.h"
#include "support/temp_files.h"
#include "switchcalls/SecurityCalls.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "zelt/admin/SecureSAN.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/session/Session.h"

namespace {

const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:c0:00
user admin password 4
switch .1 10:00:00:05:1e:00:c0:01 api-version=0x03000041
firmware v4.1.0
domain 1
switch .2 10:00:00:05:1e:00:c0:02 api-version=0x03000041
firmware v4.1.0
domain 2
fabric 10:00:00:05:1e:00:d0:00
user admin password 4
switch .11 10:00:00:05:1e:00:d0:01 api-version=0x00000041
firmware v2.3.0
)";

enum { ONE, TWO, OLD };
const char kOneWWN[] = "10:00:00:05:1e:00:c0:01";
const std::string kCaps = "0020100000051e00c000";
const std::string kDefinedSet = "0030100000051e00c000";
const std::string kFabric = "0009100000051e00c000";
const std::string kStats1 = "0032100000051e00c001";
const std::string kStats2 = "0032100000051e00c002";

class SecurityWrites : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }

    void SetUp() override {
        ObjectModelSimBase::SetUp();
        SecureManager::setStabilityPauseMs(1);
        certify(ONE, ca());
        certify(TWO, ca());
        ASSERT_EQ("ok 1", sim.command("secure-mode " + addr(ONE) + " 1"));
        ASSERT_EQ("ok 1", sim.command(std::string("sec-primary ") + addr(ONE) + " " + kOneWWN));
        ASSERT_NO_FATAL_FAILURE(openOk(ONE));
        ASSERT_NE(nullptr, object(kDefinedSet)) << "the secure fabric's defined policy set";
        sim.clearJournal(addr(ONE));
    }
    void TearDown() override {
        SecureManager::setStabilityPauseMs(5000);
        ObjectModelSimBase::TearDown();
    }

    int write(std::vector<std::string> const& ids, unsigned long tag, void* value, uint32_t session = 0) {
        std::vector<OID_t> list;
        for (auto const& id : ids) list.push_back(orvtest::oidOf(id, session != 0 ? session : sid()));
        list.push_back(orvtest::oidOf(""));
        return AddAttributes(list.data(), tag, value);
    }
    int transaction(short v) { return write({kCaps}, VSTLATTR_SECURITY_CAPABILITIES_TR_ACTIVE, &v); }
    int commit(short v = 1) { return write({kCaps}, VSTLATTR_SECURITY_CAPABILITIES_COMMIT_SECURITY_TR, &v); }

    // The security-server request codes the proxy received, in order.
    std::vector<long long> requests() {
        std::vector<long long> out;
        for (auto const& e : sim.journalOf(addr(ONE), 125)) out.push_back(e.num("arg.code"));
        return out;
    }
    size_t count(long long code) {
        size_t n = 0;
        for (long long c : requests()) n += c == code ? 1 : 0;
        return n;
    }
    int createPolicy(char const* name, OID_t* made) {
        ObjTypeSecurityPolicy record;
        std::memset(&record, 0, sizeof record);
        record.objType = 49;
        record.PolicyName = const_cast<char*>(name);
        OID_t fabric = orvtest::oidOf(kFabric, sid());
        return CreateFabricObject(&fabric, reinterpret_cast<ObjTypeGeneric*>(&record), made);
    }
    bool locked() { return session->IsTransactionLocked(Session::TRANSACTION_SECURITY); }
    bool dirty() { return session->IsTransactionDirty(Session::TRANSACTION_SECURITY); }
    std::string showLine(int sw, std::string const& start) {
        for (auto const& line : sim.show(addr(sw)))
            if (line.compare(0, start.size(), start) == 0) return line;
        return "";
    }
};

}  // namespace

TEST_F(SecurityWrites, TransactionRoundTrip) {
    // Ending without a start sends nothing.
    EXPECT_EQ(-40, transaction(0));
    EXPECT_TRUE(requests().empty());

    ASSERT_EQ(0, transaction(1));
    EXPECT_EQ(std::vector<long long>{0x101}, requests());
    EXPECT_TRUE(locked());
    EXPECT_EQ(-66, transaction(1)) << "the session's own transaction is open";
    EXPECT_EQ(1u, count(0x101));

    // A policy made and deleted inside it marks it dirty.
    OID_t made{};
    ASSERT_EQ(0, createPolicy("SCC_POLICY", &made));
    EXPECT_EQ(sid(), made.sessionId);
    EXPECT_TRUE(dirty());
    ASSERT_EQ(0, commit());
    EXPECT_FALSE(dirty());
    EXPECT_TRUE(locked()) << "a commit keeps the transaction open";
    EXPECT_EQ(0, DeleteSingleObject(&made));
    EXPECT_TRUE(dirty());
    EXPECT_EQ(1u, count(0x111));
    EXPECT_NE(nullptr, object(orvtest::text(made))) << "a deleted policy's object stays";
    std::string const state = showLine(ONE, "security");
    EXPECT_NE(std::string::npos, state.find("change=open owner=")) << state;
    EXPECT_EQ(std::string::npos, state.find("owner=-")) << state;

    // A refused commit: -55 whatever the switch said, the lock kept.
    ASSERT_EQ("ok 1", sim.command("sec-status " + addr(ONE) + " 0x104 -5 times 1"));
    EXPECT_EQ(-55, commit());
    EXPECT_TRUE(locked());
    EXPECT_EQ(-3, commit(0));

    sim.clearJournal(addr(ONE));
    ASSERT_EQ(0, transaction(0));
    EXPECT_EQ((std::vector<long long>{0x105, 0x102}), requests()) << "the end discards, then ends";
    EXPECT_FALSE(locked());
    EXPECT_FALSE(dirty());
    EXPECT_TRUE(session->IsTransactionCommitted(Session::TRANSACTION_SECURITY));
    EXPECT_NE(std::string::npos, showLine(ONE, "security").find("change=closed"));

    // Outside a transaction policies are neither made nor deleted.
    sim.clearJournal(addr(ONE));
    OID_t other{};
    EXPECT_EQ(-40, createPolicy("HTTP_POLICY", &other));
    EXPECT_EQ(-40, DeleteSingleObject(&made));
    EXPECT_TRUE(requests().empty());

    // An end the switch answers as coming from another owner clears the lock too.
    ASSERT_EQ(0, transaction(1));
    ASSERT_EQ("ok 1", sim.command("sec-status " + addr(ONE) + " 0x102 -60720 times 1"));
    EXPECT_EQ(0, transaction(0));
    EXPECT_FALSE(locked());
    EXPECT_EQ(-3, transaction(2));
}

TEST_F(SecurityWrites, PolicyMembersInsideTheTransactionOnly) {
    ASSERT_EQ(0, transaction(1));
    OID_t policy{};
    ASSERT_EQ(0, createPolicy("SCC_POLICY", &policy));
    std::vector<OID_t> members = {orvtest::oidOf("0002100000051e00c002", sid()), orvtest::oidOf("")};
    sim.clearJournal(addr(ONE));
    ASSERT_EQ(0, AddSetMember(&policy, VSTLATTR_DEFINED_POLICY_MEMBER_SET, members.data()));
    ASSERT_EQ(0, RemoveSetMember(&policy, VSTLATTR_DEFINED_POLICY_MEMBER_SET, members.data()));
    EXPECT_EQ((std::vector<long long>{0x112, 0x113}), requests());
    // A committed policy takes members only inside a transaction; one never
    // committed goes with the transaction's end.
    OID_t uncommitted{};
    ASSERT_EQ(0, commit());
    ASSERT_EQ(0, createPolicy("HTTP_POLICY", &uncommitted));
    ASSERT_EQ(0, transaction(0));
    sim.clearJournal(addr(ONE));
    EXPECT_EQ(-40, AddSetMember(&policy, VSTLATTR_DEFINED_POLICY_MEMBER_SET, members.data()));
    EXPECT_EQ(nullptr, object(orvtest::text(uncommitted)));
    EXPECT_EQ(-17, AddSetMember(&uncommitted, VSTLATTR_DEFINED_POLICY_MEMBER_SET, members.data()));
    EXPECT_TRUE(requests().empty());

    // Below level 22600 the tag is refused before anything is asked.
    OID_t s{}, f{};
    int rc = OrvAPI_EstablishFabricSessionEx(addr(OLD).c_str(), "admin", "password", &s, &f);
    ASSERT_EQ(0, rc);
    sim.clearJournal(addr(OLD));
    OID_t oldSwitch = orvtest::oidOf("0002100000051e00d001", s.sessionId);
    EXPECT_EQ(-34, AddSetMember(&oldSwitch, VSTLATTR_DEFINED_POLICY_MEMBER_SET, members.data()));
    EXPECT_EQ(-34, RemoveSetMember(&oldSwitch, 0x000b0225UL, members.data()));
    EXPECT_TRUE(sim.journal(addr(OLD)).empty());
    EXPECT_EQ(0, OrvAPI_CloseSession(&s));
}

// A policy member is a WWN of eight hexadecimal pairs, an identifier of the
// policy's member type, or a port group of ordered ports 0 to 255: anything
// else is refused with -3 and nothing reaches the switch.
TEST_F(SecurityWrites, APolicyMemberThatIsNoMemberIsRefusedUnsent) {
    ASSERT_EQ(0, transaction(1));
    OID_t scc{}, fcs{}, ses{}, dcc{};
    ASSERT_EQ(0, createPolicy("SCC_POLICY", &scc));
    ASSERT_EQ(0, createPolicy("FCS_POLICY", &fcs));
    ASSERT_EQ(0, createPolicy("SES_POLICY", &ses));
    ASSERT_EQ(0, createPolicy("DCC_POLICY_A", &dcc));
    sim.clearJournal(addr(ONE));
    struct Case {
        OID_t* policy;
        char const* member;
    } const cases[] = {
        {&scc, "zz"},
        {&scc, "EMPTY"},
        {&scc, "10:00:00:05:1e:00:c0:0"},
        {&scc, "0001100000051e00c001"},
        {&ses, "0002100000051e00c001"},
        {&fcs, "0002xx:xx:xx:xx:xx:xx:xx:xx"},
        {&dcc, "001a2000"},
        {&dcc, "10:00:00:05:1e:00:c0:02(300)"},
        {&dcc, "10:00:00:05:1e:00:c0:02(3-1)"},
    };
    for (auto const& c : cases) {
        std::vector<OID_t> members = {orvtest::oidOf(c.member, sid()), orvtest::oidOf("")};
        EXPECT_EQ(-3, AddSetMember(c.policy, VSTLATTR_DEFINED_POLICY_MEMBER_SET, members.data())) << c.member;
    }
    EXPECT_TRUE(requests().empty());
    std::vector<OID_t> good = {orvtest::oidOf("0002100000051e00c002", sid()), orvtest::oidOf("")};
    ASSERT_EQ(0, AddSetMember(&scc, VSTLATTR_DEFINED_POLICY_MEMBER_SET, good.data()));
    auto sent = sim.journalOf(addr(ONE), 125);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ("10:00:00:05:1e:00:c0:02", sent[0].get("policy.members"));
    ASSERT_EQ(0, transaction(0));
}

// A member of the switch's policy that makes no identifier (a port list
// without a port a switch can have) is left out of the policy's record; the
// members after it are all there.
TEST_F(SecurityWrites, APolicyRecordKeepsTheMembersAfterOneThatNamesNoPort) {
    ASSERT_EQ(0, transaction(1));
    OID_t dcc{};
    ASSERT_EQ(0, createPolicy("DCC_POLICY_A", &dcc));
    // Another party's members, as the switch keeps them.
    ASSERT_EQ(0, addPolicyMembers(static_cast<_CONX_DESCRIPTOR*>(session->GetConxHandle()), "DCC_POLICY_A", 4,
                                  "10:00:00:00:c9:00:00:01;10:00:00:05:1e:00:c0:02(300);"
                                  "10:00:00:00:c9:00:00:02;10:00:00:05:1e:00:c0:02(1-2)"));
    ASSERT_EQ(0, commit());
    ObjTypeSecurityPolicy* record = nullptr;
    ASSERT_EQ(0, GetSingleObject(&dcc, reinterpret_cast<ObjTypeGeneric**>(&record)));
    std::vector<std::string> ids;
    for (OID_t const* m = record->PolicyMemberSet; m->oid[0] != '\0'; ++m) ids.push_back(orvtest::text(*m));
    EXPECT_EQ((std::vector<std::string>{"001a10000000c9000001", "001a10000000c9000002", "fffa100000051e00c0020102"}),
              ids);
    orvFreeObject(record);
    ASSERT_EQ(0, transaction(0));
}

TEST_F(SecurityWrites, ActivationWaitsForTheFabricToSettle) {
    // The value is not read; a capabilities object is the wrong object.
    EXPECT_EQ(-17, write({kCaps}, VSTLATTR_DEFINED_POLICYSET_ACTIVATEPOLICY_SET, nullptr));
    ASSERT_EQ("ok 1", sim.command("sec-settle " + addr(ONE) + " 2"));
    short zero = 0;
    ASSERT_EQ(0, write({kDefinedSet}, VSTLATTR_DEFINED_POLICYSET_ACTIVATEPOLICY_SET, &zero));
    EXPECT_EQ(1u, count(0x106));
    EXPECT_EQ(3u, count(0x116)) << "two busy answers, then settled";
    EXPECT_TRUE(session->IsTransactionCommitted(Session::TRANSACTION_SECURITY));

    // A fabric that never settles: the tests end after the setting's count.
    SecureManager::setStabilityTests(3);
    ASSERT_EQ("ok 1", sim.command("sec-settle " + addr(ONE) + " 100"));
    sim.clearJournal(addr(ONE));
    EXPECT_EQ(0, write({kDefinedSet}, VSTLATTR_DEFINED_POLICYSET_ACTIVATEPOLICY_SET, nullptr));
    EXPECT_EQ(3u, count(0x116));
    SecureManager::setStabilityTests(6);

    // A refused activation still clears the dirty bit, and fails.
    session->SetTransactionDirty(Session::TRANSACTION_SECURITY);
    ASSERT_EQ("ok 1", sim.command("sec-status " + addr(ONE) + " 0x106 -5 times 1"));
    EXPECT_EQ(-5, write({kDefinedSet}, VSTLATTR_DEFINED_POLICYSET_ACTIVATEPOLICY_SET, nullptr));
    EXPECT_FALSE(dirty());
}

TEST_F(SecurityWrites, PasswordsReachTheSwitchOnly) {
    orvtest::TempFile trace("security-writes-trace");
    OrvAPI_TraceID id;
    std::memset(&id, 0, sizeof id);
    id.pcTraceID = const_cast<char*>("Vstl_All");
    ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(trace.path().c_str())));

    struct Case {
        unsigned long tag;
        char const* value;
        char const* line;
    } const cases[] = {
        {VSTLATTR_SECURITY_CAPABILITIES_FCSADMIN_PASSWORD, "Pw-a1:Pw-b2", "password fcs first=\"Pw-a1\" second=\"Pw-b2\""},
        {VSTLATTR_SECURITY_CAPABILITIES_FCSADMIN_PASSWORD, "::Pw-c3::Pw-d4",
         "password fcs first=\"Pw-c3\" second=\"Pw-d4\""},
        {VSTLATTR_SECURITY_CAPABILITIES_NONFCSADMIN_PASSWORD, "Pw-e5:Pw-f6:",
         "password nonfcs first=\"Pw-e5\" second=\"Pw-f6\""},
    };
    for (auto const& c : cases) {
        std::string value = c.value;
        ASSERT_EQ(0, write({kCaps}, c.tag, &value[0])) << c.value;
        EXPECT_EQ(c.line, showLine(ONE, "password")) << c.value;
        EXPECT_EQ(c.value, value) << "the caller's text is left as it was";
    }
    sim.clearJournal(addr(ONE));
    for (char const* refused : {"Pw-ab", ":Pw-ab:", "", ":::"}) {
        std::string value = refused;
        EXPECT_EQ(-3, write({kCaps}, VSTLATTR_SECURITY_CAPABILITIES_FCSADMIN_PASSWORD, &value[0])) << refused;
    }
    EXPECT_EQ(-3, write({kCaps}, VSTLATTR_SECURITY_CAPABILITIES_FCSADMIN_PASSWORD, nullptr));
    EXPECT_TRUE(requests().empty()) << "a refused text asks the switch nothing";
    std::string value = "Pw-g7:Pw-h8";
    EXPECT_EQ(-17, write({kDefinedSet}, VSTLATTR_SECURITY_CAPABILITIES_FCSADMIN_PASSWORD, &value[0]));

    OrvAPI_StopTracing(&id);
    std::ifstream in(trace.path());
    std::stringstream all;
    all << in.rdbuf();
    EXPECT_NE(std::string::npos, all.str().find("AddAttributes"));
    EXPECT_EQ(std::string::npos, all.str().find("Pw-")) << all.str();
}

TEST_F(SecurityWrites, CounterAndVersionResets) {
    // Both statistics objects (found through their switches) reset their
    // switch's counters, through the proxy.
    ASSERT_EQ(0, write({kStats1, kStats2}, VSTLATTR_SECURITY_STATS_RESET, nullptr));
    auto resets = msCalls(ONE, 0x813);
    ASSERT_EQ(2u, resets.size());
    EXPECT_EQ("10:00:00:05:1e:00:c0:01", resets[0].get("arg.cntr.wwn"));
    EXPECT_EQ("10:00:00:05:1e:00:c0:02", resets[1].get("arg.cntr.wwn"));
    for (auto const& r : resets) EXPECT_EQ(1, r.num("arg.cntr.selector"));
    OID_t stats = orvtest::oidOf(kStats2, sid());
    ObjTypeSecurityStats* record = nullptr;
    ASSERT_EQ(0, GetSingleObject(&stats, reinterpret_cast<ObjTypeGeneric**>(&record)));
    EXPECT_EQ(0u, record->TelnetPolicyViolations);
    EXPECT_EQ(0u, record->LoginViolations);
    orvFreeObject(record);
    // A refused reset is the entry's status; the next entry is still reset.
    ASSERT_EQ("ok 1", sim.command("ms-status " + addr(ONE) + " 0x813 -5 times 1"));
    EXPECT_EQ(-5, write({kStats1, kStats2}, VSTLATTR_SECURITY_STATS_RESET, nullptr));
    EXPECT_EQ(4u, msCalls(ONE, 0x813).size());
    EXPECT_EQ(-17, write({kCaps}, VSTLATTR_SECURITY_STATS_RESET, nullptr));

    // The version reset: 0 ends the call at once, 2 is refused, 1 resets.
    short v = 0;
    EXPECT_EQ(0, write({kCaps, "0020ffffffffffffffff"}, VSTLATTR_SECURITY_CAPABILITIES_VERSION_RESET, &v))
        << "the second entry, which names nothing, is not visited";
    v = 2;
    EXPECT_EQ(-33, write({kCaps}, VSTLATTR_SECURITY_CAPABILITIES_VERSION_RESET, &v));
    EXPECT_EQ(0u, count(0x126));
    v = 1;
    EXPECT_EQ(0, write({kCaps}, VSTLATTR_SECURITY_CAPABILITIES_VERSION_RESET, &v));
    EXPECT_EQ(1u, count(0x126));
    EXPECT_EQ(0u, showLine(ONE, "security stamp=1 version-resets=1").find("security"));
    EXPECT_EQ(-3, write({kCaps}, VSTLATTR_SECURITY_CAPABILITIES_VERSION_RESET, nullptr));
    EXPECT_EQ(-17, write({kDefinedSet}, VSTLATTR_SECURITY_CAPABILITIES_VERSION_RESET, &v));
}

TEST_F(SecurityWrites, LevelCheckBelow22600) {
    OID_t s{}, f{};
    int rc = OrvAPI_EstablishFabricSessionEx(addr(OLD).c_str(), "admin", "password", &s, &f);
    ASSERT_EQ(0, rc);
    SessionRef old = SessionMgr::GetSessionMgr()->AcquireSession(s.sessionId);
    ASSERT_TRUE(old);
    // The fabric of 2.3 firmware has no security objects; one is made here
    // so that the version reset reaches the switch.
    std::string const caps = "0020100000051e00d000";
    unsigned char wwn[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0xd0, 0};
    sdd* object = old->CreateObject(32, wwn);
    ASSERT_NE(nullptr, object);
    bindLevelObject(object, new SCapabilities(old.get()));
    sim.clearJournal(addr(OLD));
    short one = 1;
    char password[] = "Pw-a:Pw-b";
    struct Case {
        unsigned long tag;
        void* value;
    } const refused[] = {
        {VSTLATTR_SECURITY_CAPABILITIES_TR_ACTIVE, &one},
        {VSTLATTR_SECURITY_CAPABILITIES_COMMIT_SECURITY_TR, &one},
        {VSTLATTR_DEFINED_POLICYSET_ACTIVATEPOLICY_SET, nullptr},
        {VSTLATTR_SECURITY_CAPABILITIES_FCSADMIN_PASSWORD, password},
        {VSTLATTR_SECURITY_CAPABILITIES_NONFCSADMIN_PASSWORD, password},
        {VSTLATTR_SECURITY_STATS_RESET, nullptr},
    };
    for (auto const& c : refused) EXPECT_EQ(-34, write({caps}, c.tag, c.value, s.sessionId)) << std::hex << c.tag;
    EXPECT_TRUE(sim.journalOf(addr(OLD), 125).empty());
    EXPECT_EQ(0, write({caps}, VSTLATTR_SECURITY_CAPABILITIES_VERSION_RESET, &one, s.sessionId));
    EXPECT_EQ(1u, sim.journalOf(addr(OLD), 125).size());
    old.reset();
    EXPECT_EQ(0, OrvAPI_CloseSession(&s));
}

TEST_F(SecurityWrites, TwoSessionsStartingAtOnceOneWins) {
    OID_t s{}, f{};
    int rc = OrvAPI_EstablishFabricSessionEx(addr(TWO).c_str(), "admin", "password", &s, &f);
    ASSERT_EQ(0, rc);
    uint32_t const ids[2] = {sid(), s.sessionId};
    sim.clearJournal(addr(ONE));
    sim.clearJournal(addr(TWO));
    int const rounds = 100;
    for (int round = 0; round < rounds; ++round) {
        std::atomic<int> ready{0};
        int results[2] = {1, 1};
        std::vector<std::thread> threads;
        for (int i = 0; i < 2; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                while (ready.load() < 2) std::this_thread::yield();
                short start = 1;
                OID_t caps = orvtest::oidOf(kCaps, ids[i]);
                results[i] = AddObjectAttributes(&caps, VSTLATTR_SECURITY_CAPABILITIES_TR_ACTIVE, &start);
            });
        for (auto& t : threads) t.join();
        ASSERT_TRUE((results[0] == 0 && results[1] == -66) || (results[0] == -66 && results[1] == 0))
            << "round " << round << ": " << results[0] << " " << results[1];
        short end = 0;
        OID_t winner = orvtest::oidOf(kCaps, results[0] == 0 ? ids[0] : ids[1]);
        ASSERT_EQ(0, AddObjectAttributes(&winner, VSTLATTR_SECURITY_CAPABILITIES_TR_ACTIVE, &end)) << round;
    }
    size_t starts = 0;
    for (int sw : {ONE, TWO})
        for (auto const& e : sim.journalOf(addr(sw), 125)) starts += e.num("arg.code") == 0x101 ? 1 : 0;
    EXPECT_EQ(static_cast<size_t>(rounds), starts) << "exactly one start request a round";
    EXPECT_EQ(0, OrvAPI_CloseSession(&s));
}

// The session's connection is lost while its security transaction is open:
// the switch's transaction went with the login, and the session's ends as
// an end would leave it (flags, and the policies made since the last commit
// dropped). Nothing of it is sent later; once reconnected a new transaction
// starts and ends as the switch's own.
TEST_F(SecurityWrites, ALostConnectionEndsTheTransaction) {
    // The session's connection tries a failed call once more, reconnecting first.
    ASSERT_EQ(0, write({kFabric}, 0x60ef5, reinterpret_cast<void*>(uintptr_t{1})));
    ASSERT_EQ(0, transaction(1));
    OID_t kept{}, pending{};
    ASSERT_EQ(0, createPolicy("SCC_POLICY", &kept));
    ASSERT_EQ(0, commit());
    ASSERT_EQ(0, createPolicy("HTTP_POLICY", &pending));
    ASSERT_NE(nullptr, object(orvtest::text(pending)));
    auto logins = [&] { return sim.journalOf(addr(ONE), 1).size() + sim.journalOf(addr(ONE), 126).size(); };
    size_t const loginsBefore = logins();

    // A switch record's read loses the connection and is made again on a new one.
    ASSERT_EQ("ok 1", sim.command("fault " + addr(ONE) + " drop proc 40 times 1"));
    OID_t proxy = orvtest::oidOf("0002100000051e00c001", sid());
    ObjTypeGeneric* record = nullptr;
    EXPECT_EQ(0, GetSingleObject(&proxy, &record));
    orvFreeObject(record);
    EXPECT_GT(logins(), loginsBefore) << "the session logged in again";
    EXPECT_FALSE(locked());
    EXPECT_FALSE(dirty());
    EXPECT_TRUE(session->IsTransactionCommitted(Session::TRANSACTION_SECURITY));
    EXPECT_EQ(nullptr, object(orvtest::text(pending))) << "the uncommitted policy went with the transaction";
    EXPECT_NE(nullptr, object(orvtest::text(kept)));
    EXPECT_NE(std::string::npos, showLine(ONE, "security").find("change=closed"));
    OID_t caps = orvtest::oidOf(kCaps, sid());
    ObjTypeSecurityCapabilities* capabilities = nullptr;
    ASSERT_EQ(0, GetSingleObject(&caps, reinterpret_cast<ObjTypeGeneric**>(&capabilities)));
    EXPECT_EQ(0, capabilities->SecurityTransactionActive);
    EXPECT_EQ(0, capabilities->SecurityTransactionDirty);
    orvFreeObject(capabilities);

    // Nothing of the lost transaction reaches the switch.
    sim.clearJournal(addr(ONE));
    std::vector<OID_t> members = {orvtest::oidOf("0002100000051e00c002", sid()), orvtest::oidOf("")};
    EXPECT_EQ(-40, AddSetMember(&kept, VSTLATTR_DEFINED_POLICY_MEMBER_SET, members.data()));
    EXPECT_EQ(-17, AddSetMember(&pending, VSTLATTR_DEFINED_POLICY_MEMBER_SET, members.data()));
    EXPECT_EQ(-40, DeleteSingleObject(&kept));
    OID_t another{};
    EXPECT_EQ(-40, createPolicy("API_POLICY", &another));
    EXPECT_EQ(-40, commit());
    // The first end after the loss has nothing left to do: 0, nothing sent.
    EXPECT_EQ(0, transaction(0));
    EXPECT_EQ(-40, transaction(0));
    EXPECT_TRUE(requests().empty());

    // A new transaction, the switch's own: its end is taken as the owner's.
    ASSERT_EQ(0, transaction(1));
    ASSERT_EQ(0, transaction(0));
    auto const sent = sim.journalOf(addr(ONE), 125);
    ASSERT_EQ(3u, sent.size());
    for (auto const& e : sent) EXPECT_EQ(0, e.num("res.status", -1)) << e.line;
    OID_t defined = orvtest::oidOf(kDefinedSet, sid());
    ObjTypeSecurityPolicySet* set = nullptr;
    ASSERT_EQ(0, GetSingleObject(&defined, reinterpret_cast<ObjTypeGeneric**>(&set)));
    std::vector<std::string> listed;
    for (OID_t const* p = set->PolicySetOIDSet; p->oid[0] != '\0'; ++p) listed.push_back(p->oid);
    orvFreeObject(set);
    EXPECT_EQ(std::vector<std::string>{orvtest::text(kept)}, listed);
}

// The proxy switch goes down while the transaction is open and comes back:
// the call that finds it down loses the connection, and the transaction ends
// with it; once the switch is up again a new one starts.
TEST_F(SecurityWrites, ASwitchThatGoesDownEndsTheTransaction) {
    ASSERT_EQ(0, write({kFabric}, 0x60ef5, reinterpret_cast<void*>(uintptr_t{1})));
    ASSERT_EQ(0, transaction(1));
    OID_t pending{};
    ASSERT_EQ(0, createPolicy("TELNET_POLICY", &pending));
    OID_t proxy = orvtest::oidOf("0002100000051e00c001", sid());
    auto readProxy = [&] {
        ObjTypeGeneric* record = nullptr;
        int rc = GetSingleObject(&proxy, &record);
        if (record != nullptr) orvFreeObject(record);
        return rc;
    };
    ASSERT_EQ("ok 1", sim.command("down " + addr(ONE)));
    EXPECT_NE(0, readProxy()) << "the switch is down";
    EXPECT_FALSE(locked());
    EXPECT_FALSE(dirty());
    EXPECT_EQ(nullptr, object(orvtest::text(pending)));
    ASSERT_EQ("ok 1", sim.command("up " + addr(ONE)));
    EXPECT_EQ(0, readProxy()) << "reconnected";
    EXPECT_NE(std::string::npos, showLine(ONE, "security").find("change=closed"));
    sim.clearJournal(addr(ONE));
    ASSERT_EQ(0, transaction(1));
    ASSERT_EQ(0, transaction(0));
    auto const sent = sim.journalOf(addr(ONE), 125);
    ASSERT_EQ(3u, sent.size());
    for (auto const& e : sent) EXPECT_EQ(0, e.num("res.status", -1)) << e.line;
}
