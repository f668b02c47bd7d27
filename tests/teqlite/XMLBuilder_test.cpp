// The attribute writers, the name encoding and the identifier attributes of
// the XML response builder, and the escaping that keeps every answer
// well-formed UTF-8.
#include "teqlite/XMLBuilder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "teqlite/XmlText.h"

namespace {

// The fill constructor of std::string repeats a single character; this repeats longer pieces, such
// as the two digits of a byte. A count of zero or less gives an empty text.
std::string repeat(std::string const &piece, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(XMLBuilder, NameEncoding)
{
    // A name without a usable row, whether absent or with tag 0, comes back unchanged in encoded
    // mode instead of turning into _0.
    struct Case {
        char const *name;
        char const *encoded;
    } const cases[] = {
        {"ObjType", "_40003"},
        {"OID", "_b0002"},
        {"SessionID", "_b0025"},
        {"VersionMark", "_60e13"},
        {"FabricOID", "_b0008"},  // the first of its rows decides
        {"AccessCount", "AccessCount"},  // in no row
        {"PortModuleTempSensorValue", "PortModuleTempSensorValue"},
        {"-Unnamed-", "-Unnamed-"},  // its row has tag 0
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.name, XMLBuilder::EmitTag(false, c.name));
        EXPECT_EQ(c.encoded, XMLBuilder::EmitTag(true, c.name));
    }
    // The encoded name is an underscore and this tag in hexadecimal: 0x40003 gives _40003. A name
    // that is not found gives 0.
    EXPECT_EQ(0x40003u, XMLBuilder::ulTagFromDefName("ObjType"));
    EXPECT_EQ(0u, XMLBuilder::ulTagFromDefName("objtype"));  // case matters
}

TEST(XMLBuilder, NumberWriters)
{
    // Each writer ends its attribute with a space, so attributes can be joined without a
    // separator. A signed 16-bit -1 is widened to eight digits, while the unsigned 65535 stays at
    // four.
    EXPECT_EQ("A=\"0xffffffff\" ", XMLBuilder::EmitShort(-1, "A", false));
    EXPECT_EQ("A=\"0xffff\" ", XMLBuilder::EmitUnsignedShort(65535, "A", false));
    EXPECT_EQ("A=\"0x0\" ", XMLBuilder::EmitUnsignedLong(0, "A", false));
    EXPECT_EQ("A=\"0xdeadbeef\" ", XMLBuilder::EmitUnsignedInt(0xdeadbeefu, "A", false));
    // The error code is written in decimal with its sign. EmitLong writes the same -221 as its
    // 32-bit pattern, 0x100000000 - 0xdd = 0xffffff23.
    EXPECT_EQ("A=\"-221\" ", XMLBuilder::EmitLongErrorCode(-221, "A", false));
    EXPECT_EQ("A=\"0xffffff23\" ", XMLBuilder::EmitLong(-221, "A", false));
    EXPECT_EQ("A=\"0xfffffffe\" ", XMLBuilder::EmitInt(-2, "A", false));
    // A boolean is written as the number it holds and not reduced to 0 or 1.
    EXPECT_EQ("A=\"0x2\" ", XMLBuilder::EmitBoolean(2, "A", false));
    EXPECT_EQ("_40003=\"0x2\" ", XMLBuilder::EmitUnsignedShort(2, "ObjType", true));
}

// Values whose digits the writers form themselves: every hexadecimal width,
// the sign extension of 16-bit values, and the decimal error code at its
// extremes.
TEST(XMLBuilder, NumberWidthsAndSigns)
{
    // The digits run from one to eight, in lower case and without padding; 0xf and 0x10 sit on
    // either side of the first added digit, and 0 still needs a digit of its own.
    struct Case {
        uint32_t value;
        char const *text;
    } const hex[] = {
        {0x0, "0x0"},           {0xf, "0xf"},           {0x10, "0x10"},
        {0xabc, "0xabc"},       {0x1000, "0x1000"},     {0x12345, "0x12345"},
        {0x100000, "0x100000"}, {0x7654321, "0x7654321"}, {0x80000000u, "0x80000000"},
    };
    for (Case const &c : hex) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(std::string("A=\"") + c.text + "\" ", XMLBuilder::EmitUnsignedLong(c.value, "A", false));
    }
    EXPECT_EQ("A=\"0xffff8000\" ", XMLBuilder::EmitShort(-32768, "A", false));
    EXPECT_EQ("A=\"0x7fff\" ", XMLBuilder::EmitShort(32767, "A", false));
    EXPECT_EQ("A=\"0x0\" ", XMLBuilder::EmitUnsignedShort(0, "A", false));
    EXPECT_EQ("A=\"0x80000000\" ", XMLBuilder::EmitLong(INT32_MIN, "A", false));
    EXPECT_EQ("A=\"0xffffffff\" ", XMLBuilder::EmitBoolean(-1, "A", false));
    EXPECT_EQ("A=\"0\" ", XMLBuilder::EmitLongErrorCode(0, "A", false));
    EXPECT_EQ("A=\"7\" ", XMLBuilder::EmitLongErrorCode(7, "A", false));
    EXPECT_EQ("A=\"2147483647\" ", XMLBuilder::EmitLongErrorCode(INT32_MAX, "A", false));
    // The magnitude 2147483648 does not fit a signed 32-bit integer, so a writer that simply
    // negated the value would overflow here.
    EXPECT_EQ("A=\"-2147483648\" ", XMLBuilder::EmitLongErrorCode(INT32_MIN, "A", false));
    EXPECT_EQ("_40003=\"-1\" ", XMLBuilder::EmitLongErrorCode(-1, "ObjType", true));
}

