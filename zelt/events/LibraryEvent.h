// Events the library makes itself (download progress and failures, port
// tests), as opposed to those a switch sends.
#ifndef ZELT_EVENTS_LIBRARYEVENT_H
#define ZELT_EVENTS_LIBRARYEVENT_H

#include <cstdint>
#include <string>

#include <orvane/orvapi.h>

// Posts one event: the fabric's identifier text (at most 47 characters,
// session id 0), the code, the subtype, the details (cut to the record's
// text), the current local date and time, and one affected object. The event
// manager copies the record and gives it its number; nothing happens when
// there is no event manager or its machinery does not run.
void postLibraryEvent(std::string const& fabric, OID_t const& affected, int32_t code, int32_t subtype,
                      std::string const& details);

#endif
