#include "zelt/admin/FwDownload.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>

#include "foundation/ApiTrace.h"
#include "foundation/ShutdownLock.h"
#include "foundation/sdd.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/TransferCalls.h"
#include "zelt/events/LibraryEvent.h"
#include "zelt/session/ExportedCall.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

char const* const kSource = "orvaneacc/zelt/fwDownload";

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_CONX_FAILED = -4;
const int ERR_INVALID_SWITCH = -6;
const int ERR_DOWNLOAD = -43;
const int ERR_API_NOT_INITIALIZED = -98;
const int ERR_SHUTTING_DOWN = -216;
const int ERR_IMAGE_REJECTED = -60604;
const int ERR_SWITCH_FAILED = -60608;

const EventCode_t CODE_PROGRESS = ORV_EVENT_DOWNLOAD_PROGRESS;
const EventCode_t CODE_FAILED = ORV_EVENT_DOWNLOAD_FAILED;
const int SELF_FIRMWARE_IMAGE = 1;
// Room for one entry of the completion-status text.
const size_t STATUS_ENTRY = 104;
const size_t OID_TEXT_MAX = sizeof(OID_t::oid) - 1;

std::atomic<int> g_pollMs{5000};

// The identifier's text, read within its 48 characters.
std::string textOf(OID_t const& oid) { return std::string(oid.oid, strnlen(oid.oid, sizeof oid.oid)); }

// A field of the self download as the switch reads it: a text of its own,
// never empty, with no control character that would end or split the
// switch's FTP command lines.
bool fieldText(char const* text) {
    if (text == nullptr || text[0] == '\0') return false;
    for (char const* p = text; *p != '\0'; ++p) {
        unsigned char const c = static_cast<unsigned char>(*p);
        if (c < 0x20 || c == 0x7f) return false;
    }
    return true;
}

void setText(OID_t& oid, std::string const& text) {
    std::memset(oid.oid, 0, sizeof oid.oid);
    std::memcpy(oid.oid, text.data(), text.size() < OID_TEXT_MAX ? text.size() : OID_TEXT_MAX);
}

// A copy the object owns (null for a null text or when no memory is left).
char* copyText(char const* text) {
    if (text == nullptr) return nullptr;
    size_t n = std::strlen(text);
    char* copy = new (std::nothrow) char[n + 1];
    if (copy != nullptr) std::memcpy(copy, text, n + 1);
    return copy;
}

// The switch identifier of a WWN block, session id 0.
std::string switchText(char const* wwn) {
    static unsigned char const none[8] = {};
    auto const* b = wwn != nullptr ? reinterpret_cast<unsigned char const*>(wwn) : none;
    char text[24];
    std::snprintf(text, sizeof text, "%04x%02x%02x%02x%02x%02x%02x%02x%02x", 2u, b[0], b[1], b[2], b[3], b[4], b[5],
                  b[6], b[7]);
    return text;
}

// Posts one event of a download: the fabric's identifier, the code and the
// details, the switch as the affected object.
void postEvent(std::string const& fabric, EventCode_t code, std::string const& details, std::string const& sw) {
    OID_t affected;
    std::memset(&affected, 0, sizeof affected);
    setText(affected, sw);
    postLibraryEvent(fabric, affected, code, -1, details);
}

// The details of a failure event: the library's code, and for a switch's
// own refusal (a number above 0) that code as well, which is traced too.
std::string failed(int code) {
    if (code <= 0) return "Download Failed: " + std::to_string(code);
    std::string const own = "switch code " + std::to_string(code);
    zelt::apiTrace(zelt::CAT_EXT_API, "Download refused: ", "FwDownload", kSource, 0, own.c_str());
    return "Download Failed: " + std::to_string(transferErrTranslation(code, ERR_DOWNLOAD)) + " (" + own + ")";
}
std::string progress(int percent) { return "completion status: " + std::to_string(percent); }

// True once the library's shutdown has begun: a direct worker starts no
// further switch then.
bool shutdownBegun() { return InitializationMgr::isShuttingDown() || !InitializationMgr::isInitialized(); }

// A switch entry of the list as the session holding it knows it. The entry
// keeps a reference on that session (and so its connection handle) but not
// its lock: a transfer borrows the session's connection for each step, and
// that connection's failure is announced to listeners that read the
// session; no thread waits for a connection while holding the session's
// lock. A transfer takes the reference over in a DownloadHold.
struct SwitchEntry {
    enum Kind { Missing, NotSwitch, NoHandle, Switch } kind = Missing;
    uint32_t sessionId = 0;    // the session's id when found, else the entry's
    SessionRef session;
    void* handle = nullptr;
    std::unique_ptr<char[]> wwn;  // the 9-byte block of oid_to_wwnstr
    std::string fabric;          // the first member of "setParent", at most 47 characters