// The writers the element writers use append to the text already there, each
// giving exactly what its text-returning form gives.
TEST(XMLBuilder, AppendingWritersAddToTheText)
{
    unsigned char const wwn[8] = {0xf0, 0x0f, 0x00, 0xff, 0xa5, 0x5a, 0x10, 0x01};
    std::string out = "<E ";
    XMLBuilder::EmitWWN_t(out, wwn, "WWN", false);
    XMLBuilder::EmitWWN_t(out, nullptr, "None", false);  // no bytes: an empty value
    XMLBuilder::EmitUnsignedShort(out, 0x1f, "ObjType", true);
    XMLBuilder::EmitString(out, "", "Empty", false);
    // The literal has eight bytes with its closing NUL, so the size allows all of them and the NUL
    // at index 3 is what ends the read; for Cut it is the size.
    XMLBuilder::EmitField(out, "abc\0def", 8, "Field", false);  // up to the NUL
    XMLBuilder::EmitField(out, "abcdef", 3, "Cut", false);       // at most the size
    // Raw bytes are written by count: the zero byte comes out as 00 and ends nothing, and no
    // colons go in between.
    XMLBuilder::EmitCharArray(out, wwn, 3, "Bytes", false);
    EXPECT_EQ("<E WWN=\"f0:0f:00:ff:a5:5a:10:01\" None=\"\" _40003=\"0x1f\" Empty=\"\" Field=\"abc\" Cut=\"abc\" "
              "Bytes=\"f00f00\" ",
              out);
    EXPECT_EQ("WWN=\"f0:0f:00:ff:a5:5a:10:01\" ", XMLBuilder::EmitWWN_t(wwn, "WWN", false));
    EXPECT_EQ("None=\"\" ", XMLBuilder::EmitWWN_t(nullptr, "None", false));

    // The length decides, not the text: with 0 the bytes already in the field are not written.
    String_t empty{};
    std::strcpy(empty.text, "ignored");
    empty.length = 0;
    EXPECT_EQ("S=\"\" ", XMLBuilder::EmitString_t(empty, "S", false));
    EXPECT_EQ("S=\"\" ", XMLBuilder::EmitString("", "S", false));

    // Base64 of texts small and large (the larger ones are encoded in working
    // memory of their own).
    std::vector<unsigned char> const zeros(600, 0);
    // Three bytes give four characters, and zero bytes give A throughout. 300 bytes give exactly
    // 400; 400 bytes are 133 groups and one byte over, 532 + 2 = 534; 600 give 800.
    EXPECT_EQ("B=\"" + std::string(400, 'A') + "\" ", XMLBuilder::EmitEncodedString(zeros.data(), 300, "B", false));
    EXPECT_EQ("B=\"" + std::string(534, 'A') + "\" ", XMLBuilder::EmitEncodedString(zeros.data(), 400, "B", false));
    EXPECT_EQ("B=\"" + std::string(800, 'A') + "\" ", XMLBuilder::EmitEncodedString(zeros.data(), 600, "B", false));

    // A character-data child: its name encoded on both tags, "]]>" split.
    EXPECT_EQ("<_40003>\n<![CDATA[\na]]]]><![CDATA[>b\n ]]>\n</_40003>\n",
              XMLBuilder::EmitRawString("a]]>b", "ObjType", true));
    // An empty text still gets its element and character-data section, unlike a null one, which
    // EmitRawString writes as an empty attribute.
    out = "x";
    XMLBuilder::EmitRawString(out, "", "R", false);
    EXPECT_EQ("x<R>\n<![CDATA[\n\n ]]>\n</R>\n", out);
}

