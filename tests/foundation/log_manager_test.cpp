// Loggers, the log manager and the trace helper every module calls.
#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "foundation/CVstlSingleLock.h"
#include "foundation/LogManager.h"
#include "log_test_support.h"

namespace {

// Each test traces its own categories into its own folder and turns them off
// again, so the tests also pass when run together in one process.
class TraceTest : public ::testing::Test {
protected:
    // Runs before the fixture's members are destroyed, so categories let go of their files while
    // m_dir still exists. The result is ignored because a test may already have turned a category
    // off, or never turned it on.
    void TearDown() override
    {
        for (auto const &c : m_categories)
            LogManager::turnOffTracing(VestrelString(c.c_str()));
    }

    // Appends the running test's name, so Vstl_Zoning used in SecondTurnOnKeepsTheFirstFile gets
    // the suffix "_SecondTurnOnKeepsTheFirstFile". Two categories in one test need different
    // bases, because the suffix is the same for both.
    std::string category(std::string const &base)
    {
        std::string const name =
            base + "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Remembered before the caller turns tracing on, so TearDown also covers a test that
        // leaves early through a failed ASSERT.
        m_categories.push_back(name);
        return name;
    }

    // Static, so that a lambda that captures nothing can call it from another thread.
    static VestrelString v(std::string const &s) { return VestrelString(s.c_str()); }

    logtest::TempDir m_dir;
    // Names that TearDown turns off. A test that traces a plain constant without going through
    // category() must add it here itself.
    std::vector<std::string> m_categories;
};

TEST_F(TraceTest, NothingIsWrittenBeforeTracingStarts)
{
    std::string const cat = category(Vstl_Session);
    std::string const path = m_dir.file("trace.log");
    EXPECT_FALSE(LogManager::tracingOn(v(cat)));
    // A category that is not on is reported with a code of its own, distinct from a failed write.
    EXPECT_EQ(LogManager::trace(v(cat), "Entering ", "m", "", "f.cpp", 1), LogManager::INT_NO_LOGGER);
    EXPECT_EQ(LogManager::trace(v(cat), v("free message")), LogManager::INT_NO_LOGGER);
    EXPECT_FALSE(LogManager::turnOffTracing(v(cat)));
    EXPECT_FALSE(logtest::exists(path));

    EXPECT_TRUE(LogManager::turnOnTracing(v(cat), v(path)));
    EXPECT_TRUE(LogManager::tracingOn(v(cat)));
    // The file is created when tracing is turned on, not when the first record arrives.
    EXPECT_TRUE(logtest::exists(path));
    EXPECT_EQ(logtest::readFile(path), "") << "turning tracing on writes no record";
}

TEST_F(TraceTest, TraceHelperRecordLayout)
{
    std::string const cat = category(Vstl_Ext_API);
    std::string const path = m_dir.file("trace.log");
    ASSERT_TRUE(LogManager::turnOnTracing(v(cat), v(path)));
    // The prefix ends up in the Message field and the fourth parameter in Source Arguments. The
    // helper takes no class name, which is why that field reads "NA" below.
    EXPECT_EQ(LogManager::trace(v(cat), "Entering ", "OrvAPI_InitializeOrvaneAPI", "", __FILE__, 40),
              LogManager::INT_LOG_SUCCESS);
    EXPECT_EQ(LogManager::trace(v(cat), nullptr, "m2", nullptr, "", -1), LogManager::INT_LOG_SUCCESS);
    EXPECT_EQ(LogManager::trace(v(cat), v("free text")), LogManager::INT_LOG_SUCCESS);

    // Parsed while the category is still on, so the three records must have reached the file
    // without closing it.
    auto const recs = logtest::parseFile(logtest::readFile(path));
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[0].at("Level"), "4");
    EXPECT_EQ(recs[0].at("Level Name"), "FINE");
    EXPECT_EQ(recs[0].at("Logger Name"), cat);
    EXPECT_EQ(recs[0].at("Source File Name"), __FILE__);
    EXPECT_EQ(recs[0].at("Source Line Number"), "40");
    EXPECT_EQ(recs[0].at("Source Class Name"), "NA");
    EXPECT_EQ(recs[0].at("Source Method Name"), "OrvAPI_InitializeOrvaneAPI");
    // Empty rather than "NA", because a method name is given; the free message below has no
    // method.
    EXPECT_EQ(recs[0].at("Source Arguments"), "");
    EXPECT_EQ(recs[0].at("Message"), "Entering ");
    // Null prefix and text are written as "NULL".
    EXPECT_EQ(recs[1].at("Message"), "NULL");
    EXPECT_EQ(recs[1].at("Source Arguments"), "NULL");
    EXPECT_EQ(recs[1].at("Source Line Number"), "NA");
    // A free message is a FINE record without source fields.
    EXPECT_EQ(recs[2].at("Message"), "free text");
    EXPECT_EQ(recs[2].at("Level Name"), "FINE");
    EXPECT_EQ(recs[2].at("Source Method Name"), "NA");
    // Holds because no other record is built between the two calls; the counter is shared by the
    // whole process.
    EXPECT_EQ(std::stoul(recs[1].at("Sequence Number")), std::stoul(recs[0].at("Sequence Number")) + 1);
}

