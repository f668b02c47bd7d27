/*
 * Checks the static attribute table together with the name lookups and the XML listing built on
 * it. One test walks the rows for rules that hold across the table, and others pin names that sit
 * on several rows. Since a lookup returns the first matching row, the order of the rows is part of
 * the behaviour, and reordering them can change the tag a name resolves to. The listing test
 * rebuilds the expected text from the same table and compares it piece by piece.
 */
#include "foundation/AttributeDictionary.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "foundation/AttributeUtil.h"

TEST(AttributeDictionary, RowsAreConsistent)
{
    ASSERT_GT(attributeDictionarySize, 300u);
    std::set<std::string> symbols;
    // Turns false at the first row without the VSTLATTR_ prefix and never turns back, so a
    // prefixed row placed further down fails the check below.
    bool inLeadingBlock = true;
    int tagZeroRows = 0;
    for (std::size_t i = 0; i < attributeDictionarySize; ++i) {
        AttributeDictionaryEntry const &row = attributeDictionary[i];
        SCOPED_TRACE(row.xmlName);
        ASSERT_NE(row.symbolicName, nullptr);
        ASSERT_NE(row.xmlName, nullptr);
        // The upper 16 bits of a tag repeat the value type: 0x40108 >> 16 is 4, and 0x800b0b02 >>
        // 16 is 0x800b.
        EXPECT_EQ(row.valueType, row.tag >> 16);
        bool const vstl = std::strncmp(row.symbolicName, "VSTLATTR_", 9) == 0;
        // The convert trait and the prefix must agree in both directions: a prefixed row without
        // the bit fails, and so does an unprefixed row with it.
        EXPECT_EQ((row.traits & ATTR_TRAIT_CONVERT_BY_TYPE) != 0, vstl);
        if (!vstl)
            inLeadingBlock = false;
        EXPECT_TRUE(!vstl || inLeadingBlock) << "VSTLATTR_ rows lead the table";
        // Rows may have an empty symbolic name, and several may do so; only names with text have
        // to be unique.
        if (row.symbolicName[0] != '\0') {
            EXPECT_TRUE(symbols.insert(row.symbolicName).second) << row.symbolicName;
        }
        // attrIdByXmlName also returns 0 for a name it does not find, so no second row may use tag
        // 0.
        if (row.tag == 0) {
            ++tagZeroRows;
            EXPECT_STREQ(row.xmlName, "-Unnamed-");
        }
    }
    EXPECT_EQ(tagZeroRows, 1);
}

TEST(AttributeDictionary, NamesOnSeveralRows)
{
    // Names on rows with different tags, and the name on two rows of one tag.
    struct Case { char const *name; std::size_t rows; std::size_t tags; };
    // More rows than tags means that rows share a tag: ApplyAlarmChanges has 3 rows but 2 tags, so
    // two of its rows carry the same one.
    Case const cases[] = {
        {"ApplyAlarmChanges", 3, 2}, {"CancelAlarmChanges", 3, 2}, {"ZoneSetMemberOIDSet", 2, 2},
        {"FabricOID", 2, 2}, {"SecurityTransactionDirty", 2, 2}, {"PolicyMemberSet", 2, 1},
    };
    for (Case const &c : cases) {
        std::size_t rows = 0;
        std::set<uint32_t> tags;
        for (std::size_t i = 0; i < attributeDictionarySize; ++i) {
            if (std::strcmp(attributeDictionary[i].xmlName, c.name) == 0) {
                ++rows;
                tags.insert(attributeDictionary[i].tag);
            }
        }
        EXPECT_EQ(rows, c.rows) << c.name;
        EXPECT_EQ(tags.size(), c.tags) << c.name;
    }
    std::size_t nameless = 0;
    for (std::size_t i = 0; i < attributeDictionarySize; ++i)
        nameless += attributeDictionary[i].xmlName[0] == '\0';
    EXPECT_EQ(nameless, 1u);
}

TEST(AttributeDictionary, PublicTagConstants)
{
    EXPECT_EQ(VSTLATTR_PORT_STATE, 0x40108u);
    EXPECT_EQ(TEQATTR_PORT_STATE, 0x40108u);
    EXPECT_EQ(VSTLATTR_SWITCH_SYSLOGDIPSET, 0x800f027au);
    EXPECT_EQ(VSTLATTR_SWITCH_CORE_FILES_REMOVE_CORE, 0x80110781u);
    EXPECT_EQ(TEQATTR_ZONE_CFG_MEMBERS, 0x800b0b02u);
    EXPECT_EQ(TEQATTR_PHYS_SWITCHGROUP_OID, 0xb0225u);
}

