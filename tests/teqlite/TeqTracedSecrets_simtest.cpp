// A session of XML requests traced in every category against the simulated
// fabric: passwords and SNMP communities reach the switch, in every form a
// request can carry them (plain, split over CDATA sections, written with
// references), and none of them reaches the trace.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include <orvane/orvapi.h>

#include "support/temp_files.h"
#include "support/xml_check.h"
#include "tests/teqlite/answer_elements.h"
#include "tests/zelt/session/session_support.h"

using orvtest::checkedAnswer;
using orvtest::xmlAnswer;
using orvtest::xmlFault;
using teqtest::Element;
using teqtest::objectsOf;

namespace {

char const *const kOne = "0002100000051e004901";

char const *const kScenario = R"(
fabric 10:00:00:05:1e:00:49:00
user admin Secret-Login 4
switch .1 10:00:00:05:1e:00:49:01 api-version=0x03000041
firmware v4.1.2
domain 1
set config-text "switch.name:one\n"
set config-keys "[online] switch. ftp. snmp. [non-supported] license."
)";

class XmlTracedSecrets : public sesstest::SessionSim {
protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }
    char const *scenario() const override { return kScenario; }
    void SetUp() override
    {
        SessionSim::SetUp();
        ASSERT_FALSE(traces.path().empty());
        traceFile = traces.file("trace.log");
        all.pcTraceID = const_cast<char *>("Vstl_All");
        ASSERT_EQ(0, OrvAPI_StartTracing(&all, const_cast<char *>(traceFile.c_str())));
    }
    void TearDown() override
    {
        OrvAPI_StopTracing(&all);
        SessionSim::TearDown();
    }
    // The configuration text of the switch's last completed download.
    std::string lastDownload()
    {
        std::vector<std::string> payload;
        sim.command("transfers " + addr(0), &payload);
        std::string text;
        for (std::size_t i = 0; payload.size() > 1 && i + 1 < payload[1].size(); i += 2)
            text += static_cast<char>(std::stoi(payload[1].substr(i, 2), nullptr, 16));
        return text;
    }

    orvtest::TempDir traces{"orv_trace"};
    std::string traceFile;
    OrvAPI_TraceID all{};
};

TEST_F(XmlTracedSecrets, NoPasswordOrCommunityReachesTheTraceInAnyForm)
{
    std::string const opened =
        checkedAnswer("OrvAPI_EstablishFabricSessionEx",
                      "<Switch IPaddress='" + addr(0) + "' LoginName='admin' Password='Secret-Login'/>");
    std::size_t const at = opened.find("SessionID=\"", opened.find("<Session "));
    ASSERT_NE(std::string::npos, at) << opened;
    std::string const sid = opened.substr(at + 11, opened.find('"', at + 11) - at - 11);
    std::string const reference = "<ObjectReference SessionID='" + sid + "'>" + kOne + "</ObjectReference>";

    // Texts the download reads (its CDATA sections joined) and what the
    // switch stores of them.
    struct Download {
        std::string data;
        std::string stored;
    } const downloads[] = {
        {"<![CDATA[ftp.password:Secret-A1\nsnmp.community:Secret-A2\n]]>",
         "ftp.password:Secret-A1\nsnmp.community:Secret-A2\n"},
        {"<![CDATA[ftp.password:Sec]]><![CDATA[ret-B1\n]]>", "ftp.password:Secret-B1\n"},
        {"<![CDATA[ftp.pass]]><![CDATA[word:Secret-B2\nsnmp.comm]]><!-- between --><![CDATA[unity:Secret-B3\n]]>",
         "ftp.password:Secret-B2\nsnmp.community:Secret-B3\n"},
        {"<![CDATA[snmp.]]>\n<![CDATA[Community.2:Secret-B4]]><![CDATA[\n]]>", "snmp.Community.2:Secret-B4\n"},
    };
    for (Download const &d : downloads) {
        SCOPED_TRACE(d.data);
        EXPECT_EQ(xmlAnswer("ConfigurationDownload"),
                  checkedAnswer("ConfigurationDownload", reference + "<ConfigData allowReboot='0'>" + d.data +
                                                             "</ConfigData>"));
        EXPECT_EQ(d.stored, lastDownload());
    }
    // Written with references in plain text, which is no configuration: the
    // download refuses it or passes it over, and its trace is masked all
    // the same.
    for (std::string const data : {"ftp.pass&#119;ord:Secret-C1\n", "snmp.commu&#x6e;ity:Secret-C2&#10;"})
        EXPECT_EQ(xmlAnswer("ConfigurationDownload", xmlFault("ERR_INVALID_PARAMETER", -3)),
                  checkedAnswer("ConfigurationDownload", reference + "<ConfigData>" + data + "</ConfigData>"))
            << data;
    EXPECT_EQ(xmlAnswer("ConfigurationDownload"),
              checkedAnswer("ConfigurationDownload", reference + "<ConfigData><![CDATA[switch.x:1\n]]>"
                                                                 "ftp.pass&#x77;ord:Secret-C3</ConfigData>"));
    EXPECT_EQ("switch.x:1\n", lastDownload());

    // Communities set through the SNMP settings, the setter's name plain and
    // written with a reference.
    std::string snmpOid;
    for (Element const &e : objectsOf(checkedAnswer("GetAllObjects", "<TEQFormat>Dictionary</TEQFormat>")).children)
        for (Element const &c : e.children)
            if (e.name == "Switch" && c.isReference() && c.name == "SNMPCfg")
                snmpOid = c.attribute("OID");
    ASSERT_NE("", snmpOid);
    std::string const snmp = "<ObjectReference SessionID='" + sid + "'>" + snmpOid + "</ObjectReference>";
    for (std::string const name : {"CommunityInfoSet", "Community&#73;nfoSet"})
        EXPECT_EQ(xmlAnswer("AddAttributes"),
                  checkedAnswer("AddAttributes", snmp + "<TeqAttribute name='" + name +
                                                     "' value=\"SNMPCommunity='Secret-D1' SNMPIPAddress='10.0.0.1'\"/>"))
            << name;
    bool sent = false;
    for (auto const &e : sim.journal(addr(0)))
        sent = sent || e.line.find("Secret-D1") != std::string::npos;
    EXPECT_TRUE(sent) << "the community reached the switch";
    // Read back from the switch, it reaches the caller's answer only.
    EXPECT_NE(std::string::npos, checkedAnswer("GetObjects", snmp).find("Secret-D1"));

    // A proxy entry's password, with which a discovery logs in.
    std::string const entry = "<OrvAPI_ProxyEntry pcHostName='" + addr(0) +
                              "' pcUser='admin' pcPassword='Secret-Login'/>";
    EXPECT_EQ(xmlAnswer("OrvAPI_AppendProxyEntry"), checkedAnswer("OrvAPI_AppendProxyEntry", entry));
    EXPECT_NE(std::string::npos, checkedAnswer("OrvAPI_DiscoverFabrics").find("<OrvAPI_FabricIdentity"));
    EXPECT_EQ(xmlAnswer("OrvAPI_RemoveProxyEntry"), checkedAnswer("OrvAPI_RemoveProxyEntry", entry));

    OrvAPI_StopTracing(&all);
    std::string const traced = orvtest::readFile(traceFile);
    EXPECT_NE(std::string::npos, traced.find("ConfigurationDownload"));
    EXPECT_NE(std::string::npos, traced.find("snmp.comm"));
    EXPECT_EQ(std::string::npos, traced.find("Secret-")) << traced;
}

}  // namespace
