// A switch's status listings, core-file commands and SNMP settings against
// the simulated switch: records through the exported object query, output
// pushed under the request's own tag, commands refused before anything is
// sent, and secrets kept out of traces.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/ARPMngr.h"
#include "rpc/ARPSettings.h"
#include "support/oid_text.h"
#include "support/sim_session_test.h"
#include "support/temp_files.h"
#include "switchcalls/SettingsCalls.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/ObjectAttributes.h"
#include "zelt/objects/SwitchChildren.h"

namespace {

const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:6d:00
user admin password 4
switch .1 10:00:00:05:1e:00:6d:01
name "status one"
)";
// The same switch three times: in the scenario, as the raw bytes CreateObject takes, and below as
// identifier text, 0002 for the type followed by the WWN's 16 digits.
const unsigned char kSwitchWWN[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0x6d, 0x01};
const char* const kSwitch = "0002100000051e006d01";

// The identifier of an object that belongs to the switch: the switch's own type is cut off and the
// given one put in front, so "0075" gives 0075100000051e006d01.
std::string typed(char const* type) { return type + std::string(kSwitch + 4); }

class SwitchStatusSim : public orvtest::SimSessionTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadText(kScenario));
        ASSERT_NE(nullptr, session = open(0));
        // Without the announced port the switch would answer within the call instead of pushing
        // its output, and the tests of waiting and of tags would have nothing to wait for.
        ASSERT_EQ(0, rpcEnableArr(session->GetConxHandle(), 0, ARPMngr::listenPort()));
        sw = session->CreateObject(2, kSwitchWWN);
        ASSERT_NE(nullptr, sw);
        bindLevelObject(sw, new LogSanElement(session));
        child<SwitchFSPFInterface>("0074");
        child<SwitchMemoryUsage>("0075");
        child<SwitchStatus>("0076");
        child<SwitchVoltage>("0077");
        coreFiles = child<SwitchSaveCore>("0078");
        std::string snmpText = typed("0045");
        snmp = session->CreateObject(69, snmpText);
        // The SNMP settings get the switch in their constructor; the objects made by child() know
        // only the session and are linked to it through setParent.
        bindLevelObject(snmp, new SNMPCfg(session, sw));
        // Kept last: the tests that expect nothing sent compare with an empty journal, which the
        // calls of the setup must not fill.
        sim.clearJournal(addr(0));
    }
    // The caller wait is shared by the process, so it is put back even for tests that never
    // changed it.
    void TearDown() override {
        ARPSettings::setCallerWaitSeconds(120);
        SimSessionTest::TearDown();
    }
    // Creates the object of one type under the switch and binds a T to answer for it. The type is
    // read as hex, so "0075" creates type 117, the number its record later shows as objType.
    template <class T>
    sdd* child(char const* type) {
        std::string text = typed(type);
        sdd* object = session->CreateObject(static_cast<unsigned short>(std::stoi(type, nullptr, 16)), text);
        object->addSet("setParent", sw);
        bindLevelObject(object, new T(session));
        return object;
    }
    uint32_t sid() { return static_cast<uint32_t>(session->GetSessionID()); }
    // The record of one of the switch's children through the exported query.
    template <class R>
    int get(char const* type, R** out) {
        // GetSingleObject takes no session, so the identifier itself has to carry the session's
        // id.
        OID_t oid = orvtest::oidOf(typed(type), sid());
        return GetSingleObject(&oid, reinterpret_cast<ObjTypeGeneric**>(out));
    }
    // The listing's output text, or the failure code as text.
    template <class R = ObjTypeSwitchMemoryUsage>
    std::string listing(char const* type) {
        // Most listings are read through the memory usage record, which holds only as long as
        // their records keep DataBuffer and BufferLength in the same place. The core file record
        // is asked for by its own type.
        R* r = nullptr;
        int rc = get(type, &r);
        // The record is touched only on success. The string is cut by BufferLength rather than at
        // the terminator, so a wrong length fails the comparison too.
        std::string out = rc != 0 ? std::to_string(rc) : std::string(r->DataBuffer, r->BufferLength);
        orvFreeObject(r);
        return out;
    }
    // The journal lines of call 41, which carries the switch commands, in the order they were
    // sent.
    std::vector<std::string> commandsSent() {
        std::vector<std::string> out;
        for (auto const& call : sim.journalOf(addr(0), 41)) out.push_back(call.line);
        return out;
    }
    // Hands the value to the core file class as a caller would. The cast is there because
    // attributes are passed as plain non-const pointers.
    int ftp(SwitchCoreFilesFTP const& value) {
        return SwitchSaveCore::AddAttribute(session, coreFiles, SwitchSaveCore::TAG_FTP_CORE_FILES,
                                            const_cast<SwitchCoreFilesFTP*>(&value));
    }

    Session* session = nullptr;
    sdd* sw = nullptr;
    sdd* coreFiles = nullptr;
    sdd* snmp = nullptr;
};

