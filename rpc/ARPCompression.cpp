#include "rpc/ARPCompression.h"

#include <algorithm>
#include <cstring>

// ---- ARPLineRing ----

ARPLineRing::ARPLineRing()
{
    std::memset(lines, 0, sizeof lines);
    std::memset(lengths, 0, sizeof lengths);
}

void ARPLineRing::add(char const *line, int length)
{
    last = (last + 1) % ENTRIES;
    if (last == first)
        first = (first + 1) % ENTRIES;
    int kept = std::clamp(length, 0, ENTRY_SIZE);
    std::memset(lines[last], 0, ENTRY_SIZE);
    if (kept > 0)
        std::memcpy(lines[last], line, static_cast<size_t>(kept));
    lengths[last] = kept;
}

int ARPLineRing::entryOf(unsigned r) const
{
    // The valid entries run from the one after `first` up to `last`; r counts
    // back from `last`, so it must be below the number of valid entries.
    if (r >= static_cast<unsigned>(count()))
        return -1;
    return (last - static_cast<int>(r) + ENTRIES) % ENTRIES;
}

// ---- ARPDecompressor ----

ARPDecompressor::ARPDecompressor(unsigned char const *in, int len)
    : input(in), length(in != nullptr && len > 0 ? len : 0)
{
}

void ARPDecompressor::addDecompressLb(char const *line, int len)
{
    ring.add(line, len);
}

int ARPDecompressor::getDecompressLbIdx(unsigned char r) const
{
    int idx = ring.entryOf(r);
    return idx < 0 ? ARP_DECOMPRESSION_ERROR : idx;
}

int ARPDecompressor::getDecompressedLine(char *line, int capacity)
{
    if (line == nullptr || capacity < 1)
        return ARP_BAD_PARAM_ERROR;
    // Every 0x80 ends one line, an empty one included: the compressor keeps
    // empty lines in its ring, so the decoder must too, or every back
    // reference after one would name the wrong line. Empty lines add nothing
    // to the text and are not returned.
    for (;;) {
        if (pos >= length)
            return 0;
        int k = readLine(line, capacity);
        if (k < 0)
            return k;
        if (pos < length)
            ++pos;   // the 0x80 that ended the line
        line[k] = '\0';
        addDecompressLb(line, k);
        if (k > 0)
            return k;
    }
}

int ARPDecompressor::readLine(char *line, int capacity)
{
    int k = 0;
    if (ring.empty()) {
        // The first line of a stream is taken byte for byte.
        while (pos < length && input[pos] != 0x80) {
            if (k >= capacity - 1)
                return ARP_DECOMPRESSION_ERROR;
            line[k++] = static_cast<char>(input[pos++]);
        }
        return k;
    }
    while (pos < length && input[pos] != 0x80) {
        unsigned char b = input[pos];
        if (b < 0x80) {
            if (k >= capacity - 1)
                return ARP_DECOMPRESSION_ERROR;
            line[k++] = static_cast<char>(b);
            ++pos;
            continue;
        }
        if (pos + 1 >= length)
            return ARP_FORMAT_ERROR;   // copy code without its back reference
        int n = b & 0x7F;
        int idx = getDecompressLbIdx(input[pos + 1]);
        pos += 2;
        if (idx < 0)
            return ARP_FORMAT_ERROR;
        // The copied columns must lie within the characters of the named line.
        if (k + n > ring.entryLength(idx))
            return ARP_FORMAT_ERROR;
        if (k + n > capacity - 1)
            return ARP_DECOMPRESSION_ERROR;
        std::memcpy(line + k, ring.entry(idx) + k, static_cast<size_t>(n));
        k += n;
    }
    return k;
}

// ---- ARPCompressor ----

ARPCompressor::ARPCompressor(unsigned char *out, int cap)
    : obuf(out), capacity(out != nullptr && cap > 0 ? cap : 0)
{
}

void ARPCompressor::addCompressLb(char const *line)
{
    ring.add(line, static_cast<int>(strnlen(line, ARPLineRing::ENTRY_SIZE)));
}

int ARPCompressor::findMatchLen(char const *a, char const *b, int max)
{
    int n = 0;
    while (n < max && a[n] != '\0' && b[n] != '\0' && a[n] == b[n])
        ++n;
    return n;
}

void ARPCompressor::maxMatch(char const *line, int p, unsigned char *bestLen, unsigned char *bestRef) const
{
    int best = 0;
    int bestR = 0;
    int valid = ring.count();
    int max = std::min(127, ARPLineRing::ENTRY_SIZE - p);
    for (int r = 0; r < valid; ++r) {
        int idx = ring.entryOf(static_cast<unsigned>(r));
        int len = findMatchLen(ring.entry(idx) + p, line + p, max);
        if (len > best) {   // strictly longer: the newest wins among equals
            best = len;
            bestR = r;
        }
    }
    *bestLen = static_cast<unsigned char>(best);
    *bestRef = static_cast<unsigned char>(bestR);
}

int ARPCompressor::compressLine(char *line)
{
    if (line == nullptr)
        return ARP_BAD_PARAM_ERROR;
    if (capacity - olen <= 256)
        return ARP_COMPRESSION_ERROR;
    if (strnlen(line, 256) > 255)
        line[255] = '\0';

    if (ring.empty()) {
        for (int p = 0; line[p] != '\0'; ++p)
            obuf[olen++] = static_cast<unsigned char>(line[p]) & 0x7F;
    } else {
        int p = 0;
        while (line[p] != '\0') {
            unsigned char len = 0;
            unsigned char ref = 0;
            maxMatch(line, p, &len, &ref);
            if (len < 3) {
                obuf[olen++] = static_cast<unsigned char>(line[p]) & 0x7F;
                ++p;
            } else {
                obuf[olen++] = static_cast<unsigned char>(0x80 | len);
                obuf[olen++] = ref;
                p += len;
            }
        }
    }
    obuf[olen++] = 0x80;
    addCompressLb(line);
    return 0;
}