TEST(XMLBuilder, CounterWritesTheLowWordFirstAndNeverEncodesTheTopName)
{
    // The first field is the high word, so these values stand for 1 * 2^32 + 2, and the second
    // field is written first.
    CNT64_t const counter{1, 2};
    EXPECT_EQ("CntTxLinkResets=\"0x2\" CntTxLinkResets_Top_Int=\"0x1\" ",
              XMLBuilder::EmitCNT64_t(counter, "CntTxLinkResets", false));
    EXPECT_EQ("_40003=\"0x2\" ObjType_Top_Int=\"0x1\" ", XMLBuilder::EmitCNT64_t(counter, "ObjType", true));
}

TEST(XMLBuilder, WWNAndByteWriters)
{
    unsigned char const wwn[8] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x0a};
    EXPECT_EQ("W=\"01:02:03:04:05:06:07:0a\" ", XMLBuilder::EmitWWN_t(wwn, "W", false));

    // The bits of ff 01 are cut into sixes and filled up with zeros: 111111 110000 000100 gives
    // /wE. By the same rule 32 bytes give 40 + 3 = 43 characters.
    unsigned char const two[2] = {0xff, 0x01};
    EXPECT_EQ("B=\"/wE\" ", XMLBuilder::EmitEncodedString(two, 2, "B", false));  // no "=" padding
    EXPECT_EQ("B=\"/w\" ", XMLBuilder::EmitEncodedString(two, 1, "B", false));
    EXPECT_EQ("B=\"\" ", XMLBuilder::EmitEncodedString(two, 0, "B", false));
    std::vector<unsigned char> const zeros(32, 0);
    EXPECT_EQ("B=\"" + std::string(43, 'A') + "\" ", XMLBuilder::EmitEncodedString(zeros.data(), 32, "B", false));

    // One byte more than the writer takes: a count of 1025 is cut to 1024 bytes, or 2048 digits. A
    // negative count is treated as no bytes.
    std::vector<unsigned char> const bytes(1025, 0xab);
    EXPECT_EQ("H=\"" + repeat("ab", 16) + "\" ", XMLBuilder::EmitCharArray(bytes.data(), 16, "H", false));
    EXPECT_EQ("H=\"" + repeat("ab", 1024) + "\" ", XMLBuilder::EmitCharArray(bytes.data(), 1025, "H", false));
    EXPECT_EQ("H=\"\" ", XMLBuilder::EmitCharArray(bytes.data(), -1, "H", false));
}

TEST(XMLBuilder, TextWriters)
{
    EXPECT_EQ("S=\"\" ", XMLBuilder::EmitString(nullptr, "S", false));
    EXPECT_EQ("S=\"a&#x22;b&#x26;c&#x3c;d>\" ", XMLBuilder::EmitString("a\"b&c<d>", "S", false));

    String_t text{};
    std::strcpy(text.text, "SwitchA");
    // The count ends the text before its NUL does, so SwitchA is cut after five characters.
    text.length = 5;
    EXPECT_EQ("S=\"Switc\" ", XMLBuilder::EmitString_t(text, "S", false));
    // A count above the field's size reads the whole field and no further,
    // even when the field holds no NUL.
    std::memset(text.text, 'x', sizeof text.text);
    text.length = 300;
    EXPECT_EQ("S=\"" + std::string(256, 'x') + "\" ", XMLBuilder::EmitString_t(text, "S", false));

    EXPECT_EQ("<R>\n<![CDATA[\nline <one>\n ]]>\n</R>\n", XMLBuilder::EmitRawString("line <one>", "R", false));
    EXPECT_EQ("R=\"\" ", XMLBuilder::EmitRawString(nullptr, "R", false));
}

