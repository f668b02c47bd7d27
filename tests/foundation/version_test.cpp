// The library's version text and its C export.
#include <dlfcn.h>
#include <sys/utsname.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <orvane/orvapi.h>

#include "foundation/Version.h"

namespace {

// Holds the builder, date, time and tag fixed so that cases vary only the version and system
// texts. The buffer starts full of filler, so the returned string ends correctly only if the
// builder writes its own NUL.
std::string build(char const *version, char const *osName = "SunOS", char const *osRelease = "5.7")
{
    char buf[ORV_VERSION_TEXT_SIZE];
    std::memset(buf, 'x', sizeof buf);
    buildVersionText(buf, sizeof buf, "builder", "01/15/04", "13:09:55", "TNX_API", version, osName, osRelease);
    return buf;
}

TEST(VersionText, Layout)
{
    // The part after the last underscore moves into parentheses when it starts with a nonzero
    // number and the underscore is at most the tenth character. That form adds its own blank,
    // hence two before SunOS. Suffixes such as rc1, 0 or nothing leave the version as it was.
    struct Case {
        char const *version;
        char const *expected;
    } const cases[] = {
        {"3.0.1b_rc1", "builder 01/15/04 13:09:55 TNX_API 3.0.1b_rc1 SunOS 5.7 "},
        {"3.0.1_2", "builder 01/15/04 13:09:55 TNX_API 3.0.1 (2)  SunOS 5.7 "},
        {"3.0.1", "builder 01/15/04 13:09:55 TNX_API 3.0.1 SunOS 5.7 "},
        {"3.0.1_0", "builder 01/15/04 13:09:55 TNX_API 3.0.1_0 SunOS 5.7 "},
        {"3.0.1_", "builder 01/15/04 13:09:55 TNX_API 3.0.1_ SunOS 5.7 "},
        {"3_1_12x", "builder 01/15/04 13:09:55 TNX_API 3_1 (12x)  SunOS 5.7 "},     // the last "_"
        {"3.0.1.234_5", "builder 01/15/04 13:09:55 TNX_API 3.0.1.234 (5)  SunOS 5.7 "}, // tenth
        {"3.0.1.2345_6", "builder 01/15/04 13:09:55 TNX_API 3.0.1.2345_6 SunOS 5.7 "},  // eleventh
        {"", "builder 01/15/04 13:09:55 TNX_API  SunOS 5.7 "},
    };
    for (auto const &c : cases)
        EXPECT_EQ(build(c.version), c.expected) << c.version;

    // Each field keeps its trailing blank even when empty, which gives three blanks after the
    // version.
    EXPECT_EQ(build("3.0.1", "", ""), "builder 01/15/04 13:09:55 TNX_API 3.0.1   ")
        << "empty system texts, as a build without them gives";
}

TEST(VersionText, UnknownBuildUserIsAPlaceholderNeverALeadingBlank)
{
    // Null, empty and blank-only users all have to give the placeholder, or the text would start
    // with a blank.
    for (char const *user : {static_cast<char const *>(nullptr), "", "  "}) {
        char buf[ORV_VERSION_TEXT_SIZE];
        buildVersionText(buf, sizeof buf, user, "01/15/04", "13:09:55", "TNX_API", "3.0.1", "SunOS", "5.7");
        EXPECT_STREQ(buf, "unknown 01/15/04 13:09:55 TNX_API 3.0.1 SunOS 5.7 ") << (user ? user : "null");
    }
    EXPECT_NE(getVersion()[0], ' ');
}

TEST(VersionText, OverlongValuesAreCutAndStillEndWithABlank)
{
    std::string const longVersion(400, '9');
    std::string const text = build(longVersion.c_str());
    EXPECT_EQ(text.size(), ORV_VERSION_TEXT_SIZE - 1);
    EXPECT_EQ(text.back(), ' ');

    // Four bytes leave room for three characters: "u d" is what fits, and its last character is
    // then replaced by a blank.
    char tiny[4];
    buildVersionText(tiny, sizeof tiny, "u", "d", "t", "g", "v", "o", "r");
    EXPECT_STREQ(tiny, "u  ");
}

TEST(GetVersion, SamePointerAndTextEveryCall)
{
    // The vector has its full size before the threads start, so each one writes its own element
    // without a lock, and the joins come before any read.
    std::vector<char const *> seen(8);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = getVersion(); });
    for (auto &t : threads)
        t.join();
    char const *first = getVersion();
    ASSERT_NE(first, nullptr);
    // The text is copied because a pointer comparison alone would miss a later call rewriting the
    // same buffer.
    std::string const text = first;
    for (char const *p : seen)
        EXPECT_EQ(p, first);
    EXPECT_EQ(getVersion(), first);
    EXPECT_EQ(std::string(getVersion()), text);

    // The blanks on both sides make the release match as a whole field, not as part of a longer
    // one.
    EXPECT_NE(text.find(" TNX_API " ORV_RELEASE " "), std::string::npos) << text;
    struct utsname host;
    ASSERT_EQ(uname(&host), 0);
    std::string const tail = std::string(" ") + host.sysname + " " + host.release + " ";
    // Without this check a short text would make the subtraction below wrap around.
    ASSERT_GE(text.size(), tail.size());
    EXPECT_EQ(text.substr(text.size() - tail.size()), tail) << "names the build system: " << text;
}

TEST(GetVersion, ExportedWithCLinkageFromTheSharedLibrary)
{
    // Kept mapped after dlclose, so blocks the library's own statics allocate
    // stay reachable for the leak checker.
    void *lib = dlopen(ORV_TENIXAPI_FILE, RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Fn = char const *(*)();
    // The lookup uses the plain name, so a C++-mangled export would return null here.
    auto fn = reinterpret_cast<Fn>(dlsym(lib, "getVersion"));
    ASSERT_NE(fn, nullptr) << "getVersion is not exported under its plain name";
    char const *a = fn();
    char const *b = fn();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a, b);
    // Texts are compared, not pointers, since the loaded library may hold its own buffer.
    EXPECT_STREQ(a, getVersion()) << "the same build values";
    dlclose(lib);
}

}  // namespace

// The size of the placeholder literal counts its NUL, which equals its letters plus the added
// blank. The comparison therefore covers the whole first field, and an account name that merely
// begins with the placeholder still passes.
TEST(GetVersion, NamesTheAccountThatBuiltIt)
{
    // A build without $USER and $LOGNAME (a container, a service) takes the
    // name of the account it runs as: the placeholder never shows.
    EXPECT_NE(0, std::strncmp(getVersion(), ORV_UNKNOWN_BUILD_USER " ", sizeof ORV_UNKNOWN_BUILD_USER)) << getVersion();
}
