// Attribute writes over XML against the simulated fabric: composite values
// reach the switch as the pairs in order and read back through GetObjects, a
// write that succeeds answers the envelope alone, and a value the object
// refuses reaches no switch.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "support/xml_check.h"
#include "tests/teqlite/answer_elements.h"
#include "tests/zelt/session/session_support.h"

using orvtest::checkedAnswer;
using orvtest::xmlAnswer;
using orvtest::xmlFault;
using teqtest::Element;
using teqtest::objectsOf;

namespace {

// SetUp logs in with the name and password on the user line, so both places must change together.
// The scenario has a single switch, and the tests reach it as addr(0).
char const *const kScenario = R"(
fabric 10:00:00:05:1e:41:00:00
user admin password 4
switch .1 10:00:00:05:1e:41:00:01 api-version=0x03000041
firmware v4.1.2
domain 1
name "writer one"
)";

// Fixture that opens a session over XML and records the reference of each object hanging off the
// switch, so that a test can address one by its name, such as SNMPCfg.
class XmlAttributeWrites : public sesstest::SessionSim {
protected:
    // Xerces has to be initialised before any parser use, and each Initialize needs its matching
    // Terminate. Doing this per suite spares the individual tests the cost.
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }
    char const *scenario() const override { return kScenario; }

    void SetUp() override
    {
        SessionSim::SetUp();
        std::string const opened = checkedAnswer(
            "OrvAPI_EstablishFabricSessionEx",
            "<Switch IPaddress='" + addr(0) + "' LoginName='admin' Password='password'/>");
        // The blank after the element name demands a Session element with attributes. This is an
        // ASSERT because nothing below can work without a session.
        ASSERT_NE(std::string::npos, opened.find("<Session ")) << opened;
        Element const flat = objectsOf(checkedAnswer("GetAllObjects", "<TEQFormat>Dictionary</TEQFormat>"));
        for (Element const &e : flat.children) {
            // Should the scenario gain a second switch, its session and references would overwrite
            // those of the first, since both land in the same members.
            if (e.name != "Switch")
                continue;
            session = e.attribute("SessionID");
            for (Element const &c : e.children) {
                // Only children that are references carry an OID to keep; plain attributes are
                // passed over. The key is the element name, so a repeated name keeps the last one.
                if (c.isReference())
                    children[c.name] = c.attribute("OID");
            }
        }
        // An answer without a Switch element leaves session empty, and stopping here gives a
        // clearer failure than refused writes later on.
        ASSERT_FALSE(session.empty());
        // Drops what the login and the listing left in the journal, so that the tests can read an
        // empty journal as proof that their own request sent nothing.
        sim.clearJournal(addr(0));
    }

    // An unknown child records a failure and yields a reference with empty text instead of
    // dereferencing end(). ASSERT cannot be used here, because it returns without a value.
    std::string reference(std::string const &child) const
    {
        auto const it = children.find(child);
        EXPECT_TRUE(it != children.end()) << child;
        return "<ObjectReference SessionID='" + session + "'>" + (it != children.end() ? it->second : "") +
               "</ObjectReference>";
    }
    // The value goes between double quotes because composite values contain single ones. Nothing
    // is escaped, so a value must not hold a double quote, an ampersand or a less-than sign.
    std::string write(std::string const &child, std::string const &name, std::string const &value)
    {
        return checkedAnswer("AddAttributes",
                             reference(child) + "<TeqAttribute name='" + name + "' value=\"" + value + "\"/>");
    }
    std::vector<std::string> rows(char const *name)
    {
        std::vector<std::string> out;
        Element const objects = objectsOf(checkedAnswer("GetObjects", reference("SNMPCfg")));
        for (Element const &e : objects.children)
            for (Element const &c : e.children)
                if (c.name == name)
                    out.push_back(c.attribute("SNMPIPAddress") + "/" +
                                  (c.attribute("SNMPCommunity").empty() ? c.attribute("isAccessAllowed")
                                                                        : c.attribute("SNMPCommunity")));
        return out;
    }

    std::string session;
    std::map<std::string, std::string> children;
};

