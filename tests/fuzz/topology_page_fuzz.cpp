// Fuzz target: the topology web pages of a switch ("FabricInfo.html" and
// "FabricInfo2.html"). The input is read as page lines the way the page
// reader hands them over (split at line ends, lines beginning with "<"
// dropped, an empty line ending the page) and given to both pages' line
// parsers as the readers do: switch blocks opened and closed, the current
// domain carried from line to line. No more links may be kept than a fabric
// can hold, text fields stay terminated, and every record is freed (the leak
// checker sees any that is not).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <list>
#include <string>

#include "topology/ZIRE_Topology.h"

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    std::string const page(reinterpret_cast<char const*>(data), size);
    std::list<std::string> lines;
    for (size_t pos = 0; pos < page.size();) {
        size_t end = page.find('\n', pos);
        if (end == std::string::npos) end = page.size();
        std::string line = page.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        pos = end + 1;
        if (line.empty()) break;
        if (line[0] != '<') lines.push_back(line);
    }

    ZIRE_Topology reader;
    std::list<ZIRE_Switch*> switches;
    ZIRE_Switch* open = nullptr;
    std::list<ZIRE_ISL*> isls;
    int domain = -1;
    for (std::string const& original : lines) {
        std::string line = original;
        int kind = reader.ParseFabricInfo(line, open);
        if (kind == 1) {
            delete open;
            open = new ZIRE_Switch();
        } else if (kind == -1 && open != nullptr) {
            switches.push_back(open);
            open = nullptr;
        }
        line = original;
        int r = reader.ParseFabricInfo2(line, domain, &isls);
        if (r > 0) domain = r;
        if (isls.size() > ZIRE_Topology::MAX_LINKS) __builtin_trap();
    }
    if (open != nullptr) switches.push_back(open);
    for (ZIRE_Switch* s : switches) {
        if (strnlen(s->switchName, sizeof s->switchName) == sizeof s->switchName) __builtin_trap();
        if (strnlen(s->etherIP, sizeof s->etherIP) == sizeof s->etherIP) __builtin_trap();
        if (strnlen(s->gatewayIP, sizeof s->gatewayIP) == sizeof s->gatewayIP) __builtin_trap();
        delete s;
    }
    for (ZIRE_ISL* l : isls) delete l;
    return 0;
}