// Stores the bytes and the length separately, as String_t keeps both: "core.1" gives length 6 and
// zeros behind it. An empty text leaves a field of zeros, which the lists below use as their end
// entry.
void setText(String_t& field, std::string const& text) {
    std::memset(&field, 0, sizeof field);
    std::memcpy(field.text, text.data(), std::min(text.size(), sizeof field.text));
    field.length = static_cast<uint32_t>(text.size());
}

SwitchCoreFilesFTP ftpValue(std::string server, std::string login, std::string password, std::string dir = "",
                            std::string files = "") {
    SwitchCoreFilesFTP v;
    // Zeroed first, so that the address, copied with one byte to spare, is always terminated.
    std::memset(&v, 0, sizeof v);
    std::strncpy(v.FTPServerAddress, server.c_str(), sizeof v.FTPServerAddress - 1);
    setText(v.LoginName, login);
    setText(v.LoginPassword, password);
    setText(v.RemoteDir, dir);
    // An empty directory or file list stays at length 0. The command then has no -d, and asks for
    // -F in place of -f with names.
    setText(v.CoreFileDirectory, files);
    return v;
}

std::string fileText(std::string const& path) {
    std::ifstream in(path);
    std::stringstream got;
    got << in.rdbuf();
    return got.str();
}

}  // namespace

TEST_F(SwitchStatusSim, ListingsCarryTheirCommandsOutput) {
    ObjTypeSwitchMemoryUsage* r = nullptr;
    ASSERT_EQ(0, get("0075", &r));
    EXPECT_EQ(117, r->objType);
    EXPECT_EQ(typed("0075"), orvtest::text(r->oid));
    EXPECT_EQ(sid(), r->oid.sessionId);
    EXPECT_EQ(kSwitch, orvtest::text(r->Owner));
    EXPECT_STREQ("memshow of status one at level 4\n", r->DataBuffer);
    // The length leaves out the terminator, and equality with strlen also shows that no zero byte
    // lies inside the text.
    EXPECT_EQ(std::strlen(r->DataBuffer), r->BufferLength);
    EXPECT_EQ(0, orvFreeObject(r));

    EXPECT_EQ("switchstatusshow of status one at level 4\n", listing("0076"));
    EXPECT_EQ("/tenix/factory/voltshow of status one at level 4\n", listing("0077"));
    EXPECT_EQ("savecore -l of status one at level 4\n", listing<ObjTypeSwitchCoreFiles>("0078"));
    EXPECT_EQ("interfaceshow of status one at level 4\n", listing("0074"));
    std::string fspf = typed("0074");
    // The interface listing depends on the FSPFVersion kept on its object: without one the plain
    // command is sent, with v4.1.0 the command gets -1. The listing above therefore has to run
    // before the version is added.
    session->FindObject(fspf)->add("FSPFVersion", std::string("v4.1.0"));
    EXPECT_EQ("interfaceshow -1 of status one at level 4\n", listing("0074"));

    ObjTypeSwitchCoreFiles* core = nullptr;
    ASSERT_EQ(0, get("0078", &core));
    SwitchCoreFilesFTP zero;
    // memset rather than an initializer, because memcmp also compares the padding bytes, which
    // have to be zero on this side.
    std::memset(&zero, 0, sizeof zero);
    EXPECT_EQ(0, std::memcmp(&zero, &core->FTPCoreFiles, sizeof zero));
    EXPECT_EQ(nullptr, core->DirectorySet);
    orvFreeObject(core);
}

