// The identifier, event, threshold-setting and transfer commands over XML
// without switches: identifiers encoded and decoded byte for byte, class and
// area names, the escaped form of an uploaded configuration, and every
// refusal a handler makes before the library asks a switch.
#include <gtest/gtest.h>

#include <string>

#include <orvane/orvapi.h>

#include "support/xml_check.h"
#include "teqlite/KtNaming.h"
#include "teqlite/TeqHandlers.h"
#include "teqlite/XmlText.h"
#include "zelt/session/InitializationMgr.h"

using orvtest::checkedAnswer;
using orvtest::xmlAnswer;
using orvtest::xmlFault;

namespace {

// Checks the XML commands that can be judged without a switch, by comparing whole answers, and
// tests the naming and escaping helpers directly. A request passes through checkedAnswer to its
// handler, which either answers from the arguments alone, refuses them, or hands them to the
// library. Most refusals are the -3 fault built here. Where arguments are good but name a session
// that does not exist, the answer is -21 instead, and that difference proves they were accepted.
// The fixture starts the library before each of its tests and stops it afterwards, while the
// not-started test stops it itself.
std::string fault3()
{
    return xmlFault("ERR_INVALID_PARAMETER", -3);
}

// The library started, no switch known.
class XmlIdentifiers : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Shortens the wait between shutdown polls, so that stopping the library after every test
        // does not slow the run.
        InitializationMgr::setShutdownPollMillis(10);
        // The started state belongs to the process and not to the fixture, so an earlier test may
        // have left the library running.
        if (!InitializationMgr::isInitialized()) {
            ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        }
    }
    void TearDown() override
    {
        // The shutdown comes before the interval is put back, otherwise it would poll at 1000 ms.
        OrvAPI_ShutdownOrvaneAPI();
        InitializationMgr::setShutdownPollMillis(1000);
    }
};

TEST(KtNaming, NamesReadAndWritten)
{
    // Each name goes through both readers, so a class name must read as -1 for an area and the
    // other way round. The MIN and MAX names share codes with real ones: KT_CLASS_MIN and
    // KT_CLASS_FABRIC are both 0, KT_AREA_MAX and KT_AREA_SAM_FREQ_OF_OCCUR both 48. The DEFAULT
    // names read as -1, which is also the result for an unknown name, so a caller cannot tell the
    // two apart. Case and leading blanks count.
    struct Read {
        char const *name;
        int klass, area;
    } const reads[] = {
        {"KT_CLASS_MIN", 0, -1},      {"KT_CLASS_FABRIC", 0, -1},  {"KT_CLASS_MAX", 8, -1},
        {"KT_CLASS_DEFAULT", -1, -1}, {"kt_class_port", -1, -1},   {"", -1, -1},
        {" KT_CLASS_PORT", -1, -1},   {"KT_AREA_MIN", -1, 0},      {"KT_AREA_TEMP", -1, 0},
        {"KT_AREA_MAX", -1, 48},      {"KT_AREA_SAM_FREQ_OF_OCCUR", -1, 48},
        {"KT_AREA_SEC_TELNET_VIOLATION", -1, 24}, {"KT_AREA_DEFAULT", -1, -1},
    };
    for (Read const &r : reads) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.klass, CharToClass(r.name));
        EXPECT_EQ(r.area, CharToArea(r.name));
    }
    EXPECT_EQ(-1, CharToClass(nullptr));
    EXPECT_EQ(-1, CharToArea(nullptr));

    // Starts with a character of its own to show that the naming functions append to the string
    // and do not replace it.
    std::string out = "x";
    EXPECT_EQ(0, KTClassNaming(0, out));
    EXPECT_EQ(0, KTClassNaming(8, out));
    EXPECT_EQ(0, KTClassNaming(-1, out));
    // Classes run from -1 to 8. The codes just outside give -3 and append nothing, as the joined
    // text below shows.
    EXPECT_EQ(-3, KTClassNaming(9, out));
    EXPECT_EQ(-3, KTClassNaming(-2, out));
    EXPECT_EQ("xKT_CLASS_FABRICKT_CLASS_SAMKT_CLASS_DEFAULT", out);
    out.clear();
    // Areas run from -1 to 48, and code 0 is written as KT_AREA_TEMP, not as its other name
    // KT_AREA_MIN.
    EXPECT_EQ(0, KTAreaNaming(-1, out));
    EXPECT_EQ(0, KTAreaNaming(0, out));
    EXPECT_EQ(0, KTAreaNaming(48, out));
    EXPECT_EQ(-3, KTAreaNaming(49, out));
    EXPECT_EQ("KT_AREA_DEFAULTKT_AREA_TEMPKT_AREA_SAM_FREQ_OF_OCCUR", out);
    // Every area named is read back as its code.
    for (int code = -1; code <= 48; ++code) {
        // Needs a fresh string for each code, because a reused one would collect all the names
        // before it.
        std::string name;
        ASSERT_EQ(0, KTAreaNaming(code, name));
        EXPECT_EQ(code, CharToArea(name.c_str())) << name;
    }
}

