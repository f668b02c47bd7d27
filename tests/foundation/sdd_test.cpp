#include "foundation/sdd.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "foundation/SanElement.h"

namespace {

std::vector<std::string> walkSet(sdd &c, std::string const &key)
{
    std::vector<std::string> seen;
    std::string v;
    while (c.setNext(key, v))
        seen.push_back(v);
    return seen;
}

std::vector<std::string> walkVecByCursor(sdd &c, std::string const &key)
{
    std::vector<std::string> seen;
    sdd::VecIterator cursor;
    if (!c.getIteratorStart(key, &cursor))
        return seen;
    std::string v;
    while (c.vecNext(key, v, &cursor))
        seen.push_back(v);
    return seen;
}

} // namespace

TEST(Sdd, TextIsCleanedWhenStored)
{
    struct Case { std::string in; std::string stored; };
    Case const cases[] = {
        {" \t  lead and\x01 mid  blanks\t", "lead and mid  blanks"},
        {" \t \t ", ""},
        {"a\x7f" "b\x80\xff" "c", "a\x7f" "bc"},
        {"tab\tinside", "tab inside"},
        {std::string("cut\0after", 9), "cut"},
        {"\x1b[0m ok \r\n", "[0m ok"},
    };
    for (Case const &c : cases) {
        sdd box;
        box.add("k", c.in);
        std::string out = "untouched";
        ASSERT_TRUE(box.exists("k"));
        ASSERT_TRUE(box.get("k", out));
        EXPECT_EQ(out, c.stored) << c.in;
        EXPECT_EQ(box.record("k")->type, static_cast<uint32_t>(SDD_TYPE_STRING));
    }
}

TEST(Sdd, SetMembersAndVectorElementsAreNotCleaned)
{
    sdd box;
    box.addSet("setX", " a\t");
    box.addVec("vecX", " b\t");
    EXPECT_TRUE(box.setExists("setX", " a\t"));
    EXPECT_TRUE(box.vecExists("vecX", " b\t"));
}

TEST(Sdd, EachStoreKeepsItsTypeCodeAndWidth)
{
    sdd box;
    __wwn w = {{0x10, 0, 0, 0x60, 0x69, 0x12, 0x34, 0x56}};
    int target = 0;
    box.add("ws", w);
    box.add("us", static_cast<unsigned short>(0xfffe));
    box.add("ss", static_cast<short>(-2));
    box.add("ul", static_cast<uint32_t>(0xdeadbeef));
    box.add("ull", 0x1122334455667788ull);
    box.add("p", static_cast<void *>(&target));
    box.add("d", 2.5);
    box.add("lit", "literal text");

    struct { char const *key; uint32_t type; } const types[] = {
        {"ws", 2003}, {"us", 2004}, {"ss", 2005}, {"ul", 2006}, {"ull", 2009}, {"p", 2010}, {"d", 2012},
        {"lit", 2002},
    };
    for (auto const &t : types)
        EXPECT_EQ(box.record(t.key)->type, t.type) << t.key;

    unsigned short us = 0; short ss = 0; uint32_t ul = 0; unsigned long l = 0;
    unsigned long long ull = 0; void *p = nullptr; double d = 0; std::string s;
    EXPECT_TRUE(box.get("us", &us)); EXPECT_EQ(us, 0xfffe);
    EXPECT_TRUE(box.get("ss", &ss)); EXPECT_EQ(ss, -2);
    EXPECT_TRUE(box.get("ul", &ul)); EXPECT_EQ(ul, 0xdeadbeefu);
    EXPECT_TRUE(box.get("ul", &l)); EXPECT_EQ(l, 0xdeadbeefUL);
    EXPECT_TRUE(box.get("ull", &ull)); EXPECT_EQ(ull, 0x1122334455667788ull);
    EXPECT_TRUE(box.get("p", &p)); EXPECT_EQ(p, &target);
    EXPECT_TRUE(box.get("d", &d)); EXPECT_EQ(d, 2.5);
    EXPECT_TRUE(box.get("lit", s)); EXPECT_EQ(s, "literal text");
    EXPECT_EQ(0, std::memcmp(box.get("ws"), w.bytes, 8));

    // unsigned long is stored as the 32-bit code
    box.add("ul2", 0x1234567890UL);
    EXPECT_EQ(box.record("ul2")->type, 2006u);
    EXPECT_TRUE(box.get("ul2", &ul));
    EXPECT_EQ(ul, 0x34567890u);
}

