/*
 * Checks the functions that turn raw status numbers into the library's error codes. errTranslation
 * takes a whole status, and its table steps across the edges of the number ranges that are treated
 * differently. The CT and SAPI decoders are tried on their own with the parts packed into such a
 * status, so their rows explain many results of the table. The tests keep no state of their own
 * and can run in any order.
 */
#include <gtest/gtest.h>

#include <climits>

#include "switchcalls/ErrTranslation.h"

// The edges matter: -9999 passes unchanged but -10000 gives -1000, and 65535 passes while 0x10000
// is translated. -44578 is -20000 - 0x6002, so explanation 0x60 = 96 gives -1501. -23595 is -20000
// - 0x0E0B: explanation 14 has just the general -1000, so reason 11 decides and gives -36.
TEST(ErrTranslation, Table) {
    struct {
        long status;
        int code;
    } cases[] = {
        {0, 0}, {-98, -98}, {502, 502}, {14, -67}, {-9999, -9999}, {65535, 65535}, {-10000, -1000},
        {-10003, -36}, {-10004, -17}, {-10021, -3}, {-10023, -4}, {-10024, -87}, {-10200, -56},
        {-10110, -10110}, {-10111, -10111}, {-10112, -10112}, {-10022, -1000}, {-10350, -224},
        {-19979, -218}, {-20000, -1000}, {-20001, -73}, {-20003, -1000}, {-20004, -1000},
        {-20002, -73}, {-20256, -14}, {-44578, -1501}, {-23595, -36}, {-20010, -1000},
        {-70441, -3}, {-73769, -114}, {-60501, -44}, {-60505, -44}, {-60506, -58}, {-60508, -44},
        {-60511, -58}, {-60602, -87}, {-60608, -43}, {-60712, -39}, {-60715, -67}, {-60727, -3609},
        {-70001, -3501}, {-70006, -3506}, {0x10005, -36}, {0x10000, -73}, {0x70006, 0},
        {0x50003, -234}, {0x30000, -1000}, {0xFF1001, -114}, {0xFF1002, -3}, {0xFF1003, -87},
        {0x90000, -56}, {0xC0001, -87}, {0x20009, -73}, {0xB0000, -36}, {0x70007, -7},
        {0x70060, -1501}, {0x700FF, -1000}, {LONG_MIN, -1000}, {LONG_MAX, -1000},
    };
    for (auto const& c : cases) EXPECT_EQ(c.code, errTranslation(c.status)) << "status " << c.status;
}

// A code that is already translated must survive a second pass: 14 becomes -67, and -67 has to
// stay -67.
TEST(ErrTranslation, TranslatingTwiceChangesNothing) {
    for (long s : {-10003L, -10200L, -20256L, -44578L, 0x10005L, -60712L, 14L, 0xFF1001L})
        EXPECT_EQ(errTranslation(s), errTranslation(errTranslation(s))) << s;
}

TEST(ErrTranslation, CtDecoders) {
    struct {
        long explanation;
        int code;
    } explains[] = {{0, -1000}, {1, -14}, {2, -21}, {13, -21}, {14, -1000}, {16, -21}, {23, -21},
                    {24, -1000}, {48, -21}, {51, -1000}, {52, -21}, {54, -21}, {96, -1501},
                    {97, -1503}, {98, -1502}, {99, -1504}, {100, -1505}, {101, -1506}, {145, -21},
                    {150, -21}, {165, -21}, {181, -21}, {192, -64}, {193, -3604}, {197, -3},
                    {198, -102}, {210, -114}, {219, -63}, {220, -63}, {226, -3}, {231, -36},
                    {232, -3001}, {237, -3006}, {238, -3}, {240, -14}, {241, -14}, {250, -59},
                    {251, -3201}, {255, -1000}};
    for (auto const& c : explains) EXPECT_EQ(c.code, decodeCtExplain(c.explanation)) << c.explanation;
    struct {
        long reason;
        int code;
    } reasons[] = {{1, -1000}, {2, -73}, {3, -56}, {4, -3}, {5, -86}, {6, -1000},
                   {7, -73}, {9, -56}, {11, -36}, {12, -1000}};
    for (auto const& c : reasons) EXPECT_EQ(c.code, decodeCtReason(c.reason)) << c.reason;
    EXPECT_EQ(0, decodeCtError(0));
    EXPECT_EQ(-1000, decodeCtError(-5));
    // Explanation 0 says nothing specific, so reason 5 in the low byte decides.
    EXPECT_EQ(-86, decodeCtError(-20000 - 5));
    // Bits above the explanation are ignored.
    EXPECT_EQ(-14, decodeCtError(-20000 - 0x10100));
}

TEST(ErrTranslation, SapiDecoders) {
    struct {
        long e;
        int code;
    } cases[] = {{1, -3}, {2, -3}, {3, -234}, {4, -56}, {5, -56}, {6, 0}, {7, -7}, {8, -21}, {9, -36},
                 {197, -3}};
    // Explanation 6 stands for success, which is why 0x70006 is 0 in the first table.
    for (auto const& c : cases) EXPECT_EQ(c.code, decodeSapiExplain(c.e)) << c.e;
    EXPECT_EQ(-1000, decodeSapiError(0x70000));
    EXPECT_EQ(-87, decodeSapiError(0xC0005));
}