TEST_F(SwitchStatusSim, OutputThatNeverComesOrComesInline) {
    ARPSettings::setCallerWaitSeconds(1);
    ASSERT_TRUE(sim.modify(addr(0), "set log-push never"));
    // A listing that gets no output fails with -4001 after the one second set above.
    EXPECT_EQ("-4001", listing("0075"));
    ASSERT_TRUE(sim.modify(addr(0), "set log-push now"));
    // The output now does come, but 2.5 seconds after the request and so about 1.5 seconds after
    // the caller has given up.
    ASSERT_TRUE(sim.modify(addr(0), "set push-delay 2500"));
    EXPECT_EQ("-4001", listing("0075")) << "output after the wait is not taken";
    // Back below the one second wait, so that a slow push cannot be what decides the last step.
    ASSERT_TRUE(sim.modify(addr(0), "set push-delay 100"));
    // A switch without an announced receiver answers at once: that output is the record's.
    ASSERT_EQ(0, rpcEnableArr(session->GetConxHandle(), 0, 0));
    // The inner quotes belong to the simulator's setting; the record holds the word without them.
    ASSERT_TRUE(sim.modify(addr(0), "set tct-text-memshow \"inline\""));
    EXPECT_EQ("inline", listing("0075"));
}

TEST_F(SwitchStatusSim, ReadsAtOnceGetTheirOwnTagsAndTexts) {
    std::string errorText = typed("0071"), supportText = typed("0070");
    // The two logs are bound only here, as the fixture sets up the listings but no logs. The
    // pointers are kept so that the tasks can call BuildObject directly.
    auto* errorLog = new SwitchErrorLog(session, sw);
    auto* supportLog = new SwitchSupportLog(session, sw);
    bindLevelObject(session->CreateObject(113, errorText), errorLog);
    bindLevelObject(session->CreateObject(112, supportText), supportLog);
    // Puts the code before the text, so that one comparison checks both; a failed read without a
    // record gives, for example, "-4001:".
    auto text = [](int rc, char const* data) { return std::to_string(rc) + ":" + (data != nullptr ? data : ""); };
    auto error = std::async(std::launch::async, [&] {
        ObjTypeSwitchErrorLog* r = nullptr;
        int rc = errorLog->BuildObject(orvtest::oidOf(errorText, sid()), reinterpret_cast<ObjTypeGeneric**>(&r));
        std::string out = text(rc, r != nullptr ? r->LogData : nullptr);
        orvFreeObject(r);
        return out;
    });
    auto support = std::async(std::launch::async, [&] {
        ObjTypeSwitchSupportLog* r = nullptr;
        int rc = supportLog->BuildObject(orvtest::oidOf(supportText, sid()), reinterpret_cast<ObjTypeGeneric**>(&r));
        std::string out = text(rc, r != nullptr ? r->LogData : nullptr);
        orvFreeObject(r);
        return out;
    });
    auto memory = std::async(std::launch::async, [&] {
        // The fixture keeps no pointer to the memory listing's T, so it is fetched from the object
        // it was bound to.
        SanElement* level = session->FindObject(typed("0075").c_str())->getVerObj();
        ObjTypeSwitchMemoryUsage* r = nullptr;
        int rc = level->BuildObject(orvtest::oidOf(typed("0075"), sid()), reinterpret_cast<ObjTypeGeneric**>(&r));
        std::string out = text(rc, r != nullptr ? r->DataBuffer : nullptr);
        orvFreeObject(r);
        return out;
    });
    EXPECT_EQ("0:log 0 of status one\n", error.get());
    EXPECT_EQ("0:supportshow of status one at level 4\n", support.get());
    EXPECT_EQ("0:memshow of status one at level 4\n", memory.get());
    // Collects the tag of each request from where its call carries it: arg.v4 in call 90 for the
    // error log, arg.value in call 41 for the other two.
    std::vector<long long> tags;
    for (auto const& call : sim.journalOf(addr(0), 90)) tags.push_back(call.num("arg.v4"));
    // Call 41 is used for other settings as well, so only the lines that name tct count as command
    // requests.
    for (auto const& call : sim.journalOf(addr(0), 41))
        if (call.line.find("tct") != std::string::npos) tags.push_back(call.num("arg.value"));
    // One tag for each read. All three pairs are compared, since two equal tags would let one read
    // take the other's output.
    ASSERT_EQ(3u, tags.size());
    EXPECT_NE(tags[0], tags[1]);
    EXPECT_NE(tags[0], tags[2]);
    EXPECT_NE(tags[1], tags[2]);
}

