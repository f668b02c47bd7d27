// The security policy manager against the simulated switch: the security
// transaction (start, change, commit, activate, end), policies created with
// their members, the capabilities, policy-set and policy records, the
// primary configuration server, the database status, password changes and
// the security statistics of a switch.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/oid_text.h"
#include "foundation/CertMgr.h"
#include "support/sim_certificates.h"
#include "support/sim_session_test.h"
#include "support/temp_files.h"
#include "zelt/admin/SecureSAN.h"
#include "zelt/objects/Fabric.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/SecureManager.h"
#include "zelt/objects/SwitchChildren.h"

namespace {

// Runs the security policy manager against a simulated fabric of two switches and checks return
// codes, the requests the proxy received and the records built afterwards. The fixture opens the
// session on the first switch and fetches the shared manager, which answers for each session
// whether its transaction is locked, dirty or committed. A start takes the lock, creating or
// changing a policy makes the transaction dirty, a commit makes it clean again, and an end gives
// the lock back. Tests clear the proxy's journal at chosen points, so a request count covers what
// came after the last clear.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:5e:00
user admin password 4
switch .1 10:00:00:05:1e:00:5e:01
switch .2 10:00:00:05:1e:00:5e:02
)";
const char kProxyWWN[] = "10:00:00:05:1e:00:5e:01";
const char kOtherWWN[] = "10:00:00:05:1e:00:5e:02";
const char kProxyOID[] = "0002100000051e005e01";
// The capabilities object and the two policy sets are named after the fabric's WWN, which ends in
// 00, and not after a switch.
const char kCapsOID[] = "0020100000051e005e00";
const char kActiveSetOID[] = "0021100000051e005e00";
const char kDefinedSetOID[] = "0030100000051e005e00";

// A null list and a list whose first entry is empty both give an empty vector.
std::vector<std::string> texts(OID_t const* l) {
    std::vector<std::string> out;
    for (; l != nullptr && l->oid[0] != '\0'; ++l) out.push_back(l->oid);
    return out;
}

