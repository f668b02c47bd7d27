// The XML request reference (docs/xml.md) against the simulated demo fabric:
// every request of the reference, in its order, through processCommand; each
// answer valid under the answers' schema and holding the elements and
// attributes the reference's answer shows. Every one of the interface's 65
// command names has its section and at least one request.
//
// ORV_XML_REFERENCE_DUMP=<file> writes the reference with the answers the run
// got in place of those it holds (addresses and folders written back as the
// reference gives them), for bringing the reference up to date.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/temp_files.h"
#include "support/xml_check.h"
#include "teqlite/answer_elements.h"
#include "zelt/access/HBAFirmwareDownload.h"
#include "zelt/access/hba_image.h"
#include "zelt/session/InitializationMgr.h"

namespace {

// The interface's command names.
char const *const kCommands[] = {
    "GetAllInfo", "RegisterForEvents", "UnRegisterForEvents", "FirmwareDownloadDirect", "FirmwareDownloadSelf",
    "ConfigurationDownload", "ConfigurationUpload", "ConfigurationPrefix", "GetEvents", "DecodeDomainPortRef",
    "DecodeSwitchPortGroupOID", "DecodeKTClassAreaOID", "DecodeKTThresholdEntryOID", "EncodeDomainPortRef",
    "EncodeSwitchPortGroupOID", "EncodeKTClassAreaOID", "EncodeKTThresholdEntryOID", "EncodeKTThresholdOID",
    "ModifyObject", "AddAttributes", "AddSetMember", "CreateFabricObject", "DeleteObjects", "EstablishFabricSession",
    "FaultResponse", "GetAllObjects", "GetAllObjectsResponse", "GetObjectsByType", "GetObjectsByTypeResponse",
    "CloseFabricSession", "CloseFabricSessionResponse", "CloseFabricSessions", "CloseFabricSessionsResponse",
    "GetFabricIdentities", "GetObjects", "GetLegalRouteTableEntries", "SetRouteTableEntry", "GetObjectsResponse",
    "InitializeOrvane", "PortPairToRouteOID", "RemoveSetMember", "WWNtoOID", "OIDtoWWN", "ZoningObjectNameExists",
    "OrvAPI_AppendProxyEntry", "OrvAPI_RemoveProxyEntry", "OrvAPI_CloseSession", "OrvAPI_CloseSessions",
    "OrvAPI_DiscoverFabrics", "OrvAPI_ListProxyEntries", "OrvAPI_EstablishSession", "OrvAPI_GetFabricSignature",
    "OrvAPI_InitializeOrvaneAPI", "OrvAPI_SyncSession", "OrvAPI_StartTracing", "OrvAPI_StopTracing",
    "OrvAPI_ShutdownOrvaneAPI", "OrvAPI_CompareFabricSignatures", "OrvAPI_Trace", "OrvAPI_EstablishFabricSessionEx",
    "OrvAPI_GetAllObjectsBySession", "HBAFirmwareDownload", "EncodeKTClassOID", "DecodeKTClassOID", "Exit",
};

// The reference's values that stand for the run's own.
std::string const kAddressPrefix = "127.0.10.";
std::string const kFolder = "/tmp/orvane-";
std::string const kEventPort = "port=\"47001\"";

// One request of the reference and the answer it shows; where they stand in
// the text.
struct Exchange {
    std::string section;
    std::string request, answer;
    std::size_t answerStart = 0, answerLength = 0;
};

struct Reference {
    std::string text;
    std::vector<std::string> sections;
    std::vector<Exchange> exchanges;
};

// The sections ("### Name") and the code blocks of each, taken in pairs.
Reference readReference(std::string const &path)
{
    Reference ref;
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    ref.text = all.str();
    std::string section;
    std::vector<std::pair<std::size_t, std::size_t>> blocks;  // content start, length
    std::vector<std::string> blockSections;
    std::size_t at = 0;
    while (at < ref.text.size()) {
        std::size_t end = ref.text.find('\n', at);
        if (end == std::string::npos)
            end = ref.text.size();
        std::string const line = ref.text.substr(at, end - at);
        if (line.compare(0, 4, "### ") == 0) {
            section = line.substr(4);
            ref.sections.push_back(section);
        } else if (line == "```xml" && !section.empty()) {
            std::size_t const start = end + 1;
            std::size_t const close = ref.text.find("\n```\n", end);
            std::size_t const stop = close == std::string::npos ? ref.text.size() : close + 1;
            if (ref.text.compare(start, 4, "```\n") == 0) {  // an empty block
                blocks.push_back({start, 0});
                end = start + 3;
            } else {
                blocks.push_back({start, stop - start});
                end = stop + 3;
            }
            blockSections.push_back(section);
        }
        at = end + 1;
    }
    for (std::size_t i = 0; i + 1 < blocks.size(); i += 2) {
        Exchange e;
        e.section = blockSections[i];
        e.request = ref.text.substr(blocks[i].first, blocks[i].second);
        e.answer = ref.text.substr(blocks[i + 1].first, blocks[i + 1].second);
        e.answerStart = blocks[i + 1].first;
        e.answerLength = blocks[i + 1].second;
        ref.exchanges.push_back(e);
    }
    EXPECT_EQ(0u, blocks.size() % 2) << "a request without its answer";
    return ref;
}

std::string msgType(std::string const &request)
{
    std::smatch m;
    return std::regex_search(request, m, std::regex("<MsgType>([^<]*)</MsgType>")) ? m[1].str() : std::string();
}

std::string replaceAll(std::string text, std::string const &from, std::string const &to)
{
    if (from.empty() || from == to)
        return text;
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

std::vector<std::string> sessionIds(std::string const &answer)
{
    std::vector<std::string> out;
    static std::regex const id("SessionID=\"([^\"]*)\"");
    for (std::sregex_iterator i(answer.begin(), answer.end(), id), end; i != end; ++i)
        out.push_back((*i)[1].str());
    return out;
}

// One element and its attributes' names, a line of an answer's outline.
std::string outlineLine(teqtest::Element const &e)
{
    std::string line = e.name;
    for (auto const &a : e.attributes)
        line += " " + a.first;
    return line;
}

// The elements of each level as a list of lines, a run of one name as one.
std::vector<std::string> runsOf(std::vector<teqtest::Element> const &elements)
{
    std::vector<std::string> out;
    std::string last;
    for (teqtest::Element const &e : elements) {
        if (e.name == last)
            continue;
        last = e.name;
        out.push_back(outlineLine(e));
    }
    return out;
}

// An answer's outline: its root, the elements directly under it, and under
// each of them the elements it holds (each run of one name by its first).
struct Outline {
    bool document = false;
    std::vector<std::string> top;
    std::vector<std::vector<std::string>> inner;
};

Outline outlineOf(std::string const &answer)
{
    xercesc::XercesDOMParser parser;
    xercesc::MemBufInputSource source(reinterpret_cast<XMLByte const *>(answer.data()), answer.size(), "answer",
                                      false);
    parser.parse(source);
    Outline o;
    if (parser.getErrorCount() != 0 || parser.getDocument() == nullptr ||
        parser.getDocument()->getDocumentElement() == nullptr)
        return o;
    o.document = true;
    teqtest::Element const root = teqtest::elementOf(parser.getDocument()->getDocumentElement());
    o.top.push_back(root.name);
    std::string last;
    for (teqtest::Element const &child : root.children) {
        if (child.name == last)
            continue;
        last = child.name;
        o.top.push_back(outlineLine(child));
        o.inner.push_back(runsOf(child.children));
    }
    return o;
}

std::string joined(std::vector<std::string> const &lines)
{
    std::string out;
    for (auto const &l : lines)
        out += l + "\n";
    return out;
}

// A port that accepts the library's event connection (never read).
struct EventListener {
    int fd = -1;
    int port = 0;
    EventListener()
    {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 4) == 0 &&
            ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &n) == 0)
            port = ntohs(a.sin_port);
    }
    ~EventListener()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