TEST_F(TraceTest, SecondTurnOnKeepsTheFirstFile)
{
    std::string const cat = category(Vstl_Zoning);
    std::string const first = m_dir.file("first.log"), second = m_dir.file("second.log");
    EXPECT_TRUE(LogManager::turnOnTracing(v(cat), v(first)));
    // False means that nothing changed. The second file is not even created, as the check below
    // shows.
    EXPECT_FALSE(LogManager::turnOnTracing(v(cat), v(second)));
    EXPECT_EQ(LogManager::trace(v(cat), v("x")), LogManager::INT_LOG_SUCCESS);
    EXPECT_EQ(logtest::parseFile(logtest::readFile(first)).size(), 1u);
    EXPECT_FALSE(logtest::exists(second));

    // Off and on again moves the category to the new file.
    EXPECT_TRUE(LogManager::turnOffTracing(v(cat)));
    EXPECT_TRUE(LogManager::turnOnTracing(v(cat), v(second)));
    EXPECT_EQ(LogManager::trace(v(cat), v("y")), LogManager::INT_LOG_SUCCESS);
    // Still one record: "y" went to the second file alone.
    EXPECT_EQ(logtest::parseFile(logtest::readFile(first)).size(), 1u);
    EXPECT_EQ(logtest::parseFile(logtest::readFile(second)).size(), 1u);
}

TEST_F(TraceTest, CategoriesSharingAFileShareOneHandler)
{
    std::string const a = category(Vstl_Discovery), b = category(Vstl_Eventing);
    std::string const path = m_dir.file("shared.log");
    ASSERT_TRUE(LogManager::turnOnTracing(v(a), v(path)));
    ASSERT_TRUE(LogManager::turnOnTracing(v(b), v(path)));
    LogManager &mgr = LogManager::instance();
    // A borrowed pointer, valid only while at least one of the two loggers holds a reference.
    Handler *ha = mgr.getLogger(v(a))->getHandler(0);
    ASSERT_NE(ha, nullptr);
    EXPECT_EQ(ha, mgr.getLogger(v(b))->getHandler(0));
    // One reference for each category's logger, while a single descriptor serves both.
    EXPECT_EQ(ha->getRefCount(), 2);
    EXPECT_EQ(logtest::openCount(path), 1);

    EXPECT_TRUE(LogManager::turnOffTracing(v(a)));
    // Safe to read here because b's logger still holds the handler. After b is turned off below,
    // ha must not be used again.
    EXPECT_EQ(ha->getRefCount(), 1);
    EXPECT_EQ(logtest::openCount(path), 1) << "the file stays open for the other category";
    EXPECT_EQ(LogManager::trace(v(b), v("still here")), LogManager::INT_LOG_SUCCESS);
    EXPECT_EQ(LogManager::trace(v(a), v("gone")), LogManager::INT_NO_LOGGER);

    EXPECT_TRUE(LogManager::turnOffTracing(v(b)));
    EXPECT_EQ(logtest::openCount(path), 0) << "the last category closes the file";
    auto const recs = logtest::parseFile(logtest::readFile(path));
    // "gone" was dropped, not written through the handler that b still had.
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].at("Message"), "still here");
}