TEST(XmlText, UploadedConfigurationIsWellFormed)
{
    // Markup characters, the percent sign and the caret become references, while the apostrophe
    // stays. Control characters such as 0x01 turn into a question mark, because XML 1.0 cannot
    // hold them even as references; 0x7f can be one. The valid UTF-8 pair c3 a9 passes unchanged,
    // but a lone e9 becomes &#xe9;. The closing bracket of ]]> is escaped since that sequence may
    // not stand in plain content.
    struct Case {
        std::string text, escaped;
    } const cases[] = {
        {"a<b&c", "a&#x3c;b&#x26;c"},
        {"\"%^'>", "&#x22;&#x25;&#x5e;'&#x3e;"},
        {"l\nt\tr\r", "l\nt\tr\r"},
        {std::string("\x01|\x7f|\x1f"), "?|&#x7f;|?"},
        {"caf\xc3\xa9 \xe9", "caf\xc3\xa9 &#xe9;"},
        {"]]>", "]]&#x3e;"},
        {"", ""},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.text);
        // The old content must vanish, even for an empty text: unlike the naming functions,
        // XMLstrecpy replaces its output.
        std::string out = "old";
        teq::XMLstrecpy(out, c.text.c_str(), "\n\t\r");
        EXPECT_EQ(c.escaped, out);
    }
    // Kept characters outside the set become references.
    std::string out;
    // The last argument names the control characters that stay as they are. With an empty set the
    // tab and the line feed are written as references too.
    teq::XMLstrecpy(out, "a\tb\n", "");
    EXPECT_EQ("a&#x09;b&#x0a;", out);
    std::string document = xmlAnswer("ConfigurationUpload", "<ConfigData>" + out + "</ConfigData>\n");
    // The expected text carries D in place of a date. Its 14 characters, tags included, are
    // exchanged for an empty element before the schema check. If they were not found, replace
    // would throw and the test would fail.
    document.replace(document.find("<Date>D</Date>"), 14, "<Date></Date>");
    EXPECT_EQ("", orvtest::xmlProblems(document));
}