TEST(XMLBuilder, IdentifierAttributes)
{
    ObjTypeGeneric record{};
    record.objType = 2;
    std::strcpy(record.oid.oid, "0002100000051e000a01");
    record.oid.sessionId = 26;
    std::string out;
    XMLBuilder::FormXML_Generic(&record, out, false);
    EXPECT_EQ("ObjType=\"0x2\" OID=\"0002100000051e000a01\" SessionID=\"0x1a\" ", out);
    out.clear();
    XMLBuilder::FormXML_Generic(&record, out, true);
    EXPECT_EQ("_40003=\"0x2\" _b0002=\"0002100000051e000a01\" _b0025=\"0x1a\" ", out);

    // A text filling the whole field is read to its size only.
    std::memset(record.oid.oid, '7', sizeof record.oid.oid);
    // FormXML_OID writes the OID and session without ObjType. The field is 48 bytes, filled to the
    // last, and sessionId is still 26 from above.
    out.clear();
    XMLBuilder::FormXML_OID(&record.oid, out, false);
    EXPECT_EQ("OID=\"" + std::string(48, '7') + "\" SessionID=\"0x1a\" ", out);

    // The braces zero the third entry, which ends the set. Seen from set + 2, that entry alone is
    // an empty set, and like a null set it writes nothing.
    OID_t set[3] = {};
    std::strcpy(set[0].oid, "0001a");
    std::strcpy(set[1].oid, "0001b");
    set[1].sessionId = 1;
    out.clear();
    XMLBuilder::FormXML_OIDSet("Port", set, out, true);  // the element name is never encoded
    EXPECT_EQ("<Port _b0002=\"0001a\" _b0025=\"0x0\" />\n<Port _b0002=\"0001b\" _b0025=\"0x1\" />\n", out);
    out.clear();
    XMLBuilder::FormXML_OIDSet("Port", set + 2, out, false);
    XMLBuilder::FormXML_OIDSet("Port", nullptr, out, false);
    EXPECT_EQ("", out);
}

// Whatever bytes a text holds, the answer stays well-formed UTF-8.
TEST(XmlText, EscapingKeepsAnswersWellFormed)
{
    // Tab and newline become references in attributes, where a parser would turn them into spaces,
    // and the greater-than sign of ]]> is escaped in elements, where XML forbids that sequence. A
    // carriage return is a reference in both, as parsers turn a bare one into a newline. Bytes
    // that are not valid UTF-8 are written one by one as references; characters that XML 1.0
    // forbids even as references become a question mark.
    struct Case {
        char const *text;
        char const *attribute;
        char const *element;
    } const cases[] = {
        {"plain", "plain", "plain"},
        {"\"&<>", "&#x22;&#x26;&#x3c;>", "&#x22;&#x26;&#x3c;>"},
        {"caf\xc3\xa9", "caf\xc3\xa9", "caf\xc3\xa9"},            // UTF-8 stays
        {"caf\xe9", "caf&#xe9;", "caf&#xe9;"},                    // Latin-1 byte: its reference
        {"\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80", "\xf0\x9f\x98\x80"},  // outside the BMP
        {"\xc0\xaf", "&#xc0;&#xaf;", "&#xc0;&#xaf;"},              // overlong
        {"\xed\xa0\x80", "&#xed;&#xa0;&#x80;", "&#xed;&#xa0;&#x80;"},  // a surrogate
        {"\xef\xbf\xbf", "?", "?"},                               // U+FFFF is no XML character
        {"a\x01" "b\x1f", "a?b?", "a?b?"},                        // forbidden controls
        {"t\tl\nc\r", "t&#x09;l&#x0a;c&#x0d;", "t\tl\nc&#x0d;"},
        {"x]]>y", "x]]>y", "x]]&#x3e;y"},
        {"", "", ""},
        {"del\x7f", "del\x7f", "del\x7f"},  // DEL is an XML character
        {"<<a>>", "&#x3c;&#x3c;a>>", "&#x3c;&#x3c;a>>"},
        {"]]>]]>", "]]>]]>", "]]&#x3e;]]&#x3e;"},
        {"]>]>", "]>]>", "]>]>"},
        {"\"a\"\xe9\"", "&#x22;a&#x22;&#xe9;&#x22;", "&#x22;a&#x22;&#xe9;&#x22;"},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.text);
        std::string attr, element;
        teq::appendAttrText(attr, c.text);
        teq::appendElementText(element, c.text, std::strlen(c.text));
        EXPECT_EQ(c.attribute, attr);
        EXPECT_EQ(c.element, element);
    }
}

TEST(XmlText, CDataSplitsItsEndAndLeavesForBytesThatAreNotUTF8)
{
    std::string out;
    // References are not read inside character data, so the section is closed before &#xe9; and
    // opened again after it, while the forbidden control becomes a question mark in place. The
    // outermost start and end of the section are not written by this call. The literal is split
    // because the c after \xe9 would be read as a further hexadecimal digit.
    std::string const text = "a]]>b\xe9" "c\x02\xc3\xa9";
    teq::appendCDataText(out, text.data(), text.size());
    EXPECT_EQ("a]]]]><![CDATA[>b]]>&#xe9;<![CDATA[c?\xc3\xa9", out);
}

}  // namespace
