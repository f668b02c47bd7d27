// The shared helpers of the zoning access layer: WWN reading, list replies
// into name lists, the switch-status translation and the type texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "zoning/ZIRE_ZoningAccess_2_2_Impl.h"
#include "zoning/ZIRE_ZoningException.h"
#include "zoning/ZirePool.h"
#include "zoning/ZIRE_ZoningUtil.h"

namespace {

// A list reply holding copies of the names (freed with the reply).
struct ListReply {
    explicit ListReply(std::vector<std::string> names) : texts(std::move(names)) {
        for (auto& t : texts) ptrs.push_back(&t[0]);
        std::memset(&reply, 0, sizeof reply);
        reply.list.list_len = static_cast<u_int>(ptrs.size());
        reply.list.list_val = ptrs.empty() ? nullptr : ptrs.data();
    }
    std::vector<std::string> texts;
    std::vector<char*> ptrs;
    rapi_listret reply;
};

std::vector<std::string> toStrings(ZIRE_NameList const* list) {
    std::vector<std::string> out;
    for (char const* n : *list) out.push_back(n);
    return out;
}

int codeOf(std::function<void()> f) {
    try {
        f();
    } catch (ZIRE_ZoningException const& e) {
        return e.getErrorCode();
    }
    return 0;
}

TEST(ZireUtil, WWNGetFromNameReadsEightBytesAndCountsWhatItRead) {
    struct Case {
        char const* text;
        int result;
    } cases[] = {
        {"10:00:00:05:1e:34:56:78", 23},
        {"10:00:00:05:1e:34:56:78(3)", 23},  // text after the eighth byte is ignored
        {"10:00:00:05:1e:34:56", -1},        // seven fields
        {"10:00:00:05:1e:34:56:100", -1},    // a field above 255
        {"10:00:00:05:1e:34:56:78a", -1},    // a third digit in the last pair's field
        {"10:00:00:05:1E:34:56:78", 23},     // capital digits
        {"10:00:00:05:1e:34:56:-1", -1},     // a negative field
        {"100000010:00:00:05:1e:34:56:78", -1},  // too long for 32 bits: still above ff, not 0x10
        {"10:00:00:05:1e:34:56:0000000000000000078", 40},  // leading zeros are no value
        {" 10: 0x00:+00:05:1e:34:56:78", 28},  // blanks, a prefix and a sign, as "%x" takes them
        {"10 :00:00:05:1e:34:56:78", -1},      // a blank before the colon
        {"1,2", -1},
        {"", -1},
    };
    for (auto const& c : cases) {
        unsigned char out[8] = {};
        EXPECT_EQ(c.result, ZIRE_ZoningUtil::WWNGetFromName(c.text, out)) << c.text;
        if (c.result > 0) {
            unsigned char const want[8] = {16, 0, 0, 5, 30, 52, 86, 120};
            EXPECT_EQ(0, std::memcmp(want, out, 8)) << c.text;
        }
    }
    unsigned char out[8];
    EXPECT_EQ(-1, ZIRE_ZoningUtil::WWNGetFromName(nullptr, out));
    EXPECT_EQ(-1, ZIRE_ZoningUtil::WWNGetFromName("10:00:00:05:1e:34:56:78", nullptr));
}

TEST(ZireUtil, ProcessResponseKeepsEachNameOnceInReplyOrder) {
    ListReply r({"a", "b", "a", "c", "b"});
    ZIRE_NameList* list = ZIRE_ZoningUtil::processResponse(&r.reply);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "c"}), toStrings(list));
    EXPECT_TRUE(ZIRE_ZoningUtil::checkIfMemberExistsInSet("c", list));
    EXPECT_FALSE(ZIRE_ZoningUtil::checkIfMemberExistsInSet("C", list));  // case counts
    EXPECT_FALSE(ZIRE_ZoningUtil::checkIfMemberExistsInSet(nullptr, list));
    EXPECT_FALSE(ZIRE_ZoningUtil::checkIfMemberExistsInSet("a", nullptr));
    ZIRE_ZoningUtil::freeResponse(&list);
    EXPECT_EQ(nullptr, list);
    ZIRE_ZoningUtil::freeResponse(&list);  // a null list: nothing
    ZIRE_ZoningUtil::freeResponse(nullptr);

    ListReply empty({});
    EXPECT_EQ(9, codeOf([&] { ZIRE_ZoningUtil::processResponse(&empty.reply); }));
    EXPECT_EQ(7, codeOf([&] { ZIRE_ZoningUtil::processResponse(nullptr); }));
}

