// Line compression of asynchronous-response text.
//
// A compressed stream is a sequence of lines, each ended by the byte 0x80.
// Inside a line a byte below 0x80 is a literal character; a byte b from 0x81
// to 0xFF is followed by a back-reference byte r and copies (b & 0x7F)
// characters from the line r back (r = 0: the newest remembered line), taken
// from the same column they are placed at. The first line of a stream holds
// literals only. Both sides remember the last 127 lines in a ring of 128
// entries of 256 bytes.
#ifndef RPC_ARPCOMPRESSION_H
#define RPC_ARPCOMPRESSION_H

#include <cstdint>

#include "rpc/ARPArrResp.h"

// Empty base of the packet coders and the assembler.
class ARPPacketProcessor : private ARP {};

// The ring of remembered lines shared by encoder and decoder.
class ARPLineRing {
public:
    static constexpr int ENTRIES = 128;
    static constexpr int ENTRY_SIZE = 256;

    ARPLineRing();
    bool empty() const { return first == last; }
    int count() const { return (last - first + ENTRIES) % ENTRIES; }
    // Stores a line of `length` bytes (at most 256 kept, the rest of the entry zero).
    void add(char const *line, int length);
    // Entry of back reference r, or -1 when r names no remembered line.
    int entryOf(unsigned r) const;
    char const *entry(int index) const { return lines[index]; }
    // Characters of the line stored in an entry (at most 256).
    int entryLength(int index) const { return lengths[index]; }

    int first = 0;
    int last = 0;

private:
    char lines[ENTRIES][ENTRY_SIZE];
    int lengths[ENTRIES];
};

class ARPDecompressor : private ARPPacketProcessor {
public:
    // The compressed bytes (not owned) and their number.
    ARPDecompressor(unsigned char const *input, int length);
    virtual ~ARPDecompressor() = default;

    // Writes the next line that is not empty, zero-terminated, into `line`
    // (room for `capacity` bytes, the terminator included) and returns its
    // length; 0 at the end of the input; -10 without buffer; -12 for a copy
    // that names no remembered line, reaches past the characters of the line
    // it names, or lacks its back-reference byte; -14 for a line that does
    // not fit the buffer. Empty lines (a 0x80 right after another, or at the
    // start) are remembered like any other line, as the compressor does.
    virtual int getDecompressedLine(char *line, int capacity);

    // Room a line buffer needs for any line of this input.
    int lineCapacityNeeded() const { return length + ARPLineRing::ENTRY_SIZE + 1; }

protected:
    void addDecompressLb(char const *line, int length);
    // Entry of back reference r, or -14.
    int getDecompressLbIdx(unsigned char r) const;

private:
    // Reads one line up to (not past) its 0x80 or the end: its length, or a
    // failure code.
    int readLine(char *line, int capacity);

    unsigned char const *input;
    int length;
    int pos = 0;
    ARPLineRing ring;
};

class ARPCompressor : private ARPPacketProcessor {
public:
    // The output buffer (not owned) and its capacity.
    ARPCompressor(unsigned char *obuf, int capacity);
    virtual ~ARPCompressor() = default;

    // Appends one compressed line: 0, -10 without line, or -13 when 256 bytes
    // of room or fewer are left (nothing written). A line longer than 255
    // characters is cut to 255 by writing a zero at position 255 of `line`.
    virtual int compressLine(char *line);

    unsigned char *getCompressorObuf() const { return obuf; }
    int getCompressorOlen() const { return olen; }

protected:
    void addCompressLb(char const *line);
    // Characters that agree from the two positions on (stops at a difference,
    // a zero in either, or `max`).
    static int findMatchLen(char const *a, char const *b, int max);
    // Longest run of the line from position p that a remembered line holds at
    // the same column; the newest wins among equal runs.
    void maxMatch(char const *line, int p, unsigned char *bestLen, unsigned char *bestRef) const;

private:
    unsigned char *obuf;
    int capacity;
    int olen = 0;
    ARPLineRing ring;
};

#endif
