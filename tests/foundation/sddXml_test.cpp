/*
 * Pins the XML an sdd container writes for itself: an element named by its ObjType, single values
 * as attributes in key order, then one child element per set member and vector element. Tests fill
 * a container through add, addSet and addVec and mostly compare the whole dump, so order, blanks
 * and line breaks count. The hierarchy form leaves out some entries and writes others differently,
 * while the encoded form replaces attribute names with dictionary tags. Emitting can change the
 * container, because a pending skipNextEmit is used up by a dump.
 */
#include "foundation/sdd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "foundation/AttributeUtil.h"

namespace {

// The text starts with a bracket so that an emitter which overwrote the string instead of
// appending to it would be noticed.
std::string dump(sdd &box, bool encoded = false, bool hierarchy = false)
{
    std::string out = "[";
    if (hierarchy)
        box.emit_xml_hierarchy(out, encoded);
    else
        box.emit_xml(out, encoded);
    return out;
}

// Gives the tag expected for a name by asking the dictionary, so a comparison using it follows the
// dictionary's number instead of fixing one.
std::string enc(char const *name)
{
    char buf[32];
    std::snprintf(buf, sizeof buf, "_%x", attrIdByXmlName(name));
    return buf;
}

} // namespace

TEST(SddXml, SetsWithoutObjectTypeWriteChildrenOnly)
{
    sdd box;
    // Without ObjType there is no enclosing element to carry attributes, so this value appears
    // nowhere in the dump.
    box.add("Name", std::string("ignored without a type"));
    // Added in reverse on purpose: members come out in byte order, and the element name is the key
    // without its "set" prefix.
    box.addSet("setPorts", "p2");
    box.addSet("setPorts", "p1");
    EXPECT_EQ(dump(box), "[<Ports OID=\"p1\" />\n<Ports OID=\"p2\" />\n");
}

TEST(SddXml, PortDump)
{
    sdd box;
    box.add("ObjType", static_cast<unsigned short>(1));
    box.add("OID", std::string("00011000006069123456"));
    box.add("WWN", __wwn{{0x10, 0, 0, 0x60, 0x69, 0x12, 0x34, 0x0a}});
    box.add("Count", static_cast<uint32_t>(255));
    box.add("Big", 0x1ffffffffull);
    // The plain dump widens -2 to 32 bits and writes fffffffe without a 0x prefix; the hierarchy
    // dump writes it as -2.
    box.add("Neg", static_cast<short>(-2));
    box.add("Ratio", 0.1);
    // A pointer's address is not written: the attribute appears with an empty value.
    box.add("Ptr", static_cast<void *>(&box));
    box.add("Quote", std::string("say \"hi\" <b>"));
    // This entry and HDL appear in neither form, while EnumMemberType appears in the hierarchy
    // form alone.
    box.add("fabVersion", static_cast<unsigned short>(22600));
    box.add("HDL", static_cast<void *>(nullptr));
    box.add("EnumMemberType", static_cast<unsigned short>(3));
    box.addSet("setParent", "sw");
    // The attribute that carries a member depends on the set: Switch here, Addr for management
    // addresses, Value for the temperature sensor and OID for the parent.
    box.addSet("setProxy", "px");
    box.addSet("setManagementAddrSet", "10.0.0.1");
    box.addSet("setPortModuleTempSensorValueSet", "41");
    box.addVec("vecMembers", "m1");
    // The element is itself a piece of attribute text, so its quotes stay as they are and no OID
    // attribute is put around it.
    box.addVec("vecSwitchBlower", "FanRPM=\"0x10\" ");

    // Attributes sort by bytes, which puts OID before ObjType. Sets come before vectors, each
    // group in key order.
    EXPECT_EQ(dump(box),
              "[<Port Big=\"0x1ffffffff\" Count=\"0xff\" Neg=\"fffffffe\" OID=\"00011000006069123456\""
              " ObjType=\"0x1\" Ptr=\"\" Quote=\"say &quot;hi&quot; &lt;b&gt;\" Ratio=\"0.1\""
              " WWN=\"10:00:00:60:69:12:34:0a\" >\n"
              "<ManagementAddrSet Addr=\"10.0.0.1\" />\n"
              "<Parent OID=\"sw\" />\n"
              "<PortModuleTempSensorValueSet Value=\"41\" />\n"
              "<Proxy Switch=\"px\" />\n"
              "<Members OID=\"m1\" />\n"
              "<SwitchBlower FanRPM=\"0x10\" />\n"
              "</Port>\n");

    // Of the four sets only Proxy is left in this form, while both vectors are still written.
    EXPECT_EQ(dump(box, false, true),
              "[<Port Big=\"0x1ffffffff\" Count=\"0xff\" EnumMemberType=\"0x3\" Neg=\"-2\""
              " OID=\"00011000006069123456\" ObjType=\"0x1\" Ptr=\"\" Quote=\"say &quot;hi&quot; &lt;b&gt;\""
              " Ratio=\"0.1\" WWN=\"10:00:00:60:69:12:34:0a\" >\n"
              "<Proxy Switch=\"px\" />\n"
              "<Members OID=\"m1\" />\n"
              "<SwitchBlower FanRPM=\"0x10\" />\n"
              "</Port>\n");
}