class XmlReference : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadFile(ORV_DEMO_SCENARIO);
        ASSERT_TRUE(fab.ok()) << sim.error();
        RPCConnectionSettings::setCallTimeoutMs(5000);
        RPCConnectionSettings::setRetryCount(0);
        HBAFirmwareSettings::setConfirmPauseMs(10);
        ASSERT_TRUE(initializeCommand());
    }
    void TearDown() override
    {
        if (InitializationMgr::isInitialized())
            OrvAPI_ShutdownOrvaneAPI();
        HBAFirmwareSettings::resetDefaults();
        RPCConnectionSettings::resetDefaults();
        sim.unload(fab.block);
    }

    fsim::FabricSim sim;
    fsim::Loaded fab;
};

TEST_F(XmlReference, EveryRequestAnswersAsTheReferenceShows)
{
    Reference const ref = readReference(ORV_XML_REFERENCE);
    ASSERT_FALSE(ref.exchanges.empty()) << ORV_XML_REFERENCE;

    // Every command has its section and a request.
    std::set<std::string> sections(ref.sections.begin(), ref.sections.end()), sent;
    for (Exchange const &e : ref.exchanges)
        sent.insert(msgType(e.request));
    for (char const *name : kCommands) {
        EXPECT_TRUE(sections.count(name)) << "no section for " << name;
        EXPECT_TRUE(sent.count(name)) << "no request of " << name;
    }
    EXPECT_EQ(65u, sizeof kCommands / sizeof kCommands[0]);

    orvtest::TempDir dir("orv_xmlref");
    std::string const folder = dir.path() + "/orvane-";
    // A firmware image: a header of 184 bytes whose bytes 8 and 9 hold the
    // checksum of the body, and a body of zeros (checksum 0).
    std::ofstream(folder + "firmware.bin", std::ios::binary) << std::string(184 + 32768, '\0');
    std::vector<char> const hba = orvtest::hbaImage(4096, 0x1991);
    std::ofstream(folder + "hba.bin", std::ios::binary).write(hba.data(), static_cast<std::streamsize>(hba.size()));
    EventListener events;
    ASSERT_NE(0, events.port);
    std::string const eventPort = "port=\"" + std::to_string(events.port) + "\"";
    std::string const address = fab.address(0);
    std::string const prefix = address.substr(0, address.rfind('.') + 1);

    std::map<std::string, std::string> ids;  // the reference's session ids -> the run's
    std::string dump = ref.text;
    std::ptrdiff_t shift = 0;
    for (Exchange const &e : ref.exchanges) {
        std::string request = replaceAll(e.request, kAddressPrefix, prefix);
        request = replaceAll(request, kFolder, folder);
        request = replaceAll(request, kEventPort, eventPort);
        for (auto const &id : ids)
            request = replaceAll(request, "SessionID=\"" + id.first + "\"", "SessionID=\"" + id.second + "\"");
        orvtest::XmlAnswer const got = orvtest::runXml(request);
        std::string const what = e.section + ": " + msgType(e.request);
        EXPECT_TRUE(got.ok || msgType(e.request) == "Exit") << what;

        if (e.answer.compare(0, 5, "<?xml") == 0) {
            EXPECT_EQ("", orvtest::xmlProblems(got.text)) << what << "\n" << got.text;
            // The answer shown holds the elements the run's answer begins with
            // (all of them, unless it says that it was shortened).
            Outline const shown = outlineOf(e.answer), given = outlineOf(got.text);
            ASSERT_TRUE(shown.document) << what << ": the reference's answer is no document";
            EXPECT_EQ(joined(shown.top), joined(given.top)) << what << "\n" << got.text;
            bool const shortened = e.answer.find("<!-- ... -->") != std::string::npos;
            for (std::size_t i = 0; i < shown.inner.size() && i < given.inner.size(); ++i) {
                std::vector<std::string> begins = given.inner[i];
                if (shortened && begins.size() > shown.inner[i].size())
                    begins.resize(shown.inner[i].size());
                EXPECT_EQ(joined(shown.inner[i]), joined(begins)) << what << ", in " << shown.top[i + 1];
            }
            // The session ids the run gives where the reference shows its own
            // (learnt from whole answers that name as many as shown).
            std::vector<std::string> const shownIds = sessionIds(e.answer), givenIds = sessionIds(got.text);
            for (std::size_t i = 0; !shortened && shownIds.size() == givenIds.size() && i < shownIds.size(); ++i)
                if (shownIds[i] != "0x0" && !ids.count(shownIds[i]))
                    ids[shownIds[i]] = givenIds[i];
        } else {
            EXPECT_EQ(e.answer, got.text) << what;  // the names of answers, and Exit
        }

        std::string back = replaceAll(got.text, prefix, kAddressPrefix);
        back = replaceAll(back, folder, kFolder);
        dump.replace(static_cast<std::size_t>(static_cast<std::ptrdiff_t>(e.answerStart) + shift), e.answerLength,
                     back);
        shift += static_cast<std::ptrdiff_t>(back.size()) - static_cast<std::ptrdiff_t>(e.answerLength);
    }
    if (char const *out = std::getenv("ORV_XML_REFERENCE_DUMP"))
        std::ofstream(out, std::ios::binary) << dump;
}

}  // namespace
