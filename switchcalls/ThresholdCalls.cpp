/*
 * Reads and changes a switch's threshold-monitoring settings, downloads a profile to it and turns
 * event delivery on or off. The configuration wrappers build a zeroed KtRequest, fill the fields
 * their command needs and go through KTSvrRequest, which sends it and either copies out the answer
 * or returns its status. The profile download and the event requests build their own MsCall
 * instead. A mutex-guarded table remembers the switches whose threshold events were enabled; it
 * changes only after the enable or disable request succeeded, and ktEventTableSlot lets other code
 * walk it.
 */
#include "switchcalls/ThresholdCalls.h"

#include <cstdio>
#include <cstring>
#include <mutex>

#include "switchcalls/EventReceiver.h"
#include "switchcalls/MsCall.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

namespace {

// These three codes replace whatever code the failing request or file gave, so the caller of
// ktProfileDownload learns the stage that failed but not the cause.
const int KT_DOWNLOAD_INIT_FAILED = -75049;
const int KT_INVALID_PROFILE = -74281;
const int KT_DOWNLOAD_FAILED = -74025;
const size_t PROFILE_BUFFER = 512;

// The switches threshold-monitoring events were enabled for; a slot whose
// first byte is 0 is free.
const int KT_EVENT_SLOTS = 256;
// Guards g_ktEventWwnTable. It is taken after a request has returned, so a slow switch does not
// hold up readers of the table.
std::mutex g_ktTableLock;
unsigned char g_ktEventWwnTable[KT_EVENT_SLOTS][8];

// Fields of kt_req_arg by name.
enum { CLASS_AREA, INDEX, LEVEL, MATRIX_1, MATRIX_2, BUFFER_SIZE, HIGH, LOW, TB };
// Positions in values2, counted from 0 again: STATUS is values2[0], while CLASS_AREA is values[0].
// Mixing the two enums compiles but fills the wrong field.
enum { STATUS, BI, BT };

// The request of a configuration wrapper: the code, WWN and class-area.
struct KtRequest {
    // Clears the whole request first, so fields a wrapper does not fill go out as 0. The WWN must
    // be 8 readable bytes; it is not checked here.
    KtRequest(int code, unsigned char const* wwn, int32_t classArea) {
        std::memset(&req, 0, sizeof req);
        req.code = static_cast<ms_cmd_code>(code);
        std::memcpy(kt().wwn, wwn, 8);
        kt().values[CLASS_AREA] = classArea;
    }
    kt_req_arg& kt() { return req.ms_req_arg_u.kt; }
    ms_req_arg req;
};

// Common path of the setters: the arguments are checked before KtRequest copies the WWN, then fill
// adds the command's own fields. It passes no result pointer, so it cannot carry the two reading
// codes, which KTSvrRequest refuses with -1 in that case.
template <class Fill>
int configure(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int code, Fill fill) {
    if (handle == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    KtRequest r(code, wwn, classArea);
    fill(r.kt());
    return KTSvrRequest(handle, &r.req, nullptr);
}

// For commands that need nothing beyond the WWN and the class-area.
int simple(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea, int code) {
    return configure(handle, wwn, classArea, code, [](kt_req_arg&) {});
}

// One request of the profile download with the WWN (and a line).
int profileRequest(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int code, char const* line = nullptr,
                   size_t length = 0) {
    MsCall call(code);
    // The line is copied without a bound of its own; the caller must have checked that length fits
    // the profile field.
    std::memcpy(call.arm().kt.wwn, wwn, 8);
    if (line != nullptr)
        std::memcpy(call.arm().kt.profile, line, length);
    return call.send(handle);
}

// Reads one line without its newline into the buffer; the length returned
// counts the whole line, also beyond what the buffer holds.
size_t readProfileLine(std::FILE* file, char* buffer, size_t room) {
    // With room 511, a line of 600 characters stores 511 and returns 600, which lets the caller
    // see that it was too long. An empty line and the end of the file both return 0 and cannot be
    // told apart.
    size_t length = 0;
    int c;
    while ((c = std::fgetc(file)) != EOF && c != '\n') {
        if (length < room)
            buffer[length] = static_cast<char>(c);
        ++length;
    }
    return length;
}

}  // namespace

extern "C" int KTSvrRequest(_CONX_DESCRIPTOR* handle, ms_req_arg* request, void** out) {
    if (request == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    int code = static_cast<int>(request->code);
    // Only these two commands hand back a record; for the others out is ignored and may be null.
    bool reads = code == MS_KT_GET_CONFIG_BY_CLASS_AREA || code == MS_KT_GET_THRESHOLD;
    if (reads && out == nullptr)
        return -1;
    // Cleared before sending, so the caller finds null after any later failure.
    if (reads)
        *out = nullptr;
    MsCall call(code);
    // Takes over the caller's filled request as it stands, including its code.
    call.req = *request;
    int rc = call.send(handle);
    if (rc != 0)
        return rc;
    int answered = static_cast<int>(call.res.resp.code);
    if (reads && answered != code) {
        // An answer to another command cannot be read as this one's.
        setLastErrorString("KTSvrRequest answer of another command");
        return SWC_ERR_NO_MEMORY;
    }
    // The copy has to be made here because the answer belongs to the local call; the block
    // outlives it and passes to the caller.
    if (answered == MS_KT_GET_CONFIG_BY_CLASS_AREA && reads) {
        *out = copyToBlock(&call.answer().kt_config, sizeof(ktConfigStruct));
        return *out == nullptr ? SWC_ERR_NO_MEMORY : 0;
    }
    if (answered == MS_KT_GET_THRESHOLD && reads) {
        *out = copyToBlock(&call.answer().kt_threshold, sizeof(ktThStruct));
        return *out == nullptr ? SWC_ERR_NO_MEMORY : 0;
    }
    // Commands without a record end here: the switch's message becomes the last error text, on
    // success too, and its status is the result.
    setLastErrorString(call.res.msg);
    return call.res.status;
}

extern "C" {

int ktGetConfigByClassArea(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea,
                           ktConfigStruct** out) {
    // All three pointers are checked here, so a missing out gives the bad-argument code rather
    // than the -1 of KTSvrRequest.
    if (handle == nullptr || wwn == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    KtRequest r(MS_KT_GET_CONFIG_BY_CLASS_AREA, wwn, classArea);
    return KTSvrRequest(handle, &r.req, reinterpret_cast<void**>(out));
}

int ktGetThresholdByClassAreaAndIndex(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int32_t classArea,
                                      int32_t index, ktThStruct** out) {
    if (handle == nullptr || wwn == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    KtRequest r(MS_KT_GET_THRESHOLD, wwn, classArea);
    r.kt().values[INDEX] = index;
    return KTSvrRequest(handle, &r.req, reinterpret_cast<void**>(out));
}

int ktConfigApplyAlarmChanges(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca) {
    return simple(h, w, ca, MS_KT_CONFIG_APPLY_ALARM_CHANGES);
}
int ktConfigApplyBoundaryChanges(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca) {
    return simple(h, w, ca, MS_KT_CONFIG_APPLY_BOUNDARY_CHANGES);
}
int ktConfigCancelAlarmChanges(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca) {
    return simple(h, w, ca, MS_KT_CONFIG_CANCEL_ALARM_CHANGES);
}
int ktConfigCancelBoundaryChanges(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca) {
    return simple(h, w, ca, MS_KT_CONFIG_CANCEL_BOUNDARY_CHANGES);
}
int ktConfigSetAlarmLevel(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t level) {
    // LEVEL serves the alarm level and the boundary level alike; the command code tells the switch
    // which one is meant.
    return configure(h, w, ca, MS_KT_CONFIG_SET_ALARM_LEVEL, [&](kt_req_arg& k) { k.values[LEVEL] = level; });
}
int ktConfigSetCustAlarmMatrix(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t first,
                               int32_t second) {
    return configure(h, w, ca, MS_KT_CONFIG_SET_CUST_ALARM_MATRIX, [&](kt_req_arg& k) {
        k.values[MATRIX_1] = first;
        k.values[MATRIX_2] = second;
    });
}
int ktConfigSetBoundaryLevel(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t level) {
    return configure(h, w, ca, MS_KT_CONFIG_SET_BOUNDARY_LEVEL, [&](kt_req_arg& k) { k.values[LEVEL] = level; });
}
int ktConfigSetCustBufferSize(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t v) {
    return configure(h, w, ca, MS_KT_CONFIG_SET_CUST_BUFFER_SIZE, [&](kt_req_arg& k) { k.values[BUFFER_SIZE] = v; });
}
int ktConfigSetCustHigh(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t v) {
    return configure(h, w, ca, MS_KT_CONFIG_SET_CUST_HIGH, [&](kt_req_arg& k) { k.values[HIGH] = v; });
}
int ktConfigSetCustLow(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t v) {
    return configure(h, w, ca, MS_KT_CONFIG_SET_CUST_LOW, [&](kt_req_arg& k) { k.values[LOW] = v; });
}
int ktConfigSetCustTB(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t v) {
    return configure(h, w, ca, MS_KT_CONFIG_SET_CUST_TB, [&](kt_req_arg& k) { k.values[TB] = v; });
}
int ktConfigSetCustUnit(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, char const* unit) {
    // Checked here because configure only looks at the handle and the WWN, and the fill step reads
    // the text.
    if (unit == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    return configure(h, w, ca, MS_KT_CONFIG_SET_CUST_UNIT,
                     [&](kt_req_arg& k) { copyTextField(k.text, sizeof k.text, unit); });
}
int ktThresholdSetStatus(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t index, int32_t v) {
    // A threshold setter uses both arrays: the index picks the threshold through values, the new
    // value travels in values2.
    return configure(h, w, ca, MS_KT_THRESHOLD_SET_STATUS, [&](kt_req_arg& k) {
        k.values[INDEX] = index;
        k.values2[STATUS] = v;
    });
}
int ktThresholdSetBI(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t index, int32_t v) {
    return configure(h, w, ca, MS_KT_THRESHOLD_SET_BI, [&](kt_req_arg& k) {
        k.values[INDEX] = index;
        k.values2[BI] = v;
    });
}
int ktThresholdSetBT(_CONX_DESCRIPTOR* h, unsigned char const* w, int32_t ca, int32_t index, int32_t v) {
    return configure(h, w, ca, MS_KT_THRESHOLD_SET_BT, [&](kt_req_arg& k) {
        k.values[INDEX] = index;
        k.values2[BT] = v;
    });
}

int ktProfileDownload(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, char const* path) {
    if (handle == nullptr || wwn == nullptr || path == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // The first request goes out before the file is opened, so a bad path is reported only when
    // the switch has accepted the start.
    if (profileRequest(handle, wwn, MS_KT_PROFILE_DOWNLOAD_1) != 0) {
        setLastErrorString("KT: Download init failed");
        return KT_DOWNLOAD_INIT_FAILED;
    }
    std::FILE* file = std::fopen(path, "r");
    if (file == nullptr) {
        setLastErrorString("KT: Invalid profile");
        return KT_INVALID_PROFILE;
    }
    char buffer[PROFILE_BUFFER];
    size_t const field = sizeof(kt_req_arg::profile);
    int sent = 0;
    bool failed = false;
    for (;;) {
        // Clearing the buffer for each line keeps the tail of a longer earlier line out of it.
        std::memset(buffer, 0, sizeof buffer);
        size_t length = readProfileLine(file, buffer, sizeof buffer - 1);
        if (length == 0)
            break;
        // A line the profile field cannot hold whole is never sent cut.
        if (length > field || profileRequest(handle, wwn, MS_KT_PROFILE_DOWNLOAD_2, buffer, length) != 0) {
            failed = true;
            break;
        }
        ++sent;
    }
    // With no line sent, the two closing requests are left out and the result is 0. The fourth
    // request is sent only when the third succeeded.
    if (!failed && sent > 0)
        failed = profileRequest(handle, wwn, MS_KT_PROFILE_DOWNLOAD_3) != 0 ||
                 profileRequest(handle, wwn, MS_KT_PROFILE_DOWNLOAD_4) != 0;
    std::fclose(file);
    if (failed) {
        setLastErrorString("KT: Download failed");
        return KT_DOWNLOAD_FAILED;
    }
    return 0;
}

int eventEnableRequest(_CONX_DESCRIPTOR* handle, unsigned char const* wwn, int code) {
    if (handle == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    API_socketAddrType server;
    std::memset(&server, 0, sizeof server);
    // Disabling needs the receiver's address as well, so it too fails with EVENT_SERVER_NOT_READY
    // while no address can be had.
    if (getEventServerAddr(&server) != 0)
        return EVENT_SERVER_NOT_READY;
    MsCall call(code);
    ms_kt_event_msg& m = call.arm().kt_event;
    std::memcpy(m.wwn, wwn, 8);
    m.ip_addr = server.addr;
    m.port = server.port;
    int rc = call.send(handle);
    return rc == -21 ? SWC_ERR_NOT_SUPPORTED : rc;
}

int isKtEventEnabled(unsigned char const* wwn) {
    if (wwn == nullptr)
        return 0;
    std::lock_guard<std::mutex> hold(g_ktTableLock);
    for (auto const& slot : g_ktEventWwnTable)
        if (wwncmp(slot, wwn) == 0)
            return 1;
    return 0;
}

int enableKtEvents(_CONX_DESCRIPTOR* handle, unsigned char const* wwn) {
    int rc = eventEnableRequest(handle, wwn, MS_ENABLE_KT_EVENTS);
    if (rc != 0)
        return rc;
    std::lock_guard<std::mutex> hold(g_ktTableLock);
    // Looks for the switch before a free slot is taken. If A in slot 0 was disabled and B sits in
    // slot 1, enabling B again would otherwise store it in slot 0 too, and a later disable would
    // clear just one of the entries.
    for (auto const& slot : g_ktEventWwnTable)
        if (wwncmp(slot, wwn) == 0)
            return 0;
    for (auto& slot : g_ktEventWwnTable) {
        if (slot[0] == 0) {
            std::memcpy(slot, wwn, 8);
            break;
        }
    }
    return 0;  // a full table does not record the switch; the switch sends all the same
}

int disableKtEvents(_CONX_DESCRIPTOR* handle, unsigned char const* wwn) {
    int rc = eventEnableRequest(handle, wwn, MS_DISABLE_KT_EVENTS);
    if (rc != 0)
        return rc;
    std::lock_guard<std::mutex> hold(g_ktTableLock);
    for (auto& slot : g_ktEventWwnTable) {
        if (slot[0] != 0 && wwncmp(slot, wwn) == 0) {
            // Clearing the first byte is enough to free the slot; the other seven keep their old
            // values until the slot is reused.
            slot[0] = 0;
            break;
        }
    }
    return 0;
}

int enableTcEvents(_CONX_DESCRIPTOR* handle, unsigned char const* wwn) {
    // Tc events are not recorded in the table, so isKtEventEnabled tells nothing about them.
    return eventEnableRequest(handle, wwn, MS_ENABLE_TC_EVENTS);
}

int disableTcEvents(_CONX_DESCRIPTOR* handle, unsigned char const* wwn) {
    return eventEnableRequest(handle, wwn, MS_DISABLE_TC_EVENTS);
}

}  // extern "C"

int ktEventTableSlots() { return KT_EVENT_SLOTS; }

// Copies the WWN out under the lock, so the caller can use it while the table changes. False for
// one index says nothing about later ones, since disabling leaves gaps; a walk has to go through
// all the slots.
bool ktEventTableSlot(int i, unsigned char* wwn) {
    if (i < 0 || i >= KT_EVENT_SLOTS || wwn == nullptr)
        return false;
    std::lock_guard<std::mutex> hold(g_ktTableLock);
    if (g_ktEventWwnTable[i][0] == 0)
        return false;
    std::memcpy(wwn, g_ktEventWwnTable[i], 8);
    return true;
}
