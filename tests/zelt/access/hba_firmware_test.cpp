// The adapter firmware image: its format check and the version text read
// from its header or its chain of records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "hba_image.h"
#include "zelt/access/HBAFirmwareDownload.h"

namespace {

using orvtest::hbaImage;
using orvtest::putWord;

std::string version(std::vector<char> const& image) {
    char out[256] = "untouched";
    int rc = getFirmwareVer(image.data(), static_cast<int>(image.size()), out);
    return rc == 0 ? out : "rc " + std::to_string(rc);
}

TEST(HbaImage, TheFormatCheckWantsTheMagicWordAndTheExactLength) {
    std::vector<char> image = hbaImage(200, 0x1991);
    EXPECT_EQ(0, validateFirmware(image.data(), 200));
    EXPECT_EQ(-1, validateFirmware(image.data(), 199));  // length word + 131
    EXPECT_EQ(-231, validateFirmware(nullptr, 200));
    EXPECT_EQ(-231, validateFirmware(image.data(), -1));
    EXPECT_EQ(-1, validateFirmware(image.data(), 10));
    putWord(image, 0, 0xE1A00001u);
    EXPECT_EQ(-1, validateFirmware(image.data(), 200));
}

TEST(HbaImage, TheVersionWordGivesTheVersionText) {
    struct Case {
        uint32_t word;
        char const* text;
    };
    for (Case c : {Case{0x00001991, "1.92A1"}, Case{0x00005200, "5.20N"}, Case{0x00003030, "3.00"},
                   Case{0x00003035, "3.00X5"}, Case{0x000012a0, "1.22B"}})
        EXPECT_EQ(c.text, version(hbaImage(200, c.word))) << std::hex << c.word;
}

TEST(HbaImage, WithoutAHeaderVersionTheRecordChainIsWalkedInsideTheImage) {
    std::vector<char> image = hbaImage(300, 0);
    putWord(image, 40, 1);                 // the chain starts at 128
    putWord(image, 128, 12);               // a record of 12 bytes, type 3
    image[132] = 3;
    putWord(image, 140, 8);                // the version record
    putWord(image, 144, 0x07005200);
    EXPECT_EQ("5.20N", version(image));

    std::vector<char> far = hbaImage(300, 0);  // the chain would start at 131200
    EXPECT_EQ("rc -1", version(far));
    std::vector<char> past = hbaImage(300, 0);
    putWord(past, 40, 1);
    putWord(past, 128, 0x7FFFFFF0);        // the next record would lie far beyond the end
    EXPECT_EQ("rc -1", version(past));
    std::vector<char> empty = hbaImage(300, 0);
    putWord(empty, 40, 1);                 // a record of length 0 ends the walk
    EXPECT_EQ("rc -1", version(empty));
    std::vector<char> cut = hbaImage(300, 0);
    putWord(cut, 40, 1);
    putWord(cut, 128, 167);                // the next record starts at 295 ...
    cut[299] = 7;                          // ... a version record whose word would pass the end
    EXPECT_EQ("rc -1", version(cut));
    EXPECT_EQ(-1, getFirmwareVer(image.data(), 300, nullptr));
}

}  // namespace