TEST_F(XmlIdentifiers, WWNsAndIdentifiers)
{
    // An identifier is four hex digits of type followed by the 16 digits of the WWN without
    // colons, in lower case: type 1 gives 0001 and then 100000051e000001. The type may be written
    // as 0x1 or 1.
    std::string const wwn = "<WWNtoOIDArgs wwn='10:00:00:05:1E:00:00:01' type='0x1'/>";
    std::string const reference = "<ObjectReference SessionID=\"0x0\" >0001100000051e000001</ObjectReference>\n";
    EXPECT_EQ(xmlAnswer("WWNtoOID", reference), checkedAnswer("WWNtoOID", wwn));
    // The arguments are found below another element as well, not just directly under the request.
    EXPECT_EQ(xmlAnswer("WWNtoOID", reference),
              checkedAnswer("WWNtoOID", "<a><WWNtoOIDArgs wwn='10:00:00:05:1e:00:00:01' type='1'/></a>"));
    // A type of 0, a WWN one digit short and a missing element all end in the same fault.
    for (std::string const &bad : {std::string("<WWNtoOIDArgs wwn='10:00:00:05:1E:00:00:01' type='0'/>"),
                                   std::string("<WWNtoOIDArgs wwn='10:00:00:05:1E:00:00:0' type='1'/>"),
                                   std::string("<Other/>")})
        EXPECT_EQ(xmlAnswer("WWNtoOID", fault3()), checkedAnswer("WWNtoOID", bad)) << bad;

    // The way back splits after the fourth digit and writes the type without leading zeros, so
    // 0001 becomes 1.
    EXPECT_EQ(xmlAnswer("OIDtoWWN", "<ObjectReference>\n<WWN>10:00:00:05:1e:00:00:01</WWN>\n<ObjType>1</ObjType>\n"
                                    "</ObjectReference>\n"),
              checkedAnswer("OIDtoWWN", "<OIDtoWWNArgs OID='0001100000051e000001'/>"));
    // Upper-case digits come back in lower case. The stray x is no fault: what follows 1E,
    // 00000x0, is read as three zero bytes.
    EXPECT_EQ(xmlAnswer("OIDtoWWN", "<ObjectReference>\n<WWN>10:00:00:05:1e:00:00:00</WWN>\n<ObjType>fff9</ObjType>\n"
                                    "</ObjectReference>\n"),
              checkedAnswer("OIDtoWWN", "<OIDtoWWNArgs OID='FFF9100000051E00000x0'/>"));
    // A short text comes back escaped in its ErrorMsg, with no fault block.
    EXPECT_EQ(xmlAnswer("OIDtoWWN", "<Fault>\n<ErrorMsg>Input string is too short:0001&#x3c;&#x26;&#x22;</ErrorMsg>\n"
                                    "</Fault>\n"),
              checkedAnswer("OIDtoWWN", "<OIDtoWWNArgs OID='0001&lt;&amp;\"'/>"));
    // Type 0 is refused in this direction too, although the identifier has its full length.
    EXPECT_EQ(xmlAnswer("OIDtoWWN", fault3()), checkedAnswer("OIDtoWWN", "<OIDtoWWNArgs OID='0000100000051e000001'/>"));
    EXPECT_EQ(xmlAnswer("OIDtoWWN", fault3()), checkedAnswer("OIDtoWWN"));

    // Route lookups refused before the library is asked.
    EXPECT_EQ(xmlAnswer("PortPairToRouteOID", fault3()), checkedAnswer("PortPairToRouteOID"));
    // With the element present the answer changes from -3 to -21, even though 001a1 and 001a2 are
    // far shorter than a port identifier.
    EXPECT_EQ(xmlAnswer("PortPairToRouteOID", xmlFault("ERR_NOT_FOUND", -21)),
              checkedAnswer("PortPairToRouteOID", "<PortPairReference source='001a1' dest='001a2' SessionID='9'/>"));
    EXPECT_EQ(xmlAnswer("GetLegalRouteTableEntries", fault3()),
              checkedAnswer("GetLegalRouteTableEntries", "<Switch>0002100000051e000001</Switch><DestSwitch/>"));
    // The destination repeats the source switch, with a blank behind it and in session 4, while
    // the source names no session.
    EXPECT_EQ(xmlAnswer("GetLegalRouteTableEntries", fault3()),
              checkedAnswer("GetLegalRouteTableEntries", "<Switch>0002100000051e000001</Switch>"
                                                         "<DestSwitch SessionID='4'>0002100000051e000001 </DestSwitch>"));
}

