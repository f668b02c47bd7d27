// Fuzz target: the port-test texts of the switches, the result lines of a
// port's test report and the texts of port-test events. The input is handed
// over without a terminator and with its exact size, as a buffer in the
// middle of a longer reply would be; nothing may be read beyond it, and what
// is parsed must fit its record.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "zelt/objects/DiagEventManager.h"
#include "zelt/objects/DiagPortProfile.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size == 0) return 0;
    std::vector<char> exact(reinterpret_cast<char const*>(data), reinterpret_cast<char const*>(data) + size);
    DiagPortTestProfile line;
    if (diagport::ParseDiagResultLine(exact.data(), exact.size(), line) == 0) {
        if (line.errorWord.empty() || line.errorWord.size() > size) __builtin_trap();
        DiagPortProfile lone(nullptr, nullptr);
        ObjTypeDiagPortProfile* r = diagport::MakeDiagProfileRecord(line, lone);
        if (r != nullptr) {
            if (r->ErrorCodeString.length > 255 || strnlen(r->ErrorCodeString.text, 256) != r->ErrorCodeString.length)
                __builtin_trap();
            orvFreeObject(r);
        }
    }
    std::string text(exact.data(), strnlen(exact.data(), std::min(exact.size(), DiagEvent_t::TEXT_BYTES)));
    DiagEventText event;
    if (DiagEventText::parse(text, event) && (event.portList.empty() || event.portList.size() > text.size()))
        __builtin_trap();
    return 0;
}
