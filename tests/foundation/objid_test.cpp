/*
 * Pins the text form of object identifiers: four hex digits of type, then sixteen of WWN, in a
 * 48-byte field followed by a session id. The tests build an ObjID from its parts, from text or
 * from a raw OID_t record, and read it back through toString, getOIDType and copyToOID. ObjID
 * equality takes the session into account, while the OIDUtil compare and the set order look at the
 * text alone. The last test holds the hand-written hex of ObjID, WWNUtil and WWNAddress against
 * snprintf.
 */
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>

#include "foundation/ObjID.h"
#include "foundation/WWNAddress.h"
#include "foundation/WWNUtil.h"

namespace {

// Bytes such as 0x00, 0x02 and 0x0a need their leading zero, so a writer that drops padding cannot
// produce the expected 100002a53c800a1c.
const unsigned char kFabric[8] = {0x10, 0x00, 0x02, 0xa5, 0x3c, 0x80, 0x0a, 0x1c};

// Takes at most 48 characters of text. A shorter text is followed by NULs from the memset, but one
// that fills the field has no NUL, so string comparisons on oid suit only shorter texts.
OID_t record(char const *text, uint32_t session) {
    OID_t oid;
    std::memset(&oid, 0, sizeof oid);
    std::memcpy(oid.oid, text, strnlen(text, sizeof oid.oid));
    oid.sessionId = session;
    return oid;
}

TEST(OIDRecord, LayoutIs48CharactersThenSession) {
    // 48 bytes of text and a four-byte session id make 52. The check runs at compile time, so a
    // changed layout stops the build.
    static_assert(sizeof(OID_t) == 52, "OID_t has no padding");
    static_assert(offsetof(OID_t, sessionId) == 48, "session id follows the text");
}

TEST(ObjID, FromSessionTypeAndWWN) {
    ObjID id(5, 9, WWNAddress(kFabric));
    EXPECT_EQ("0009100002a53c800a1c", id.toString());
    EXPECT_EQ(9, id.getOIDType());
    EXPECT_EQ(5u, id.getSessionID());
    EXPECT_TRUE(id.getWWNAddress() == WWNAddress(kFabric));
    // Four type digits and sixteen WWN digits fill indexes 0 to 19; the rest of the field must
    // read as NUL, not as leftovers.
    for (unsigned i = 20; i < 48; ++i)
        EXPECT_EQ('\0', id[i]);
    EXPECT_EQ('0', id[0]);
    // Index 48 is one past the last text position and still reads as a terminator.
    EXPECT_EQ('\0', id[48]);

    // With its high bit set, the type must stay four digits wide and come back as 0xfffe, not as a
    // negative number.
    ObjID big(1, 0xfffe, WWNAddress(kFabric));
    EXPECT_EQ("fffe100002a53c800a1c", big.toString());
    EXPECT_EQ(0xfffe, big.getOIDType());
}

TEST(ObjID, TypeReplacingConstructorAndCreateOID) {
    OID_t owner = record("0009100002a53c800a1c", 42);
    // The first four characters change from 0009 to 0015; the WWN digits and session 42 come from
    // the owner.
    ObjID sub(0x15, &owner);
    EXPECT_EQ("0015100002a53c800a1c", sub.toString());
    EXPECT_EQ(42u, sub.getSessionID());

    // The old text is longer than the 20 characters written over it, so a missing terminator would
    // leave f digits showing at the end.
    OID_t target = record("ffffffffffffffffffffffffffffffffffff", 77);
    OIDUtil::createOID(&target, 0x15, &owner);
    EXPECT_STREQ("0015100002a53c800a1c", target.oid);
    EXPECT_EQ(77u, target.sessionId);  // left as it was

    // A text shorter than the type field is replaced whole: nothing of "ab" follows the four new
    // digits.
    OID_t shortText = record("ab", 1);
    ObjID typed(0x44, &shortText);
    EXPECT_EQ("0044", typed.toString());
}

TEST(ObjID, EqualityNeedsSameSessionAndText) {
    ObjID a(1, "0009100002a53c800a1c");
    ObjID b(2, "0009100002a53c800a1c");
    ObjID c(1, std::string("0009100002a53c800a1c"));
    ObjID d(1, "0009100002a53c800a1d");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a == c);
    EXPECT_FALSE(a == d);
    EXPECT_TRUE(a == a);
    EXPECT_TRUE(a.sameSession(d));
    EXPECT_FALSE(a.sameSession(b));

