// Fuzz target: the texts of a configuration transfer. The input holds up to
// three parts separated by NUL bytes: the switch's key lists, a download
// text, and the switch's current configuration. The download is stripped of
// what the configuration holds, its keys are classified against the lists,
// and each section of the lists is read, as the transfer does after its
// uploads.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "zelt/admin/CfgManager.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string parts[3];
    size_t part = 0;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0 && part < 2) {
            ++part;
            continue;
        }
        parts[part].push_back(static_cast<char>(data[i]));
    }
    std::string const& lists = parts[0];
    std::string const& text = parts[1];
    std::string const& current = parts[2];

    std::string stripped = CfgManager::unchangedStripped(current.data(), current.size(), text);
    if (stripped.size() > text.size()) __builtin_trap();  // never longer than the text
    int const kind = CfgManager::classifyKeys(lists.c_str(), stripped.c_str());
    if (kind < 0 || kind > 2) __builtin_trap();
    (void)CfgManager::containsNonDownloadableKey(text.c_str(), lists.c_str());
    (void)CfgManager::containsOnlineKey(text.c_str(), lists.c_str());
    for (unsigned short type : {1, 2}) {
        std::string section;
        if (CfgManager::keyListSection(lists.c_str(), type, section) && type == 2 &&
            section.find(CfgManager::gExtraNonDownloadableToken) == std::string::npos)
            __builtin_trap();  // the built-in keys end every second list
    }
    return 0;
}