TEST(Sdd, AbsentKeysLeaveOutputsUntouched)
{
    sdd box;
    unsigned short us = 7; std::string s = "keep"; char buf[256]; int n = 9;
    EXPECT_FALSE(box.exists("none"));
    EXPECT_EQ(box.get("none"), nullptr);
    EXPECT_FALSE(box.get("none", &us));
    EXPECT_FALSE(box.get("none", s));
    EXPECT_FALSE(box.get("none", buf, &n));
    EXPECT_EQ(us, 7);
    EXPECT_EQ(s, "keep");
    EXPECT_EQ(n, 9);
    box.add("k", static_cast<unsigned short>(1));
    EXPECT_FALSE(box.get("k", static_cast<unsigned short *>(nullptr)));
    EXPECT_FALSE(box.get("k", static_cast<char *>(nullptr), &n));
}

TEST(Sdd, LaterStoreOverwritesOnlyItsOwnPart)
{
    sdd box;
    box.add("k", static_cast<unsigned short>(5));
    box.add("k", std::string("  now text "));
    EXPECT_EQ(box.record("k")->type, 2002u);
    std::string s;
    unsigned short us = 0;
    EXPECT_TRUE(box.get("k", s));
    EXPECT_EQ(s, "now text");
    EXPECT_TRUE(box.get("k", &us));
    EXPECT_EQ(us, 5);
}

TEST(Sdd, ByteArraysKeepAtMost256Bytes)
{
    struct Case { int count; int stored; };
    Case const cases[] = {{300, 256}, {256, 256}, {3, 3}, {0, 0}, {-4, 0}};
    std::string source(300, '\0');
    for (int i = 0; i < 300; ++i)
        source[i] = static_cast<char>(i);
    for (Case const &c : cases) {
        sdd box;
        box.add("b", source.data(), c.count);
        char buf[256] = {};
        int n = -1;
        ASSERT_TRUE(box.get("b", buf, &n));
        EXPECT_EQ(n, c.stored) << c.count;
        EXPECT_EQ(0, std::memcmp(buf, source.data(), static_cast<size_t>(c.stored)));
    }
    sdd box;
    box.add("b", static_cast<char const *>(nullptr), 10);
    char buf[256];
    int n = -1;
    ASSERT_TRUE(box.get("b", buf, &n));
    EXPECT_EQ(n, 0);
}

TEST(Sdd, SetsWalkInByteOrder)
{
    sdd box;
    for (char const *m : {"b", "a", "B", "\xc3\xa9", "ab", "a"})
        box.addSet("setM", m);
    EXPECT_EQ(box.setSize("setM"), 5);
    EXPECT_EQ(walkSet(box, "setM"), (std::vector<std::string>{"B", "a", "ab", "b", "\xc3\xa9"}));

    std::string v = "aa";   // not a member: the walk continues after it
    EXPECT_TRUE(box.setNext("setM", v));
    EXPECT_EQ(v, "ab");
    v = "\xc3\xa9";
    EXPECT_FALSE(box.setNext("setM", v));
    EXPECT_EQ(v, "\xc3\xa9");
    v = "";
    EXPECT_FALSE(box.setNext("setNone", v));

    int index = -1;
    EXPECT_TRUE(box.getIndex("setM", "ab", &index));
    EXPECT_EQ(index, 2);
    index = -1;
    EXPECT_FALSE(box.getIndex("setM", "zz", &index));
    EXPECT_EQ(index, -1);
    EXPECT_FALSE(box.getIndex("setM", "ab", nullptr));

    std::list<std::string> all = {"front"};
    EXPECT_TRUE(box.setGetAll("setM", all));
    EXPECT_EQ(all, (std::list<std::string>{"front", "B", "a", "ab", "b", "\xc3\xa9"}));
    EXPECT_FALSE(box.setGetAll("setNone", all));

    box.deleteSet("setM", "a");
    box.deleteSet("setM", "absent");
    EXPECT_FALSE(box.setExists("setM", "a"));
    EXPECT_EQ(box.setSize("setM"), 4);

    box.clearSet("setM");
    EXPECT_TRUE(box.setExists("setM"));
    EXPECT_EQ(box.setSize("setM"), 0);
    box.addSet("setM", "x");
    box.eraseSet("setM");
    EXPECT_TRUE(box.setExists("setM"));
    EXPECT_EQ(box.setSize("setM"), 0);
    EXPECT_EQ(box.setSize("setNeverUsed"), 0);
}

