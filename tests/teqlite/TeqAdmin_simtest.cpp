// Events, threshold settings, routes, configuration transfers and firmware
// downloads over XML against the simulated fabric: what reaches the switches,
// what the answers hold (every one checked against the answers' schema), and
// that refused requests send nothing.
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/arp_fabricsim.h"
#include "support/loopback.h"
#include "support/oid_text.h"
#include "support/temp_files.h"
#include "support/test_wait.h"
#include "support/xml_check.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TransferCalls.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/access/HBAFirmwareDownload.h"

using orvtest::checkedAnswer;
using orvtest::xmlAnswer;
using orvtest::xmlFault;

namespace {

char const *const kFabricWwn = "10:00:00:05:1e:00:47:00";
// An object identifier written as text: four hex digits for the type, then the WWN without colons.
// 0002 with 10:00:00:05:1e:00:47:01 gives the first switch; the fabric below has type 0009.
char const *const kOne = "0002100000051e004701";
char const *const kTwo = "0002100000051e004702";
char const *const kFabric = "0009100000051e004700";

// The odd configuration text: markup characters, tab, carriage return, the
// bytes 1 and 127, a lone 0xE9 and a UTF-8 "é".
char const *const kScenario = R"(
fabric 10:00:00:05:1e:00:47:00
user admin password 4
switch .1 10:00:00:05:1e:00:47:01 api-version=0x0300006d
firmware v4.1.2
domain 1
set paths 3,4,5,6,7,8,9,10,11,12
set config-text "[Configuration]\\nodd:<&\"^%\x09t\x0dr\x01o\x7fd\xe9l\xc3\xa9u\\nsnmp.contact:me\\n"
set config-keys "[online] snmp. [non-supported] license."
kt-config 7 high=70000 low=-10
kt-threshold 7 2 name=th-two status=1
port 3 20:03:00:05:1e:00:47:01 type=F type-code=2
port 9 20:09:00:05:1e:00:47:01 type=F type-code=2
slot 0 first=0 last=15
device 3 21:00:00:e0:8b:47:00:01 20:00:00:e0:8b:47:00:01 type=1 fcid=0x010301
hba 21:00:00:00:c9:47:00:01 20:00:00:00:c9:47:00:01
hba-attr 21:00:00:00:c9:47:00:01 9 1.00
switch .2 10:00:00:05:1e:00:47:02 api-version=0x0300006d
firmware v4.1.2
domain 2
port 5 20:05:00:05:1e:00:47:02 type=F type-code=2
slot 0 first=0 last=15
device 5 21:00:00:e0:8b:47:00:02 20:00:00:e0:8b:47:00:02 type=1 fcid=0x020501
)";

// The fault for a refused parameter. Tests that expect it mostly also check that the switch's
// journal stayed empty.
std::string fault3()
{
    return xmlFault("ERR_INVALID_PARAMETER", -3);
}

// Reads one Event element ("</Event>\n" ends it); "" on error or after 5 s.
std::string readEvent(int fd)
{
    // Reads byte by byte, because several events follow each other on one connection: a larger
    // read could take the beginning of the next event, which would then be lost to the next call.
    // The wait starts anew with each byte, and an event without its end is given back as it is
    // once it reaches 65536 bytes.
    std::string got;
    char c;
    while (got.size() < 65536 && got.find("</Event>\n") == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 5000) != 1 || ::recv(fd, &c, 1, 0) != 1)
            return "";
        got += c;
    }
    return got;
}

// The texts of the Details elements of an answer, in order.
std::vector<std::string> detailsOf(std::string const &answer)
{
    std::vector<std::string> out;
    // The 9 below is the length of the opening tag. The texts stay escaped as they stand in the
    // answer, so expectations have to be written with their entities.
    for (std::size_t at = answer.find("<Details>"); at != std::string::npos; at = answer.find("<Details>", at + 1)) {
        std::size_t const end = answer.find("</Details>", at);
        out.push_back(answer.substr(at + 9, end - at - 9));
    }
    return out;
}

