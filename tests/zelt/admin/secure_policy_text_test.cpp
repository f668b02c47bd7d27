// Policy member texts both ways, policy set splitting and the numbers and
// WWNs of policy objects, on a session without a switch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "support/oid_text.h"
#include "foundation/sdd.h"
#include "zelt/admin/SecurePolicyText.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/InitializationMgr.h"

namespace {

class PolicyText : public ::testing::Test {
protected:
    void SetUp() override {
        // Already running (an earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
        session = SessionMgr::GetSessionMgr()->CreateNewSession();
        session->SetFabricOIDText("000910000005" "1e000000");
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
    }
    void TearDown() override { OrvAPI_ShutdownOrvaneAPI(); }
    // The member text and count of a list under a policy name ("<null>" for none).
    std::string members(char const* name, std::vector<std::string> const& texts, int* count = nullptr) {
        std::vector<OID_t> l = orvtest::oidList(texts);
        int n = -1;
        char* text = nullptr;
        getSetFromOIDSet(session, &n, name, l.data(), &text);
        if (count != nullptr) *count = n;
        std::string out = text == nullptr ? "<null>" : text;
        std::free(text);
        return out;
    }
    Session* session = nullptr;
};

}  // namespace

TEST_F(PolicyText, MemberListsBecomeTheSwitchMemberText) {
    // An F_Port N-port is left out of a DCC policy, its ";" stays.
    std::string fport = "001a10000000c9000002";
    sdd* nport = session->CreateObject(26, reinterpret_cast<unsigned char const*>("\x10\0\0\0\xc9\0\0\x02"));
    ASSERT_NE(nullptr, nport);
    nport->add("PortType", static_cast<unsigned short>(321));
    struct Case {
        char const* name;
        std::vector<std::string> entries;
        char const* text;
        int count;
    } cases[] = {
        {"FCS_POLICY", {"*", "0002100000051e000001"}, "*;10:00:00:05:1e:00:00:01", 2},
        {"TELNET_POLICY", {"10.1.2.3", "host"}, "10.1.2.3;host", 2},
        {"DCC_POLICY_X",
         {"001a10000000c9000001", fport, "fffa100000051e0000010104", "fffa100000051e0000020404"},
         "10:00:00:00:c9:00:00:01;;10:00:00:05:1e:00:00:01(1-4);10:00:00:05:1e:00:00:02(4)",
         4},
        {"DCC_POLICY_X", {"10:00:00:05:1e:00:00:01(1-8)", "001a100000051e000003(3)"},
         "10:00:00:05:1e:00:00:01(1-8);10:00:00:05:1e:00:00:03(3)", 2},
        {"DCC_POLIC", {"*", "x"}, ";", 2},  // only nine characters of the DCC name: unknown
    };
    for (auto const& c : cases) {
        int count = -1;
        EXPECT_EQ(c.text, members(c.name, c.entries, &count)) << c.name;
        EXPECT_EQ(c.count, count) << c.name;
    }
    int count = -1;
    EXPECT_EQ("<null>", members("FCS_POLICY", {}, &count));
    EXPECT_EQ(0, count);
    // Texts that would split a member or a policy are refused whole.
    for (char const* bad : {"a;b", "a|b", "a\nb"}) {
        EXPECT_EQ("<null>", members("TELNET_POLICY", {"ok", bad}, &count)) << bad;
        EXPECT_EQ(0, count);
    }
    // So are free-text members the switch would read as another member or
    // none: a control byte (a tab, a carriage return, 127) or blanks alone.
    for (char const* name : {"TELNET_POLICY", "RSNMP_POLICY", "OPTIONS_POLICY"})
        for (char const* bad : {"\t", " ", "   ", "10.1.2.3\t", "a\rb", "x\x7f", "\x01"}) {
            EXPECT_EQ("<null>", members(name, {"ok", bad}, &count)) << name << " '" << bad << "'";
            EXPECT_EQ(0, count);
        }
    EXPECT_EQ("a b;10.1.2.3", members("TELNET_POLICY", {"a b", "10.1.2.3"}, &count)) << "inner blanks stay";
    // So are members the switch would read as more or other than the caller
    // named: a WWN with text after it or of other digits, an identifier of
    // another type or not of sixteen hexadecimal digits, "EMPTY", a port
    // group other than "(n)" or "(n-m)" of ordered ports 0 to 255.
    struct Bad {
        char const* name;
        char const* member;
    } bad[] = {{"FCS_POLICY", "10:00:00:05:1e:00:00:01XYZ"},
               {"SCC_POLICY", "10:00:00:05:1e:00:00:0g"},
               {"DCC_POLICY_X", "10:00:00:05:1e:00:00:01(1,2)"},
               {"DCC_POLICY_X", "10:00:00:05:1e:00:00:01(1-8)x"},
               {"DCC_POLICY_X", "10:00:00:05:1e:00:00:01(-8)"},
               {"DCC_POLICY_X", "001a100000051e000003(a)"},
               {"SCC_POLICY", "zz"},
               {"SCC_POLICY", "EMPTY"},
               {"SCC_POLICY", "10:00:00:05:1e:00:00:0"},
               {"SCC_POLICY", "0001100000051e000001"},
               {"SES_POLICY", "0002100000051e000001"},
               {"FCS_POLICY", "0002xx:xx:xx:xx:xx:xx:xx:xx"},
               {"FCS_POLICY", "00021000000"},
               {"DCC_POLICY_X", "001a2000"},
               {"DCC_POLICY_X", "0002100000051e000001"},
               {"DCC_POLICY_X", "EMPTY"},
               {"DCC_POLICY_X", "10:00:00:05:1e:00:00:01(300)"},
               {"DCC_POLICY_X", "10:00:00:05:1e:00:00:01(3-1)"},
               {"DCC_POLICY_X", "0002100000051e000001(1-256)"},
               {"DCC_POLICY_X", "0002100000051e00zz01(1)"},
               {"DCC_POLICY_X", "fffa100000051e0000010401"}};
    for (auto const& b : bad) {
        EXPECT_EQ("<null>", members(b.name, {"*", b.member}, &count)) << b.member;
        EXPECT_EQ(0, count);
    }
}

