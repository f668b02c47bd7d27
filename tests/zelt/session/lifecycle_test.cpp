/*
 * Drives the library through its C calls and checks the return codes and the state left behind
 * when it starts, stops, fails part way through a start or is used from several threads at once.
 * The state under test is process-wide, so the fixture stops the library and empties the host list
 * before a test and puts hook, wait bound and environment back afterwards. HeldCall keeps one
 * guarded call in flight for a shutdown to wait on, and failingStep breaks a start at a chosen
 * step. Other tests pin down the host list and the tracing calls.
 */
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "connection/Connection_Mgr_Impl_Std.h"
#include "foundation/ShutdownLock.h"
#include "zelt/session/FabricProxyEntryList.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/admin/KtManager.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/DiagEventManager.h"
#include "zelt/session/SessionMgr.h"

namespace {

class LifecycleTest : public ::testing::Test {
protected:
    void SetUp() override {
        InitializationMgr::setShutdownPollMillis(5);
        InitializationMgr::setStartStepHook(nullptr);
        // The hook is already cleared and the list is emptied last, so a test begins stopped and
        // without hosts whatever ran before it.
        if (InitializationMgr::isInitialized()) OrvAPI_ShutdownOrvaneAPI();
        FabricProxyEntryList::clear();
    }
    // Runs even when an ASSERT has ended the test early, so whatever a test changes for the whole
    // process is put back here and not at the end of the test body.
    void TearDown() override {
        InitializationMgr::setStartStepHook(nullptr);
        ShutdownLock::setShutdownWaitSeconds(ShutdownLock::DEFAULT_SHUTDOWN_WAIT_SECONDS);
        if (InitializationMgr::isInitialized()) OrvAPI_ShutdownOrvaneAPI();
        unsetenv("FABRIC_CONFIG_FILE");
        if (!tempFile.empty()) std::remove(tempFile.c_str());
    }

    // mkstemp writes the final name over the six X characters, so the template has to be a
    // writable array. TearDown deletes just the path stored last, so a test should call this once.
    std::string writeTemp(std::string const& content) {
        char name[] = "/tmp/orv_hostsXXXXXX";
        int fd = mkstemp(name);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(static_cast<ssize_t>(content.size()), write(fd, content.data(), content.size()));
        close(fd);
        tempFile = name;
        return tempFile;
    }

    // Copies the names into strings before the list object is freed, since its pointers must not
    // be used after that. A null list gives an empty result, next to the failed expectation on the
    // return code.
    std::vector<std::string> listedHosts() {
        OrvAPI_ProxyEntryList* list = nullptr;
        EXPECT_EQ(0, OrvAPI_ListProxyEntries(&list));
        std::vector<std::string> hosts;
        if (list == nullptr) return hosts;
        for (int i = 0; i < list->iNumEntries; ++i) hosts.push_back(list->pEntries[i].pcHostName);
        EXPECT_EQ(0, orvFreeObject(list));
        return hosts;
    }

    std::string tempFile;
};

// The casts are there because the C record has non-const fields. The record only borrows the
// pointers, so the strings must outlive it; null is passed through for the invalid-input cases.
OrvAPI_ProxyEntry entry(char const* host, char const* user, char const* pw) {
    return OrvAPI_ProxyEntry{const_cast<char*>(host), const_cast<char*>(user), const_cast<char*>(pw)};
}

// A guarded call that another thread holds in flight until finish().
class HeldCall {
public:
    // Returns only once the other thread is inside its guard, so a test can count on one call in
    // flight. That wait also keeps the local promise alive for the thread that refers to it, and
    // orders the write of admitted_ before the read here.
    HeldCall() {
        std::promise<void> inCall;
        std::future<void> entered = inCall.get_future();
        thread_ = std::thread([this, &inCall] {
            ApiCallGuard guard;
            admitted_ = guard.admitted();
            inCall.set_value();
            released_.wait();
        });
        entered.wait();
        EXPECT_TRUE(admitted_);
    }
    // Ends the thread when a test leaves early; destroying a std::thread that is still joinable
    // would terminate the process.
    ~HeldCall() { finish(); }
    // May be called twice: after the join the thread is no longer joinable, so the destructor's
    // call returns before a second set_value, which would throw.
    void finish() {
        if (!thread_.joinable()) return;
        release_.set_value();
        thread_.join();
    }

private:
    std::promise<void> release_;
    // Must stay declared after release_, because members are initialised in declaration order and
    // this one takes its future from it.
    std::shared_future<void> released_ = release_.get_future().share();
    bool admitted_ = false;
    std::thread thread_;
};

}  // namespace

