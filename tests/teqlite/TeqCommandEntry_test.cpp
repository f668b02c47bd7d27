// The entry of the XML command interface through its exported call: the
// envelope, document errors, command names, the special rows, requests that
// try to read files or multiply entities, the trace of secrets, and requests
// from many threads. Every answer is checked with xmllint against the
// answers' schema.
#include "teqlite/TeqCommandEntry.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/AttributeUtil.h"
#include "support/temp_files.h"
#include "support/xml_check.h"

using orvtest::runXml;
using orvtest::withoutDate;
using orvtest::xmlAnswer;
using orvtest::xmlFault;
using orvtest::xmlProblems;
using orvtest::xmlRequest;

namespace {

// Runs the request and checks the answer against the schema.
orvtest::XmlAnswer run(std::string const &request)
{
    orvtest::XmlAnswer answer = runXml(request);
    if (!answer.text.empty()) {
        EXPECT_EQ("", xmlProblems(answer.text)) << answer.text;
    }
    return answer;
}

std::string const kMissingHeader =
    xmlAnswer("DocumentError(missing XML header)", xmlFault("ERR_XML_SYNTAX", -91));

// The document-error answer's detail text; empty when the answer is not one.
std::string documentErrorDetail(std::string const &answer)
{
    std::string const head = xmlAnswer("DocumentError").substr(0, xmlAnswer("DocumentError").size() - 15) +
                             "<Fault>\n<TEQErrorCode>-91</TEQErrorCode>\n<DetailString>";
    std::string const tail = "</DetailString>\n</Fault>\n</TEQResponse>\n";
    std::string const plain = withoutDate(answer);
    if (plain.compare(0, head.size(), head) != 0 || plain.size() < head.size() + tail.size() ||
        plain.compare(plain.size() - tail.size(), tail.size(), tail) != 0)
        return std::string();
    return plain.substr(head.size(), plain.size() - head.size() - tail.size());
}

TEST(XmlEntry, ServedBeforeInitializeCommandAndInitializeCommandMayRepeat)
{
    // ctest runs every test in a process of its own: nothing has prepared
    // the parser before this request.
    orvtest::XmlAnswer answer = run(xmlRequest("NoSuchCommand"));
    EXPECT_TRUE(answer.ok);
    EXPECT_TRUE(initializeCommand());
    EXPECT_TRUE(initializeCommand());
}

TEST(XmlEntry, MissingDeclaration)
{
    orvtest::XmlAnswer answer = run("<TEQRequest><MsgType>Exit</MsgType></TEQRequest>");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(kMissingHeader, withoutDate(answer.text));

    char *response = nullptr;
    EXPECT_FALSE(processCommand(nullptr, &response));  // a null request is an empty text
    ASSERT_NE(nullptr, response);
    EXPECT_EQ(kMissingHeader, withoutDate(response));
    EXPECT_EQ(0, orvFreeObject(response));

    EXPECT_FALSE(processCommand(const_cast<char *>("<?xml version='1.0'?><a/>"), nullptr));
}

TEST(XmlEntry, DocumentErrors)
{
    orvtest::XmlAnswer answer = run("<?xml version='1.0'?><TEQRequest><MsgType>Exit</MsgTyp></TEQRequest>");
    EXPECT_FALSE(answer.ok);
    std::string const detail = documentErrorDetail(answer.text);
    EXPECT_EQ(0u, detail.rfind("Fatal error in input XML line 1 column ", 0)) << answer.text;
    EXPECT_EQ('\n', detail.back());

    // "<!DOCTYPE" anywhere, even in a comment, turns validation on; with no
    // declarations every element is an error and the last one is answered.
    answer = run("<?xml version='1.0'?><!-- <!DOCTYPE --><TEQRequest><MsgType>Exit</MsgType></TEQRequest>");
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(std::string::npos, documentErrorDetail(answer.text).find("Error in input XML line 1")) << answer.text;
    EXPECT_NE(std::string::npos, documentErrorDetail(answer.text).find("MsgType")) << answer.text;

    // The parse ends at the first fatal error: going on, the parser would
    // crash on this one (a start tag without its name, two unterminated end tags).
    answer = run("<?xml version='1.0'?><T?><T%></T</T");
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(0u, documentErrorDetail(answer.text).rfind("Fatal error in input XML line 1 column 24 ", 0))
        << answer.text;

    // Only a declaration, no document; a root that is no element at all.
    EXPECT_FALSE(run("<?xml version='1.0'?>").ok);
    answer = run("<?xml version='1.0'?><TEQRequest><MsgType>Exit</MsgType><x a='\"<&'>&</x></TEQRequest>");
    EXPECT_FALSE(answer.ok);
    EXPECT_NE("", documentErrorDetail(answer.text));
}

// No XML document holds a NUL: a request with one anywhere is refused
// whole through the standard-string entries, never run as far as the NUL.
TEST(XmlEntry, ARequestHoldingANulIsRefusedWhole)
{
    std::string const served = xmlRequest("FaultResponse");
    struct Case {
        std::string request;
        char const *where;
    } const cases[] = {
        {served + std::string(1, '\0') + "<junk/>", "line 2 column 58 "},
        {std::string(1, '\0') + served, "line 1 column 1 "},
        {"a\nb" + std::string(1, '\0') + "\n" + served, "line 2 column 2 "},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.where);
        std::string request = c.request;
        std::string response;
        EXPECT_FALSE(processCommand(request, response));
        EXPECT_EQ("", xmlProblems(response)) << response;
        EXPECT_EQ(std::string("Fatal error in input XML ") + c.where +
                      "error the request holds a NUL character, which no XML document may hold\n",
                  documentErrorDetail(response));
        char *block = nullptr;
        EXPECT_FALSE(processCommand(request, &block));
        ASSERT_NE(nullptr, block);
        EXPECT_EQ(withoutDate(response), withoutDate(block));
        orvFreeObject(block);
    }
}

