// Proxies and discovery over XML against the simulated fabric: the answers
// byte for byte, each checked against the answers' schema.
#include <gtest/gtest.h>

#include <string>

#include <orvane/orvapi.h>

#include "support/xml_check.h"
#include "zelt/disc_support.h"

using orvtest::withoutDate;
using orvtest::xmlAnswer;
using orvtest::xmlFault;
using orvtest::xmlRequest;

namespace {

using namespace disctest;

std::string const kUserOutsideBMP = "op\xf0\x9f\x98\x80";  // "op" and U+1F600

class XmlDiscovery : public SimFabric {
protected:
    std::string answerOf(std::string const &command, std::string const &body = "")
    {
        orvtest::XmlAnswer answer = orvtest::runXml(xmlRequest(command, body));
        EXPECT_TRUE(answer.ok) << answer.text;
        EXPECT_EQ("", orvtest::xmlProblems(answer.text)) << answer.text;
        return withoutDate(answer.text);
    }
    static std::string entry(std::string const &host, std::string const &user, std::string const &password)
    {
        return "<OrvAPI_ProxyEntry pcHostName='" + host + "' pcUser='" + user + "' pcPassword='" + password + "'/>";
    }
    static std::string line(std::string const &host, std::string const &user)
    {
        return "<OrvAPI_ProxyEntry pcHostName=\"" + host + "\" pcUser=\"" + user + "\" pcPassword=\"\" />\n";
    }
};

TEST_F(XmlDiscovery, ProxiesDiscoveryAndIdentities)
{
    // The red fabric's first proxy appended twice: one fault piece, nothing for the others.
    EXPECT_EQ(xmlAnswer("OrvAPI_AppendProxyEntry",
                        "<OrvAPI_ProxyEntry pcHost=\"" + addr(RED1) + "\" >" + xmlFault("ERR_ENTRY_PRESENT", -200) +
                            "</OrvAPI_ProxyEntry>"),
              answerOf("OrvAPI_AppendProxyEntry",
                       entry(addr(BLUE1), "admin", "password") + entry(dead, "admin", "password") +
                           entry(addr(RED1), "admin", "password") + entry(addr(RED2), kUserOutsideBMP, "x") +
                           entry(addr(RED1), "admin", "password")));

    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries", line(addr(BLUE1), "admin") + line(dead, "admin") +
                                                       line(addr(RED1), "admin") + line(addr(RED2), kUserOutsideBMP)),
              answerOf("OrvAPI_ListProxyEntries"));

    // Both fabrics in ascending WWN, the proxy that does not answer as unreachable.
    std::string const fabrics =
        "<structFabIdentities>\n"
        "<OrvAPI_FabricIdentity>\n"
        "<structFabSig structFabricOID=\"0009100000051e000a00\" >\n"
        "<structSwitchOIDs>0002100000051e000a01</structSwitchOIDs>\n"
        "<structSwitchOIDs>0002100000051e000a02</structSwitchOIDs>\n"
        "<structSwitchOIDs>0002100000051e000a03</structSwitchOIDs>\n"
        "</structFabSig>\n" +
        line(addr(RED1), "admin") + line(addr(RED2), kUserOutsideBMP) +
        "</OrvAPI_FabricIdentity>\n"
        "<OrvAPI_FabricIdentity>\n"
        "<structFabSig structFabricOID=\"0009200000051e000b00\" >\n"
        "<structSwitchOIDs>0002100000051e000b01</structSwitchOIDs>\n"
        "<structSwitchOIDs>0002100000051e000b02</structSwitchOIDs>\n"
        "</structFabSig>\n" +
        line(addr(BLUE1), "admin") +
        "</OrvAPI_FabricIdentity>\n"
        "</structFabIdentities>\n"
        "<structUnreachableEntries>\n" +
        line(dead, "admin") +
        "</structUnreachableEntries>\n"
        "<structUnstableEntries>\n"
        "</structUnstableEntries>\n";
    EXPECT_EQ(xmlAnswer("OrvAPI_DiscoverFabrics", fabrics), answerOf("OrvAPI_DiscoverFabrics"));

    EXPECT_EQ(xmlAnswer("GetFabricIdentities", "\n<FabricReference OID=\"0009100000051e000a00\" IPAddress=\"" +
                                                   addr(RED1) + "\" />\n\n<FabricReference OID=\"0009200000051e000b00\" "
                                                   "IPAddress=\"" + addr(BLUE1) + "\" />\n"),
              answerOf("GetFabricIdentities"));

    EXPECT_EQ(xmlAnswer("OrvAPI_ShutdownOrvaneAPI"), answerOf("OrvAPI_ShutdownOrvaneAPI"));
    EXPECT_EQ(xmlAnswer("OrvAPI_DiscoverFabrics", xmlFault("ERR_API_NOT_INITIALIZED", -98)),
              answerOf("OrvAPI_DiscoverFabrics"));
}

TEST_F(XmlDiscovery, InitializeOrvaneThenIdentitiesInitialiseOnDemand)
{
    ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    EXPECT_EQ(xmlAnswer("InitializeOrvane"),
              answerOf("InitializeOrvane", "<IPAddress value='" + addr(BLUE1) + "'/><IPAddress value='" + dead + "'/>"));
    EXPECT_EQ(xmlAnswer("GetFabricIdentities",
                        "\n<FabricReference OID=\"0009200000051e000b00\" IPAddress=\"" + addr(BLUE1) + "\" />\n"),
              answerOf("GetFabricIdentities"));
}

}  // namespace
