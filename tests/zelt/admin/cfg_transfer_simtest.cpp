// Configuration transfer through the exported calls against the simulated
// switches: uploads, key lists, and downloads that send only what changed,
// refuse what may not be downloaded and ask for a reboot only when allowed.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/temp_files.h"
#include "support/xml_check.h"
#include "transfer_support.h"
#include "zelt/admin/CfgManager.h"

namespace {

using orvtest::text;

const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:c1:00
user admin password 4
switch .1 10:00:00:05:1e:00:c1:01
name "cfg one"
port 0 20:00:00:05:1e:c1:01:00 state=online
set config-text "[Configuration]\\nswitch.name:one\\nxalpha:1\\nalpha:2\\nsnmp.contact:me\\n"
set config-keys "[online] snmp. alpha A_Telnet [non-supported] license. [online] switch."
switch .2 10:00:00:05:1e:00:c1:02
name "cfg two"
set config-keys "[non-supported] license."
)";

const char* const kOne = "0002100000051e00c101";
const char* const kTwo = "0002100000051e00c102";

class CfgTransfer : public transfertest::TransferSim {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(start(kScenario));
        session = open(0);
        ASSERT_NE(0u, session);
        clearJournal();
    }
    // The call's text and result; "" when nothing was handed out.
    std::pair<int, std::string> upload(char const* sw, uint32_t in = 0) {
        OID_t o = oid(sw, in ? in : session);
        char* out = nullptr;
        int rc = ConfigurationUpload(&o, &out);
        std::string t = out ? out : "";
        if (out) {
            EXPECT_EQ(0, orvFreeObject(out));
        }
        return {rc, t};
    }
    std::pair<int, std::string> prefix(char const* sw, unsigned short type) {
        OID_t o = oid(sw, session);
        char* out = nullptr;
        int rc = ConfigurationPrefix(&o, type, &out);
        std::string t = out ? out : "";
        if (out) {
            EXPECT_EQ(0, orvFreeObject(out));
        }
        return {rc, t};
    }
    int download(std::string config, bool reboot) {
        OID_t o = oid(kOne, session);
        std::string given = config;
        int rc = ConfigurationDownload(&o, reboot, &config[0]);
        EXPECT_EQ(given, config) << "the caller's text is not changed";
        return rc;
    }
    // The mode of each download the first switch was sent.
    std::vector<long long> modes() {
        std::vector<long long> out;
        for (auto const& e : requests(0, 0x728)) out.push_back(e.num("arg.dl_start.v1"));
        return out;
    }

    uint32_t session = 0;
};

}  // namespace

TEST_F(CfgTransfer, UploadGivesTheSwitchTextWithBlanksForNulBytes) {
    auto got = upload(kOne);
    ASSERT_EQ(0, got.first);
    EXPECT_EQ("[Configuration]\nswitch.name:one\nxalpha:1\nalpha:2\nsnmp.contact:me\n", got.second);

    std::string blanks = got.second;
    for (size_t i = 9; i < blanks.size(); i += 10) blanks[i] = ' ';  // the switch sends NUL bytes there
    modify(0, "set upload-nul 1");
    got = upload(kOne);
    ASSERT_EQ(0, got.first);
    EXPECT_EQ(blanks, got.second);

    // A text that does not fit the transfer buffer with its terminator is
    // refused, never cut.
    modify(0, "set config-size " + std::to_string(CfgManager::CONFIG_BUFFER_SIZE));
    EXPECT_EQ(-3, upload(kOne).first);
    modify(0, "set config-size " + std::to_string(CfgManager::CONFIG_BUFFER_SIZE - 1));
    got = upload(kOne);
    EXPECT_EQ(0, got.first);
    EXPECT_EQ(size_t(CfgManager::CONFIG_BUFFER_SIZE - 1), got.second.size());
}