TEST(Sdd, SetsAndVectorsOfOtherContainers)
{
    sdd box, withOid, withoutOid;
    withOid.add("OID", std::string("00020123456789abcdef"));
    box.addSet("setPorts", &withoutOid);
    EXPECT_FALSE(box.setExists("setPorts"));
    box.addVec("vecPorts", &withoutOid);
    EXPECT_FALSE(box.vecExists("vecPorts"));

    box.addSet("setPorts", &withOid);
    box.addVec("vecPorts", &withOid);
    EXPECT_TRUE(box.setExists("setPorts", &withOid));
    EXPECT_TRUE(box.setExists("setPorts", "00020123456789abcdef"));
    EXPECT_TRUE(box.vecExists("vecPorts", &withOid));
    EXPECT_FALSE(box.setExists("setPorts", &withoutOid));
    box.deleteSet("setPorts", &withOid);
    box.deleteVec("vecPorts", &withOid);
    EXPECT_EQ(box.setSize("setPorts"), 0);
    EXPECT_FALSE(box.vecExists("vecPorts", &withOid));
    EXPECT_TRUE(box.vecExists("vecPorts"));
}

TEST(Sdd, VectorsKeepOrderAndDuplicates)
{
    sdd box;
    for (char const *e : {"x", "y", "x"})
        box.addVec("vecE", e);
    box.deleteVec("vecE", "x");
    EXPECT_EQ(walkVecByCursor(box, "vecE"), (std::vector<std::string>{"y", "x"}));
    box.deleteVec("vecE", "");
    EXPECT_EQ(walkVecByCursor(box, "vecE"), (std::vector<std::string>{"y", "x"}));
    EXPECT_FALSE(box.vecExists("vecE", ""));
    box.clearVec("vecE");
    EXPECT_TRUE(box.vecExists("vecE"));
    EXPECT_TRUE(walkVecByCursor(box, "vecE").empty());
}

TEST(Sdd, VecNextByValueContinuesAfterFirstOccurrence)
{
    sdd box;
    for (char const *e : {"a", "b", "a", "c"})
        box.addVec("vecE", e);
    struct Case { std::string from; bool ok; std::string to; };
    Case const cases[] = {
        {"", true, "a"}, {"a", true, "b"}, {"b", true, "a"}, {"c", false, "c"}, {"zz", false, "zz"},
    };
    for (Case const &c : cases) {
        std::string v = c.from;
        EXPECT_EQ(box.vecNext("vecE", v), c.ok) << c.from;
        EXPECT_EQ(v, c.to) << c.from;
    }
    std::string v;
    EXPECT_FALSE(box.vecNext("vecNone", v));
    box.addVec("vecEmpty", "z");
    box.clearVec("vecEmpty");
    EXPECT_FALSE(box.vecNext("vecEmpty", v));
}

TEST(Sdd, VecNextByCursor)
{
    sdd box;
    sdd::VecIterator cursor = 99;
    EXPECT_FALSE(box.getIteratorStart("vecE", &cursor));
    EXPECT_EQ(cursor, 99u);

    box.addVec("vecE", "a");
    box.clearVec("vecE");
    ASSERT_TRUE(box.getIteratorStart("vecE", &cursor));
    std::string v;
    EXPECT_FALSE(box.vecNext("vecE", v, &cursor));
    EXPECT_FALSE(box.getIteratorStart("vecE", nullptr));

    for (char const *e : {"a", "b", "c"})
        box.addVec("vecE", e);
    ASSERT_TRUE(box.getIteratorStart("vecE", &cursor));
    v.clear();
    ASSERT_TRUE(box.vecNext("vecE", v, &cursor));
    ASSERT_TRUE(box.vecNext("vecE", v, &cursor));
    EXPECT_EQ(v, "b");
    v.clear();   // an empty value starts again at the first element
    ASSERT_TRUE(box.vecNext("vecE", v, &cursor));
    EXPECT_EQ(v, "a");
    EXPECT_FALSE(box.vecNext("vecE", v, nullptr));

    // A cursor left beyond a vector that shrank answers false, never reads past it.
    sdd::VecIterator stale = 3;
    box.clearVec("vecE");
    v = "x";
    EXPECT_FALSE(box.vecNext("vecE", v, &stale));
}

