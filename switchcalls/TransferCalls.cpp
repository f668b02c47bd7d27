/*
 * Moves data to and from a switch in chunks over one borrowed connection, and handles firmware
 * images. A transfer runs as start, blocks and end; the start answer supplies the handle that each
 * later request carries, and too many refused chunks lead to sendAbort instead of endTransfer. The
 * file functions load a whole file into memory before they call downloadData, and
 * downloadI960Firmware can then poll verifyFirmware for the outcome. downloadBinaryFileSelf
 * instead hands the switch a path and a host login in one request. Download progress goes to a
 * process-wide counter and to the calling thread's watch, if one is set.
 */
#include "switchcalls/TransferCalls.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <thread>

#include "foundation/AtomicSetting.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/MsCall.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/clilib.h"

namespace {

// Together the defaults let downloadI960Firmware sleep at most 15 times 5000 ms, or 75 seconds,
// besides the time the verify requests take.
AtomicSetting<unsigned int> g_verifyPolls{15};
AtomicSetting<unsigned int> g_verifyWaitMs{5000};

// Shared by the whole process: with two downloads at once it shows whichever wrote last. A thread
// that needs its own figure sets t_watch through DownloadProgressWatch.
std::atomic<int> g_progress{0};
thread_local std::atomic<int>* t_watch = nullptr;

void setProgress(int percent) {
    g_progress.store(percent);
    if (t_watch != nullptr) t_watch->store(percent);
}

// Chunk requests a transfer may see refused before the next refusal ends it.
const int CHUNK_FAILURES_TOLERATED = 6;
const int ERR_FILE_OPEN = -60600;
const int ERR_VERIFY_PENDING = -60601;
const int ERR_VERIFY_FAILED = -60604;
const int ERR_CHECKSUM = -60610;
// Result words verifyFirmware tells apart; any other word counts as verified.
const uint32_t VERIFY_FAILED = 0xFFFF0000u;
const uint32_t VERIFY_PENDING = 0xFFFE0000u;

// A session without an RPC handle and a WWN starting with a 0 byte are refused here, before a
// connection is borrowed.
bool validTarget(_CONX_DESCRIPTOR* conx, unsigned char const* wwn) {
    return conx != nullptr && conx->rpcHandle != nullptr && wwn != nullptr && wwn[0] != 0;
}

// One request of a transfer on the held connection: 0 with the answer held,
// -10200 when the call failed, -10024 for an accepted answer to another
// command.
int exchange(MsCall& call, Fabric_Connection_Impl_RPC* connection) {
    int rc = call.sendOn(connection);
    if (rc != 0)
        return rc;
    // A refused request also gives 0, so callers still have to look at res.status. An accepted
    // answer must match the command, because the caller next reads the answer member that belongs
    // to it.
    if (call.res.status == 0 && call.res.resp.code != call.req.code) {
        setLastErrorString("MSSvrRequest answer of another command");
        call.release();
        return SWC_ERR_NO_MEMORY;
    }
    return 0;
}

// The switch's refusal of a request: its status, else its result code.
int refusal(MsCall const& call, int resultCode) { return call.res.status != 0 ? call.res.status : resultCode; }

void sendAbort(Fabric_Connection_Impl_RPC* connection, unsigned char const* wwn, int code, int32_t handle) {
    MsCall abort(code);
    // Uploads and downloads have their own end member in the request, so the code decides which
    // one is filled; any code other than MS_UPLOAD_END is treated as a download's.
    if (code == MS_UPLOAD_END) {
        std::memcpy(abort.arm().ul_end.wwn, wwn, 8);
        abort.arm().ul_end.value = handle;
    } else {
        std::memcpy(abort.arm().dl_end.wwn, wwn, 8);
        abort.arm().dl_end.value = handle;
    }
    abort.sendOn(connection);  // its outcome does not change the transfer's
}

// The end request of a transfer; the connection is given back before a
// refused end is judged (the judging may need the session's connection).
int endTransfer(BorrowedRPCConn& conn, _CONX_DESCRIPTOR* conx, unsigned char const* wwn, bool download,
                int32_t handle) {
    MsCall end(download ? MS_DOWNLOAD_END2 : MS_UPLOAD_END2);
    if (download) {
        std::memcpy(end.arm().dl_end.wwn, wwn, 8);
        end.arm().dl_end.value = handle;
    } else {
        std::memcpy(end.arm().ul_end.wwn, wwn, 8);
        end.arm().ul_end.value = handle;
    }
    int rc = exchange(end, conn.get());
    conn.giveBack();
    if (rc != 0)
        return rc;
    if (end.res.status != 0) {
        setLastErrorString(download ? "Can not end download" : "Can not end upload");
        // Kept aside because the answer is released before the status is translated.
        int status = end.res.status;
        end.release();
        return SwitchCallUtil::getSegAssertedErrCode(conx, status);
    }
    // An accepted end can still carry a failure in its result word, which goes to the caller
    // unchanged.
    int result = download ? end.answer().dl_rsp.v1 : end.answer().ul_end_rsp.v1;
    if (result != 0) {
        setLastErrorString(download ? "End download failed" : "End upload failed");
        return result;
    }
    setLastErrorString(end.res.msg);
    return 0;
}

// Closes the file on early returns; reset() closes it sooner, before a long transfer begins.
struct FileCloser {
    void operator()(std::FILE* f) const {
        if (f != nullptr)
            std::fclose(f);
    }
};
using File = std::unique_ptr<std::FILE, FileCloser>;
using Buffer = std::unique_ptr<unsigned char, decltype(&std::free)>;

// The result is empty when memory runs out and has to be tested; the bytes are not initialised.
Buffer allocate(size_t size) { return Buffer(static_cast<unsigned char*>(std::malloc(size)), &std::free); }

// True when the file holds nothing more.
bool atEnd(std::FILE* file) { return std::fgetc(file) == EOF; }

}  // namespace