TEST_F(SwitchStatusSim, CoreFilesGoToAnFtpServer) {
    // The command's outcome is judged by its output, not by the call's code, so the simulated
    // answer has to read like a success.
    ASSERT_TRUE(sim.modify(addr(0), "set tct-text-savecore \"Upload of core files successful\""));
    EXPECT_EQ(0, ftp(ftpValue("10.1.2.3", "Anonymous", "ignored", "cores")));
    EXPECT_EQ(0, ftp(ftpValue("10.1.2.3", "operator", "pw!9", "", "core.1,core.2")));
    auto sent = commandsSent();
    ASSERT_EQ(2u, sent.size());
    // An anonymous login is sent with -a and its password is dropped; with no files named, -F is
    // sent.
    EXPECT_NE(std::string::npos, sent[0].find("savecore -h 10.1.2.3 -a Anonymous -d cores -F")) << sent[0];
    EXPECT_EQ(std::string::npos, sent[0].find("-p")) << sent[0];
    // A named user gets -u and -p. The file list replaces -F, and the empty directory leaves out
    // -d.
    EXPECT_NE(std::string::npos, sent[1].find("savecore -h 10.1.2.3 -u operator -p pw!9 -f core.1,core.2")) << sent[1];

    // A name that merely begins with "anonymous" is a user with a password.
    sim.clearJournal(addr(0));
    EXPECT_EQ(0, ftp(ftpValue("10.1.2.3", "anonymous2", "pw")));
    ASSERT_EQ(1u, commandsSent().size());
    EXPECT_NE(std::string::npos, commandsSent()[0].find("-u anonymous2 -p pw -F"));

    // The command is sent and answered here, but its output reports a failure. That gives -234,
    // while -3 stands for values refused before sending.
    ASSERT_TRUE(sim.modify(addr(0), "set tct-text-savecore \"ftp: connection refused\""));
    EXPECT_EQ(-234, ftp(ftpValue("10.1.2.3", "Anonymous", "")));
}

