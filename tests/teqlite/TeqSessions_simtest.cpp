// A client's first session over XML against the simulated fabric: open by
// fabric identifier and through one switch, list the sessions' objects,
// compare and re-synchronise signatures, trace, close. Every answer is
// checked against the answers' schema.
#include <gtest/gtest.h>

#include <cstdio>
#include <regex>
#include <string>

#include <orvane/orvapi.h>

#include "support/temp_files.h"
#include "support/xml_check.h"
#include "zelt/session/session_support.h"

using orvtest::checkedAnswer;
using orvtest::xmlAnswer;
using orvtest::xmlFault;

namespace {

using namespace sesstest;

// Writes ids as the answers do: lower case, no leading zeros, so 26 becomes "0x1a". The longest
// result, "0xffffffff", takes 11 bytes with its terminator and fits the buffer.
std::string hex(uint32_t id)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", id);
    return text;
}

// The session id an answer's first SessionID="0x.." carries after the text.
uint32_t sessionIdAfter(std::string const &answer, std::string const &after)
{
    std::smatch m;
    // The marker must occur in the answer. When it does not, find gives npos and substr throws
    // std::out_of_range, which ends the test instead of returning 0.
    std::string const rest = answer.substr(answer.find(after));
    // The pattern takes lower-case hex digits only, the form hex() writes. A result of 0 means
    // that no id was found, which is why callers assert a non-zero id before building expected
    // answers from it.
    if (!std::regex_search(rest, m, std::regex("SessionID=\"0x([0-9a-f]+)\"")))
        return 0;
    return static_cast<uint32_t>(std::stoul(m[1].str(), nullptr, 16));
}

// Builds the Session element that requests use to name an open session. The id goes out in hex,
// just as the answers show it, so a value read by sessionIdAfter can be sent straight back.
std::string sessionElement(std::string const &oid, uint32_t id)
{
    return "<Session OID='" + oid + "' SessionID='" + hex(id) + "'/>";
}

// The signature text of an answer, as a request gives it back.
std::string signatureOf(std::string const &answer)
{
    // Cuts from the opening tag through the closing one, so the attributes and switch lines stay
    // exactly as answered. The checks are EXPECT because ASSERT cannot be used in a function that
    // returns a value.
    std::size_t const start = answer.find("<OrvAPI_FabricSignature");
    std::size_t const end = answer.find("</OrvAPI_FabricSignature>");
    EXPECT_NE(std::string::npos, start) << answer;
    EXPECT_NE(std::string::npos, end) << answer;
    // 25 is the length of "</OrvAPI_FabricSignature>", added so that the closing tag is part of
    // the result.
    return answer.substr(start, end + 25 - start);
}

// The order of the arguments matters: the command's result is 1 when the first signature is the
// larger, -1 when the second is, and 0 when both are equal.
std::string compare(std::string const &a, std::string const &b)
{
    return checkedAnswer("OrvAPI_CompareFabricSignatures", a + "\n  " + b);
}

// Adds nothing to SessionSim; the type only gives these tests a suite name of their own.
class XmlSessions : public SessionSim {};

