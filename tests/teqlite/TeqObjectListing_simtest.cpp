// Listing a live fabric's objects over XML: a session opened through one
// switch of a fabric whose ports have attached N-ports, nodes and devices,
// then GetAllObjects nested, flat ("Dictionary") and with encoded attribute
// names ("teqattr"). Every answer is checked against the answers' schema.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <orvane/orvapi.h>

#include "support/xml_check.h"
#include "tests/teqlite/answer_elements.h"
#include "teqlite/TeqDomReader.h"
#include "tests/teqlite/encoded_names.h"
#include "tests/zelt/objects/attached_fabric.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/objects/ObjectModelUtil.h"

using namespace xercesc;
using orvtest::checkedAnswer;

namespace {

using teqtest::Element;
using teqtest::objectsOf;

// The element that takes the place of a reference element of that name in
// a nested listing; empty for names that are not references to objects.
std::string placedElement(std::string const &reference)
{
    static std::map<std::string, std::string> const names = {
        {"Switch", "Switch"}, {"PortModule", "PortModule"}, {"Port", "Port"},     {"AttchPort", "NPort"},
        {"Owner", "Node"},    {"Device", "Device"},         {"HBA", "HBA"},       {"ZoningCapabilities", "ZoningCapabilities"},
        {"EnclosureObject", "SwitchEnclosure"},             {"CP", "CP"},         {"WWNCard", "WWNCard"},
        {"Blade", "Blade"}};
    auto it = names.find(reference);
    return it == names.end() ? std::string() : it->second;
}

bool placedInFirstPass(std::string const &element)
{
    static std::set<std::string> const first = {"Switch", "PortModule", "Port", "NPort", "Node",
                                                "Device", "HBA",        "ZoningCapabilities", "Error"};
    return first.count(element) != 0;
}

bool placedInSecondPass(std::string const &element)
{
    static std::set<std::string> const second = {"SwitchEnclosure", "CP", "WWNCard", "Blade"};
    return second.count(element) != 0;
}

// Expects the nested element to be the flat listing's element of the same
// object, in which references are either kept or replaced, in their place,
// by the complete element of the object they name (itself nested the same
// way). Every element met is counted in placed.
void expectNestedAsFlat(Element const &nested, std::map<std::string, Element> const &flat,
                        std::multiset<std::string> &placed, std::string const &path)
{
    SCOPED_TRACE(path);
    auto const it = flat.find(nested.key());
    ASSERT_NE(flat.end(), it) << "not in the flat listing";
    Element const &own = it->second;
    placed.insert(nested.key());
    EXPECT_EQ(own.attributes, nested.attributes);
    EXPECT_EQ(own.text, nested.text);
    ASSERT_EQ(own.children.size(), nested.children.size());
    for (std::size_t i = 0; i < own.children.size(); ++i) {
        Element const &reference = own.children[i];
        Element const &child = nested.children[i];
        if (child == reference)
            continue;
        ASSERT_TRUE(reference.isReference()) << reference.key() << " replaced by " << child.key();
        EXPECT_EQ(placedElement(reference.name), child.name) << reference.key();
        EXPECT_EQ(reference.attribute("OID"), child.attribute("OID"));
        expectNestedAsFlat(child, flat, placed, path + " > " + child.key());
    }
}

// The name of the reference elements that point at an element of that name.
std::string referenceName(std::string const &element)
{
    if (element == "NPort")
        return "AttchPort";
    if (element == "Node")
        return "Owner";
    if (element == "SwitchEnclosure")
        return "EnclosureObject";
    return element;
}

// True when a reference element of that name and identifier text stands
// anywhere below the element.
bool hasReference(Element const &e, std::string const &name, std::string const &oid)
{
    for (Element const &c : e.children)
        if ((c.name == name && c.isReference() && c.attribute("OID") == oid) || hasReference(c, name, oid))
            return true;
    return false;
}

// True when a chain of elements of these names, each inside the one before,
// starts at the element.
bool hasChain(Element const &e, std::vector<std::string> const &names, std::size_t at = 0)
{
    if (at == names.size())
        return true;
    if (e.name != names[at])
        return false;
    if (at + 1 == names.size())
        return true;
    for (Element const &c : e.children)
        if (hasChain(c, names, at + 1))
            return true;
    return false;
}

class XmlListing : public sesstest::SessionSim {
protected:
    static void SetUpTestSuite() { XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { XMLPlatformUtils::Terminate(); }

    char const *scenario() const override
    {
        static std::string const text = objtest::attachedFabricScenario();
        return text.c_str();
    }
    void SetUp() override
    {
        objmodel::setBusyPauseMs(20);
        SessionSim::SetUp();
    }
    void TearDown() override
    {
        SessionSim::TearDown();
        objmodel::setBusyPauseMs(1000);
    }
};

TEST_F(XmlListing, AllObjectsNestedFlatAndEncoded)
{
    // A session through the switch of the highest level.
    std::string const opened = checkedAnswer("OrvAPI_EstablishFabricSessionEx",
                                             "<Switch IPaddress='" + addr(0) +
                                                 "' LoginName='admin' Password='password'/>");
    ASSERT_NE(std::string::npos, opened.find("<Session ")) << opened;

    std::string const nestedText = checkedAnswer("GetAllObjects");
    std::string const flatText = checkedAnswer("GetAllObjects", "<TEQFormat>Dictionary</TEQFormat>");
    EXPECT_EQ(std::string::npos, nestedText.find("<Fault>")) << nestedText;
    EXPECT_EQ(std::string::npos, flatText.find("<Fault>")) << flatText;

    // Flat: one element per object, none holding another object's element.
    Element const flat = objectsOf(flatText);
    std::map<std::string, Element> byObject;
    std::map<std::string, int> counts;
    for (Element const &e : flat.children) {
        EXPECT_TRUE(byObject.emplace(e.key(), e).second) << e.key() << " listed twice";
        ++counts[e.name];
        for (Element const &c : e.children)
            EXPECT_EQ("", c.attribute("ObjType")) << e.key() << " holds " << c.key();
    }
    ASSERT_FALSE(flat.children.empty());
    EXPECT_EQ("Fabric", flat.children[0].name);
    EXPECT_EQ(1, counts["Fabric"]);
    EXPECT_EQ(2, counts["Switch"]);
    for (char const *type : {"PortModule", "Port", "NPort", "Node", "Device", "HBA"})
        EXPECT_LT(0, counts[type]) << type;

    // Nested: the fabric's element holds each object in the place of the
    // first reference to it; the objects no element refers to (such as the
    // parts of an enclosure whose element names none) follow the fabric's
    // element, those placed in the first pass before those of the second.
    Element const nested = objectsOf(nestedText);
    ASSERT_FALSE(nested.children.empty());
    Element const &fabric = nested.children[0];
    EXPECT_EQ("Fabric", fabric.name);
    std::multiset<std::string> placed;
    expectNestedAsFlat(fabric, byObject, placed, fabric.key());
    bool secondPass = false;
    for (std::size_t i = 1; i < nested.children.size(); ++i) {
        Element const &e = nested.children[i];
        EXPECT_FALSE(hasReference(fabric, referenceName(e.name), e.attribute("OID"))) << e.key();
        EXPECT_TRUE(placedInFirstPass(e.name) || placedInSecondPass(e.name)) << e.key();
        EXPECT_FALSE(secondPass && placedInFirstPass(e.name)) << e.key();
        secondPass = secondPass || placedInSecondPass(e.name);
        expectNestedAsFlat(e, byObject, placed, e.key());
    }
    for (Element const &e : flat.children) {
        if (placedInFirstPass(e.name) || placedInSecondPass(e.name) || e.name == "Fabric")
            EXPECT_EQ(1u, placed.count(e.key())) << e.key();
        else
            EXPECT_EQ(0u, placed.count(e.key())) << e.key();
    }
    EXPECT_TRUE(hasChain(nested.children[0], {"Fabric", "Switch", "PortModule", "Port", "NPort", "Node", "Device"}))
        << nestedText;
    EXPECT_TRUE(hasChain(nested.children[0], {"Fabric", "Switch", "PortModule", "Port", "NPort", "HBA"}))
        << nestedText;

    // The schema knows every element and attribute the listing holds: one
    // misspelled, or added under a name no record has, fails it.
    auto const dated = [](std::string text) {
        return std::regex_replace(text, std::regex("<Date>D</Date>"), "<Date>Sat Dec 19 04:00:00 2026</Date>");
    };
    auto const changed = [](std::string text, std::string const &from, std::string const &to) {
        std::size_t const at = text.find(from);
        EXPECT_NE(std::string::npos, at) << from;
        return at == std::string::npos ? text : text.replace(at, from.size(), to);
    };
    EXPECT_EQ("", orvtest::xmlProblems(dated(nestedText)));
    struct Misspelling {
        std::string const *text;
        char const *from;
        char const *to;
    } const misspellings[] = {
        {&nestedText, "<Switch ObjType=", "<Swtich ObjType="},
        {&nestedText, "<Objects>\n", "<Objects>\n<Swtich LoginPassword=\"secret\" />\n"},
        {&nestedText, " SwitchName=", " SwitchNmae="},
        {&nestedText, " PortType=", " PortTyp="},
        {&nestedText, "<Device ObjType=", "<Devcie ObjType="},
        {&flatText, "<Owner OID=", "<Ownr OID="},
        {&flatText, " VersionMark=", " VersionMark=\"0x0\" Extra="},
    };
    for (Misspelling const &m : misspellings)
        EXPECT_NE("", orvtest::xmlProblems(changed(dated(*m.text), m.from, m.to))) << m.to;

    // Encoded names: no reference is found, so nothing nests; the placed
    // types follow the fabric in list order, those of the second pass last.
    std::string const encodedText =
        checkedAnswer("GetAllObjects", "<AttributeEncoding>teqattr</AttributeEncoding>");
    std::string const encodedFlatText = checkedAnswer(
        "GetAllObjects", "<AttributeEncoding>teqattr</AttributeEncoding><TEQFormat>Dictionary</TEQFormat>");
    Element const encodedFlat = objectsOf(encodedFlatText);
    std::vector<Element> expected;
    ASSERT_FALSE(encodedFlat.children.empty());
    expected.push_back(encodedFlat.children[0]);
    for (Element const &e : encodedFlat.children)
        if (placedInFirstPass(e.name))
            expected.push_back(e);
    for (Element const &e : encodedFlat.children)
        if (placedInSecondPass(e.name))
            expected.push_back(e);
    Element const encoded = objectsOf(encodedText);
    EXPECT_TRUE(expected == encoded.children) << encodedText;

    // Listed flat, each encoded name is the dictionary's tag of the plain
    // name in its place, the values unchanged. Attribute names without a
    // dictionary row stay as written; element names stay as written but for
    // the few written through the same encoding.
    std::string const dictionary = checkedAnswer("GetAllInfo");
    auto const objectsPart = [](std::string const &t) { return t.substr(t.find("<Objects>")); };
    std::string const plain = objectsPart(flatText);
    std::string const encodedNames = objectsPart(encodedFlatText);
    using namespace teqtest;
    EXPECT_LT(100, expectEncodedAsDictionary(namesIn(plain, attributeNamePattern()),
                                             namesIn(encodedNames, attributeNamePattern()), dictionary, true));
    expectEncodedAsDictionary(namesIn(plain, elementNamePattern()), namesIn(encodedNames, elementNamePattern()),
                              dictionary, false);
    std::regex const anyName("([-A-Za-z0-9_]+)=\"|<([-A-Za-z0-9_]+)");
    EXPECT_EQ(std::regex_replace(plain, anyName, "N"), std::regex_replace(encodedNames, anyName, "N"));

    // Encoded, a misspelled tag fails the schema too.
    EXPECT_EQ("", orvtest::xmlProblems(dated(encodedText)));
    EXPECT_NE("", orvtest::xmlProblems(changed(dated(encodedText), " _90005=", " _90006=")));
    EXPECT_NE("", orvtest::xmlProblems(changed(dated(encodedFlatText), "<Switch _40003=", "<Swtich _40003=")));
}

}  // namespace