class XmlAdmin : public sesstest::SessionSim {
protected:
    char const *scenario() const override { return kScenario; }
    void SetUp() override
    {
        // The base class brings up the simulated fabric, so it has to run before a session can be
        // opened on it.
        SessionSim::SetUp();
        OID_t fabric{};
        sessionOid = open(0, &fabric);
        sid = sessionOid.sessionId;
        // 0 cannot serve as a session here, since ref() takes it to mean the session of the
        // fixture.
        ASSERT_NE(0u, sid);
        // Opening the session may already have sent requests to both switches. With empty journals
        // a test can count from its own first request.
        for (int i : {0, 1})
            sim.clearJournal(addr(i));
    }
    void TearDown() override
    {
        // Clients registered by a test live in the process and not in the fixture, so they are
        // removed while the session still exists. The two resets below do the same for settings
        // that XmlFirmware shortens.
        UnRegisterForEvents();
        SessionSim::TearDown();
        TransferSettings::resetDefaults();
        HBAFirmwareSettings::resetDefaults();
    }
    // Tests pass sid + 1 to name a session that is not open.
    std::string ref(std::string const &text, uint32_t session = 0) const
    {
        return "<ObjectReference SessionID='" + std::to_string(session == 0 ? sid : session) + "'>" + text +
               "</ObjectReference>";
    }
    // The management-server requests the switch received, by command code.
    std::vector<long long> codes(int sw = 0)
    {
        std::vector<long long> out;
        for (auto const &e : sim.journalOf(addr(sw), 40))
            out.push_back(e.num("arg.code"));
        return out;
    }
    // The switch's last completed download: "<kind> <text>" for a
    // configuration, "1 <length>" for an image; "none" without one.
    std::string lastDownload(int sw = 0)
    {
        std::vector<std::string> payload;
        sim.command("transfers " + addr(sw), &payload);
        // An image is reported by its length and a sum, so its first line is all there is to
        // return. A configuration comes as hex and is turned back into text, two digits to a
        // character: "6f" gives 'o'.
        if (payload.size() < 2)
            return "none";
        std::string const kind = payload[0].substr(0, payload[0].find(' '));
        if (kind == "1")
            return payload[0];
        std::string text;
        for (std::size_t i = 0; i + 1 < payload[1].size(); i += 2)
            text += static_cast<char>(std::stoi(payload[1].substr(i, 2), nullptr, 16));
        return kind + " " + text;
    }
    // An event line of the fabric, time 1000: a switch state change of the
    // first switch with a text of its own.
    static std::string stateChange(std::string const &text)
    {
        // The line feed ends the event, so several of these strings can be joined and sent as one
        // piece.
        return "40:0:1000:" + orvtest::wwnNumbers(kFabricWwn) + ":" +
               orvtest::wwnNumbers("10:00:00:05:1e:00:47:01") + ":" + text + "\n";
    }

    OID_t sessionOid{};
    uint32_t sid = 0;
};