    OID_t ra, rb;
    a.copyToOID(&ra);
    b.copyToOID(&rb);
    // The same two identifiers that == tells apart by session compare as equal records here.
    EXPECT_EQ(0, OIDUtil::compareOID(ra, rb));

    // Bytes after the NUL of a caller's record are not part of the text.
    OID_t dirty = record("0009100002a53c800a1c", 1);
    // Offset 20 keeps its NUL, so the text still ends there and the Z bytes at 21 to 30 must not
    // affect equality.
    std::memset(dirty.oid + 21, 'Z', 10);
    EXPECT_TRUE(ObjID(&dirty) == a);

    // Takes the session from b and the text from the string.
    ObjID renamed(b, std::string("0001abc"));
    EXPECT_EQ(2u, renamed.getSessionID());
    EXPECT_EQ("0001abc", renamed.toString());
}

TEST(ObjID, RoundTripThroughRecord) {
    ObjID a(5, 9, WWNAddress(kFabric));
    OID_t r;
    // The filler makes any byte that copyToOID leaves unwritten show up in the 48-byte memcmp
    // below.
    std::memset(&r, 0x5a, sizeof r);
    a.copyToOID(&r);
    EXPECT_EQ(5u, r.sessionId);
    EXPECT_TRUE(ObjID(&r) == a);
    EXPECT_EQ(0, std::memcmp(r.oid, a.toCharArray(), 48));
}

TEST(ObjID, LongTextsKeep48Characters) {
    std::string sixty(60, 'c');
    // Cycling through the alphabet gives neighbouring positions different letters, so a text cut
    // or shifted by one would not match.
    for (size_t i = 0; i < sixty.size(); ++i)
        sixty[i] = static_cast<char>('a' + i % 26);
    ObjID id(3, sixty);
    EXPECT_EQ(sixty.substr(0, 48), id.toString());
    // The two texts differ only from character 48 on, which is cut off, so the identifiers are
    // equal.
    ObjID same(3, sixty.substr(0, 48) + "tail");
    EXPECT_TRUE(id == same);

    // A full 48-character record (no NUL) is read within the field.
    OID_t full;
    std::memcpy(full.oid, sixty.data(), 48);
    // The session id lies directly behind the text, so a read that ran past 48 characters would
    // pick up its bytes.
    full.sessionId = 9;
    ObjID fromFull(&full);
    EXPECT_EQ(sixty.substr(0, 48), fromFull.toString());
    OID_t copy = record("", 123);
    OIDUtil::copyOID(&copy, &full);
    EXPECT_EQ(0, std::memcmp(copy.oid, full.oid, 48));
    EXPECT_EQ(123u, copy.sessionId);
}

TEST(ObjID, TypeOfOddTexts) {
    // Up to four leading characters are read as hex, in either case, ending at the first that is
    // no digit: "0044abc" gives 0x44 and "12" gives 0x12. A leading blank is not skipped as
    // strtoul would do, so " 012" gives 0.
    struct Case {
        char const *text;
        unsigned short type;
    } cases[] = {
        {"0044abc", 0x44}, {"ABCD", 0xabcd}, {"12", 0x12}, {"x012", 0},
        {"", 0},           {" 012", 0},      {"00ffzz", 0xff},
    };
    for (auto const &c : cases)
        EXPECT_EQ(c.type, ObjID(0, c.text).getOIDType()) << c.text;
    // The casts pick the overload; a null text or record gives an empty identifier.
    EXPECT_EQ("", ObjID(0, static_cast<char const *>(nullptr)).toString());
    EXPECT_EQ("", ObjID(static_cast<OID_t const *>(nullptr)).toString());
}

