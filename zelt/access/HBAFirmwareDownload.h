// Adapter firmware download: the image's format check and version, and the
// settings of the exported HBAFirmwareDownload (declared in orvapi.h).
//
// Image: 32-bit big-endian words; the magic word 0xE1A00000 at 0, the
// length word at 20 (the image is that many bytes + 132), at 56 the version
// word when it is not 0, else a chain of records (each its 32-bit length,
// then a type byte; type 7 carries the version word after its length) from
// offset 128 (word 40 not 0) or 131200 (word 40 is 0).
#ifndef ZELT_ACCESS_HBAFIRMWAREDOWNLOAD_H
#define ZELT_ACCESS_HBAFIRMWAREDOWNLOAD_H

// 0 when the image holds the magic word and is exactly its length word +
// 132 bytes long; -231 for a null image or a negative size; else -1.
int validateFirmware(void const* image, int size);
// The image's version text ("1.92A1") into out (room for 256 characters):
// 0, or -1 when out is null or the image holds no version within its size.
int getFirmwareVer(void const* image, int size, char* out);

class HBAFirmwareSettings {
public:
    // Rounds of reading the adapter's version back after a transfer (5) and
    // the pause after each unconfirmed round (1000 ms).
    static void setConfirmRounds(int rounds);
    static int confirmRounds();
    static void setConfirmPauseMs(int millis);
    static int confirmPauseMs();
    static void resetDefaults();
};

#endif
