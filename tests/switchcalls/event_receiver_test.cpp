// Decoding of the switches' event lines: every family's fields into its own
// area of the record, the fields that change places or are not kept, lines
// that cannot be decoded (and leave nothing allocated), and over-long texts.
// Also the wait for the receiver to listen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <vector>

#include "switchcalls/EventReceiver.h"

namespace {

// "n:n:...:" from the numbers.
std::string join(std::vector<long long> const& numbers, bool trailing = true) {
    // With trailing false the last number gets no separator, so a test can end a line with a
    // newline, with text or with nothing.
    std::string s;
    for (size_t i = 0; i < numbers.size(); ++i) {
        s += std::to_string(numbers[i]);
        if (trailing || i + 1 < numbers.size()) s += ':';
    }
    return s;
}

// The eight bytes of a WWN as numbers; the last one tells the WWNs of a line apart, so a field
// filled from the wrong place is noticed.
std::vector<long long> wwn(int last) { return {16, 0, 0, 5, 30, 0, 1, last}; }

// The left operand is taken by value and extended, so the parts of a line can be chained without
// changing them.
std::vector<long long> operator+(std::vector<long long> a, std::vector<long long> const& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Eleven numbers: the type, two times and the reporter's WWN. The event time is the second time
// less the first, here 160 - 100 = 60.
std::vector<long long> header(int type) { return std::vector<long long>{type, 100, 160} + wwn(2); }

// The cast keeps the low eight bits of the last number, as the decoder does for a WWN byte.
bool isWwn(unsigned char const* b, int last) {
    unsigned char e[8] = {16, 0, 0, 5, 30, 0, 1, static_cast<unsigned char>(last)};
    return std::memcmp(b, e, 8) == 0;
}

// Starts a record with 0xee in every byte, so that a field the decoder leaves alone still reads
// 0xee, and a zero or null pointer found later must have been written by it. The memset goes
// through the base type because that is the part the decoder sees.
struct Filled : API_eventInfoType {
    Filled() { std::memset(static_cast<API_eventInfoType*>(this), 0xee, sizeof(API_eventInfoType)); }
};

TEST(EventLine, AHeaderAloneFillsTheHeadAndNothingElse) {
    Filled r;
    ASSERT_EQ(0, decodeEventLine("161:0:1000:16:0:0:5:30:0:1:2:\n", &r));
    EXPECT_EQ(161, r.eventType);
    EXPECT_EQ(1000u, r.eventTime);
    EXPECT_TRUE(isWwn(r.reporterWwn, 2));
    // One byte each of the threshold, state change and reserved areas stands for the parts a
    // header-only type must not touch.
    EXPECT_EQ(0xeeu, r.ktSwitchWwn[0]);
    EXPECT_EQ(0xeeu, static_cast<unsigned char>(r.scText[0]));
    EXPECT_EQ(0xeeu, r.reserved[0]);
}

// The numbers within a line mostly differ from one another, so that values landing in the wrong
// field fail the check. A line may end in a newline or directly after its last number; both forms
// occur below.
TEST(EventLine, EachFamilyFillsItsOwnArea) {
    struct Case {
        const char* name;
        std::string line;
        std::function<void(API_eventInfoType const&)> check;
    } cases[] = {
        {"threshold: the fourth and fifth values change places",
         join(header(5) + std::vector<long long>{1, 2, 3, 4, 5} + wwn(9) + std::vector<long long>{6, -1, -2, -3}, false) +
             "\n",
         [](API_eventInfoType const& r) {
             EXPECT_EQ(1u, r.ktClass);
             EXPECT_EQ(3u, r.ktIndex);
             // The line carries 1, 2, 3, 4, 5 in this order; its 5 belongs in ktWord4 and its 4 in
             // ktWord5.
             EXPECT_EQ(5u, r.ktWord4);
             EXPECT_EQ(4u, r.ktWord5);
             EXPECT_TRUE(isWwn(r.ktSwitchWwn, 9));
             EXPECT_EQ(6u, r.ktState);
             EXPECT_EQ(-1, r.ktValue);
             EXPECT_EQ(-3, r.ktValue3);
         }},
        {"state change: the text without the newline", join(header(33) + wwn(7)) + "Port offline\n",
         [](API_eventInfoType const& r) {
             EXPECT_TRUE(isWwn(r.scSwitchWwn, 7));
             // The newline that ends the line is removed here, whereas the diagnostics payload
             // further down keeps it.
             EXPECT_STREQ("Port offline", r.scText);
         }},
        {"state change: an empty text", join(header(40) + wwn(7)) + "\n",
         [](API_eventInfoType const& r) { EXPECT_STREQ("", r.scText); }},
        {"RSCN", join(header(70) + std::vector<long long>{11, 12} + wwn(3), false) + "\n",
         [](API_eventInfoType const& r) {
             EXPECT_EQ(11u, r.rscnPort);
             EXPECT_EQ(12u, r.rscnWord2);
             EXPECT_TRUE(isWwn(r.rscnSwitchWwn, 3));
         }},
        {"extended RSCN of two", join(header(100) + std::vector<long long>{2} + wwn(4) + wwn(5), false) + "\n",
         [](API_eventInfoType const& r) {
             // The count and the pointer are asserted first because the next checks read two
             // entries of the list.
             ASSERT_EQ(2u, r.wwnCount);
             ASSERT_NE(nullptr, r.wwnList);
             EXPECT_TRUE(isWwn(r.wwnList[0], 4));
             EXPECT_TRUE(isWwn(r.wwnList[1], 5));
             // The decoder allocates the list and hands it over with the record, so whoever takes
             // the record has to free it.
             std::free(r.wwnList);
         }},
        {"extended RSCN of none", join(header(100) + std::vector<long long>{0}) + "\n",
         [](API_eventInfoType const& r) {
             EXPECT_EQ(0u, r.wwnCount);
             // The pointer held 0xee bytes before; null shows that it was reset, so a caller may
             // pass it to free even for a count of zero.
             EXPECT_EQ(nullptr, r.wwnList);
         }},
        {"library event", join(header(130) + wwn(6) + std::vector<long long>{-9}, false) + "\n",
         [](API_eventInfoType const& r) {
             EXPECT_TRUE(isWwn(r.apiSwitchWwn, 6));
             EXPECT_EQ(-9, r.apiStatus);
         }},
        {"zone: s1 before and s2 after the WWN", join(header(162) + wwn(8) + std::vector<long long>{-7, 9}, false),
         [](API_eventInfoType const& r) {
             // Both numbers follow the WWN in the line: the first, -7, is the kind and the second,
             // 9, the subkind.
             EXPECT_EQ(-7, r.zoneKind);
             EXPECT_TRUE(isWwn(r.zoneSwitchWwn, 8));
             EXPECT_EQ(9, r.zoneSubkind);
         }},
        {"HA", join(header(194) + wwn(8) + std::vector<long long>{3, 4}, false),
         [](API_eventInfoType const& r) {
             EXPECT_EQ(3, r.haKind);
             // The line has no number for this field; the decoder itself sets it to zero, or it
             // would still hold 0xee bytes.
             EXPECT_EQ(0, r.haZero);
             EXPECT_EQ(4, r.haCpId);
         }},
        {"HBA", join(header(195) + wwn(1) + std::vector<long long>{9, 9, 9, 9, 9} + wwn(2) + wwn(3) +
                     std::vector<long long>{77}, false),
         [](API_eventInfoType const& r) {
             // Five numbers lie between the first and second WWN and must be stepped over, which
             // makes 8 + 5 + 8 + 8 + 1 = 30 numbers after the header.
             EXPECT_TRUE(isWwn(r.fdmiSwitchWwn, 1));
             EXPECT_TRUE(isWwn(r.fdmiHbaWwn, 2));
             EXPECT_TRUE(isWwn(r.fdmiPortWwn, 3));
             EXPECT_EQ(77u, r.fdmiKind);
         }},
        {"FICON registration", join(header(196) + wwn(1) + std::vector<long long>{55} + wwn(2) + wwn(3) +
                                    std::vector<long long>{0}, false),
         [](API_eventInfoType const& r) {
             // The kind stands between the first and second WWN, and the N_Port's WWN is the third
             // one in the line. The closing 0 is needed too: without it the line is refused, as
             // the short lines below show.
             EXPECT_EQ(55u, r.elsKind);
             EXPECT_TRUE(isWwn(r.elsNportWwn, 3));
         }},
        {"FICON RLIR", join(header(197) + wwn(1) + std::vector<long long>{66} + wwn(2) + wwn(3) + wwn(4) +
                            std::vector<long long>{0}, false),
         [](API_eventInfoType const& r) {
             EXPECT_EQ(66u, r.rlirKind);
             EXPECT_TRUE(isWwn(r.rlirAttachedPortWwn, 4));
         }},
        {"diagnostics: the raw rest", join(header(199)) + "a:b c\n",
         [](API_eventInfoType const& r) { EXPECT_STREQ("a:b c\n", r.diagPayload); }},
        {"other types read nothing more", join(header(170)) + "junk",
         [](API_eventInfoType const& r) { EXPECT_EQ(170, r.eventType); }},
    };
    for (Case const& c : cases) {
        // A fresh record for each case keeps fields of an earlier family from satisfying a later
        // check. The check runs after a successful decode, since it may read and free the list.
        Filled r;
        ASSERT_EQ(0, decodeEventLine(c.line.c_str(), &r)) << c.name << ": " << c.line;
        EXPECT_EQ(60u, r.eventTime) << c.name;
        EXPECT_TRUE(isWwn(r.reporterWwn, 2)) << c.name;
        c.check(r);
    }
}

TEST(EventLine, LinesThatCannotBeDecoded) {
    char const* const lines[] = {
        "161:0:1000:16:0:0:5:30:0:1:\n",        // ten header fields
        "161:0:1000:16:0:0:5:30:0:1:2",         // no eleventh separator
        "",
        "x:0:0:0:0:0:0:0:0:0:0:\n",
    };
    for (char const* line : lines) {
        Filled r;
        EXPECT_EQ(-60510, decodeEventLine(line, &r)) << line;
    }
    // The counts leave out the header. Type 5, for example, needs 5 + 8 + 4 = 17 numbers and gets
    // 16; type 33 needs the eight of its WWN and gets seven.
    struct Short {
        int type;
        int numbers;  // one fewer than the family needs
    } shorts[] = {{5, 16}, {70, 9}, {130, 8}, {162, 9}, {194, 9}, {195, 29}, {196, 25}, {197, 33}, {33, 7}};
    for (Short const& s : shorts) {
        std::vector<long long> rest(static_cast<size_t>(s.numbers), 1);
        std::string line = join(header(s.type) + rest, false) + "\n";
        Filled r;
        EXPECT_EQ(-60510, decodeEventLine(line.c_str(), &r)) << line;
    }
    // A null line is refused before the record is written, so a null record does no harm here.
    EXPECT_EQ(-60510, decodeEventLine(nullptr, nullptr));
}

TEST(EventLine, ExtendedRscnCountsAreCheckedAndFailuresFreeTheirList) {
    Filled r;
    // A count the line cannot hold is refused before any list is allocated.
    std::string huge = join(header(100) + std::vector<long long>{4000000000LL} + wwn(1), false) + "\n";
    // 4000000000 still fits in 32 bits, so the count is not reduced on reading; at eight bytes a
    // WWN it would ask for 32 GB.
    EXPECT_EQ(-60510, decodeEventLine(huge.c_str(), &r));
    EXPECT_EQ(nullptr, r.wwnList);
    // Three announced, two sent: the list allocated for them is freed (the
    // leak checker would report it otherwise).
    std::string two = join(header(100) + std::vector<long long>{2} + wwn(1) + std::vector<long long>{1, 2, 3}, false);
    // The line announces two WWNs, 16 numbers, but carries 8 + 3 = 11, so it breaks off inside the
    // second. The pointer must be null afterwards, or a caller that frees it would free the list
    // twice.
    EXPECT_EQ(-60510, decodeEventLine(two.c_str(), &r));
    EXPECT_EQ(nullptr, r.wwnList);
    // The first WWN is complete, but a newline follows where a separator and the second WWN should
    // be.
    std::string missingSeparator = join(header(100) + std::vector<long long>{2} + wwn(1), false) + "\n";
    EXPECT_EQ(-60510, decodeEventLine(missingSeparator.c_str(), &r));
}

TEST(EventLine, LongTextsAreCutAndTerminated) {
    std::string text(1500, 't');
    // The 0xee filling holds no zero byte, so strlen can stop at 1023 only if the decoder wrote
    // the terminator itself.
    Filled r;
    ASSERT_EQ(0, decodeEventLine((join(header(33) + wwn(1)) + text + "\n").c_str(), &r));
    EXPECT_EQ(1023u, std::strlen(r.scText));
    ASSERT_EQ(0, decodeEventLine((join(header(199)) + text).c_str(), &r));
    EXPECT_EQ(1023u, std::strlen(r.diagPayload));
}

TEST(EventLine, NumbersAreTakenModulo32Bits) {
    Filled r;
    // The header is spelled out because its numbers must exceed their fields: 4294967296 + 5
    // leaves 5 modulo 2^32, and 300 leaves 300 - 256 = 44 in a byte. The status is the smallest
    // 32-bit value and must come through with its sign.
    std::string line = join(std::vector<long long>{130, 0, 4294967296LL + 5} + wwn(300) + wwn(1) +
                            std::vector<long long>{-2147483648LL}, false);
    ASSERT_EQ(0, decodeEventLine(line.c_str(), &r));
    EXPECT_EQ(5u, r.eventTime);
    EXPECT_EQ(44, r.reporterWwn[7]) << "a WWN byte is the number's low eight bits";
    EXPECT_EQ(INT32_MIN, r.apiStatus);
}

void ignore(API_eventInfoType*) {}

// A wait for the receiver ends when it starts listening, whatever the bound:
// with a bound of ten minutes, a wait that missed the start would outlast the
// test's time-out. Without a receiver the wait ends at its bound.
TEST(EventReceiverReady, AWaitEndsWhenTheReceiverListens) {
    API_socketAddrType where;
    // With no receiver running, a wait of one millisecond fails with the same code as an immediate
    // query, with or without a place for the address.
    EXPECT_EQ(-60501, waitEventServerAddr(&where, 1));
    EXPECT_EQ(-60501, waitEventServerAddr(nullptr, 1));
    // The wait is launched before the receiver so that it normally has to be woken; should the
    // receiver win the race, the result is the same.
    auto waiter = std::async(std::launch::async, [] {
        API_socketAddrType a;
        std::memset(&a, 0, sizeof a);
        int rc = waitEventServerAddr(&a, 600000);
        // A port is positive and an error code negative, so one int carries either, and a failed
        // wait shows up in the port comparison.
        return rc == 0 ? static_cast<int>(a.port) : rc;
    });
    auto server = std::async(std::launch::async, [] { return waitForEvents(&ignore); });
    // Once the wait has returned the receiver is listening, so the query that follows needs no
    // retry.
    int port = waiter.get();
    ASSERT_EQ(0, getEventServerAddr(&where));
    EXPECT_EQ(static_cast<int>(where.port), port);
    EXPECT_NE(0, port);
    // The stop has to come before the get, which otherwise blocks for as long as the receiver
    // runs.
    terminateEventServer();
    EXPECT_EQ(0, server.get());
    EXPECT_EQ(-60501, waitEventServerAddr(&where, 1)) << "stopped again";
}

}  // namespace
