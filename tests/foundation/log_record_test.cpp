// Log levels, log records and the text layout of a record.
#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "foundation/CVstlThread.h"
#include "foundation/Level.h"
#include "foundation/LogRecord.h"
#include "log_test_support.h"

namespace {

// From FINEST to SEVERE the values double, 1 to 64, with OFF (0) below them and ALL (65535) above.
// Thresholds elsewhere depend on this order.
TEST(LogLevel, PredefinedLevelsHaveTheirNamesAndValues)
{
    struct Row {
        Level const &level;
        char const *name;
        int32_t value;
    } const rows[] = {
        {OBJ_LEVEL_OFF(), "OFF", 0},         {OBJ_LEVEL_FINEST(), "FINEST", 1},
        {OBJ_LEVEL_FINER(), "FINER", 2},     {OBJ_LEVEL_FINE(), "FINE", 4},
        {OBJ_LEVEL_CONFIG(), "CONFIG", 8},   {OBJ_LEVEL_INFO(), "INFO", 16},
        {OBJ_LEVEL_WARNING(), "WARNING", 32}, {OBJ_LEVEL_SEVERE(), "SEVERE", 64},
        {OBJ_LEVEL_ALL(), "ALL", 65535},
    };
    for (auto const &row : rows) {
        EXPECT_STREQ(row.level.getName().c_str(), row.name);
        EXPECT_EQ(row.level.getValue(), row.value) << row.name;
        // Compares addresses to skip the row of OFF itself, since a level is not below itself. The
        // rows hold references, so the addresses are those of the shared level objects.
        if (&row.level != &OBJ_LEVEL_OFF()) {
            EXPECT_TRUE(OBJ_LEVEL_OFF() < row.level) << row.name;
        }
        if (&row.level != &OBJ_LEVEL_ALL()) {
            EXPECT_TRUE(OBJ_LEVEL_ALL() > row.level) << row.name;
        }
    }
    // Repeated calls return the same object, which the address comparisons above depend on.
    EXPECT_EQ(&OBJ_LEVEL_FINE(), &OBJ_LEVEL_FINE());
}

TEST(LogLevel, ComparesOnValueAlone)
{
    // a and b differ in name only and must compare equal. The -1 tells signed from unsigned
    // comparison: read as unsigned it would be far above 8.
    Level const a("A", 8), b("B", 8), c("C", -1);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a <= b && a >= b);
    EXPECT_FALSE(a < b || a > b);
    EXPECT_TRUE(c < a) << "values compare as signed integers";
    Level copy = c;
    // Assignment takes over the name as well as the value, although comparison ignores the name.
    copy = a;
    EXPECT_STREQ(copy.getName().c_str(), "A");
    EXPECT_EQ(copy.getValue(), 8);
}

TEST(LogRecord, SequenceNumbersRiseByOne)
{
    // The counter holds the last number given out, so the next record gets before + 1. The test
    // assumes that no other thread builds records meanwhile.
    uint32_t const before = LogRecord::SEQ_NUMBER.load();
    LogRecord first(OBJ_LEVEL_FINE(), "a");
    LogRecord second(OBJ_LEVEL_FINE(), "b");
    EXPECT_EQ(first.getSequenceNumber(), before + 1);
    EXPECT_EQ(second.getSequenceNumber(), before + 2);
    // The record stores the thread ID in 32 bits, so the expected value is narrowed in the same
    // way.
    EXPECT_EQ(first.getThreadID(), static_cast<uint32_t>(CVstlThread::threadId()));
}

TEST(LogRecord, ConstructorsAndWritersKeepTheirFields)
{
    // The text arguments all differ, so two fields swapped in the constructor would be noticed.
    LogRecord r(OBJ_LEVEL_INFO(), "msg", "Vstl_Zoning", "Cls", "meth", "args", "fab", "src/x.cpp", 12);
    EXPECT_EQ(r.getLevel().getValue(), 16);
    EXPECT_STREQ(r.getMessage().c_str(), "msg");
    EXPECT_STREQ(r.getLoggerName().c_str(), "Vstl_Zoning");
    EXPECT_STREQ(r.getSourceClassName().c_str(), "Cls");
    EXPECT_STREQ(r.getSourceMethodName().c_str(), "meth");
    EXPECT_STREQ(r.getSourceArgs().c_str(), "args");
    EXPECT_STREQ(r.getFabricID().c_str(), "fab");
    EXPECT_STREQ(r.getFile().c_str(), "src/x.cpp");
    EXPECT_EQ(r.getLineNum(), 12);

    LogRecord plain(OBJ_LEVEL_FINE(), "m");
    // -1 stands for a line that was not given; 0 counts as a real line number.
    EXPECT_EQ(plain.getLineNum(), -1);
    EXPECT_STREQ(plain.getLoggerName().c_str(), "");
    plain.setSourceClassName("X");
    plain.setSourceMethodName("Y");
    plain.setLoggerName("L");
    plain.setMessage("M");
    plain.setFabricID("F");
    plain.setLevel(OBJ_LEVEL_SEVERE());
    EXPECT_STREQ(plain.getSourceClassName().c_str(), "X");
    EXPECT_STREQ(plain.getSourceMethodName().c_str(), "Y");
    EXPECT_STREQ(plain.getLoggerName().c_str(), "L");
    EXPECT_STREQ(plain.getMessage().c_str(), "M");
    EXPECT_STREQ(plain.getFabricID().c_str(), "F");
    EXPECT_EQ(plain.getLevel().getValue(), 64);
}

