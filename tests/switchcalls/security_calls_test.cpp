// The security and settings calls without a switch: the policy list
// conversion, and the arguments every call refuses before anything is sent.
#include <arpa/inet.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "switchcalls/ConxUtil.h"
#include "switchcalls/HostAddress.h"
#include "switchcalls/SecurityCalls.h"
#include "switchcalls/SettingsCalls.h"

namespace {

// One conversion: the raw bytes, the text expected from them, and the expected return, which is
// the number of policies or -1 when the bytes stop inside one.
struct ParseCase {
    char const* name;
    std::string source;  // bytes, NULs included
    std::string text;
    int policies;
};

class PolicyListConversion : public ::testing::TestWithParam<ParseCase> {};

TEST_P(PolicyListConversion, NamesEndWithSemicolonsAndPoliciesWithBars) {
    ParseCase const& c = GetParam();
    // Each separator is replaced one for one, so 12 source bytes give 12 characters, and one more
    // holds the terminator. The filling of x makes a missing terminator visible.
    std::string target(c.source.size() + 1, 'x');
    EXPECT_EQ(c.policies, secParseSwitchResult(c.source.data(), &target[0], static_cast<int>(c.source.size())));
    EXPECT_STREQ(c.text.c_str(), target.c_str());
}

// A NUL after a name becomes a semicolon and a NUL after the members becomes a bar. "P1", NUL, NUL
// is thus a whole policy without members and counts as 1, while "P1", NUL, "a" ends early: -1,
// with the text so far kept. The explicit lengths are needed because the literals contain NULs.
INSTANTIATE_TEST_SUITE_P(
    Runs, PolicyListConversion,
    ::testing::Values(ParseCase{"TwoPolicies", std::string("P1\0a,b\0P2\0c\0", 12), "P1;a,b|P2;c|", 2},
                      ParseCase{"EndsInsideAPolicy", std::string("P1\0a", 4), "P1;a", -1},
                      ParseCase{"NameAlone", std::string("P1\0", 3), "P1;", -1},
                      ParseCase{"NoMembers", std::string("P1\0\0", 4), "P1;|", 1},
                      ParseCase{"Empty", std::string(), "", 0}),
    [](::testing::TestParamInfo<ParseCase> const& info) { return std::string(info.param.name); });

TEST(PolicyListConversion, RefusesMissingArguments) {
    char target[4];
    // A missing source, a missing target and a negative length give the same -1 as a list that
    // breaks off.
    EXPECT_EQ(-1, secParseSwitchResult(nullptr, target, 1));
    EXPECT_EQ(-1, secParseSwitchResult("a", nullptr, 1));
    EXPECT_EQ(-1, secParseSwitchResult("a", target, -1));
}

TEST(SwitchCallArguments, MissingHandleOrArgumentIsRefusedWithoutSending) {
    unsigned char wwn[8] = {0x10, 0, 0, 5, 0x1e, 0, 0, 1};
    _CONX_DESCRIPTOR noClient;
    std::memset(&noClient, 0, sizeof noClient);  // no RPC client, no client session
    // Not a usable address, only a non-null marker that must be gone after tctGet fails.
    char* text = reinterpret_cast<char*>(1);
    uint32_t word = 0;
    // The account is usable as it stands, so the refusal further down comes from the missing
    // handle.
    SecAccount a = {nullptr, const_cast<char*>("pw")};
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, secGenCSR(nullptr, wwn));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, secGetBanner(&noClient, wwn, &text));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, secSetBanner(&noClient, wwn, "hello"));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, getMpsState(nullptr, &word));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, changeFCSAdminPassword(nullptr, &a, &a));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, setSwitchPasswdNG(&noClient, wwn, "x"));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, tctGet(&noClient, wwn, "supportshow", 0, &text));
    EXPECT_EQ(nullptr, text);  // the output is cleared first
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, setLogLevel(&noClient, wwn, 3, 0));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, setKtEmail(&noClient, wwn, 1, 1, 0));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, setSnmpInfo(&noClient, wwn, 9, 0, 0));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, logGet(&noClient, wwn, 1, 0, 0, 0, 16));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, getFabricStability(&noClient, nullptr));
    void* data = reinterpret_cast<void*>(1);
    int n = 0;
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, getSwitchGIF(&noClient, nullptr, &data, &n, &n, &n));
    EXPECT_EQ(nullptr, data);
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, getHostAddress(&noClient, nullptr));
    EXPECT_EQ(SWC_ERR_BAD_ARGUMENT, rpcEnableArr(nullptr, 0, 1234));
}

// A host with two addresses asks the proxy switch's side; without a client
// session there is none to ask.
uint32_t twoAddresses(int* several) {
    *several = 1;
    // Already in network order for a little-endian host: the bytes in memory are 0a 00 00 01,
    // which is 10.0.0.1.
    return 0x0100000a;
}

// A host name that resolves to a loopback address alone: no switch can call
// that back.
uint32_t loopbackOnly(int* several) {
    *several = 0;
    // 127.0.1.1. It is the only address, so the loopback range alone has to rule it out.
    return htonl(0x7f000101);
}

// One ordinary address is taken as it is.
uint32_t oneAddress(int* several) {
    *several = 0;
    return htonl(0x0a000005);
}

TEST(HostAddress, SeveralOrLoopbackHostAddressesNeedTheProxySwitch) {
    _CONX_DESCRIPTOR noClient;
    std::memset(&noClient, 0, sizeof noClient);
    uint32_t address = 0;
    // The replacement stays in force for later calls until another is set; passing null at the end
    // brings back the real query.
    setHostInfoQuery(&twoAddresses);
    EXPECT_EQ(SWC_ERR_NO_CONNECTION, getHostAddress(&noClient, &address));
    setHostInfoQuery(&loopbackOnly);
    EXPECT_EQ(SWC_ERR_NO_CONNECTION, getHostAddress(&noClient, &address));
    setHostInfoQuery(&oneAddress);
    EXPECT_EQ(0, getHostAddress(&noClient, &address));
    EXPECT_EQ(htonl(0x0a000005), address);
    setHostInfoQuery(nullptr);
    int several = -1;
    uint32_t own = getHostInfo(&several);
    EXPECT_TRUE(several == 0 || several == 1);
    // The real host's answer depends on the machine, so the last checks run only for one known
    // address outside 127.x.x.x, whose top byte is read after conversion to host order.
    if (own != 0 && several == 0 && (ntohl(own) >> 24) != 127) {
        EXPECT_EQ(0, getHostAddress(&noClient, &address));
        EXPECT_EQ(own, address);
    }
}

}  // namespace