TEST_F(XmlAdmin, EventsReachRegisteredClientsAndGetEvents)
{
    OID_t fabric = orvtest::oidOf(kFabric, sid);
    // The value 1 travels in the pointer argument itself; it is not the address of a number.
    ASSERT_EQ(0, AddObjectAttributes(&fabric, VSTLATTR_FABRIC_ENABLE_EVENT, reinterpret_cast<void *>(uintptr_t{1})));
    // The listener exists before the registration, because the library connects to it while
    // answering. The connection waits in the socket's queue until accept() below.
    orvtest::LoopbackListener client;
    ASSERT_NE(0, client.port());
    EXPECT_EQ(xmlAnswer("RegisterForEvents"),
              checkedAnswer("RegisterForEvents",
                            "<EventDestination ipAddr='127.0.0.1' port='" + std::to_string(client.port()) + "'/>"));
    int const connection = client.accept();
    ASSERT_LE(0, connection);

    std::string const lines = stateChange("one a<&\"b") + stateChange("two") + stateChange("three");
    // Three event lines in one write, given as hex so that the quote, the markup characters and
    // the line feeds get through the simulator's command line unchanged.
    EXPECT_EQ("ok sent=1 closed=0", sim.command("event " + addr(0) + " hex " + arptest::hex(lines)));
    std::vector<std::string> delivered;
    for (int i = 0; i < 3; ++i)
        delivered.push_back(readEvent(connection));
    ::close(connection);
    // readEvent() returns an empty string on failure, so a filled third entry shows that all three
    // events came before the timeout.
    ASSERT_NE("", delivered[2]);
    // In element text the characters < and & are escaped, while the quote may stay as it is.
    EXPECT_NE(std::string::npos, delivered[0].find("<Details>one a&lt;&amp;\"b</Details>")) << delivered[0];
    EXPECT_NE(std::string::npos, delivered[0].find("<Host>")) << "a socket client learns its host";

    // Two of the three in order, then the last; each answer well-formed.
    std::string const target = "<EventTarget startEventId='0' endEventId='4294967295' maxEvents='2'/>";
    std::string const first = checkedAnswer("GetEvents", target);
    EXPECT_EQ((std::vector<std::string>{"one a&lt;&amp;\"b", "two"}), detailsOf(first)) << first;
    EXPECT_EQ(std::string::npos, first.find("<Host>"));
    EXPECT_NE(std::string::npos, first.find("<FabricOID>" + std::string(kFabric) + "</FabricOID>"));
    // The same request again: events already handed out do not come back. The second answer holds
    // the one event left over and the third an empty list, which is not a fault.
    std::string const second = checkedAnswer("GetEvents", target);
    EXPECT_EQ(std::vector<std::string>{"three"}, detailsOf(second)) << second;
    EXPECT_EQ(xmlAnswer("GetEvents", "<EventList>\n</EventList>\n"), checkedAnswer("GetEvents", target));
    // Without a target the request is refused with code 2 and no error name.
    EXPECT_EQ(xmlAnswer("GetEvents", xmlFault("", 2)), checkedAnswer("GetEvents"));

    // Removing every client closes the connection of this one.
    orvtest::LoopbackListener later;
    EXPECT_EQ(xmlAnswer("RegisterForEvents"),
              checkedAnswer("RegisterForEvents",
                            "<EventDestination ipAddr='127.0.0.1' port='" + std::to_string(later.port()) + "'/>"));
    int const laterConnection = later.accept();
    ASSERT_LE(0, laterConnection);
    EXPECT_EQ(xmlAnswer("UnRegisterForEvents"), checkedAnswer("UnRegisterForEvents"));
    char byte;
    pollfd p{laterConnection, POLLIN, 0};
    // The socket becomes readable when the other side closes, and recv() then returns 0. The poll
    // before it keeps a connection left open from blocking the test for good.
    EXPECT_EQ(1, ::poll(&p, 1, 5000));
    EXPECT_EQ(0, ::recv(laterConnection, &byte, 1, 0));
    ::close(laterConnection);
}

TEST_F(XmlAdmin, ThresholdSettingsSendOnlyWhatTheRequestNames)
{
    // Behind the type 0024 and the switch's WWN stand three more groups of four digits. The
    // threshold entry used further down differs in its type, 0025, and in its last group.
    std::string const area = ref("0024100000051e004701000200060000");
    auto setting = [](std::string const &name, std::string const &value) {
        return "<TeqAttribute name='" + name + "' value='" + value + "'/>";
    };
    EXPECT_EQ(xmlAnswer("ModifyObject"), checkedAnswer("ModifyObject", area + setting("CustomHighBoundary", "-5")));
    auto calls = sim.journalOf(addr(0), 40);
    // One request and no more: the setting is sent without first reading the old values from the
    // switch.
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0x710, calls[0].num("arg.code"));
    EXPECT_NE(std::string::npos, calls[0].line.find("-5")) << calls[0].line;

    // A refused value, also after a good one: the echo, -3, nothing sent.
    sim.clearJournal(addr(0));
    EXPECT_EQ(xmlAnswer("ModifyObject", "<OriginalRequest><DataRequest>\nname:CustomLowBoundary\nvalue:5x\n"
                                        "</DataRequest></OriginalRequest>\n" +
                                            fault3()),
              checkedAnswer("ModifyObject",
                            area + setting("CustomHighBoundary", "7") + setting("CustomLowBoundary", "5x")));
    EXPECT_TRUE(codes().empty());
    // A class identifier has no settings here: -20, no template asked for.
    EXPECT_EQ(xmlAnswer("ModifyObject", xmlFault("ERR_BAD_OBJ_TYPE", -20)),
              checkedAnswer("ModifyObject", ref("0037100000051e0000470100002") + setting("ThreshStatus", "1")));
    EXPECT_TRUE(codes().empty());

    // A threshold entry takes its status.
    EXPECT_EQ(xmlAnswer("ModifyObject"),
              checkedAnswer("ModifyObject", ref("0025100000051e004701000200060002") + setting("ThreshStatus", "2")));
    // Just the fact that something was sent is checked here, not how many requests it takes.
    EXPECT_FALSE(codes().empty());
}