// Gives each test an open session, its fabric object and the manager. The manager outlives the
// test, so expectations about flags concern the session opened here.
class SecureManagerSim : public orvtest::SimSessionTest {
protected:
    void SetUp() override {
        // A fatal failure inside a helper just returns from that helper. The wrapper makes it end
        // the set-up as well.
        ASSERT_NO_FATAL_FAILURE(loadText(kScenario));
        ASSERT_NE(nullptr, session = open(0, &fabric));
        fabric->add("FabricCounter", static_cast<uint32_t>(5));
        bindLevelObject(fabric, new Fabric_2_0(session));
        // The pause between stability tests is shared by later tests, so TearDown sets 5000 again.
        // With that value the database that never settles would hold up its test for many seconds.
        SecureManager::setStabilityPauseMs(1);
        mgr = SecureManager::instance();
    }
    void TearDown() override {
        SecureManager::setStabilityPauseMs(5000);
        CertMgr::setROOTCERT("");
        // TearDown also runs after a failed test, so the certificate files listed in files are
        // removed in that case too.
        for (auto const& f : files) std::remove(f.c_str());
        SimSessionTest::TearDown();
    }
    // Secure mode with the proxy as the primary configuration server, and the
    // capabilities object with its sets.
    void secure(char const* primary = kProxyWWN) {
        // Secure mode has to be on before the capabilities object is made, because on a fabric
        // without it the object gets no sets. The journal is cleared last, so that counts start
        // after this preparation.
        ASSERT_EQ("ok 1", sim.command("secure-mode " + addr(0) + " 1"));
        ASSERT_EQ("ok 1", sim.command(std::string("sec-primary ") + addr(0) + " " + primary));
        ASSERT_EQ(0, mgr->createSCapsObejct(session, fabric));
        sim.clearJournal(addr(0));
    }
    // The value goes in by address as a short. The password tags take text through the same
    // parameter, so the tag decides how the pointer is read.
    int set(unsigned long tag, short value) { return mgr->addAttribute(session, tag, &value); }
    int start() { return set(SecureManager::TAG_TRANSACTION_ACTIVE, 1); }
    int create(char const* name, std::vector<std::string> const& members, OID_t* out) {
        // The template points into this list, so it must live until the call returns. A policy
        // without members gets a null pointer and not an empty list.
        std::vector<OID_t> l = orvtest::oidList(members);
        ObjTypeSecurityPolicy t;
        std::memset(&t, 0, sizeof t);
        t.objType = 49;
        t.PolicyName = const_cast<char*>(name);
        t.PolicyMemberSet = members.empty() ? nullptr : l.data();
        return mgr->createSecurityObject(fabric, session->GetConxHandle(), reinterpret_cast<ObjTypeGeneric*>(&t), out);
    }
    // The security-server requests of the proxy since the last clear.
    std::vector<fsim::JournalEntry> requests() { return sim.journalOf(addr(0), 125); }
    size_t count(long long code) {
        size_t n = 0;
        for (auto const& e : requests()) n += e.num("arg.code") == code ? 1 : 0;
        return n;
    }
    // Builds a record through the level object of an object already in the session. R must be the
    // record type that belongs to the identifier, since the cast does not check it. A missing
    // object or level object gives null; otherwise the caller frees the record with orvFreeObject.
    template <class R>
    R* build(char const* text) {
        sdd* object = session->FindObject(text);
        EXPECT_NE(nullptr, object);
        if (object == nullptr || object->getVerObj() == nullptr) return nullptr;
        ObjTypeGeneric* g = nullptr;
        int rc = object->getVerObj()->BuildObject(orvtest::oidOf(text, 1), &g);
        EXPECT_EQ(0, rc) << text;
        return reinterpret_cast<R*>(g);
    }
    // True when all three flags match, so a failed check does not tell which one differed.
    bool flags(bool locked, bool dirty, bool committed) {
        return mgr->isTransactionLocked(session) == locked && mgr->isTransactionDirty(session) == dirty &&
               mgr->isTransactionCommitted(session) == committed;
    }

    Session* session = nullptr;
    sdd* fabric = nullptr;
    SecureManager* mgr = nullptr;
    std::vector<std::string> files;
};

}  // namespace