TEST_F(XmlIdentifiers, DomainPortsAndPortGroups)
{
    // Type f000, then domain and port as two hex digits each, then zeros: domain 1 is 01 and port
    // 16 is 10.
    std::string const ref = "f0000110000000000000";
    EXPECT_EQ(xmlAnswer("EncodeDomainPortRef", "<Object OID=\"" + ref + "\" SessionID=\"0x0\" />\n"),
              checkedAnswer("EncodeDomainPortRef", "<Domain>1</Domain><Port>16</Port>"));
    EXPECT_EQ(xmlAnswer("DecodeDomainPortRef", "<Domain>1</Domain>\n<Port>16</Port>\n"),
              checkedAnswer("DecodeDomainPortRef", "<ObjectReference>" + ref + "</ObjectReference>"));
    // 239 is the highest domain number in Fibre Channel, so 240 is refused.
    EXPECT_EQ(xmlAnswer("EncodeDomainPortRef", fault3()),
              checkedAnswer("EncodeDomainPortRef", "<Domain>240</Domain><Port>16</Port>"));
    // A missing port is refused and not taken as port 0.
    EXPECT_EQ(xmlAnswer("EncodeDomainPortRef", fault3()), checkedAnswer("EncodeDomainPortRef", "<Domain>1</Domain>"));
    EXPECT_EQ(xmlAnswer("DecodeDomainPortRef", fault3()), checkedAnswer("DecodeDomainPortRef", "<ObjectReference/>"));

    // Type fffa, the WWN of the switch, then first and last port as two hex digits each: ports 3
    // and 16 give 03 and 10.
    std::string const group = "fffa100000051E0000010310";
    // Only the first 20 characters of the switch identifier count, so xyz is dropped. The digits
    // keep the case they were sent in, and session 26 is answered as 0x1a.
    EXPECT_EQ(xmlAnswer("EncodeSwitchPortGroupOID", "<Object OID=\"" + group + "\" SessionID=\"0x1a\" />\n"),
              checkedAnswer("EncodeSwitchPortGroupOID", "<ObjectReference SessionID='26'>0002100000051E000001xyz"
                                                         "</ObjectReference><PortGroup startPort='3' endPort='16'/>"));
    EXPECT_EQ(xmlAnswer("EncodeSwitchPortGroupOID", fault3()),
              checkedAnswer("EncodeSwitchPortGroupOID", "<ObjectReference>0002100000051E000001</ObjectReference>"
                                                         "<PortGroup startPort='3'/>"));
    // Decoding puts the switch type 0002 back in front of the WWN and gives the ports in decimal.
    EXPECT_EQ(xmlAnswer("DecodeSwitchPortGroupOID",
                        "<SwitchOID SessionID=\"0x7\" >0002100000051E000001</SwitchOID>\n<StartPort>3</StartPort>\n"
                        "<EndPort>16</EndPort>\n"),
              checkedAnswer("DecodeSwitchPortGroupOID", "<ObjectReference SessionID='0x7'>" + group +
                                                            "</ObjectReference>"));
}