    explicit SwitchEntry(OID_t const& entry) {
        sessionId = entry.sessionId;
        SessionMgr* sessions = SessionMgr::PeekSessionMgr();
        OID_t copy = entry;
        copy.oid[OID_TEXT_MAX] = '\0';
        if (sessions != nullptr) session = sessions->AcquireSession(&copy);
        if (!session || session->IsClosed()) {
            session.reset();
            return;
        }
        sessionId = static_cast<uint32_t>(session->GetSessionID());
        std::lock_guard<CVstlMutex> hold(session->GetSessionMutex());
        std::string key = textOf(copy);
        sdd* object = session->FindObject(key);
        if (object == nullptr) return;
        unsigned short type = 0;
        if (!object->get("ObjType", &type) || type != 2) {
            kind = NotSwitch;
            return;
        }
        // A session without a connection cannot reach the switch.
        if (GetCnxHdl(object, &handle) != 0 || handle == nullptr) {
            kind = NoHandle;
            return;
        }
        char* block = nullptr;
        if (oid_to_wwnstr(copy, &block) < 0) throw std::bad_alloc();
        wwn.reset(block);
        std::string parent;
        if (object->setNext("setParent", parent)) fabric = parent.substr(0, OID_TEXT_MAX);
        kind = Switch;
    }
};

}  // namespace

// A transfer's hold of its switch's session: a reference that keeps the
// session, and with it the connection handle the transfer uses, alive, and
// the session's mark as downloading (its close answers -43), both for as long
// as the hold lives.
class DownloadHold {
public:
    DownloadHold(SessionRef session, void* handle) : session_(std::move(session)), handle_(handle) {
        session_->DownloadBegan();
    }
    ~DownloadHold() { session_->DownloadEnded(); }
    DownloadHold(DownloadHold const&) = delete;
    DownloadHold& operator=(DownloadHold const&) = delete;
    _CONX_DESCRIPTOR* handle() const { return static_cast<_CONX_DESCRIPTOR*>(handle_); }

private:
    SessionRef session_;
    void* handle_;
};

namespace {

// The hold of a found switch's session, taken over from the entry.
std::unique_ptr<DownloadHold> holdFor(SwitchEntry& found) {
    return std::unique_ptr<DownloadHold>(new DownloadHold(std::move(found.session), found.handle));
}

// The completion-status text handed to the caller: one entry per switch.
class StatusText {
public:
    explicit StatusText(size_t entries) : capacity_((entries + 1) * STATUS_ENTRY + 1) {
        if (capacity_ < static_cast<size_t>(INT32_MAX)) text_ = static_cast<char*>(orvLibMemAlloc(int(capacity_)));
    }
    ~StatusText() {
        if (text_ != nullptr) orvFreeObject(text_);
    }
    bool ok() const { return text_ != nullptr; }
    // "<identifier>:<session id>:<code>;", or without the session id.
    void add(OID_t const& entry, bool withSession, uint32_t sessionId, int code) {
        char line[STATUS_ENTRY];
        std::string id = textOf(entry);
        int n = withSession ? std::snprintf(line, sizeof line, "%s:%u:%d;", id.c_str(), sessionId, code)
                            : std::snprintf(line, sizeof line, "%s:%d;", id.c_str(), code);
        if (n <= 0 || used_ + size_t(n) >= capacity_) return;
        std::memcpy(text_ + used_, line, size_t(n) + 1);
        used_ += size_t(n);
    }
    void handTo(char** out) {
        *out = text_;
        text_ = nullptr;
    }

private:
    size_t capacity_;
    size_t used_ = 0;
    char* text_ = nullptr;
};

size_t countEntries(OID_t const* list) {
    size_t n = 0;
    while (list[n].oid[0] != '\0') ++n;
    return n;
}

}  // namespace

std::atomic<int> FwDownload::s_live{0};