TEST_F(LifecycleTest, InitialiseShutDownAndInitialiseAgain) {
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    EXPECT_TRUE(InitializationMgr::isInitialized());
    // Starting twice is refused with -99 and leaves the running library as it was; the shutdown
    // below still succeeds.
    EXPECT_EQ(-99, OrvAPI_InitializeOrvaneAPI(nullptr));
    Connection_Mgr_Impl_Std* firstMgr = Connection_Mgr_Impl_Std::getConnectionManager();
    EXPECT_NE(nullptr, firstMgr);
    EXPECT_TRUE(EventManager::exists());
    EXPECT_TRUE(DiagEventManager::instance()->enabled());
    struct sigaction pipe;
    // With a null new action sigaction only reports the current handling and changes nothing.
    ASSERT_EQ(0, sigaction(SIGPIPE, nullptr, &pipe));
    EXPECT_EQ(SIG_IGN, pipe.sa_handler);  // a write to a closed peer is an error, not the end

    ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    EXPECT_EQ(0, InitializationMgr::state());
    EXPECT_EQ(nullptr, Connection_Mgr_Impl_Std::getConnectionManager());
    EXPECT_FALSE(EventManager::exists());
    EXPECT_EQ(nullptr, SessionMgr::PeekSessionMgr());
    EXPECT_EQ(-98, OrvAPI_ShutdownOrvaneAPI());

    // A second full start shows that the shutdown left nothing behind that would block or break
    // the next one.
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    EXPECT_NE(nullptr, Connection_Mgr_Impl_Std::getConnectionManager());
    EXPECT_TRUE(EventManager::exists());
    OrvAPI_ProxyEntry e = entry("10.1.1.1", "u", "p");
    EXPECT_EQ(0, OrvAPI_AppendProxyEntry(&e));
    EXPECT_EQ(std::vector<std::string>{"10.1.1.1"}, listedHosts());
    ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    // The shutdown call empties the list.
    EXPECT_TRUE(FabricProxyEntryList::getProxyEntryList().getProxyEntryVector().empty());
}

TEST_F(LifecycleTest, ShutdownWaitsForAGuardedCallAndLaterCallsGetMinus98) {
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    HeldCall call;
    // The shutdown blocks until the held call ends, so it needs its own thread; run here, it would
    // keep finish() from being reached until the wait bound expired.
    auto shutdown = std::async(std::launch::async, [] { return OrvAPI_ShutdownOrvaneAPI(); });
    // While the call is in flight the library stays initialised.
    for (int i = 0; i < 20; ++i) {
        // Holds whether the other thread has yet to begin the shutdown or is already waiting in
        // it, so the result does not depend on timing.
        EXPECT_TRUE(InitializationMgr::isInitialized());
        std::this_thread::yield();
    }
    // Only the held call is counted, not the shutdown that waits for the count to fall.
    EXPECT_EQ(1, InitializationMgr::callsInFlight());
    call.finish();
    EXPECT_EQ(0, shutdown.get());
    EXPECT_EQ(0, InitializationMgr::state());

    OrvAPI_ProxyEntry e = entry("h", "u", "p");
    OrvAPI_ProxyEntryList* list = nullptr;
    OID_t out;
    int a, b;
    EXPECT_EQ(-98, OrvAPI_AppendProxyEntry(&e));
    EXPECT_EQ(-98, OrvAPI_RemoveProxyEntry(&e));
    EXPECT_EQ(-98, OrvAPI_ListProxyEntries(&list));
    EXPECT_EQ(nullptr, list);
    EXPECT_EQ(-98, OrvAPI_ShutdownOrvaneAPI());
    EXPECT_EQ(-98, EncodeDomainPortRef(1, 1, &out));
    EXPECT_EQ(-98, DecodeDomainPortRef(out, &a, &b));
    // Calls refused with -98 must count themselves out too; one left over would make a later
    // shutdown wait for nothing.
    EXPECT_EQ(0, InitializationMgr::callsInFlight());
}