TEST(ZireUtil, SwitchStatusesTranslateByTheTable) {
    struct Case {
        int32_t status;
        int code;
    } cases[] = {{-1, 4},      {-10003, 12},  {-10021, 7},  {-10024, 13}, {-10027, 8},  {-10050, 3},  {-10051, 21},
                 {-10052, 22}, {-10053, 22},  {-10054, 25}, {-10100, 9},  {-10101, 11}, {-10102, 5},  {-10103, 7},
                 {-10104, 18}, {-10105, 23},  {-10106, 16}, {-10107, 17}, {-10108, 28}, {-10113, 21}, {-10114, 25},
                 {-10115, 22}, {-10116, 24},  {-10117, 1},  {-10120, 32}, {-10200, 8},  {-10350, 29}, {-20011, 12},
                 {-60701, 14}, {-10109, 100}, {0, 100},     {5, 100}};
    for (auto const& c : cases) EXPECT_EQ(c.code, ZIRE_ZoningUtil::getZireErrorFromSwitchError(c.status)) << c.status;
}

TEST(ZireUtil, TypeTextsAndConversions) {
    EXPECT_EQ("ZoneSet", ZIRE_ZoningUtil::enumToString(EnumZoningObjectType::ZoneSet));
    EXPECT_EQ("ZoneFa", ZIRE_ZoningUtil::enumToString(EnumZoningObjectType::ZoneFa));
    EXPECT_EQ("All", ZIRE_ZoningUtil::enumToString(EnumZoningObjectType::All));
    EXPECT_EQ("", ZIRE_ZoningUtil::enumToString(static_cast<EnumZoningObjectType>(5)));
    EXPECT_EQ("", ZIRE_ZoningUtil::enumToString(EnumZoningObjectType::DefinedDb));
    EXPECT_EQ("Undefined", ZIRE_ZoningUtil::enumToString(EnumMemberType::Undefined));
    EXPECT_EQ("ZoneAlias", ZIRE_ZoningUtil::enumToString(EnumMemberType::ZoneAlias));
    EXPECT_EQ("", ZIRE_ZoningUtil::enumToString(EnumMemberType::DomainPort | EnumMemberType::Port));

    using T = EnumZoningObjectType;
    using M = EnumMemberType;
    EXPECT_EQ(M::ZoneQl, ZIRE_ZoningUtil::ConvertZireZoneTypeToZireMemberType(T::ZoneQl));
    EXPECT_EQ(M::ZoneFa, ZIRE_ZoningUtil::ConvertZireZoneTypeToZireMemberType(T::ZoneFa));
    EXPECT_EQ(M::ZoneStd, ZIRE_ZoningUtil::ConvertZireZoneTypeToZireMemberType(T::ZoneSet));
    EXPECT_EQ(M::ZoneAlias, ZIRE_ZoningUtil::ConvertZireZOTypeToZireMType(T::ZoneAlias));
    EXPECT_EQ(M::ZoneStd, ZIRE_ZoningUtil::ConvertZireZOTypeToZireMType(T::ZoneStd));
    EXPECT_EQ(M::Undefined, ZIRE_ZoningUtil::ConvertZireZOTypeToZireMType(T::ZoneSet));
}

// Member classification reads the member's text in place. Against the
// classification over copies of the text's parts (the modifier's part cut out
// first, then read by sscanf and the WWN reader), over every text of a few
// characters from the characters that matter and random longer ones.
struct Classifier : ZIRE_ZoningAccess_2_2_Impl {
    using ZIRE_ZoningAccess_2_2_Impl::classifyMember;
};

uint32_t classifiedOverCopies(char const* memberName, unsigned char* wwn) {
    uint32_t result = 0;
    std::string text(memberName);
    std::string base = text;
    size_t fa = text.find("H{");
    if (text.find('(') != std::string::npos && text.find(')') != std::string::npos) {
        base = text.substr(0, text.find('('));
        result |= 4;
    } else if (fa != std::string::npos && text.find('}') != std::string::npos) {
        size_t close = text.find('}', fa + 2);
        base = text.substr(fa + 2, close == std::string::npos ? std::string::npos : close - fa - 2);
        result |= 1;
    } else if (text.find('[') != std::string::npos && text.find(']') != std::string::npos) {
        base = text.substr(0, text.find('['));
        result |= 2;
    }
    int domain = 0, port = 0;
    if (std::sscanf(base.c_str(), "%d,%d", &domain, &port) == 2) return result | 8;
    if (ZIRE_ZoningUtil::WWNGetFromName(base.c_str(), wwn) > 0) return result | 256;
    return result;
}

