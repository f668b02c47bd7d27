// The trace forms of the library form no text and allocate nothing while
// their category is off, whichever other categories are on; once it is on they
// form the text once and write the same record as a text given whole.
#include <string>

#include <gtest/gtest.h>

#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"
#include "log_test_support.h"
#include "support/alloc_count.h"

namespace {

class TraceAlloc : public ::testing::Test {
protected:
    void TearDown() override {
        for (char const* c : {Vstl_Session, Vstl_Zoning, "custom_category"}) LogManager::turnOffTracing(VestrelString(c));
    }
    void on(char const* category, std::string const& path) {
        ASSERT_TRUE(LogManager::turnOnTracing(VestrelString(category), VestrelString(path.c_str())));
    }

    logtest::TempDir dir;
};

std::string const held = "a held detail, longer than any text kept inline";

// Every form, traced into the category; formed counts the texts made.
void traceEveryForm(char const* category, int& formed) {
    auto text = [&] {
        ++formed;
        return std::string("a detail longer than any text kept inline ") + std::to_string(formed);
    };
    zelt::apiTrace(category, "Entering ", "method", "source", 7);
    zelt::apiTrace(category, "Entering ", "method", "source", 7, "a literal detail");
    zelt::apiTrace(category, "Entering ", "method", "source", 7, held);
    zelt::apiTrace(category, "Entering ", "method", "source", 7, text);
    zelt::traceMessage(category, text);
    zelt::traceMessage(category, "a literal message");
    zelt::whenTraced(category, [&] { LogManager::tracef(category, "%s", text().c_str()); });
    LogManager::tracef(category, "%s %d", "printf-style", 1);
}

TEST_F(TraceAlloc, NoFormFormsATextOrAllocatesWhileItsCategoryIsOff) {
    int formed = 0;
    EXPECT_EQ(0u, orvtest::allocationsDuring([&] { traceEveryForm(Vstl_Zoning, formed); }));
    // Other categories on, one of the library's and one of a caller's own name,
    // leave the category that is off closed.
    std::string const path = dir.file("other.log");
    on(Vstl_Session, path);
    on("custom_category", path);
    EXPECT_EQ(0u, orvtest::allocationsDuring([&] { traceEveryForm(Vstl_Zoning, formed); }));
    EXPECT_EQ(0, formed);
    EXPECT_EQ("", logtest::readFile(path));
}

TEST_F(TraceAlloc, ATracedCategoryFormsEachTextOnceAndWritesItAsAWholeTextIsWritten) {
    std::string const path = dir.file("zoning.log");
    on(Vstl_Zoning, path);
    int formed = 0;
    traceEveryForm(Vstl_Zoning, formed);
    EXPECT_EQ(3, formed);
    auto const records = logtest::parseFile(logtest::readFile(path));
    ASSERT_EQ(8u, records.size());
    EXPECT_EQ("", records[0].at("Source Arguments"));
    EXPECT_EQ("a literal detail", records[1].at("Source Arguments"));
    EXPECT_EQ("a held detail, longer than any text kept inline", records[2].at("Source Arguments"));
    EXPECT_EQ("a detail longer than any text kept inline 1", records[3].at("Source Arguments"));
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ("Entering ", records[i].at("Message")) << i;
        EXPECT_EQ("method", records[i].at("Source Method Name")) << i;
        EXPECT_EQ("source", records[i].at("Source File Name")) << i;
        EXPECT_EQ("7", records[i].at("Source Line Number")) << i;
    }
    EXPECT_EQ("a detail longer than any text kept inline 2", records[4].at("Message"));
    EXPECT_EQ("NA", records[4].at("Source Method Name"));
    EXPECT_EQ("a literal message", records[5].at("Message"));
    EXPECT_EQ("a detail longer than any text kept inline 3", records[6].at("Message"));
    EXPECT_EQ("printf-style 1", records[7].at("Message"));
}

}  // namespace