TEST_F(XmlAdmin, RoutesBetweenSwitchesAndPorts)
{
    std::string const legal = checkedAnswer("GetLegalRouteTableEntries", "<Switch SessionID='" + std::to_string(sid) +
                                                                             "'>" + kOne + "</Switch><DestSwitch "
                                                                             "SessionID='" + std::to_string(sid) +
                                                                             "'>" + kTwo + "</DestSwitch>");
    // The switch names its paths by number, and the answer turns each into a port WWN of the first
    // switch: path 3 becomes 20:03 and path 4 becomes 20:04 in front of the same six bytes.
    EXPECT_NE(std::string::npos, legal.find("<ObjectReference>20:03:00:05:1e:00:47:01</ObjectReference>\n"
                                            "<ObjectReference>20:04:00:05:1e:00:47:01</ObjectReference>\n"))
        << legal;
    EXPECT_EQ(std::string::npos, legal.find("Fault"));
    // Both settings are cleared so that the switch reports no path at all. The answer is then a
    // plain fault text without name or code.
    ASSERT_TRUE(sim.modify(addr(0), "set paths \"\""));
    ASSERT_TRUE(sim.modify(addr(0), "set path-count 0"));
    EXPECT_EQ(xmlAnswer("GetLegalRouteTableEntries", "<Fault>No entry found</Fault>\n"),
              checkedAnswer("GetLegalRouteTableEntries", "<Switch SessionID='" + std::to_string(sid) + "'>" + kOne +
                                                             "</Switch><DestSwitch SessionID='" + std::to_string(sid) +
                                                             "'>" + kTwo + "</DestSwitch>"));

    // The source port and the session of the destination vary between the calls below; the exit
    // port stays 7.
    auto route = [&](std::string const &in, uint32_t destSession) {
        return "<Switch switchOID='" + std::string(kOne) + "' SessionID='" + std::to_string(sid) + "' inPort='" + in +
               "'/><DestSwitch switchOID='" + std::string(kTwo) + "' SessionID='" + std::to_string(destSession) +
               "' outPort='7'/>";
    };
    sim.clearJournal(addr(0));
    EXPECT_EQ(xmlAnswer("SetRouteTableEntry"), checkedAnswer("SetRouteTableEntry", route("3", sid)));
    auto calls = sim.journalOf(addr(0), 40);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(0x408, calls[0].num("arg.code"));
    // Both WWNs belong to the first switch: the route is set where the frames come in and names
    // the port through which they leave, 3 to 20:03 and 7 to 20:07.
    EXPECT_EQ("20:03:00:05:1e:00:47:01", calls[0].get("route.first"));
    EXPECT_EQ("20:07:00:05:1e:00:47:01", calls[0].get("route.exit"));

    sim.clearJournal(addr(0));
    // Both switches have to belong to one session. The source's session is valid here, so it is
    // the difference that is refused.
    EXPECT_EQ(xmlAnswer("SetRouteTableEntry", xmlFault("ERR_CROSS_SESSION", -225)),
              checkedAnswer("SetRouteTableEntry", route("3", sid + 1)));
    // 65537 would name port 1.
    EXPECT_EQ(xmlAnswer("SetRouteTableEntry", fault3()), checkedAnswer("SetRouteTableEntry", route("65537", sid)));
    // Covers both refused requests above, since the journal was cleared before the first of them.
    EXPECT_TRUE(codes().empty());

    // The route between two N-ports (met by listing the session's objects).
    ObjTypeGeneric **all = nullptr;
    ASSERT_EQ(0, OrvAPI_GetAllObjectsBySession(&sessionOid, &all));
    // The array ends with a null pointer. The objects and the array are released separately, the
    // array last because the loop still reads from it.
    for (ObjTypeGeneric **r = all; *r != nullptr; ++r)
        orvFreeObject(*r);
    orvFreeObject(all);
    std::string const pair = "<PortPairReference source='001a210000e08b470001' dest='001a210000e08b470002' "
                             "SessionID='" +
                             std::to_string(sid) + "'/>";
    std::string const routeAnswer = checkedAnswer("PortPairToRouteOID", pair);
    char head[64];
    // The answer writes the session in hex, while requests carry it in decimal. 0011 is the type
    // with which the identifier of a route begins.
    std::snprintf(head, sizeof head, "<ObjectReference SessionID=\"0x%x\" >0011", sid);
    EXPECT_NE(std::string::npos, routeAnswer.find(head)) << routeAnswer;
    EXPECT_NE(std::string::npos, routeAnswer.find("</ObjectReference></TEQResponse>\n")) << "no line feed after it";
    // The route's record answers its element, valid.
    std::size_t const at = routeAnswer.find(" >0011") + 2;
    std::string const routeOid = routeAnswer.substr(at, routeAnswer.find('<', at) - at);
    std::string const element =
        checkedAnswer("GetObjects", "<ObjectReference SessionID='" + std::to_string(sid) + "'>" + routeOid +
                                         "</ObjectReference>");
    // The type is written as a number here, 0x11 for the leading 0011, and the identifier has to
    // come back exactly as it was given.
    EXPECT_NE(std::string::npos, element.find("<Route ObjType=\"0x11\" OID=\"" + routeOid + "\" ")) << element;
}