TEST_F(TraceTest, SetFormsTurnOnAndOffOnlyWhatChanges)
{
    std::string const a = category(Vstl_API_State), b = category(Vstl_API_XML);
    std::string const fileA = m_dir.file("a.log"), fileB = m_dir.file("b.log");
    ASSERT_TRUE(LogManager::turnOnTracing(v(a), v(fileA)));

    // The set form returns true if it turned on at least one name. Here a is already on, so
    // nothing changes.
    EXPECT_FALSE(LogManager::turnOnTracing(std::set<VestrelString>{v(a)}, v(fileB)))
        << "every name already on";
    // Only b is new, so only b gets fileB; a keeps writing to fileA, as the records below prove.
    EXPECT_TRUE(LogManager::turnOnTracing(std::set<VestrelString>{v(a), v(b)}, v(fileB)));
    EXPECT_EQ(LogManager::trace(v(a), v("to a")), LogManager::INT_LOG_SUCCESS);
    EXPECT_EQ(LogManager::trace(v(b), v("to b")), LogManager::INT_LOG_SUCCESS);
    auto const recsA = logtest::parseFile(logtest::readFile(fileA));
    auto const recsB = logtest::parseFile(logtest::readFile(fileB));
    ASSERT_EQ(recsA.size(), 1u);
    ASSERT_EQ(recsB.size(), 1u);
    EXPECT_EQ(recsA[0].at("Message"), "to a");
    EXPECT_EQ(recsB[0].at("Message"), "to b");

    // Never turned on. Alone it makes the set form of turnOffTracing return false; together with
    // b, which is on, the result is true.
    std::string const never = category(Vstl_ConnectionMgr);
    EXPECT_FALSE(LogManager::turnOffTracing(std::set<VestrelString>{v(never)}));
    EXPECT_TRUE(LogManager::turnOffTracing(std::set<VestrelString>{v(never), v(b)}));
    EXPECT_FALSE(LogManager::tracingOn(v(b)));
    EXPECT_TRUE(LogManager::tracingOn(v(a)));
}

TEST_F(TraceTest, UnwritableFileGivesLogErrorAndStaysOn)
{
    std::string const cat = category(Vstl_Session);
    std::string const path = m_dir.file("no/such/folder/trace.log");
    // True says that the category was turned on, not that its file could be opened.
    EXPECT_TRUE(LogManager::turnOnTracing(v(cat), v(path)));
    // The error code, unlike INT_NO_LOGGER, tells the caller that a logger exists but could not
    // write the record.
    EXPECT_EQ(LogManager::trace(v(cat), "Entering ", "m", "", "f.cpp", 1), LogManager::INT_LOG_ERROR);
    EXPECT_EQ(LogManager::trace(v(cat), v("again")), LogManager::INT_LOG_ERROR);
    EXPECT_TRUE(LogManager::tracingOn(v(cat)));
}

TEST_F(TraceTest, LoggerLevelOffRefusesTraceRecords)
{
    std::string const cat = category(Vstl_Eventing);
    std::string const path = m_dir.file("trace.log");
    ASSERT_TRUE(LogManager::turnOnTracing(v(cat), v(path)));
    // Changes the logger that trace itself uses. Trace records are FINE (4), above OFF (0), so the
    // logger refuses them and the caller sees the same error code as for a failed write.
    LogManager::instance().getLogger(v(cat))->setLevel(OBJ_LEVEL_OFF());
    EXPECT_EQ(LogManager::trace(v(cat), "Entering ", "m", "", "f.cpp", 1), LogManager::INT_LOG_ERROR);
    EXPECT_EQ(logtest::readFile(path), "");
}

