// Switch logs against the simulated switch: texts pushed to the
// asynchronous-response receiver under the request's tag, into the record or
// into a file, the saved log level, and logs that never come.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <future>
#include <sstream>
#include <string>
#include <vector>

#include "support/oid_text.h"
#include "rpc/ARPMngr.h"
#include "zelt/objects/AsyncRequestTags.h"
#include "rpc/ARPSettings.h"
#include "support/sim_session_test.h"
#include "support/temp_files.h"
#include "switchcalls/SettingsCalls.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/SwitchLogs.h"

namespace {

const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:6c:00
user admin password 4
switch .1 10:00:00:05:1e:00:6c:01
name "logs one"
)";
// The WWN of kScenario's switch as raw bytes, the key SetUp creates its object with; the two have
// to change together.
const unsigned char kSwitchWWN[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0x6c, 0x01};

class SwitchLogsSim : public orvtest::SimSessionTest {
protected:
    // Builds the object tree by hand, so that the tests can call the log classes directly instead
    // of going through the exported query.
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadText(kScenario));
        ASSERT_NE(nullptr, session = open(0));
        // Tells the switch which port to push its log texts to. It has to come before any log is
        // asked for, as the texts arrive there and not in the call's own answer.
        ASSERT_EQ(0, rpcEnableArr(session->GetConxHandle(), 0, ARPMngr::listenPort()));
        sw = session->CreateObject(2, kSwitchWWN);
        ASSERT_NE(nullptr, sw);
        bindLevelObject(sw, new LogSanElement(session));
        swText = "0002100000051e006c01";
        // An identifier begins with its type in four hex digits: 0x71 is the 113 and 0x70 the 112
        // given to CreateObject below. The switch's whole identifier follows, its own 0002
        // included.
        errorText = "0071" + swText;
        supportText = "0070" + swText;
        sdd* e = session->CreateObject(113, errorText);
        bindLevelObject(e, errorLog = new SwitchErrorLog(session, sw));
        sdd* s = session->CreateObject(112, supportText);
        bindLevelObject(s, supportLog = new SwitchSupportLog(session, sw));
        errorObject = e;
        // Last, so that the journal holds only what a test itself causes; the tests count calls
        // from an empty journal.
        sim.clearJournal(addr(0));
    }
    // The waits are not part of the fixture but shared settings, so a test that shortened them
    // would otherwise shorten them for the tests after it.
    void TearDown() override {
        ARPSettings::setCallerWaitSeconds(120);
        ARPSettings::setSupportDumpWaitSeconds(600);
        SimSessionTest::TearDown();
    }
    // Returns BuildObject's code. On success the caller owns the record and frees it with
    // orvFreeObject; on failure r keeps its null.
    int buildError(ObjTypeSwitchErrorLog** r) {
        return errorLog->BuildObject(orvtest::oidOf(errorText), reinterpret_cast<ObjTypeGeneric**>(r));
    }

    Session* session = nullptr;
    sdd* sw = nullptr;
    sdd* errorObject = nullptr;
    std::string swText, errorText, supportText;
    SwitchErrorLog* errorLog = nullptr;
    SwitchSupportLog* supportLog = nullptr;
};

}  // namespace

TEST_F(SwitchLogsSim, ErrorLogInTheRecordOrInAFile) {
    ASSERT_TRUE(sim.modify(addr(0), "set log-text Error_one\\nError_two"));
    // The level travels as the pointer's own value, not behind an address: 4 here comes back as
    // SaveLevel 4.
    ASSERT_EQ(0, SwitchErrorLog::AddAttribute(errorObject, SwitchErrorLog::TAG_SAVE_LEVEL, reinterpret_cast<void*>(4)));
    ObjTypeSwitchErrorLog* r = nullptr;
    ASSERT_EQ(0, buildError(&r));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(113, r->objType);
    EXPECT_STREQ(swText.c_str(), r->Owner.oid);
    EXPECT_STREQ("Error_one\nError_two", r->LogData);
    EXPECT_STREQ("N/A", r->LastTimeStamp);
    EXPECT_EQ(4u, r->SaveLevel);
    EXPECT_STREQ("", r->SwitchErrorLogFileName);
    orvFreeObject(r);

    orvtest::TempFile file("error-log");
    // The name stays with the object, so the same buildError call now puts the text into the file
    // and leaves LogData empty.
    ASSERT_EQ(0, SwitchErrorLog::AddAttribute(errorObject, SwitchErrorLog::TAG_FILE_NAME,
                                              const_cast<char*>(file.path().c_str())));
    ASSERT_EQ(0, buildError(&r));
    EXPECT_STREQ("", r->LogData);
    EXPECT_STREQ(file.path().c_str(), r->SwitchErrorLogFileName);
    orvFreeObject(r);
    std::ifstream in(file.path());
    std::stringstream got;
    got << in.rdbuf();
    EXPECT_EQ("Error_one\nError_two", got.str());
}