// Remembers the watch it replaces, so watches can be nested on one thread. The counter must
// outlive this object, and the object must be destroyed on the thread that made it, since t_watch
// is thread-local.
DownloadProgressWatch::DownloadProgressWatch(std::atomic<int>* counter) : previous_(t_watch) { t_watch = counter; }
DownloadProgressWatch::~DownloadProgressWatch() { t_watch = previous_; }

unsigned int TransferSettings::verifyPolls() { return g_verifyPolls.get(); }
void TransferSettings::setVerifyPolls(unsigned int v) { g_verifyPolls.set(v); }
unsigned int TransferSettings::verifyWaitMs() { return g_verifyWaitMs.get(); }
void TransferSettings::setVerifyWaitMs(unsigned int v) { g_verifyWaitMs.set(v); }
void TransferSettings::resetDefaults() {
    g_verifyPolls.reset();
    g_verifyWaitMs.reset();
}

// Positive codes all become the caller's refused value; zero and negative ones go through
// errTranslation.
int transferErrTranslation(int rc, int refused) { return rc > 0 ? refused : errTranslation(rc); }

extern "C" int getDownloadProgressCounter(void) { return g_progress.load(); }

extern "C" int downloadData(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind, int length,
                            unsigned char const* data) {
    if (!validTarget(conx, wwn) || data == nullptr || length <= 0)
        return SWC_ERR_BAD_ARGUMENT;
    // The same connection carries the start, the blocks and the end or abort.
    BorrowedRPCConn conn(conx, false);
    if (conn.get() == nullptr)
        return SWC_ERR_NO_CONNECTION;

    MsCall start(MS_DOWNLOAD_START);
    std::memcpy(start.arm().dl_start.wwn, wwn, 8);
    start.arm().dl_start.v1 = kind;
    start.arm().dl_start.v2 = length;
    int rc = exchange(start, conn.get());
    if (rc != 0)
        return rc;
    if (start.res.status != 0 || start.answer().dl_rsp.v1 != 0) {
        setLastErrorString("Can not start download");
        return refusal(start, start.answer().dl_rsp.v1);
    }
    // The handle is read before the release, since it lives in the answer.
    int32_t handle = start.answer().dl_rsp.v2;
    start.release();
    setProgress(0);

    // Counted over the whole transfer, not per chunk: six refusals are retried wherever they fall,
    // and the seventh ends the transfer.
    int failures = 0;
    int offset = 0;
    MsCall chunk(MS_DOWNLOAD_BLOCK);
    while (offset < length) {
        // The last chunk is whatever remains and may be shorter than TRANSFER_CHUNK.
        int n = length - offset < TRANSFER_CHUNK ? length - offset : TRANSFER_CHUNK;
        ms_download_arg& a = chunk.arm().dl_block;
        std::memcpy(a.wwn, wwn, 8);
        a.v1 = handle;
        a.v2 = offset;
        a.v3 = static_cast<int>(getChecksum(data + offset, n));
        a.data.data_len = static_cast<u_int>(n);
        // The request points into the caller's data instead of copying it; the cast only satisfies
        // the field's type.
        a.data.data_val = const_cast<char*>(reinterpret_cast<char const*>(data + offset));
        rc = exchange(chunk, conn.get());
        if (rc != 0)
            return rc;  // no abort after a failed call
        if (chunk.res.status != 0 || chunk.answer().dl_rsp.v1 != 0) {
            // Taken before the release, because the result code is part of the answer.
            int refused = refusal(chunk, chunk.answer().dl_rsp.v1);
            chunk.release();
            if (failures < CHUNK_FAILURES_TOLERATED) {
                ++failures;
                continue;  // the same chunk again
            }
            setLastErrorString("Download failed");
            sendAbort(conn.get(), wwn, MS_DOWNLOAD_END, handle);
            return refused;
        }
        chunk.release();
        offset += n;
        // Widened to 64 bits before multiplying: at offset 30,000,000 of 60,000,000 the product is
        // 3,000,000,000, which an int cannot hold, and the result is 50.
        setProgress(static_cast<int>(static_cast<int64_t>(offset) * 100 / length));
    }
    return endTransfer(conn, conx, wwn, true, handle);
}