TEST_F(SwitchStatusSim, ValuesThatWouldChangeTheCommandAreRefusedUnsent) {
    // Each row spoils one value of a request that is otherwise complete. The values end up in a
    // command line, where "op -p x" would add an option, "pw;reboot" a second command, and "-R" as
    // directory would be read as the option that removes all core files.
    struct Case {
        char const* what;
        SwitchCoreFilesFTP value;
    } cases[] = {
        {"server name", ftpValue("ftp.example", "op", "pw")},
        {"server with five parts", ftpValue("10.1.2.3.4", "op", "pw")},
        {"no server", ftpValue("", "op", "pw")},
        {"blank in login", ftpValue("10.1.2.3", "op -p x", "pw")},
        {"no login", ftpValue("10.1.2.3", "", "pw")},
        {"no password", ftpValue("10.1.2.3", "op", "")},
        {"separator in password", ftpValue("10.1.2.3", "op", "pw;reboot")},
        {"quote in password", ftpValue("10.1.2.3", "op", "pw'x")},
        {"pipe in password", ftpValue("10.1.2.3", "op", "pw|x")},
        {"line break in directory", ftpValue("10.1.2.3", "op", "pw", "cores\nreboot")},
        {"option as directory", ftpValue("10.1.2.3", "op", "pw", "-R")},
        {"substitution in files", ftpValue("10.1.2.3", "op", "pw", "", "$(reboot)")},
    };
    for (Case const& c : cases) EXPECT_EQ(-3, ftp(c.value)) << c.what;
    EXPECT_EQ(-3, SwitchSaveCore::AddAttribute(session, coreFiles, SwitchSaveCore::TAG_FTP_CORE_FILES, nullptr));
    EXPECT_EQ(-3, SwitchSaveCore::AddAttribute(session, coreFiles, 0x123, nullptr));

    // Two names and a zeroed entry that ends the list.
    std::vector<String_t> entries(3);
    std::memset(entries.data(), 0, entries.size() * sizeof(String_t));
    // The first name is good, so one bad name refuses the whole list. Names are joined with
    // commas, which is why "core,other" cannot pass: it would remove two files instead of one.
    for (char const* bad : {"core,other", "core 1", "core;x", "core\r"}) {
        setText(entries[0], "core.1");
        setText(entries[1], bad);
        EXPECT_EQ(-3, SwitchSaveCore::AddAttribute(session, coreFiles, SwitchSaveCore::TAG_REMOVE_CORE, entries.data()))
            << bad;
    }
    // 499 names and the end entry. core.file.0 to core.file.498 come to 6,377 characters, with the
    // commas between them 6,875; each name would be accepted on its own, so only the length can be
    // the reason.
    std::vector<String_t> many(500);
    std::memset(many.data(), 0, many.size() * sizeof(String_t));
    for (size_t i = 0; i + 1 < many.size(); ++i) setText(many[i], "core.file." + std::to_string(i));
    EXPECT_EQ(-3, SwitchSaveCore::AddAttribute(session, coreFiles, SwitchSaveCore::TAG_REMOVE_CORE, many.data()))
        << "a command too long to send";
    // One check for everything above: no refused value has led to a command, not even part of one.
    EXPECT_TRUE(commandsSent().empty());
}

TEST_F(SwitchStatusSim, CoreFilesAreRemoved) {
    // Removal is recognized by the output as well; the \\n reaches the simulator as backslash and
    // n and stands for a line break.
    ASSERT_TRUE(sim.modify(addr(0), "set tct-text-savecore Removing_core.1\\nRemoving_core.2"));
    std::vector<String_t> entries(3);
    std::memset(entries.data(), 0, entries.size() * sizeof(String_t));
    setText(entries[0], "core.1");
    setText(entries[1], "core.2");
    EXPECT_EQ(0, SwitchSaveCore::AddAttribute(session, coreFiles, SwitchSaveCore::TAG_REMOVE_CORE, entries.data()));
    // A null list is a request of its own here and removes all core files with -R, whereas the FTP
    // attribute refuses null with -3.
    EXPECT_EQ(0, SwitchSaveCore::AddAttribute(session, coreFiles, SwitchSaveCore::TAG_REMOVE_CORE, nullptr));
    auto sent = commandsSent();
    ASSERT_EQ(2u, sent.size());
    // The closing quote is part of the search, so nothing may follow the second name; the zeroed
    // end entry must not leave a trailing comma.
    EXPECT_NE(std::string::npos, sent[0].find("savecore -r core.1,core.2\"")) << sent[0];
    EXPECT_NE(std::string::npos, sent[1].find("savecore -R")) << sent[1];
    ASSERT_TRUE(sim.modify(addr(0), "set tct-text-savecore \"no such file\""));
    EXPECT_EQ(-234, SwitchSaveCore::AddAttribute(session, coreFiles, SwitchSaveCore::TAG_REMOVE_CORE, nullptr));
}