TEST_F(SwitchLogsSim, ALogThatNeverComesIsAFailure) {
    // Both waits are cut to a second, since the error log and the support log are each left to run
    // out.
    ARPSettings::setCallerWaitSeconds(1);
    ARPSettings::setSupportDumpWaitSeconds(1);
    ASSERT_TRUE(sim.modify(addr(0), "set log-push never"));
    ObjTypeSwitchErrorLog* r = nullptr;
    EXPECT_EQ(-4009, buildError(&r));
    EXPECT_EQ(nullptr, r);
    ObjTypeSwitchSupportLog* s = nullptr;
    EXPECT_EQ(-4009, supportLog->BuildObject(orvtest::oidOf(supportText), reinterpret_cast<ObjTypeGeneric**>(&s)));
    EXPECT_EQ(nullptr, s);
}

TEST_F(SwitchLogsSim, NoFreeRequestTagIsAFailureAndSendsNothing) {
    std::vector<uint32_t> held;
    // acquire returns 0 once no tag is free, which ends the loop; the tags are kept in order to be
    // given back.
    for (uint32_t t; (t = asynctags::acquire()) != 0;) held.push_back(t);
    size_t const calls = sim.journal(addr(0)).size();
    ObjTypeSwitchErrorLog* r = nullptr;
    EXPECT_EQ(-4016, buildError(&r));  // ERR_ARP_TOO_MANY_MESSAGES, not a success code
    EXPECT_EQ(nullptr, r);
    EXPECT_EQ(calls, sim.journal(addr(0)).size()) << "nothing is asked of the switch";
    // Tags are shared by the whole process, so keeping them would make later requests fail as
    // well. The read below shows that the failure left nothing behind in the log object.
    for (uint32_t t : held) asynctags::release(t);
    ASSERT_TRUE(sim.modify(addr(0), "set log-text after"));
    ASSERT_EQ(0, buildError(&r));
    EXPECT_STREQ("after", r->LogData);
    orvFreeObject(r);
}

TEST_F(SwitchLogsSim, BadLevelsAndFlagsAreNotSent) {
    for (intptr_t level : {0, 6}) {
        EXPECT_EQ(-3, SwitchErrorLog::AddAttribute(errorObject, SwitchErrorLog::TAG_SAVE_LEVEL,
                                                   reinterpret_cast<void*>(level)));
    }
    // Unlike the level, the flag is passed by address. Zero is refused, as there is nothing to
    // clear.
    short flag = 0;
    EXPECT_EQ(-3, SwitchErrorLog::AddAttribute(errorObject, SwitchErrorLog::TAG_CLEAR_ERROR_LOG, &flag));
    EXPECT_EQ(-34, SwitchErrorLog::AddAttribute(errorObject, 0x70ED3, nullptr));
    EXPECT_EQ(-3, SwitchErrorLog::AddAttribute(errorObject, SwitchErrorLog::TAG_LOG_TIME_SINCE,
                                               reinterpret_cast<void*>(static_cast<intptr_t>(-1))));
    // Checked before the valid flag is sent, so that an empty journal speaks for all the refusals
    // above.
    EXPECT_TRUE(sim.journalOf(addr(0), 41).empty());
    flag = 1;
    EXPECT_EQ(0, SwitchErrorLog::AddAttribute(errorObject, SwitchErrorLog::TAG_CLEAR_ERROR_LOG, &flag));
    // The accepted flag does leave one call 41, so the empty journal above was not due to looking
    // for the wrong call.
    EXPECT_EQ(1u, sim.journalOf(addr(0), 41).size());
}

TEST_F(SwitchLogsSim, LogsAskedAtOnceGetTheirOwnTexts) {
    // Each task has its own record and copies the text out before freeing it. The code in front of
    // the text makes a failed read show its number in the comparison.
    auto error = std::async(std::launch::async, [&] {
        ObjTypeSwitchErrorLog* r = nullptr;
        int rc = buildError(&r);
        std::string text = r != nullptr ? r->LogData : "";
        orvFreeObject(r);
        return std::to_string(rc) + ":" + text;
    });
    auto support = std::async(std::launch::async, [&] {
        ObjTypeSwitchSupportLog* r = nullptr;
        int rc = supportLog->BuildObject(orvtest::oidOf(supportText), reinterpret_cast<ObjTypeGeneric**>(&r));
        std::string text = r != nullptr ? r->LogData : "";
        orvFreeObject(r);
        return std::to_string(rc) + ":" + text;
    });
    EXPECT_EQ("0:log 0 of logs one\n", error.get());
    EXPECT_EQ("0:supportshow of logs one at level 4\n", support.get());
    // The error log's request carries its tag in arg.v4 of call 90, the support log's in arg.value
    // of call 41. With equal tags the receiver could not tell whose text has arrived.
    auto logs = sim.journalOf(addr(0), 90);
    auto commands = sim.journalOf(addr(0), 41);
    ASSERT_EQ(1u, logs.size());
    ASSERT_FALSE(commands.empty());
    EXPECT_NE(logs[0].num("arg.v4"), commands.back().num("arg.value"));
}