int oid_to_wwnstr(OID_t oid, char** out) {
    if (out == nullptr) return -1;
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    size_t n = strnlen(oid.oid, sizeof oid.oid);
    int type = 0;
    for (size_t i = 0; i < 4; ++i) {
        int d = i < n ? hex(oid.oid[i]) : -1;
        if (d < 0) {
            type = 0;
            break;
        }
        type = type * 16 + d;
    }
    char* block = new (std::nothrow) char[9]();
    if (block == nullptr) return -1;
    // The bytes the text spells out; the rest stay 0.
    for (size_t i = 0; i < 8; ++i) {
        size_t at = 4 + 2 * i;
        int hi = at < n ? hex(oid.oid[at]) : -1;
        int lo = at + 1 < n ? hex(oid.oid[at + 1]) : -1;
        if (hi < 0 || lo < 0) break;
        block[i] = static_cast<char>(hi * 16 + lo);
    }
    *out = block;
    return type;
}

void FirmwareDownloadSettings::setProgressPollMs(int millis) { g_pollMs.store(millis < 1 ? 1 : millis); }
int FirmwareDownloadSettings::progressPollMs() { return g_pollMs.load(); }
void FirmwareDownloadSettings::resetDefaults() { g_pollMs.store(5000); }

// ---- progress thread ----------------------------------------------------------

FwDownloadCounter::FwDownloadCounter(OID_t fabricOid, char* switchWwn, std::atomic<int> const* progress)
    : CVstlThread(""), m_fabricOid(fabricOid), m_switchWwn(switchWwn), m_progress(progress) {
    m_fabricOid.oid[OID_TEXT_MAX] = '\0';
    m_fabricOid.sessionId = 0;
}

FwDownloadCounter::~FwDownloadCounter() { finish(); }

void FwDownloadCounter::holdShutdown(std::unique_ptr<ShutdownLock> guard) { m_guard = std::move(guard); }

void FwDownloadCounter::run() {
    std::string fabric = textOf(m_fabricOid);
    std::string sw = switchText(m_switchWwn);
    int last = 0;
    while (last <= 99) {
        {
            std::unique_lock<std::mutex> hold(m_mutex);
            auto pause = std::chrono::milliseconds(g_pollMs.load());
            if (m_wake.wait_for(hold, pause, [this] { return m_stop; })) return;
        }
        last = m_progress->load();
        if (last > 0) {
            postEvent(fabric, CODE_PROGRESS, progress(last), sw);
            m_lastPosted.store(last);
        }
    }
}