TEST_F(LifecycleTest, ShutdownGivesUpOnACallHeldPastTheBoundTracesAndStopsTheLibrary) {
    char traceFile[] = "/tmp/orv_shutdown_traceXXXXXX";
    // mkstemp is used only to create the file under a unique name; tracing is given the path, so
    // the descriptor is closed at once.
    close(mkstemp(traceFile));
    OrvAPI_TraceID state{const_cast<char*>("Vstl_API_State")};
    // Tracing is started while the library is still stopped, so it covers the whole start and
    // shutdown.
    ASSERT_EQ(0, OrvAPI_StartTracing(&state, traceFile));
    ShutdownLock::setShutdownWaitSeconds(1);
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    HeldCall call;

    // The call outlasts the bound: the shutdown returns and the library is stopped.
    EXPECT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    EXPECT_EQ(0, InitializationMgr::state());
    EXPECT_EQ(nullptr, Connection_Mgr_Impl_Std::getConnectionManager());
    // Giving up does not forget the call: it is still counted although the library has stopped.
    EXPECT_EQ(1, InitializationMgr::callsInFlight());
    OrvAPI_ProxyEntryList* list = nullptr;
    EXPECT_EQ(-98, OrvAPI_ListProxyEntries(&list));

    // It starts again, and the late call counts itself out when it ends.
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    EXPECT_NE(nullptr, Connection_Mgr_Impl_Std::getConnectionManager());
    call.finish();
    // The count goes from 1 to 0 across the restart. A start that reset it to 0 would let the late
    // call take it below zero.
    EXPECT_EQ(0, InitializationMgr::callsInFlight());
    EXPECT_EQ(0, OrvAPI_ListProxyEntries(&list));
    EXPECT_EQ(0, orvFreeObject(list));
    EXPECT_EQ(0, OrvAPI_StopTracing(&state));

    std::FILE* f = std::fopen(traceFile, "r");
    ASSERT_NE(nullptr, f);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fclose(f);
    std::remove(traceFile);
    // The 1 second is the bound set above and the 1 call is the held one.
    EXPECT_NE(std::string::npos, text.find("gave up waiting after 1 seconds with 1 calls in flight")) << text;
    EXPECT_NE(std::string::npos, text.find("Orvane API shut down")) << text;
}

TEST_F(LifecycleTest, ConcurrentCallsAndShutdownNeverOverlap) {
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    std::atomic<bool> stop{false};
    // Counts calls that were admitted but found the library not initialised; a single one means a
    // shutdown overtook a running call.
    std::atomic<int> admittedAfterShutdown{0};
    std::vector<std::thread> callers;
    for (int t = 0; t < 4; ++t)
        callers.emplace_back([&] {
            while (!stop.load()) {
                // The guard lives for one turn of the loop, so each call ends again and the
                // shutdown can see the count reach zero.
                ApiCallGuard guard;
                // A call that was admitted runs with the library initialised.
                if (guard.admitted() && !InitializationMgr::isInitialized()) ++admittedAfterShutdown;
            }
        });
    EXPECT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    // Set only after the shutdown has returned, so the callers keep trying before, during and
    // after it. They are joined before the locals they refer to go away.
    stop.store(true);
    for (auto& t : callers) t.join();
    EXPECT_EQ(0, admittedAfterShutdown.load());
}

namespace {
// The hook receives only the step number, so the step that is to fail is handed over through this
// global.
int g_failAt = 0;
void failingStep(int step) {
    if (step == g_failAt) throw std::bad_alloc();
}
}  // namespace