TEST_F(SwitchStatusSim, SnmpSettingsReadAndWritten) {
    ObjTypeSNMPCfg* r = nullptr;
    ASSERT_EQ(0, get("0045", &r));
    EXPECT_EQ(69, r->objType);
    EXPECT_EQ(typed("0045"), orvtest::text(r->oid));
    EXPECT_EQ(kSwitch, orvtest::text(r->Switch));
    EXPECT_EQ("switch status one", orvtest::text(r->SystemDescription));
    // The length counts the characters only: 6 for "switch", 6 for "status", 3 for "one" and two
    // blanks.
    EXPECT_EQ(17u, r->SystemDescription.length);
    EXPECT_EQ(1u, r->SNMPMIBCap);
    EXPECT_EQ(1u, r->AuthTrapsEnabled);
    EXPECT_EQ(0u, r->CommunityInfo[0].SNMPCommunity.length);
    // Both lists lie one behind the other in the record. Without communities the first consists of
    // its end entry alone, so the access list starts 276 bytes on, one entry further.
    EXPECT_EQ(276, reinterpret_cast<char*>(r->AccessInfo) - reinterpret_cast<char*>(r->CommunityInfo));
    EXPECT_EQ('\0', r->AccessInfo[0].SNMPIPAddress[0]);
    orvFreeObject(r);

    std::vector<SNMPCommunityInfo> communities(3);
    std::memset(communities.data(), 0, communities.size() * sizeof(SNMPCommunityInfo));
    setText(communities[0].SNMPCommunity, "public");
    std::strcpy(communities[0].SNMPIPAddress, "10.0.0.1");
    // This community and the FTP password below both begin with s3cret, so a single search of the
    // trace covers both.
    setText(communities[1].SNMPCommunity, "s3cret-community");
    std::strcpy(communities[1].SNMPIPAddress, "10.0.0.2");
    // 14 entries and a zeroed one that ends the list, recognized by its empty address.
    std::vector<SNMPAccessInfo> access(15);
    std::memset(access.data(), 0, access.size() * sizeof(SNMPAccessInfo));
    for (int i = 0; i < 14; ++i) {
        std::snprintf(access[i].SNMPIPAddress, sizeof access[i].SNMPIPAddress, "10.1.0.%d", i + 1);
        access[i].isAccessAllowed = static_cast<uint32_t>(i % 2);
    }
    orvtest::TempFile trace("snmp-trace");
    OrvAPI_TraceID all{const_cast<char*>("Vstl_All")};
    // Tracing has to run before the secrets are set and is stopped before the file is read, so
    // that the search sees the whole trace of these calls.
    ASSERT_EQ(0, OrvAPI_StartTracing(&all, const_cast<char*>(trace.path().c_str())));
    EXPECT_EQ(0, SNMPCfg::AddAttribute(snmp, SNMPCfg::TAG_COMMUNITY_INFO_SET, communities.data()));
    EXPECT_EQ(0, SNMPCfg::AddAttribute(snmp, SNMPCfg::TAG_ACCESS_INFO_SET, access.data()));
    EXPECT_EQ(0, SNMPCfg::AddAttribute(snmp, SNMPCfg::TAG_SYS_LOCATION, const_cast<char*>("rack 7")));
    // The null pointer is the value 0 here and turns the traps off; for a text attribute null is
    // refused.
    EXPECT_EQ(0, SNMPCfg::AddAttribute(snmp, SNMPCfg::TAG_AUTH_TRAPS_ENABLED, reinterpret_cast<void*>(0)));
    ASSERT_TRUE(sim.modify(addr(0), "set tct-text-savecore \"successful\""));
    EXPECT_EQ(0, ftp(ftpValue("10.1.2.3", "operator", "s3cret-password")));
    OrvAPI_StopTracing(&all);
    std::string traced = fileText(trace.path());
    EXPECT_EQ(std::string::npos, traced.find("s3cret")) << traced;

    // Reads the settings back from the switch, to show that the values arrived there and how the
    // record lays out filled lists.
    ASSERT_EQ(0, get("0045", &r));
    EXPECT_EQ("rack 7", orvtest::text(r->SystemLocation));
    EXPECT_EQ(0u, r->AuthTrapsEnabled);
    EXPECT_EQ("public", orvtest::text(r->CommunityInfo[0].SNMPCommunity));
    EXPECT_STREQ("10.0.0.2", r->CommunityInfo[1].SNMPIPAddress);
    EXPECT_EQ(0u, r->CommunityInfo[2].SNMPCommunity.length);
    // Two communities and their end entry make three, so the access list moves with the number of
    // communities. A reader has to follow the AccessInfo pointer and not a fixed offset.
    EXPECT_EQ(reinterpret_cast<SNMPAccessInfo*>(r->CommunityInfo + 3), r->AccessInfo)
        << "the access list begins behind the community list's end entry";
    EXPECT_STREQ("10.1.0.14", r->AccessInfo[13].SNMPIPAddress);
    EXPECT_EQ(1u, r->AccessInfo[13].isAccessAllowed);
    EXPECT_EQ('\0', r->AccessInfo[14].SNMPIPAddress[0]);
    orvFreeObject(r);

    // An empty list clears the switch's list.
    std::memset(communities.data(), 0, communities.size() * sizeof(SNMPCommunityInfo));
    // With the first entry zeroed the list ends at once, which is a valid request and not a
    // missing value.
    EXPECT_EQ(0, SNMPCfg::AddAttribute(snmp, SNMPCfg::TAG_COMMUNITY_INFO_SET, communities.data()));
    auto calls = sim.journalOf(addr(0), 41);
    ASSERT_FALSE(calls.empty());
    // The default of -1 tells a length of 0 that was sent from a field that was not sent at all.
    EXPECT_EQ(0, calls.back().num("ng2.snmp.communities.len", -1)) << calls.back().line;
}