TEST(AttributeDictionary, LookupByXmlNameTakesTheFirstRow)
{
    struct Case { char const *name; uint32_t tag; };
    // Matching is exact, including case: "PortState" gives 0x40108 but "portstate" gives 0. For a
    // name with two tags, such as FabricOID, the expected value is the tag of the earlier row.
    Case const cases[] = {
        {"ObjType", 0x40003}, {"OID", 0xb0002}, {"SessionID", 0xb0025}, {"VersionMark", 0x60e13},
        {"WWN", 0x90005}, {"FabricOID", 0xb0008}, {"ErrorCode", 0x6667fff},
        {"PortState", 0x40108}, {"LoginPassword", 0x15020f}, {"ZoneTransactionCommit", 0xa0b24},
        {"ApplyAlarmChanges", 0x60ea2}, {"CancelAlarmChanges", 0x60ea3},
        {"ZoneSetMemberOIDSet", 0x800b0b02}, {"ZoneConfigMemberSet", 0x800b0b02},
        {"SecurityTransactionDirty", 0x40e95}, {"PolicyMemberSet", 0x800b0e9b},
        {"PolicySetOIDSet", 0x800b0e99}, {"PhysSwitchGroupOID", 0xb0225},
        {"ZoningEnabled", 0xa0b2b}, {"ActiveZoneSet", 0xa0b0d}, {"QLPortEnabled", 0x40120},
        {"PortLinkDistance", 0x40112}, {"NodePortSymbolicName", 0x110118},
        {"PortSymbolicName", 0x110118}, {"DirectorySet", 0x80110781}, {"DeviceType", 0x40601},
        {"CntRxByte", 0x60e4c}, {"IPAddress", 0x70267}, {"PlatformName", 0x110e01},
        // names the dictionary does not hold, and the tag-0 row
        {"AccessCount", 0}, {"PortModuleTempSensorValue", 0}, {"CntTxByte", 0}, {"RateTxFrame", 0},
        {"CntTxLinkResets_Top_Int", 0}, {"OriginalObjectOID", 0}, {"portstate", 0},
        {"-Unnamed-", 0}, {"", 0x60906},  // the one row without an XML name
    };
    for (Case const &c : cases)
        EXPECT_EQ(attrIdByXmlName(c.name), c.tag) << c.name;
    EXPECT_EQ(attrIdByXmlName(nullptr), 0u);

    // The tag alone can't show which row was found when two rows share it. The symbolic name and
    // the trait bit can: the prefixed rows lead the table, so the PortState row with the convert
    // trait wins over the one without.
    AttributeDictionaryEntry const *row = attrEntryByXmlName("PortState");
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->symbolicName, "VSTLATTR_PORT_STATE");
    EXPECT_EQ(row->traits & ATTR_TRAIT_CONVERT_BY_TYPE, ATTR_TRAIT_CONVERT_BY_TYPE);
    row = attrEntryByXmlName("PolicyMemberSet");
    ASSERT_NE(row, nullptr);
    EXPECT_STREQ(row->symbolicName, "VSTLATTR_DEFINED_POLICY_MEMBER_SET");
    EXPECT_EQ(row->traits & ATTR_TRAIT_CONVERT_BY_TYPE, ATTR_TRAIT_CONVERT_BY_TYPE);
    // The first row of this name lacks the convert trait. As prefixed rows come first and carry
    // that trait, no VSTLATTR_ row has this name.
    row = attrEntryByXmlName("ActiveZoneSet");
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->traits & ATTR_TRAIT_CONVERT_BY_TYPE, 0u);
    EXPECT_EQ(attrEntryByXmlName("NoSuchAttribute"), nullptr);
}

TEST(AttributeDictionary, ListingAsXml)
{
    // The text already present must survive, which shows that the listing is appended. The 22 used
    // below is its 9 characters plus the 13 of the opening tag with its newline.
    std::string out = "<before/>";
    emitDictionaryXML(out);
    ASSERT_EQ(out.compare(0, 22, "<before/><Dictionary>\n"), 0);
    // Guards the next line: with a shorter string the unsigned subtraction would wrap and substr
    // would throw.
    ASSERT_GE(out.size(), 14u);
    EXPECT_EQ(out.substr(out.size() - 14), "</Dictionary>\n");

    std::size_t listed = 0;
    std::size_t pos = 22;
    for (std::size_t i = 0; i < attributeDictionarySize; ++i) {
        AttributeDictionaryEntry const &row = attributeDictionary[i];
        if (row.tag == 0 || row.xmlName[0] == '\0')
            continue;
        char line[256];
        std::snprintf(line, sizeof line, "<Attr Name=\"%s\" Traits=\"0x%x\" TEQATTR=\"0x%x\" />\n",
                      row.xmlName, row.traits, row.tag);
        // Stops at the first mismatch, because pos is the sum of the earlier line lengths and
        // means nothing once one line differs. Comparing at pos also proves that lines follow
        // table order with nothing between them.
        ASSERT_EQ(out.compare(pos, std::strlen(line), line), 0) << line;
        pos += std::strlen(line);
        ++listed;
    }
    // Only the 14 characters of the closing tag may remain after the last row.
    EXPECT_EQ(pos, out.size() - 14);
    EXPECT_EQ(listed, attributeDictionarySize - 2);   // all but the tag-0 row and the nameless row
    EXPECT_EQ(out.find("-Unnamed-"), std::string::npos);
    // Both PortState rows are listed, differing only in their traits; the listing does not merge
    // rows with the same name and tag.
    EXPECT_NE(out.find("<Attr Name=\"PortState\" Traits=\"0x1\" TEQATTR=\"0x40108\" />\n"), std::string::npos);
    EXPECT_NE(out.find("<Attr Name=\"PortState\" Traits=\"0x0\" TEQATTR=\"0x40108\" />\n"), std::string::npos);
    EXPECT_NE(out.find("<Attr Name=\"ZoneMemberSet\" Traits=\"0x1\" TEQATTR=\"0x800b0a06\" />\n"),
              std::string::npos);
}