TEST_F(LifecycleTest, FailedInitialisationIsUndoneAndCanBeRetried) {
    // Failing at different depths checks the undoing of a short start as well as a long one: with
    // 5, steps 1 to 4 pass and the fifth throws.
    for (int failAt : {1, 5, 9, 13}) {
        SCOPED_TRACE(failAt);
        g_failAt = failAt;
        InitializationMgr::setStartStepHook(failingStep);
        EXPECT_EQ(-2, OrvAPI_InitializeOrvaneAPI(nullptr));
        EXPECT_EQ(0, InitializationMgr::state());
        EXPECT_EQ(nullptr, Connection_Mgr_Impl_Std::getConnectionManager());
        EXPECT_FALSE(EventManager::exists());
        EXPECT_FALSE(DiagEventManager::exists());
        EXPECT_EQ(nullptr, KtManager::instance());
        EXPECT_EQ(0, InitializationMgr::callsInFlight());
        // Without this the retry would fail at the same step again.
        InitializationMgr::setStartStepHook(nullptr);
        ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
        EXPECT_NE(nullptr, Connection_Mgr_Impl_Std::getConnectionManager());
        // Back to stopped for the next round, whose start would otherwise be refused with -99
        // before any step ran.
        ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    }
    // The implicit initialisation of InitializeOrvane is undone the same way.
    g_failAt = 4;
    InitializationMgr::setStartStepHook(failingStep);
    char const* hosts[] = {"10.0.0.1", nullptr};
    EXPECT_EQ(-2, InitializeOrvane(const_cast<char**>(hosts)));
    EXPECT_EQ(0, InitializationMgr::state());
}

TEST_F(LifecycleTest, InitializeOrvaneHostListAndFile) {
    char const* hosts[] = {"10.0.0.1", "10.0.0.1", "", "10.0.0.2", nullptr};
    ASSERT_EQ(0, InitializeOrvane(const_cast<char**>(hosts)));
    EXPECT_TRUE(InitializationMgr::isInitialized());
    EXPECT_EQ(std::vector<std::string>{"10.0.0.1"}, listedHosts());

    std::string longLine(250, 'x');
    std::string path = writeTemp("10.0.0.7\n\n[switch one]\n" + longLine + "\nlast");
    ASSERT_EQ(0, setenv("FABRIC_CONFIG_FILE", path.c_str(), 1));
    ASSERT_EQ(0, InitializeOrvane(nullptr));
    // The file replaces the earlier 10.0.0.1. An empty line and a bracketed line become entries
    // like any other, the 250 characters split into 199 and 51, and the last line needs no
    // newline.
    std::vector<std::string> expected = {"10.0.0.7", "", "[switch one]", std::string(199, 'x'), std::string(51, 'x'),
                                         "last"};
    // A line longer than 199 characters is read in pieces, each an entry.
    EXPECT_EQ(expected, listedHosts());

    // Unset variable or unreadable file: -3, library initialised, list kept.
    unsetenv("FABRIC_CONFIG_FILE");
    EXPECT_EQ(-3, InitializeOrvane(nullptr));
    ASSERT_EQ(0, setenv("FABRIC_CONFIG_FILE", "/nonexistent/orv/hosts", 1));
    EXPECT_EQ(-3, InitializeOrvane(nullptr));
    EXPECT_TRUE(InitializationMgr::isInitialized());
    EXPECT_EQ(expected, listedHosts());

    // The start-up call with its clear flag empties the list; InitializeOrvane
    // on demand does not clear before loading.
    ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    OrvAPI_ProxyEntry e = entry("kept", "", "");
    // Added to the list directly, because the append call would return -98 while the library is
    // stopped.
    FabricProxyEntryList::getProxyEntryList().addProxyEntry(FabricProxyEntry(IPAddress("kept")));
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    EXPECT_TRUE(listedHosts().empty());
    // Success instead of -200 confirms that the earlier entry of this name is really gone.
    EXPECT_EQ(0, OrvAPI_AppendProxyEntry(&e));
}