TEST(ZireUtil, MemberClassificationInPlaceAgreesWithTheReadingOfCopies) {
    std::string const alphabet = "1a0x:,+- ([)]H{}";
    std::vector<std::string> texts = {"aa:bb:cc:dd:ee:ff:00:11",     "H{aa:bb:cc:dd:ee:ff:00:11}",
                                      "aa:bb:cc:dd:ee:ff:00:11(3)",  "aa:bb:cc:dd:ee:ff:00:11[2]",
                                      "}H{aa:bb:cc:dd:ee:ff:00:11",  "H{1,5(}",
                                      " 0x1a:+2:-0:3:4:5:6:7[1]",    "1,5)x(",
                                      "aa:bb:cc:dd:ee:ff:00:11}H{1,2}", "99999999999,1"};
    std::vector<std::string> level = {""};
    for (int length = 1; length <= 4; ++length) {
        std::vector<std::string> next;
        for (auto const& t : level)
            for (char c : alphabet) next.push_back(t + c);
        texts.insert(texts.end(), next.begin(), next.end());
        level.swap(next);
    }
    uint32_t seed = 12345;
    auto random = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 16; };
    std::string const wwnish = "0123456789abcdefABCDEF:x ,+-([)]H{}";
    for (int i = 0; i < 20000; ++i) {
        std::string t;
        for (size_t n = random() % 40; n > 0; --n) t += wwnish[random() % wwnish.size()];
        texts.push_back(t);
    }
    for (auto const& t : texts) {
        unsigned char expectedWwn[8] = {}, wwn[8] = {};
        uint32_t expected = classifiedOverCopies(t.c_str(), expectedWwn);
        uint32_t got = static_cast<uint32_t>(Classifier::classifyMember(t.c_str(), wwn));
        ASSERT_EQ(expected, got) << "'" << t << "'";
        if (expected & 256) {
            ASSERT_EQ(0, std::memcmp(expectedWwn, wwn, 8)) << "'" << t << "'";
        }
    }
}

}  // namespace

namespace {

// The zoning records' free list: every block handed out is distinct, aligned
// and usable until given back; blocks given back are handed out again before
// the list grows.
TEST(ZirePool, BlocksAreDistinctAlignedAndReused) {
    // The chunks stay with the list, as they stay with the process's pools.
    static auto* list = new zire::FreeList<48>;
    std::vector<unsigned char*> held;
    for (int i = 0; i < 5000; ++i) {
        auto* b = static_cast<unsigned char*>(list->take());
        ASSERT_EQ(0u, reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t));
        std::memset(b, i & 0xff, 48);
        held.push_back(b);
    }
    std::vector<unsigned char*> sorted = held;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 1; i < sorted.size(); ++i) ASSERT_GE(sorted[i] - sorted[i - 1], 48) << i;
    for (int i = 0; i < 5000; ++i) ASSERT_EQ(static_cast<unsigned char>(i & 0xff), held[i][47]) << i;
    for (size_t i = 0; i < held.size(); i += 2) list->give(held[i]);
    std::vector<unsigned char*> again;
    for (size_t i = 0; i < held.size(); i += 2) again.push_back(static_cast<unsigned char*>(list->take()));
    std::sort(again.begin(), again.end());
    std::vector<unsigned char*> given;
    for (size_t i = 0; i < held.size(); i += 2) given.push_back(held[i]);
    std::sort(given.begin(), given.end());
    EXPECT_EQ(given, again);
    for (unsigned char* b : again) list->give(b);
    for (size_t i = 1; i < held.size(); i += 2) list->give(held[i]);
}

// The threads' caches: blocks taken through one cache and given back through
// another (a record freed by another thread) are each handed out once, a
// cache keeps at most two batches, and what a cache gives back is handed out
// again.
TEST(ZirePool, ThreadCachesHandEachBlockOutOnceAndGiveBlocksBack) {
    using List = zire::FreeList<48>;
    static auto* list = new List;  // its chunks stay with it
    zire::LocalCache<48> maker, freer, later;
    std::vector<void*> taken;
    for (int i = 0; i < 2000; ++i) taken.push_back(maker.take(*list));
    ASSERT_LE(maker.held(), List::BATCH);
    for (size_t i = 0; i < taken.size(); i += 2) {
        freer.give(*list, taken[i]);
        ASSERT_LE(freer.held(), 2 * List::BATCH);
    }
    // Blocks held and blocks taken anew are never the same.
    std::vector<void*> held;
    for (size_t i = 1; i < taken.size(); i += 2) held.push_back(taken[i]);
    for (int i = 0; i < 1000; ++i) held.push_back(maker.take(*list));
    std::vector<void*> sorted = held;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted.end(), std::adjacent_find(sorted.begin(), sorted.end()));
    for (void* b : held) freer.give(*list, b);
    maker.flush(*list);
    EXPECT_EQ(0u, maker.held());
    // What the freeing thread's cache gives back is handed out next.
    freer.flush(*list);
    EXPECT_EQ(0u, freer.held());
    std::vector<void*> reused;
    for (int i = 0; i < 100; ++i) reused.push_back(later.take(*list));
    for (void* b : reused) {
        EXPECT_TRUE(std::binary_search(sorted.begin(), sorted.end(), b));
        later.give(*list, b);
    }
    later.flush(*list);
}

}  // namespace