TEST(Sdd, IsValidOID)
{
    struct Case { char const *oid; bool valid; };
    Case const cases[] = {
        {nullptr, false},
        {"0002100000606912345", false},                      // 19 characters
        {"00020000000000000000", false},                     // WWN digits all zero
        {"00020000000000000000ffff", false},
        {"00021000006069123456", true},
        {"0002000000000000000100000001", true},
    };
    for (Case const &c : cases) {
        sdd box;
        if (c.oid != nullptr)
            box.add("OID", std::string(c.oid));
        EXPECT_EQ(box.isValidOID(), c.valid) << (c.oid ? c.oid : "(none)");
    }
}

namespace {

// A version object that, while it is destroyed with its container, checks
// what the container still answers.
struct ProbeElement : SanElement {
    sdd *box;
    bool *destroyed;
    bool sawInDestruction = false;
    ProbeElement(sdd *b, bool *d) : box(b), destroyed(d) {}
    ~ProbeElement() override
    {
        sawInDestruction = box->inDestruction();
        box->add("late", std::string("text"));
        box->addSet("setLate", "m");
        box->addVec("vecLate", "m");
        EXPECT_TRUE(sawInDestruction);
        EXPECT_FALSE(box->exists("late"));
        EXPECT_FALSE(box->setExists("setLate"));
        EXPECT_FALSE(box->vecExists("vecLate"));
        *destroyed = true;
    }
};

struct CountedElement : SanElement {
    int *count;
    explicit CountedElement(int *c) : count(c) {}
    ~CountedElement() override { ++*count; }
};

} // namespace

TEST(Sdd, DestructionReleasesVersionObjectLastAndRefusesStores)
{
    bool destroyed = false;
    sdd *box = new sdd();
    box->add("OID", std::string("00021000006069123456"));
    box->addSet("setPorts", "p");
    EXPECT_FALSE(box->inDestruction());
    box->setVerObj(new ProbeElement(box, &destroyed));
    delete box;
    EXPECT_TRUE(destroyed);
}

TEST(Sdd, SetVerObjDoesNotReleaseTheOneItReplaces)
{
    int released = 0;
    CountedElement first(&released);
    {
        sdd box;
        EXPECT_EQ(box.getVerObj(), nullptr);
        box.setVerObj(&first);
        EXPECT_EQ(box.getVerObj(), &first);
        box.setVerObj(new CountedElement(&released));
        EXPECT_EQ(released, 0);
    }
    EXPECT_EQ(released, 1);   // only the one the container held at its end
}

// A record stays where it was put: a pointer to a value read before stays
// good while many other attributes are added, and a later store under the
// same key writes the same place.
TEST(Sdd, ValuesStayInPlaceWhileOthersAreAdded)
{
    sdd c;
    c.add("WWN", __wwn{{1, 2, 3, 4, 5, 6, 7, 8}});
    c.add("Count", static_cast<uint32_t>(7));
    auto const *wwn = static_cast<unsigned char const *>(c.get("WWN"));
    ASSERT_NE(nullptr, wwn);
    for (int i = 0; i < 40; ++i)
        c.add("Key" + std::to_string(i), static_cast<uint32_t>(i));
    void *late = c.get("Key30");
    EXPECT_EQ(0, std::memcmp(wwn, "\1\2\3\4\5\6\7\10", 8));
    EXPECT_EQ(wwn, c.get("WWN"));
    c.add("WWN", __wwn{{9, 9, 9, 9, 9, 9, 9, 9}});
    EXPECT_EQ(wwn, c.get("WWN"));
    EXPECT_EQ(9, wwn[0]);
    c.add("Key30", static_cast<uint32_t>(300));
    EXPECT_EQ(late, c.get("Key30"));
    uint32_t v = 0;
    EXPECT_TRUE(c.get("Key30", &v));
    EXPECT_EQ(300u, v);
    EXPECT_TRUE(c.get("Count", &v));
    EXPECT_EQ(7u, v);
    EXPECT_FALSE(c.exists("Key40"));
}

