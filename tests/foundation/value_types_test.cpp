/*
 * Checks ordering, equality, hashing, copying and length limits of small value types used as keys
 * and version labels. Protocol descriptors order by signed number pairs and addresses by plain
 * text, while firmware versions order field by field as numbers. Many comparisons are made in both
 * directions, so an ordering that contradicts itself fails. The fabric version record is the one
 * type here whose setters are tested, one of them conditional.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "foundation/FabricVersionInfo.h"
#include "foundation/FirmwareVersion.h"
#include "foundation/IPAddress.h"
#include "foundation/ProtocolDescriptor.h"
#include "foundation/VestrelHashUtil.h"

namespace {

TEST(ProtocolDescriptor, ConstantsHashAndOrder) {
    ProtocolDescriptor rpc(ProtocolDescriptor::INT_FAMILY_RPC(), ProtocolDescriptor::INT_TYPE_RPC());
    ProtocolDescriptor http = ProtocolDescriptor::createProtocolDescriptor(
        ProtocolDescriptor::INT_FAMILY_HTTP(), ProtocolDescriptor::INT_TYPE_HTTP());
    EXPECT_EQ(1, rpc.getFamily());
    EXPECT_EQ(100, rpc.getType());
    EXPECT_EQ(2000, rpc.hashCode());
    EXPECT_EQ(3010, http.hashCode());
    EXPECT_EQ(106, ProtocolDescriptor::INT_TYPE_RPC_SECURE());
    EXPECT_EQ(105, ProtocolDescriptor::INT_TYPE_SNMP_V3());

    // The two fields disagree on purpose: family 1 is below 2, but type 106 is above 100.
    // Comparing the type first, or the sums 107 and 102, would reverse the result.
    ProtocolDescriptor secure(1, 106), httpRpc(2, 100);
    EXPECT_TRUE(secure < httpRpc);  // family first
    EXPECT_FALSE(httpRpc < secure);
    EXPECT_TRUE(httpRpc > secure);

    ProtocolDescriptor same(1, 100);
    EXPECT_TRUE(rpc == same);
    EXPECT_TRUE(rpc.equals(rpc));
    EXPECT_FALSE(rpc > same);
    EXPECT_TRUE(rpc >= same);
    EXPECT_TRUE(rpc <= same);
    EXPECT_FALSE(rpc < same);
    EXPECT_FALSE(rpc == http);

    // Compared as unsigned, -1 would become the largest family and sort last.
    ProtocolDescriptor negative(-1, 5);  // signed comparison
    EXPECT_TRUE(negative < rpc);
}

TEST(IPAddress, TextOrderCopiesAndHash) {
    IPAddress two("10.0.0.2"), ten("10.0.0.10");
    EXPECT_FALSE(two < ten);  // text order, not numeric
    EXPECT_TRUE(two > ten);
    EXPECT_TRUE(ten <= two);

    EXPECT_FALSE(two < two);
    EXPECT_TRUE(two <= two);
    EXPECT_TRUE(two == two);
    EXPECT_FALSE(two > two);
    EXPECT_TRUE(two >= two);

    IPAddress copy(two);
    EXPECT_TRUE(copy == two);
    // Self-assignment must keep the text; releasing the old storage before copying would lose it.
    copy = copy;
    EXPECT_STREQ("10.0.0.2", copy.c_str());
    copy = ten;
    EXPECT_STREQ("10.0.0.10", copy.c_str());
    // Reassigning the copy must not reach the object it was copied from.
    EXPECT_STREQ("10.0.0.2", two.c_str());

    EXPECT_EQ(8u, two.length());
    EXPECT_EQ(VestrelHashUtil::hashNChars("10.0.0.2", 8), two.hashCode());
    // The caller owns this block and must release it with the array form of delete.
    char *block = two.getDataArrayCopy();
    EXPECT_STREQ("10.0.0.2", block);
    delete[] block;
    // Nine bytes hold eight characters and the NUL. The filler makes sure the terminator comes
    // from the copy itself.
    char out[9];
    std::memset(out, 'x', sizeof out);
    two.copyDataArray(out);
    EXPECT_STREQ("10.0.0.2", out);

    // A null pointer is accepted and acts as the empty text, which sorts below any address with
    // characters.
    IPAddress none(nullptr);
    EXPECT_EQ(0u, none.length());
    EXPECT_STREQ("", none.c_str());
    EXPECT_TRUE(none < two);
}

TEST(FirmwareVersion, OrdersFieldsAsNumbers) {
    struct Case {
        char const *low;
        char const *high;
    } cases[] = {
        {"v3.1.0", "v4.0.0"},
        {"v9.0", "v10.0"},
        {"v3.9", "v3.10"},
        {"v3.1", "v3.1.0"},        // a further field is above none
        {"v3.0.2b", "v3.0.2c"},    // letters compare as characters
        {"v3.0.9", "v3.0.10a"},
        {"v3.09", "v3.10"},        // leading zeros do not lengthen a number
        {"2.6.1", "v3.0.0"},       // a text without its letter compares by its numbers
        {"v99.0", "/fabos/v1.0"},  // a path-like text is above any version
        {"", "v1.0"},
    };
    // Each pair is tried both ways round. For v9.0 and v10.0 the numbers give 9 below 10, where a
    // character comparison would put '9' above '1'.
    for (auto const &c : cases) {
        FirmwareVersion low(c.low), high(c.high);
        EXPECT_LT(low.compareVersion(high), 0) << c.low << " < " << c.high;
        EXPECT_GT(high.compareVersion(low), 0) << c.high << " > " << c.low;
    }
    // A zero result does not mean identical text: v3.01 equals v3.1 by number, and the leading
    // letter of v4.0 and a4.0 does not count.
    struct Same {
        char const *a;
        char const *b;
    } same[] = {{"v3.1.0", "v3.1.0"}, {"v3.01", "v3.1"}, {"v4.0", "a4.0"}, {"/x", "/x"}};
    for (auto const &c : same) {
        FirmwareVersion a(c.a), b(c.b);
        EXPECT_EQ(0, a.compareVersion(b)) << c.a << " == " << c.b;
    }
}

TEST(FirmwareVersion, CompatibilityByMajorAndMinorField) {
    // Both fields must match whole, so v3.10 does not pass for 3.1, while a third field is
    // ignored. A leading v or V may be absent, but another letter is refused, and v3 has no minor
    // field to match even 0.
    struct Case {
        char const *text;
        unsigned major, minor;
        bool compatible;
    } cases[] = {
        {"v3.1.0", 3, 1, true},  {"3.1.2", 3, 1, true},   {"V3.1", 3, 1, true},
        {"v3.10", 3, 1, false},  {"v3.1", 3, 10, false},  {"v10.2", 10, 5, false},
        {"v10.2.1", 10, 2, true}, {"unknown", 3, 1, false}, {"v3", 3, 0, false},
        {"a3.1.0", 3, 1, false},
    };
    for (auto const &c : cases) {
        FirmwareVersion v(c.text);
        EXPECT_EQ(c.compatible, v.isCompatible(c.major, c.minor)) << c.text;
    }
}

TEST(FirmwareVersion, KeepsAtMost32Characters) {
    std::string forty(40, 'x');
    forty[0] = 'v';
    FirmwareVersion v(forty.c_str());
    EXPECT_EQ(forty.substr(0, 32), v.toString());
    FirmwareVersion copy(v);
    EXPECT_TRUE(copy.equals(v));
    copy = copy;
    EXPECT_EQ(forty.substr(0, 32), copy.toString());
    char *block = v.getDataArrayCopy();
    // Just the 32 kept characters are compared, so this says nothing about what follows them.
    EXPECT_EQ(0, std::memcmp(block, forty.data(), 32));
    delete[] block;

    // Texts differing only after character 32 are equal.
    std::string other = forty;
    // Index 35 lies beyond the last kept index, 31, so the change is cut off before any
    // comparison.
    other[35] = 'y';
    EXPECT_TRUE(FirmwareVersion(other.c_str()).equals(v));
    EXPECT_EQ(0, FirmwareVersion(other.c_str()).compareVersion(v));
}

TEST(FirmwareVersion, UnknownVersion) {
    EXPECT_FALSE(FirmwareVersion::VER_UNKNOWN().unknownVer());
    EXPECT_EQ("unknown", FirmwareVersion::VER_UNKNOWN().toString());
    EXPECT_TRUE(FirmwareVersion("v4.1.0").unknownVer());
    EXPECT_TRUE(FirmwareVersion("unknownx").unknownVer());
    // A null text becomes an empty version, not the unknown one.
    EXPECT_EQ("", FirmwareVersion(nullptr).toString());
}

TEST(FabricVersionInfo, LowersOnlyDownwards) {
    FabricVersionInfo info;
    EXPECT_EQ(22600, info.getProxyVersion());
    EXPECT_EQ(22600, info.getFabricVersion());
    // The conditional setter stores a value only when it is below the current one: 30000 is
    // ignored against 22600, 12200 is taken, and 12300 is then ignored.
    info.setFabricVersionIfLow(30000);
    EXPECT_EQ(22600, info.getFabricVersion());
    info.setFabricVersionIfLow(12200);
    EXPECT_EQ(12200, info.getFabricVersion());
    info.setFabricVersionIfLow(12300);
    EXPECT_EQ(12200, info.getFabricVersion());
    // The plain setter has no such limit and can raise the value again; the proxy version is kept
    // separately.
    info.setFabricVersion(30000);
    info.setProxyVersion(12300);
    EXPECT_EQ(30000, info.getFabricVersion());
    EXPECT_EQ(12300, info.getProxyVersion());
}

}  // namespace
