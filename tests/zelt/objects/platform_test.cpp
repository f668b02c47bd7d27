// Platform keys and identifiers, and the platform operations' refusals that
// come before any switch is asked (the switch side is in platform_simtest).
#include <gtest/gtest.h>

#include <cstring>

#include "foundation/WWNUtil.h"
#include "foundation/sdd.h"
#include "zelt/objects/Platform.h"

namespace {

TEST(PlatformKey, CounterValueGivesTheMadeUpKeyAndIdentifier) {
    unsigned char key[8];
    LongToWWN(65536, key);
    const unsigned char expected[8] = {6, 3, 5, 5, 6, 0, 0, 0};
    EXPECT_EQ(0, std::memcmp(expected, key, 8));
    EXPECT_EQ("000f0603050506000000", platform::platformOIDText(key));
    LongToWWN(1234567890, key);  // only eight digits are kept
    const unsigned char cut[8] = {0, 9, 8, 7, 6, 5, 4, 3};
    EXPECT_EQ(0, std::memcmp(cut, key, 8));
}

TEST(PlatformOperations, RefuseMissingObjectsAndLevelObjects) {
    sdd bare;  // no level object, so no session to reach a switch through
    bare.add("OID", std::string("000f0603050506000000"));
    int count = 7;
    EXPECT_EQ(-3, platformDiscover(&bare, &count));
    EXPECT_EQ(7, count);
    EXPECT_EQ(-3, platformCreate(&bare, nullptr, nullptr));
    for (sdd* object : {static_cast<sdd*>(nullptr), &bare}) {
        OID_t node[2] = {};
        std::strcpy(node[0].oid, "0004200000e08b2e0009");
        EXPECT_EQ(-3, platformDelete(object));
        EXPECT_EQ(-3, platformAddAttribute(object, 0x40e04, nullptr));
        EXPECT_EQ(-3, platformAddSetMember(object, 0x800b0e02, node));
        EXPECT_EQ(-3, platformRemoveSetMember(object, 0x800b0e02, node));
    }
    Platform_2_3 element(nullptr);
    ObjTypeGeneric* out = reinterpret_cast<ObjTypeGeneric*>(&element);
    OID_t oid = {};
    EXPECT_EQ(-10, element.BuildObject(oid, &out));  // no session holds it
    EXPECT_EQ(nullptr, out);
}

}  // namespace