TEST(Logger, RecordBuildingOperations)
{
    std::ostringstream out;
    // Created with new and handed to the logger, whose reference takes the count from 0 to 1. The
    // test does not delete it.
    auto *handler = new StreamHandler(&out);
    Logger logger("L");
    logger.addHandler(handler);
    EXPECT_EQ(handler->getRefCount(), 1);

    struct Case {
        // A plain function pointer is enough, since the lambdas in the table capture nothing.
        bool (*call)(Logger &);
        char const *level, *levelName, *message, *cls, *method;
    } const cases[] = {
        {[](Logger &l) { return l.config("c"); }, "8", "CONFIG", "c", "NA", "NA"},
        {[](Logger &l) { return l.fine("f"); }, "4", "FINE", "f", "NA", "NA"},
        {[](Logger &l) { return l.finer("f"); }, "2", "FINER", "f", "NA", "NA"},
        {[](Logger &l) { return l.finest("f"); }, "1", "FINEST", "f", "NA", "NA"},
        {[](Logger &l) { return l.info("i"); }, "16", "INFO", "i", "NA", "NA"},
        {[](Logger &l) { return l.warning("w"); }, "32", "WARNING", "w", "NA", "NA"},
        {[](Logger &l) { return l.severe("s"); }, "64", "SEVERE", "s", "NA", "NA"},
        {[](Logger &l) { return l.log(OBJ_LEVEL_INFO(), "x", "fab"); }, "16", "INFO", "x", "NA", "NA"},
        {[](Logger &l) { return l.entering("C", "m"); }, "8", "CONFIG", "entering", "C", "m"},
        {[](Logger &l) { return l.exiting("C", "m"); }, "16", "INFO", "exiting", "C", "m"},
        {[](Logger &l) { return l.exiting("C", "m", "7"); }, "16", "INFO", "exiting with result: 7", "C", "m"},
    };
    // The level names are not always the obvious ones: entering writes a CONFIG record (8), while
    // exiting writes INFO (16) and appends its optional result to the message, as in "exiting with
    // result: 7".
    for (auto const &c : cases) {
        // Clears the previous case's text; otherwise parseFile would return more than one record.
        out.str("");
        EXPECT_TRUE(c.call(logger)) << c.message;
        auto const recs = logtest::parseFile(out.str());
        ASSERT_EQ(recs.size(), 1u) << c.message;
        EXPECT_EQ(recs[0].at("Level"), c.level) << c.message;
        EXPECT_EQ(recs[0].at("Level Name"), c.levelName) << c.message;
        EXPECT_EQ(recs[0].at("Message"), c.message);
        EXPECT_EQ(recs[0].at("Logger Name"), "L") << c.message;
        EXPECT_EQ(recs[0].at("Source Class Name"), c.cls) << c.message;
        EXPECT_EQ(recs[0].at("Source Method Name"), c.method) << c.message;
    }

    // The third argument replaces the logger's own name "L" in the record.
    LogRecord made = logger.getLogRecord(OBJ_LEVEL_WARNING(), "w", "Other");
    EXPECT_STREQ(made.getLoggerName().c_str(), "Other");
    EXPECT_EQ(made.getLevel().getValue(), 32);
}