TEST_F(XmlIdentifiers, ThresholdMonitoringIdentifiers)
{
    // Shared by the encoders below. The text behind the twentieth character is ignored, and
    // session 26 must come back as 0x1a.
    std::string const sw = "<SwitchOID SessionID='26'>0002100000051e000001ignored</SwitchOID>";
    // Type 0037, the WWN of the switch, then the class as four hex digits: KT_CLASS_PORT is 2,
    // hence 0002.
    EXPECT_EQ(xmlAnswer("EncodeKTClassOID", "<Object OID=\"0037100000051e0000010002\" SessionID=\"0x1a\" />\n"),
              checkedAnswer("EncodeKTClassOID", sw + "<KTClass>KT_CLASS_PORT</KTClass>"));
    // Type 0024 with class, area and a closing 0000. KT_CLASS_MIN is accepted as class 0, and
    // KT_AREA_LINK gives 0006.
    EXPECT_EQ(xmlAnswer("EncodeKTClassAreaOID",
                        "<Object OID=\"0024100000051e000001000000060000\" SessionID=\"0x1a\" />\n"),
              checkedAnswer("EncodeKTClassAreaOID", sw + "<KTClass>KT_CLASS_MIN</KTClass><KTArea>KT_AREA_LINK</KTArea>"));
    // Both names of the entry encoder answer alike, echo included.
    std::string const entry = "<Object OID=\"0025100000051e000001000300080010\" SessionID=\"0x1a\" />\n";
    // Type 0025 ends in class 3, area 8 and the index in hex, so 16 becomes 0010. The expected
    // answer names EncodeKTThresholdEntryOID for both commands.
    for (char const *name : {"EncodeKTThresholdEntryOID", "EncodeKTThresholdOID"})
        EXPECT_EQ(xmlAnswer("EncodeKTThresholdEntryOID", entry),
                  checkedAnswer(name, sw + "<KTClass>KT_CLASS_E_PORT</KTClass><KTArea>KT_AREA_SIGNAL</KTArea>"
                                           "<Index>16</Index>"));

    // A name that is present but reads as -1 gives -102. That includes KT_CLASS_DEFAULT, whose own
    // code is -1, and a name with a leading blank. A missing area or index gives -3 instead, as do
    // a switch identifier of 19 digits, a blank reference and a class identifier handed to the
    // entry decoder.
    struct Refusal {
        char const *command;
        std::string body;
        std::string fault;
    } const refusals[] = {
        // Written once, by the handler for these two and by the dispatcher for the others.
        {"EncodeKTClassOID", "<SwitchOID>0002100000051e00000</SwitchOID><KTClass>KT_CLASS_PORT</KTClass>", fault3()},
        {"EncodeKTClassOID", sw + "<KTClass>KT_CLASS_NONE</KTClass>", xmlFault("ERR_KT_INVALID_CLASS_AREA", -102)},
        {"DecodeKTClassOID", "<ObjectReference>  </ObjectReference>", fault3()},
        {"EncodeKTClassAreaOID", sw + "<KTClass>KT_CLASS_DEFAULT</KTClass><KTArea>KT_AREA_LINK</KTArea>",
         xmlFault("ERR_KT_INVALID_CLASS_AREA", -102)},
        {"EncodeKTClassAreaOID", sw + "<KTClass> KT_CLASS_PORT</KTClass><KTArea>KT_AREA_LINK</KTArea>",
         xmlFault("ERR_KT_INVALID_CLASS_AREA", -102)},
        {"EncodeKTClassAreaOID", sw + "<KTClass>KT_CLASS_PORT</KTClass>", fault3()},
        {"EncodeKTThresholdEntryOID", sw + "<KTClass>KT_CLASS_PORT</KTClass><KTArea>KT_AREA_LINK</KTArea>", fault3()},
        {"DecodeKTThresholdEntryOID", "<ObjectReference>0037100000051e0000010002</ObjectReference>", fault3()},
    };
    for (Refusal const &r : refusals) {
        SCOPED_TRACE(r.body);
        EXPECT_EQ(xmlAnswer(r.command, r.fault), checkedAnswer(r.command, r.body));
    }

    // Class 0 is decoded to KT_CLASS_FABRIC, never to KT_CLASS_MIN, so encoding KT_CLASS_MIN and
    // decoding again changes the name.
    EXPECT_EQ(xmlAnswer("DecodeKTClassOID", "<SwitchOID SessionID=\"0x5\" >0002100000051e000001</SwitchOID>\n"
                                            "<KTClass>KT_CLASS_FABRIC</KTClass>\n"),
              checkedAnswer("DecodeKTClassOID", "<ObjectReference SessionID='5'>0037100000051e0000010000"
                                                "</ObjectReference>"));
    // Codes without a name are named as invalid, without a fault.
    EXPECT_EQ(xmlAnswer("DecodeKTClassAreaOID", "<SwitchOID SessionID=\"0x0\" >0002100000051e000001</SwitchOID>\n"
                                                "<KTClass>INVALID CLASS NAME</KTClass>\n"
                                                "<KTArea>INVALID CLASS NAME</KTArea>\n"),
              checkedAnswer("DecodeKTClassAreaOID", "<ObjectReference>0024100000051e000001000900310000"
                                                    "</ObjectReference>"));
    // Read from the end, 012c is index 300, 0030 is area 48 and 0008 is class 8, the highest area
    // and class that have names.
    EXPECT_EQ(xmlAnswer("DecodeKTThresholdEntryOID",
                        "<SwitchOID SessionID=\"0x0\" >0002100000051e000001</SwitchOID>\n<KTClass>KT_CLASS_SAM</KTClass>\n"
                        "<KTArea>KT_AREA_SAM_FREQ_OF_OCCUR</KTArea>\n<Index>300</Index>\n"),
              checkedAnswer("DecodeKTThresholdEntryOID", "<ObjectReference>0025100000051e00000100080030012c"
                                                         "</ObjectReference>"));
}

