// HBAFirmwareDownload: loads a firmware image into one host bus adapter
// through its fabric's proxy switch and confirms the adapter's new version.
#include "zelt/access/HBAFirmwareDownload.h"

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "fdmi/ZIRE_FDMI_Impl.h"
#include "foundation/ApiTrace.h"
#include "foundation/CallWindow.h"
#include "foundation/ObjID.h"
#include "foundation/ShutdownLock.h"
#include "foundation/WWNUtil.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionLock.h"
#include "zelt/session/SessionMgr.h"

namespace {

char const* const kSource = "orvaneacc/zelt/HBAFirmwareDownload";

const int ERR_NO_VERSION = -1;
const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_CONX_FAILED = -4;
const int ERR_INVALID_OBJ = -13;
const int ERR_NOT_FOUND = -21;
const int ERR_NOT_CONFIRMED = -43;
const int ERR_INVALID_FIRMWARE = -231;
const int ERR_FILE_READ = -60600;
const uint32_t MAGIC = 0xE1A00000u;
const unsigned int FLAG_FROM_FILE = 1;
// The length word leaves these bytes out: an image of 1000 bytes carries 868 at offset 20.
const size_t HEADER = 132;

// Atomic because a setter may run while a download reads them. A download takes the round count
// once, before its first round, but loads the pause anew each round.
std::atomic<int> g_rounds{5};
std::atomic<int> g_pauseMs{1000};

// Each byte is widened before its shift: as a plain int, a top byte of 0xE1 shifted by 24 would
// overflow.
uint32_t word(unsigned char const* p) {
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | uint32_t(p[3]);
}

// The description sent to the switch: the file name's last component.
std::string descriptionOf(char const* name) {
    std::string n(name);
    // A backslash counts only when the name holds no slash, so "a/b\c" yields "b\c". A name ending
    // in its separator yields an empty text, which download refuses.
    size_t slash = n.rfind('/');
    if (slash != std::string::npos) return n.substr(slash + 1);
    size_t backslash = n.rfind('\\');
    if (backslash != std::string::npos) return n.substr(backslash + 1);
    return n;
}

// Reads a regular file whose size its header confirms.
int readImage(char const* name, std::vector<char>& image) {
    struct stat st;
    // Checked before the open, so that a directory or a pipe, on which fopen could block, is
    // turned away.
    if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return ERR_INVALID_PARAMETER;
    FILE* f = std::fopen(name, "rb");
    if (f == nullptr) return ERR_INVALID_PARAMETER;
    struct Closer {
        FILE* f;
        ~Closer() { std::fclose(f); }
    } closer{f};
    if (std::fseek(f, 0, SEEK_END) != 0) return ERR_FILE_READ;
    long length = std::ftell(f);
    if (length < 0) return ERR_FILE_READ;
    std::rewind(f);
    // The header must name this very size before the file is read whole.
    unsigned char head[24];
    if (length < static_cast<long>(sizeof head) || std::fread(head, 1, sizeof head, f) != sizeof head)
        return ERR_INVALID_FIRMWARE;
    // The sum is taken in 64 bits: in 32, a length word of 0xFFFFFFFF would wrap to 131. The
    // INT32_MAX bound keeps the size within the int that download passes on.
    if (word(head) != MAGIC || uint64_t(word(head + 20)) + HEADER != uint64_t(length) || length > INT32_MAX)
        return ERR_INVALID_FIRMWARE;
    std::rewind(f);
    try {
        image.resize(static_cast<size_t>(length));
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    }
    size_t total = 0;
    // A short read is continued; a read of nothing, at the end or on an error, stops the loop, and
    // the incomplete image is then refused.
    while (total < image.size()) {
        size_t got = std::fread(image.data() + total, 1, image.size() - total, f);
        if (got == 0) break;
        total += got;
    }
    return total == image.size() ? 0 : ERR_FILE_READ;
}

// Checks the arguments, finds the session, has the adapter report a version, and only then loads
// and checks the image, sends it and polls for the new version. Every refusal before the transfer
// returns its own code directly.
int download(OID_t* oid, void* memImage, int memSize, char* fileName, unsigned int flags) {
    if (oid == nullptr || ObjID(oid).getOIDType() != ORV_OBJTYPE_HBA) return ERR_INVALID_OBJ;
    if (fileName == nullptr) return ERR_INVALID_PARAMETER;
    // The name is needed even for an image in memory, since the switch is sent a description taken
    // from it.
    std::string description = descriptionOf(fileName);
    if (description.empty() || description.size() >= 256) return ERR_INVALID_PARAMETER;
    char wwn[8];
    WWNUtil::OIDtoWWN(*oid, &wwn);

    SessionMgr* mgr = SessionMgr::PeekSessionMgr();
    if (mgr == nullptr) return ERR_NOT_FOUND;
    // The session is locked for the call, and its lock given up while the
    // download holds the connection and waits on the switch.
    callwindow::Allow unlockedCalls;
    SessionLock lock;
    Session* session = mgr->FindSession(oid, &lock);
    if (session == nullptr) return ERR_NOT_FOUND;

    BorrowedRPCConn conn(session->GetConxHandle(), true);
    if (conn.get() == nullptr) return ERR_CONX_FAILED;
    ZIRE_FDMI_Impl access(conn.get());
    char current[ZIRE_FDMI_Impl::VERSION_TEXT_SIZE] = {};
    // An adapter that reports no version is refused before the image is touched, as the transfer
    // could not be confirmed through it. The text itself is not compared later.
    if (access.getHbaFirmwareVersion(wwn, current) != 0 || current[0] == '\0') return ERR_INVALID_OBJ;

    std::vector<char> fromFile;
    char* image = static_cast<char*>(memImage);
    int size = memSize;
    if (flags & FLAG_FROM_FILE) {
        int rc = readImage(fileName, fromFile);
        if (rc != 0) return rc;
        // The pointer refers into fromFile, which must stay unchanged until the transfer is over.
        // The caller's memImage and memSize are ignored in this case.
        image = fromFile.data();
        size = static_cast<int>(fromFile.size());
    } else if (size < 1) {
        return ERR_INVALID_PARAMETER;
    }
    if (validateFirmware(image, size) != 0) return ERR_INVALID_FIRMWARE;
    char version[256] = {};
    // Worked out before the transfer because the confirmation compares against this text; an image
    // without a version is never sent.
    if (getFirmwareVer(image, size, version) != 0) return ERR_NO_VERSION;

    int rc = access.hbaDownload(&wwn, image, size, &description[0], flags);
    if (rc == 0) {
        int rounds = g_rounds.load();
        for (int round = 0; round < rounds; ++round) {
            char now[ZIRE_FDMI_Impl::VERSION_TEXT_SIZE] = {};
            // The match is exact, so the adapter must report its version in the very format
            // getFirmwareVer builds.
            if (access.getHbaFirmwareVersion(wwn, now) == 0 && std::strcmp(now, version) == 0) {
                rc = 0;
                break;
            }
            // Stands unless a later round matches. With 5 rounds and 1000 ms, an unconfirmed
            // transfer takes at least 5 seconds, as the last round pauses too.
            rc = ERR_NOT_CONFIRMED;
            std::this_thread::sleep_for(std::chrono::milliseconds(g_pauseMs.load()));
        }
    }
    return access.transHBAErrCode(rc);
}

}  // namespace

