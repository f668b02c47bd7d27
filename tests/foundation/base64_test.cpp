/*
 * Checks Base64 encoding and decoding against fixed pairs, by round trips, on noise, with bad
 * arguments and from several threads. Two helpers size their buffers with the library's own size
 * functions, so those formulas are tested together with the conversions. The buffers are prefilled
 * with non-zero bytes, which makes a missing terminator visible. Byte counts are passed separately
 * from the text, since decoded data may contain zeros.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Base64.h"

namespace {

// Returns the text up to its first NUL, while the reported length goes out through count; callers
// compare the two, so a stray NUL or a wrong count shows.
std::string encode(std::string const &bytes, uint32_t *count) {
    std::vector<char> out(Base64EncodeBufSize(static_cast<uint32_t>(bytes.size())), '#');
    EXPECT_EQ(0, Base64Encode(reinterpret_cast<unsigned char const *>(bytes.data()), out.data(),
                              static_cast<uint32_t>(bytes.size()), count));
    EXPECT_EQ('\0', out[*count]) << "NUL after the padding";
    return std::string(out.data());
}

std::string decode(std::string const &text) {
    std::vector<unsigned char> out(Base64DecodeBufSize(static_cast<uint32_t>(text.size())), 0xee);
    // An arbitrary start value, so that a decoder leaving the count untouched would be noticed.
    uint32_t count = 12345;
    EXPECT_EQ(0, Base64Decode(text.data(), out.data(), static_cast<uint32_t>(text.size()), &count));
    EXPECT_EQ(0, out[count]) << "NUL after the data";
    // Built with the count, because decoded bytes such as those of "AP/+" include a zero that
    // would cut a C string short.
    return std::string(reinterpret_cast<char *>(out.data()), count);
}

TEST(Base64, EncodesWithPaddingAndCountsEveryCharacter) {
    struct Case {
        std::string in;
        char const *out;
    } cases[] = {
        {"M", "TQ=="},
        {"Ma", "TWE="},
        {"Man", "TWFu"},
        {"f", "Zg=="},
        {"foobar", "Zm9vYmFy"},
        {"fooba", "Zm9vYmE="},
        {std::string("\x00\xff\xfe", 3), "AP/+"},
        {std::string(32, '\0'), "AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA="},
    };
    for (auto const &c : cases) {
        uint32_t count = 0;
        EXPECT_EQ(c.out, encode(c.in, &count));
        // The count excludes the NUL: 32 bytes give (32 + 2) / 3 * 4 = 44 characters.
        EXPECT_EQ(std::strlen(c.out), count) << c.out;  // the "=" characters count too
    }
}

TEST(Base64, DecodesSkippingNoiseAndStoppingAtPadding) {
    // In "TWFuT" the last T has the value 19, bits 010011; two zero bits appended make 01001100,
    // the letter L.
    struct Case {
        char const *in;
        std::string out;
    } cases[] = {
        {"TWFu", "Man"},
        {"TWE=", "Ma"},
        {"TWE", "Ma"},              // without its "="
        {"TQ==", "M"},
        {"TW\nF u\r\n", "Man"},     // line breaks and blanks change nothing
        {"TWE=TWFu", "Ma"},         // everything after the first "=" is ignored
        {"TWFuT", "ManL"},          // lone last character: its 6 bits and two zero bits
        {"AP/+", std::string("\x00\xff\xfe", 3)},
        {"*!", ""},                 // nothing of the alphabet
    };
    for (auto const &c : cases)
        EXPECT_EQ(c.out, decode(c.in)) << c.in;
}

TEST(Base64, RoundTripsEveryLength) {
    std::string bytes;
    for (int i = 0; i < 70; ++i) {
        uint32_t count = 0;
        // Length zero is skipped because the encoder reports it as an argument error.
        if (!bytes.empty()) {
            std::string text = encode(bytes, &count);
            // Integer division rounds up to whole groups of three: 4 bytes give 6 / 3 * 4 = 8
            // characters.
            EXPECT_EQ((bytes.size() + 2) / 3 * 4, count);
            EXPECT_LE(count + 1, Base64EncodeBufSize(static_cast<uint32_t>(bytes.size())));
            EXPECT_EQ(bytes, decode(text));
        }
        // The pattern passes 127 from i = 4 (159), so bytes with the high bit set take part in the
        // round trip.
        bytes.push_back(static_cast<char>(i * 37 + 11));
    }
}

TEST(Base64, ArbitraryInputStaysWithinTheStatedRoom) {
    // Noise of every length decodes into exactly Base64DecodeBufSize bytes of
    // room (the sanitizer reports any write beyond it).
    unsigned int seed = 12345;
    // The fixed seed makes the noise the same on each run, so a failing length can be reproduced.
    for (uint32_t n = 1; n < 200; ++n) {
        std::string noise;
        for (uint32_t i = 0; i < n; ++i) {
            seed = seed * 1103515245u + 12345u;
            // Bits 16 to 23 are used because the low bits of such a generator repeat after short
            // periods.
            char c = static_cast<char>(seed >> 16);
            // A "=" would end decoding early and leave the rest of the buffer unused, so it is
            // replaced.
            noise.push_back(c == '=' ? 'A' : c);
        }
        std::vector<unsigned char> out(Base64DecodeBufSize(n));
        uint32_t count = 0;
        ASSERT_EQ(0, Base64Decode(noise.data(), out.data(), n, &count));
        // Strictly less, since one byte of the room belongs to the terminating NUL.
        EXPECT_LT(count, out.size());
    }
}

TEST(Base64, ArgumentErrorsAndSizes) {
    unsigned char in[3] = {1, 2, 3};
    char text[16];
    unsigned char bytes[16];
    uint32_t n = 99;
    // Each call has exactly one bad argument, so each check is exercised by itself. The 99 in n
    // must survive them all: a refused call does not touch the count.
    EXPECT_EQ(-10021, Base64Encode(nullptr, text, 3, &n));
    EXPECT_EQ(-10021, Base64Encode(in, nullptr, 3, &n));
    EXPECT_EQ(-10021, Base64Encode(in, text, 0, &n));
    EXPECT_EQ(-10021, Base64Encode(in, text, 3, nullptr));
    EXPECT_EQ(-10021, Base64Decode(nullptr, bytes, 4, &n));
    EXPECT_EQ(-10021, Base64Decode("TWFu", nullptr, 4, &n));
    EXPECT_EQ(-10021, Base64Decode("TWFu", bytes, 0, &n));
    EXPECT_EQ(-10021, Base64Decode("TWFu", bytes, 4, nullptr));
    EXPECT_EQ(99u, n);

    EXPECT_EQ(9u, Base64EncodeBufSize(0));
    EXPECT_EQ(13u, Base64EncodeBufSize(3));
    EXPECT_EQ(12u, Base64DecodeBufSize(4));
    EXPECT_EQ(0xffffffffu, Base64EncodeBufSize(0xffffffffu));  // saturates, no wrap
    EXPECT_EQ(0, Base64Init(nullptr));
    EXPECT_EQ(0, Base64Final(nullptr));
}

TEST(Base64, ConcurrentCallsKeepNoState) {
    std::vector<std::thread> threads;
    // Each thread writes its own int element. With vector<bool> neighbouring elements would share
    // storage and the writes would race.
    std::vector<int> ok(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &ok] {
            // Lengths 100 to 103 cover every remainder modulo 3, and the longest needs 140
            // characters, well within the 256 of the buffers.
            std::string bytes(100 + t, static_cast<char>('a' + t));
            int good = 0;
            for (int i = 0; i < 200; ++i) {
                char text[256];
                unsigned char back[256];
                uint32_t n = 0, m = 0;
                Base64Encode(reinterpret_cast<unsigned char const *>(bytes.data()), text,
                             static_cast<uint32_t>(bytes.size()), &n);
                Base64Decode(text, back, n, &m);
                // The length is compared first, so memcmp runs only when m equals the original
                // size; a full match adds 1.
                good += m == bytes.size() && std::memcmp(back, bytes.data(), m) == 0;
            }
            ok[t] = good;
        });
    for (auto &th : threads)
        th.join();
    for (int v : ok)
        EXPECT_EQ(200, v);
}

}  // namespace
