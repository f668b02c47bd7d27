// The library-start and proxy commands over XML, without switches: answers
// byte for byte, faults of every command, texts that need escaping, and the
// configuration file of InitializeOrvane.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <orvane/orvapi.h>

#include "support/temp_files.h"
#include "support/xml_check.h"
#include "zelt/session/InitializationMgr.h"

using orvtest::checkedAnswer;
using orvtest::withoutDate;
using orvtest::xmlAnswer;
using orvtest::xmlFault;
using orvtest::xmlProxyEntry;
using orvtest::xmlProxyFault;
using orvtest::xmlProxyLine;
using orvtest::xmlProblems;
using orvtest::xmlRequest;


namespace {

class XmlProxyCommands : public ::testing::Test {
protected:
    void SetUp() override
    {
        unsetenv("FABRIC_CONFIG_FILE");
        InitializationMgr::setShutdownPollMillis(10);
        OrvAPI_ShutdownOrvaneAPI();
    }
    void TearDown() override
    {
        OrvAPI_ShutdownOrvaneAPI();
        InitializationMgr::setShutdownPollMillis(1000);
    }
};

TEST_F(XmlProxyCommands, StartAndStop)
{
    EXPECT_EQ(xmlAnswer("OrvAPI_ShutdownOrvaneAPI", xmlFault("ERR_API_NOT_INITIALIZED", -98)),
              checkedAnswer("OrvAPI_ShutdownOrvaneAPI"));
    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries", xmlFault("ERR_API_NOT_INITIALIZED", -98)),
              checkedAnswer("OrvAPI_ListProxyEntries"));
    EXPECT_EQ(xmlAnswer("OrvAPI_DiscoverFabrics", xmlFault("ERR_API_NOT_INITIALIZED", -98)),
              checkedAnswer("OrvAPI_DiscoverFabrics"));
    EXPECT_EQ(xmlAnswer("OrvAPI_AppendProxyEntry", xmlProxyFault("h", "ERR_API_NOT_INITIALIZED", -98)),
              checkedAnswer("OrvAPI_AppendProxyEntry", xmlProxyEntry("h")));

    EXPECT_EQ(xmlAnswer("OrvAPI_InitializeOrvaneAPI"), checkedAnswer("OrvAPI_InitializeOrvaneAPI"));
    EXPECT_TRUE(InitializationMgr::isInitialized());
    // Already running: the configuration entries change nothing.
    EXPECT_EQ(xmlAnswer("OrvAPI_InitializeOrvaneAPI", xmlFault("ERR_API_INITIALIZED", -99)),
              checkedAnswer("OrvAPI_InitializeOrvaneAPI", "<OrvAP_ConfigEntry pcName='a' pcValue='b'/>"));
    EXPECT_EQ(xmlAnswer("OrvAPI_ShutdownOrvaneAPI"), checkedAnswer("OrvAPI_ShutdownOrvaneAPI"));
    EXPECT_FALSE(InitializationMgr::isInitialized());
    // Starting with configuration entries.
    EXPECT_EQ(xmlAnswer("OrvAPI_InitializeOrvaneAPI"),
              checkedAnswer("OrvAPI_InitializeOrvaneAPI", "<OrvAP_ConfigEntry pcName='a' pcValue='b'/><OrvAP_ConfigEntry/>"));
    EXPECT_TRUE(InitializationMgr::isInitialized());
}

TEST_F(XmlProxyCommands, AppendListAndRemove)
{
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries"), checkedAnswer("OrvAPI_ListProxyEntries"));
    EXPECT_EQ(xmlAnswer("OrvAPI_AppendProxyEntry"), checkedAnswer("OrvAPI_AppendProxyEntry"));  // no entry, no call

    // The second entry's host is listed already: only it gets a fault piece.
    EXPECT_EQ(xmlAnswer("OrvAPI_AppendProxyEntry", xmlProxyFault("10.0.0.1", "ERR_ENTRY_PRESENT", -200)),
              checkedAnswer("OrvAPI_AppendProxyEntry",
                       xmlProxyEntry("10.0.0.1", "admin", "pw1") + xmlProxyEntry("10.0.0.1  ", "other", "pw2") +
                           xmlProxyEntry("10.0.0.2", "op", "pw3")));
    // Listed entries never carry the password.
    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries", xmlProxyLine("10.0.0.1", "admin") + xmlProxyLine("10.0.0.2", "op")),
              checkedAnswer("OrvAPI_ListProxyEntries"));

    // Removal matches the host alone; a failing entry does not stop the next.
    EXPECT_EQ(xmlAnswer("OrvAPI_RemoveProxyEntry", xmlProxyFault("10.0.0.9", "ERR_ENTRY_NOT_PRESENT", -201)),
              checkedAnswer("OrvAPI_RemoveProxyEntry", xmlProxyEntry("10.0.0.9") + xmlProxyEntry("10.0.0.2", "someone-else")));
    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries", xmlProxyLine("10.0.0.1", "admin")), checkedAnswer("OrvAPI_ListProxyEntries"));
    // Without a host attribute the library gets an empty host.
    EXPECT_EQ(xmlAnswer("OrvAPI_RemoveProxyEntry", xmlProxyFault("", "ERR_ENTRY_NOT_PRESENT", -201)),
              checkedAnswer("OrvAPI_RemoveProxyEntry", "<OrvAPI_ProxyEntry/>"));
}