TEST_F(SecureManagerSim, TransactionCreatesChangesAndActivatesPolicies) {
    ASSERT_NO_FATAL_FAILURE(secure());
    OID_t made;
    EXPECT_EQ(-40, create("SCC_POLICY", {}, &made));  // no transaction
    ASSERT_EQ(0, start());
    ASSERT_EQ(0, start());  // the second start asks nothing
    EXPECT_EQ(1u, count(0x101));

    ASSERT_EQ(0, create("SCC_POLICY", {}, &made));
    EXPECT_STREQ("00310c00000005000000", made.oid);
    // A policy without members is not sent with a blank text: EMPTY stands in their place.
    EXPECT_EQ("EMPTY", requests().back().get("policy.members"));
    EXPECT_TRUE(flags(true, true, false));
    OID_t dcc;
    // The 24-digit member is made of fffa, the switch WWN and two digits each for the first and
    // last port, so the ending 0104 becomes (1-4). Members are joined with semicolons, which is
    // why a member that contains one is refused below.
    ASSERT_EQ(0, create("DCC_POLICY_A", {"fffa100000051e005e020104", "10:00:00:00:c9:00:00:01"}, &dcc));
    EXPECT_EQ("10:00:00:05:1e:00:5e:02(1-4);10:00:00:00:c9:00:00:01", requests().back().get("policy.members"));
    EXPECT_EQ(-3, create("SOME_POLICY", {}, &made));
    // The name has the accepted prefix and is 48 characters long, so the refusal concerns its
    // length.
    EXPECT_EQ(-3, create(std::string(48, 'D').replace(0, 10, "DCC_POLICY").c_str(), {}, &made));
    EXPECT_EQ(-3, create("TELNET_POLICY", {"a;b"}, &made));  // would split the member
    size_t const sent = requests().size();
    // The first member is good each time: one bad member refuses the whole policy before a request
    // goes out.
    for (char const* bad : {"\t", " ", "host\t"})  // another member, or none
        EXPECT_EQ(-3, create("TELNET_POLICY", {"10.1.2.3", bad}, &made)) << "'" << bad << "'";
    EXPECT_EQ(sent, requests().size()) << "nothing sent";

    sdd* scc = session->FindObject("00310c00000005000000");
    ASSERT_NE(nullptr, scc);
    std::vector<OID_t> none = orvtest::oidList({});
    EXPECT_EQ(-3, mgr->addSecurityMembers(session, scc, none.data()));
    // One member is a switch identifier and the other a plain WWN. Both reach the switch as WWN
    // text.
    std::vector<OID_t> sw = orvtest::oidList({kProxyOID, kOtherWWN});
    ASSERT_EQ(0, mgr->addSecurityMembers(session, scc, sw.data()));
    EXPECT_EQ(std::string(kProxyWWN) + ";" + kOtherWWN, requests().back().get("policy.members"));
    std::vector<OID_t> other = orvtest::oidList({kOtherWWN});
    // This leaves the proxy as the one member, which the policy record further down confirms.
    ASSERT_EQ(0, mgr->removeSecurityMembers(session, scc, other.data()));

    EXPECT_EQ(-3, set(SecureManager::TAG_COMMIT_TRANSACTION, 0));
    ASSERT_EQ(0, set(SecureManager::TAG_COMMIT_TRANSACTION, 1));
    // A commit clears the dirty flag but keeps the lock: the transaction stays open until it is
    // ended.
    EXPECT_TRUE(flags(true, false, true));
    ASSERT_EQ(0, mgr->addAttribute(session, SecureManager::TAG_ACTIVATE_POLICY_SET, nullptr));
    EXPECT_EQ(1u, count(0x116));  // stable at once: the proxy is the primary

    // The defined set numbers its DCC policy 21 on every build.
    for (int round = 0; round < 2; ++round) {
        auto* defined = build<ObjTypeSecurityPolicySet>(kDefinedSetOID);
        ASSERT_NE(nullptr, defined);
        EXPECT_EQ(48, defined->objType);
        EXPECT_EQ(0, defined->ActivatePolicySet);
        EXPECT_STREQ(kCapsOID, defined->Owner.oid);
        // Policies of the defined set start with 0031 and those of the active set with 0022. The
        // sixteen digits behind that are the same in both sets.
        EXPECT_EQ((std::vector<std::string>{"00310c00000005000000", "00310501000005000000"}),
                  texts(defined->PolicySetOIDSet));
        orvFreeObject(defined);
    }
    auto* active = build<ObjTypeSecurityPolicySet>(kActiveSetOID);
    ASSERT_NE(nullptr, active);
    EXPECT_EQ(1, active->ActivatePolicySet);
    // "PRIMARY" names no policy: left out.
    EXPECT_EQ((std::vector<std::string>{"00220c00000005000000", "00220501000005000000"}), texts(active->PolicySetOIDSet));
    orvFreeObject(active);

    auto* sccRecord = build<ObjTypeSecurityPolicy>("00220c00000005000000");
    ASSERT_NE(nullptr, sccRecord);
    EXPECT_STREQ("SCC_POLICY", sccRecord->PolicyName);
    EXPECT_STREQ(kActiveSetOID, sccRecord->Owner.oid);
    EXPECT_EQ((std::vector<std::string>{kProxyOID}), texts(sccRecord->PolicyMemberSet));
    orvFreeObject(sccRecord);
    auto* dccRecord = build<ObjTypeSecurityPolicy>("00220501000005000000");
    ASSERT_NE(nullptr, dccRecord);
    // What went out as text comes back as identifiers: the range (1-4) as the ending 0104, and the
    // WWN that belongs to no switch here under the prefix 001a.
    EXPECT_EQ((std::vector<std::string>{"fffa100000051e005e020104", "001a10000000c9000001"}),
              texts(dccRecord->PolicyMemberSet));
    orvFreeObject(dccRecord);

    auto* caps = build<ObjTypeSecurityCapabilities>(kCapsOID);
    ASSERT_NE(nullptr, caps);
    EXPECT_EQ(1, caps->SecureModeEnabled);
    EXPECT_STREQ(kActiveSetOID, caps->ActivePolicySet.oid);
    EXPECT_STREQ(kDefinedSetOID, caps->DefinedPolicySet.oid);
    EXPECT_STREQ(kProxyOID, caps->PrimaryFCS.oid);
    // Neither the commit nor the activation ended the transaction, so it still shows as active.
    EXPECT_EQ(1, caps->SecurityTransactionActive);
    EXPECT_EQ(1, caps->CommitSecurityTransaction);
    EXPECT_STREQ("stamp 2", caps->PolicyVersionStamp);
    EXPECT_EQ(0, caps->SecDBStatus);
    EXPECT_EQ(nullptr, caps->FCSAdminPassword);
    orvFreeObject(caps);

    // Another party owns the transaction on the switch: the end still clears
    // the session's flags.
    ASSERT_EQ("ok 1", sim.command("sec-owner " + addr(0) + " other"));
    sim.clearJournal(addr(0));
    EXPECT_EQ(0, set(SecureManager::TAG_TRANSACTION_ACTIVE, 0));
    EXPECT_EQ(1u, count(0x105));
    // Ending drops the lock and leaves the committed flag standing. A second end then finds no
    // transaction and gives -40.
    EXPECT_TRUE(flags(false, false, true));
    EXPECT_EQ(-40, set(SecureManager::TAG_TRANSACTION_ACTIVE, 0));
    EXPECT_EQ(-3, set(SecureManager::TAG_TRANSACTION_ACTIVE, 2));
}

