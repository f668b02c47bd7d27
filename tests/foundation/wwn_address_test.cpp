/*
 * Checks WWNAddress as a value: built from raw bytes or from an identifier text, printed,
 * compared, copied and used as a set key. Two helpers prepare the inputs, one padding a short byte
 * list with zeros and the other placing a text in an OID_t. Equality, order and printed text have
 * to agree, because ordered containers rely on them.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "foundation/WWNAddress.h"

namespace {

// Takes at most eight bytes; those not given stay 0, so wwn({0x80}) is 80 followed by seven zero
// bytes.
WWNAddress wwn(std::initializer_list<unsigned char> bytes) {
    unsigned char b[8] = {0};
    size_t i = 0;
    for (unsigned char v : bytes)
        b[i++] = v;
    return WWNAddress(b);
}

// The copy is bounded by the field, so a text that fills it has no NUL; a shorter one is followed
// by zeros.
OID_t oidOf(char const *text) {
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    std::memcpy(oid.oid, text, strnlen(text, sizeof oid.oid));
    oid.sessionId = 7;
    return oid;
}

TEST(WWNAddress, PrintsLowerCaseColonSeparated) {
    struct Case {
        WWNAddress value;
        char const *text;
    } cases[] = {
        {wwn({0x10, 0x00, 0x02, 0xa5, 0x3c, 0x80, 0x0a, 0x1c}), "10:00:02:a5:3c:80:0a:1c"},
        {wwn({0, 0, 0, 0, 0, 0, 0, 0}), "00:00:00:00:00:00:00:00"},
        {wwn({0xff, 0xfe, 0xab, 0xcd, 0xef, 0x01, 0x23, 0x45}), "ff:fe:ab:cd:ef:01:23:45"},
    };
    for (auto const &c : cases)
        EXPECT_EQ(c.text, c.value.toString());
}

// The two values differ only in the last byte, behind a zero second byte, so a comparison that
// stopped at zero like a string compare would call them equal.
TEST(WWNAddress, OrdersBytesAsUnsignedPastZeroBytes) {
    WWNAddress a = wwn({0x10, 0x00, 0x02, 0xa5, 0x3c, 0x80, 0x0a, 0x1c});
    WWNAddress b = wwn({0x10, 0x00, 0x02, 0xa5, 0x3c, 0x80, 0x0a, 0x1d});
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < b);
    EXPECT_FALSE(b < a);
    EXPECT_LT(a.compare(b), 0);
    EXPECT_GT(b.compare(a), 0);
    EXPECT_FALSE(a < a);
    EXPECT_EQ(0, a.compare(a));

    // A high byte is above a low one (unsigned), in agreement with the text order.
    WWNAddress high = wwn({0x80});
    // The first byte decides, so 0xff in second place does not matter. As signed chars 0x80 would
    // be negative and the order would flip.
    WWNAddress low = wwn({0x7f, 0xff});
    EXPECT_TRUE(low < high);
    EXPECT_LT(low.toString(), high.toString());
}

TEST(WWNAddress, NullWWNAndCopies) {
    WWNAddress zero = wwn({});
    EXPECT_TRUE(zero.isNullWWN());
    EXPECT_TRUE(WWNAddress(static_cast<unsigned char const *>(nullptr)).isNullWWN());
    WWNAddress last = wwn({0, 0, 0, 0, 0, 0, 0, 1});
    EXPECT_FALSE(last.isNullWWN());

    WWNAddress copy(last);
    EXPECT_TRUE(copy == last);
    copy = copy;  // self-assignment keeps the bytes
    EXPECT_TRUE(copy == last);
    copy = zero;
    EXPECT_TRUE(copy.isNullWWN());
    EXPECT_FALSE(last.isNullWWN());

    // The copy belongs to the caller and needs delete[].
    unsigned char *bytes = last.getDataArrayCopy();
    EXPECT_EQ(1, bytes[7]);
    delete[] bytes;
    // Filled with 9 so that a byte copyDataArray left unwritten would show.
    unsigned char out[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    last.copyDataArray(out);
    EXPECT_EQ(0, std::memcmp(out, "\0\0\0\0\0\0\0\1", 8));
    EXPECT_EQ(1, last[7]);
    EXPECT_EQ(0, last[8]);  // out of range reads nothing
}

// The first four characters are the type and the next sixteen digits give the eight bytes: after
// 0009, the digits 10 00 02 a5 become 10:00:02:a5.
TEST(WWNAddress, ReadsTheWWNOfAnIdentifierText) {
    struct Case {
        char const *oid;
        char const *wwn;
    } cases[] = {
        {"0009100002a53c800a1c", "10:00:02:a5:3c:80:0a:1c"},
        {"0009100002A53C800A1C", "10:00:02:a5:3c:80:0a:1c"},    // upper-case digits read too
        {"000910000200000000000000000000000001", "10:00:02:00:00:00:00:00"},  // only 16 digits
        {"00091000", "10:00:00:00:00:00:00:00"},                // short text: rest is 0
        {"0009100x02a53c800a1c", "10:00:00:00:00:00:00:00"},    // stops at a non-digit
        {"9", "00:00:00:00:00:00:00:00"},                       // short type: no WWN
        {"", "00:00:00:00:00:00:00:00"},
        {"zz09100002a53c800a1c", "00:00:00:00:00:00:00:00"},
    };
    for (auto const &c : cases) {
        OID_t oid = oidOf(c.oid);
        EXPECT_EQ(c.wwn, WWNAddress(&oid).toString()) << c.oid;
    }
}

TEST(WWNAddress, FullTextFieldWithoutNulIsReadWithinItsSize) {
    // With no NUL to stop at, the reader has to stop by count: past four type characters, sixteen
    // a's make eight 0xaa bytes.
    OID_t oid;
    std::memset(oid.oid, 'a', sizeof oid.oid);  // 48 characters, no NUL
    oid.sessionId = 0xffffffff;                 // the bytes after the field
    EXPECT_EQ("aa:aa:aa:aa:aa:aa:aa:aa", WWNAddress(&oid).toString());
}

TEST(WWNAddress, KeysAnOrderedSet) {
    std::set<WWNAddress> s;
    s.insert(wwn({0x20, 1}));
    s.insert(wwn({0x10, 2}));
    // A duplicate of the first key, so the size stays 2; the key starting with 0x10 still sorts
    // first although it was inserted second.
    s.insert(wwn({0x20, 1}));
    ASSERT_EQ(2u, s.size());
    EXPECT_EQ("10:02:00:00:00:00:00:00", s.begin()->toString());
}

}  // namespace
