// Configuration and firmware transfer calls: a block of bytes moved to a
// switch (download) or read from it (upload) in chunks of at most 32768 bytes
// over management-server requests, with file front ends for binary files,
// text files, i960 firmware images (checksum test, optional verification) and
// the "self" download in which the switch fetches the firmware itself.
//
// Codes: 0; -10021 missing or bad argument (also a file or an upload larger
// than its buffer); -10023 no connection; -10024 no memory, an answer to
// another command, or seven upload chunks answered without data; -2 no memory
// for the self download's texts; -10200 an RPC call failed; -60600 the file
// cannot be opened; -60601 verification not finished; -60604 verification
// failed; -60610 image checksum mismatch; otherwise the switch's status or
// result code, with the last-error texts "Can not start download",
// "Download failed", "Can not end download", "End download failed",
// "Cannot start download", "Can not start upload", "Upload failed",
// "Can not end upload", "End upload failed".
#ifndef SWITCHCALLS_TRANSFERCALLS_H
#define SWITCHCALLS_TRANSFERCALLS_H

#include <atomic>

#include "switchcalls/ConxUtil.h"

// The library's code of a transfer that failed with rc: the switch's own
// result code of a refused start, chunk or end (a number above 0, which a
// caller would take for no failure) becomes refused (-42 for an upload, -43
// for a download); every other code is translated as any switch status is.
int transferErrTranslation(int rc, int refused);

extern "C" {

int downloadData(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind, int length, unsigned char const* data);
// Reads the transfer into buffer (room for capacity bytes, the terminating
// NUL included); NUL bytes received become blanks; *received counts the bytes.
int uploadData(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind, int capacity, int* received,
               char* buffer);
// The percentage (0 to 100) of the most recently running download.
int getDownloadProgressCounter(void);
int downloadBinaryFile(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind, char const* path);
int downloadAsciiFile(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind, char const* path);
// wait non-zero: polls the switch's verification (TransferSettings).
int downloadI960Firmware(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, char const* path, int wait);
int verifyFirmware(_CONX_DESCRIPTOR* conx, unsigned char const* wwn);
int downloadBinaryFileSelf(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind, char const* firmwarePath,
                           char const* hostName, char const* hostUser, char const* hostPassword);

}  // extern "C"

// The progress of the downloads the calling thread makes: while a watch
// lives, downloadData keeps the percentage of this thread's transfer in the
// watch's counter as well as in the library-wide one, so that whoever reads
// the counter sees this transfer and not another thread's. Watches do not
// nest: a second one on the same thread replaces the first until it ends.
class DownloadProgressWatch {
public:
    explicit DownloadProgressWatch(std::atomic<int>* counter);
    ~DownloadProgressWatch();
    DownloadProgressWatch(DownloadProgressWatch const&) = delete;
    DownloadProgressWatch& operator=(DownloadProgressWatch const&) = delete;

private:
    std::atomic<int>* previous_;
};

// Settings of the transfers (set by programs and tests).
class TransferSettings {
public:
    // Verification polls after a firmware download (default 15) and the pause
    // before each, in milliseconds (default 5000).
    static unsigned int verifyPolls();
    static void setVerifyPolls(unsigned int polls);
    static unsigned int verifyWaitMs();
    static void setVerifyWaitMs(unsigned int ms);
    static void resetDefaults();
};

const int TRANSFER_CHUNK = 32768;
const int TRANSFER_FILE_BUFFER = 4194304;
const int TRANSFER_TEXT_BUFFER = 131072;
const int FIRMWARE_HEADER = 184;
const int FIRMWARE_BODY_OFFSET = 32832;
const int FIRMWARE_BODY_MAX = 4161472;

#endif