// A set of one member, growing to more and shrinking again, answers every
// walk and lookup as a set of many does.
TEST(Sdd, OneMemberSetsGrowAndShrink)
{
    sdd box;
    box.addSet("setParent", "m");
    box.addSet("setParent", "m");
    EXPECT_EQ(box.setSize("setParent"), 1);
    EXPECT_EQ(walkSet(box, "setParent"), (std::vector<std::string>{"m"}));
    std::string v = "m";
    EXPECT_FALSE(box.setNext("setParent", v));
    int index = -1;
    EXPECT_TRUE(box.getIndex("setParent", "m", &index));
    EXPECT_EQ(index, 0);
    EXPECT_FALSE(box.getIndex("setParent", "n", &index));
    box.deleteSet("setParent", "x");
    EXPECT_TRUE(box.setExists("setParent", "m"));

    box.addSet("setParent", "c");   // a second, before the first
    box.addSet("setParent", "z");
    EXPECT_EQ(walkSet(box, "setParent"), (std::vector<std::string>{"c", "m", "z"}));
    EXPECT_TRUE(box.getIndex("setParent", "z", &index));
    EXPECT_EQ(index, 2);
    box.deleteSet("setParent", "c");
    box.deleteSet("setParent", "z");
    EXPECT_EQ(walkSet(box, "setParent"), (std::vector<std::string>{"m"}));
    box.deleteSet("setParent", "m");
    EXPECT_TRUE(box.setExists("setParent"));
    EXPECT_EQ(box.setSize("setParent"), 0);
    EXPECT_FALSE(box.setExists("setParent", "m"));
    box.addSet("setParent", "q");
    std::vector<std::string> all;
    EXPECT_TRUE(box.setGetAll("setParent", all));
    EXPECT_EQ(all, (std::vector<std::string>{"q"}));
    v = "";
    EXPECT_TRUE(box.setNext("setParent", v));
    EXPECT_EQ(v, "q");
}

// Sets of every size, filled out of order and thinned again, walk and look
// up as an ordered set of texts does.
TEST(Sdd, SetsOfEverySizeKeepByteOrder)
{
    for (int count : {2, 3, 64, 256, 257, 700}) {
        sdd box;
        std::set<std::string> expected;
        for (int i = 0; i < count; ++i) {
            std::string member = "0001" + std::to_string((i * 7919) % 1009) + (i % 3 == 0 ? "\xff" : "a");
            box.addSet("setPort", member);
            box.addSet("setPort", member);
            expected.insert(member);
        }
        for (int i = 0; i < count; i += 5) {
            std::string member = "0001" + std::to_string((i * 7919) % 1009) + (i % 3 == 0 ? "\xff" : "a");
            box.deleteSet("setPort", member);
            expected.erase(member);
        }
        std::vector<std::string> ordered(expected.begin(), expected.end());
        EXPECT_EQ(walkSet(box, "setPort"), ordered) << count;
        EXPECT_EQ(box.setSize("setPort"), static_cast<int>(ordered.size())) << count;
        for (std::size_t at = 0; at < ordered.size(); at += 13) {
            int index = -1;
            EXPECT_TRUE(box.getIndex("setPort", ordered[at], &index));
            EXPECT_EQ(static_cast<int>(at), index);
            EXPECT_TRUE(box.setExists("setPort", ordered[at]));
        }
        EXPECT_FALSE(box.setExists("setPort", "0001x"));
        std::vector<std::string> all;
        EXPECT_TRUE(box.setGetAll("setPort", all));
        EXPECT_EQ(all, ordered);
    }
}

// Members short enough to live in the set and longer ones (held apart) mix
// in one set of each form, keep byte order, survive the set's growth and its
// move into the tree, and read back whole, a zero byte included.
TEST(Sdd, SetMembersOfEveryLength)
{
    for (int count : {1, 2, 40, 300}) {
        sdd box;
        std::set<std::string> expected;
        for (int i = 0; i < count; ++i) {
            std::string member = std::string(static_cast<std::size_t>(i % 61), 'a' + (i % 5));
            if (i % 7 == 3)
                member += std::string(1, '\0') + "z";
            member += std::to_string(i);
            box.addSet("setPort", member);
            expected.insert(member);
        }
        box.addSet("setPort", std::string(33, 'b'));   // twice, as long as any held apart
        box.addSet("setPort", std::string(33, 'b'));
        expected.insert(std::string(33, 'b'));
        std::vector<std::string> ordered(expected.begin(), expected.end());
        EXPECT_EQ(walkSet(box, "setPort"), ordered) << count;
        std::vector<std::string> all;
        EXPECT_TRUE(box.setGetAll("setPort", all));
        EXPECT_EQ(all, ordered) << count;
        for (std::size_t at = 0; at < ordered.size(); ++at) {
            int index = -1;
            EXPECT_TRUE(box.getIndex("setPort", ordered[at], &index)) << count << " " << at;
            EXPECT_EQ(static_cast<int>(at), index);
        }
        for (std::string const &member : ordered)
            box.deleteSet("setPort", member);
        EXPECT_EQ(box.setSize("setPort"), 0) << count;
    }
}