TEST_F(SwitchStatusSim, BadSnmpValuesAreRefusedUnsent) {
    // The setting takes 0 or 1, and the 2 is refused rather than treated as true.
    EXPECT_EQ(-3, SNMPCfg::AddAttribute(snmp, SNMPCfg::TAG_AUTH_TRAPS_ENABLED, reinterpret_cast<void*>(2)));
    EXPECT_EQ(-3, SNMPCfg::AddAttribute(snmp, 0x60F09, reinterpret_cast<void*>(1)));
    EXPECT_EQ(-3, SNMPCfg::AddAttribute(snmp, SNMPCfg::TAG_SYS_CONTACT, nullptr));
    // The missing object is noticed before the value is looked at or a session is needed.
    EXPECT_EQ(-3, SNMPCfg::AddAttribute(nullptr, SNMPCfg::TAG_MIB_CAP, nullptr));
    EXPECT_TRUE(sim.journalOf(addr(0), 41).empty());
}

// Goes through objmodel::addAttribute, which finds the responsible class from the object and the
// tag; the tests above call the classes directly.
TEST_F(SwitchStatusSim, AttributeChangesReachTheirClass) {
    // SNMP settings through the switch object or their own.
    EXPECT_EQ(0, objmodel::addAttribute(session, sw, SNMPCfg::TAG_SYS_CONTACT, const_cast<char*>("ops desk")));
    EXPECT_EQ(0, objmodel::addAttribute(session, snmp, SNMPCfg::TAG_EVENT_TRAP_LEVEL, reinterpret_cast<void*>(3)));
    ObjTypeSNMPCfg* r = nullptr;
    ASSERT_EQ(0, get("0045", &r));
    // The contact was set through the switch and the trap level through the settings object, yet
    // both show up in the same record.
    EXPECT_EQ("ops desk", orvtest::text(r->SystemContact));
    EXPECT_EQ(3u, r->SwitchEventTrapLevel);
    orvFreeObject(r);

    ASSERT_TRUE(sim.modify(addr(0), "set tct-text-savecore Removing"));
    EXPECT_EQ(0, objmodel::addAttribute(session, coreFiles, SwitchSaveCore::TAG_REMOVE_CORE, nullptr));
    // The class's own refusal of a null value comes back unchanged through the common entry.
    EXPECT_EQ(-3, objmodel::addAttribute(session, coreFiles, SwitchSaveCore::TAG_FTP_CORE_FILES, nullptr));
    std::string memory = typed("0075");
    // An object whose class takes no such attribute gives -36, which keeps it apart from the -3
    // for a bad value or a missing object.
    EXPECT_EQ(-36, objmodel::addAttribute(session, session->FindObject(memory), 0x70ED2, nullptr));
    EXPECT_EQ(-3, objmodel::addAttribute(session, nullptr, 0x70ED2, nullptr));
}