TEST_F(CfgTransfer, IdentifiersThatNameNoSwitchOfTheSession) {
    EXPECT_EQ(-6, upload("0001200000051ec10100").first);  // a port
    EXPECT_EQ(-21, upload("0002100000051e00c1ff").first);
    EXPECT_EQ(-21, upload(kOne, 12345).first);  // no such session
    EXPECT_EQ(-3, upload("").first);
    OID_t o = oid(kOne, session);
    EXPECT_EQ(-3, ConfigurationUpload(&o, nullptr));
    EXPECT_EQ(-3, ConfigurationDownload(&o, true, nullptr));
    // A null or empty identifier is refused before any session is looked
    // for, whatever session id it carries.
    char* none = nullptr;
    std::string text = "alpha:3\n";
    OID_t empty = oid("", 12345);
    for (OID_t* id : {static_cast<OID_t*>(nullptr), &empty}) {
        EXPECT_EQ(-3, ConfigurationUpload(id, &none));
        EXPECT_EQ(-3, ConfigurationDownload(id, false, &text[0]));
        EXPECT_EQ(-3, ConfigurationPrefix(id, 1, &none));
    }
    EXPECT_EQ(-3, ConfigurationPrefix(&o, 3, &none)) << "another list type";
    EXPECT_EQ(nullptr, none);
    EXPECT_EQ(-6, prefix("0001200000051ec10100", 1).first);
    OrvAPI_ShutdownOrvaneAPI();
    char* out = nullptr;
    EXPECT_EQ(-98, ConfigurationUpload(&o, &out));
    EXPECT_EQ(-98, ConfigurationPrefix(&o, 1, &out));
    EXPECT_EQ(nullptr, out);
    // Started again, with no session opened yet: no session holds the
    // switch, as after the last session closed.
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    EXPECT_EQ(-3, ConfigurationUpload(&empty, &out));
    EXPECT_EQ(-21, ConfigurationUpload(&o, &out));
    EXPECT_EQ(-21, ConfigurationPrefix(&o, 1, &out));
    std::string config = "alpha:3\n";
    EXPECT_EQ(-21, ConfigurationDownload(&o, false, &config[0]));
    EXPECT_EQ(nullptr, out);
    orvtest::XmlAnswer const xml = orvtest::runXml(orvtest::xmlRequest(
        "ConfigurationUpload", "<ObjectReference SessionID='" + std::to_string(session) + "'>" + kOne +
                                   "</ObjectReference>"));
    EXPECT_NE(std::string::npos, xml.text.find(orvtest::xmlFault("ERR_NOT_FOUND", -21))) << xml.text;
}

TEST_F(CfgTransfer, KeyListsOfEachKind) {
    EXPECT_EQ(std::make_pair(0, std::string("snmp.\nalpha\nA_Telnet\n")), prefix(kOne, 1));
    std::string builtIn = std::string(CfgManager::gExtraNonDownloadableToken) + "\n";
    EXPECT_EQ(std::make_pair(0, "license.\n" + builtIn), prefix(kOne, 2));
    EXPECT_EQ(24, std::count(builtIn.begin(), builtIn.end(), '\n'));
    EXPECT_EQ("D_Options.OPTIONS_POLICY\n", builtIn.substr(0, 25));
    EXPECT_EQ(-3, prefix(kOne, 0).first);
    EXPECT_EQ(-3, prefix(kOne, 3).first);
    EXPECT_EQ(-36, prefix(kTwo, 1).first);  // no "[online]" section
    modify(1, "set config-keys \"[online] a [non-supported]\"");
    EXPECT_EQ(std::make_pair(0, builtIn), prefix(kTwo, 2)) << "an empty section gives the built-in keys alone";
}

TEST_F(CfgTransfer, UnchangedLinesAreNotSent) {
    EXPECT_EQ(0, download("[Configuration]\n   switch.name:one\n\n\tsnmp.contact:me", false));
    EXPECT_EQ(0, download("  \n[Other]\n", true));
    EXPECT_TRUE(modes().empty());
    EXPECT_EQ(2u, requests(0, 0x72c).size()) << "the current configuration is read each time";

    // A line counts as unchanged only when it is a whole line of the
    // switch's configuration: "alpha:1" stands inside "xalpha:1" only.
    EXPECT_EQ(0, download("alpha:1\nswitch.name:one\n", false));
    ASSERT_EQ(std::vector<long long>({2}), modes());
    EXPECT_EQ("[Configuration]\nswitch.name:one\nxalpha:1\nalpha:1\nsnmp.contact:me\n", upload(kOne).second);
    // Trailing blanks make a line of its own.
    clearJournal();
    EXPECT_EQ(0, download("alpha:1 \n", false));
    EXPECT_EQ(std::vector<long long>({2}), modes());
}