TEST(XmlIdentifiersNotStarted, ExportsRefuseBeforeTheLibraryStarts)
{
    // There is no fixture here, so the test stops whatever an earlier one left running. The result
    // is ignored, as the library may already be stopped.
    OrvAPI_ShutdownOrvaneAPI();
    // The requests below carry complete arguments, so this fault can come only from the state of
    // the library.
    std::string const notStarted = xmlFault("ERR_API_NOT_INITIALIZED", -98);
    EXPECT_EQ(xmlAnswer("EncodeKTClassOID", notStarted),
              checkedAnswer("EncodeKTClassOID", "<SwitchOID>0002100000051e000001</SwitchOID><KTClass>KT_CLASS_PORT"
                                                "</KTClass>"));
    EXPECT_EQ(xmlAnswer("DecodeDomainPortRef", notStarted),
              checkedAnswer("DecodeDomainPortRef", "<ObjectReference>f0000110000000000000</ObjectReference>"));
    EXPECT_EQ(xmlAnswer("ConfigurationUpload", notStarted),
              checkedAnswer("ConfigurationUpload", "<ObjectReference>0002100000051e000001</ObjectReference>"));
    EXPECT_EQ(xmlAnswer("GetEvents", notStarted), checkedAnswer("GetEvents", "<EventTarget maxEvents='3'/>"));
}

TEST_F(XmlIdentifiers, EventArgumentsAreRead)
{
    // No target: code 2, which has no name.
    EXPECT_EQ(xmlAnswer("GetEvents", xmlFault("", 2)), checkedAnswer("GetEvents"));
    // An empty address, a missing port and a missing element are refused alike, before any
    // registration is made.
    EXPECT_EQ(xmlAnswer("RegisterForEvents", fault3()),
              checkedAnswer("RegisterForEvents", "<EventDestination ipAddr='' port='4000'/>"));
    EXPECT_EQ(xmlAnswer("RegisterForEvents", fault3()),
              checkedAnswer("RegisterForEvents", "<EventDestination ipAddr='127.0.0.1'/>"));
    EXPECT_EQ(xmlAnswer("RegisterForEvents", fault3()), checkedAnswer("RegisterForEvents"));
    // Nothing was registered in this test, yet this succeeds, and the content of the request plays
    // no part.
    EXPECT_EQ(xmlAnswer("UnRegisterForEvents"), checkedAnswer("UnRegisterForEvents", "<Anything/>"));
}