extern "C" int uploadData(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind, int capacity, int* received,
                          char* buffer) {
    if (!validTarget(conx, wwn) || buffer == nullptr || capacity <= 0)
        return SWC_ERR_BAD_ARGUMENT;
    BorrowedRPCConn conn(conx, false);
    if (conn.get() == nullptr)
        return SWC_ERR_NO_CONNECTION;

    MsCall start(MS_UPLOAD_START);
    std::memcpy(start.arm().ul_start.wwn, wwn, 8);
    start.arm().ul_start.value = kind;
    int rc = exchange(start, conn.get());
    if (rc != 0)
        return rc;
    if (start.res.status != 0 || start.answer().ul_start_rsp.v1 != 0) {
        setLastErrorString("Can not start upload");
        return refusal(start, start.answer().ul_start_rsp.v1);
    }
    int32_t handle = start.answer().ul_start_rsp.v2;
    int32_t total = start.answer().ul_start_rsp.v3;
    start.release();
    // One byte is kept for the terminator, so a total of 100 needs a capacity of at least 101. A
    // total of 0 is accepted and yields an empty text.
    if (total < 0 || total >= capacity) {
        // The transfer and its terminator would not fit the caller's buffer.
        setLastErrorString("Upload larger than its buffer");
        sendAbort(conn.get(), wwn, MS_UPLOAD_END, handle);
        return SWC_ERR_BAD_ARGUMENT;
    }

    int failures = 0;
    int offset = 0;
    MsCall chunk(MS_UPLOAD_BLOCK);
    while (offset < total) {
        // Worked out anew each round, because a reply may bring fewer bytes than asked for and the
        // next request goes on from there.
        int wanted = total - offset < TRANSFER_CHUNK ? total - offset : TRANSFER_CHUNK;
        ms_upload_arg& a = chunk.arm().ul_block;
        std::memcpy(a.wwn, wwn, 8);
        a.v1 = handle;
        a.v2 = offset;
        a.v3 = wanted;
        rc = exchange(chunk, conn.get());
        if (rc != 0)
            return rc;
        ms_upload_rsp const& r = chunk.answer().ul_rsp;
        // A length without a data pointer counts as no data, so the copy below has a source.
        u_int got = r.data.data_val == nullptr ? 0 : r.data.data_len;
        // A refusal, a reply without data or with more than was asked for
        // counts as a failed chunk.
        int refused = 0;
        if (chunk.res.status != 0 || r.v1 != 0)
            refused = refusal(chunk, r.v1);
        else if (got == 0 || got > static_cast<u_int>(wanted))
            refused = SWC_ERR_NO_MEMORY;
        if (refused != 0) {
            chunk.release();
            if (failures < CHUNK_FAILURES_TOLERATED) {
                ++failures;
                continue;
            }
            setLastErrorString("Upload failed");
            sendAbort(conn.get(), wwn, MS_UPLOAD_END, handle);
            return refused;
        }
        // r refers to the answer held by chunk, so the bytes must be copied before the release.
        std::memcpy(buffer + offset, r.data.data_val, got);
        offset += static_cast<int>(got);
        chunk.release();
    }
    // The count leaves out the terminator and is set before the end request, so it is filled even
    // when that request fails.
    if (received != nullptr)
        *received = offset;
    // Zero bytes become spaces so that the buffer reads as one text up to the terminator written
    // at offset.
    for (int i = 0; i < offset; ++i)
        if (buffer[i] == '\0')
            buffer[i] = ' ';
    buffer[offset] = '\0';
    return endTransfer(conn, conx, wwn, false, handle);
}

