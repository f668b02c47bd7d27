// Fuzz target: the event lines switches send to the host's event receiver.
// The input (cut to the receiver's line length and ended by a NUL, as the
// receiver reads it) is decoded into a record; a decoded extended-RSCN list
// must hold its count of entries and is freed, a failed decode must leave
// nothing allocated (the leak checker sees it), the texts must stay within
// their fields.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "switchcalls/EventReceiver.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string line(reinterpret_cast<char const*>(data), size < EVENT_LINE_MAX ? size : EVENT_LINE_MAX);
    static API_eventInfoType record;
    std::memset(&record, 0, sizeof record);
    if (decodeEventLine(line.c_str(), &record) != 0) return 0;
    if (record.eventType >= 96 && record.eventType <= 127) {
        if ((record.wwnCount == 0) != (record.wwnList == nullptr)) __builtin_trap();
        if (record.wwnCount > 0) {
            volatile unsigned char last = record.wwnList[record.wwnCount - 1][7];  // the whole list is there
            (void)last;
        }
        std::free(record.wwnList);
    }
    if (strnlen(record.scText, sizeof record.scText) == sizeof record.scText) __builtin_trap();
    if (strnlen(record.diagPayload, sizeof record.diagPayload) == sizeof record.diagPayload) __builtin_trap();
    return 0;
}