TEST_F(XmlIdentifiers, ThresholdSettingsAreCheckedBeforeAnyIsSent)
{
    // Both identifiers mean class 2 and area 6; the second is a single threshold, index 1. Session
    // 3 does not exist, so settings that pass the checks end in -21.
    std::string const area = "<ObjectReference SessionID='3'>0024100000051e000001000200060000</ObjectReference>";
    std::string const entry = "<ObjectReference SessionID='3'>0025100000051e000001000200060001</ObjectReference>";
    auto setting = [](std::string const &name, std::string const &value) {
        return "<TeqAttribute name='" + name + "' value='" + value + "'/>";
    };
    // A refused setting is repeated ahead of the fault, which tells the client which of several
    // was wrong.
    auto echo = [](std::string const &name, std::string const &value) {
        return "<OriginalRequest><DataRequest>\nname:" + name + "\nvalue:" + value +
               "\n</DataRequest></OriginalRequest>\n" + fault3();
    };
    // In the first case the good boundary before the bad one is neither echoed nor sent. Numbers
    // must fit a signed 32-bit integer: -2147483648 passes, one less does not, and 4294967296 is
    // refused where a cut to 32 bits would make it 0. A plus sign, a lone minus, trailing letters
    // and an empty value fail as well. Unit texts may have 255 characters but not 256.
    // ThreshStatus belongs to the entry and CustomTimeBase is refused there. Both spellings of
    // CustomInBetweenAlarm are accepted.
    struct Case {
        std::string body, answer;
    } const cases[] = {
        {area + setting("CustomHighBoundary", "5") + setting("CustomLowBoundary", "5x"), echo("CustomLowBoundary", "5x")},
        {area + setting("CustomLowBoundary", "+5"), echo("CustomLowBoundary", "+5")},
        {area + setting("CustomLowBoundary", "-"), echo("CustomLowBoundary", "-")},
        {area + setting("CustomLowBoundary", ""), echo("CustomLowBoundary", "")},
        {area + setting("CustomLowBoundary", "4294967296"), echo("CustomLowBoundary", "4294967296")},
        {area + setting("CustomLowBoundary", "-2147483649"), echo("CustomLowBoundary", "-2147483649")},
        {area + setting("CustomUnitString", std::string(256, 'u')), echo("CustomUnitString", std::string(256, 'u'))},
        {area + setting("ThreshStatus", "1"), echo("ThreshStatus", "1")},
        {area + "<TeqAttribute value='1'/>", echo("", "1")},
        {entry + setting("CustomTimeBase", "1"), echo("CustomTimeBase", "1")},
        {area + setting("Custom&lt;\"", "1"), echo("Custom&#x3c;&#x22;", "1")},
        {"<ObjectReference>0037100000051e0000010002</ObjectReference>" + setting("ThreshStatus", "1"),
         xmlFault("ERR_BAD_OBJ_TYPE", -20)},
        {"<ObjectReference>0024100000051e00000</ObjectReference>", fault3()},
        // Accepted settings reach the library, which finds no session.
        {area + setting("CustomInBetweenAlarm", "1") + setting("CustomInbetweenAlarm", "2") +
             setting("CustomLowBoundary", "-2147483648") + setting("CustomUnitString", std::string(255, 'u')),
         xmlFault("ERR_NOT_FOUND", -21)},
        {entry + setting("ThreshStatus", "1") + setting("ThreshBehaviorInterval", "2147483647"),
         xmlFault("ERR_NOT_FOUND", -21)},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(xmlAnswer("ModifyObject", c.answer), checkedAnswer("ModifyObject", c.body));
    }
}

