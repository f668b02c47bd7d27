// The library's version text, as the exported getVersion hands it out.
#ifndef FOUNDATION_VERSION_H
#define FOUNDATION_VERSION_H

#include <cstddef>

// The size of the version buffer: at most 255 characters and the NUL.
constexpr std::size_t ORV_VERSION_TEXT_SIZE = 256;

// What the text names as the build user when the build did not know it.
#define ORV_UNKNOWN_BUILD_USER "unknown"

// Writes "<user> <date> <time> <tag> <version>[ (<suffix>) ] <os name> <os release> "
// into out, cut to fit and always NUL-terminated. A version with a "_" among
// its first ten characters whose remainder starts with a non-zero number is
// written as the part before the last such "_" followed by " (<remainder>) ".
// Null texts count as empty; a null, empty or blank user is written as
// ORV_UNKNOWN_BUILD_USER.
void buildVersionText(char *out, std::size_t size, char const *user, char const *date, char const *time,
                      char const *tag, char const *version, char const *osName, char const *osRelease);

#endif