// Values come from switches: quotes, mark-up and line breaks in a name must
// neither end the attribute nor open an element, wherever the value stands.
TEST(SddXml, ValuesAreEscaped)
{
    sdd box;
    box.add("ObjType", static_cast<unsigned short>(2));
    box.add("Name", std::string("a\"b'<c>&d"));
    // Storing by pointer and length keeps control bytes, so the emitter has to deal with them: tab
    // becomes &#9;, line feed &#10;, and 0x01, which XML 1.0 cannot represent, a question mark.
    // The length leaves out the literal's closing NUL.
    char const raw[] = "x\"\ty\n\x01z";
    box.add("Raw", raw, static_cast<int>(sizeof raw - 1));
    box.addSet("setPorts", "p\"1");
    box.addSet("setProxy", "s<w>");
    box.addVec("vecMembers", "<m>");
    EXPECT_EQ(dump(box), "[<Switch Name=\"a&quot;b&apos;&lt;c&gt;&amp;d\" ObjType=\"0x2\""
                         " Raw=\"x&quot;&#9;y&#10;?z\" >\n"
                         "<Ports OID=\"p&quot;1\" />\n"
                         "<Proxy Switch=\"s&lt;w&gt;\" />\n"
                         "<Members OID=\"&lt;m&gt;\" />\n"
                         "</Switch>\n");
    // Proxy is written in both forms, so its escaping is checked in this one as well.
    std::string hierarchy = dump(box, false, true);
    EXPECT_NE(hierarchy.find("<Proxy Switch=\"s&lt;w&gt;\" />\n"), std::string::npos) << hierarchy;
}

TEST(SddXml, WWNIsLeftOutForSomeTypes)
{
    struct Case { unsigned short type; bool inXml; bool inHierarchy; };
    // Type 38 loses its WWN in both forms, the other listed types only in the plain one; type 2 is
    // the control that keeps it in both.
    Case const cases[] = {
        {5, false, true},    // Device
        {21, false, true},   // ZoningCapabilities
        {18, false, true}, {19, false, true}, {35, false, true},
        {38, false, false},  // EnclosureObject
        {2, true, true},
    };
    for (Case const &c : cases) {
        sdd box;
        box.add("ObjType", c.type);
        box.add("WWN", __wwn{{1, 2, 3, 4, 5, 6, 7, 8}});
        // The leading blank ties the match to the start of an attribute name.
        EXPECT_EQ(dump(box).find(" WWN=") != std::string::npos, c.inXml) << c.type;
        EXPECT_EQ(dump(box, false, true).find(" WWN=") != std::string::npos, c.inHierarchy) << c.type;
    }
}

TEST(SddXml, UnknownTypeAndByteArrays)
{
    sdd box;
    // 26 has no element name of its own, so the object is still written, under the name Invalid.
    box.add("ObjType", static_cast<unsigned short>(26));
    // All four bytes are stored, but the written value ends at the zero byte, giving "ab".
    char const bytes[] = {'a', 'b', '\0', 'c'};
    box.add("Bytes", bytes, 4);
    box.add("Short", "xy", 1);
    EXPECT_EQ(dump(box), "[<Invalid Bytes=\"ab\" ObjType=\"0x1a\" Short=\"x\" >\n</Invalid>\n");
}

TEST(SddXml, SkipNextEmitSkipsOneDump)
{
    sdd box;
    box.add("ObjType", static_cast<unsigned short>(9));
    // The first dump adds nothing to the helper's bracket and sets the counter back to 0, so the
    // second is complete.
    box.skipNextEmit = 1;
    EXPECT_EQ(dump(box), "[");
    EXPECT_EQ(box.skipNextEmit, 0u);
    EXPECT_EQ(dump(box), "[<Fabric ObjType=\"0x9\" >\n</Fabric>\n");
}

TEST(SddXml, EncodedNamesUseDictionaryTags)
{
    sdd box;
    box.add("ObjType", static_cast<unsigned short>(2));
    box.add("OID", std::string("00021000006069123456"));
    // A name the dictionary lacks gets tag 0. Order still follows the plain names, so _0 stands
    // before the tags of OID and ObjType, and element names stay unencoded.
    box.add("NotInDictionary", std::string("v"));
    box.addSet("setPorts", "p1");
    box.addSet("setProxy", "px");
    box.addVec("vecMembers", "m1");
    EXPECT_EQ(dump(box, true),
              "[<Switch _0=\"v\" _b0002=\"00021000006069123456\" _40003=\"0x2\" >\n"
              "<Ports _b0002=\"p1\" />\n"
              "<Proxy " + enc("Switch") + "=\"px\" />\n"
              "<Members _b0002=\"m1\" />\n"
              "</Switch>\n");
}

TEST(SddXml, EmitTag)
{
    // Tags are an underscore and lowercase hex without padding. An unknown name and "-Unnamed-"
    // both give _0, so that tag cannot be turned back into a name.
    struct Case { bool encoded; char const *name; std::string out; };
    Case const cases[] = {
        {false, "PortState", "PortState"},
        {true, "PortState", "_40108"},
        {true, "ZoneMemberSet", "_800b0a06"},
        {true, "NoSuchName", "_0"},
        {true, "-Unnamed-", "_0"},
    };
    for (Case const &c : cases) {
        // The existing character must survive, since emitTag appends to the text under
        // construction.
        std::string out = ">";
        emitTag(out, c.encoded, c.name);
        EXPECT_EQ(out, ">" + c.out) << c.name;
    }
}