TEST_F(XmlIdentifiers, RoutePortsAndKeyListArguments)
{
    // Both switches are in session 3 unless a case gives the destination another one.
    auto route = [](std::string const &in, std::string const &out, std::string const &destSession = "3") {
        return "<Switch switchOID='0002100000051e000001' SessionID='3' inPort='" + in +
               "'/><DestSwitch switchOID='0002100000051e000002' SessionID='" + destSession + "' outPort='" + out +
               "'/>";
    };
    // A port of 65537 must not wrap to 1 in 16 bits, and 20 digits overflow 64 bits. Port 65535 is
    // accepted and ends in -21 for lack of a session. Switches of different sessions have a fault
    // of their own, -225.
    struct Case {
        std::string body, fault;
    } const cases[] = {
        {route("65537", "1"), fault3()},
        {route("-1", "1"), fault3()},
        {route("1", "99999999999999999999"), fault3()},
        {route("", "1"), fault3()},
        {"<Switch switchOID='0002100000051e000001' inPort='1'/>", fault3()},
        {route("1", "2", "4"), xmlFault("ERR_CROSS_SESSION", -225)},
        {route("65535", "2"), xmlFault("ERR_NOT_FOUND", -21)},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(xmlAnswer("SetRouteTableEntry", c.fault), checkedAnswer("SetRouteTableEntry", c.body));
    }
    // Missing Parameters are refused here. In the next request they are present but empty, and the
    // switch identifier is one digit short.
    EXPECT_EQ(xmlAnswer("ConfigurationPrefix", fault3()),
              checkedAnswer("ConfigurationPrefix", "<ObjectReference>0002100000051e000001</ObjectReference>"));
    EXPECT_EQ(xmlAnswer("ConfigurationPrefix", fault3()),
              checkedAnswer("ConfigurationPrefix", "<ObjectReference>0002100000051e00000</ObjectReference><Parameters/>"));
}

TEST_F(XmlIdentifiers, TransferArgumentsAreRead)
{
    // A configuration counts only when it comes as a CDATA section with content. Firmware must
    // stand directly inside the reference, with a path that is not empty and a numeric wait. For
    // the adapter, missing Flags give -3 before anything is echoed. In the last case the arguments
    // are complete but the type is 0002 and not 0007, so the echo comes first and then -13; the
    // leading blanks of the file name are gone from it.
    struct Case {
        char const *command;
        std::string body, answer;
    } const cases[] = {
        {"ConfigurationUpload", "", fault3()},
        {"ConfigurationDownload", "<ObjectReference>0002100000051e000001</ObjectReference>", fault3()},
        // Plain text, an empty section: no configuration.
        {"ConfigurationDownload", "<ObjectReference>0002100000051e000001</ObjectReference><ConfigData>a:1</ConfigData>",
         fault3()},
        {"ConfigurationDownload", "<ObjectReference>0002100000051e000001</ObjectReference>"
                                  "<ConfigData><![CDATA[]]></ConfigData>",
         fault3()},
        {"ConfigurationDownload", "<ConfigData><![CDATA[a:1]]></ConfigData>", fault3()},
        {"FirmwareDownloadDirect", "<ObjectReference OID='0002100000051e000001'/>", fault3()},
        {"FirmwareDownloadDirect",
         "<ObjectReference OID='0002100000051e000001'><a><Firmware firmwarePath='/f' wait='1'/></a></ObjectReference>",
         fault3()},
        {"FirmwareDownloadDirect",
         "<ObjectReference OID='0002100000051e000001'><Firmware firmwarePath='/f' wait='yes'/></ObjectReference>",
         fault3()},
        {"FirmwareDownloadDirect",
         "<ObjectReference OID=''><Firmware firmwarePath='/f' wait='1'/></ObjectReference>", fault3()},
        {"FirmwareDownloadSelf",
         "<ObjectReference OID='0002100000051e000001'><Firmware firmwarePath='' wait='1'/></ObjectReference>",
         fault3()},
        {"HBAFirmwareDownload", "<ObjectReference>0007210000e08b000001</ObjectReference><Resource>f</Resource>",
         fault3()},
        // Not an adapter: the file name comes back escaped.
        {"HBAFirmwareDownload",
         "<ObjectReference>0002210000e08b000001</ObjectReference><Resource>  a\"&lt;.bin</Resource><Flags>1</Flags>",
         "<OriginalRequest>\n<DataRequest>\nHBAFirmwareDownload: Filename=\"a&#x22;&#x3c;.bin\"\n</DataRequest>\n"
         "</OriginalRequest>\n" +
             xmlFault("ERR_INVALID_OBJ", -13)},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(xmlAnswer(c.command, c.answer), checkedAnswer(c.command, c.body));
    }
}

}  // namespace
