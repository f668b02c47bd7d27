// Adapter firmware images for the tests: the magic word, the length word
// (size - 132), and a version word at 56 or a chain of records.
#ifndef TESTS_ZELT_ACCESS_HBA_IMAGE_H
#define TESTS_ZELT_ACCESS_HBA_IMAGE_H

#include <cstdint>
#include <vector>

namespace orvtest {

inline void putWord(std::vector<char>& image, size_t at, uint32_t v) {
    image[at] = static_cast<char>(v >> 24);
    image[at + 1] = static_cast<char>(v >> 16);
    image[at + 2] = static_cast<char>(v >> 8);
    image[at + 3] = static_cast<char>(v);
}

inline std::vector<char> hbaImage(size_t size, uint32_t version) {
    std::vector<char> image(size, 0);
    putWord(image, 0, 0xE1A00000u);
    putWord(image, 20, static_cast<uint32_t>(size - 132));
    putWord(image, 56, version);
    return image;
}

}  // namespace orvtest

#endif
