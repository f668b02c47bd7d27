// The elements of the zoning records, byte for byte on records built here:
// zones, zone sets, aliases, zoning capabilities, the two zone databases,
// undefined zoning objects, WWN and domain-and-port references; their
// encoded names; and each checked against the answers' schema inside a
// listing, plain and encoded.
#include <gtest/gtest.h>

#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "support/xml_check.h"
#include "tests/teqlite/builder_records.h"

namespace {

using namespace buildertest;

// The element with every identifier attribute name encoded.
std::string encodedIds(std::string const &text)
{
    // The space ahead of each name keeps longer names apart: a name like FabricOID does not match
    // the pattern for OID. Only these three names change here; a test spells out any other encoded
    // attribute name itself.
    return std::regex_replace(
        std::regex_replace(std::regex_replace(text, std::regex(" ObjType="), " _40003="), std::regex(" OID="),
                           " _b0002="),
        std::regex(" SessionID="), " _b0025=");
}

// The elements as the Objects of a GetObjects answer.
std::string listingAnswer(std::string const &elements, bool enc)
{
    // AttributeEncoding has to say what the elements hold, so enc must be the flag they were
    // rendered with. The conditional is wrapped in std::string because a literal and a char
    // pointer cannot be added.
    return "<?xml version='1.0' encoding='utf-8'?>\n<TEQResponse>\n<Date>Sat Dec 19 04:00:00 2026</Date>\n"
           "<EchoMsgType>GetObjects</EchoMsgType>\n<APIVersion major=\"3\" minor=\"0\" vendor=\"v\" />\n"
           "<TEQVersion release=\"r\" />\n<AttributeEncoding>" +
           std::string(enc ? "teqattr" : "en-us") + "</AttributeEncoding>\n<Objects>\n" + elements +
           "</Objects>\n</TEQResponse>\n";
}

TEST(XMLBuilderZoning, ZonesAliasesAndZoneSetsWithTheirMembersInSetOrder)
{
    // A set is a bare array with no count: the entry with empty text ends it. So none is an empty
    // set and members holds three entries, and both must stay alive as long as a record points at
    // them.
    OID_t none[1] = {oid("")};
    OID_t members[4] = {oid("0016a1"), oid("0016a2"), oid("0016a3"), oid("")};
    // The name fields are pointers, so this array too must outlive the renders. Its less-than
    // sign, ampersand and quote each have to come out as a numeric reference.
    char name[] = "z<&\"1";

    auto zone = record<ObjTypeZone>(10, "000aaa");
    zone.ZoneName = name;
    // Both values have their top bit set, to show that the fields are written as unsigned: the
    // 16-bit value stays 0xffff and is not widened to 0xffffffff.
    zone.ZoneType = 0xffff;
    zone.ZoneSubType = 0x80000000u;
    zone.Member = none;
    zone.Owner = oid("0018aa");
    std::string const zoneHead = head("Zone", 10, "000aaa") +
                                 "ZoneName=\"z&#x3c;&#x26;&#x22;1\" ZoneType=\"0xffff\" ZoneSubType=\"0x80000000\" >\n";
    // An empty member set: the owner and no Member element.
    EXPECT_EQ(zoneHead + ref("Owner", "0018aa") + "</Zone>\n", render(zone));
    zone.Member = members;
    std::string const memberLines =
        ref("Member", "0016a1", false) + ref("Member", "0016a2", false) + ref("Member", "0016a3", false);
    // Nothing but Member changed since the previous render, so the difference is just the three
    // lines, placed after the owner and in array order.
    EXPECT_EQ(zoneHead + ref("Owner", "0018aa") + memberLines + "</Zone>\n", render(zone));
    // Encoding touches attribute names only: the element names Zone, Owner and Member, the values
    // and their escapes are the same as in the plain text.
    EXPECT_EQ(encodedIds(head("Zone", 10, "000aaa")) +
                  "_70a02=\"z&#x3c;&#x26;&#x22;1\" _60a09=\"0xffff\" _60a0a=\"0x80000000\" >\n" +
                  encodedIds(ref("Owner", "0018aa") + memberLines) + "</Zone>\n",
              render(zone, true));
    // A null member set and a null name.
    zone.Member = nullptr;
    // A null set gives the same output as an empty one, while a null name keeps its attribute with
    // an empty value.
    zone.ZoneName = nullptr;
    EXPECT_EQ(head("Zone", 10, "000aaa") + "ZoneName=\"\" ZoneType=\"0xffff\" ZoneSubType=\"0x80000000\" >\n" +
                  ref("Owner", "0018aa") + "</Zone>\n",
              render(zone));

    auto alias = record<ObjTypeZoneAlias>(20, "0014aa");
    char aliasName[] = "hosts";
    alias.ZoneAliasName = aliasName;
    alias.Member = members;
    alias.Owner = oid("0018aa");
    EXPECT_EQ(head("ZoneAlias", 20, "0014aa") + "ZoneAliasName=\"hosts\" >\n" + ref("Owner", "0018aa") +
                  memberLines + "</ZoneAlias>\n",
              render(alias));
    // Finding the text at position 0 means that the element begins with it; the children are not
    // compared in this mode. The object type 20 appears as 0x14.
    EXPECT_EQ(0u, render(alias, true).find("<ZoneAlias _40003=\"0x14\" _b0002=\"0014aa\" _b0025=\"0x10001\" "
                                           "_70a07=\"hosts\" >\n"));

    auto set = record<ObjTypeZoneSet>(11, "000baa");
    char setName[] = "cfg";
    set.ZoneSetName = setName;
    // Starting two entries in leaves 0016a3 and the end entry, so this set has a single member.
    set.Member = members + 2;
    set.Owner = oid("0018aa");
    // The flag is a signed value that is widened with its sign before it is written, so -1 gives
    // eight digits where the unsigned ZoneType above gives 0xffff.
    for (auto const &c : {std::make_pair(int16_t{0}, "0x0"), std::make_pair(int16_t{1}, "0x1"),
                          std::make_pair(int16_t{-1}, "0xffffffff")}) {
        set.ActivateZoneSet = c.first;
        EXPECT_EQ(head("ZoneSet", 11, "000baa") + "ZoneSetName=\"cfg\" ActivateZoneSet=\"" + c.second + "\" >\n" +
                      ref("Owner", "0018aa") + ref("Member", "0016a3", false) + "</ZoneSet>\n",
                  render(set));
    }
    // The expected 0xffffffff is the -1 left in ActivateZoneSet by the last pass of the loop, so
    // reordering its cases changes this text.
    EXPECT_EQ(0u, render(set, true).find("<ZoneSet _40003=\"0xb\" _b0002=\"000baa\" _b0025=\"0x10001\" "
                                         "_70b11=\"cfg\" _a0b03=\"0xffffffff\" >\n"));
}

TEST(XMLBuilderZoning, CapabilitiesWriteEveryAttributeWhateverTheirVersionMark)
{
    auto caps = record<ObjTypeZoningCapabilities>(21, "0015aa");
    caps.ZoningEnabled = 1;
    caps.DefaultZoneSetSupported = 0;
    caps.ActiveZoneDB = oid("0019aa");
    caps.FullZoneDB = oid("0018aa");
    // A checksum is a pair, written as two attributes with dotted names. The value is written even
    // where the supported flag is 0, as the second pair shows with 7.
    caps.ActiveZoneDBChecksum = {1, 0xdeadbeefu};
    caps.FullZoneDBChecksum = {0, 7};
    caps.ZoneTransactionActive = -1;
    caps.ZoneTransactionCommit = 1;
    caps.ZoneTransactionDirty = 0xffffffffu;
    caps.ZoneTransactionValidate = 0;
    caps.ZoneMemberTargetTyping = 1;
    caps.ZoningRefresh = 0;
    caps.ValidationError = 0xffff;
    std::strcpy(caps.ValidationZoneSetName, "cfg&");
    // With the field filled to its last byte, only its size can end the read. The 64 letters
    // expected below are that size and must change with it.
    std::memset(caps.ValidationZoneName, 'n', sizeof caps.ValidationZoneName);  // no NUL in the field
    std::strcpy(caps.ValidationZoneMemberName, "");
    caps.ZoneMaxSets = -1;
    caps.ZoneMaxZonesPerSet = 256;
    caps.ZoneMaxZones = 1024;
    caps.ZoneMaxMembers = 0x7fff;
    caps.ZoneMaxNameLen = 64;
    caps.ZoneDbMaxSize = 0xffffffffu;
    caps.ZoneDbAvailableSize = 70000;
    caps.DefaultZoningBehavior = 2;
    caps.Owner = oid("0009aa");
    // The text fixes the attribute order, which is not the order of the assignments above:
    // DefaultZoningBehavior is written ahead of the two database sizes. The 0x%x is a placeholder
    // for the mark that the loop fills in. 70000 is expected as 0x11170.
    std::string const typed =
        "ZoningEnabled=\"0x1\" DefaultZoneSetSupported=\"0x0\" ActiveZoneDBChecksum.ChecksumSupported=\"0x1\" "
        "ActiveZoneDBChecksum.ChecksumValue=\"0xdeadbeef\" FullZoneDBChecksum.ChecksumSupported=\"0x0\" "
        "FullZoneDBChecksum.ChecksumValue=\"0x7\" ZoneTransactionActive=\"0xffffffff\" "
        "ZoneTransactionCommit=\"0x1\" ZoneTransactionDirty=\"0xffffffff\" ZoneTransactionValidate=\"0x0\" "
        "ZoneMemberTargetTyping=\"0x1\" ZoningRefresh=\"0x0\" ValidationError=\"0xffff\" "
        "ValidationZoneSetName=\"cfg&#x26;\" ValidationZoneName=\"" +
        std::string(64, 'n') +
        "\" ValidationZoneMemberName=\"\" ZoneMaxSets=\"0xffffffff\" ZoneMaxZonesPerSet=\"0x100\" "
        "ZoneMaxZones=\"0x400\" ZoneMaxMembers=\"0x7fff\" ZoneMaxNameLen=\"0x40\" VersionMark=\"0x%x\" "
        "DefaultZoningBehavior=\"0x2\" ZoneDbMaxSize=\"0xffffffff\" ZoneDbAvailableSize=\"0x11170\" >\n";
    // Here the owner comes last, after the two databases, unlike in the zone elements, where it
    // leads.
    std::string const children = ref("ActiveZoneDB", "0019aa") + ref("FullZoneDB", "0018aa") + ref("Owner", "0009aa");
    // Each pass expects the same attributes in the same places with only the VersionMark value
    // changed, so a low mark leaves nothing out. No other value contains a percent sign, so the
    // replacement hits just the placeholder. The last mark, 8, stays in the record for the encoded
    // check.
    for (int32_t mark : {0, 1, 7, 8}) {
        caps.VersionMark = mark;
        char value[16];
        std::snprintf(value, sizeof value, "0x%x", static_cast<unsigned>(mark));
        std::string const attributes = std::regex_replace(typed, std::regex("0x%x"), value);
        EXPECT_EQ(head("ZoningCapabilities", 21, "0015aa") + attributes + children + "</ZoningCapabilities>\n",
                  render(caps))
            << mark;
    }
    // Encoded: the checksum names, the database sizes keep their plain names.
    EXPECT_EQ(encodedIds(head("ZoningCapabilities", 21, "0015aa")) +
                  "_a0b2b=\"0x1\" _a0b20=\"0x0\" ActiveZoneDBChecksum.ChecksumSupported=\"0x1\" "
                  "ActiveZoneDBChecksum.ChecksumValue=\"0xdeadbeef\" FullZoneDBChecksum.ChecksumSupported=\"0x0\" "
                  "FullZoneDBChecksum.ChecksumValue=\"0x7\" _a0b23=\"0xffffffff\" _a0b24=\"0x1\" "
                  "_a0b29=\"0xffffffff\" _a0b25=\"0x0\" _a0b2c=\"0x1\" _a0b2d=\"0x0\" _40b28=\"0xffff\" "
                  "_70b35=\"cfg&#x26;\" _70b38=\"" +
                  std::string(64, 'n') +
                  "\" _70b39=\"\" _40b40=\"0xffffffff\" _40b41=\"0x100\" _40b42=\"0x400\" _40b43=\"0x7fff\" "
                  "_40b44=\"0x40\" _60e13=\"0x8\" _40b2a=\"0x2\" ZoneDbMaxSize=\"0xffffffff\" "
                  "ZoneDbAvailableSize=\"0x11170\" >\n" +
                  encodedIds(children) + "</ZoningCapabilities>\n",
              render(caps, true));
}

TEST(XMLBuilderZoning, ZoneDatabasesWriteTheOwnerFirstThenTheirSets)
{
    OID_t none[1] = {oid("")};
    OID_t unused[2] = {oid("0016b1"), oid("")};
    OID_t sets[2] = {oid("000bb1"), oid("")};
    OID_t aliases[3] = {oid("0014b1"), oid("0014b2"), oid("")};
    OID_t zones[2] = {oid("000ab1"), oid("")};

    // ClearFullZoneDb is not assigned before the first render, which expects 0x0, so that check
    // rests on the record starting with this field at zero.
    auto full = record<ObjTypeFullZoneDB>(24, "0018aa");
    full.UnusedZoneMembers = none;
    full.ZoneSet = none;
    full.ZoneAlias = nullptr;
    full.Zone = none;
    full.Owner = oid("0015aa");
    // Empty sets: the owner line alone between the tags.
    EXPECT_EQ(head("FullZoneDB", 24, "0018aa") + "ClearFullZoneDb=\"0x0\" >\n" + ref("Owner", "0015aa") +
                  "</FullZoneDB>\n",
              render(full));
    full.UnusedZoneMembers = unused;
    full.ZoneSet = sets;
    full.ZoneAlias = aliases;
    full.Zone = zones;
    full.ClearFullZoneDb = -1;
    // The sets follow in a fixed order, and each line is named after the field that holds it, not
    // after the kind of object it refers to.
    std::string const sets_ = ref("UnusedZoneMembers", "0016b1", false) + ref("ZoneSet", "000bb1", false) +
                              ref("ZoneAlias", "0014b1", false) + ref("ZoneAlias", "0014b2", false) +
                              ref("Zone", "000ab1", false);
    EXPECT_EQ(head("FullZoneDB", 24, "0018aa") + "ClearFullZoneDb=\"0xffffffff\" >\n" + ref("Owner", "0015aa") +
                  sets_ + "</FullZoneDB>\n",
              render(full));
    EXPECT_EQ(encodedIds(head("FullZoneDB", 24, "0018aa")) + "_a0b0f=\"0xffffffff\" >\n" +
                  encodedIds(ref("Owner", "0015aa") + sets_) + "</FullZoneDB>\n",
              render(full, true));

    auto active = record<ObjTypeActiveZoneDB>(25, "0019aa");
    char name[] = "cfg";
    active.ZoneSetName = name;
    active.DeactivateActiveZoneDb = 1;
    active.Zone = zones;
    active.Owner = oid("0015aa");
    EXPECT_EQ(head("ActiveZoneDB", 25, "0019aa") + "ZoneSetName=\"cfg\" DeactivateActiveZoneDb=\"0x1\" >\n" +
                  ref("Owner", "0015aa") + ref("Zone", "000ab1", false) + "</ActiveZoneDB>\n",
              render(active));
    // ZoneSetName has the code _70b11 here as in the zone set element: the code goes with the
    // name, not with the element that carries it.
    EXPECT_EQ(encodedIds(head("ActiveZoneDB", 25, "0019aa")) + "_70b11=\"cfg\" _a0b0e=\"0x1\" >\n" +
                  encodedIds(ref("Owner", "0015aa") + ref("Zone", "000ab1", false)) + "</ActiveZoneDB>\n",
              render(active, true));
    // No active zone set: no name, no zones.
    active.ZoneSetName = nullptr;
    active.Zone = nullptr;
    active.DeactivateActiveZoneDb = 0;
    EXPECT_EQ(head("ActiveZoneDB", 25, "0019aa") + "ZoneSetName=\"\" DeactivateActiveZoneDb=\"0x0\" >\n" +
                  ref("Owner", "0015aa") + "</ActiveZoneDB>\n",
              render(active));
}

TEST(XMLBuilderZoning, ReferencesAndUndefinedObjects)
{
    auto port = record<ObjTypeDomainPortRefObject>(0xF000, "f0000112000000000000");
    port.DomainId = 1;
    port.PortId = 18;
    EXPECT_EQ(head("DomainPortRefObject", 0xF000, "f0000112000000000000") +
                  "DomainId=\"0x1\" PortId=\"0x12\" >\n</DomainPortRefObject>\n",
              render(port));
    // Signed 32-bit fields of which the low 16 bits are written.
    port.DomainId = 0x12345;
    port.PortId = -1;
    // 0x12345 loses its upper half and gives 0x2345, and -1 gives 0xffff; no sign is carried up as
    // it is for ActivateZoneSet.
    EXPECT_EQ(encodedIds(head("DomainPortRefObject", 0xF000, "f0000112000000000000")) +
                  "_40201=\"0x2345\" _60103=\"0xffff\" >\n</DomainPortRefObject>\n",
              render(port, true));

    unsigned char const wwn[8] = {0x10, 0x00, 0x00, 0x05, 0x1e, 0xab, 0xcd, 0xef};
    // Three object types share one element name, so ObjType is what tells them apart in the
    // output.
    for (uint16_t type : {uint16_t{0xFFF7}, uint16_t{0xFFF8}, uint16_t{0xFFF9}}) {
        auto w = record<ObjTypeWWNObject>(type, "fff7aa");
        std::memcpy(w.WWN, wwn, sizeof wwn);
        EXPECT_EQ(head("WWNObject", type, "fff7aa") + "WWN=\"10:00:00:05:1e:ab:cd:ef\" >\n</WWNObject>\n",
                  render(w));
        EXPECT_EQ(encodedIds(head("WWNObject", type, "fff7aa")) +
                      "_90005=\"10:00:00:05:1e:ab:cd:ef\" >\n</WWNObject>\n",
                  render(w, true));
    }

    auto undefined = record<ObjTypeUndefinedZoningObject>(0xFFFB, "fffbaa");
    char name[] = "gone<";
    undefined.UndefinedObjName = name;
    undefined.Owner = oid("000aaa");
    std::string const plain = head("UndefinedZoningObject", 0xFFFB, "fffbaa") + "UndefinedObjName=\"gone&#x3c;\" >\n" +
                              ref("Owner", "000aaa") + "</UndefinedZoningObject>\n";
    EXPECT_EQ(plain, render(undefined));
    // Its name is in no dictionary row: kept in both modes.
    EXPECT_EQ(encodedIds(plain), render(undefined, true));
}

TEST(XMLBuilderZoning, EveryZoningElementPassesTheSchemaPlainAndEncoded)
{
    // Several records share this set. Others are left barely filled in, so the schema is also
    // tried on elements without a name or references.
    OID_t members[3] = {oid("0016a1"), oid("0016a2"), oid("")};
    char text[] = "n&<";
    auto zone = record<ObjTypeZone>(10, "000aaa");
    zone.ZoneName = text;
    zone.Member = members;
    auto set = record<ObjTypeZoneSet>(11, "000baa");
    set.Member = members;
    auto alias = record<ObjTypeZoneAlias>(20, "0014aa");
    alias.Member = members;
    auto caps = record<ObjTypeZoningCapabilities>(21, "0015aa");
    caps.VersionMark = 7;
    auto member = record<ObjTypeZoneMember>(22, "0016aa");
    auto full = record<ObjTypeFullZoneDB>(24, "0018aa");
    full.ZoneSet = members;
    full.Zone = members;
    auto active = record<ObjTypeActiveZoneDB>(25, "0019aa");
    active.Zone = members;
    auto port = record<ObjTypeDomainPortRefObject>(0xF000, "f0000112000000000000");
    auto wwn = record<ObjTypeWWNObject>(0xFFF8, "fff8aa");
    auto undefined = record<ObjTypeUndefinedZoningObject>(0xFFFB, "fffbaa");
    undefined.UndefinedObjName = text;
    std::vector<ObjTypeGeneric *> list;
    // The records have different types, so they pass through void pointers to fit one list.
    // Reading them back as ObjTypeGeneric holds only while each record starts with the generic
    // fields.
    for (void *r : std::initializer_list<void *>{&zone, &set, &alias, &caps, &member, &full, &active, &port, &wwn,
                                                 &undefined})
        list.push_back(static_cast<ObjTypeGeneric *>(r));
    // FormXML receives the bare array without a count; the null pointer marks its end.
    list.push_back(nullptr);
    for (bool enc : {false, true}) {
        std::string elements;
        ASSERT_EQ(0, XMLBuilder::FormXML(list.data(), elements, enc, false));
        std::string const answer = listingAnswer(elements, enc);
        // The check returns its complaints as text, so an empty string is a pass.
        EXPECT_EQ("", orvtest::xmlProblems(answer)) << answer;
        // A misspelled attribute or element of these records fails it.
        std::string const misspelled = std::regex_replace(answer, std::regex("<ZoneAlias "), "<ZoneAlais ");
        EXPECT_NE("", orvtest::xmlProblems(misspelled));
        // The name to spoil depends on the mode, since a pattern that matches nothing would leave
        // the answer valid. In plain mode the pattern also hits the end of ValidationZoneName, so
        // two attributes are spoiled; the code _70a02 stands for ZoneName alone.
        std::string const badName =
            std::regex_replace(answer, std::regex(enc ? "_70a02=" : "ZoneName="), enc ? "_70a03=" : "ZoneNam=");
        EXPECT_NE("", orvtest::xmlProblems(badName));
    }
}

}  // namespace