TEST_F(SecureManagerSim, DatabaseStatusAndAFabricThatNeverSettles) {
    ASSERT_NO_FATAL_FAILURE(secure());
    struct Case {
        char const* status;
        int field;
    } cases[] = {{"-2", 65534}, {"1", 1}, {"3", 0}};
    for (auto const& c : cases) {
        ASSERT_EQ("ok 1", sim.command(std::string("sec-db-status ") + addr(0) + " " + c.status));
        auto* caps = build<ObjTypeSecurityCapabilities>(kCapsOID);
        ASSERT_NE(nullptr, caps);
        // Status -2 is held in 16 unsigned bits, and 65536 - 2 gives 65534. Status 1 comes through
        // unchanged, while 3 is reported as 0.
        EXPECT_EQ(c.field, caps->SecDBStatus) << c.status;
        orvFreeObject(caps);
    }
    // A busy database never settles: six tests, then 0 all the same.
    ASSERT_EQ("ok 1", sim.command("sec-db-status " + addr(0) + " 1"));
    sim.clearJournal(addr(0));
    EXPECT_EQ(0, mgr->addAttribute(session, SecureManager::TAG_ACTIVATE_POLICY_SET, nullptr));
    EXPECT_EQ(6u, count(0x116));
    // This test neither started nor committed a transaction, so the committed flag is left by the
    // activation.
    EXPECT_TRUE(flags(false, false, true));
}

