/*
 * Pure helpers that keep no state between calls: WWN text to bytes and back, WWN comparison, two
 * transfer sums, a byte-order probe and the lookup of an AL_PA's position. The lookup reads a
 * constant table whose ascending order from entry 1 on is what its binary search depends on.
 */
#include "switchcalls/SwitchCallUtil.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>

namespace {

// Entry 0 is 0xFF; entries 1 to 127 are the valid AL_PAs in ascending order.
const unsigned char kAlpa[128] = {
    0xFF, 0x00, 0x01, 0x02, 0x04, 0x08, 0x0F, 0x10, 0x17, 0x18, 0x1B, 0x1D, 0x1E, 0x1F, 0x23, 0x25,
    0x26, 0x27, 0x29, 0x2A, 0x2B, 0x2C, 0x2D, 0x2E, 0x31, 0x32, 0x33, 0x34, 0x35, 0x36, 0x39, 0x3A,
    0x3C, 0x43, 0x45, 0x46, 0x47, 0x49, 0x4A, 0x4B, 0x4C, 0x4D, 0x4E, 0x51, 0x52, 0x53, 0x54, 0x55,
    0x56, 0x59, 0x5A, 0x5C, 0x63, 0x65, 0x66, 0x67, 0x69, 0x6A, 0x6B, 0x6C, 0x6D, 0x6E, 0x71, 0x72,
    0x73, 0x74, 0x75, 0x76, 0x79, 0x7A, 0x7C, 0x80, 0x81, 0x82, 0x84, 0x88, 0x8F, 0x90, 0x97, 0x98,
    0x9B, 0x9D, 0x9E, 0x9F, 0xA3, 0xA5, 0xA6, 0xA7, 0xA9, 0xAA, 0xAB, 0xAC, 0xAD, 0xAE, 0xB1, 0xB2,
    0xB3, 0xB4, 0xB5, 0xB6, 0xB9, 0xBA, 0xBC, 0xC3, 0xC5, 0xC6, 0xC7, 0xC9, 0xCA, 0xCB, 0xCC, 0xCD,
    0xCE, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6, 0xD9, 0xDA, 0xDC, 0xE0, 0xE1, 0xE2, 0xE4, 0xE8, 0xEF,
};

}  // namespace

int wwnscanf(char const* text, unsigned char* wwn) {
    if (text == nullptr) return -1;
    unsigned int v[8];
    int used = 0;
    // The count is stored only once all eight numbers have matched, so text after the WWN is
    // accepted and a caller can continue parsing at the returned offset.
    if (std::sscanf(text, "%x:%x:%x:%x:%x:%x:%x:%x%n", &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7],
                    &used) < 8)
        return -1;
    for (int i = 0; i < 8; ++i) {
        // A part such as 100 (256) fails here, after the parts before it have already been written
        // to the destination.
        if (v[i] > 255) return -1;
        if (wwn != nullptr) wwn[i] = static_cast<unsigned char>(v[i]);
    }
    return used;
}

char* wwnfmt(unsigned char const* w, char* text) {
    std::snprintf(text, 24, "%02x:%02x:%02x:%02x:%02x:%02x:%02x:%02x", w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7]);
    return text;
}

int wwncmp(unsigned char const* a, unsigned char const* b) { return std::memcmp(a, b, 8); }

uint32_t getChecksum(unsigned char const* bytes, int length) {
    uint32_t sum = 0;
    for (int i = 0; i < length; ++i) sum += bytes[i];
    return sum;
}

int amIBigEndian() {
    uint16_t probe = 1;
    unsigned char first;
    std::memcpy(&first, &probe, 1);
    return first == 0 ? 1 : 0;
}

// Subtracts 16-bit words from zero, so the words plus the result make 0 modulo 65536: bytes 01 02
// form 0x0201 and give 0xFDFF. An odd last byte is not counted.
uint16_t coffFlashSum(unsigned char const* bytes, int length) {
    uint16_t sum = 0;
    for (int i = 0; i + 1 < length; i += 2) {
        // The first byte of each word is its low-order byte on every host.
        uint16_t word = static_cast<uint16_t>(bytes[i] | (bytes[i + 1] << 8));
        sum = static_cast<uint16_t>(sum - word);
    }
    return sum;
}

int fcALPA2Index(unsigned int alpa) {
    unsigned char a = static_cast<unsigned char>(alpa & 0xFF);
    // The search starts at entry 1, which leaves 0 free to mean invalid. For 0x10 it probes
    // entries 64, 32, 16, 8, 4, 6 and finds it at 7.
    int lo = 1, hi = 127;
    int mid = 64;
    while (lo <= hi) {
        if (kAlpa[mid] == a) return mid;
        if (kAlpa[mid] < a)
            lo = mid + 1;
        else
            hi = mid - 1;
        mid = (lo + hi) / 2;
    }
    return 0;
}