// The steps depend on their order: two sessions are opened, listed in several ways, then one is
// closed and finally all of them. Requests that need an open session must stay above the closing
// steps, since the last of these takes the library down.
TEST_F(XmlSessions, OpenListCloseByFabricIdentifier)
{
    // A fatal failure inside a helper only leaves the helper. The wrapper makes the test stop here
    // too, rather than run on without a discovered fabric.
    ASSERT_NO_FATAL_FAILURE(discover({PLAIN1, LONE}));

    // By fabric identifier: the Fabric line carries the new session id.
    std::string const opened = checkedAnswer("EstablishFabricSession",
                                             "<ObjectReference SessionID='7'>  " + std::string(kPlainFabric) +
                                                 "</ObjectReference><Login name='admin' password='password'/>");
    // The id is chosen by the run, so it is read from the answer first and then used to build the
    // exact text expected.
    uint32_t const plain = sessionIdAfter(opened, "<Fabric ");
    ASSERT_NE(0u, plain) << opened;
    // The whole answer is compared: the identifier comes back without the two spaces that stood
    // before it in the request, and the id is the new session's, not the 7 the request carried.
    EXPECT_EQ(xmlAnswer("EstablishFabricSession", "<Fabric OID=\"" + std::string(kPlainFabric) + "\" SessionID=\"" +
                                                      hex(plain) + "\" />\n"),
              opened);
    // The login must not be echoed. The password's value is itself the word "password", so one
    // search covers both the attribute name and its value.
    EXPECT_EQ(std::string::npos, opened.find("password"));
    // Without a Login element the request is refused as a parameter error. The next request does
    // carry one, so its -93 comes from the unknown fabric and not from a missing login.
    EXPECT_EQ(xmlAnswer("EstablishFabricSession", xmlFault("ERR_INVALID_PARAMETER", -3)),
              checkedAnswer("EstablishFabricSession", "<ObjectReference>" + std::string(kPlainFabric) +
                                                          "</ObjectReference>"));
    EXPECT_EQ(xmlAnswer("EstablishFabricSession", xmlFault("ERR_DISC_SESSION_NOT_FOUND", -93)),
              checkedAnswer("EstablishFabricSession", "<ObjectReference>0009abcdef0000000000</ObjectReference>"
                                                      "<Login name='admin' password='x'/>"));

    // By discovered identity, on the fabric of one switch.
    std::string const lone = checkedAnswer("OrvAPI_EstablishSession",
                                           "<OrvAPI_FabricIdentity fabricOID='" + std::string(kLoneFabric) + "'/>");
    // This opening sends no login; the identity found by discover() is enough.
    uint32_t const loneId = sessionIdAfter(lone, "<Session");
    ASSERT_NE(0u, loneId) << lone;
    // The identifier begins with 0044, and 0x44 is 68, the object type that the session listings
    // below ask for.
    std::string const loneSession = "0044300000051e000f00";
    std::string const sessionLine = "<Session OID=\"" + loneSession + "\" SessionID=\"" + hex(loneId) + "\" />\n";
    // One switch whose list could be read: no links to build, and no fault.
    EXPECT_EQ(xmlAnswer("OrvAPI_EstablishSession", sessionLine), lone);

    // The sessions' own records: flat for one type; each session once.
    std::string const sessions = checkedAnswer("GetObjectsByType", "<ObjectType>68</ObjectType>");
    // The search text spans the end of the encoding line and the first record, so it also proves
    // that a Session record comes directly under Objects.
    EXPECT_NE(std::string::npos, sessions.find("<AttributeEncoding>en-us</AttributeEncoding>\n<Objects>\n<Session "));
    EXPECT_NE(std::string::npos, sessions.find("<Fabric OID=\"" + std::string(kLoneFabric) + "\" SessionID=\"" +
                                               hex(loneId) + "\" />\n"));
    EXPECT_NE(std::string::npos, sessions.find("OID=\"0044100000051e000d00\" SessionID=\"" + hex(plain) + "\""));
    // Both sessions are listed, so the answer must hold no fault block at all.
    EXPECT_EQ(std::string::npos, sessions.find("<Fault>"));
    std::string const encoded = checkedAnswer("GetObjectsByType", "<ObjectType>68</ObjectType>"
                                                                  "<AttributeEncoding>teqattr</AttributeEncoding>");
    // With teqattr the attribute names become codes, while the element name stays readable. The
    // value 0x44 is the requested type 68 in hex.
    EXPECT_NE(std::string::npos, encoded.find("<Session _40003=\"0x44\" _b0002=\""));
    EXPECT_NE(std::string::npos, encoded.find(" AccessCount=\""));  // in no dictionary row
    EXPECT_NE(std::string::npos, encoded.find(" _60ef5=\"0x"));    // RetryCount

    // A type outside the accepted ones: the request echoed, then the fault.
    EXPECT_EQ(xmlAnswer("GetObjectsByType", std::string("<APIVersion major=\"3\" minor=\"0\" vendor=\"Vestrel\" />\n") +
                                                "<TEQVersion release=\"" + getVersion() + "\" />\n"
                                                "<AttributeEncoding>en-us</AttributeEncoding>\n"
                                                "<OriginalRequest>\nGetObjectsByType:OID=\"&#x26;x\" "
                                                "SessionID=\"-1\"\n</OriginalRequest>\n" +
                                                xmlFault("ERR_BAD_OBJ_TYPE", -20)),
              checkedAnswer("GetObjectsByType", "<ObjectReference SessionID='0xfffffffffff'>&amp;x</ObjectReference>"
                                                "<ObjectType>65539</ObjectType>"));
    // -1 is an accepted type, unlike 65539 above. Only the absence of the type error is checked,
    // because the objects returned are not the point here.
    EXPECT_EQ(std::string::npos,
              checkedAnswer("GetObjectsByType", "<ObjectType>-1</ObjectType>").find("ERR_BAD_OBJ_TYPE"));

    // Objects by reference: the sessions' records, and an error record per
    // object no session can build yet; no session named at all: -221 and an
    // Error per entry.
    std::string const named = checkedAnswer(
        "GetObjects", "<ObjectReference SessionID='" + hex(plain) + "'>0044100000051e000d00</ObjectReference>"
                      "<ObjectReference>0002999999999999999999</ObjectReference>");
    // The echoed request gives the session id in decimal, while the records of the same answer
    // give it in hex; hence std::to_string here and hex() elsewhere.
    EXPECT_NE(std::string::npos, named.find("<OriginalRequest>\nGetObjects<Object OID=\"0044100000051e000d00\" "
                                            "SessionID=\"" + std::to_string(plain) + "\"/>\n"));
    // One object that cannot be given is enough for -221, yet the records that were found still
    // follow the fault block.
    EXPECT_NE(std::string::npos, named.find(xmlFault("ERR_CHECK_OBJECTS", -221) + "<Objects>\n<Session "));
    // The search stops after "0x" because that reference named no session, so the test fixes no id
    // for it.
    EXPECT_NE(std::string::npos, named.find("OriginalObjectOID=\"0002999999999999999999\" OriginalObjectSessionID=\"0x"));
    std::string const unnamed = checkedAnswer("GetObjects", "<ObjectReference SessionID='99'>a&lt;b</ObjectReference>"
                                                            "<ObjectReference SessionID='98'>c</ObjectReference>");
    // The request's &lt; comes back as the numeric reference &#x3c;, which is the same character
    // in another spelling. The echo repeats the ids 99 and 98 in decimal.
    EXPECT_NE(std::string::npos, unnamed.find("<Object OID=\"a&#x3c;b\" SessionID=\"99\"/>\n"
                                              "<Object OID=\"c\" SessionID=\"98\"/>\n\n</OriginalRequest>\n" +
                                              xmlFault("ERR_CHECK_OBJECTS", -221) + "<Objects>\n<Error "));
    // The error records give the ids in hex: 99 is 6 * 16 + 3, so 0x63, and 98 is 0x62. Each entry
    // has its own code -21, apart from the -221 of the whole request. This text and the next one
    // also fix the order of the two records and that nothing follows the second.
    EXPECT_NE(std::string::npos, unnamed.find("OriginalObjectOID=\"a&#x3c;b\" OriginalObjectSessionID=\"0x63\" "
                                              "ErrorCode=\"-21\" />\n<Error "));
    EXPECT_NE(std::string::npos, unnamed.find("OriginalObjectOID=\"c\" OriginalObjectSessionID=\"0x62\" "
                                              "ErrorCode=\"-21\" />\n</Objects>\n"));

    // Every object of every session, and of one session: nested or flat.
    std::string const all = checkedAnswer("GetAllObjects");
    // The contents depend on what the sessions have built by now, so only the presence of the
    // object list is checked.
    EXPECT_NE(std::string::npos, all.find("<Objects>\n")) << all;
    std::string const one = checkedAnswer("OrvAPI_GetAllObjectsBySession", sessionElement(loneSession, loneId));
    EXPECT_NE(std::string::npos, one.find("<Objects>\n")) << one;
    // Unlike the GetObjectsByType answer above, this one carries no version lines.
    EXPECT_EQ(std::string::npos, one.find("<APIVersion"));
    // Adding 1000 gives an id that no session of this run has. The session's identifier is right,
    // so the refusal rests on the id.
    EXPECT_EQ(xmlAnswer("OrvAPI_GetAllObjectsBySession", xmlFault("ERR_INVALID_SESSION", -222)),
              checkedAnswer("OrvAPI_GetAllObjectsBySession", sessionElement(loneSession, loneId + 1000)));
    // Naming no session at all is answered like naming an unknown one, with -222 and not with the
    // parameter error -3.
    EXPECT_EQ(xmlAnswer("OrvAPI_GetAllObjectsBySession", xmlFault("ERR_INVALID_SESSION", -222)),
              checkedAnswer("OrvAPI_GetAllObjectsBySession"));

    // Closing one, then all: the library is down afterwards.
    EXPECT_EQ(xmlAnswer("OrvAPI_CloseSession"),
              checkedAnswer("OrvAPI_CloseSession", sessionElement(loneSession, loneId)));
    // The id ends with its session, so a second close finds nothing. The other session is still
    // open at this point and is left to the call below.
    EXPECT_EQ(xmlAnswer("OrvAPI_CloseSession", xmlFault("ERR_INVALID_SESSION", -222)),
              checkedAnswer("OrvAPI_CloseSession", sessionElement(loneSession, loneId)));
    EXPECT_EQ(xmlAnswer("CloseFabricSessions"), checkedAnswer("CloseFabricSessions"));
    // The fault is searched for instead of comparing the whole answer, since this command also
    // echoes its request.
    std::string const down = checkedAnswer("GetObjects", "<ObjectReference>0002999999999999999999</ObjectReference>");
    EXPECT_NE(std::string::npos, down.find(xmlFault("ERR_API_NOT_INITIALIZED", -98))) << down;
    // Repeating this command is a fault because the first call took the library down.
    // OrvAPI_CloseSessions, in the signature test, can be repeated without one.
    EXPECT_EQ(xmlAnswer("CloseFabricSessions", xmlFault("ERR_API_NOT_INITIALIZED", -98)),
              checkedAnswer("CloseFabricSessions"));
}