TEST_F(XmlAttributeWrites, CommunityAndAccessSetsReachTheSwitchInOrder)
{
    EXPECT_EQ(xmlAnswer("AddAttributes"),
              write("SNMPCfg", "CommunityInfoSet",
                    "SNMPCommunity='public' SNMPIPAddress='10.0.0.1' SNMPCommunity='ops' SNMPIPAddress='10.0.0.2'"));
    // Here the address leads each pair, the reverse of the community set, and the two blanks
    // between the pairs must make no difference.
    EXPECT_EQ(xmlAnswer("AddAttributes"),
              write("SNMPCfg", "AccessInfoSet",
                    "SNMPIPAddress='10.1.0.1' isAccessAllowed='1'  SNMPIPAddress='10.1.0.2' isAccessAllowed='0'"));
    // Looked up before rows() sends its own requests, so what is found comes from the two writes.
    auto const calls = sim.journalOf(addr(0), 41);
    EXPECT_FALSE(calls.empty());
    EXPECT_EQ((std::vector<std::string>{"10.0.0.1/public", "10.0.0.2/ops"}), rows("CommunityInfo"));
    // The flags were written as decimal 1 and 0 but read back in hexadecimal form.
    EXPECT_EQ((std::vector<std::string>{"10.1.0.1/0x1", "10.1.0.2/0x0"}), rows("AccessInfo"));
}

TEST_F(XmlAttributeWrites, AnAccessFlagBeyondThirtyTwoBitsIsRefusedUnsent)
{
    // The first flag is 2 to the power 32, which would become 0 if cut to 32 bits, the second does
    // not fit 64 bits either, and the third is one below the lowest signed 32-bit number.
    for (char const *flag : {"4294967296", "99999999999999999999", "-2147483649"})
        EXPECT_EQ(xmlAnswer("AddAttributes", xmlFault("ERR_INVALID_PARAMETER", -3)),
                  write("SNMPCfg", "AccessInfoSet",
                        std::string("SNMPIPAddress='10.1.0.1' isAccessAllowed='") + flag + "'"))
            << flag;
    // One check after the loop covers all three flags, since the journal is not cleared between
    // them.
    EXPECT_TRUE(sim.journalOf(addr(0), 41).empty());
}

TEST_F(XmlAttributeWrites, AValueTheObjectRefusesIsSentNowhere)
{
    // The four items are named and in order, so the text splits normally; what sets this value
    // apart is the semicolon inside RemoteDir.
    EXPECT_EQ(xmlAnswer("AddAttributes", xmlFault("ERR_INVALID_PARAMETER", -3)),
              write("SwitchCoreFiles", "FTPCoreFiles",
                    "FTPServerAddress='10.2.2.2' LoginName='op' LoginPassword='pw' RemoteDir='cores;reboot'"));
    EXPECT_TRUE(sim.journalOf(addr(0), 41).empty());
}

char const *const kPlatformScenario = R"(
fabric 10:00:00:05:1e:42:00:00
user admin password 4
switch .1 10:00:00:05:1e:42:00:01 api-version=0x03000041
firmware v4.1.2
domain 1
port 0 20:00:00:05:1e:42:00:10 type=F
device 0 21:00:00:e0:8b:42:00:01 20:00:00:e0:8b:42:00:01 type=2 fcid=0x010000
)";