// A container's set of another names it by the other's identifier as it is
// stored, long or short.
TEST(Sdd, SetOfOtherContainersKeepsLongIdentifiers)
{
    sdd parent, shortChild, longChild, none;
    shortChild.add("OID", "00010000000000000001");
    longChild.add("OID", "0040000000000000000100000000000000020001");
    parent.addSet("setPort", &longChild);
    parent.addSet("setPort", &shortChild);
    parent.addSet("setPort", &none);      // no identifier: nothing added
    parent.addSet("setPort", static_cast<sdd *>(nullptr));
    EXPECT_EQ(walkSet(parent, "setPort"),
              (std::vector<std::string>{"00010000000000000001", "0040000000000000000100000000000000020001"}));
    EXPECT_TRUE(parent.setExists("setPort", &longChild));
    parent.deleteSet("setPort", &longChild);
    EXPECT_EQ(walkSet(parent, "setPort"), (std::vector<std::string>{"00010000000000000001"}));
}

// Names of every length: those too long for the container's own slots are
// kept in its maps, and every store, lookup and walk finds them as it finds
// short ones, whichever came first.
TEST(Sdd, NamesOfEveryLengthAreFoundAlike)
{
    sdd c;
    std::string const n23(23, 'a'), n24(24, 'b'), n40(40, 'c');
    c.add(n24, static_cast<uint32_t>(24));  // the first store, too long for a slot
    c.add(n23, static_cast<uint32_t>(23));
    c.add(n40, std::string("forty"));
    c.add("x", static_cast<uint32_t>(1));
    uint32_t v = 0;
    EXPECT_TRUE(c.get(n24, &v));
    EXPECT_EQ(24u, v);
    EXPECT_TRUE(c.get(n23, &v));
    EXPECT_EQ(23u, v);
    std::string text;
    EXPECT_TRUE(c.get(n40, text));
    EXPECT_EQ("forty", text);
    EXPECT_FALSE(c.exists(std::string(25, 'b')));
    EXPECT_FALSE(c.exists(std::string(22, 'a')));
    c.add(n24, static_cast<uint32_t>(240));
    EXPECT_TRUE(c.get(n24, &v));
    EXPECT_EQ(240u, v);

    c.addSet(n40, "m2");  // the first set, too long for the container's own
    c.addSet(n40, "m1");
    c.addSet("setS", "s");
    EXPECT_EQ(2, c.setSize(n40));
    EXPECT_TRUE(c.setExists("setS", "s"));
    std::vector<std::string> members;
    EXPECT_TRUE(c.setGetAll(n40, members));
    EXPECT_EQ((std::vector<std::string>{"m1", "m2"}), members);
    c.addVec(n40, "e");
    EXPECT_TRUE(c.vecExists(n40, "e"));
}

// The test that lets a clean text be stored as it is reads several bytes at
// once: a byte to drop or change anywhere in a text of any length, the last
// bytes of a length that is no multiple of eight included, is still cleaned.
TEST(Sdd, TextOfEveryLengthIsCleanedWhereverTheByteIs)
{
    char const bytes[] = {'\x01', '\x1f', '\t', '\x7f', '\x80', '\xff', ' ', '~'};
    for (std::size_t length = 1; length <= 40; ++length)
        for (std::size_t at = 0; at < length; ++at)
            for (char b : bytes) {
                std::string text(length, 'a');
                text[at] = b;
                sdd box;
                box.add("k", text);
                std::string out;
                ASSERT_TRUE(box.get("k", out));
                ASSERT_EQ(sdd::cleanAttrValue(text.c_str()), out) << length << " " << at << " " << int(b);
            }
}

