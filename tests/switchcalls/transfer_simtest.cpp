// Configuration and firmware transfers against the simulated switches: the
// chunks the switch receives, the progress counter, refused chunks, uploads
// with NUL bytes, empty replies or too much data, the firmware image and its
// verification, the file front ends and the self download.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TransferCalls.h"
#include "switchcalls/clilib.h"
#include "support/switch_call_test.h"
#include "support/temp_files.h"

namespace {

using orvtest::Wwn8;

const Wwn8 kOne("10:00:00:05:1e:00:0c:01");

// The factor 7 is odd, so the bytes 3, 10, 17 and so on repeat after 256 places and not sooner.
// 32768 is a multiple of 256, so a chunk starting there begins with 3 just like the first chunk;
// its place is therefore checked through the offsets in the journal and not by its contents alone.
std::vector<unsigned char> pattern(size_t n) {
    std::vector<unsigned char> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<unsigned char>((i * 7 + 3) & 0xff);
    return bytes;
}

// Two lower-case digits for each byte, high half first (0x1e gives "1e"), to match the form in
// which the simulator reports a download's bytes.
std::string hex(const unsigned char* p, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (size_t i = 0; i < n; ++i) {
        out += digits[p[i] >> 4];
        out += digits[p[i] & 15];
    }
    return out;
}

class Transfer : public orvtest::SwitchCallTest {
protected:
    // A fatal failure inside start() leaves just that function; the macro makes SetUp return too,
    // and the test body is then not run against a switch that never came up.
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start("switch_details.scn")); }
    void TearDown() override {
        // The transfer settings belong to the process and not to the fixture. Without this reset
        // the three polls of 10 ms from the firmware test would still hold in the tests after it.
        TransferSettings::resetDefaults();
        SwitchCallTest::TearDown();
    }
    // The switch's last completed download: kind, length and bytes as hex.
    std::vector<std::string> completed() {
        // The payload has two lines: "kind length", then the bytes in hex or, for an image, their
        // sum. With no download the result is empty, which is why callers assert a size of 2
        // before they index it.
        std::vector<std::string> payload;
        std::string reply = sim.command("transfers " + addr(0), &payload);
        if (reply == "ok none") return {};
        return payload;
    }
    // Keeps the order of sending, so index 0 is the earliest request with this code since the
    // journal was last cleared. Tests that count requests after a second transfer call
    // clearJournal() first.
    std::vector<fsim::JournalEntry> of(long long code) {
        std::vector<fsim::JournalEntry> out;
        for (const auto& e : msCalls())
            if (e.num("arg.code") == code) out.push_back(e);
        return out;
    }
    orvtest::TempDir dir{"orv_transfer"};
};

TEST_F(Transfer, ChunksAtTheirOffsetsAndTheProgressCounter) {
    std::vector<unsigned char> exact = pattern(32768);
    // 32768 bytes are exactly one full chunk. The boundary matters: a length that divides evenly
    // must not be followed by an empty second chunk.
    ASSERT_EQ(0, downloadData(handle, kOne.b, 2, 32768, exact.data()));
    EXPECT_EQ(1u, of(0x729).size());
    EXPECT_EQ(100, getDownloadProgressCounter());

    // One byte more than a full chunk gives two: 32768 bytes at offset 0 and a single byte at
    // offset 32768.
    std::vector<unsigned char> bytes = pattern(32769);
    clearJournal();
    ASSERT_EQ(0, downloadData(handle, kOne.b, 3, 32769, bytes.data()));
    auto chunks = of(0x729);
    ASSERT_EQ(2u, chunks.size());
    EXPECT_EQ(0, chunks[0].num("arg.dl_block.v2"));
    EXPECT_EQ(32768, chunks[0].num("chunk"));
    EXPECT_EQ(32768, chunks[1].num("arg.dl_block.v2"));
    EXPECT_EQ(1, chunks[1].num("chunk"));
    // The whole conversation in order: start, two chunks, end. In the start request v2 holds the
    // total length, while in a chunk it holds the offset.
    EXPECT_EQ(std::vector<long long>({0x728, 0x729, 0x729, 0x72b}), msCodes());
    EXPECT_EQ(32769, of(0x728)[0].num("arg.dl_start.v2"));
    EXPECT_EQ(100, getDownloadProgressCounter());
    auto done = completed();
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ("3 32769", done[0]);
    EXPECT_EQ(hex(bytes.data(), bytes.size()), done[1]);

    // After the first chunk of 32769 bytes the counter reads 99: let every
    // later chunk be refused, so that the download stops there.
    modify(0, "set refuse-after 1");
    // The switch's own refusal code comes back to the caller. With 32768 of 32769 bytes accepted,
    // 99.99 percent is rounded down to 99, so 100 is not shown for an unfinished download.
    EXPECT_EQ(6, downloadData(handle, kOne.b, 3, 32769, bytes.data()));
    EXPECT_EQ(99, getDownloadProgressCounter());
}