TEST_F(PolicyText, SwitchMemberTextsBecomeIdentifiers) {
    struct Case {
        char const* member;
        char const* policy;
        char const* ids;
        int groups;
    } cases[] = {
        {"10:00:00:11:22:33:44:55(1,2,3,5)", "DCC_POLICY", "fffa10000011223344550103fffa10000011223344550505", 2},
        {"10:00:00:11:22:33:44:55(7)", "DCC_POLICY_2", "fffa10000011223344550707", 1},
        {"10:00:00:11:22:33:44:55(3,1)", "DCC_POLICY", "fffa10000011223344550303fffa10000011223344550101", 2},
        {"10:00:00:11:22:33:44:55", "DCC_POLICY", "001a1000001122334455", 0},
        {"10:00:00:11:22:33:44:55", "MS_POLICY", "001a1000001122334455", 0},
        {"10:00:00:11:22:33:44:55", "SCC_POLICY", "00021000001122334455", 0},
        {"*", "FCS_POLICY", "*", 0},
        {"10.0.0.1", "API_POLICY", "10.0.0.1", 0},
        {"10:00:00:11:22:33:44:55(300)", "DCC_POLICY", "", 0},  // no group names port 300
        // Port numbers outside 0 to 255 are refused before grouping: they end
        // the run before them and join none (a 20-digit number once overflowed
        // the run's arithmetic).
        {"10:00:00:11:22:33:44:55(99999999999999999999,1)", "DCC_POLICY", "fffa10000011223344550101", 1},
        {"10:00:00:11:22:33:44:55(1,99999999999999999999,2)", "DCC_POLICY",
         "fffa10000011223344550101fffa10000011223344550202", 2},
        {"10:00:00:11:22:33:44:55(254,255,256,257)", "DCC_POLICY", "fffa1000001122334455feff", 1},
        {"10:00:00:11:22:33:44:55(-1,0,1)", "DCC_POLICY", "fffa10000011223344550001", 1},
    };
    for (auto const& c : cases) {
        std::string out;
        int groups = -1;
        OIDFormat(c.member, c.policy, out, &groups);
        EXPECT_EQ(c.ids, out) << c.member;
        EXPECT_EQ(c.groups, groups) << c.member;
    }
}

TEST_F(PolicyText, SplittingCountingAndColonForms) {
    int count = -1;
    char** set = nullptr;
    getPolicyStrSet(&count, "||A;x|||", &set);
    ASSERT_EQ(1, count);
    EXPECT_STREQ("A;x", set[0]);
    EXPECT_STREQ("", set[1]);
    freePolicyStrSet(count, set);
    getPolicyStrSet(&count, "|", &set);
    EXPECT_EQ(0, count);
    EXPECT_EQ(nullptr, set);
    getPolicyStrSet(&count, nullptr, &set);
    EXPECT_EQ(0, count);

    EXPECT_EQ(2, strCount("a,,b", ","));
    EXPECT_EQ(0, strCount("", ","));
    EXPECT_EQ(1, strCount("ab", ","));

    EXPECT_TRUE(isPrettyWWN("*"));
    EXPECT_TRUE(isPrettyWWN("10:00:00:11:22:33:44:55(4)"));
    EXPECT_FALSE(isPrettyWWN("10:00:00:11:22:33:44"));
    EXPECT_FALSE(isPrettyWWN(nullptr));
    char* pretty = nullptr;
    oid_to_prettyWWN(orvtest::oidOf("00021000001122334455"), &pretty);
    EXPECT_STREQ("10:00:00:11:22:33:44:55", pretty);
    std::free(pretty);
}

TEST_F(PolicyText, PolicyNumbersAndWWNs) {
    unsigned char wwn[8];
    EXPECT_EQ(12, getPolicyWWN("SCC_POLICY", 1, 5, &wwn));
    unsigned char scc[8] = {0x0c, 0, 0, 0, 5, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(scc, wwn, 8));
    EXPECT_EQ(0, getPolicyWWN("FCS_POLICY_2", 1, 5, &wwn));
    EXPECT_EQ(0, getPolicyWWN("DCC_POLICY", 7, 5, &wwn));  // no counter of that kind

    resetDccPolicyCounter(1);
    EXPECT_EQ(21, getPolicyWWN("DCC_POLICY_A", 1, 0x1234, &wwn));
    unsigned char dcc[8] = {5, 1, 0, 0, 4, 3, 2, 1};
    EXPECT_EQ(0, std::memcmp(dcc, wwn, 8));
    EXPECT_EQ(22, getPolicyWWN("DCC_POLICY_B", 1, 0, &wwn));
    // The counter of the active set runs on its own.
    resetDccPolicyCounter(0);
    EXPECT_EQ(21, getPolicyWWN("DCC_POLICY_A", 0, 0, &wwn));

    // The 65005th defined number after a reset is past the limit.
    resetDccPolicyCounter(1);
    for (int i = 0; i < 65003; ++i) getPolicyWWN("DCC_POLICY", 1, 0, &wwn);
    EXPECT_EQ(65024, getPolicyWWN("DCC_POLICY", 1, 0, &wwn));
    EXPECT_EQ(0, getPolicyWWN("DCC_POLICY", 1, 0, &wwn));
    resetDccPolicyCounter(1);
}
