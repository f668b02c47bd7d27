// Threshold-monitoring calls against the simulated switches: the fields each
// configuration wrapper sends, the records read back, and the profile
// download's edge cases (empty lines, long lines, refusals).
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "switchcalls/ThresholdCalls.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"
#include "support/switch_call_test.h"
#include "support/temp_files.h"

namespace {

using orvtest::Wwn8;

const Wwn8 kOne("10:00:00:05:1e:00:0c:01");
const Wwn8 kThree("10:00:00:05:1e:00:0c:03");

class Threshold : public orvtest::SwitchCallTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("switch_details.scn")); }
    // Writes the profile file and downloads it.
    int download(const std::string& content) {
        // The temporary stream is destroyed at the end of this statement, which closes the file,
        // so the content is complete before the download opens it. Binary mode keeps the line ends
        // as given.
        std::ofstream(file.path(), std::ios::binary) << content;
        // Limits profileRequests to the requests of this one download.
        clearJournal();
        return ktProfileDownload(handle, kOne.b, file.c_str());
    }
    // The profile requests the switch received: code, and for lines the text.
    std::vector<std::string> profileRequests() {
        std::vector<std::string> out;
        for (const auto& e : msCalls()) {
            long long code = e.num("arg.code");
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%llx", code);
            // Request 0x718 carries a profile line and is listed by its text, any other by its
            // code. A download of "one" with a newline thus reads 0x717, one, 0x719, 0x71a.
            out.push_back(code == 0x718 ? e.get("arg.kt.profile") : hex);
        }
        return out;
    }
    // One path serves all downloads of a test; each write truncates what the one before left.
    orvtest::TempFile file{"orv_kt_profile"};
};