TEST_F(XmlAdmin, ConfigurationKeyLists)
{
    // A type of ONLINEX is answered like the online list, and so is a request without a type. The
    // lower-case form below gets the other list, so the case of the letters counts.
    std::string const online = checkedAnswer("ConfigurationPrefix", ref(kOne) + "<Parameters type='ONLINEX'/>");
    EXPECT_EQ(xmlAnswer("ConfigurationPrefix", "<ParameterType>CFG_ONLINE_DOWNLOADABLE</ParameterType>\n"
                                               "<ParameterList>snmp.\n</ParameterList>\n"),
              online);
    EXPECT_EQ(online, checkedAnswer("ConfigurationPrefix", ref(kOne) + "<Parameters/>"));
    std::string const never = checkedAnswer("ConfigurationPrefix", ref(kOne) + "<Parameters type='online'/>");
    // The key from the scenario comes first, followed directly by the built-in ones.
    std::size_t const start = never.find("<ParameterList>license.\nD_Options.OPTIONS_POLICY\n");
    ASSERT_NE(std::string::npos, start) << never;
    EXPECT_NE(std::string::npos, never.find("<ParameterType>CFG_NON_DOWNLOADABLE</ParameterType>"));
    // 15 is the length of the opening tag. Each key ends with a line feed, so counting line feeds
    // counts keys.
    std::string const list = never.substr(start + 15, never.find("</ParameterList>") - start - 15);
    EXPECT_EQ(25, std::count(list.begin(), list.end(), '\n')) << "one key and the 24 built-in ones: " << list;
    EXPECT_NE(std::string::npos, list.find("A_Dcc.DCC_POLICY\n"));
}