TEST(Logger, HandlerListAndThreshold)
{
    std::ostringstream o1, o2;
    auto *h1 = new StreamHandler(&o1);
    auto *h2 = new StreamHandler(&o2);
    Logger logger("L", OBJ_LEVEL_FINE());
    // A logger without handlers reports success.
    EXPECT_TRUE(logger.log(LogRecord(OBJ_LEVEL_FINE(), "no handlers"))) << "nothing to fail";
    logger.addHandler(h1);
    // The position 0 puts h2 ahead of h1, although h1 was added first.
    logger.addHandler(h2, 0);  // front
    h2->incRefCount();         // the test keeps h2 alive after the logger drops it
    EXPECT_EQ(logger.getHandler(0), h2);
    EXPECT_EQ(logger.getHandler(1), h1);
    // An index past the end gives null.
    EXPECT_EQ(logger.getHandler(2), nullptr);
    EXPECT_EQ(logger.getHandlers().size(), 2u);

    EXPECT_TRUE(logger.fine("a"));
    // CONFIG is 8 and the logger's limit is 4, so neither handler gets the record; both streams
    // still hold one.
    EXPECT_FALSE(logger.config("b")) << "above the logger's threshold";
    EXPECT_EQ(logtest::parseFile(o1.str()).size(), 1u);
    EXPECT_EQ(logtest::parseFile(o2.str()).size(), 1u);

    h1->setLevel(OBJ_LEVEL_OFF());
    // The result is false as soon as one handler refuses, yet the loop does not stop there: h2 now
    // has two records.
    EXPECT_FALSE(logger.fine("c")) << "one handler refused";
    EXPECT_EQ(logtest::parseFile(o2.str()).size(), 2u) << "the others still write";

    logger.removeHandler(0);
    // Index 0 was h2, whose count drops from 2 to 1. The test's own reference keeps it readable.
    EXPECT_EQ(h2->getRefCount(), 1);
    logger.removeHandler(5);  // outside the list: nothing happens
    EXPECT_EQ(logger.getHandlers().size(), 1u);
    // Gives back the test's reference, the last one on h2.
    h2->decRefCount();
}

TEST_F(TraceTest, EightThreadsTwoCategoriesOneFile)
{
    std::string const a = category(Vstl_Session), b = category(Vstl_Zoning);
    std::string const path = m_dir.file("shared.log");
    ASSERT_TRUE(LogManager::turnOnTracing(v(a), v(path)));
    ASSERT_TRUE(LogManager::turnOnTracing(v(b), v(path)));

    int const kThreads = 8, kPerThread = 250;
    // Raised by several workers at once, hence atomic. Its value is checked after they have been
    // joined.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is captured by value because the loop changes it while earlier threads are running.
        // The rest is captured by reference and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kPerThread; ++i) {
                // Alternates the category from call to call, and neighbouring threads start on
                // opposite ones. With 250 calls each thread makes 125 per category, so eight
                // threads make 1000 for each. The reference keeps the temporary string alive until
                // the end of the iteration.
                VestrelString const &cat = (i + t) % 2 ? v(a) : v(b);
                std::string const text = "thread " + std::to_string(t) + " call " + std::to_string(i);
                if (LogManager::trace(cat, (i % 2) ? "Entering " : "Exiting ", "worker", text.c_str(),
                                      __FILE__, __LINE__) != LogManager::INT_LOG_SUCCESS)
                    ++failures;
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(failures.load(), 0);

    // Stopping one category keeps the file open for the other.
    ASSERT_TRUE(LogManager::turnOffTracing(v(a)));
    // The last record in the file, and one that the workers did not write; the checks below rely
    // on both.
    EXPECT_EQ(LogManager::trace(v(b), v("after")), LogManager::INT_LOG_SUCCESS);
    EXPECT_EQ(LogManager::trace(v(a), v("dropped")), LogManager::INT_NO_LOGGER);

    auto const recs = logtest::parseFile(logtest::readFile(path));
    // 8 * 250 + 1 = 2001: the workers' records and "after". "dropped" must not appear.
    ASSERT_EQ(recs.size(), static_cast<size_t>(kThreads * kPerThread + 1));
    int perCategory[2] = {0, 0};
    for (size_t i = 0; i < recs.size(); ++i) {
        if (i > 0) {
            // File order must equal number order. This holds only if taking a number and writing
            // the record form one step across threads; otherwise a thread holding number 8 could
            // write before the one holding 7.
            ASSERT_EQ(std::stoul(recs[i].at("Sequence Number")),
                      std::stoul(recs[i - 1].at("Sequence Number")) + 1)
                << "record " << i;
        }
        std::string const &logger = recs[i].at("Logger Name");
        ASSERT_TRUE(logger == a || logger == b) << logger;
        ++perCategory[logger == a ? 0 : 1];
        // The last record is the free message "after", which has no method or arguments, so it is
        // left out here.
        if (i + 1 < recs.size()) {
            EXPECT_EQ(recs[i].at("Source Method Name"), "worker");
            EXPECT_EQ(recs[i].at("Source Arguments").compare(0, 7, "thread "), 0);
        }
    }
    EXPECT_EQ(perCategory[0], kThreads * kPerThread / 2);
    // 1000 from the workers plus "after", which went to b.
    EXPECT_EQ(perCategory[1], kThreads * kPerThread / 2 + 1);
    EXPECT_EQ(recs.back().at("Message"), "after");
}

}  // namespace

