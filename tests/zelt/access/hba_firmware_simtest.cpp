// HBAFirmwareDownload against the simulated switch: the transfer the switch
// receives, the confirmation of the new version, and the refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "hba_image.h"
#include "support/sim_session_test.h"
#include "support/temp_files.h"
#include "zelt/access/HBAFirmwareDownload.h"

namespace {

// Runs firmware downloads through the public call and checks both the return code and what the
// simulated switch recorded. The scenario has one switch with two adapters; only the first reports
// a version, 1.00, and a load normally turns it into 1.92A1. Before each test the fixture opens a
// session, selects the first adapter and empties the journal. Transfers are then read back from
// procedure 200 and version reads from procedure 128, so a test that counts again after an earlier
// call has to clear the journal first.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:f5:00
user admin password 4
switch .1 10:00:00:05:1e:00:f5:01
hba 21:00:00:00:c9:00:00:01 20:00:00:00:c9:00:00:01
hba-attr 21:00:00:00:c9:00:00:01 9 1.00
hba 21:00:00:00:c9:00:00:02 20:00:00:00:c9:00:00:02
set hba-new-version 1.92A1
)";

class HbaDownload : public orvtest::SimSessionTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadText(kScenario));
        ASSERT_NE(nullptr, session = open(0));
        // A short pause keeps the five confirmation rounds quick. The setting is not part of the
        // fixture, so TearDown has to put the default back for later tests.
        HBAFirmwareSettings::setConfirmPauseMs(10);
        hba = adapter(1);
        sim.clearJournal(block());
    }
    void TearDown() override {
        HBAFirmwareSettings::resetDefaults();
        SimSessionTest::TearDown();
    }
    // The text is the type 0007 and the sixteen digits of the adapter's first name: n = 1 gives
    // 000721000000c9000001, for 21:00:00:00:c9:00:00:01.
    OID_t adapter(int n) {
        OID_t oid{};
        std::snprintf(oid.oid, sizeof oid.oid, "000721000000c90000%02x", n);
        oid.sessionId = static_cast<uint32_t>(session->GetSessionID());
        return oid;
    }
    std::string write(std::vector<char> const& image, std::string const& name = "image.bin") {
        std::string path = dir.file(name);
        // The stream is a temporary, so the file is flushed and closed at the end of this
        // statement, before the library opens it.
        std::ofstream(path, std::ios::binary).write(image.data(), static_cast<std::streamsize>(image.size()));
        return path;
    }
    // Without an image the call gets a null pointer and length 0 and depends on flag 1 to read the
    // file; with one, the name is passed all the same.
    int download(std::string const& file, unsigned flags, std::vector<char>* image = nullptr) {
        return HBAFirmwareDownload(&hba, image ? image->data() : nullptr, image ? int(image->size()) : 0,
                                   const_cast<char*>(file.c_str()), flags);
    }
    // Procedure 200 as received: code, flags, block number, length, text.
    struct Transfer {
        long long code, flags, number, length;
        std::string text;
        bool operator==(Transfer const& o) const {
            return code == o.code && flags == o.flags && number == o.number && length == o.length && text == o.text;
        }
    };
    std::vector<Transfer> transfers() {
        std::vector<Transfer> out;
        // The length is cut from the raw line: the 11 characters of "hba.length=" are skipped, and
        // stoll stops at the first character that is no digit.
        for (auto const& e : sim.journalOf(addr(0), 200))
            out.push_back({e.num("arg.code"), e.num("arg.resource.word"), e.num("arg.resource.v2"),
                           std::stoll(e.line.substr(e.line.find("hba.length=") + 11)), e.get("arg.resource.text")});
        return out;
    }
    size_t versionReads() { return sim.journalOf(addr(0), 128).size(); }

    Session* session = nullptr;
    OID_t hba{};
    orvtest::TempDir dir;
};

TEST_F(HbaDownload, AnImageFileGoesInBlocksAndTheNewVersionConfirmsIt) {
    std::vector<char> image = orvtest::hbaImage(1701, 0x1991);
    std::string path = write(image);
    EXPECT_EQ(0, download(path, 1 | 4));
    // 1701 bytes make block 0 with 1700 bytes and block 1 with the last byte, marked by flags 2.
    // The closing 0x123 carries the caller's 4 but not the 1 that selects the file.
    std::vector<Transfer> want = {{0x133, 1, 0, 0, "image.bin"},
                                  {0x133, 0, 0, 1700, ""},
                                  {0x133, 2, 1, 1, ""},
                                  {0x123, 4, 0, 0, "image.bin"}};
    auto seen = transfers();
    ASSERT_EQ(want.size(), seen.size());
    for (size_t i = 0; i < want.size(); ++i) EXPECT_TRUE(want[i] == seen[i]) << i;
    EXPECT_EQ(2u, versionReads());  // the version before, and the first round after

    // An image in memory: the name only gives the description.
    sim.clearJournal(block());
    EXPECT_EQ(0, download("C:\\dir\\x.bin", 0, &image));
    EXPECT_EQ("x.bin", transfers().front().text);
    EXPECT_EQ(0, transfers().back().flags);
    sim.clearJournal(block());
    EXPECT_EQ(0, download("plain.bin", 0, &image));
    EXPECT_EQ("plain.bin", transfers().front().text);
}

