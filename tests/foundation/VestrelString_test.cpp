/*
 * Pins down the string class, the number and token helpers, the hash functions and the default
 * equality of collection members. Strings are judged through c_str() and their length, so null
 * input, embedded NULs and self-append show up as visible text. Hashes are compared with fixed
 * values or with the same recurrence computed in the test. The cases share no state and can run in
 * any order.
 */
#include "foundation/StringUtil.h"
#include "foundation/VestrelHashUtil.h"
#include "foundation/VestrelString.h"
#include "foundation/Vestrel_CollectionMember_Ifc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

TEST(VestrelString, NullAndEmptyAreEmptyNeverNull)
{
    // The cast gives the null a character pointer type, which settles the choice of constructor.
    VestrelString fromNull(static_cast<char const *>(nullptr));
    VestrelString copy(fromNull);
    VestrelString dflt;
    for (VestrelString const *s : {&fromNull, &copy, &dflt}) {
        EXPECT_EQ(0u, s->size());
        EXPECT_EQ(0u, s->length());
        ASSERT_NE(nullptr, s->c_str());
        EXPECT_STREQ("", s->c_str());
    }
}

TEST(VestrelString, StdStringStopsAtFirstNul)
{
    // The explicit length 5 keeps the NUL and the bytes after it in the std::string; from the bare
    // literal it would already end at "ab".
    std::string withNul("ab\0cd", 5);
    VestrelString s(withNul);
    EXPECT_STREQ("ab", s.c_str());
    EXPECT_EQ(2u, s.size());
}

TEST(VestrelString, PlusChangesLeftOperandOnly)
{
    VestrelString a("left"), b("right");
    // The operator works like +=: it appends in place and returns the left operand itself, so a is
    // modified even when the result is ignored.
    VestrelString &r = a + b;
    EXPECT_EQ(&a, &r);
    EXPECT_STREQ("leftright", a.c_str());
    EXPECT_STREQ("right", b.c_str());
}

TEST(VestrelString, AppendForms)
{
    VestrelString s("x");
    s.append(static_cast<char const *>(nullptr));
    EXPECT_STREQ("x", s.c_str());
    s.append("yz");
    s.append(VestrelString("!"));
    EXPECT_STREQ("xyz!", s.c_str());
    // Source and target are the same buffer here, so growing from 4 to 8 characters must not lose
    // the text still to be copied.
    s.append(s);   // appending a string to itself
    EXPECT_STREQ("xyz!xyz!", s.c_str());
    EXPECT_EQ(8u, s.length());
}

TEST(VestrelString, RemoveLastChar)
{
    VestrelString one("x"), none, two("ab");
    one.removeLastChar();
    none.removeLastChar();
    two.removeLastChar();
    EXPECT_STREQ("", one.c_str());
    EXPECT_STREQ("", none.c_str());
    EXPECT_STREQ("a", two.c_str());
}

TEST(VestrelString, AssignmentComparisonAndOrder)
{
    VestrelString a("abc"), b("zz");
    a = a;   // self-assignment changes nothing
    EXPECT_STREQ("abc", a.c_str());
    b = a;
    EXPECT_TRUE(a == b);
    // Appending to b must leave a alone, which shows the assignment copied the text; "abc" then
    // sorts before "abcd" as its prefix.
    b.append("d");
    EXPECT_FALSE(a == b);
    EXPECT_TRUE(a < b);
    // Bytes compare as unsigned: 0x80 sorts after 'a'.
    VestrelString high("\x80"), low("a");
    EXPECT_TRUE(low < high);
    EXPECT_FALSE(high < low);
}

TEST(StringUtil, Conversions)
{
    EXPECT_STREQ("-15", StringUtil::itos_vstl(-15).c_str());
    EXPECT_STREQ("0", StringUtil::itos_vstl(0).c_str());
    // The smallest int is written as a subtraction because 2147483648 does not fit an int literal.
    EXPECT_STREQ("-2147483648", StringUtil::itos_vstl(-2147483647 - 1).c_str());
    EXPECT_STREQ("false", StringUtil::btos_vstl(false).c_str());
    EXPECT_STREQ("true", StringUtil::btos_vstl(true).c_str());
}

TEST(StringUtil, Tokenizer)
{
    char text[] = "a,,b;c";
    char *state = nullptr;
    std::vector<std::string> tokens;
    // The text goes in on the first call and null afterwards, with the position kept in state. The
    // empty field between the two commas yields no token.
    for (char *t = StringUtil::strtok_vstl(text, ",;", &state); t != nullptr;
         t = StringUtil::strtok_vstl(nullptr, ",;", &state))
        tokens.push_back(t);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), tokens);
    char *fresh = nullptr;
    EXPECT_EQ(nullptr, StringUtil::strtok_vstl(nullptr, ",", &fresh));
}

TEST(VestrelHashUtil, Values)
{
    // Each step is h * 5 + c: 97, then 97 * 5 + 98 = 583, then 583 * 5 + 99 = 3014.
    EXPECT_EQ(3014u, VestrelHashUtil::hashChars("abc"));
    EXPECT_EQ(3014u, VestrelHashUtil::hashVestrelString(std::string("abc\0zz", 6)));
    EXPECT_EQ(0u, VestrelHashUtil::hashChars(""));
    char ff[] = "\xff";
    // As a signed char the byte 0xff is -1, which becomes 0xFFFFFFFF in 32 bits; the unsigned form
    // adds 255.
    EXPECT_EQ(0xFFFFFFFFu, VestrelHashUtil::hashNChars(ff, 1));
    EXPECT_EQ(255u, VestrelHashUtil::hashNUChars(reinterpret_cast<unsigned char *>(ff), 1));
    // Signed and unsigned forms agree below 0x80 and differ from it upwards.
    unsigned char lowBytes[] = {1, 2, 0x7f};
    EXPECT_EQ(VestrelHashUtil::hashNUChars(lowBytes, 3),
              VestrelHashUtil::hashNChars(reinterpret_cast<char *>(lowBytes), 3));
    // Unsigned gives (5 + 128) * 5 + 2 = 667, signed (5 - 128) * 5 + 2 = -613 before wrapping, so
    // the results differ.
    unsigned char highBytes[] = {1, 0x80, 2};
    EXPECT_NE(VestrelHashUtil::hashNUChars(highBytes, 3),
              VestrelHashUtil::hashNChars(reinterpret_cast<char *>(highBytes), 3));
    // Wraps modulo 2^32.
    std::string longText(40, 'z');
    uint32_t h = 0;
    for (char c : longText)
        h = h * 5u + static_cast<uint32_t>(c);
    EXPECT_EQ(h, VestrelHashUtil::hashChars(longText.c_str()));
}

namespace {
struct Member : Vestrel_CollectionMember_Ifc {
    explicit Member(int v) : value(v) {}
    bool equals(Vestrel_CollectionMember_Ifc const *o) const override
    {
        // The qualified name runs the base class's own body; an unqualified call would recurse
        // into this override.
        return Vestrel_CollectionMember_Ifc::equals(o);
    }
    uint32_t hashCode() const override { return Vestrel_CollectionMember_Ifc::hashCode(); }
    int value;
};
} // namespace

TEST(CollectionMember, DefaultsAreIdentity)
{
    // Both hold the value 1, so a comparison by content would wrongly call them equal.
    Member a(1), b(1);
    EXPECT_TRUE(a.equals(&a));
    EXPECT_FALSE(a.equals(&b));
    EXPECT_FALSE(a.equals(nullptr));
    EXPECT_EQ(a.hashCode(), a.hashCode());
    EXPECT_NE(a.hashCode(), b.hashCode());
}
