// Log handlers: thresholds, formatters and filters, stream failures, reference
// counts and trace files.
#include <sstream>
#include <streambuf>
#include <string>

#include <gtest/gtest.h>

#include "foundation/Handler.h"
#include "log_test_support.h"

namespace {

// A formatter that counts its live copies and frames a record with its message.
struct CountingFormatter : Formatter {
    // Points at a counter owned by the test. The destructor writes through it, so the counter must
    // outlive the prototype and its clones; the tests declare it outside the block that holds
    // them.
    int *live;
    explicit CountingFormatter(int *counter) : live(counter) { ++*live; }
    ~CountingFormatter() override { --*live; }
    // The clone gets the same counter, so a prototype and the copies made from it add up in one
    // number.
    Formatter *clone() const override { return new CountingFormatter(live); }
    VestrelString format(LogRecord const &r) override
    {
        VestrelString s("[");
        s.append(r.getMessage());
        s.append("]");
        return s;
    }
    // Must be called only on copies made with new by clone(). The prototypes in the tests live on
    // the stack and end with their scope instead.
    void dispose() override { delete this; }
    VestrelString getHead(Handler const &) override { return "H"; }
    VestrelString getTail(Handler const &) override { return "T"; }
};

// A filter that lets through only records whose message is "pass".
struct MessageFilter : Filter_Ifc {
    int *live;
    explicit MessageFilter(int *counter) : live(counter) { ++*live; }
    ~MessageFilter() override { --*live; }
    bool isLoggable(LogRecord const &r) override { return std::string(r.getMessage().c_str()) == "pass"; }
    Filter_Ifc *clone() const override { return new MessageFilter(live); }
    void dispose() override { delete this; }
};

// A handler whose write can be made to fail; it records whether flush ran.
struct ScriptedHandler : Handler {
    bool writeOk = true;
    int flushes = 0;
    std::string written;
    using Handler::publish;
    // Declaring this overload would hide the base's publish for records, which the tests call on
    // this type. The using declaration above keeps both visible.
    bool publish(VestrelString const &text) override
    {
        if (writeOk)
            written += text.c_str();
        return writeOk;
    }
    bool flush() override
    {
        // Flush reports success even after a refused write, so a false result from publishing a
        // record comes from the write.
        ++flushes;
        return true;
    }
};

// A stream buffer that refuses every byte.
struct RefusingBuf : std::streambuf {
    // No put area is set, so single characters arrive here and bulk writes in xsputn. End-of-file
    // here and a count of 0 there both tell the stream that nothing was taken.
    int overflow(int) override { return traits_type::eof(); }
    std::streamsize xsputn(char const *, std::streamsize) override { return 0; }
};

TEST(LogHandler, WithoutFormatterWritesExactlyTheRecordText)
{
    // Declared before the handler, which keeps its address, so the stream is destroyed after the
    // handler.
    std::ostringstream out;
    StreamHandler h(&out);
    LogRecord r(OBJ_LEVEL_FINE(), "hello", "Cat", "", "m", "", "", "f.cpp", 3);
    EXPECT_EQ(h.getLevel().getValue(), 65535);
    EXPECT_TRUE(h.publish(r));
    EXPECT_EQ(out.str(), std::string(r.toString().c_str()));
}

// A record passes when its value is not above the handler's. With FINE (4), FINEST (1) passes and
// CONFIG (8) is refused; OFF (0) still lets a record of level OFF through, because 0 is not above
// 0.
TEST(LogHandler, LevelThresholdPassesRecordsAtOrBelowIt)
{
    struct Case {
        Level const &handlerLevel;
        Level const &recordLevel;
        bool written;
    } const cases[] = {
        {OBJ_LEVEL_OFF(), OBJ_LEVEL_FINE(), false},   {OBJ_LEVEL_OFF(), OBJ_LEVEL_OFF(), true},
        {OBJ_LEVEL_FINE(), OBJ_LEVEL_FINEST(), true}, {OBJ_LEVEL_FINE(), OBJ_LEVEL_FINE(), true},
        {OBJ_LEVEL_FINE(), OBJ_LEVEL_CONFIG(), false}, {OBJ_LEVEL_ALL(), OBJ_LEVEL_SEVERE(), true},
    };
    for (auto const &c : cases) {
        std::ostringstream out;
        StreamHandler h(c.handlerLevel, &out);
        LogRecord r(c.recordLevel, "m");
        EXPECT_EQ(h.publish(r), c.written) << c.handlerLevel.getValue() << " vs " << c.recordLevel.getValue();
        EXPECT_EQ(out.str().empty(), !c.written);
    }
}

TEST(LogHandler, FormatterFramesRecordsAndIsDisposed)
{
    int formatters = 0;
    {
        CountingFormatter proto(&formatters);
        std::ostringstream out;
        StreamHandler h(&out);
        h.setFormatter(&proto);
        EXPECT_TRUE(h.hasFormatter());
        // One prototype on the stack plus the handler's clone.
        EXPECT_EQ(formatters, 2) << "the handler keeps its own copy";
        EXPECT_TRUE(h.publish(LogRecord(OBJ_LEVEL_FINE(), "x")));
        // Fixes the order of the framing: tail text, formatted record, head text.
        EXPECT_EQ(out.str(), "T[x]H");

        // The new clone raises the count and disposing the old one lowers it, so it stays at 2; a
        // leaked copy would show as 3.
        h.setFormatter(&proto);
        EXPECT_EQ(formatters, 2) << "the old copy is disposed when a new one is set";
        h.clearFormatter();
        EXPECT_FALSE(h.hasFormatter());
        EXPECT_EQ(formatters, 1);
        // Empties the stream so that the comparison below sees the unformatted record alone.
        out.str("");
        LogRecord plain(OBJ_LEVEL_FINE(), "y");
        EXPECT_TRUE(h.publish(plain));
        EXPECT_EQ(out.str(), std::string(plain.toString().c_str())) << "no framing texts left";

        ScriptedHandler a;
        a.setFormatter(&proto);
        // Copying a handler clones its formatter, since both handlers dispose their own. The count
        // is 3: the prototype, a's copy and b's copy; h gave up its copy above.
        ScriptedHandler b(a);
        EXPECT_TRUE(b.hasFormatter());
        EXPECT_NE(b.getFormatter(), a.getFormatter());
        EXPECT_EQ(formatters, 3);
    }
    // Checked after the inner block, when the handlers and the prototype have been destroyed.
    EXPECT_EQ(formatters, 0) << "every copy disposed";
}

TEST(LogHandler, FilterDecidesAfterTheLevel)
{
    int filters = 0;
    {
        MessageFilter proto(&filters);
        std::ostringstream out;
        StreamHandler h(OBJ_LEVEL_ALL(), nullptr, &proto, &out);
        EXPECT_TRUE(h.hasFilter());
        // Level ALL admits the record, so this refusal can come only from the filter.
        EXPECT_FALSE(h.publish(LogRecord(OBJ_LEVEL_FINE(), "block")));
        EXPECT_TRUE(out.str().empty());
        EXPECT_TRUE(h.publish(LogRecord(OBJ_LEVEL_FINE(), "pass")));
        EXPECT_FALSE(out.str().empty());
        h.setLevel(OBJ_LEVEL_OFF());
        // The filter would accept this message, but FINE (4) is above OFF (0). Level and filter
        // must both agree.
        EXPECT_FALSE(h.publish(LogRecord(OBJ_LEVEL_FINE(), "pass")));

        ScriptedHandler a, b;
        a.setFilter(&proto);
        b = a;
        EXPECT_TRUE(b.hasFilter());
        // The prototype, h's copy, a's copy and the one that assignment gave b.
        EXPECT_EQ(filters, 4);
        b.clearFilter();
        EXPECT_FALSE(b.hasFilter());
        EXPECT_EQ(filters, 3);
    }
    EXPECT_EQ(filters, 0);
}

TEST(LogHandler, FailedWriteStillFlushesAndReportsFalse)
{
    ScriptedHandler h;
    h.writeOk = false;
    EXPECT_FALSE(h.publish(LogRecord(OBJ_LEVEL_FINE(), "m")));
    // The flush runs although the write before it failed.
    EXPECT_EQ(h.flushes, 1);
    h.writeOk = true;
    EXPECT_TRUE(h.publish(LogRecord(OBJ_LEVEL_FINE(), "m")));
    EXPECT_EQ(h.flushes, 2);

    // A stream that refuses the bytes: false, and the stream is usable again.
    RefusingBuf refusing;
    std::ostream out(&refusing);
    StreamHandler s(&out);
    EXPECT_FALSE(s.publish(LogRecord(OBJ_LEVEL_FINE(), "m")));
    EXPECT_TRUE(out.good()) << "the failed state is cleared for the next record";
    EXPECT_FALSE(s.publish(VestrelString("again")));
}

TEST(LogHandler, FileHandlerAppendsAndClosesWhenTheLastReferenceGoes)
{
    logtest::TempDir dir;
    std::string const path = dir.file("trace.log");
    {
        // The inner block closes this stream, so "old" is in the file before the handler opens it.
        std::ofstream pre(path);
        pre << "old";
    }
    // Created with new because dropping the last reference deletes the handler. The count starts
    // at 0, so whoever keeps the handler must first call incRefCount.
    auto *h = new FileHandler(VestrelString(path.c_str()));
    EXPECT_STREQ(h->getFileName().c_str(), path.c_str());
    EXPECT_EQ(h->getRefCount(), 0);
    EXPECT_EQ(h->incRefCount(), 1);
    EXPECT_EQ(h->incRefCount(), 2);
    LogRecord r(OBJ_LEVEL_FINE(), "m");
    EXPECT_TRUE(h->publish(r));
    // Read while the handler still has the file open, so publish must already have flushed the
    // record.
    EXPECT_EQ(logtest::readFile(path), "old" + std::string(r.toString().c_str()));
    EXPECT_EQ(logtest::openCount(path), 1);
    EXPECT_EQ(h->decRefCount(), 1);
    EXPECT_EQ(logtest::openCount(path), 1);
    // h dangles from here on; what follows looks only at the file.
    EXPECT_EQ(h->decRefCount(), 0);  // deletes the handler
    EXPECT_EQ(logtest::openCount(path), 0);
}

TEST(LogHandler, FileInMissingFolderFailsEveryWrite)
{
    logtest::TempDir dir;
    std::string const path = dir.file("missing/trace.log");
    // A file that can't be opened does not stop construction. The failure shows up as false from
    // each later publish and from flush.
    FileHandler h(OBJ_LEVEL_ALL(), VestrelString(path.c_str()));
    EXPECT_FALSE(h.publish(LogRecord(OBJ_LEVEL_FINE(), "m")));
    EXPECT_FALSE(h.publish(LogRecord(OBJ_LEVEL_FINE(), "m")));
    EXPECT_FALSE(h.flush());
    EXPECT_FALSE(logtest::exists(path));
}

}  // namespace