TEST_F(LifecycleTest, ProxyEntryCalls) {
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    OrvAPI_ProxyEntryList* list = nullptr;
    ASSERT_EQ(0, OrvAPI_ListProxyEntries(&list));
    EXPECT_EQ(0, list->iNumEntries);
    // An empty list is still an object the caller has to free; only its array pointer is null.
    EXPECT_EQ(nullptr, list->pEntries);
    EXPECT_EQ(0, orvFreeObject(list));

    OrvAPI_ProxyEntry a = entry("SW1", "admin", "secret");
    // Same host with another user and password: the host alone decides what a duplicate is, and
    // its case counts, so sw1 below is a new entry.
    OrvAPI_ProxyEntry a2 = entry("SW1", "other", "x");
    OrvAPI_ProxyEntry lower = entry("sw1", "", "");
    OrvAPI_ProxyEntry b = entry("10.0.0.9", "root", "pw2");
    EXPECT_EQ(0, OrvAPI_AppendProxyEntry(&a));
    EXPECT_EQ(-200, OrvAPI_AppendProxyEntry(&a2));
    EXPECT_EQ(0, OrvAPI_AppendProxyEntry(&lower));
    EXPECT_EQ(0, OrvAPI_AppendProxyEntry(&b));

    struct {
        OrvAPI_ProxyEntry e;
        bool nullRecord;
    } invalid[] = {{entry(nullptr, "u", "p"), false}, {entry("h", nullptr, "p"), false},
                   {entry("h", "u", nullptr), false}, {entry("h", "u", "p"), true}};
    // None of these may leave an entry behind, which the count of 3 below confirms.
    for (auto& c : invalid) EXPECT_EQ(-3, OrvAPI_AppendProxyEntry(c.nullRecord ? nullptr : &c.e));

    ASSERT_EQ(0, OrvAPI_ListProxyEntries(&list));
    ASSERT_EQ(3, list->iNumEntries);
    EXPECT_STREQ("SW1", list->pEntries[0].pcHostName);
    // Still the first user: the refused duplicate did not overwrite the entry.
    EXPECT_STREQ("admin", list->pEntries[0].pcUser);
    EXPECT_STREQ("sw1", list->pEntries[1].pcHostName);
    EXPECT_STREQ("10.0.0.9", list->pEntries[2].pcHostName);
    for (int i = 0; i < 3; ++i) {
        ASSERT_NE(nullptr, list->pEntries[i].pcPassword);
        // Passwords are never handed back. The entries were added with "secret", "" and "pw2", yet
        // each one lists as an empty string, not as null.
        EXPECT_STREQ("", list->pEntries[i].pcPassword);
    }
    EXPECT_EQ(0, orvFreeObject(list));
    EXPECT_EQ(-3, OrvAPI_ListProxyEntries(nullptr));

    // Removal looks at the host only, so a null user and password are accepted here although
    // append refuses them.
    OrvAPI_ProxyEntry removeSw1 = entry("SW1", nullptr, nullptr);
    EXPECT_EQ(0, OrvAPI_RemoveProxyEntry(&removeSw1));
    EXPECT_EQ(-201, OrvAPI_RemoveProxyEntry(&removeSw1));
    OrvAPI_ProxyEntry noHost = entry(nullptr, "u", "p");
    EXPECT_EQ(-3, OrvAPI_RemoveProxyEntry(&noHost));
    EXPECT_EQ(-3, OrvAPI_RemoveProxyEntry(nullptr));
    EXPECT_EQ((std::vector<std::string>{"sw1", "10.0.0.9"}), listedHosts());
}