// One switch whose topology can be read neither over RPC (its switch list is
// refused) nor from its web pages: the sessions through one switch open with
// 500, its fault block before the identifier lines; the opening by fabric
// identifier counts it as success.
TEST_F(XmlSessions, OneSwitchWhoseTopologyCannotBeReadOpensWith500)
{
    ASSERT_NO_FATAL_FAILURE(discover({LONE}));
    // Request 160 is the switch list, here made to fail with -1. Both this and the 404 below are
    // needed: with either source readable, the topology could be found and the 500 would not
    // appear. They are set after discovery, which runs undisturbed. Only "ok" is compared because
    // the simulator may add a count to it.
    ASSERT_EQ("ok", sim.command("status " + addr(LONE) + " 160 -1").substr(0, 2));
    ASSERT_EQ("ok", sim.command("http " + addr(LONE) + " 404").substr(0, 2));
    std::string const lone = kLoneFabric;
    std::string const loneSession = "0044300000051e000f00";
    // Fabric and Session lines share one layout, so a single helper builds both for the three
    // openings below.
    auto line = [](char const *name, std::string const &oid, uint32_t id) {
        return "<" + std::string(name) + " OID=\"" + oid + "\" SessionID=\"" + hex(id) + "\" />\n";
    };

    std::string const byIdentity =
        checkedAnswer("OrvAPI_EstablishSession", "<OrvAPI_FabricIdentity fabricOID='" + lone + "'/>");
    uint32_t const first = sessionIdAfter(byIdentity, "<Session");
    ASSERT_NE(0u, first) << byIdentity;
    // 500 is reported in a fault block, but the session is open all the same: its line follows the
    // block with a usable id.
    EXPECT_EQ(xmlAnswer("OrvAPI_EstablishSession",
                        xmlFault("SUCCESS_NO_ISL", 500) + line("Session", loneSession, first)),
              byIdentity);
    // The switch list was asked for, then the switch's web pages.
    std::string requests;
    // The journal is joined into one text so that a failed check can print all the requests the
    // switch received.
    for (auto const &e : sim.journal(addr(LONE)))
        requests += e.line + "\n";
    EXPECT_NE(std::string::npos, requests.find("http method=")) << requests;
    EXPECT_FALSE(sim.journalOf(addr(LONE), 160).empty());

    std::string const bySwitch = checkedAnswer("OrvAPI_EstablishFabricSessionEx",
                                               "<Switch IPaddress='" + addr(LONE) +
                                                   "' LoginName='admin' Password='password'/>");
    // The Fabric line before it carries the same id; the comparison below checks both lines
    // against this one value.
    uint32_t const second = sessionIdAfter(bySwitch, "<Session ");
    ASSERT_NE(0u, second) << bySwitch;
    EXPECT_EQ(xmlAnswer("OrvAPI_EstablishFabricSessionEx", xmlFault("SUCCESS_NO_ISL", 500) +
                                                               line("Fabric", lone, second) +
                                                               line("Session", loneSession, second)),
              bySwitch);

    std::string const byFabric = checkedAnswer(
        "EstablishFabricSession", "<ObjectReference>" + lone + "</ObjectReference><Login name='admin' password='password'/>");
    uint32_t const third = sessionIdAfter(byFabric, "<Fabric ");
    ASSERT_NE(0u, third) << byFabric;
    // The same unreadable topology gives no fault block here, only the Fabric line.
    EXPECT_EQ(xmlAnswer("EstablishFabricSession", line("Fabric", lone, third)), byFabric);

    // The exported call behind the first command gives the same code.
    OID_t session{};
    EXPECT_EQ(500, OrvAPI_EstablishSession(identity(kLoneFabric), &session));
    // The session's identifier is the same as in the XML answers, whichever call opened it.
    EXPECT_EQ(loneSession, text(session));
}