TEST_F(XmlAdmin, ConfigurationsUploadWellFormedAndDownloadAsWritten)
{
    // Markup characters, the quote, ^ and % come back as character references, tab and carriage
    // return as they are. Byte 1 may not appear in XML 1.0 even as a reference and becomes a
    // question mark. 0x7f and the lone 0xE9 become references, while the two bytes of a valid
    // UTF-8 "é" pass unchanged.
    EXPECT_EQ(xmlAnswer("ConfigurationUpload", "<ConfigData>[Configuration]\nodd:&#x3c;&#x26;&#x22;&#x5e;&#x25;\tt\rr?o"
                                               "&#x7f;d&#xe9;l\xc3\xa9u\nsnmp.contact:me\n</ConfigData>\n"),
              checkedAnswer("ConfigurationUpload", ref(kOne)));
    // The switch exists, but not in that session, so the answer is -21 and not a refused
    // parameter.
    EXPECT_EQ(xmlAnswer("ConfigurationUpload", xmlFault("ERR_NOT_FOUND", -21)),
              checkedAnswer("ConfigurationUpload", ref(kOne, sid + 1)));

    // A reference as CDATA reaches the switch as its six characters.
    EXPECT_EQ(xmlAnswer("ConfigurationDownload"),
              checkedAnswer("ConfigurationDownload",
                            ref(kOne) + "<ConfigData><![CDATA[snmp.contact:&#x3c;\n]]></ConfigData>"));
    // Kind 2 is the download without a reboot. Inside CDATA a reference is plain text, so it must
    // not be turned into a bracket on the way.
    EXPECT_EQ("2 snmp.contact:&#x3c;\n", lastDownload());

    // Two sections make one text: "]]>" crosses them.
    EXPECT_EQ(xmlAnswer("ConfigurationDownload"),
              checkedAnswer("ConfigurationDownload", ref(kOne) + "<ConfigData>\n <![CDATA[snmp.contact:a]]]]>"
                                                                 "<![CDATA[>b\n]]>\n</ConfigData>"));
    EXPECT_EQ("2 snmp.contact:a]]>b\n", lastDownload());

    // A key that needs a reboot: "1 " allows it (trailing blanks go), answered 100.
    EXPECT_EQ(xmlAnswer("ConfigurationDownload"),
              checkedAnswer("ConfigurationDownload",
                            ref(kOne) + "<ConfigData allowReboot='1 '><![CDATA[zone.x:1\n]]></ConfigData>"));
    // Kind 3 is the download that ends with a reboot of the switch.
    EXPECT_EQ("3 zone.x:1\n", lastDownload());
    // A leading blank is not forgiven as a trailing one is: ' 1' does not count as permission. The
    // key needs a reboot, so the request is echoed and answered with 101.
    EXPECT_EQ(xmlAnswer("ConfigurationDownload", "<OriginalRequest>\n<DataRequest>\n" + std::string(kOne) +
                                                     "\nzone.y:1\n\n</DataRequest>\n</OriginalRequest>\n" +
                                                     xmlFault("FAIL_REBOOT", 101)),
              checkedAnswer("ConfigurationDownload",
                            ref(kOne) + "<ConfigData allowReboot=' 1'><![CDATA[zone.y:1\n]]></ConfigData>"));

    // A key never downloaded: the request echoed, escaped, and -50.
    sim.clearJournal(addr(0));
    // The key begins with "license.", which the scenario lists as not supported. In the echo the
    // end mark that was split over two sections stands in one piece, so its bracket has to be
    // escaped like the other two characters.
    EXPECT_EQ(xmlAnswer("ConfigurationDownload", "<OriginalRequest>\n<DataRequest>\n" + std::string(kOne) +
                                                     "\nlicense.key:&#x3c;&#x26;]]&#x3e;\n\n</DataRequest>\n"
                                                     "</OriginalRequest>\n" +
                                                     xmlFault("ERR_CFG_NON_DOWNLOADABLE", -50)),
              checkedAnswer("ConfigurationDownload", ref(kOne) + "<ConfigData><![CDATA[license.key:<&]]]]>"
                                                                 "<![CDATA[>\n]]></ConfigData>"));
    // The switch may be asked for its key lists to reach this decision, so an empty journal cannot
    // be expected; it is the start of a download that must be missing. lastDownload() would still
    // show the one from before.
    for (long long code : codes())
        EXPECT_NE(0x728, code) << "nothing downloaded";
}

class XmlFirmware : public XmlAdmin {
protected:
    void SetUp() override
    {
        // The session comes first. The short waits then keep tests with wait='1' quick, and
        // XmlAdmin's TearDown puts the defaults back.
        XmlAdmin::SetUp();
        TransferSettings::setVerifyPolls(3);
        TransferSettings::setVerifyWaitMs(10);
        HBAFirmwareSettings::setConfirmPauseMs(10);
    }
    // An image file of a body of n bytes whose header holds its checksum.
    std::string writeImage(std::size_t n)
    {
        // Builds the smallest file that passes the checksum test: a header of zeros with the
        // body's sum in bytes 8 and 9, low byte first, and the body behind it. The stream is
        // closed when the function returns, so the caller gets the path of a complete file.
        std::vector<unsigned char> body(n);
        for (std::size_t i = 0; i < n; ++i)
            body[i] = static_cast<unsigned char>(i * 13 + 5);
        std::vector<unsigned char> header(184, 0);
        uint16_t const sum = coffFlashSum(body.data(), static_cast<int>(n));
        header[8] = static_cast<unsigned char>(sum & 0xff);
        header[9] = static_cast<unsigned char>(sum >> 8);
        std::string const path = dir.file("image.bin");
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<char *>(header.data()), 184);
        out.write(reinterpret_cast<char *>(body.data()), static_cast<std::streamsize>(n));
        return path;
    }
    // Firmware requests carry the identifier in an attribute and the Firmware element as content,
    // unlike ref(), where the identifier is the content.
    std::string switchRef(std::string const &oid, std::string const &firmware = "") const
    {
        return "<ObjectReference OID='" + oid + "' SessionID='" + std::to_string(sid) + "'>" + firmware +
               "</ObjectReference>";
    }
    orvtest::TempDir dir;
};

