// The logon check on the stand-in loader, against the test security package:
// results, messages, provider variants, version-dependent loading, and that
// nothing of a check outlives it.
#include "bridges/ntlogon/WinLogonBridge.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Counters exported by one security package library. The pointers hold whatever dlsym returned, so
// they are usable only when the library exports these names.
struct Provider {
    int (*openHandles)();
    int (*overlaps)();
    long (*calls)();
};

// Opening a path that is already loaded gives the same library object, so the counters read here
// are the ones a check through that path has changed. They keep their values from test to test.
Provider provider(const char* path) {
    void* h = dlopen(path, RTLD_NOW | RTLD_LOCAL);  // stays loaded: built with -z nodelete
    EXPECT_NE(h, nullptr) << dlerror();
    // The members are filled through a void** view because dlsym returns an object pointer, not a
    // function pointer.
    Provider p{};
    *reinterpret_cast<void**>(&p.openHandles) = dlsym(h, "sspisim_openHandles");
    *reinterpret_cast<void**>(&p.overlaps) = dlsym(h, "sspisim_overlaps");
    *reinterpret_cast<void**>(&p.calls) = dlsym(h, "sspisim_calls");
    return p;
}

// Compares the whole table byte by byte with a zeroed one, so a single entry left set after a
// check makes this false.
bool tableEmpty() {
    SecurityEntryTable empty{};
    return std::memcmp(&g_securityEntries, &empty, sizeof empty) == 0;
}

class WinLogon : public ::testing::Test {
protected:
    void SetUp() override {
        // TheSecurityLibraryFollowsTheWindowsVersion compares the complete list of loaded names,
        // so none may remain from an earlier test.
        win32lite::reset();
        setenv("ORV_SSPI_PROVIDER", SSPISIM_PATH, 1);
        // One account has a domain and the other has none, which is why bob is checked with an
        // empty domain.
        setenv("SSPISIM_ACCOUNTS", "CORP\\alice=Secret1;bob=pw2", 1);
        // The environment belongs to the whole process, and GuestFallbackIsNotALogon leaves its
        // setting in place, so each test clears the switches first.
        for (const char* v : {"SSPISIM_GUEST", "SSPISIM_STEP1", "SSPISIM_STEP2", "SSPISIM_STEP3", "SSPISIM_STEP4"})
            unsetenv(v);
        sim = provider(SSPISIM_PATH);
    }
    void TearDown() override {
        // Nothing of a check outlives it: library unloaded, table cleared,
        // every handle and buffer of the package and the heap released.
        EXPECT_TRUE(tableEmpty());
        EXPECT_EQ(win32lite::modulesOpen(), 0);
        EXPECT_EQ(win32lite::heapBlocksOpen(), 0);
        // The pointer can still be called after the bridge has unloaded the library, because
        // provider() keeps it in memory.
        EXPECT_EQ(sim.openHandles(), 0);
        // The variant is a separate library with its own count, so the package's zero above says
        // nothing about it. If no test has used it yet, this call loads it.
        EXPECT_EQ(provider(SSPISIM_NOCOMPLETE_PATH).openHandles(), 0);
        win32lite::reset();
    }
    // The result of one check and what it wrote to standard error.
    int check(const char* domain, const char* user, const char* password, std::string* err = nullptr) {
        ::testing::internal::CaptureStderr();
        int r = CheckLogonByHandshake(domain, user, password);
        // The test framework allows one capture of standard error at a time, so check() must not
        // run on several threads at once.
        std::string text = ::testing::internal::GetCapturedStderr();
        if (err) *err = text;
        return r;
    }
    Provider sim{};
};

TEST_F(WinLogon, RightWrongAndUnknownCredentials) {
    std::string err;
    EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 1);
    EXPECT_EQ(err, "");
    EXPECT_EQ(check("corp", "ALICE", "Secret1"), 1) << "names compare without case";
    EXPECT_EQ(check(nullptr, "alice", "Secret1"), 1) << "no domain: the user alone";
    EXPECT_EQ(check("", "bob", "pw2"), 1);

    EXPECT_EQ(check("CORP", "alice", "wrong", &err), 0);
    EXPECT_EQ(err, "AcceptSecurityContext failed with 8009030C\n");
    EXPECT_EQ(err.find("alice"), std::string::npos);
    // An unknown user gives the same code and text as a wrong password, so the message does not
    // tell which of the two was wrong.
    EXPECT_EQ(check("CORP", "mallory", "x", &err), 0);
    EXPECT_EQ(err, "AcceptSecurityContext failed with 8009030C\n");
}

TEST_F(WinLogon, EmptyIdentityFailsBeforeAnyProviderCall) {
    // An empty identity would have the package check the process's own account.
    long before = sim.calls();
    const char* cases[][3] = {{"CORP", nullptr, "Secret1"}, {"CORP", "", "Secret1"},
                              {"CORP", "alice", nullptr}, {"CORP", "alice", ""}, {nullptr, nullptr, nullptr}};
    // User and password are each tried as null and as empty, and either one missing ends the check
    // whatever the domain is.
    for (auto& c : cases) {
        std::string err;
        EXPECT_EQ(check(c[0], c[1], c[2], &err), 0);
        EXPECT_EQ(err, "");
    }
    EXPECT_EQ(sim.calls(), before);
    // The check gives up before it even loads the security library, not merely before the first
    // call into it.
    EXPECT_TRUE(win32lite::loadedNames().empty());
}