TEST_F(CfgTransfer, KeysDecideTheModeOrRefuseTheText) {
    // A built-in key is never downloadable, even when the switch lists it
    // online; nor is a key of a "[non-supported]" section.
    EXPECT_EQ(-50, download("snmp.contact:you\nA_Telnet.TELNET_POLICY:x\n", true));
    EXPECT_EQ(-50, download("fabric.domain:7\nlicense.key:abc\n", true)) << "non-downloadable wins over reboot";
    EXPECT_TRUE(modes().empty());

    EXPECT_EQ(101, download("snmp.contact:you\nfabric.domain:7\n", false));
    EXPECT_TRUE(modes().empty());
    EXPECT_EQ(100, download("snmp.contact:you\nfabric.domain:7\n", true));
    EXPECT_EQ(std::vector<long long>({3}), modes());
    EXPECT_EQ("1", requests(0, 0x72b).back().get("reboot"));

    clearJournal();
    for (bool reboot : {false, true})
        EXPECT_EQ(0, download("switch.name:" + std::string(reboot ? "two" : "three") + "\nsnmp.contact:us\n", reboot));
    EXPECT_EQ(std::vector<long long>({2, 2}), modes());
    // A value with blanks gives further keys: "words" is no online key.
    EXPECT_EQ(101, download("snmp.contact:two words\n", false));
}

// A download the switch refuses chunk by chunk answers the download
// failure, never the switch's own positive code (which reads as no failure);
// the XML command answers it as a fault.
TEST_F(CfgTransfer, ARefusedDownloadAnswersTheDownloadFailure) {
    modify(0, "set refuse-chunks 100");
    EXPECT_EQ(-43, download("alpha:3\n", false));
    EXPECT_EQ(7u, requests(0, 0x729).size()) << "six chunks sent again, the seventh refusal ends it";
    EXPECT_EQ(1u, requests(0, 0x72a).size()) << "the transfer is aborted";
    std::string const answer = orvtest::runXml(orvtest::xmlRequest(
        "ConfigurationDownload", "<ObjectReference SessionID='" + std::to_string(session) + "'>" + kOne +
                                     "</ObjectReference><ConfigData><![CDATA[alpha:3\n]]></ConfigData>")).text;
    EXPECT_NE(std::string::npos, answer.find(orvtest::xmlFault("ERR_DOWNLOAD", -43))) << answer;
    EXPECT_EQ("[Configuration]\nswitch.name:one\nxalpha:1\nalpha:2\nsnmp.contact:me\n", upload(kOne).second)
        << "nothing applied";
}

// The switch's own refusal code is traced with the refusal while the calls
// are traced.
TEST_F(CfgTransfer, ARefusedDownloadTracesTheSwitchsCode) {
    modify(0, "set refuse-chunks 100");
    orvtest::TempFile trace("transfertrace");
    OrvAPI_TraceID id{const_cast<char*>("Vstl_Ext_API")};
    ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(trace.path().c_str())));
    EXPECT_EQ(-43, download("alpha:3\n", false));
    OrvAPI_StopTracing(&id);
    std::string const text = orvtest::readFile(trace.path());
    EXPECT_NE(std::string::npos, text.find("Download refused: ")) << text;
    EXPECT_NE(std::string::npos, text.find("switch code 6")) << text;
}

TEST_F(CfgTransfer, UploadsOfDifferentSessionsDoNotShareTheirText) {
    modify(1, "set config-text \"[Configuration]\\\\nswitch.name:two\\\\n\"");
    uint32_t other = open(1);
    ASSERT_NE(0u, other);
    // The first upload holds its text while the switch ends the transfer
    // late; the second one fills its buffer meanwhile.
    ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(0) + " 0x72f 400"));
    std::pair<int, std::string> first, second;
    std::thread a([&] { first = upload(kOne, session); });
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    std::thread b([&] { second = upload(kTwo, other); });
    a.join();
    b.join();
    EXPECT_EQ(std::make_pair(0, std::string("[Configuration]\nswitch.name:one\nxalpha:1\nalpha:2\nsnmp.contact:me\n")),
              first);
    EXPECT_EQ(std::make_pair(0, std::string("[Configuration]\nswitch.name:two\n")), second);
}
