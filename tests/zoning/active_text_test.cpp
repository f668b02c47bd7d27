// The active zone database text read into its parts, and its checksum.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zoning/ActiveZoneDbText.h"
#include "zoning/ZIRE_ZoningAccess_2_3_Impl.h"

namespace {

using T = EnumZoningObjectType;
using Strings = std::vector<std::string>;

TEST(ActiveZoneDbText, ReadsTheZoneSetAndEveryZoneWithItsKind) {
    ActiveZoneDbText t(
        "cfg|qloop q1:m1;m2;|fazone f1:H{10:00:00:00:c9:00:00:01};|zone z1:1,2;10:00:00:00:c9:00:00:02;");
    ASSERT_TRUE(t.hasFirstField());
    EXPECT_FALSE(t.notPrimary());
    EXPECT_STREQ("cfg", t.zoneSetName());
    ASSERT_EQ(3u, t.zones().size());
    EXPECT_EQ(T::ZoneQl, t.zones()[0].type);
    EXPECT_EQ((Strings{"m1", "m2"}), t.zones()[0].members.strings());
    EXPECT_EQ(T::ZoneFa, t.zones()[1].type);
    EXPECT_EQ((Strings{"H{10:00:00:00:c9:00:00:01}"}), t.zones()[1].members.strings());
    EXPECT_EQ(T::ZoneStd, t.zones()[2].type);
    EXPECT_EQ((Strings{"1,2", "10:00:00:00:c9:00:00:02"}), t.zones()[2].members.strings());
}

TEST(ActiveZoneDbText, MalformedAndLongEntriesAreReadWithinThemselves) {
    std::string longName(300, 'n'), longMember(500, 'm');
    struct Case {
        std::string text;
        std::string name;  // of the only zone; empty: no zone
        Strings members;
        T type;
    } cases[] = {
        {"c|zone " + longName + ":" + longMember + ";", longName, {longMember}, T::ZoneStd},
        {"c|zone z1:a;b", "z1", {"a", "b"}, T::ZoneStd},    // last member without its ";"
        {"c|zone z1:a;;b;", "z1", {"a", "b"}, T::ZoneStd},  // an empty member
        {"c|z1:a;", "z1", {"a"}, T::ZoneStd},               // no kind word
        {"c|qloop q1", "q1", {}, T::ZoneQl},                // no colon: no members
        {"c|qloop  q1:a;", "q1", {"a"}, T::ZoneQl},         // two blanks
        {"c|odd z1:a;", "z1", {"a"}, T::ZoneStd},           // any other word: standard
        {"c|zone :a;", "", {}, T::ZoneStd},                 // no name: left out
        {"c|:a;", "", {}, T::ZoneStd},
        {"||c|||zone z1:a;||", "z1", {"a"}, T::ZoneStd},  // empty fields skipped
    };
    for (auto const& c : cases) {
        ActiveZoneDbText t(c.text.c_str());
        EXPECT_STREQ("c", t.zoneSetName()) << c.text;
        if (c.name.empty()) {
            EXPECT_TRUE(t.zones().empty()) << c.text;
            continue;
        }
        ASSERT_EQ(1u, t.zones().size()) << c.text;
        EXPECT_EQ(c.name, t.zones()[0].name) << c.text;
        EXPECT_EQ(c.members, t.zones()[0].members.strings()) << c.text;
        EXPECT_EQ(c.type, t.zones()[0].type) << c.text;
    }
}

TEST(ActiveZoneDbText, FirstFieldMarkerAndLookup) {
    EXPECT_FALSE(ActiveZoneDbText("").hasFirstField());
    EXPECT_FALSE(ActiveZoneDbText("|||").hasFirstField());
    EXPECT_FALSE(ActiveZoneDbText(nullptr).hasFirstField());
    ActiveZoneDbText marker("##NOT_PRIMARY_FCS##|zone z1:a;");
    EXPECT_TRUE(marker.notPrimary());
    EXPECT_TRUE(marker.zones().empty());  // the rest is not to be used

    // A zone named twice: its first entry counts.
    ActiveZoneDbText twice("c|zone z1:a;|zone z1:b;");
    ASSERT_NE(nullptr, twice.findZone("z1"));
    EXPECT_EQ((Strings{"a"}), twice.findZone("z1")->members.strings());
    EXPECT_EQ(nullptr, twice.findZone("z"));
    EXPECT_EQ(nullptr, twice.findZone(nullptr));
}

TEST(ActiveZoneDbText, ChecksumWeighsEverySignedByteByItsPosition) {
    EXPECT_EQ(97u, ZIRE_ZoningAccess_2_3_Impl::checksumOf("a"));
    EXPECT_EQ(590u, ZIRE_ZoningAccess_2_3_Impl::checksumOf("abc"));
    // 0xE9 counts as -23: 97 + 2 * (-23).
    EXPECT_EQ(51u, ZIRE_ZoningAccess_2_3_Impl::checksumOf("a\xE9"));
    // 0xFF in first place: -1, the sum wraps.
    EXPECT_EQ(0xFFFFFFFFu, ZIRE_ZoningAccess_2_3_Impl::checksumOf("\xFF"));
    EXPECT_EQ(0u, ZIRE_ZoningAccess_2_3_Impl::checksumOf(""));
}

}  // namespace

namespace {

// The reads of the later levels take only well-formed zone fields: one
// without its blank or its ":" is left out, never read past.
TEST(ActiveZoneDbText, StrictReadingLeavesOutFieldsWithoutBlankOrColon) {
    ActiveZoneDbText t("c|z1:a;|qloop q1|zone z2:b;|odd:x y;|fazone f1:m;", true);
    ASSERT_EQ(2u, t.zones().size());
    EXPECT_STREQ("z2", t.zones()[0].name);
    EXPECT_EQ((Strings{"b"}), t.zones()[0].members.strings());
    EXPECT_STREQ("f1", t.zones()[1].name);
    EXPECT_EQ(T::ZoneFa, t.zones()[1].type);
}

}  // namespace
