// Switch firmware download: the worker threads of the exported
// FirmwareDownloadDirect and FirmwareDownloadSelf (declared in orvapi.h),
// the progress thread of a direct download, and the identifier helper.
//
// A direct worker (mode 0) takes a whole switch list and sends the image
// file of this host to each switch in turn, with the switch's session held
// and marked as downloading for the transfer; a progress thread watches that
// one transfer and posts a code-8 event "completion status: N" at every poll
// where it has moved on from 0, and the worker posts a final 100 after a
// successful transfer (when the thread has not). A self worker (mode 1) asks
// one switch to fetch the image itself from a remote host. Failures are
// posted as code-10 events "Download Failed: N".
//
// Lifetimes: a worker is started detached and deletes itself when its run
// ends; a progress thread is joined by its worker before the worker goes on.
// A worker holds the session of the switch it transfers to, and with it the
// session's connection handle, and marks the session as downloading, for as
// long as that transfer runs (a self worker from its start in the exported
// call): the session's close answers -43 meanwhile.
// Workers and progress threads count as calls in flight, so the library's
// shutdown waits for them; once the shutdown has begun, a direct worker
// starts no further switch.
#ifndef ZELT_ADMIN_FWDOWNLOAD_H
#define ZELT_ADMIN_FWDOWNLOAD_H

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>

#include <orvane/orvapi.h>

#include "foundation/CVstlThread.h"

class ShutdownLock;
class DownloadHold;

// Reads the identifier's text (within its 48 characters) as four hexadecimal
// digits of object type and eight two-digit hexadecimal bytes: stores a new
// 9-byte block (the 8 bytes, those not spelled out as 0, and a zero byte;
// released with delete[]) in *out and returns the type, 0 when the text
// does not begin with one. -1 (nothing stored) for a null out or no memory.
int oid_to_wwnstr(OID_t oid, char** out);

class FwDownloadCounter : public CVstlThread {
public:
    // The fabric identifier (copied), the switch's WWN block (borrowed: the
    // thread must have ended before it is released) and the progress of the
    // transfer to watch (borrowed as well).
    FwDownloadCounter(OID_t fabricOid, char* switchWwn, std::atomic<int> const* progress);
    ~FwDownloadCounter() override;
    void run() override;
    // Asks the thread to end and waits until it has: no event follows.
    void finish();
    // The percentage of the last event posted (0: none).
    int lastPosted() const { return m_lastPosted.load(); }
    // Counted as a call in flight until the object is destroyed.
    void holdShutdown(std::unique_ptr<ShutdownLock> guard);

private:
    std::unique_ptr<ShutdownLock> m_guard;
    OID_t m_fabricOid;
    char* m_switchWwn;
    std::atomic<int> const* m_progress;
    std::atomic<int> m_lastPosted{0};
    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
};

class FwDownload : public CVstlThread {
public:
    // Direct worker: its own switch list (taken over, released with
    // delete[]; each switch's session is found when its turn comes) and the
    // image path (copied).
    FwDownload(OID_t* oidList, char const* firmwarePath);
    // Self worker: the hold of the switch's session (taken over), WWN block
    // (taken over, released with delete[]), fabric identifier, remote image
    // path, host name, login and password (each copied; the password's copy
    // is wiped before it is released).
    FwDownload(std::unique_ptr<DownloadHold> session, char* switchWwn, OID_t fabricOid, char const* firmwarePath,
               char const* hostName, char const* hostLogin, char const* hostPassword);
    ~FwDownload() override;
    void run() override;
    // One self download of the worker's switch: 0; -2 when a text is
    // missing; -43 when the switch refused or could not be asked.
    int downloadSelfStart();
    // Counted as a call in flight until the object is destroyed.
    void holdShutdown(std::unique_ptr<ShutdownLock> guard);
    // Workers alive in the process (for tests and the shutdown's trace).
    static int liveWorkers() { return s_live.load(); }

private:
    void runDirect();
    // One switch of a direct worker's list.
    void directEntry(OID_t const& entry);

    std::unique_ptr<ShutdownLock> m_guard;
    // Released before m_guard: the session may end with it.
    std::unique_ptr<DownloadHold> m_session;
    char* m_switchWwn = nullptr;
    OID_t* m_oidList = nullptr;
    OID_t m_fabricOid;
    char* m_firmwarePath = nullptr;
    char* m_hostName = nullptr;
    char* m_hostLogin = nullptr;
    char* m_hostPassword = nullptr;
    int32_t m_mode;
    static std::atomic<int> s_live;
};

// Settings of the firmware download (set by programs and tests).
class FirmwareDownloadSettings {
public:
    // The pause between two looks of a progress thread at its transfer, in
    // milliseconds (default 5000, at least 1).
    static void setProgressPollMs(int millis);
    static int progressPollMs();
    static void resetDefaults();
};

#endif