TEST(XmlEntry, TextBeforeTheDeclarationIsNotParsed)
{
    orvtest::XmlAnswer answer = run("garbage <<< " + xmlRequest("FaultResponse"));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(xmlAnswer("FaultResponse"), withoutDate(answer.text));
}

TEST(XmlEntry, CommandNames)
{
    struct Case {
        std::string msgType;
        std::string answer;  // without the date; empty for no answer at all
    } const cases[] = {
        {"NoSuchCommand", xmlAnswer("Incorrect XML Command", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"exit", xmlAnswer("Incorrect XML Command", xmlFault("ERR_INVALID_PARAMETER", -3))},  // case matters
        {"", xmlAnswer("Incorrect XML Command", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"Exit", ""},
        {" E x\n\ti t ", ""},  // blanks, tabs and line feeds go wherever they stand
        {"FaultResponse", xmlAnswer("FaultResponse")},
        {"GetAllObjectsResponse", xmlAnswer("GetAllObjectsResponse")},
        {"GetObjectsByTypeResponse", xmlAnswer("GetObjectsByTypeResponse")},
        {"CloseFabricSessionResponse", xmlAnswer("CloseFabricSessionResponse")},
        {"CloseFabricSessionsResponse", xmlAnswer("CloseFabricSessionsResponse")},
        {"GetObjectsResponse", xmlAnswer("GetObjectsResponse")},
        // Commands without their arguments.
        {"AddAttributes", xmlAnswer("AddAttributes", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"AddSetMember", xmlAnswer("AddSetMember", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"RemoveSetMember", xmlAnswer("RemoveSetMember", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"DeleteObjects", xmlAnswer("DeleteObjects", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"CreateFabricObject", xmlAnswer("CreateFabricObject", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"ZoningObjectNameExists",
         xmlAnswer("ZoningObjectNameExists", xmlFault("ERR_INVALID_PARAMETER", -3) + "<ObjectExists>No</ObjectExists>")},
        {"PortPairToRouteOID", xmlAnswer("PortPairToRouteOID", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"EncodeKTThresholdOID", xmlAnswer("EncodeKTThresholdEntryOID", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"EncodeKTThresholdEntryOID", xmlAnswer("EncodeKTThresholdEntryOID", xmlFault("ERR_INVALID_PARAMETER", -3))},
        // A second name of the echo: no session named, -3.
        {"OrvAPI_SyncSession", xmlAnswer("OrvApi_SyncSession", xmlFault("ERR_INVALID_PARAMETER", -3))},
        {"DecodeKTClassOID", xmlAnswer("DecodeKTClassOID", xmlFault("ERR_INVALID_PARAMETER", -3))},
    };
    for (Case const &c : cases) {
        SCOPED_TRACE(c.msgType);
        orvtest::XmlAnswer answer = run(xmlRequest(c.msgType));
        EXPECT_TRUE(answer.ok);
        EXPECT_EQ(c.answer, withoutDate(answer.text));
    }
    // No MsgType at all; the first MsgType with a text wins, at any depth.
    EXPECT_EQ(xmlAnswer("Incorrect XML Command", xmlFault("ERR_INVALID_PARAMETER", -3)),
              withoutDate(run("<?xml version='1.0'?><TEQRequest/>").text));
    EXPECT_EQ(xmlAnswer("FaultResponse"),
              withoutDate(run("<?xml version='1.0'?><TEQRequest><MsgType/><a><MsgType>FaultResponse</MsgType></a>"
                              "<MsgType>Exit</MsgType></TEQRequest>")
                              .text));
}

// The command set's 65 names (64 rows, one with a second name): each one
// reaches its row and answers its own echo, well-formed and valid, with no
// request arguments. Only the five write commands whose handlers are still
// to come answer "not supported" (-36).
TEST(XmlEntry, EveryCommandNameAnswers)
{
    std::vector<std::string> const names = {
        "GetAllInfo", "RegisterForEvents", "UnRegisterForEvents", "FirmwareDownloadDirect", "FirmwareDownloadSelf",
        "ConfigurationDownload", "ConfigurationUpload", "ConfigurationPrefix", "GetEvents", "DecodeDomainPortRef",
        "DecodeSwitchPortGroupOID", "DecodeKTClassAreaOID", "DecodeKTThresholdEntryOID", "EncodeDomainPortRef",
        "EncodeSwitchPortGroupOID", "EncodeKTClassAreaOID", "EncodeKTThresholdEntryOID", "EncodeKTThresholdOID",
        "ModifyObject", "AddAttributes", "AddSetMember", "CreateFabricObject", "DeleteObjects",
        "EstablishFabricSession", "FaultResponse", "GetAllObjects", "GetAllObjectsResponse", "GetObjectsByType",
        "GetObjectsByTypeResponse", "CloseFabricSession", "CloseFabricSessionResponse", "CloseFabricSessions",
        "CloseFabricSessionsResponse", "GetObjects", "GetLegalRouteTableEntries", "SetRouteTableEntry",
        "GetObjectsResponse", "PortPairToRouteOID", "RemoveSetMember", "WWNtoOID", "OIDtoWWN",
        "ZoningObjectNameExists", "OrvAPI_AppendProxyEntry", "OrvAPI_RemoveProxyEntry", "OrvAPI_CloseSession",
        "OrvAPI_CloseSessions", "OrvAPI_DiscoverFabrics", "OrvAPI_ListProxyEntries", "OrvAPI_EstablishSession",
        "OrvAPI_GetFabricSignature", "OrvAPI_SyncSession", "OrvAPI_StartTracing", "OrvAPI_StopTracing",
        "OrvAPI_CompareFabricSignatures", "OrvAPI_Trace", "OrvAPI_EstablishFabricSessionEx",
        "OrvAPI_GetAllObjectsBySession", "HBAFirmwareDownload", "EncodeKTClassOID", "DecodeKTClassOID",
        // Those that start or stop the library last.
        "GetFabricIdentities", "InitializeOrvane", "OrvAPI_InitializeOrvaneAPI", "OrvAPI_ShutdownOrvaneAPI", "Exit"};
    ASSERT_EQ(65u, std::set<std::string>(names.begin(), names.end()).size());
    std::map<std::string, std::string> const echoes = {{"GetAllInfo", "GetAllObjects"},
                                                       {"EncodeKTThresholdOID", "EncodeKTThresholdEntryOID"},
                                                       {"OrvAPI_SyncSession", "OrvApi_SyncSession"}};
    std::set<std::string> notSupported;
    std::string const fault36 = xmlFault("ERR_NOT_SUPPORTED", -36);
    for (std::string const &name : names) {
        SCOPED_TRACE(name);
        orvtest::XmlAnswer const answer = run(xmlRequest(name));
        EXPECT_TRUE(answer.ok);
        if (name == "Exit") {  // answers nothing
            EXPECT_EQ("", answer.text);
            continue;
        }
        auto const echo = echoes.find(name);
        std::string const expected = echo == echoes.end() ? name : echo->second;
        EXPECT_NE(std::string::npos, answer.text.find("<EchoMsgType>" + expected + "</EchoMsgType>\n"))
            << answer.text;
        if (answer.text.find(fault36) != std::string::npos)
            notSupported.insert(name);
    }
    OrvAPI_ShutdownOrvaneAPI();
    EXPECT_TRUE(notSupported.empty()) << *notSupported.begin();
}

TEST(XmlEntry, GetAllInfoAnswersTheDictionary)
{
    std::string dictionary;
    emitDictionaryXML(dictionary);
    orvtest::XmlAnswer answer = run(xmlRequest("GetAllInfo"));
    EXPECT_TRUE(answer.ok);
    EXPECT_EQ(xmlAnswer("GetAllObjects", dictionary), withoutDate(answer.text));
}

TEST(XmlEntry, ListingPreamble)
{
    std::string out;
    emitListingPreamble(out, true);
    emitListingPreamble(out, false);
    std::string const version = getVersion();
    std::string const one = "<APIVersion major=\"3\" minor=\"0\" vendor=\"Vestrel\" />\n<TEQVersion release=\"" +
                            version + "\" />\n<AttributeEncoding>";
    EXPECT_EQ(one + "teqattr</AttributeEncoding>\n" + one + "en-us</AttributeEncoding>\n", out);
}

TEST(XmlEntry, DateIsTheLocalTimeInCtimeLayout)
{
    std::string const date = currentTimeText();
    ASSERT_EQ(24u, date.size()) << date;
    std::time_t const now = std::time(nullptr);
    std::string expected = std::ctime(&now);  // the C locale's names, as in the answers
    expected.pop_back();
    EXPECT_EQ(expected.substr(0, 11), date.substr(0, 11));
}

TEST(XmlEntry, ExternalEntitiesAndDTDsAreNeverRead)
{
    orvtest::TempFile secret("orv_xml_secret");
    std::ofstream(secret.path()) << "TOP-SECRET-CONTENT";
    std::string const entity = "<?xml version='1.0'?>\n<!DOCTYPE TEQRequest [<!ENTITY x SYSTEM 'file://" +
                               secret.path() + "'>]>\n<TEQRequest><MsgType>&x;</MsgType></TEQRequest>";
    std::string const dtd = "<?xml version='1.0'?>\n<!DOCTYPE TEQRequest SYSTEM '" + secret.path() +
                            "'>\n<TEQRequest><MsgType>Exit</MsgType></TEQRequest>";
    std::string const parameter = "<?xml version='1.0'?>\n<!DOCTYPE TEQRequest [<!ENTITY % p SYSTEM '" +
                                  secret.path() + "'> %p;]>\n<TEQRequest><MsgType>Exit</MsgType></TEQRequest>";
    for (std::string const &request : {entity, dtd, parameter}) {
        SCOPED_TRACE(request);
        orvtest::XmlAnswer answer = run(request);
        EXPECT_FALSE(answer.ok);
        EXPECT_NE("", documentErrorDetail(answer.text)) << answer.text;
        EXPECT_EQ(std::string::npos, answer.text.find("TOP-SECRET")) << answer.text;
    }
}

// A document type declaration with an internal subset is refused before
// anything is parsed, whatever the subset holds: content models that once
// overflowed the stack or took exponential time, entities that multiply or
// grow, default attribute values copied into every element.
TEST(XmlEntry, InternalSubsetsAreRefusedUnread)
{
    std::string const head = "<?xml version='1.0'?>\n<!DOCTYPE TEQRequest [";
    std::string const body = "]>\n<TEQRequest><MsgType>FaultResponse</MsgType></TEQRequest>";
    // A choice of 100,000 names (689 KB): its content model was built recursively.
    std::string choice = "<!ELEMENT TEQRequest (n0";
    for (int i = 1; i < 100000; ++i)
        choice += "|n" + std::to_string(i);
    choice += ")>";
    // ((a|b)*,a,(a|b)^20): an automaton of 2^20 states.
    std::string automaton = "<!ELEMENT TEQRequest ((a|b)*,a";
    for (int i = 0; i < 20; ++i)
        automaton += ",(a|b)";
    automaton += ")><!ELEMENT a EMPTY><!ELEMENT b EMPTY>";
    // A billion laughs: 10^9 expansions if nothing stopped them.
    std::string laughs = "<!ENTITY l0 'lol'>\n";
    for (int i = 1; i <= 9; ++i) {
        laughs += "<!ENTITY l" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j)
            laughs += "&l" + std::to_string(i - 1) + ";";
        laughs += "'>\n";
    }
    // One entity of 1 MB referenced 99 times inside one attribute.
    std::string const large = "<!ENTITY b '" + std::string(1000000, 'b') + "'>]>\n<TEQRequest a='" +
                              [] {
                                  std::string r;
                                  for (int i = 0; i < 99; ++i)
                                      r += "&b;";
                                  return r;
                              }() +
                              "'><MsgType>Exit</MsgType></TEQRequest>";
    // Parameter entities nested inside declarations.
    std::string parameters = "<!ENTITY % p0 '<!-- lol -->'>\n";
    for (int i = 1; i <= 9; ++i) {
        parameters += "<!ENTITY % p" + std::to_string(i) + " '";
        for (int j = 0; j < 10; ++j)
            parameters += "%p" + std::to_string(i - 1) + ";";
        parameters += "'>\n";
    }
    parameters += "%p9;";
    // A long default attribute value copied into many elements.
    std::string defaults = "<!ATTLIST b x CDATA '" + std::string(50000, 'd') + "'>]>\n<TEQRequest>";
    for (int i = 0; i < 10000; ++i)
        defaults += "<b/>";
    defaults += "</TEQRequest>";
    std::string const requests[] = {
        head + choice + body,
        head + automaton + body,
        head + laughs + "]>\n<TEQRequest><MsgType>&l9;</MsgType></TEQRequest>",
        head + large,
        head + parameters + body,
        head + defaults,
        head + body,  // an empty subset
        // Comments, processing instructions and quoted literals before the subset.
        "<?xml version='1.0'?><!-- a > b --><?pi x?>\n<!DOCTYPE TEQRequest SYSTEM 'x>' [" + choice + body,
        "junk <?xml version='1.0'?>\n\n  <!DOCTYPE TEQRequest PUBLIC \"[\" 'y' [" + automaton + body,
    };
    for (std::string const &request : requests) {
        SCOPED_TRACE(request.substr(0, 120));
        auto const start = std::chrono::steady_clock::now();
        orvtest::XmlAnswer answer = run(request);
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));  // was seconds to a crash
        EXPECT_FALSE(answer.ok);
        std::string const detail = documentErrorDetail(answer.text);
        EXPECT_EQ(0u, detail.find("Fatal error in input XML line ")) << answer.text;
        EXPECT_NE(std::string::npos,
                  detail.find("error the document type declaration has an internal subset, which no request may "
                              "carry\n"))
            << answer.text;
    }
    // The line and column of the declaration.
    EXPECT_EQ("Fatal error in input XML line 3 column 3 error the document type declaration has an internal "
              "subset, which no request may carry\n",
              documentErrorDetail(run("<?xml version='1.0'?>\n\n  <!DOCTYPE TEQRequest []><TEQRequest/>").text));

    // A declaration without a subset is read as before: validated, and with
    // no declarations every element is an error.
    orvtest::XmlAnswer plain =
        run("<?xml version='1.0'?>\n<!DOCTYPE TEQRequest><TEQRequest><MsgType>Exit</MsgType></TEQRequest>");
    EXPECT_FALSE(plain.ok);
    EXPECT_EQ(std::string::npos, documentErrorDetail(plain.text).find("internal subset")) << plain.text;
    EXPECT_NE(std::string::npos, documentErrorDetail(plain.text).find("Error in input XML")) << plain.text;
}

// The parser refuses an internal subset by itself as well, in a prolog the
// entry's own look cannot read: here the rest of the document is in EBCDIC.
TEST(XmlEntry, TheParserRefusesAnInternalSubsetInAnyEncoding)
{
    std::string const ascii = "\n<!DOCTYPE TEQRequest [<!ENTITY f 'FaultResponse'>]><TEQRequest><MsgType>&f;</MsgType></TEQRequest>";
    // IBM037 for the characters used.
    auto ebcdic = [](char c) -> char {
        static std::string const from = "\n <!>[]'&;/ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        static unsigned char const to[] = {0x25, 0x40, 0x4c, 0x5a, 0x6e, 0xba, 0xbb, 0x7d, 0x50, 0x5e, 0x61,
                                           0xc1, 0xc2, 0xc3, 0xc4, 0xc5, 0xc6, 0xc7, 0xc8, 0xc9, 0xd1, 0xd2,
                                           0xd3, 0xd4, 0xd5, 0xd6, 0xd7, 0xd8, 0xd9, 0xe2, 0xe3, 0xe4, 0xe5,
                                           0xe6, 0xe7, 0xe8, 0xe9, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87,
                                           0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96, 0x97, 0x98, 0x99,
                                           0xa2, 0xa3, 0xa4, 0xa5, 0xa6, 0xa7, 0xa8, 0xa9};
        return static_cast<char>(to[from.find(c)]);
    };
    std::string request = "<?xml version='1.0' encoding='IBM037'?>";
    for (char c : ascii)
        request += ebcdic(c);
    orvtest::XmlAnswer answer = run(request);
    EXPECT_FALSE(answer.ok);
    EXPECT_NE(std::string::npos, documentErrorDetail(answer.text).find("internal subset")) << answer.text;
}

// The bounds of one request: its size (checked before anything is read), the
// nesting of its elements and the time its parse may take, all settings.
TEST(XmlEntry, RequestsBeyondTheirBoundsAnswerTheDocumentError)
{
    struct Restore {
        ~Restore()
        {
            teq::RequestLimits::maxRequestBytes.reset();
            teq::RequestLimits::maxDepth.reset();
            teq::RequestLimits::parseBudgetMillis.reset();
        }
    } restore;
    auto detailOf = [](std::string const &request) {
        orvtest::XmlAnswer answer = runXml(request);
        EXPECT_FALSE(answer.ok);
        return documentErrorDetail(answer.text);
    };
    // 100 MB: refused at once, unread.
    std::string huge = xmlRequest("FaultResponse", std::string(100u * 1000u * 1000u, 'x'));
    EXPECT_EQ("the request of " + std::to_string(huge.size()) + " bytes is larger than the 2097152 bytes accepted\n",
              detailOf(huge));
    huge = std::string();
    // The size is a setting: a byte beyond it is refused, the size itself is not.
    std::string const request = xmlRequest("FaultResponse");
    teq::RequestLimits::maxRequestBytes.set(request.size() - 1);
    EXPECT_NE(std::string::npos, detailOf(request).find("is larger than"));
    teq::RequestLimits::maxRequestBytes.set(request.size());
    EXPECT_TRUE(runXml(request).ok);

    // A million nested elements (7 MB, so allowed here): the parse ends at
    // the deepest nesting, 256 elements.
    teq::RequestLimits::maxRequestBytes.set(16u * 1024u * 1024u);
    std::string nested = "<?xml version='1.0'?>";
    for (int i = 0; i < 1000000; ++i)
        nested += "<a>";
    for (int i = 0; i < 1000000; ++i)
        nested += "</a>";
    std::string const detail = detailOf(nested);
    EXPECT_EQ(0u, detail.find("Fatal error in input XML line 1 column ")) << detail;
    EXPECT_NE(std::string::npos, detail.find(" error elements nest deeper than 256\n")) << detail;
    nested = std::string();
    // 256 deep is allowed, an empty element the deepest.
    std::string deep;
    for (int i = 0; i < 254; ++i)
        deep += "<d>";
    deep += "<e/>";
    for (int i = 0; i < 254; ++i)
        deep += "</d>";
    deep = xmlRequest("FaultResponse", deep);
    EXPECT_TRUE(runXml(deep).ok);
    teq::RequestLimits::maxDepth.set(255);
    EXPECT_NE(std::string::npos, detailOf(deep).find("elements nest deeper than 255"));
    teq::RequestLimits::maxDepth.reset();
    // Empty elements inside each level take nothing off the depth.
    std::string mixed;
    for (int i = 0; i < 300; ++i)
        mixed += "<a><b/><b/>";
    for (int i = 0; i < 300; ++i)
        mixed += "</a>";
    EXPECT_NE(std::string::npos, detailOf(xmlRequest("FaultResponse", mixed)).find("elements nest deeper than 256"));

    // A parse that outlasts its time.
    std::string many = "<?xml version='1.0'?><TEQRequest>";
    for (int i = 0; i < 200000; ++i)
        many += "<a>x</a>";
    many += "</TEQRequest>";
    teq::RequestLimits::parseBudgetMillis.set(1);
    EXPECT_NE(std::string::npos, detailOf(many).find("the request's parse takes longer than 1 ms"));
}

// What the XML category's trace holds after the requests ran.
std::string tracedRequests(std::vector<std::string> const &requests)
{
    orvtest::TempFile trace("orv_xml_trace");
    OrvAPI_TraceID id{const_cast<char *>("Vstl_API_XML")};
    EXPECT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char *>(trace.c_str())));
    for (std::string const &request : requests)
        runXml(request);
    EXPECT_EQ(0, OrvAPI_StopTracing(&id));
    std::string const traced = orvtest::readFile(trace.path());
    EXPECT_NE(std::string::npos, traced.find("input string :"));
    return traced;
}

TEST(XmlEntry, TracedRequestsNeverShowPasswords)
{
    std::string const traced = tracedRequests({
        xmlRequest("OrvAPI_RemoveProxyEntry",
                   "<OrvAPI_ProxyEntry pcHostName='h' pcUser='u' pcPassword='secret-one'/>"),
        xmlRequest("EstablishFabricSession", "<Login name=\"u\" password = \"secret-two\"/>"),
        xmlRequest("AddAttributes", "<TeqAttribute name='LoginPassword' value='secret-three'/>"),
        xmlRequest("AddAttributes", "<TeqAttribute name=\"FTPCoreFiles\" value=\"'pw'secret-four'\"/>"),
        xmlRequest("AddAttributes", "<TeqAttribute name=\"CommunityInfoSet\" value=\"secret-five\"/>"),
        "<?xml version='1.0'?><TEQRequest><Switch Password='secret-six' <broken",
        "<TEQRequest><Password>secret-seven</Password></TEQRequest>",
    });
    EXPECT_NE(std::string::npos, traced.find("****"));
    EXPECT_NE(std::string::npos, traced.find("Entering"));
    EXPECT_EQ(std::string::npos, traced.find("secret-")) << traced;
}

// A secret under a name the parser reads once its references are resolved,
// in a configuration text's password line, or in a document type's default:
// none reaches the trace, whether the request is served or refused.
TEST(XmlEntry, TracedRequestsHideSecretsUnderEveryNameTheyTake)
{
    std::string const traced = tracedRequests({
        xmlRequest("ConfigurationDownload", "<ObjectReference SessionID='1'>00021000000000000001</ObjectReference>"
                                            "<ConfigData allowReboot='0'><![CDATA[switch.name:a\n"
                                            "ftp.password:secret-eight\n]]></ConfigData>"),
        xmlRequest("ConfigurationDownload", "<ConfigData>ftp.password:secret-nine\nx:1</ConfigData>"),
        xmlRequest("EstablishFabricSession", "<Login name='u' pass&#119;ord='secret-ten'/>"),
        "<?xml version='1.0'?><!DOCTYPE TEQRequest [<!ATTLIST Login password CDATA 'secret-eleven'>]>"
        "<TEQRequest><MsgType>EstablishFabricSession</MsgType><Login name='u'/></TEQRequest>",
    });
    EXPECT_NE(std::string::npos, traced.find("switch.name:a"));
    EXPECT_EQ(std::string::npos, traced.find("secret-")) << traced;
}

// The echo of a failed listing stands in element content: a reference text
// holding "]]>" or "<" is escaped there, and the answer stays a document.
TEST(XmlEntry, AFailedListingEchoesItsReferenceAsContent)
{
    orvtest::XmlAnswer const answer =
        run(xmlRequest("GetObjectsByType", "<ObjectReference SessionID='7'>a]]&gt;b&lt;c&amp;</ObjectReference>"
                                           "<ObjectType>2</ObjectType>"));
    EXPECT_TRUE(answer.ok);
    EXPECT_NE(std::string::npos, answer.text.find("GetObjectsByType:OID=\"a]]&#x3e;b&#x3c;c&#x26;\" SessionID=\"7\""))
        << answer.text;
}

TEST(XmlEntry, ManyThreadsEachGetTheirWholeAnswer)
{
    std::string dictionary;
    emitDictionaryXML(dictionary);
    struct Job {
        std::string request;
        std::string answer;
        bool ok;
    } const jobs[] = {
        {xmlRequest("GetAllInfo"), xmlAnswer("GetAllObjects", dictionary), true},
        {xmlRequest("NoSuchCommand"), xmlAnswer("Incorrect XML Command", xmlFault("ERR_INVALID_PARAMETER", -3)), true},
        {"<TEQRequest/>", kMissingHeader, false},
        {xmlRequest("ModifyObject"), xmlAnswer("ModifyObject", xmlFault("ERR_INVALID_PARAMETER", -3)), true},
    };
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 25; ++i) {
                Job const &job = jobs[(t + i) % 4];
                orvtest::XmlAnswer answer = runXml(job.request);
                if (answer.ok != job.ok || withoutDate(answer.text) != job.answer)
                    ++wrong;
            }
        });
    }
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(0, wrong.load());
}

TEST(XmlEntry, StandardStringEntriesAppend)
{
    std::string response = "kept:";
    EXPECT_TRUE(processCommand(xmlRequest("FaultResponse"), response));
    EXPECT_EQ("kept:" + xmlAnswer("FaultResponse"), withoutDate(response));
    char *block = nullptr;
    EXPECT_TRUE(processCommand(xmlRequest("Exit"), &block));
    ASSERT_NE(nullptr, block);
    EXPECT_STREQ("", block);
    EXPECT_EQ(0, orvFreeObject(block));
}

}  // namespace