TEST_F(SecureManagerSim, AnotherPrimaryServerClearsTheTransaction) {
    ASSERT_NO_FATAL_FAILURE(secure(kOtherWWN));
    // The start succeeds although another switch is the primary. The flags are dropped when the
    // capabilities record is built and the primary turns out not to be the proxy.
    ASSERT_EQ(0, start());
    auto* caps = build<ObjTypeSecurityCapabilities>(kCapsOID);
    ASSERT_NE(nullptr, caps);
    EXPECT_EQ(0, caps->SecurityTransactionActive);
    EXPECT_STREQ("", caps->PrimaryFCS.oid);
    EXPECT_TRUE(flags(false, false, false));
    orvFreeObject(caps);
    // The session's own switch is not the primary here, and the fabric then does not count as
    // stable. In the first test the proxy was the primary and one request was enough.
    EXPECT_FALSE(mgr->isFabricStable(session));
}

TEST_F(SecureManagerSim, AFabricNotInSecureModeShowsNoSets) {
    // Called without secure(), so secure mode is still off when the object is made.
    ASSERT_EQ(0, mgr->createSCapsObejct(session, fabric));
    sdd* capsObject = session->FindObject(kCapsOID);
    ASSERT_NE(nullptr, capsObject);
    EXPECT_EQ(0, capsObject->setSize("setDefinedPolicySet"));
    auto* caps = build<ObjTypeSecurityCapabilities>(kCapsOID);
    ASSERT_NE(nullptr, caps);
    EXPECT_EQ(0, caps->SecureModeEnabled);
    EXPECT_STREQ("None", caps->PolicyVersionStamp);
    EXPECT_STREQ("", caps->ActivePolicySet.oid);
    EXPECT_STREQ(session->GetFabricOIDText().c_str(), caps->Owner.oid);
    orvFreeObject(caps);
    EXPECT_EQ(-13, mgr->getSecureCapabilities(session, orvtest::oidOf("0020ffffffffffffffff"), &caps));
    EXPECT_EQ(-222, mgr->getSecureCapabilities(nullptr, orvtest::oidOf(kCapsOID), &caps));
}

TEST_F(SecureManagerSim, PasswordChangesNeverShowThePasswords) {
    // The switch's certificate and the matching root on the client side are put in place before
    // the first password change.
    ASSERT_EQ("ok 1", orvtest::giveCertificate(sim, addr(0), orvtest::trustedCA(), files));
    CertMgr::setROOTCERT(orvtest::trustedCA().certificate().derBase64());
    orvtest::TempFile trace("secure-trace");
    OrvAPI_TraceID id;
    std::memset(&id, 0, sizeof id);
    id.pcTraceID = const_cast<char*>("Vstl_All");
    // Tracing runs during the change and is stopped before the file is read, so that the search
    // below sees what the change wrote.
    ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(trace.path().c_str())));
    sim.clearJournal(addr(0));

    char value[] = "Old-Secret1:New-Secret2";
    // The text is split at the colon into the old and the new password, which arrive at the switch
    // as two separate fields.
    ASSERT_EQ(0, mgr->addAttribute(session, SecureManager::TAG_FCS_ADMIN_PASSWORD, value));
    EXPECT_EQ("Old-Secret1", requests().back().get("first"));
    EXPECT_EQ("New-Secret2", requests().back().get("second"));
    for (auto const& e : requests()) EXPECT_EQ(std::string::npos, e.line.find("Old-Secret1\" sealed")) << e.line;
    OrvAPI_StopTracing(&id);
    std::ifstream in(trace.path());
    std::stringstream all;
    all << in.rdbuf();
    // Both passwords contain this word, so one search covers either of them appearing in the
    // trace.
    EXPECT_EQ(std::string::npos, all.str().find("Secret")) << all.str();

    sim.clearJournal(addr(0));
    char noColon[] = "OnlyOne";
    EXPECT_EQ(-3, mgr->addAttribute(session, SecureManager::TAG_NON_FCS_ADMIN_PASSWORD, noColon));
    // 2 + 238 makes 240 characters. The colon is in place, so the refusal concerns the length.
    std::string tooLong = "a:" + std::string(238, 'b');  // 240 characters
    EXPECT_EQ(-3, mgr->addAttribute(session, SecureManager::TAG_NON_FCS_ADMIN_PASSWORD, &tooLong[0]));
    EXPECT_EQ(-3, mgr->addAttribute(session, SecureManager::TAG_FCS_ADMIN_PASSWORD, nullptr));
    EXPECT_EQ(-3, mgr->addAttribute(session, 0x12345, value));
    // The bad values and the unknown tag are refused before a request goes out.
    EXPECT_TRUE(requests().empty());
}

