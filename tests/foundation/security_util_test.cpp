/*
 * Checks the text signature built from a host name, an eight-byte WWN and a number, and the
 * process-wide security manager with its base64 coding. The signature tests compare whole strings,
 * so separators, hex case and the sign of the number all count. The manager test runs in a fixed
 * order: clear, refuse unsupported kinds, initialize, encode, decode, shut down. It feeds the
 * encoder's output and length into the decoder, which proves the round trip.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <string>

#include "foundation/SecurityMgr.h"
#include "foundation/SecurityUtil.h"

namespace {

const unsigned char kWWN[8] = {0x10, 0x00, 0x00, 0x60, 0x69, 0x80, 0x0a, 0x1c};

TEST(SecurityUtil, SignatureLayout) {
    // The number goes in unsigned but prints as a signed 32-bit value, so 0xffffffff reads -1. A
    // host of 70 characters is cut to 64.
    struct Case {
        std::string host;
        uint32_t number;
        std::string expected;
    } cases[] = {
        {"mgmt01", 3, "mgmt01;10:00:00:60:69:80:0a:1c;3"},
        {"h", 0x80000000u, "h;10:00:00:60:69:80:0a:1c;-2147483648"},  // top bit: negative
        {"h", 0xffffffffu, "h;10:00:00:60:69:80:0a:1c;-1"},
        {std::string(70, 'x'), 1, std::string(64, 'x') + ";10:00:00:60:69:80:0a:1c;1"},
    };
    for (auto const &c : cases) {
        char out[SecurityUtil::INT_SIGNATURE_BUFLEN];
        SecurityUtil::createRPCSecuritySignature(c.host.c_str(), kWWN, c.number, out);
        EXPECT_EQ(c.expected, std::string(out));
    }
}

TEST(SecurityUtil, LongestSignatureFits101Bytes) {
    // The longest text is 64 host characters, 23 of WWN, 11 for -2147483648 and two semicolons:
    // 100. The NUL sits at index 100, so index 101 must keep its filler.
    char out[SecurityUtil::INT_SIGNATURE_BUFLEN + 8];
    std::memset(out, '#', sizeof out);
    SecurityUtil::createRPCSecuritySignature(std::string(64, 'h').c_str(), kWWN, 0x80000000u, out);
    EXPECT_EQ(100u, std::strlen(out));
    EXPECT_EQ('#', out[101]);  // nothing written past the NUL
}

TEST(SecurityUtil, SignatureOfThisHost) {
    char host[256] = {0};
    // Passing one byte less leaves the last zero in place, so a cut name still ends.
    ASSERT_EQ(0, gethostname(host, sizeof host - 1));
    char out[SecurityUtil::INT_SIGNATURE_BUFLEN];
    SecurityUtil::createRPCSecuritySignature(kWWN, 7, out);
    EXPECT_EQ(std::string(host).substr(0, 64) + ";10:00:00:60:69:80:0a:1c;7", std::string(out));
}

TEST(SecurityUtil, MissingArgumentsThrow) {
    char out[SecurityUtil::INT_SIGNATURE_BUFLEN] = "untouched";
    try {
        // With three arguments the null is the WWN; with four, below, it is the host, which gives
        // a different exception and code.
        SecurityUtil::createRPCSecuritySignature(nullptr, 1, out);
        FAIL() << "no exception";
    } catch (APIException const &e) {
        EXPECT_EQ(-10021, e.getCode());
    }
    try {
        SecurityUtil::createRPCSecuritySignature(nullptr, kWWN, 1, out);
        FAIL() << "no exception";
    } catch (SecurityUtilException const &e) {
        EXPECT_EQ(-10200, e.getCode());
        EXPECT_EQ("Unable to get local host address.", e.getMessage());
    }
    // Both failures must come before the first write to the output.
    EXPECT_STREQ("untouched", out);
    SecurityUtilException plain("x");
    EXPECT_EQ(3045, plain.getCode());
}

TEST(SecurityMgr, BasicKindIsBase64) {
    // The instance is shared by the whole process, so the test starts by dropping one that may
    // remain.
    SecurityMgr_Ifc::shutdown();
    EXPECT_EQ(nullptr, SecurityMgr_Ifc::getSecurityMgr());
    EXPECT_EQ(-10021, SecurityMgr_Ifc::initialize(SecurityConstants::INT_DES_SECURITY()));
    EXPECT_EQ(-10021, SecurityMgr_Ifc::initialize(SecurityConstants::INT_KERBEROS_SECURITY()));
    EXPECT_EQ(-10021, SecurityMgr_Ifc::initialize(77));
    EXPECT_EQ(nullptr, SecurityMgr_Ifc::getSecurityMgr());

    ASSERT_EQ(0, SecurityMgr_Ifc::initialize(SecurityConstants::INT_BASIC_SECURITY()));
    SecurityMgr_Ifc *mgr = SecurityMgr_Ifc::getSecurityMgr();
    ASSERT_NE(nullptr, mgr);
    EXPECT_EQ(0, SecurityMgr_Ifc::initialize(SecurityConstants::INT_BASIC_SECURITY()));
    EXPECT_EQ(mgr, SecurityMgr_Ifc::getSecurityMgr());  // the first instance stays

    EXPECT_EQ(13u, mgr->rapiEncryptBufSize(3));
    EXPECT_EQ(12u, mgr->rapiDecryptBufSize(4));
    EXPECT_EQ(0, mgr->rapiEncryptInit(nullptr));
    char const credential[] = "admin;password";  // encoded with its NUL
    unsigned char out[64];
    uint32_t n = 0;
    // Fifteen bytes, NUL included, make five groups of three and so 20 characters without padding.
    // The returned length leaves out the terminator.
    ASSERT_EQ(0, mgr->rapiEncrypt(reinterpret_cast<unsigned char const *>(credential), out,
                                  sizeof credential, &n));
    EXPECT_STREQ("YWRtaW47cGFzc3dvcmQA", reinterpret_cast<char *>(out));
    EXPECT_EQ(20u, n);
    EXPECT_EQ(0, mgr->rapiEncryptFinal(nullptr));
    unsigned char back[64];
    uint32_t m = 0;
    ASSERT_EQ(0, mgr->rapiDecrypt(out, back, n, &m));
    EXPECT_EQ(sizeof credential, m);
    EXPECT_STREQ(credential, reinterpret_cast<char *>(back));
    EXPECT_EQ(-10021, mgr->rapiEncrypt(nullptr, out, 3, &n));

    SecurityMgr_Ifc::shutdown();
    EXPECT_EQ(nullptr, SecurityMgr_Ifc::getSecurityMgr());
    SecurityMgr_Ifc::shutdown();  // a second shutdown does nothing
    EXPECT_STREQ("Basic", SecurityConstants::BASIC_SECPKG_NAME());
}

}  // namespace