TEST_F(Threshold, ConfigurationWrappersSendTheirFieldsAndTheSwitchKeepsThem) {
    auto unit = std::unique_ptr<char[]>(new char[4]);
    std::strcpy(unit.get(), "pkt");  // shorter than the 32-byte field: read up to its end only
    // field is null for the apply and cancel calls, where only the code, the switch and the 5 in
    // values[0] are checked. The lambdas capture by reference, so unit must outlive the loop.
    struct Case {
        const char* name;
        int code;
        std::function<int()> call;
        const char* field;
        std::string value;
    } cases[] = {
        {"apply alarm", 0x708, [&] { return ktConfigApplyAlarmChanges(handle, kOne.b, 5); }, nullptr, ""},
        {"apply boundary", 0x709, [&] { return ktConfigApplyBoundaryChanges(handle, kOne.b, 5); }, nullptr, ""},
        {"cancel alarm", 0x70a, [&] { return ktConfigCancelAlarmChanges(handle, kOne.b, 5); }, nullptr, ""},
        {"cancel boundary", 0x70b, [&] { return ktConfigCancelBoundaryChanges(handle, kOne.b, 5); }, nullptr, ""},
        {"alarm level", 0x70c, [&] { return ktConfigSetAlarmLevel(handle, kOne.b, 5, 3); }, "arg.kt.values[2]", "3"},
        {"matrix", 0x70d, [&] { return ktConfigSetCustAlarmMatrix(handle, kOne.b, 5, 11, 12); }, "arg.kt.values[4]",
         "12"},
        {"boundary level", 0x70e, [&] { return ktConfigSetBoundaryLevel(handle, kOne.b, 5, 2); }, "arg.kt.values[2]",
         "2"},
        {"buffer size", 0x70f, [&] { return ktConfigSetCustBufferSize(handle, kOne.b, 5, 64); }, "arg.kt.values[5]",
         "64"},
        {"high", 0x710, [&] { return ktConfigSetCustHigh(handle, kOne.b, 5, 900); }, "arg.kt.values[6]", "900"},
        {"low", 0x711, [&] { return ktConfigSetCustLow(handle, kOne.b, 5, 10); }, "arg.kt.values[7]", "10"},
        {"tb", 0x712, [&] { return ktConfigSetCustTB(handle, kOne.b, 5, 7); }, "arg.kt.values[8]", "7"},
        {"unit", 0x713, [&] { return ktConfigSetCustUnit(handle, kOne.b, 5, unit.get()); }, "arg.kt.text", "pkt"},
        {"status", 0x714, [&] { return ktThresholdSetStatus(handle, kOne.b, 5, 2, 0); }, "arg.kt.values2[0]", "0"},
        {"bi", 0x715, [&] { return ktThresholdSetBI(handle, kOne.b, 5, 2, 33); }, "arg.kt.values2[1]", "33"},
        {"bt", 0x716, [&] { return ktThresholdSetBT(handle, kOne.b, 5, 2, 44); }, "arg.kt.values2[2]", "44"},
    };
    // The rows change the same switch one after the other, and the records read after the loop
    // show their combined result.
    for (const Case& c : cases) {
        clearJournal();
        ASSERT_EQ(0, c.call()) << c.name;
        auto calls = msCalls();
        ASSERT_EQ(1u, calls.size()) << c.name;
        EXPECT_EQ(c.code, calls[0].num("arg.code")) << c.name;
        EXPECT_EQ(kOne.text(), calls[0].get("arg.kt.wwn")) << c.name;
        EXPECT_EQ(5, calls[0].num("arg.kt.values[0]")) << c.name;
        // Guards the lookup for the rows without a field of their own.
        if (c.field != nullptr) {
            EXPECT_EQ(c.value, calls[0].get(c.field)) << c.name << ": " << calls[0].line;
        }
    }
    ktConfigStruct* config = nullptr;
    ASSERT_EQ(0, ktGetConfigByClassArea(handle, kOne.b, 5, &config));
    EXPECT_STREQ("Error(s)", config->name);  // the default unit
    EXPECT_EQ(3, config->v2[16]);             // alarm level
    EXPECT_EQ(3, config->v2[10]);             // alarm number 11 names no custom alarm: unchanged
    EXPECT_STREQ("pkt", config->text);
    EXPECT_EQ(900, config->v2[2]);            // custom high
    EXPECT_EQ(10, config->v2[1]);             // custom low
    EXPECT_EQ(2, config->v2[4]);              // boundary level
    freeMemoryObject(config);
    // The last three rows set index 2 of class area 5, so the record is read with the same pair.
    ktThStruct* th = nullptr;
    ASSERT_EQ(0, ktGetThresholdByClassAreaAndIndex(handle, kOne.b, 5, 2, &th));
    EXPECT_EQ(0, th->v1);      // status
    // The record orders these two differently from the request: values2[1] is read back in v3[2],
    // and values2[2] in v3[1].
    EXPECT_EQ(33, th->v3[2]);  // behaviour interval
    EXPECT_EQ(44, th->v3[1]);  // behaviour type
    freeMemoryObject(th);
}

TEST_F(Threshold, MissingResultPointersAndOtherAnswers) {
    EXPECT_EQ(-10021, ktGetConfigByClassArea(handle, kOne.b, 5, nullptr));
    EXPECT_EQ(-10021, ktGetThresholdByClassAreaAndIndex(handle, nullptr, 5, 1, nullptr));
    EXPECT_EQ(-10021, ktConfigSetCustUnit(handle, kOne.b, 5, nullptr));
    ms_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = static_cast<ms_cmd_code>(0x706);
    std::memcpy(req.ms_req_arg_u.kt.wwn, kOne.b, 8);
    // 0x706 is answered with a configuration, so a request without a place for the result is
    // refused. The lower-level call reports this as -1, not as the -10021 of the wrappers, and
    // sends nothing either.
    EXPECT_EQ(-1, KTSvrRequest(handle, &req, nullptr));
    EXPECT_TRUE(msCalls().empty());
    // An answer to another command is no configuration.
    modify(0, "set ms-arm-0x706 0x707");
    // Starts non-null, so the null checked below must have been stored by the failing call.
    ktConfigStruct* config = reinterpret_cast<ktConfigStruct*>(0x1);
    EXPECT_EQ(-10024, ktGetConfigByClassArea(handle, kOne.b, 5, &config));
    EXPECT_EQ(nullptr, config);
    // No switch has this WWN. The arguments are well formed, so the error is -21 and not -10021.
    EXPECT_EQ(-21, ktConfigSetAlarmLevel(handle, Wwn8("10:00:00:00:00:00:00:99").b, 5, 1));
}

