// Switch log helpers without a switch: request tags, the port log's time
// stamp, the support report's pieces and the file-name attribute.
#include <gtest/gtest.h>

#include <string>

#include "zelt/objects/AsyncRequestTags.h"
#include "zelt/objects/SwitchLogs.h"

TEST(AsyncRequestTags, RunFrom16To255AndSkipTagsInUse) {
    asynctags::setLast(254);
    uint32_t a = asynctags::acquire();
    EXPECT_EQ(255u, a);
    uint32_t b = asynctags::acquire();
    EXPECT_EQ(16u, b);  // 255 is followed by 16
    asynctags::setLast(254);
    uint32_t c = asynctags::acquire();  // 255 and 16 are still in use
    EXPECT_EQ(17u, c);
    for (uint32_t t : {a, b, c}) asynctags::release(t);
    asynctags::setLast(254);
    EXPECT_EQ(255u, asynctags::acquire());
    asynctags::release(255);
}

// A tag whose answer may still come is not handed out again until its rest
// is over; the others are.
TEST(AsyncRequestTags, ATagWhoseAnswerMayFollowRests) {
    asynctags::setLast(100);
    {
        asynctags::Held given;
        ASSERT_EQ(101u, given.tag());
        given.answerMayFollow();
    }
    asynctags::setLast(100);
    uint32_t next = asynctags::acquire();
    EXPECT_EQ(102u, next) << "101 rests";
    asynctags::release(next);
    asynctags::releaseResting(101, 0);  // its rest is over
    asynctags::setLast(100);
    EXPECT_EQ(101u, asynctags::acquire());
    asynctags::release(101);
}

TEST(SwitchLogTexts, PortLogTimeStamps) {
    std::string tail(60, 'x');
    struct Case {
        std::string text;
        std::string stamp;
    } cases[] = {
        {std::string(12, 'a'), "N/A"},
        {"0123456789abX", "0123456789ab"},
        {std::string(200, 'z'), "N/A"},                             // no line break in the last region
        {std::string(150, 'q') + "\n12:00:01.234 " + tail, "12:00:01.234"},
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.stamp, PortLog::lastTimeStamp(c.text.c_str(), static_cast<int>(c.text.size()) + 1)) << c.text;
    EXPECT_EQ("N/A", PortLog::lastTimeStamp(nullptr, 0));
}

TEST(SwitchLogTexts, SupportReportPiecesAreJoined) {
    std::string two("A\0B\0", 4);
    EXPECT_EQ("AB", SwitchSupportLog::assemble(two.data(), static_cast<int>(two.size())));
    std::string emptySecond("A\0\0C\0", 5);
    EXPECT_EQ("A", SwitchSupportLog::assemble(emptySecond.data(), static_cast<int>(emptySecond.size())));
    // A piece of 31,999 characters lets the next ones follow until a short one.
    std::string longPiece(31999, 'L');
    std::string three = longPiece + '\0' + std::string(32000, 'M') + '\0' + "end" + '\0' + "not" + '\0';
    EXPECT_EQ(longPiece + std::string(32000, 'M') + "end",
              SwitchSupportLog::assemble(three.data(), static_cast<int>(three.size())));
    EXPECT_EQ("", SwitchSupportLog::assemble(nullptr, 0));
}

TEST(SwitchLogTexts, FileNamesAreBounded) {
    FRULog log(nullptr, nullptr);
    std::string name(1023, 'f');
    EXPECT_EQ(0, log.setFileName(&name[0]));
    EXPECT_EQ(name, log.fileName());
    std::string tooLong(1024, 'f');
    EXPECT_EQ(-3, log.setFileName(&tooLong[0]));
    char empty[] = "";
    EXPECT_EQ(-3, log.setFileName(empty));
    EXPECT_EQ(0, log.setFileName(nullptr));
    EXPECT_EQ(nullptr, log.fileName());
}
