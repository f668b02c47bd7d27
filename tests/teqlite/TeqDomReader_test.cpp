// The request reading rules: which element is found, which blanks go, how
// session identifiers and numbers are read.
#include "teqlite/TeqDomReader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

using namespace xercesc;

namespace {

class DomReader : public ::testing::Test {
protected:
    static void SetUpTestSuite() { XMLPlatformUtils::Initialize(); }

    DOMElement *parse(std::string const &body)
    {
        text = "<?xml version='1.0'?><TEQRequest>" + body + "</TEQRequest>";
        parser = std::make_unique<XercesDOMParser>();
        MemBufInputSource source(reinterpret_cast<XMLByte const *>(text.data()), text.size(), "test", false);
        parser->parse(source);
        EXPECT_EQ(0u, parser->getErrorCount());
        return parser->getDocument()->getDocumentElement();
    }

    std::string text;
    std::unique_ptr<XercesDOMParser> parser;
};

std::string local(teq::DomText const &t)
{
    return teq::localText(t);
}

TEST_F(DomReader, TextRules)
{
    DOMElement *root = parse("<A>\n  name  \t</A>"
                             "<B><!-- c --> after</B>"
                             "<C><![CDATA[data]]></C>"
                             "<D></D><D><x/>  two  x</D>"
                             "<E> s p\ta\nc&#xD;e </E>");  // a raw CR would be a line feed
    // Trailing blanks go, leading and inner ones stay.
    EXPECT_EQ("\n  name", local(teq::extractText(teq::fetchNodeByName(root, "A"))));
    EXPECT_EQ(" after", local(teq::extractText(teq::fetchNodeByName(root, "B"))));  // first text child
    EXPECT_EQ("", local(teq::extractText(teq::fetchNodeByName(root, "C"))));        // CDATA is no text child
    EXPECT_EQ("", local(teq::extractText(static_cast<DOMNode *>(nullptr))));
    // By name: the first element of the name that has a text; fetchNodeByName
    // always answers the first.
    EXPECT_EQ("  two  x", local(teq::extractText(root, "D")));
    EXPECT_EQ("twox", local(teq::fetchChildText(root, "D")));
    EXPECT_TRUE(teq::fetchNodeByName(root, "D")->getFirstChild() == nullptr);
    EXPECT_EQ("spac\re", local(teq::fetchChildText(root, "E")));  // carriage returns stay
    EXPECT_EQ(nullptr, teq::fetchNodeByName(root, "TEQRequest"));  // below the element only
    EXPECT_EQ("", local(teq::fetchChildText(root, "Missing")));
}

TEST_F(DomReader, AttributesAndSessionIdentifiers)
{
    DOMElement *root = parse("<R v='  a b  ' u='caf&#xe9; &#x1F600;'/>"
                             "<S SessionID='0x1A'/><S SessionID='26'/><S SessionID='0x'/><S SessionID=' 12'/>"
                             "<S/><S SessionID='0X00000000000000000000000000000000000001'/>"
                             "<S SessionID='-1'/><S SessionID='7up'/>");
    DOMElement *r = teq::fetchNodeByName(root, "R");
    EXPECT_EQ("  a b", teq::fetchAttrValue(r, "v"));
    EXPECT_EQ("caf\xc3\xa9 \xf0\x9f\x98\x80", teq::fetchAttrValue(r, "u"));  // UTF-8, outside the BMP intact
    EXPECT_EQ("", teq::fetchAttrValue(r, "missing"));
    EXPECT_EQ("", teq::fetchAttrValue(nullptr, "v"));
    EXPECT_TRUE(teq::hasAttr(r, "v"));
    EXPECT_FALSE(teq::hasAttr(r, "missing"));

    uint32_t const expected[] = {26, 26, 0, 12, 0, 0, 0xffffffffu, 7};
    std::vector<DOMElement *> const s = teq::elementsByName(root, "S");
    ASSERT_EQ(8u, s.size());
    for (std::size_t i = 0; i < s.size(); ++i)
        EXPECT_EQ(expected[i], teq::extractSessionID(s[i])) << i;  // the long one: its first 31 characters
    EXPECT_EQ(0u, teq::extractSessionID(nullptr));
}

TEST(DomReaderNumbers, VstlStringToInt)
{
    EXPECT_EQ(16, teq::VstlStringToInt("0x10"));
    EXPECT_EQ(16, teq::VstlStringToInt("0X10"));
    EXPECT_EQ(10, teq::VstlStringToInt("010"));
    EXPECT_EQ(0, teq::VstlStringToInt("0x"));
    EXPECT_EQ(-5, teq::VstlStringToInt("-5"));
    EXPECT_EQ(0, teq::VstlStringToInt("0xg"));
    EXPECT_EQ(0, teq::VstlStringToInt(nullptr));
    EXPECT_TRUE(teq::isNullValue(nullptr));
    EXPECT_TRUE(teq::isNullValue(""));
    EXPECT_FALSE(teq::isNullValue(" "));
}

}  // namespace