TEST_F(Threshold, ProfileDownloadEdgeCases) {
    // The lengths sit on the limits: 256 characters just fill the field of a line, 257 are one too
    // many, and 512 no longer fit the read buffer.
    std::string l256(256, 'a'), l257(257, 'b'), l512(512, 'c');
    // A full download is 0x717, one request for each line, then 0x719 and 0x71a. An empty line
    // ends the profile: "four" after the empty third line is not sent, and an empty first line
    // leaves only 0x717, still with result 0.
    struct Case {
        const char* name;
        std::string content;
        int rc;
        std::vector<std::string> requests;
    } cases[] = {
        {"empty file", "", 0, {"0x717"}},
        {"empty first line", "\nline\n", 0, {"0x717"}},
        {"third line empty", "one\ntwo\n\nfour\n", 0, {"0x717", "one", "two", "0x719", "0x71a"}},
        {"last line without newline", "one\ntwo", 0, {"0x717", "one", "two", "0x719", "0x71a"}},
        {"a line filling the field", l256 + "\n", 0, {"0x717", l256, "0x719", "0x71a"}},
        {"a line longer than the field", "one\n" + l257 + "\nthree\n", -74025, {"0x717", "one"}},
        {"a line longer than the buffer", "one\n" + l512 + "\n", -74025, {"0x717", "one"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.rc, download(c.content)) << c.name;
        // For the overlong lines this shows that the download stops where it fails: "one" has
        // already gone out, but neither "three" nor the closing 0x719 and 0x71a follow.
        EXPECT_EQ(c.requests, profileRequests()) << c.name;
        if (c.rc != 0) {
            EXPECT_STREQ("KT: Download failed", get_last_error_string());
        }
    }
}

TEST_F(Threshold, ProfileDownloadFailures) {
    clearJournal();
    EXPECT_EQ(-74281, ktProfileDownload(handle, kOne.b, "/nonexistent/profile"));
    EXPECT_STREQ("KT: Invalid profile", get_last_error_string());
    // The opening request goes out before the file is found to be missing, so a bad path still
    // reaches the switch once.
    EXPECT_EQ(std::vector<long long>({0x717}), msCodes());

    // Arms a single failure of 0x717. The download below uses it up, so the next one gets past its
    // opening request.
    msStatus(0, 0x717, -1, 1);
    EXPECT_EQ(-75049, download("one\n"));
    EXPECT_STREQ("KT: Download init failed", get_last_error_string());
    EXPECT_EQ(std::vector<long long>({0x717}), msCodes());

    // Here the last request fails, after the line has been sent. The result is the same -74025 as
    // for an overlong line, so the code alone does not tell the two apart.
    msStatus(0, 0x71a, -1, 1);
    EXPECT_EQ(-74025, download("one\n"));
    EXPECT_EQ(std::vector<long long>({0x717, 0x718, 0x719, 0x71a}), msCodes());
    EXPECT_EQ(-10021, ktProfileDownload(handle, kOne.b, nullptr));
}

TEST_F(Threshold, EventsNeedTheEventReceiver) {
    // The event receiver does not run in this test: nothing is sent.
    EXPECT_EQ(-60501, enableKtEvents(handle, kThree.b));
    EXPECT_EQ(0, isKtEventEnabled(kThree.b));
    // A missing switch name gives the argument error, not the -60501 of the absent receiver.
    EXPECT_EQ(-10021, enableTcEvents(handle, nullptr));
    EXPECT_TRUE(msCalls().empty());
}

}  // namespace