// The library is not initialised here: the tracing calls work without it and do not answer -98.
TEST_F(LifecycleTest, TracingCalls) {
    char fileA[] = "/tmp/orv_traceAXXXXXX";
    char fileB[] = "/tmp/orv_traceBXXXXXX";
    close(mkstemp(fileA));
    close(mkstemp(fileB));
    OrvAPI_TraceID zoning{const_cast<char*>("Vstl_Zoning")};
    OrvAPI_TraceID all{const_cast<char*>("Vstl_All")};
    OrvAPI_TraceID never{const_cast<char*>("Vstl_NeverStarted")};
    OrvAPI_TraceID none{nullptr};
    EXPECT_EQ(-3, OrvAPI_StartTracing(nullptr, fileA));
    EXPECT_EQ(-3, OrvAPI_StartTracing(&none, fileA));
    EXPECT_EQ(-3, OrvAPI_StartTracing(&zoning, nullptr));
    EXPECT_EQ(-3, OrvAPI_StartTracing(&zoning, const_cast<char*>("")));
    EXPECT_EQ(0, OrvAPI_StartTracing(&zoning, fileA));
    EXPECT_EQ(-210, OrvAPI_StartTracing(&zoning, fileB));
    // Starting the all category is allowed while a single one is already on; only a second start
    // of the same category gives -210.
    EXPECT_EQ(0, OrvAPI_StartTracing(&all, fileB));
    EXPECT_EQ(-210, OrvAPI_StartTracing(&all, fileB));
    EXPECT_EQ(0, OrvAPI_Trace(&zoning, const_cast<char*>("hello zoning")));
    EXPECT_EQ(-97, OrvAPI_Trace(&never, const_cast<char*>("x")));
    // Although it was started, the all category cannot be written to directly and answers like one
    // never started.
    EXPECT_EQ(-97, OrvAPI_Trace(&all, const_cast<char*>("x")));
    EXPECT_EQ(-3, OrvAPI_Trace(&zoning, nullptr));
    EXPECT_EQ(0, OrvAPI_StopTracing(&all));
    EXPECT_EQ(-97, OrvAPI_StopTracing(&all));
    // Stopping the all category ended this one too, so there is nothing left to stop.
    EXPECT_EQ(-97, OrvAPI_StopTracing(&zoning));
    EXPECT_EQ(-3, OrvAPI_StopTracing(nullptr));
    // The message went to the first file of its category.
    std::FILE* f = std::fopen(fileA, "r");
    ASSERT_NE(nullptr, f);
    char buf[4096] = {0};
    size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    EXPECT_NE(nullptr, std::strstr(std::string(buf, n).c_str(), "hello zoning"));
    std::remove(fileA);
    std::remove(fileB);
}

// Looking for the host and adding it must be one step. If they were separate, two threads could
// both find it absent and both get 0.
TEST_F(LifecycleTest, ConcurrentAppendsOfOneHostLeaveOneEntry) {
    ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
    std::atomic<int> added{0}, present{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            std::string user = "user" + std::to_string(t);
            OrvAPI_ProxyEntry e = entry("10.2.2.2", user.c_str(), "pw");
            int rc = OrvAPI_AppendProxyEntry(&e);
            if (rc == 0) ++added;
            if (rc == -200) ++present;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(1, added.load());
    // One success and seven duplicates account for all eight threads, so no call returned any
    // other code.
    EXPECT_EQ(7, present.load());
    EXPECT_EQ(std::vector<std::string>{"10.2.2.2"}, listedHosts());
}

TEST_F(LifecycleTest, InitialisationCallsDuringAStateChange) {
    char const* hosts[] = {"10.0.0.1", nullptr};
    OrvAPI_ProxyEntry e = entry("h", "u", "p");
    struct {
        int state;
        int initApi, initOrvane, append, shutdown;
    } cases[] = {
        {1, -230, -230, -98, -98},  // initialising
        {3, -216, -216, -98, -98},  // shutting down
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.state);
        // Sets the state number alone, without running a start or a shutdown, so the brief states
        // in between can be tested without racing a second thread.
        InitializationMgr::setInitialized(c.state);
        EXPECT_EQ(c.initApi, OrvAPI_InitializeOrvaneAPI(nullptr));
        EXPECT_EQ(c.initOrvane, InitializeOrvane(const_cast<char**>(hosts)));
        EXPECT_EQ(c.append, OrvAPI_AppendProxyEntry(&e));
        EXPECT_EQ(c.shutdown, OrvAPI_ShutdownOrvaneAPI());
        // A refused call must leave the change in progress alone and not move the state itself.
        EXPECT_EQ(c.state, InitializationMgr::state());
        EXPECT_EQ(0, InitializationMgr::callsInFlight());
    }
    // Reset by hand, since TearDown only shuts down an initialised library; a state left at 3
    // would make the next test's start return -216.
    InitializationMgr::setInitialized(0);
    // The refused InitializeOrvane calls must not have stored their host either.
    EXPECT_TRUE(FabricProxyEntryList::getProxyEntryList().getProxyEntryVector().empty());
}