// Follows one signature through its use by a client: taken from an answer, sent back for
// comparison, then set against the one obtained after the fabric has changed.
TEST_F(XmlSessions, SignaturesThroughOneSwitch)
{
    // No discover() comes first: the request itself names a switch address and a login.
    std::string const opened = checkedAnswer("OrvAPI_EstablishFabricSessionEx",
                                             "<Switch IPaddress='" + addr(PLAIN1) +
                                                 "' LoginName='admin' Password='password'/>");
    uint32_t const id = sessionIdAfter(opened, "<Session ");
    ASSERT_NE(0u, id) << opened;
    std::string const lines = "<Fabric OID=\"" + std::string(kPlainFabric) + "\" SessionID=\"" + hex(id) +
                              "\" />\n<Session OID=\"0044100000051e000d00\" SessionID=\"" + hex(id) + "\" />\n";
    EXPECT_EQ(xmlAnswer("OrvAPI_EstablishFabricSessionEx", lines), opened);
    // Without a Switch element there is no address to go to, and the answer is the parameter
    // error.
    EXPECT_EQ(xmlAnswer("OrvAPI_EstablishFabricSessionEx", xmlFault("ERR_INVALID_PARAMETER", -3)),
              checkedAnswer("OrvAPI_EstablishFabricSessionEx"));

    std::string const fabric = "<Fabric OID='" + std::string(kPlainFabric) + "' SessionID='" + hex(id) + "'/>";
    std::string const before = checkedAnswer("OrvAPI_GetFabricSignature", fabric);
    // The signature lists one line per switch, each with the session id. The layout is compared to
    // the character, including the space before each ">".
    EXPECT_EQ(xmlAnswer("OrvAPI_GetFabricSignature",
                        "<OrvAPI_FabricSignature structFabricOID=\"" + std::string(kPlainFabric) + "\" SessionID=\"" +
                            hex(id) + "\" >\n<structSwitchOID SessionID=\"" + hex(id) +
                            "\" >0002100000051e000d01</structSwitchOID>\n<structSwitchOID SessionID=\"" + hex(id) +
                            "\" >0002100000051e000d02</structSwitchOID>\n</OrvAPI_FabricSignature>\n"),
              before);
    std::string const signature = signatureOf(before);
    // The text cut from one answer is accepted unchanged as request text, and a signature compared
    // with itself gives 0.
    EXPECT_EQ(xmlAnswer("OrvAPI_CompareFabricSignatures", "<CompareFabricSignatures result=\"0\" />\n"),
              compare(signature, signature));
    // Two signatures are required; a single one is refused.
    EXPECT_EQ(xmlAnswer("OrvAPI_CompareFabricSignatures", xmlFault("ERR_INVALID_PARAMETER", -3)),
              checkedAnswer("OrvAPI_CompareFabricSignatures", signature));
    // An unknown session id is answered with -21 here, whereas the commands that take a Session
    // element answer it with -222.
    EXPECT_EQ(xmlAnswer("OrvAPI_GetFabricSignature", xmlFault("ERR_NOT_FOUND", -21)),
              checkedAnswer("OrvAPI_GetFabricSignature",
                            "<Fabric OID='" + std::string(kPlainFabric) + "' SessionID='" + hex(id + 1000) + "'/>"));

    // The fabric loses a switch: the later signature is smaller.
    ASSERT_EQ("ok 1", sim.command("fabric-drop " + addr(PLAIN2)));
    // The session has to be synchronised to take in the loss. The earlier signature is plain text
    // held by the test, so it keeps describing both switches.
    std::string const synced = checkedAnswer("OrvAPI_SyncSession", sessionElement("0044100000051e000d00", id));
    // This answer has an empty line before the closing tag, which the answer of
    // OrvAPI_GetFabricSignature does not have.
    EXPECT_NE(std::string::npos, synced.find("</structSwitchOID>\n\n</OrvAPI_FabricSignature>\n")) << synced;
    std::string const after = signatureOf(synced);
    // The earlier signature holds two switches and the later one fewer, so earlier against later
    // gives 1 and the swapped order below gives -1.
    EXPECT_EQ(xmlAnswer("OrvAPI_CompareFabricSignatures", "<CompareFabricSignatures result=\"1\" />\n"),
              compare(signature, after));
    EXPECT_EQ(xmlAnswer("OrvAPI_CompareFabricSignatures", "<CompareFabricSignatures result=\"-1\" />\n"),
              compare(after, signature));
    // The answer is named OrvApi_SyncSession, with a small "pi", although the command is
    // OrvAPI_SyncSession. The expected name has to keep that spelling for the texts to match.
    EXPECT_EQ(xmlAnswer("OrvApi_SyncSession", xmlFault("ERR_INVALID_SESSION", -222)),
              checkedAnswer("OrvAPI_SyncSession", sessionElement("0044100000051e000d00", id + 1000)));

    EXPECT_EQ(xmlAnswer("OrvAPI_CloseSessions"), checkedAnswer("OrvAPI_CloseSessions"));
    EXPECT_EQ(xmlAnswer("OrvAPI_CloseSessions"), checkedAnswer("OrvAPI_CloseSessions"));  // none left: still 0
}

