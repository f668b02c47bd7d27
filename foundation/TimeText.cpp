/*
 * Breaks a time into calendar fields and formats them as fixed-order text.
 */
#include "foundation/TimeText.h"

#include <cstdio>
#include <cstring>

bool orvBrokenDownTime(long t, tm* out, bool utc) {
    if (out == nullptr) return false;
    time_t value = static_cast<time_t>(t);
    return (utc ? gmtime_r(&value, out) : localtime_r(&value, out)) != nullptr;
}

void orvTimeText(long t, String_t& out, bool utc) {
    // Cleared first, so a failed conversion leaves the empty text.
    std::memset(out.text, 0, sizeof out.text);
    out.length = 0;
    tm parts;
    if (!orvBrokenDownTime(t, &parts, utc)) return;
    // Months count from 0 and years from 1900: t = 0 in UTC gives "00:00:00 01/01/1970".
    int n = std::snprintf(out.text, sizeof out.text, "%02d:%02d:%02d %02d/%02d/%d", parts.tm_hour, parts.tm_min,
                          parts.tm_sec, parts.tm_mon + 1, parts.tm_mday, parts.tm_year + 1900);
    out.length = n > 0 ? static_cast<uint32_t>(n) : 0;
}