extern "C" int downloadBinaryFile(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind, char const* path) {
    if (path == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    Buffer buffer = allocate(TRANSFER_FILE_BUFFER);
    if (!buffer)
        return SWC_ERR_NO_MEMORY;
    File file(std::fopen(path, "rb"));
    if (!file)
        return ERR_FILE_OPEN;
    size_t n = std::fread(buffer.get(), 1, TRANSFER_FILE_BUFFER, file.get());
    // A full buffer alone does not show that the file was too big; one more read does. A file of
    // exactly TRANSFER_FILE_BUFFER bytes passes, while an empty one is refused by downloadData for
    // its length of 0.
    if (!atEnd(file.get()))
        return SWC_ERR_BAD_ARGUMENT;  // the file does not fit: refused, never sent cut
    file.reset();
    return downloadData(conx, wwn, kind, static_cast<int>(n), buffer.get());
}

extern "C" int downloadAsciiFile(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind, char const* path) {
    if (path == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    Buffer buffer = allocate(TRANSFER_TEXT_BUFFER);
    if (!buffer)
        return SWC_ERR_NO_MEMORY;
    File file(std::fopen(path, "r"));
    if (!file)
        return ERR_FILE_OPEN;
    char* text = reinterpret_cast<char*>(buffer.get());
    size_t length = 0;
    char line[2048];
    // A line longer than 2047 characters arrives in several pieces, which are joined again here
    // because fgets keeps the newline only at the real end of the line.
    while (std::fgets(line, sizeof line, file.get()) != nullptr) {
        size_t n = std::strlen(line);
        if (length + n > static_cast<size_t>(TRANSFER_TEXT_BUFFER - 1))
            return SWC_ERR_BAD_ARGUMENT;  // the text does not fit: refused, never sent cut
        std::memcpy(text + length, line, n);
        length += n;
    }
    file.reset();
    return downloadData(conx, wwn, kind, static_cast<int>(length), buffer.get());
}

extern "C" int verifyFirmware(_CONX_DESCRIPTOR* conx, unsigned char const* wwn) {
    if (conx == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_VERIFY_FIRMWARE);
    std::memcpy(call.arm().wwn, wwn, 8);
    int rc = call.read(conx);
    if (rc != 0)
        return rc;
    // The verdict is in the answer's word, not in the call's result, so rc of 0 alone does not
    // mean the firmware was verified.
    uint32_t word = call.answer().uvalue;
    if (word == VERIFY_FAILED)
        return ERR_VERIFY_FAILED;
    if (word == VERIFY_PENDING)
        return ERR_VERIFY_PENDING;
    return 0;
}

extern "C" int downloadI960Firmware(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, char const* path, int wait) {
    if (path == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    Buffer image = allocate(TRANSFER_FILE_BUFFER);
    if (!image)
        return SWC_ERR_NO_MEMORY;
    File file(std::fopen(path, "rb"));
    if (!file)
        return ERR_FILE_OPEN;
    unsigned char* p = image.get();
    // The buffer comes uninitialised from malloc. Clearing it makes bytes in this range that
    // neither read fills go out as zeros, such as a gap between header and body.
    std::memset(p, 0, 65536);
    std::fread(p, 1, FIRMWARE_HEADER, file.get());
    size_t body = std::fread(p + FIRMWARE_BODY_OFFSET, 1, FIRMWARE_BODY_MAX, file.get());
    if (!atEnd(file.get()))
        return SWC_ERR_BAD_ARGUMENT;  // a body larger than the image holds is refused, never cut
    file.reset();
    // The header holds the sum low byte first: 0x34 at 8 and 0x12 at 9 give 0x1234. It covers the
    // body alone, and a mismatch stops the download before anything is sent.
    uint16_t expected = static_cast<uint16_t>(p[8] | (p[9] << 8));
    if (coffFlashSum(p + FIRMWARE_BODY_OFFSET, static_cast<int>(body)) != expected)
        return ERR_CHECKSUM;
    int rc = downloadData(conx, wwn, 1, FIRMWARE_BODY_OFFSET + static_cast<int>(body), p);
    // The image is no longer needed once sent, so it is freed before the wait, which can last over
    // a minute.
    image.reset();
    if (rc != 0 || wait == 0)
        return rc;
    // Stays the result when the number of polls is set to 0.
    rc = ERR_VERIFY_PENDING;
    for (unsigned int i = 0; i < TransferSettings::verifyPolls(); ++i) {
        // Sleeps before the first check as well. Both settings are read again each round, so a
        // change takes effect during a wait.
        std::this_thread::sleep_for(std::chrono::milliseconds(TransferSettings::verifyWaitMs()));
        rc = verifyFirmware(conx, wwn);
        if (rc != ERR_VERIFY_PENDING)
            break;
    }
    return rc;
}

extern "C" int downloadBinaryFileSelf(_CONX_DESCRIPTOR* conx, unsigned char const* wwn, int kind,
                                      char const* firmwarePath, char const* hostName, char const* hostUser,
                                      char const* hostPassword) {
    if (conx == nullptr || wwn == nullptr || wwn[0] == 0 || firmwarePath == nullptr || hostName == nullptr ||
        hostUser == nullptr || hostPassword == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    MsCall call(MS_DOWNLOAD_SELF_START);
    ms_download_self_start_cmd& a = call.arm().dl_self_start;
    std::memcpy(a.wwn, wwn, 8);
    a.value = kind;
    // Pairs each length and pointer field of the request with its source text, so one loop fills
    // them and one destructor frees them. The password must stay last, as the wipe goes by index
    // 3.
    struct Text {
        u_int* length;
        char** value;
        char const* from;
    } texts[] = {{&a.text1.text1_len, &a.text1.text1_val, firmwarePath},
                 {&a.text2.text2_len, &a.text2.text2_val, hostName},
                 {&a.text3.text3_len, &a.text3.text3_val, hostUser},
                 {&a.text4.text4_len, &a.text4.text4_val, hostPassword}};
    // Frees the copies on each way out, including a failed malloc halfway through. It visits all
    // four pointers, so those the loop has not reached must still be null from the new request.
    struct Copies {
        Text* texts;
        ~Copies() {
            for (int i = 0; i < 4; ++i) {
                // The host password's copy is wiped before it is released.
                if (i == 3 && *texts[i].value != nullptr) explicit_bzero(*texts[i].value, *texts[i].length);
                std::free(*texts[i].value);
            }
        }
    } copies{texts};
    for (Text& t : texts) {
        // A text such as "abc" is therefore sent with length 4.
        size_t n = std::strlen(t.from) + 1;  // counted with its NUL
        *t.value = static_cast<char*>(std::malloc(n));
        if (*t.value == nullptr)
            return -2;
        std::memcpy(*t.value, t.from, n);
        *t.length = static_cast<u_int>(n);
    }
    int rc = call.read(conx);
    // A failed call is returned at once and leaves the last error text alone; other failures get
    // the start message.
    if (rc == SWC_ERR_RPC_FAILED)
        return rc;
    if (rc != 0) {
        setLastErrorString("Cannot start download");
        return rc;
    }
    int result = call.answer().dl_self_rsp.v1;
    if (result != 0) {
        setLastErrorString("Cannot start download");
        return result;
    }
    return 0;
}