// The fabric has another switch as its primary server. Synchronising through this one still
// succeeds, but the answer says so with 501 ahead of the signature.
TEST_F(XmlSessions, SynchronisingThroughASwitchThatIsNotThePrimaryServer)
{
    ASSERT_NO_FATAL_FAILURE(makeSecureFabric());
    std::string const opened = checkedAnswer("OrvAPI_EstablishFabricSessionEx",
                                             "<Switch IPaddress='" + addr(SECURE1) +
                                                 "' LoginName='admin' Password='password'/>");
    uint32_t const id = sessionIdAfter(opened, "<Session ");
    ASSERT_NE(0u, id) << opened;
    std::string const synced = checkedAnswer("OrvAPI_SyncSession", sessionElement("0044200000051e000e00", id));
    // xmlAnswer with an empty body gives the head followed by the closing part. Cutting it at the
    // offset of the fault block leaves the head alone, and a find result of 0 means that the
    // answer begins with it.
    EXPECT_EQ(0u, synced.find(xmlAnswer("OrvApi_SyncSession", "").substr(0, synced.find("<Fault>"))));
    // The fault block and the signature are searched for as one text, which proves that the
    // signature directly follows the 501.
    EXPECT_NE(std::string::npos,
              synced.find(xmlFault("SUCCESS_NOT_PRIMARY_FCS", 501) + "<OrvAPI_FabricSignature structFabricOID=\"" +
                          kSecureFabric + "\" SessionID=\"" + hex(id) + "\" >\n"))
        << synced;
    // The response closes right after the signature, so nothing else follows it.
    EXPECT_NE(std::string::npos, synced.find("\n</OrvAPI_FabricSignature>\n</TEQResponse>\n"));
}