// Creation, set members and deletion of platforms over XML.
class XmlObjectChanges : public sesstest::SessionSim {
protected:
    char const *scenario() const override { return kPlatformScenario; }
    void SetUp() override
    {
        SessionSim::SetUp();
        std::string const opened = checkedAnswer(
            "OrvAPI_EstablishFabricSessionEx",
            "<Switch IPaddress='" + addr(0) + "' LoginName='admin' Password='password'/>");
        std::size_t const at = opened.find("<Session ");
        ASSERT_NE(std::string::npos, at) << opened;
        // The search starts at the Session element so that a SessionID printed earlier in the
        // answer is not picked up.
        std::size_t const sid = opened.find("SessionID=\"", at);
        ASSERT_NE(std::string::npos, sid);
        // 11 is the length of the text SessionID=" including its quote, so the id runs from there
        // up to the closing quote.
        session = opened.substr(sid + 11, opened.find('"', sid + 11) - sid - 11);
    }
    // The reference is 0009 followed by the fabric name of kPlatformScenario without its colons,
    // so it has to change along with the scenario.
    std::string fabricReference() const
    {
        return "<ObjectReference SessionID='" + session + "'>0009100000051e420000</ObjectReference>";
    }
    // The reference text a creation answered, or empty.
    std::string created(std::string const &answer) const
    {
        std::string const open = "<ObjectReference SessionID=\"" + session + "\" >";
        std::size_t const at = answer.find(open);
        if (at == std::string::npos)
            return std::string();
        std::size_t const start = at + open.size();
        // The 19 characters are the closing tag, 18 long, and the start of the next tag, which
        // leaves no room for a line feed between them.
        EXPECT_EQ(0u, answer.compare(answer.find("</ObjectReference>", start), 19, "</ObjectReference><"))
            << "no line feed after the reference: " << answer;
        return answer.substr(start, answer.find('<', start) - start);
    }
    // Yields the new reference, or an empty text when the creation was refused. Each platform
    // starts with the one management address 10.9.9.1.
    std::string platform(std::string const &name)
    {
        return created(checkedAnswer(
            "CreateFabricObject",
            fabricReference() + "<ObjectDefinition><Object ObjType='15' PlatformName='" + name +
                "' PlatformType='3'/><Sets><Set name='ManagementAddrSet'><SetMember>10.9.9.1</SetMember></Set>"
                "</Sets></ObjectDefinition>"));
    }
    std::string reference(std::string const &oid) const
    {
        return "<ObjectReference SessionID='" + session + "'>" + oid + "</ObjectReference>";
    }

    std::string session;
};

TEST_F(XmlObjectChanges, PlatformsAreCreatedChangedAndDeleted)
{
    std::string const first = platform("host-x");
    // A reference begins with the object type in four hexadecimal digits, and the requested type
    // 15 is 000f. An empty text from a refused creation fails here too.
    ASSERT_EQ("000f", first.substr(0, 4)) << first;
    std::string const second = platform("host-y");
    ASSERT_EQ("000f", second.substr(0, 4));
    sim.clearJournal(addr(0));
    EXPECT_EQ(xmlAnswer("AddSetMember"),
              checkedAnswer("AddSetMember", reference(first) + "<TeqAttribute name='ManagementAddrSet' value='10.9.9.2'/>"));
    // Takes out the address just added, which leaves the platform with its original member.
    EXPECT_EQ(xmlAnswer("RemoveSetMember"),
              checkedAnswer("RemoveSetMember",
                            reference(first) + "<TeqAttribute name='ManagementAddrSet' value='10.9.9.2'/>"));
    std::vector<long long> codes;
    for (auto const &e : sim.journalOf(addr(0), 127))
        codes.push_back(e.num("arg.code"));
    // The exact list also shows that each request produced one such entry, the add before the
    // remove.
    EXPECT_EQ((std::vector<long long>{0x293, 0x392}), codes);

    // Of three references the empty one is left out; both platforms are
    // deregistered (0x380 each).
    sim.clearJournal(addr(0));
    EXPECT_EQ(xmlAnswer("DeleteObjects"),
              checkedAnswer("DeleteObjects", reference(first) + "<ObjectReference SessionID='" + session +
                                                 "'></ObjectReference>" + reference(second)));
    // The vector is used again and would otherwise still hold the two codes of the set member
    // changes.
    codes.clear();
    for (auto const &e : sim.journalOf(addr(0), 40))
        codes.push_back(e.num("arg.code"));
    EXPECT_EQ((std::vector<long long>{0x380, 0x380}), codes);
}

}  // namespace
