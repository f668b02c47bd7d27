// Proxies and discovery over XML against the simulated fabric: the answers
// byte for byte, each checked against the answers' schema.
#include <gtest/gtest.h>

#include <string>

#include <orvane/orvapi.h>

#include "support/xml_check.h"
#include "zelt/session/disc_support.h"

using orvtest::checkedAnswer;
using orvtest::withoutDate;
using orvtest::xmlAnswer;
using orvtest::xmlFault;
using orvtest::xmlProxyEntry;
using orvtest::xmlProxyFault;
using orvtest::xmlProxyLine;
using orvtest::xmlRequest;

namespace {

using namespace disctest;

// Sends XML commands to the library over a simulated red and blue fabric and compares each whole
// answer with the expected text. The steps of a test depend on each other, because the library
// keeps the proxies between requests: those appended first are then listed, drive discovery and
// supply the identities, until a shutdown ends the sequence. The second test starts from a stopped
// library instead. The user name here needs four UTF-8 bytes for one character, so it shows
// whether names survive the way in and back out.
std::string const kUserOutsideBMP = "op\xf0\x9f\x98\x80";  // "op" and U+1F600

class XmlDiscovery : public SimFabric {};

TEST_F(XmlDiscovery, ProxiesDiscoveryAndIdentities)
{
    // The red fabric's first proxy appended twice: one fault piece, nothing for the others.
    EXPECT_EQ(xmlAnswer("OrvAPI_AppendProxyEntry", xmlProxyFault(addr(RED1), "ERR_ENTRY_PRESENT", -200)),
              checkedAnswer("OrvAPI_AppendProxyEntry",
                       xmlProxyEntry(addr(BLUE1), "admin", "password") + xmlProxyEntry(dead, "admin", "password") +
                           xmlProxyEntry(addr(RED1), "admin", "password") + xmlProxyEntry(addr(RED2), kUserOutsideBMP, "x") +
                           xmlProxyEntry(addr(RED1), "admin", "password")));

    // The list follows the order of appending. RED1 stands in it once, so the refused duplicate
    // neither added a line nor removed the first one.
    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries", xmlProxyLine(addr(BLUE1), "admin") + xmlProxyLine(dead, "admin") +
                                                       xmlProxyLine(addr(RED1), "admin") + xmlProxyLine(addr(RED2), kUserOutsideBMP)),
              checkedAnswer("OrvAPI_ListProxyEntries"));

    // Both fabrics in ascending WWN, the proxy that does not answer as unreachable.
    std::string const fabrics =
        "<structFabIdentities>\n"
        "<OrvAPI_FabricIdentity>\n"
        "<structFabSig structFabricOID=\"0009100000051e000a00\" >\n"
        "<structSwitchOIDs>0002100000051e000a01</structSwitchOIDs>\n"
        "<structSwitchOIDs>0002100000051e000a02</structSwitchOIDs>\n"
        "<structSwitchOIDs>0002100000051e000a03</structSwitchOIDs>\n"
        "</structFabSig>\n" +
        xmlProxyLine(addr(RED1), "admin") + xmlProxyLine(addr(RED2), kUserOutsideBMP) +
        "</OrvAPI_FabricIdentity>\n"
        "<OrvAPI_FabricIdentity>\n"
        "<structFabSig structFabricOID=\"0009200000051e000b00\" >\n"
        "<structSwitchOIDs>0002100000051e000b01</structSwitchOIDs>\n"
        "<structSwitchOIDs>0002100000051e000b02</structSwitchOIDs>\n"
        "</structFabSig>\n" +
        xmlProxyLine(addr(BLUE1), "admin") +
        "</OrvAPI_FabricIdentity>\n"
        "</structFabIdentities>\n"
        "<structUnreachableEntries>\n" +
        xmlProxyLine(dead, "admin") +
        "</structUnreachableEntries>\n"
        "<structUnstableEntries>\n"
        "</structUnstableEntries>\n";
    // The request has no body: discovery works from the proxies appended above. The red fabric
    // lists three switches but only the two proxies given for it.
    EXPECT_EQ(xmlAnswer("OrvAPI_DiscoverFabrics", fabrics), checkedAnswer("OrvAPI_DiscoverFabrics"));

    // One reference per fabric, carrying the address of the proxy appended first: RED1 stands for
    // the red fabric and RED2 does not appear.
    EXPECT_EQ(xmlAnswer("GetFabricIdentities", "\n<FabricReference OID=\"0009100000051e000a00\" IPAddress=\"" +
                                                   addr(RED1) + "\" />\n\n<FabricReference OID=\"0009200000051e000b00\" "
                                                   "IPAddress=\"" + addr(BLUE1) + "\" />\n"),
              checkedAnswer("GetFabricIdentities"));

    // Must come last, since the next request shows that discovery after a shutdown is a fault and
    // not an empty list.
    EXPECT_EQ(xmlAnswer("OrvAPI_ShutdownOrvaneAPI"), checkedAnswer("OrvAPI_ShutdownOrvaneAPI"));
    EXPECT_EQ(xmlAnswer("OrvAPI_DiscoverFabrics", xmlFault("ERR_API_NOT_INITIALIZED", -98)),
              checkedAnswer("OrvAPI_DiscoverFabrics"));
}

TEST_F(XmlDiscovery, InitializeOrvaneThenIdentitiesInitialiseOnDemand)
{
    // Stops the library so that InitializeOrvane has to start it itself.
    ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    // The address that does not answer is accepted here without a fault.
    EXPECT_EQ(xmlAnswer("InitializeOrvane"),
              checkedAnswer("InitializeOrvane", "<IPAddress value='" + addr(BLUE1) + "'/><IPAddress value='" + dead + "'/>"));
    // No discovery was requested before this. Only the blue fabric appears, as no red proxy was
    // given, and the dead address leaves no trace.
    EXPECT_EQ(xmlAnswer("GetFabricIdentities",
                        "\n<FabricReference OID=\"0009200000051e000b00\" IPAddress=\"" + addr(BLUE1) + "\" />\n"),
              checkedAnswer("GetFabricIdentities"));
}

}  // namespace