TEST_F(HbaDownload, RefusalsOfTheSwitchEndTheDownload) {
    // 4000 bytes would go as blocks of 1700, 1700 and 600. Since block 1 fails, neither block 2
    // nor the load is sent.
    std::vector<char> image = orvtest::hbaImage(4000, 0x1991);
    ASSERT_TRUE(sim.modify(addr(0), "set hba-fail-block 1"));
    EXPECT_EQ(-1000, download("image.bin", 0, &image));
    EXPECT_EQ(3u, transfers().size());  // description, blocks 0 and 1
    // Block 1 still fails, now with a chosen status: -10350 reaches the caller as -224 and -71001
    // as -13.
    ASSERT_TRUE(sim.modify(addr(0), "set hba-block-status -10350"));
    EXPECT_EQ(-224, download("image.bin", 0, &image));
    ASSERT_TRUE(sim.modify(addr(0), "set hba-block-status -71001"));
    EXPECT_EQ(-13, download("image.bin", 0, &image));

    // A refused load is reported at once, without waiting for a version.
    ASSERT_TRUE(sim.modify(addr(0), "set hba-fail-block -1"));
    ASSERT_TRUE(sim.modify(addr(0), "set hba-load-status -5"));
    sim.clearJournal(block());
    EXPECT_EQ(-1000, download("image.bin", 0, &image));
    EXPECT_EQ(0x123, transfers().back().code);
    // This is the read before the transfer; a confirmation round would make it 2.
    EXPECT_EQ(1u, versionReads());
}

TEST_F(HbaDownload, AVersionThatDoesNotChangeFailsAfterFiveRounds) {
    // The load succeeds but brings the version the adapter already has, so no round can see a
    // change.
    ASSERT_TRUE(sim.modify(addr(0), "set hba-new-version 1.00"));
    std::vector<char> image = orvtest::hbaImage(200, 0x1991);
    EXPECT_EQ(-1000, download("image.bin", 0, &image));
    EXPECT_EQ(1u + 5u, versionReads());
}

TEST_F(HbaDownload, CallsThatCannotStartAreRefusedBeforeAnyTransfer) {
    std::vector<char> good = orvtest::hbaImage(200, 0x1991);
    std::vector<char> badMagic = good;
    orvtest::putWord(badMagic, 0, 0x12345678);
    // With no version word, the record chain would have to start beyond these 200 bytes, so no
    // version text is found.
    std::vector<char> noVersion = orvtest::hbaImage(200, 0);
    std::vector<char> lying = orvtest::hbaImage(200, 0x1991);
    // The true length word is 200 - 132 = 68; 1000 would stand for 1132 bytes.
    orvtest::putWord(lying, 20, 1000);  // says it is far longer than it is
    std::string lyingFile = write(lying, "lying.bin");
    std::string longName(256, 'n');

    EXPECT_EQ(-13, HBAFirmwareDownload(nullptr, good.data(), 200, const_cast<char*>("a.bin"), 0));
    OID_t nport = hba;
    std::memcpy(nport.oid, "001a", 4);
    // The missing file alone would give -3, so -13 shows that the identifier's type is checked
    // before the file is opened.
    EXPECT_EQ(-13, HBAFirmwareDownload(&nport, nullptr, 0, const_cast<char*>("/no/such/file"), 1));
    EXPECT_EQ(-3, HBAFirmwareDownload(&hba, good.data(), 200, nullptr, 0));
    // Nothing follows the last slash, so no name is left for the description.
    EXPECT_EQ(-3, download("/a/b/", 0, &good));
    EXPECT_EQ(-3, download(longName, 0, &good));
    EXPECT_EQ(-3, download(dir.path(), 1));  // a folder is no image file
    EXPECT_EQ(-3, download(dir.file("missing.bin"), 1));
    EXPECT_EQ(-3, HBAFirmwareDownload(&hba, good.data(), 0, const_cast<char*>("a.bin"), 0));
    EXPECT_EQ(-231, HBAFirmwareDownload(&hba, nullptr, 10, const_cast<char*>("a.bin"), 0));
    // A failed format check is reported as -231, although validateFirmware itself answers -1 for
    // such images.
    EXPECT_EQ(-231, download("a.bin", 0, &badMagic));
    EXPECT_EQ(-231, download(lyingFile, 1));
    EXPECT_EQ(-1, download("a.bin", 0, &noVersion));
    OID_t stranger = adapter(1);
    stranger.sessionId = 999999;
    EXPECT_EQ(-21, HBAFirmwareDownload(&stranger, good.data(), 200, const_cast<char*>("a.bin"), 0));
    hba = adapter(2);  // the switch reports no version for it
    EXPECT_EQ(-13, download("a.bin", 0, &good));
    hba = adapter(9);  // no such adapter
    EXPECT_EQ(-13, download("a.bin", 0, &good));
    // The journal is not cleared between the calls, so this one check covers them all.
    EXPECT_TRUE(transfers().empty());
}

}  // namespace