int validateFirmware(void const* image, int size) {
    if (image == nullptr || size < 0) return ERR_INVALID_FIRMWARE;
    // The length word ends at byte 24, so anything shorter cannot be checked.
    if (size < 24) return -1;
    auto const* p = static_cast<unsigned char const*>(image);
    return (word(p) == MAGIC && uint64_t(word(p + 20)) + HEADER == uint64_t(size)) ? 0 : -1;
}

int getFirmwareVer(void const* image, int size, char* out) {
    if (out == nullptr || image == nullptr || size < 60) return ERR_NO_VERSION;
    auto const* p = static_cast<unsigned char const*>(image);
    // The smaller of the claimed and the real size bounds the chain walk, so a false length word
    // cannot lead it past the buffer.
    uint64_t end = std::min<uint64_t>(uint64_t(word(p + 20)) + HEADER, uint64_t(size));
    uint32_t version = word(p + 56);
    if (version == 0) {
        // The chain is walked only inside the image: a record must hold its
        // length word and type byte, a version record its version word.
        uint64_t at = word(p + 40) != 0 ? 128 : 131200;
        uint64_t sum = 0;
        bool found = false;
        while (sum < end && at + 5 <= end) {
            uint32_t length = word(p + at);
            if (p[at + 4] == 7) {
                // The version word starts at the type byte, so its top byte is the 7 just tested;
                // the decoding below uses only its low 16 bits.
                if (at + 8 > end) break;
                version = word(p + at + 4);
                found = true;
                break;
            }
            // A zero length would leave the walk on the same record forever.
            if (length == 0) break;
            sum += length;
            at += length;
        }
        if (!found) return ERR_NO_VERSION;
    }
    // For a version word ending in 0x1991, b2 is 0x19 and b3 is 0x91: "1." and "9", then 2 from
    // the top bit, letter 1 and number 1, giving "1.92A1". Ending in 0x1900 it gives "1.90N".
    unsigned b2 = (version >> 8) & 0xFF;
    unsigned b3 = version & 0xFF;
    std::string text = std::to_string(b2 >> 4) + "." + std::to_string(b2 & 15) + std::to_string((b3 & 0x80) >> 6);
    unsigned letter = (b3 >> 4) & 3;
    unsigned number = b3 & 15;
    if (letter == 0) text += 'N';
    if (letter == 1) text += 'A';
    if (letter == 2) text += 'B';
    if (letter == 3 && number != 0) text += 'X';
    if (number != 0) text += std::to_string(number);
    std::snprintf(out, 256, "%s", text.c_str());
    return 0;
}

// At least one round must run: with none, download would report success without having read the
// version back.
void HBAFirmwareSettings::setConfirmRounds(int rounds) { g_rounds.store(rounds < 1 ? 1 : rounds); }
int HBAFirmwareSettings::confirmRounds() { return g_rounds.load(); }
void HBAFirmwareSettings::setConfirmPauseMs(int millis) { g_pauseMs.store(millis < 0 ? 0 : millis); }
int HBAFirmwareSettings::confirmPauseMs() { return g_pauseMs.load(); }
void HBAFirmwareSettings::resetDefaults() {
    g_rounds.store(5);
    g_pauseMs.store(1000);
}

extern "C" int HBAFirmwareDownload(OID_t* pHBAOID, void* pImage, int iSize, char* pcFileName, unsigned int uiFlags) {
    try {
        // Taken before the session is looked up and held until the call returns, including when an
        // exception ends it.
        ShutdownLock guard;
        zelt::apiTrace(zelt::CAT_EXT_API, "Entering ", "HBAFirmwareDownload", kSource);
        int rc = download(pHBAOID, pImage, iSize, pcFileName, uiFlags);
        zelt::apiTrace(zelt::CAT_EXT_API, "Exiting ", "HBAFirmwareDownload", kSource);
        return rc;
    } catch (std::bad_alloc const&) {
        return ERR_NO_MEMORY;
    } catch (...) {
        return -1000;
    }
}