TEST_F(SecureManagerSim, SecurityStatisticsOfBothLevels) {
    std::string text = "0032100000051e005e01";
    // Type 50 is 0x32, hence the prefix 0032 of the identifier. The WWN contains zero bytes, so it
    // is passed as eight raw bytes and could not be measured as a C string.
    sdd* stats = session->CreateObject(50, reinterpret_cast<unsigned char const*>("\x10\0\0\x05\x1e\0\x5e\x01"));
    ASSERT_NE(nullptr, stats);
    stats->addSet("setParent", kProxyOID);
    // Both rounds use the same object: the second binding takes the place of the first, and the
    // flags 0 or 7 tell which class built the record.
    for (int form = 0; form < 2; ++form) {
        if (form == 0)
            bindLevelObject(stats, new SecurityStats(session));
        else
            bindLevelObject(stats, new SecurityStats_3_0(session));
        auto* r = build<ObjTypeSecurityStats>(text.c_str());
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(50, r->objType);
        EXPECT_STREQ(kProxyOID, r->Switch.oid);
        EXPECT_EQ(form == 0 ? 0u : 7u, r->ExtendedCounterFlags);
        orvFreeObject(r);
    }
}

TEST_F(SecureManagerSim, CallerMembersNeverChangeThePolicyText) {
    ASSERT_NO_FATAL_FAILURE(secure());
    ASSERT_EQ(0, start());
    OID_t telnet, dcc;
    ASSERT_EQ(0, create("TELNET_POLICY", {}, &telnet));
    sdd* object = session->FindObject(telnet.oid);
    ASSERT_NE(nullptr, object);
    sim.clearJournal(addr(0));
    std::vector<OID_t> one = orvtest::oidList({"10.1.1.1"});
    ASSERT_EQ(0, mgr->addSecurityMembers(session, object, one.data()));
    // The policy was created without members. The word EMPTY must not stay in the text beside the
    // first real member.
    EXPECT_EQ("10.1.1.1", requests().back().get("policy.members"));
    sim.clearJournal(addr(0));
    std::vector<OID_t> two = orvtest::oidList({"10.1.1.1;0.0.0.0"});
    EXPECT_EQ(-3, mgr->addSecurityMembers(session, object, two.data()));
    // The text starts with a well-formed port group, so a check of its beginning alone would let
    // the rest through.
    EXPECT_EQ(-3, create("DCC_POLICY_C", {"10:00:00:05:1e:00:5e:02(1)junk"}, &dcc));
    EXPECT_TRUE(requests().empty()) << "nothing is sent for a refused member";

    // A port group member the switch lists as "(1,2,3,5)" makes two group
    // identifiers, and every member of the policy reaches its record.
    ASSERT_EQ(0, create("DCC_POLICY_B", {"10:00:00:05:1e:00:5e:02(1-3)", "10:00:00:05:1e:00:5e:02(5)",
                                          "10:00:00:00:c9:00:00:01"},
                        &dcc));
    ASSERT_EQ(0, set(SecureManager::TAG_COMMIT_TRANSACTION, 1));
    auto* record = build<ObjTypeSecurityPolicy>(dcc.oid);
    ASSERT_NE(nullptr, record);
    // A group identifier has room for one first and one last port, so 1, 2, 3 and 5 need two: 0103
    // for the run and 0505 for the single port.
    EXPECT_EQ((std::vector<std::string>{"fffa100000051e005e020103", "fffa100000051e005e020505",
                                        "001a10000000c9000001"}),
              texts(record->PolicyMemberSet));
    orvFreeObject(record);
}