TEST(LogRecord, TextIsTwelveLabelledFieldsAfterALineFeed)
{
    LogRecord r(OBJ_LEVEL_FINE(), "Entering ", "Vstl_Ext_API", "", "OrvAPI_InitializeOrvaneAPI", "",
                "fabric-not-written", "zelt/api.cpp", 40);
    // Sequence number and thread ID are written as signed integers, hence the casts: a value above
    // 2147483647 would appear negative. The fabric ID is passed in but has no field in the text.
    // The empty class becomes "NA", while the empty arguments stay empty because a method is
    // given.
    std::string const expected =
        "\nSequence Number: " + std::to_string(static_cast<int>(r.getSequenceNumber())) +
        "\tCreation Time: " + r.getCreateTime().c_str() + "\tLevel: 4\tLevel Name: FINE" +
        "\tLogger Name: Vstl_Ext_API\tThread ID: " + std::to_string(static_cast<int>(r.getThreadID())) +
        "\tSource File Name: zelt/api.cpp\tSource Line Number: 40\tSource Class Name: NA" +
        "\tSource Method Name: OrvAPI_InitializeOrvaneAPI\tSource Arguments: \tMessage: Entering ";
    EXPECT_EQ(std::string(r.toString().c_str()), expected);
}

// The rule differs by field. An empty logger name stays empty; empty file, class, method and
// message become "NA". Empty arguments become "NA" only when the method is empty too. A negative
// line such as -7 gives "NA", but 0 is written as "0".
TEST(LogRecord, EmptyFieldsAreWrittenAsNA)
{
    struct Case {
        char const *what;
        char const *logger, *cls, *method, *args, *file;
        int32_t line;
        char const *message;
        logtest::Record expected;  // only the fields named here are checked
    } const cases[] = {
        {"everything empty", "", "", "", "", "", -1, "",
         {{"Logger Name", ""}, {"Source File Name", "NA"}, {"Source Line Number", "NA"},
          {"Source Class Name", "NA"}, {"Source Method Name", "NA"}, {"Source Arguments", "NA"},
          {"Message", "NA"}}},
        {"method given, arguments empty", "L", "", "m", "", "f.cpp", 0, "x",
         {{"Source Method Name", "m"}, {"Source Arguments", ""}, {"Source Line Number", "0"},
          {"Source File Name", "f.cpp"}}},
        {"no method, arguments given", "L", "C", "", "a1", "", -7, "x",
         {{"Source Class Name", "C"}, {"Source Arguments", "a1"}, {"Source Line Number", "NA"}}},
    };
    for (auto const &c : cases) {
        LogRecord r(OBJ_LEVEL_WARNING(), c.message, c.logger, c.cls, c.method, c.args, "", c.file, c.line);
        std::string const text = r.toString().c_str();
        auto const records = logtest::parseFile(text);
        // An ASSERT, because the lines below index the first record.
        ASSERT_EQ(records.size(), 1u) << c.what;
        for (auto const &field : c.expected)
            EXPECT_EQ(records[0].at(field.first), field.second) << c.what << ": " << field.first;
        EXPECT_EQ(records[0].at("Level Name"), "WARNING");
        EXPECT_EQ(records[0].at("Level"), "32");
    }
    // The substitution on its own: nothing given yields "NA", any other text comes back unchanged.
    EXPECT_STREQ(LogRecord::emptyToken().c_str(), "NA");
    EXPECT_STREQ(LogRecord::emptyToken("v").c_str(), "v");
}

TEST(LogRecord, TimestampLayout)
{
    std::time_t const t1 = 1074172195;  // 2004-01-15 13:09:55 UTC
    std::time_t const t2 = 1073271845;  // 2004-01-05 03:04:05 UTC
    EXPECT_STREQ(LogRecord::formatTimestamp(&t1).c_str(), "Thu Jan 15 13:09:55 2004");
    // A one-digit day is padded with a space, not a zero, which keeps the text at a fixed width.
    // The expected hours are UTC, so the result must not depend on the local time zone.
    EXPECT_STREQ(LogRecord::formatTimestamp(&t2).c_str(), "Mon Jan  5 03:04:05 2004");
    EXPECT_STREQ(LogRecord::formatTimestamp(nullptr).c_str(), "Unavailable");
    // A time whose year does not fit the four-digit layout is not written half-made.
    std::time_t const far = static_cast<std::time_t>(1) << 50;
    EXPECT_STREQ(LogRecord::formatTimestamp(&far).c_str(), "Unavailable");

    LogRecord now(OBJ_LEVEL_FINE(), "m");
    // The layout adds up to 24 characters: weekday 3, month 3, day 2, time 8, year 4 and four
    // spaces. "Unavailable" has 11, so this also shows that the clock was read.
    EXPECT_EQ(now.getCreateTime().size(), 24u) << now.getCreateTime().c_str();
}

TEST(LogRecord, UnreadableClockStillWritesTheRecord)
{
    // Imitates time(), which returns -1 when it can't tell the time. The replacement applies to
    // records built from now on, not to one object.
    LogRecord::setClock([](std::time_t *) { return static_cast<std::time_t>(-1); });
    LogRecord r(OBJ_LEVEL_FINE(), "m");
    // Restores the normal clock before the checks, so that a failing ASSERT cannot leave later
    // tests with the broken one. r keeps its text, because the time is read when the record is
    // built.
    LogRecord::setClock(nullptr);
    EXPECT_STREQ(r.getCreateTime().c_str(), "Unavailable");
    auto const records = logtest::parseFile(r.toString().c_str());
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].at("Creation Time"), "Unavailable");
    EXPECT_EQ(records[0].at("Message"), "m");

    // Proves that passing null really brought the normal clock back.
    LogRecord later(OBJ_LEVEL_FINE(), "m");
    EXPECT_STRNE(later.getCreateTime().c_str(), "Unavailable");
}

}  // namespace