void FwDownloadCounter::finish() {
    {
        std::lock_guard<std::mutex> hold(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    waitForEnd();
}

// ---- workers --------------------------------------------------------------------

FwDownload::FwDownload(OID_t* oidList, char const* firmwarePath)
    : CVstlThread(""), m_oidList(oidList), m_firmwarePath(copyText(firmwarePath)), m_mode(0) {
    std::memset(&m_fabricOid, 0, sizeof m_fabricOid);
    s_live.fetch_add(1);
}

FwDownload::FwDownload(std::unique_ptr<DownloadHold> session, char* switchWwn, OID_t fabricOid,
                       char const* firmwarePath, char const* hostName, char const* hostLogin,
                       char const* hostPassword)
    : CVstlThread(""), m_session(std::move(session)), m_switchWwn(switchWwn), m_fabricOid(fabricOid),
      m_firmwarePath(copyText(firmwarePath)), m_hostName(copyText(hostName)), m_hostLogin(copyText(hostLogin)),
      m_hostPassword(copyText(hostPassword)), m_mode(1) {
    m_fabricOid.oid[OID_TEXT_MAX] = '\0';
    s_live.fetch_add(1);
}

FwDownload::~FwDownload() {
    if (m_hostPassword != nullptr) explicit_bzero(m_hostPassword, std::strlen(m_hostPassword));
    delete[] m_firmwarePath;
    delete[] m_hostName;
    delete[] m_hostLogin;
    delete[] m_hostPassword;
    delete[] m_switchWwn;
    delete[] m_oidList;
    // The session is let go before the worker counts out: once none is
    // left, no session is marked by one.
    m_session.reset();
    s_live.fetch_sub(1);
    // m_guard goes last of the members: the shutdown may go on from here.
}

void FwDownload::holdShutdown(std::unique_ptr<ShutdownLock> guard) { m_guard = std::move(guard); }

int FwDownload::downloadSelfStart() {
    if (m_firmwarePath == nullptr || m_hostName == nullptr || m_hostLogin == nullptr || m_hostPassword == nullptr)
        return ERR_NO_MEMORY;
    if (!m_session) return ERR_DOWNLOAD;
    int rc = downloadBinaryFileSelf(m_session->handle(),
                                    reinterpret_cast<unsigned char const*>(m_switchWwn), SELF_FIRMWARE_IMAGE,
                                    m_firmwarePath, m_hostName, m_hostLogin, m_hostPassword);
    return rc == 0 ? 0 : ERR_DOWNLOAD;
}

void FwDownload::run() {
    try {
        if (m_mode == 0) {
            runDirect();
        } else {
            int rc = downloadSelfStart();
            if (rc != 0) postEvent(textOf(m_fabricOid), CODE_FAILED, failed(rc), switchText(m_switchWwn));
        }
    } catch (...) {
        // Nothing leaves a worker: what it could not do is lost with it.
    }
    delete this;
}

void FwDownload::runDirect() {
    for (size_t i = 0; m_oidList != nullptr && m_oidList[i].oid[0] != '\0'; ++i) {
        if (shutdownBegun()) {
            // The library stops: the switches not started yet are reported.
            for (; m_oidList[i].oid[0] != '\0'; ++i) {
                char* wwn = nullptr;
                oid_to_wwnstr(m_oidList[i], &wwn);
                postEvent("", CODE_FAILED, failed(ERR_SHUTTING_DOWN), switchText(wwn));
                delete[] wwn;
            }
            break;
        }
        directEntry(m_oidList[i]);
    }
}

void FwDownload::directEntry(OID_t const& entry) {
    int result = 0;
    std::memset(&m_fabricOid, 0, sizeof m_fabricOid);
    SwitchEntry found(entry);
    std::unique_ptr<char[]> wwn(std::move(found.wwn));
    if (!wwn) {
        char* block = nullptr;
        oid_to_wwnstr(entry, &block);
        wwn.reset(block);
    }
    if (found.kind == SwitchEntry::Missing || found.kind == SwitchEntry::NotSwitch)
        result = ERR_INVALID_PARAMETER;
    else if (found.kind == SwitchEntry::NoHandle)
        result = ERR_CONX_FAILED;

    if (result == 0) {
        // The session is held and counts as downloading for exactly this
        // transfer.
        std::unique_ptr<DownloadHold> hold = holdFor(found);
        setText(m_fabricOid, found.fabric);
        std::atomic<int> percent{0};
        FwDownloadCounter counter(m_fabricOid, wwn.get(), &percent);
        counter.holdShutdown(std::unique_ptr<ShutdownLock>(new ShutdownLock(false)));
        counter.start(false);
        {
            DownloadProgressWatch watch(&percent);
            result = m_firmwarePath == nullptr
                         ? ERR_NO_MEMORY
                         : downloadI960Firmware(hold->handle(), reinterpret_cast<unsigned char const*>(wwn.get()),
                                                m_firmwarePath, 0);
        }
        counter.finish();
        // A successful transfer ends its series with 100, whatever the last poll saw.
        if (result == 0 && counter.lastPosted() != 100)
            postEvent(textOf(m_fabricOid), CODE_PROGRESS, progress(100), switchText(wwn.get()));
    }
    if (result != 0) postEvent(textOf(m_fabricOid), CODE_FAILED, failed(result), switchText(wwn.get()));
}

// ---- exported calls ------------------------------------------------------------

namespace {

// The code of an entry that names no switch the library can reach: -3
// unknown, -6 another object, -4 no connection; 0 for a switch.
int refusalOf(SwitchEntry::Kind kind) {
    switch (kind) {
    case SwitchEntry::Missing: return ERR_INVALID_PARAMETER;
    case SwitchEntry::NotSwitch: return ERR_INVALID_SWITCH;
    case SwitchEntry::NoHandle: return ERR_CONX_FAILED;
    default: return 0;
    }
}

int directInCallersThread(OID_t* list, char* path, StatusText& status) {
    int result = 0;
    for (size_t i = 0; list[i].oid[0] != '\0'; ++i) {
        OID_t const& entry = list[i];
        SwitchEntry found(entry);
        if (int refused = refusalOf(found.kind)) {
            // Unknown identifiers and other objects are written without a session.
            result = refused;
            status.add(entry, refused == ERR_CONX_FAILED, found.sessionId, refused);
            continue;
        }
        {
            std::unique_ptr<DownloadHold> hold = holdFor(found);
            result = downloadI960Firmware(hold->handle(), reinterpret_cast<unsigned char const*>(found.wwn.get()),
                                          path, 1);
        }
        found.wwn.reset();
        if (result == 0) {
            status.add(entry, true, found.sessionId, 0);
            continue;
        }
        postEvent(found.fabric, CODE_FAILED, "Download Failed. Internal Error Code: " + std::to_string(result),
                  textOf(entry));
        status.add(entry, true, found.sessionId, ERR_DOWNLOAD);
        if (result == ERR_IMAGE_REJECTED || result == ERR_SWITCH_FAILED) break;
    }
    bool passes = result == 0 || result == ERR_INVALID_PARAMETER || result == ERR_CONX_FAILED ||
                  result == ERR_INVALID_SWITCH;
    return passes ? result : ERR_DOWNLOAD;
}

int directOnWorker(OID_t* list, char* path) {
    size_t n = countEntries(list);
    OID_t* copy = new OID_t[n + 1]();
    for (size_t i = 0; i < n; ++i) copy[i] = list[i];
    FwDownload* worker = new FwDownload(copy, path);
    // Counted in while this call still is, so the shutdown cannot pass between.
    worker->holdShutdown(std::unique_ptr<ShutdownLock>(new ShutdownLock(false)));
    if (worker->start(true) != 0) {
        delete worker;
        return ERR_DOWNLOAD;
    }
    return 0;
}

int selfDownloads(OID_t* list, char* path, bool wait, char* host, char* login, char* password,
                  StatusText& status) {
    int result = 0;
    for (size_t i = 0; list[i].oid[0] != '\0'; ++i) {
        OID_t const& entry = list[i];
        SwitchEntry found(entry);
        if (int refused = refusalOf(found.kind)) {
            result = refused;
            status.add(entry, true, found.sessionId, refused);
            if (refused == ERR_INVALID_SWITCH) break;  // another object ends the list
            continue;
        }
        OID_t fabric;
        std::memset(&fabric, 0, sizeof fabric);
        setText(fabric, found.fabric);
        // The session is held and marked from here until the switch has
        // been asked, on this thread or on the worker.
        std::unique_ptr<FwDownload> worker(
            new FwDownload(holdFor(found), found.wwn.release(), fabric, path, host, login, password));
        if (wait) {
            result = worker->downloadSelfStart();
            if (result != 0) postEvent(found.fabric, CODE_FAILED, failed(result), textOf(entry));
            status.add(entry, true, found.sessionId, result);
            continue;
        }
        worker->holdShutdown(std::unique_ptr<ShutdownLock>(new ShutdownLock(false)));
        if (worker->start(true) != 0) {
            result = ERR_DOWNLOAD;  // released here: nothing runs for it
            continue;
        }
        worker.release();  // it deletes itself when its run ends
        result = 0;
    }
    return result;
}

}  // namespace

extern "C" {

int FirmwareDownloadDirect(OID_t* pSwitchList, char* pcFirmwarePath, bool bWait, char** ppcCompletionStatus) {
    if (!InitializationMgr::isInitialized()) return ERR_API_NOT_INITIALIZED;
    return zelt::exportedCall("FirmwareDownloadDirect", kSource, [&]() -> int {
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
        if (pSwitchList == nullptr || pcFirmwarePath == nullptr || ppcCompletionStatus == nullptr ||
            pSwitchList[0].oid[0] == '\0')
            return ERR_INVALID_PARAMETER;
        StatusText status(bWait ? countEntries(pSwitchList) : 0);
        if (!status.ok()) return ERR_NO_MEMORY;
        int rc = bWait ? directInCallersThread(pSwitchList, pcFirmwarePath, status)
                       : directOnWorker(pSwitchList, pcFirmwarePath);
        status.handTo(ppcCompletionStatus);
        return rc;
    });
}

int FirmwareDownloadSelf(OID_t* pSwitchList, char* pcFirmwarePath, bool bWait, char* pcHostName,
                         char* pcHostLogin, char* pcHostPassword, char** ppcCompletionStatus) {
    return zelt::exportedCall("FirmwareDownloadSelf", kSource, [&]() -> int {
        if (pSwitchList == nullptr || ppcCompletionStatus == nullptr || pSwitchList[0].oid[0] == '\0' ||
            !fieldText(pcFirmwarePath) || !fieldText(pcHostName) || !fieldText(pcHostLogin) ||
            !fieldText(pcHostPassword))
            return ERR_INVALID_PARAMETER;
        ApiCallGuard guard;
        if (!guard.admitted()) return guard.refusal();
        StatusText status(countEntries(pSwitchList));
        if (!status.ok()) return ERR_NO_MEMORY;
        int rc = selfDownloads(pSwitchList, pcFirmwarePath, bWait, pcHostName, pcHostLogin, pcHostPassword, status);
        status.handTo(ppcCompletionStatus);
        return rc;
    });
}

}  // extern "C"