TEST_F(Transfer, SixRefusedChunksAreSentAgainTheSeventhEndsTheDownload) {
    std::vector<unsigned char> bytes = pattern(100);
    modify(0, "set refuse-chunks 6");
    ASSERT_EQ(0, downloadData(handle, kOne.b, 2, 100, bytes.data()));
    auto chunks = of(0x729);
    // Six refusals and one success make seven requests. The offset stays 0 in each of them,
    // because a refused chunk must not move the download forward.
    ASSERT_EQ(7u, chunks.size());
    for (const auto& c : chunks) EXPECT_EQ(0, c.num("arg.dl_block.v2"));
    // 0x72a is the abort; a download that recovers in time must not send one.
    EXPECT_TRUE(of(0x72a).empty());

    modify(0, "set refuse-chunks 7");
    // A code different from the 6 seen in the test above shows that the result is taken from the
    // switch's answer and is not a fixed number.
    modify(0, "set refuse-code 5");
    clearJournal();
    EXPECT_EQ(5, downloadData(handle, kOne.b, 2, 100, bytes.data()));
    EXPECT_STREQ("Download failed", get_last_error_string());
    EXPECT_EQ(7u, of(0x729).size());
    EXPECT_EQ(1u, of(0x72a).size()) << "one abort";
    // After the abort no end request may follow, or the switch would be told to complete a
    // transfer it has just dropped.
    EXPECT_TRUE(of(0x72b).empty());
}

TEST_F(Transfer, RefusedStartsAndEnds) {
    std::vector<unsigned char> bytes = pattern(10);
    // A complete download first, to bring the counter to 100. If a refused start cleared the
    // counter, the check below would then see it.
    ASSERT_EQ(0, downloadData(handle, kOne.b, 2, 10, bytes.data()));
    // The status applies to one answer: the download after this one gets past its start and fails
    // at its end instead.
    msStatus(0, 0x728, -5, 1);
    EXPECT_EQ(-5, downloadData(handle, kOne.b, 2, 10, bytes.data()));
    EXPECT_STREQ("Can not start download", get_last_error_string());
    EXPECT_EQ(100, getDownloadProgressCounter()) << "a refused start leaves the counter";
    // A refused end is judged after the transfer's connection is given back
    // (the judging asks the switch through the same session).
    msStatus(0, 0x72b, -86, 1);
    EXPECT_EQ(-86, downloadData(handle, kOne.b, 2, 10, bytes.data()));
    EXPECT_STREQ("Can not end download", get_last_error_string());

    // Three arguments refused with the same code: a length of 0, an address that belongs to no
    // switch here, and a missing handle.
    EXPECT_EQ(-10021, downloadData(handle, kOne.b, 2, 0, bytes.data()));
    EXPECT_EQ(-10021, downloadData(handle, Wwn8("00:00:00:00:00:00:00:01").b, 2, 10, bytes.data()));
    EXPECT_EQ(-10021, downloadData(nullptr, kOne.b, 2, 10, bytes.data()));
}

TEST_F(Transfer, UploadsTurnNulBytesIntoBlanks) {
    modify(0, "set config-text abcdefghijklmnopqrstuvwxyz");
    // With this setting the switch puts a NUL in place of each tenth character, here the j and the
    // t at indexes 9 and 19. Left as they are, they would end the C string after "abcdefghi".
    modify(0, "set upload-nul 1");
    char buffer[64];
    // The filler shows how far the upload writes: 26 characters, the terminator at index 26, and
    // index 27 still a '#'.
    std::memset(buffer, '#', sizeof buffer);
    int received = -1;
    ASSERT_EQ(0, uploadData(handle, kOne.b, 0, sizeof buffer, &received, buffer));
    EXPECT_EQ(26, received);
    EXPECT_STREQ("abcdefghi klmnopqrs uvwxyz", buffer);
    EXPECT_EQ('#', buffer[27]);
    // An upload has its own three codes for start, chunk and end.
    EXPECT_EQ(std::vector<long long>({0x72c, 0x72d, 0x72f}), msCodes());
}

