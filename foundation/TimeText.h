// The text forms of a time (seconds since 1970) that event and object
// records carry: "hh:mm:ss MM/DD/YYYY", two digits for all but the year.
#ifndef FOUNDATION_TIMETEXT_H
#define FOUNDATION_TIMETEXT_H

#include <ctime>

#include <orvane/orvapi.h>

// The calendar time of t in UTC or local time; false when it has none.
bool orvBrokenDownTime(long t, tm* out, bool utc);
// "hh:mm:ss MM/DD/YYYY" with its length; the empty text (length 0) when the
// time cannot be broken down.
void orvTimeText(long t, String_t& out, bool utc);

#endif
