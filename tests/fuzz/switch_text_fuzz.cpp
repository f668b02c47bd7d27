// Fuzz target: texts a switch sends back in answer to the library's
// commands and log requests. The first input byte picks the reader, the rest
// is the text: the support report's NUL-separated pieces, a port log (for
// its last time stamp), or a chassis text ("ip=<a>\nip=<b>\n<name>\n"),
// each read within the bytes that arrived.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "zelt/objects/SwitchChildren.h"
#include "zelt/objects/SwitchLogs.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size < 1) return 0;
    // A copy of exactly the text's size: no NUL after it.
    std::vector<char> text(reinterpret_cast<char const*>(data) + 1, reinterpret_cast<char const*>(data) + size);
    int const length = static_cast<int>(text.size());
    char const* p = text.empty() ? nullptr : text.data();
    switch (data[0] % 3) {
    case 0: {
        std::string report = SwitchSupportLog::assemble(p, length);
        if (report.size() > text.size()) __builtin_trap();
        break;
    }
    case 1: {
        std::string stamp = PortLog::lastTimeStamp(p, length);
        if (stamp.size() > 12 && stamp != "N/A") __builtin_trap();
        break;
    }
    default: {
        std::string bounded(text.begin(), text.end());  // the chassis text arrives NUL-terminated
        // The record as its build lays it out: three address slots.
        SwitchIPAddress slots[3];
        std::memset(slots, 0, sizeof slots);
        ObjTypeSwitchEnclosure r;
        std::memset(&r, 0, sizeof r);
        r.IPAddresses = slots;
        enclosure::chassisText(bounded.c_str(), &r);
        if (slots[2].IPAddress[0] != '\0') __builtin_trap();  // the third slot stays empty
        if (r.ChassisName.length > ORV_STRING_T_LEN) __builtin_trap();
        break;
    }
    }
    return 0;
}