TEST(OIDUtil, CopyAndCompare) {
    OID_t src = record("0009100002a53c800a1c", 5);
    OID_t dst = record("0009100002a53c800a1cTRAILINGJUNK", 8);
    OIDUtil::copyOID(&dst, &src);
    EXPECT_STREQ("0009100002a53c800a1c", dst.oid);
    EXPECT_EQ(8u, dst.sessionId);
    // The longer old text must be cleared to the end of the field, not just cut off by one NUL.
    for (int i = 20; i < 48; ++i)
        EXPECT_EQ('\0', dst.oid[i]);

    struct Case {
        char const *a, *b;
        int sign;
    } cases[] = {
        {"0009aa", "0009ab", -1},
        {"0009ab", "0009aa", 1},
        {"0009", "0009aa", -1},
        {"0009\xff", "0009a", 1},  // bytes compare as unsigned
        {"same", "same", 0},
    };
    for (auto const &c : cases) {
        int r = OIDUtil::compareOID(record(c.a, 1), record(c.b, 2));
        // Only the sign of the result is compared, reduced to -1, 0 or 1. The sessions differ in
        // each pair, so "same" also shows that they do not count.
        EXPECT_EQ(c.sign, (r > 0) - (r < 0)) << c.a << " vs " << c.b;
    }
}

TEST(OIDUtil, SetOrderIgnoresSession) {
    // The second insert differs from the first only in session and is refused as a duplicate,
    // which leaves two entries.
    std::set<OID_t, OID_CompareFunctor_NonConst> s;
    s.insert(record("0009100002a53c800a1c", 1));
    s.insert(record("0009100002a53c800a1c", 2));
    s.insert(record("0002100002a53c800a1c", 1));
    ASSERT_EQ(2u, s.size());
    EXPECT_STREQ("0002100002a53c800a1c", s.begin()->oid);
}

}  // namespace

// The identifier and key texts are written without printf; they must read as
// the printf formats they stand for, for every digit.
TEST(OIDUtil, TextsMatchTheirPrintfFormats) {
    // The last address holds all sixteen hex digits; the all-zero and all-0xff ones test padding
    // and high bits.
    const unsigned char wwns[][8] = {{0, 0, 0, 0, 0, 0, 0, 0},
                                     {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
                                     {0x10, 0x00, 0x02, 0xa5, 0x3c, 0x80, 0x0a, 0x1c},
                                     {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};
    for (unsigned short type : {0, 2, 9, 0x15, 0xabcd, 0xffff}) {
        for (auto const &bytes : wwns) {
            char expected[64];
            std::snprintf(expected, sizeof expected, "%04x%02x%02x%02x%02x%02x%02x%02x%02x", type, bytes[0],
                          bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
            WWNAddress wwn(bytes);
            EXPECT_EQ(expected, ObjID(3, type, wwn).toString());
            // WWNtoOID must end the text after 20 characters and reset session 9 to 0, unlike
            // createOID and copyOID, which keep the target's session.
            OID_t oid = record("stale text that is longer than twenty", 9);
            WWNUtil::WWNtoOID(wwn, &oid, type);
            EXPECT_STREQ(expected, oid.oid);
            EXPECT_EQ(0u, oid.sessionId);
            __wwn raw;
            std::memcpy(raw.bytes, bytes, 8);
            std::string key;
            WWNUtil::keyFromTypeWWN(type, raw, key);
            EXPECT_EQ(expected, key);
            // The same key string is passed to each call, so a function that appended instead of
            // replacing would fail here.
            WWNUtil::keyFromTypeWWNLong(type, raw, 0xfedcba98u, key);
            EXPECT_EQ(std::string(expected) + "fedcba98", key);
            // The text does not follow the argument order: both WWNs come before 0x0a0b, giving 4
            // + 16 + 16 + 4 + 4 = 44 characters.
            WWNUtil::keyFromTypeWWN2(type, raw, 0x0a0b, raw, type, key);
            char second[64];
            std::snprintf(second, sizeof second, "%02x%02x%02x%02x%02x%02x%02x%02x%04x%04x", bytes[0], bytes[1],
                          bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], 0x0a0b, type);
            EXPECT_EQ(std::string(expected) + second, key);
            char colons[32];
            std::snprintf(colons, sizeof colons, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", bytes[0], bytes[1],
                          bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7]);
            EXPECT_EQ(colons, wwn.toString());
        }
    }
}