TEST_F(TraceTest, CategoriesNotTracedNeitherLockNorWrite)
{
    std::string const path = m_dir.file("trace.log");
    // Uses the plain constants instead of category(), because the check below compares with the
    // literal text of the name.
    EXPECT_FALSE(LogManager::mayTrace(Vstl_Zoning));
    ASSERT_TRUE(LogManager::turnOnTracing(v(Vstl_Zoning), v(path)));
    // Added by hand because category() was not used; TearDown then turns tracing off even if a
    // later ASSERT ends the test.
    m_categories.push_back(Vstl_Zoning);
    EXPECT_TRUE(LogManager::mayTrace(Vstl_Zoning));
    // The temporary string holds the same characters at a different address, so a comparison of
    // pointers would fail here.
    EXPECT_TRUE(LogManager::mayTrace(std::string("Vstl_Zoning").c_str()));  // by text, not by address
    EXPECT_FALSE(LogManager::mayTrace(Vstl_Session));

    // While another thread holds the process-wide tracing lock, traces of a
    // category that is not traced still come back at once.
    std::atomic<bool> held{false}, release{false};
    std::thread holder([&] {
        // The guard lives until release is set, so the lock stays taken while the other thread
        // traces.
        CVstlSingleLock guard(&LogManager::m_objStaticMutex().mutex(), true);
        held = true;
        while (!release)
            std::this_thread::yield();
    });
    // Without this wait the traces could run before the lock is taken, and the test would prove
    // nothing.
    while (!held)
        std::this_thread::yield();
    // launch::async forces a thread of its own. A deferred task would not start until get(), and
    // the wait below would never report it as ready.
    auto untraced = std::async(std::launch::async, [] {
        LogManager::tracef(Vstl_Session, "formatted %d", 1);
        return LogManager::trace(Vstl_Session, "Entering ", "m", "", __FILE__, __LINE__) +
               LogManager::trace(v(Vstl_Session), v("free message"));
    });
    // The time limit turns a blocked trace into a failed check instead of a hang.
    bool returned = untraced.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    // Release and join come before the ASSERT. Leaving the test with holder still joinable would
    // end the process, and the destructor of the future would wait for a task that may itself be
    // waiting for the lock.
    release = true;
    holder.join();
    ASSERT_TRUE(returned) << "a trace of a category not traced waited for the tracing lock";
    // Both calls must return INT_NO_LOGGER; the task adds their results.
    EXPECT_EQ(2 * LogManager::INT_NO_LOGGER, untraced.get());

    EXPECT_EQ(LogManager::trace(Vstl_Zoning, "Entering ", "m", "", __FILE__, __LINE__), LogManager::INT_LOG_SUCCESS);
    // The single record is the Vstl_Zoning one; the Vstl_Session calls left nothing in the file.
    EXPECT_EQ(logtest::parseFile(logtest::readFile(path)).size(), 1u);
    EXPECT_TRUE(LogManager::turnOffTracing(v(Vstl_Zoning)));
    EXPECT_FALSE(LogManager::mayTrace(Vstl_Zoning));
}
