// Splitting of the switch's zone database texts into their fields.
#ifndef ZONING_TEXTFIELDS_H
#define ZONING_TEXTFIELDS_H

#include <string>
#include <vector>

namespace zire {

// The pieces of 'text' between the separators, empty pieces left out.
inline std::vector<std::string> splitFields(std::string const& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find(sep, start);
        if (end == std::string::npos) end = text.size();
        if (end > start) out.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

}  // namespace zire

#endif