TEST_F(WinLogon, GuestFallbackIsNotALogon) {
    setenv("SSPISIM_GUEST", "1", 1);
    EXPECT_EQ(check("CORP", "mallory", "anything"), 0) << "the package let a stranger in as its guest";
    // Asked by the guest account's own name, the fallback names what was
    // asked: still no logon, with any password and in any case.
    EXPECT_EQ(check("HOST", "Guest", "anything"), 0);
    EXPECT_EQ(check(nullptr, "guest", "x"), 0);
    // An empty password ends the check before the package is asked, so this 0 comes from the
    // identity test and not from the guest test.
    EXPECT_EQ(check("host", "GUEST", ""), 0);
    // With the fallback still on, a real account gets its logon, so the refusals above depend on
    // who was let in and not on the setting.
    EXPECT_EQ(check("CORP", "alice", "Secret1"), 1);
}

TEST_F(WinLogon, TokenCompletionWithAndWithoutTheEntry) {
    std::string err;
    setenv("SSPISIM_STEP1", "90313", 1);
    EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 1) << "completed through CompleteAuthToken";
    setenv("ORV_SSPI_PROVIDER", SSPISIM_NOCOMPLETE_PATH, 1);
    EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 0);
    EXPECT_EQ(err, "CompleteAuthToken not supported.\n");
    // Cleared before step 4 is set, so that the next failure can only come from a completion asked
    // for by the accepting side.
    unsetenv("SSPISIM_STEP1");
    setenv("SSPISIM_STEP4", "90314", 1);
    EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 0);
    EXPECT_EQ(err, "CompleteAuthToken not supported.\n");
    unsetenv("SSPISIM_STEP4");
    EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 1) << "no completion asked, no entry needed";
    EXPECT_EQ(err, "");
}

TEST_F(WinLogon, StepFailuresNameTheirCall) {
    struct Case {
        const char* step;
        const char* message;
    } cases[] = {{"SSPISIM_STEP1", "InitializeSecurityContext failed with 80090308\n"},
                 {"SSPISIM_STEP2", "AcceptSecurityContext failed with 80090308\n"},
                 {"SSPISIM_STEP3", "InitializeSecurityContext failed with 80090308\n"},
                 {"SSPISIM_STEP4", "AcceptSecurityContext failed with 80090308\n"}};
    // Steps 1 and 3 belong to the initiating side, 2 and 4 to the accepting side, and the message
    // must name the call that failed along with its status.
    for (const Case& c : cases) {
        setenv(c.step, "80090308", 1);
        std::string err;
        EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 0) << c.step;
        EXPECT_EQ(err, c.message);
        // If step 1 stayed set, the step 2 case would already stop there and report
        // InitializeSecurityContext instead of AcceptSecurityContext.
        unsetenv(c.step);
    }
}

TEST_F(WinLogon, TheSecurityLibraryFollowsTheWindowsVersion) {
    win32lite::setVersion(VER_PLATFORM_WIN32_NT, 4, 0);
    EXPECT_EQ(check("CORP", "alice", "Secret1"), 1);
    win32lite::setVersion(VER_PLATFORM_WIN32_NT, 5, 0);
    EXPECT_EQ(check("CORP", "alice", "Secret1"), 1);
    // Major version 4 appears a second time on another platform and yields the other library, so
    // the choice cannot rest on the version number alone.
    win32lite::setVersion(1, 4, 0);
    EXPECT_EQ(check("CORP", "alice", "Secret1"), 1);
    // There is no reset between the checks, so the list holds one name for each of them in call
    // order. A second load within one check would show up here.
    EXPECT_EQ(win32lite::loadedNames(), (std::vector<std::string>{"security.dll", "secur32.dll", "secur32.dll"}));
}

TEST_F(WinLogon, LoaderFailuresGiveFalseSilently) {
    std::string err;
    win32lite::setVersion(2, 5, 1, false);
    EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 0);
    EXPECT_TRUE(win32lite::loadedNames().empty());
    // Restores a working version query, so that the following cases fail for their own reason.
    win32lite::reset();

    unsetenv("ORV_SSPI_PROVIDER");
    EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 0);

    // A library lacking the required entry points is unloaded again.
    setenv("ORV_SSPI_PROVIDER", "libm.so.6", 1);
    EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 0);
    EXPECT_EQ(err, "");

    setenv("ORV_SSPI_PROVIDER", SSPISIM_PATH, 1);
    // The credentials are right, so only the heap can cause the 0. TearDown then requires that
    // whatever was obtained before the failure has been released.
    win32lite::setHeapFailure(2);
    EXPECT_EQ(check("CORP", "alice", "Secret1", &err), 0);
    EXPECT_EQ(err, "");
}

TEST_F(WinLogon, ChecksFromManyThreadsNeverOverlap) {
    // The count runs on for as long as the library stays loaded, so the test compares it with its
    // starting value instead of zero.
    int overlapsBefore = sim.overlaps();
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    ::testing::internal::CaptureStderr();
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t, &wrong] {
            for (int i = 0; i < 25; ++i) {
                // Thread 0 sends the wrong password at i = 0, 3, 6 and thread 1 at i = 2, 5, 8, so
                // right and wrong checks run side by side and a mixed-up result is counted.
                bool good = (i + t) % 3 != 0;
                // Called directly and not through check(), since one capture is already open
                // around all the threads.
                int r = CheckLogonByHandshake("CORP", "alice", good ? "Secret1" : "nope");
                if (r != (good ? 1 : 0)) ++wrong;
            }
        });
    for (auto& th : threads) th.join();
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(sim.overlaps(), overlapsBefore);
}

}  // namespace