TEST_F(Transfer, LargeUploadsComeInChunksAndMustFitTheirBuffer) {
    modify(0, "set config-size 40000");
    // 40000 characters and the terminating NUL.
    std::vector<char> buffer(40001);
    int received = 0;
    ASSERT_EQ(0, uploadData(handle, kOne.b, 0, static_cast<int>(buffer.size()), &received, buffer.data()));
    EXPECT_EQ(40000, received);
    // The simulated text runs through the alphabet again and again. 39999 is 1538 times 26 plus
    // 11, so the last character is an 'l'; a second chunk stored at a wrong place would most
    // likely show another letter.
    EXPECT_EQ('a' + 39999 % 26, buffer[39999]);
    EXPECT_EQ('\0', buffer[40000]);
    auto chunks = of(0x72d);
    ASSERT_EQ(2u, chunks.size());
    // For an upload chunk v2 is the offset and v3 the number of bytes asked for, here the
    // remaining 7232 and not another full 32768.
    EXPECT_EQ(32768, chunks[1].num("arg.ul_block.v2"));
    EXPECT_EQ(40000 - 32768, chunks[1].num("arg.ul_block.v3"));

    // One byte short of the terminator: aborted before any data is asked.
    clearJournal();
    EXPECT_EQ(-10021, uploadData(handle, kOne.b, 0, 40000, &received, buffer.data()));
    // The start answer is enough to see that the text does not fit. The switch has already opened
    // the upload by then, so 0x72e must abort it.
    EXPECT_EQ(std::vector<long long>({0x72c, 0x72e}), msCodes());
}

TEST_F(Transfer, EmptyUploadRepliesAreFailedChunks) {
    modify(0, "set upload-empty 3");
    char buffer[256];
    int received = 0;
    ASSERT_EQ(0, uploadData(handle, kOne.b, 0, sizeof buffer, &received, buffer));
    // Three empty replies and the good one. An empty reply counts as a failed try and not as the
    // end of the text, otherwise the upload would return a cut configuration as a success.
    EXPECT_EQ(4u, of(0x72d).size());
    EXPECT_STREQ("[Configuration]\nswitch.name:detail one\nswitch.domain:1\n", buffer);

    modify(0, "set upload-empty always");
    clearJournal();
    EXPECT_EQ(-10024, uploadData(handle, kOne.b, 0, sizeof buffer, &received, buffer));
    EXPECT_STREQ("Upload failed", get_last_error_string());
    // The limit is the same as for downloads: the seventh failed try ends the transfer, with one
    // abort after it.
    EXPECT_EQ(7u, of(0x72d).size());
    EXPECT_EQ(1u, of(0x72e).size());
}

TEST_F(Transfer, FirmwareImagesAndTheirVerification) {
    std::vector<unsigned char> body = pattern(1000);
    // The file begins with a header of 184 bytes; the body's checksum stands in bytes 8 and 9, low
    // byte first.
    std::vector<unsigned char> header(184, 0);
    uint16_t sum = coffFlashSum(body.data(), static_cast<int>(body.size()));
    header[8] = static_cast<unsigned char>(sum & 0xff);
    header[9] = static_cast<unsigned char>(sum >> 8);
    std::string path = dir.file("image.bin");
    {
        // The inner block closes the stream. Without it the bytes could still be in the stream's
        // buffer when the download opens the file.
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<char*>(header.data()), 184);
        out.write(reinterpret_cast<char*>(body.data()), 1000);
    }
    ASSERT_EQ(0, downloadI960Firmware(handle, kOne.b, path.c_str(), 0));
    // The last argument 0 asks for no verification, so the switch is not polled with 0x734.
    EXPECT_TRUE(of(0x734).empty());
    auto done = completed();
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ("1 33832", done[0]);
    // What the switch gets is not the file itself: the header lies at offset 0, the body at 32832,
    // and the gap between them is zero. That makes 33832 bytes out of a file of 1184.
    std::vector<unsigned char> image(32832 + 1000, 0);
    std::memcpy(image.data(), header.data(), 184);
    std::memcpy(image.data() + 32832, body.data(), 1000);
    unsigned long long byteSum = 0;
    for (unsigned char c : image) byteSum += c;
    EXPECT_EQ("sum " + std::to_string(byteSum), done[1]) << "an image is kept as its length and byte sum";

    // Three polls 10 ms apart keep the pending case short. It uses up all three and ends with
    // -60601, while a failed verification is final at the first poll.
    TransferSettings::setVerifyPolls(3);
    TransferSettings::setVerifyWaitMs(10);
    modify(0, "set verify pending");
    clearJournal();
    EXPECT_EQ(-60601, downloadI960Firmware(handle, kOne.b, path.c_str(), 1));
    EXPECT_EQ(3u, of(0x734).size());
    modify(0, "set verify failed");
    clearJournal();
    EXPECT_EQ(-60604, downloadI960Firmware(handle, kOne.b, path.c_str(), 1));
    EXPECT_EQ(1u, of(0x734).size());
    modify(0, "set verify ok");
    EXPECT_EQ(0, downloadI960Firmware(handle, kOne.b, path.c_str(), 1));

    // A wrong checksum sends nothing.
    header[8] ^= 1;
    {
        std::ofstream out(path, std::ios::binary);
        out.write(reinterpret_cast<char*>(header.data()), 184);
        out.write(reinterpret_cast<char*>(body.data()), 1000);
    }
    clearJournal();
    EXPECT_EQ(-60610, downloadI960Firmware(handle, kOne.b, path.c_str(), 0));
    EXPECT_TRUE(msCalls().empty());
    EXPECT_EQ(-60600, downloadI960Firmware(handle, kOne.b, dir.file("missing").c_str(), 0));
}