// One category, Vstl_Zoning, is started and stopped, while Vstl_Eventing never runs. The log file
// is read at the end to see which messages arrived.
TEST_F(XmlSessions, TracingCategories)
{
    orvtest::TempDir dir("orv_xml_trace");
    std::string const file = dir.path() + "/trace.log";
    std::string const start = "<OrvAPI_TraceID pcTraceID='Vstl_Zoning' pcFile='" + file + "'/>";
    EXPECT_EQ(xmlAnswer("OrvAPI_StartTracing"), checkedAnswer("OrvAPI_StartTracing", start));
    // Started twice: the category's piece with -210; an empty file stops the rest.
    EXPECT_EQ(xmlAnswer("OrvAPI_StartTracing", "<OrvAPI_TraceID pcTraceID=\"Vstl_Zoning\" >" +
                                                   xmlFault("ERR_LOGGER_ALREADY_STARTED", -210) +
                                                   "</OrvAPI_TraceID>\n" + xmlFault("ERR_INVALID_PARAMETER", -3)),
              checkedAnswer("OrvAPI_StartTracing",
                            start + "<OrvAPI_TraceID pcTraceID='Vstl_Eventing'/>" + start));
    // The first entry's category is not running, which gives the -97. The second entry is handled
    // nevertheless, as the log shows below, unlike in the start request, where a bad entry stops
    // the rest.
    EXPECT_EQ(xmlAnswer("OrvAPI_Trace", xmlFault("ERR_TRACE_NOT_ENABLED", -97)),
              checkedAnswer("OrvAPI_Trace", "<OrvAPI_Trace pcTraceID='Vstl_Eventing' pcTraceMsg='lost'/>"
                                            "<OrvAPI_Trace pcTraceID='Vstl_Zoning' pcTraceMsg='client &amp; note'/>"));
    EXPECT_EQ(xmlAnswer("OrvAPI_StopTracing"),
              checkedAnswer("OrvAPI_StopTracing", "<OrvAPI_TraceID pcTraceID='Vstl_Zoning'/>"));
    // Stopping a category that is no longer running puts the fault inside that category's element,
    // so a request with several categories can tell which one failed.
    EXPECT_EQ(xmlAnswer("OrvAPI_StopTracing", "<OrvAPI_TraceID pcTraceID=\"Vstl_Zoning\" >" +
                                                  xmlFault("ERR_TRACE_NOT_ENABLED", -97) + "</OrvAPI_TraceID>\n"),
              checkedAnswer("OrvAPI_StopTracing", "<OrvAPI_TraceID pcTraceID='Vstl_Zoning'/>"));
    std::FILE *log = std::fopen(file.c_str(), "r");
    ASSERT_NE(nullptr, log);
    std::string text;
    char buf[512];
    // A line longer than the buffer arrives in pieces of at most 511 characters; appending them
    // restores it, so the searches below work on the whole text.
    while (std::fgets(buf, sizeof buf, log) != nullptr)
        text += buf;
    std::fclose(log);
    // The request carried &amp;, and the log holds the plain "&": the message is decoded before it
    // is written.
    EXPECT_NE(std::string::npos, text.find("client & note"));
    // The message sent to the category that was not running must not end up in the other
    // category's file.
    EXPECT_EQ(std::string::npos, text.find("lost"));
}

}  // namespace
