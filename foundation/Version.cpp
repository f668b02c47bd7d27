#include "foundation/Version.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include <orvane/orvapi.h>

// Values fixed when the library is built; the build passes them in.
#ifndef ORV_BUILD_USER
#define ORV_BUILD_USER ORV_UNKNOWN_BUILD_USER
#endif
#ifndef ORV_BUILD_DATE
#define ORV_BUILD_DATE "00/00/00"
#endif
#ifndef ORV_BUILD_TIME
#define ORV_BUILD_TIME "00:00:00"
#endif
#ifndef ORV_PRODUCT_TAG
#define ORV_PRODUCT_TAG "TNX_API"
#endif
// The release comes from cmake/Release.cmake, which also sets the shared
// library's version and soname, so the two cannot drift apart.
#ifndef ORV_VERSION_NUMBER
#error "ORV_VERSION_NUMBER (the release) is passed in by the build"
#endif
#ifndef ORV_OS_NAME
#define ORV_OS_NAME ""
#endif
#ifndef ORV_OS_RELEASE
#define ORV_OS_RELEASE ""
#endif

void buildVersionText(char *out, std::size_t size, char const *user, char const *date, char const *time,
                      char const *tag, char const *version, char const *osName, char const *osRelease)
{
    if (out == nullptr || size == 0)
        return;
    auto text = [](char const *s) { return std::string(s ? s : ""); };

    // A build whose user is not known names a placeholder: the text never
    // starts with a blank.
    std::string builder = text(user);
    if (builder.find_first_not_of(" \t") == std::string::npos)
        builder = ORV_UNKNOWN_BUILD_USER;
    std::string result = builder + " " + text(date) + " " + text(time) + " " + text(tag) + " ";

    std::string ver = text(version);
    std::string suffix;
    std::size_t const window = ver.size() < 10 ? ver.size() : 10;
    std::size_t const cut = ver.find_last_of('_', window == 0 ? std::string::npos : window - 1);
    if (window != 0 && cut != std::string::npos) {
        std::string const rest = ver.substr(cut + 1);
        if (std::strtol(rest.c_str(), nullptr, 10) != 0) {
            suffix = " (" + rest + ")";
            ver.resize(cut);
        }
    }
    result += ver;
    if (!suffix.empty())
        result += suffix + " ";
    result += " " + text(osName) + " " + text(osRelease) + " ";

    std::size_t const n = result.size() < size - 1 ? result.size() : size - 1;
    std::memcpy(out, result.data(), n);
    out[n] = '\0';
    if (n < result.size() && n > 0)
        out[n - 1] = ' ';  // cut to fit: the text still ends with a blank
}

extern "C" const char *getVersion(void)
{
    // Built once; a second thread making the first call at the same time waits
    // for the finished text.
    static char buffer[ORV_VERSION_TEXT_SIZE];
    static bool const built = [] {
        try {
            buildVersionText(buffer, sizeof buffer, ORV_BUILD_USER, ORV_BUILD_DATE, ORV_BUILD_TIME,
                             ORV_PRODUCT_TAG, ORV_VERSION_NUMBER, ORV_OS_NAME, ORV_OS_RELEASE);
        } catch (...) {
            buffer[0] = '\0';  // no memory for the text: an empty one, never an exception
        }
        return true;
    }();
    (void)built;
    return buffer;
}