TEST_F(XmlProxyCommands, TextsAreEscapedAndStayUTF8)
{
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    // Appended by the C call: quotation mark, ampersand, less-than sign, a
    // Latin-1 byte and a control character.
    std::string const host = "h\"&<\xe9\x01";
    OrvAPI_ProxyEntry e{const_cast<char *>(host.c_str()), const_cast<char *>("caf\xc3\xa9"),
                        const_cast<char *>("pw")};
    ASSERT_EQ(0, OrvAPI_AppendProxyEntry(&e));
    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries", xmlProxyLine("h&#x22;&#x26;&#x3c;&#xe9;?", "caf\xc3\xa9")),
              checkedAnswer("OrvAPI_ListProxyEntries"));
    // A host echoed from the request is escaped as well.
    EXPECT_EQ(xmlAnswer("OrvAPI_RemoveProxyEntry", xmlProxyFault("a&#x22;b&#x26;c&#x3c;d", "ERR_ENTRY_NOT_PRESENT", -201)),
              checkedAnswer("OrvAPI_RemoveProxyEntry", xmlProxyEntry("a&quot;b&amp;c&lt;d")));
}

TEST_F(XmlProxyCommands, DiscoveryWithoutProxiesAndIdentitiesWithoutFabrics)
{
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    EXPECT_EQ(xmlAnswer("OrvAPI_DiscoverFabrics", "<structFabIdentities>\n</structFabIdentities>\n"
                                                  "<structUnreachableEntries>\n</structUnreachableEntries>\n"
                                                  "<structUnstableEntries>\n</structUnstableEntries>\n"),
              checkedAnswer("OrvAPI_DiscoverFabrics"));
    EXPECT_EQ(xmlAnswer("GetFabricIdentities", xmlFault("ERR_NO_FABRIC", -12)), checkedAnswer("GetFabricIdentities"));
}

TEST_F(XmlProxyCommands, InitializeOrvaneHosts)
{
    // Empty values are skipped; the list replaces the proxy entries.
    EXPECT_EQ(xmlAnswer("InitializeOrvane"),
              checkedAnswer("InitializeOrvane", "<IPAddress value=''/><a><IPAddress value='10.1.1.1'/></a>"));
    EXPECT_TRUE(InitializationMgr::isInitialized());
    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries", xmlProxyLine("10.1.1.1", "")), checkedAnswer("OrvAPI_ListProxyEntries"));
    // Only empty values: an empty list, not the configuration file.
    EXPECT_EQ(xmlAnswer("InitializeOrvane"), checkedAnswer("InitializeOrvane", "<IPAddress value=''/><IPAddress/>"));
    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries"), checkedAnswer("OrvAPI_ListProxyEntries"));
    // No IPAddress at all: the configuration file, and -3 (written by the
    // dispatcher) when none is named.
    EXPECT_EQ(xmlAnswer("InitializeOrvane", xmlFault("ERR_INVALID_PARAMETER", -3)), checkedAnswer("InitializeOrvane"));
    orvtest::TempFile config("orv_fabric_config");
    std::ofstream(config.path()) << "10.2.2.2\n10.3.3.3\n";
    setenv("FABRIC_CONFIG_FILE", config.c_str(), 1);
    EXPECT_EQ(xmlAnswer("InitializeOrvane"), checkedAnswer("InitializeOrvane"));
    unsetenv("FABRIC_CONFIG_FILE");
    EXPECT_EQ(xmlAnswer("OrvAPI_ListProxyEntries", xmlProxyLine("10.2.2.2", "") + xmlProxyLine("10.3.3.3", "")),
              checkedAnswer("OrvAPI_ListProxyEntries"));
}

}  // namespace