TEST_F(XmlFirmware, SwitchDownloadsAnswerTheirCompletion)
{
    std::string const image = writeImage(2000);
    // An unknown identifier comes back in the status text, escaped.
    std::string const answer = checkedAnswer(
        "FirmwareDownloadDirect", switchRef("0002&lt;&amp;", "<Firmware firmwarePath='" + image + "' wait='1'/>") +
                                      switchRef(kOne));
    char entry[96];
    // A status entry has the form identifier:session:result; with 0 for success. The entry of the
    // unknown identifier has no session, just the text and -3.
    std::snprintf(entry, sizeof entry, "%s:%u:0;", kOne, sid);
    EXPECT_EQ(xmlAnswer("FirmwareDownloadDirect",
                        "<CompletionStatus>0002&#x3c;&#x26;:-3;" + std::string(entry) + "</CompletionStatus>\n"),
              answer);
    // The body of 2000 bytes starts at 32832 in the image, so the switch receives 34832 bytes.
    EXPECT_EQ("1 " + std::to_string(32832 + 2000), lastDownload());

    sim.clearJournal(addr(0));
    // wait takes a number; 'yes' is refused before the switch is contacted.
    EXPECT_EQ(xmlAnswer("FirmwareDownloadDirect", fault3()),
              checkedAnswer("FirmwareDownloadDirect",
                            switchRef(kOne, "<Firmware firmwarePath='" + image + "' wait='yes'/>")));
    EXPECT_TRUE(codes().empty());

    // The self download: the password reaches the switch and nothing else.
    orvtest::TempDir traces("orv_trace");
    std::string const traceFile = traces.file("trace.log");
    // Tracing covers all areas while the request runs, so a password written by any of them would
    // end up in the file. It is stopped before the file is read.
    OrvAPI_TraceID all{};
    all.pcTraceID = const_cast<char *>("Vstl_All");
    ASSERT_EQ(0, OrvAPI_StartTracing(&all, const_cast<char *>(traceFile.c_str())));
    std::string const self = checkedAnswer(
        "FirmwareDownloadSelf", switchRef(kOne, "<Firmware firmwarePath='/fw/v7.bin' hostName='ftp1' "
                                                "hostLogin='fwuser' hostPassword='Pa55-Secret' wait='1'/>"));
    OrvAPI_StopTracing(&all);
    EXPECT_EQ(xmlAnswer("FirmwareDownloadSelf", "<CompletionStatus>" + std::string(entry) + "</CompletionStatus>\n"),
              self);
    // Other requests may surround the self download, so the journal is searched for 0x732 and its
    // length is not checked.
    bool sent = false;
    for (auto const &e : sim.journalOf(addr(0), 40))
        sent = sent || e.num("arg.code") == 0x732;
    EXPECT_TRUE(sent);
    std::ifstream in(traceFile);
    std::string const traced((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Shows that the request was traced at all. Without this an empty trace file would pass the
    // password check below.
    EXPECT_NE(std::string::npos, traced.find("FirmwareDownloadSelf"));
    EXPECT_EQ(std::string::npos, traced.find("Pa55-Secret"));
}

TEST_F(XmlFirmware, AdapterDownloadEchoesTheFileName)
{
    // The blanks in front of the identifier are meant to be there: the text of an element may be
    // indented by the client.
    std::string const adapter = "<ObjectReference SessionID='" + std::to_string(sid) +
                                "'>  000721000000c9470001</ObjectReference>";
    // The file name is echoed without its leading blanks and with its quote as a reference, since
    // the echo puts the name between quotes of its own.
    EXPECT_EQ(xmlAnswer("HBAFirmwareDownload", "<OriginalRequest>\n<DataRequest>\nHBAFirmwareDownload: "
                                               "Filename=\"/tmp/a&#x22;b.bin\"\n</DataRequest>\n</OriginalRequest>\n" +
                                                   fault3()),
              checkedAnswer("HBAFirmwareDownload", adapter + "<Resource>  /tmp/a\"b.bin</Resource><Flags>0</Flags>"));
    // Without a Resource element there is no name to repeat, so the fault stands alone.
    EXPECT_EQ(xmlAnswer("HBAFirmwareDownload", fault3()), checkedAnswer("HBAFirmwareDownload", adapter));
}

}  // namespace
