// Fuzz target: adapter firmware images. The input is checked and its version
// read as it is, then once more with its length word made to match its size
// (so that the version's record chain is walked), and the version text, when
// there is one, must be a short printable text.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "zelt/access/HBAFirmwareDownload.h"

namespace {

void versionOf(std::vector<char> const& image) {
    char out[256];
    std::memset(out, 'z', sizeof out);
    if (getFirmwareVer(image.data(), static_cast<int>(image.size()), out) != 0) return;
    size_t n = strnlen(out, sizeof out);
    if (n == sizeof out || n == 0 || n > 16) __builtin_trap();
    for (size_t i = 0; i < n; ++i)
        if (std::strchr("0123456789.NABX", out[i]) == nullptr) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size) {
    if (size > (1u << 20)) return 0;
    std::vector<char> image(data, data + size);
    validateFirmware(image.data(), static_cast<int>(image.size()));
    versionOf(image);
    if (size >= 132) {
        uint32_t length = static_cast<uint32_t>(size - 132);
        unsigned char word[4] = {0xE1, 0xA0, 0x00, 0x00};
        std::memcpy(image.data(), word, 4);
        for (int i = 0; i < 4; ++i) image[20 + i] = static_cast<char>(length >> (24 - 8 * i));
        if (validateFirmware(image.data(), static_cast<int>(image.size())) != 0) __builtin_trap();
        versionOf(image);
    }
    return 0;
}