TEST_F(Transfer, AHeaderAloneMakesAnImageWithoutBody) {
    std::string path = dir.file("header.bin");
    // The sum of an empty body is 0, so the zero bytes of this header already hold the right
    // checksum. The temporary stream is closed at the end of the statement, before the download
    // reads the file.
    std::ofstream(path, std::ios::binary) << std::string(184, '\0');
    ASSERT_EQ(0, downloadI960Firmware(handle, kOne.b, path.c_str(), 0));
    auto done = completed();
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ("1 32832", done[0]);
}

TEST_F(Transfer, FilesLargerThanTheirBufferAreRefused) {
    std::string big = dir.file("big.bin");
    // 4194305 is one byte more than 4 MiB.
    std::ofstream(big, std::ios::binary) << std::string(4194305, 'z');
    EXPECT_EQ(-10021, downloadBinaryFile(handle, kOne.b, 1, big.c_str()));
    std::string image = dir.file("big-image.bin");
    // The body starts at 32832 in the image, which leaves 4194304 - 32832 = 4161472 bytes for it;
    // this one has 4161473.
    std::ofstream(image, std::ios::binary) << std::string(184 + 4161473, '\0');
    EXPECT_EQ(-10021, downloadI960Firmware(handle, kOne.b, image.c_str(), 0));
    std::string text = dir.file("big.txt");
    {
        std::ofstream out(text);
        for (int i = 0; i < 2000; ++i) out << std::string(79, 'l') << "\n";  // 160000 characters
    }
    EXPECT_EQ(-10021, downloadAsciiFile(handle, kOne.b, 2, text.c_str()));
    // One check for the three files above: each was refused before the switch heard of it.
    EXPECT_TRUE(msCalls().empty());

    std::string empty = dir.file("empty");
    // An empty file gets the code for a bad length, a file that cannot be found gets -60600.
    std::ofstream(empty) << "";
    EXPECT_EQ(-10021, downloadBinaryFile(handle, kOne.b, 1, empty.c_str()));
    EXPECT_EQ(-10021, downloadAsciiFile(handle, kOne.b, 2, empty.c_str()));
    EXPECT_EQ(-60600, downloadBinaryFile(handle, kOne.b, 1, dir.file("none").c_str()));
}

TEST_F(Transfer, FileFrontEnds) {
    std::string text = dir.file("config.txt");
    std::ofstream(text) << "[Configuration]\nswitch.name:x\n";
    ASSERT_EQ(0, downloadAsciiFile(handle, kOne.b, 3, text.c_str()));
    auto done = completed();
    ASSERT_EQ(2u, done.size());
    std::string expected = "[Configuration]\nswitch.name:x\n";
    // The line feeds arrive as written and no terminator is counted in the length.
    EXPECT_EQ("3 " + std::to_string(expected.size()), done[0]);
    EXPECT_EQ(hex(reinterpret_cast<const unsigned char*>(expected.data()), expected.size()), done[1]);

    std::string bin = dir.file("blob.bin");
    // 70000 bytes need three chunks: two full ones and 4464 bytes.
    std::vector<unsigned char> bytes = pattern(70000);
    std::ofstream(bin, std::ios::binary).write(reinterpret_cast<char*>(bytes.data()), 70000);
    ASSERT_EQ(0, downloadBinaryFile(handle, kOne.b, 1, bin.c_str()));
    done = completed();
    ASSERT_EQ(2u, done.size());
    EXPECT_EQ("1 70000", done[0]);
}