// The first records of a new object, stored at once, are those its three
// stores would make: the same types, values and dump; a text to clean is
// cleaned, and a container that holds attributes already gets the stores.
TEST(Sdd, IdentityRecordsAreThoseOfTheirStores)
{
    __wwn wwn;
    for (int i = 0; i < 8; ++i)
        wwn.bytes[i] = static_cast<unsigned char>(0x10 + i);
    unsigned short type = 23;
    struct Case { std::string oid; bool withWWN; bool withType; bool filledBefore; };
    Case const cases[] = {
        {"00171011121314151617", true, true, false},
        {"00171011121314151617", false, true, false},
        {"00171011121314151617", true, false, false},
        {"00171011121314151617", false, false, false},
        {"0040000000000000000100000000000000020001", false, true, false},  // longer than a text keeps in itself
        {" name\twith\x01 bytes ", false, true, false},
        {"", true, true, false},
        {"00171011121314151617", true, true, true},
    };
    for (Case const &c : cases) {
        sdd fast, stores;
        if (c.filledBefore) {
            fast.add("Before", static_cast<uint32_t>(7));
            stores.add("Before", static_cast<uint32_t>(7));
        }
        fast.addIdentity(c.oid, c.withWWN ? &wwn : nullptr, c.withType ? &type : nullptr);
        stores.add("OID", c.oid);
        if (c.withWWN)
            stores.add("WWN", wwn);
        if (c.withType)
            stores.add("ObjType", type);
        std::string a, b;
        fast.emit_xml(a, false);
        stores.emit_xml(b, false);
        EXPECT_EQ(b, a) << c.oid;
        for (char const *key : {"OID", "WWN", "ObjType", "Before"}) {
            ASSERT_EQ(stores.exists(key), fast.exists(key)) << key;
            if (!stores.exists(key))
                continue;
            EXPECT_EQ(stores.record(key)->type, fast.record(key)->type) << key;
            EXPECT_EQ(0, std::memcmp(stores.record(key)->value(), fast.record(key)->value(), __atval::INLINE_AREA))
                << key;
            EXPECT_EQ(stores.record(key)->text.view(), fast.record(key)->text.view()) << key;
        }
        fast.add("OID", std::string("00170000000000000001"));  // a later store finds the record
        std::string oid;
        EXPECT_TRUE(fast.get("OID", oid));
        EXPECT_EQ("00170000000000000001", oid);
    }
}

// Many containers added to a set at once are the set of adding each in turn:
// across the sizes where the set changes its form, into a set that holds
// members already, with null and unnamed containers skipped; a call that adds
// nothing makes no set.
TEST(Sdd, SetOfManyContainersAtOnce)
{
    auto named = [](int i) {
        char text[32];
        std::snprintf(text, sizeof text, "0001%016x", i * 7919 % 1000);
        return std::string(text);
    };
    for (int count : {1, 2, 3, 255, 256, 257, 300}) {
        for (int before : {0, 1, 5, 300}) {
            std::vector<std::unique_ptr<sdd>> children;
            std::vector<sdd *> list;
            for (int i = 0; i < count; ++i) {
                children.emplace_back(new sdd());
                if (i % 17 != 5)
                    children.back()->add("OID", named(i));
                list.push_back(i % 23 == 11 ? nullptr : children.back().get());
            }
            sdd bulk, single;
            for (int i = 0; i < before; ++i) {
                bulk.addSet("setPort", named(1000 + i));
                single.addSet("setPort", named(1000 + i));
            }
            bulk.addSet("setPort", list.data(), list.size());
            for (sdd *child : list)
                single.addSet("setPort", child);
            EXPECT_EQ(walkSet(single, "setPort"), walkSet(bulk, "setPort")) << count << " " << before;
            EXPECT_EQ(single.setSize("setPort"), bulk.setSize("setPort"));
        }
    }
    sdd none, unnamed;
    sdd *nothing[] = {nullptr, &unnamed};
    none.addSet("setPort", nothing, 2);
    none.addSet("setOther", nothing, 0);
    EXPECT_FALSE(none.setExists("setPort"));
    EXPECT_FALSE(none.setExists("setOther"));
}

// A text stored again from a view of itself keeps its bytes, short or long.
TEST(Sdd, TextStoredFromItself)
{
    for (std::string const& text : {std::string("00171011121314151617"), std::string(50, 'x') + "tail"}) {
        sdd box;
        box.add("k", text);
        std::string_view own = box.record("k")->text.view();
        box.add("k", own.substr(2));
        std::string out;
        ASSERT_TRUE(box.get("k", out));
        EXPECT_EQ(text.substr(2), out);
    }
}

