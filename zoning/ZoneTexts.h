// The texts a zone database reader cut out of the text it holds: each a
// NUL-terminated text inside that text, valid while the reader lives.
#ifndef ZONING_ZONETEXTS_H
#define ZONING_ZONETEXTS_H

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace zire {

// A run of such texts (the members of one entry).
class ZoneTexts {
public:
    ZoneTexts() = default;
    ZoneTexts(char const* const* first, std::size_t count) : first_(first), count_(count) {}
    char const* const* begin() const { return first_; }
    char const* const* end() const { return first_ + count_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    char const* operator[](std::size_t i) const { return first_[i]; }
    // Copies of the texts (for comparisons).
    std::vector<std::string> strings() const { return std::vector<std::string>(begin(), end()); }

private:
    char const* const* first_ = nullptr;
    std::size_t count_ = 0;
};

// A reader's own copy of a text (null reads as empty), to be cut in place.
inline std::unique_ptr<char[]> ownedText(char const* text) {
    std::size_t const length = text != nullptr ? std::strlen(text) : 0;
    std::unique_ptr<char[]> copy(new char[length + 1]);
    if (length != 0) std::memcpy(copy.get(), text, length);
    copy[length] = '\0';
    return copy;
}

}  // namespace zire

#endif