TEST_F(Transfer, SelfDownload) {
    ASSERT_EQ(0, downloadBinaryFileSelf(handle, kOne.b, 1, "/fw/image", "host1", "ftpuser", "secret"));
    auto calls = of(0x732);
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ("/fw/image", calls[0].get("arg.dl_self_start.text1"));
    // Counted with their NULs, "/fw/image" gives 10, "host1" 6, "ftpuser" 8 and "secret" 7.
    EXPECT_EQ("10,6,8,7", calls[0].get("self-lengths")) << "each text counted with its NUL";
    EXPECT_EQ("ftpuser", calls[0].get("arg.dl_self_start.text3"));
    // The journal records the fourth text by its length alone, so the length is checked and the
    // text must not appear.
    EXPECT_EQ(std::string::npos, calls[0].line.find("secret")) << calls[0].line;
    EXPECT_EQ("7", calls[0].get("arg.dl_self_start.text4.len"));
    modify(0, "set self-result 4");
    EXPECT_EQ(4, downloadBinaryFileSelf(handle, kOne.b, 1, "/fw/image", "host1", "ftpuser", "secret"));
    EXPECT_STREQ("Cannot start download", get_last_error_string());
    // A null text and an all-zero address are refused on this side with -10021, not with the 4
    // that the switch is still set to answer.
    EXPECT_EQ(-10021, downloadBinaryFileSelf(handle, kOne.b, 1, "/fw/image", nullptr, "ftpuser", "secret"));
    EXPECT_EQ(-10021, downloadBinaryFileSelf(handle, Wwn8("00:00:00:00:00:00:00:00").b, 1, "a", "b", "c", "d"));
}

TEST_F(Transfer, ConfigurationDownloadsChangeWhatTheSwitchUploads) {
    // The compiler halves the backslashes, and the quotes keep the text one word for the
    // simulator's command line. The switch ends up with real line feeds, as the uploads below
    // show.
    modify(0, "set config-text \"[Cfg]\\\\na:1\\\\nb:2\\\\n\"");
    modify(0, "set config-keys \"[online] a [non-supported] z\"");
    char buffer[256];
    int received = 0;
    // The upload kind selects the text: 4 gives the key lists, 0 the configuration. A kind the
    // switch does not know is refused by the switch with 2.
    ASSERT_EQ(0, uploadData(handle, kOne.b, 4, sizeof buffer, &received, buffer));
    EXPECT_STREQ("[online] a [non-supported] z", buffer);
    EXPECT_EQ(2, uploadData(handle, kOne.b, 7, sizeof buffer, &received, buffer)) << "no such kind";

    std::string text = "[Cfg]\na:5\nc:3\n";
    auto bytes = reinterpret_cast<const unsigned char*>(text.data());
    ASSERT_EQ(0, downloadData(handle, kOne.b, 2, static_cast<int>(text.size()), bytes));
    ASSERT_EQ(0, uploadData(handle, kOne.b, 0, sizeof buffer, &received, buffer));
    // The download is merged by key: a is replaced, b is kept although the download does not name
    // it, and the new c goes to the end.
    EXPECT_STREQ("[Cfg]\na:5\nb:2\nc:3\n", buffer);
    EXPECT_EQ(std::string::npos, of(0x72b).back().line.find("reboot"));

    text = "b:9";
    clearJournal();
    // The data pointer is taken again because text has been assigned anew; bytes from above must
    // not be used here. The text has no line feed at its end and is merged all the same, and kind
    // 3 ends with a reboot where kind 2 did not.
    ASSERT_EQ(0, downloadData(handle, kOne.b, 3, 3, reinterpret_cast<const unsigned char*>(text.data())));
    EXPECT_EQ("1", of(0x72b).back().get("reboot"));
    ASSERT_EQ(0, uploadData(handle, kOne.b, 0, sizeof buffer, &received, buffer));
    EXPECT_STREQ("[Cfg]\na:5\nb:9\nc:3\n", buffer);
}

TEST_F(Transfer, AnsweringOneCommandLate) {
    ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(0) + " 0x72c 300"));
    char buffer[256];
    int received = 0;
    // The steady clock cannot be set back during the test. Just a lower bound is checked, so a
    // slow machine does not make the test fail.
    auto started = std::chrono::steady_clock::now();
    ASSERT_EQ(0, uploadData(handle, kOne.b, 0, sizeof buffer, &received, buffer));
    EXPECT_GE(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(300));
    ASSERT_EQ("ok 1", sim.command("ms-clear " + addr(0)));
    // A delay without its time must not be accepted.
    EXPECT_NE("ok 1", sim.command("ms-delay " + addr(0) + " 0x72c"));
}

}  // namespace