// A text kept in itself or on the heap, on either side of the size where the
// one turns into the other: copied, moved, replaced (from a view of itself as
// well) and assigned, it keeps its bytes.
TEST(Sdd, TextsOnBothSidesOfTheInlineSize)
{
    std::size_t const lengths[] = {0, 1, SddText::INLINE - 1, SddText::INLINE, SddText::INLINE + 1, 64};
    auto textOf = [](std::size_t n, char c) {
        std::string t(n, c);
        for (std::size_t i = 0; i < n; ++i)
            t[i] = static_cast<char>(c + i % 7);
        return t;
    };
    for (std::size_t a : lengths)
        for (std::size_t b : lengths) {
            std::string const first = textOf(a, 'a'), second = textOf(b, 'p');
            SddText x(first);
            SddText copy(x);
            EXPECT_EQ(first, copy.view());
            SddText moved(std::move(copy));
            EXPECT_EQ(first, moved.view());
            moved.set(second);
            EXPECT_EQ(second, moved.view());
            x = moved;
            EXPECT_EQ(second, x.view());
            EXPECT_EQ(second, moved.view());
            std::string const tail = second.substr(b / 2);
            x.set(x.view().substr(b / 2));
            EXPECT_EQ(tail, x.view());
            moved = SddText(first);
            EXPECT_EQ(first, moved.view());
        }
    EXPECT_EQ(32u, sizeof(SddText));
}

namespace {

// Attributes and sets under names of every length around what the container
// keeps in itself, stored first and after others: each reads back, and the
// dump names them in key order, as a container holding all of them in its
// maps would.
TEST(Sdd, NamesOfAnyLengthReadBackAndDumpInOrder)
{
    for (bool early : {true, false}) {
        sdd box;
        box.add("ObjType", static_cast<unsigned short>(1));
        if (!early)
            for (char const *filler : {"A", "B", "C"})
                box.add(filler, static_cast<uint32_t>(1));
        std::vector<std::string> names;
        for (std::size_t length : {24, 15, 16, 1, 23, 14})
            names.push_back("k" + std::string(length - 1, static_cast<char>('a' + length % 26)));
        for (std::size_t i = 0; i < names.size(); ++i) {
            box.add(names[i], static_cast<uint32_t>(i + 10));
            box.addSet("set" + names[i], "m" + std::to_string(i));
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            uint32_t value = 0;
            EXPECT_TRUE(box.get(names[i], &value)) << names[i];
            EXPECT_EQ(i + 10, value) << names[i];
            EXPECT_TRUE(box.setExists("set" + names[i], "m" + std::to_string(i))) << names[i];
            EXPECT_EQ(1, box.setSize("set" + names[i])) << names[i];
        }
        std::string dump;
        box.emit_xml(dump, false);
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end());
        std::size_t at = 0;
        for (std::string const &name : sorted) {
            std::size_t found = dump.find(" " + name + "=\"", at);
            ASSERT_NE(std::string::npos, found) << name << " in " << dump;
            at = found;
        }
        at = 0;
        for (std::string const &name : sorted) {
            std::size_t found = dump.find("<" + name + " ", at);
            ASSERT_NE(std::string::npos, found) << name << " in " << dump;
            at = found;
        }
    }
}

// A record keeps each part its own stores left: the text, a widened value
// area (its bytes past the first eight too) and the byte count, whatever is
// stored under the name in between.
TEST(Sdd, ARecordsPartsOutliveStoresOfOtherKinds)
{
    sdd box;
    box.add("k", std::string("text"));
    box.add("k", static_cast<unsigned long long>(0x1122334455667788ull));
    std::string bytes(40, '\0');
    for (int i = 0; i < 40; ++i)
        bytes[i] = static_cast<char>(i + 1);
    box.add("k", bytes.data() + 8, 32);  // widens the area: its first 8 bytes are the 32 given
    box.add("k", static_cast<unsigned short>(0xabcd));
    std::string text;
    ASSERT_TRUE(box.get("k", text));
    EXPECT_EQ("text", text);
    char buf[256];
    int n = 0;
    ASSERT_TRUE(box.get("k", buf, &n));
    EXPECT_EQ(32, n);
    unsigned short us = 0;
    ASSERT_TRUE(box.get("k", &us));
    EXPECT_EQ(0xabcd, us);
    EXPECT_EQ(0, std::memcmp(buf + 2, bytes.data() + 10, 30));
    EXPECT_EQ(SDD_VALUE_AREA, box.record("k")->valueRoom());
    unsigned char const *area = box.record("k")->value();
    EXPECT_EQ(0, area[100]);  // zeros where nothing was stored
    box.add("short", static_cast<uint32_t>(0x01020304));
    box.add("short", "abc", 3);
    uint32_t word = 0;
    ASSERT_TRUE(box.get("short", &word));
    EXPECT_EQ(0x01636261u, word);  // the bytes over the word's first three, its fourth kept
}

}  // namespace
