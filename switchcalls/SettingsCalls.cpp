/*
 * Reads and changes switch settings by packing a caller's arguments into a request, sending it,
 * and turning the answer into plain values or newly allocated blocks that the caller owns. The
 * first group goes through passThroughCall, the second through msRequest or msCommand, and the
 * rest through the security server, the log request or a procedure called directly on a borrowed
 * connection. Pass-through and management requests follow one order: startRequest, fill the
 * fields, send, copy what is needed out of the answer, and only then release it. Request fields
 * often point straight at local buffers or caller memory, which must therefore stay alive until
 * the send has returned. Results and error codes share the int return value, so a setter may
 * return either the switch's own number or a local code.
 */
#include "switchcalls/SettingsCalls.h"

#include <arpa/inet.h>

#include <cstring>
#include <string>
#include <vector>

#include "foundation/ApiTrace.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/HostAddress.h"
#include "switchcalls/CallHelpers.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/clilib.h"

namespace {

// Width of the fixed text fields in both requests and answers. putText clears and fills exactly
// this many bytes, so a field passed to it must be at least this large.
const size_t SNMP_TEXT_LEN = 256;
// Upper bound for list lengths in both directions: getSnmpInfo applies it to counts the switch
// reports, setSnmpInfo to the caller's count. It keeps the count times entry size small enough for
// the allocator's size argument.
const u_int MAX_LIST_ENTRIES = 65536;

// Traces entry and, after a completed exchange, exit of a call.
struct CallTrace {
    // Only the pointer is kept, so the text must outlive the object; the callers pass string
    // literals.
    char const* name;
    explicit CallTrace(char const* n) : name(n) { zelt::apiTrace(zelt::CAT_DISCOVERY, "Entering ", name, __FILE__); }
    // Called by hand just before a successful return and not from a destructor, so an entry line
    // without an exit line means that the call ended early with an error.
    void done() { zelt::apiTrace(zelt::CAT_DISCOVERY, "Exiting ", name, __FILE__); }
};

// A kind-1 block holding a copy of the bytes; null when it cannot be had.
template <class T>
T* copyBlock(void const* from, size_t size) {
    // The size is narrowed to unsigned, so callers must pass sizes that fit it. The copy is
    // independent of the source, which lets a caller release the answer afterwards.
    void* block = tnxlibMemAlloc(1, static_cast<unsigned>(size));
    if (block != nullptr) std::memcpy(block, from, size);
    return static_cast<T*>(block);
}

// A caller's text into a fixed 256-byte field, read at most up to its end.
void putText(char* field, char const* text) {
    // Clearing first means a short text is followed by zeros and no stray bytes are sent. A text
    // of 256 bytes or more fills the field and leaves no terminator: of 300 characters, the first
    // 256 go out.
    std::memset(field, 0, SNMP_TEXT_LEN);
    std::memcpy(field, text, strnlen(text, SNMP_TEXT_LEN));
}

// A set request whose answer is the switch's integer.
int setterCall(_CONX_DESCRIPTOR* handle, unsigned char* wwn, fc_ng2_req_arg* req) {
    // The answer is filled only when passThroughCall returns 0, so the error path returns without
    // releasing it. On success the integer is read before releaseAnswer. A caller sees one int and
    // cannot tell from it whether a nonzero value came from the exchange or from the switch.
    fc_ng2_res_arg ans;
    int rc = passThroughCall(handle, wwn, 0, req, &ans);
    if (rc != 0) return rc;
    rc = ans.fc_ng2_res_arg_u.result;
    releaseAnswer(&ans);
    return rc;
}

// A get request without body.
int plainGet(_CONX_DESCRIPTOR* handle, unsigned char* wwn, fc_ng2_cmd_code code, void* out, fc_ng2_res_arg* ans) {
    // The out pointer is only tested here, never written; testing it before sending spares an
    // exchange whose result could not be delivered. After a return of 0 the caller must release
    // the answer.
    if (out == nullptr) return SWC_ERR_BAD_ARGUMENT;
    fc_ng2_req_arg req;
    startRequest(&req, code);
    return passThroughCall(handle, wwn, 0, &req, ans);
}

// RPC_PROCUNAVAIL means that the server was reached but does not offer the procedure, which
// callers can treat as an older or different switch. Other failures collapse into one code.
int rpcFailure(clnt_stat st) { return st == RPC_PROCUNAVAIL ? SWC_ERR_NOT_SUPPORTED : SWC_ERR_RPC_FAILED; }

}  // namespace

// ---- pass-through calls ------------------------------------------------------------

extern "C" int tctGet(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char const* command, int tranxid, char** output) {
    // The output pointer is checked on its own and nulled before the remaining checks, so the
    // caller finds null there after any later failure.
    if (output == nullptr) return SWC_ERR_BAD_ARGUMENT;
    *output = nullptr;
    if (handle == nullptr || command == nullptr || breaksStructure(command, nullptr)) return SWC_ERR_BAD_ARGUMENT;
    // The access level in decimal, then the command, in a zeroed area of the
    // command's length + 5 bytes; the whole area is sent.
    std::vector<char> area(std::strlen(command) + 5, '\0');
    // The 5 extra bytes hold up to four characters of access level and the terminator. With level
    // 3 and the command "show" the area is 9 bytes: "3show" and four zeros. A level that prints
    // longer than four characters would push the end of the command out of the area.
    std::snprintf(area.data(), area.size(), "%d%s", static_cast<int>(handle->accessLevel), command);
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_TCT_GET);
    tct_get_req_t& tct = req.fc_ng2_req_arg_u.tct;
    if (wwn != nullptr) std::memcpy(tct.wwn, wwn, 8);
    // The length counts the trailing zeros as well, and the value points into the vector, which
    // must not be resized or destroyed before the call returns.
    tct.cmd.cmd_len = static_cast<u_int>(area.size());
    tct.cmd.cmd_val = area.data();
    tct.value = tranxid;
    // The flag marks a usable transaction number: 7 gives 1, while 0 and negative numbers give 0.
    tct.flag = tranxid >= 1 ? 1 : 0;
    fc_ng2_res_arg ans;
    int rc = passThroughCall(handle, wwn, tranxid, &req, &ans);
    if (rc != 0) return rc;
    tct_get_res_t const& got = ans.fc_ng2_res_arg_u.tct;
    // The output is taken by length, not by terminator. It lives in the answer, so the copy has to
    // come before releaseAnswer; the failure test can wait until after it.
    char* block = textBlock(got.output.output_val, got.output.output_len);
    releaseAnswer(&ans);
    if (block == nullptr) return SWC_ERR_NO_MEMORY;
    *output = block;
    return 0;
}

// Copies the answer into one record with two separately allocated arrays, to be released together
// with freeSnmpInfo. The caller's pointer is set only once all parts are complete, so it is either
// null or a whole record.
extern "C" int getSnmpInfo(_CONX_DESCRIPTOR* handle, unsigned char* wwn, SnmpInfo** info) {
    // A null info is tolerated at this point because plainGet rejects it before anything is sent.
    if (info != nullptr) *info = nullptr;
    fc_ng2_res_arg ans;
    int rc = plainGet(handle, wwn, FC_NG2_GET_SNMP, info, &ans);
    if (rc != 0) return rc;
    snmp_struct_t const& got = ans.fc_ng2_res_arg_u.snmp;
    u_int nc = got.communities.communities_len, na = got.access.access_len;
    auto* rec = static_cast<SnmpInfo*>(tnxlibMemAlloc(1, sizeof(SnmpInfo)));
    // The counts come from the switch and are checked before they are multiplied into allocation
    // sizes. An oversized list is reported with the same code as a failed allocation, and both
    // paths give back the record and the answer.
    if (rec == nullptr || nc > MAX_LIST_ENTRIES || na > MAX_LIST_ENTRIES) {
        if (rec != nullptr) freeMemoryObject(rec);
        releaseAnswer(&ans);
        return SWC_ERR_NO_MEMORY;
    }
    // The zeroed record has null array pointers and zero counts, which is what lets freeSnmpInfo
    // clean up a record that is only partly filled.
    std::memset(rec, 0, sizeof *rec);
    rec->selector = got.v1;
    rec->mibCapability = got.v2;
    std::memcpy(rec->sysDescription, got.text1, SNMP_TEXT_LEN);
    std::memcpy(rec->sysLocation, got.text2, SNMP_TEXT_LEN);
    std::memcpy(rec->sysContact, got.text3, SNMP_TEXT_LEN);
    rec->eventTrapLevel = got.v3;
    rec->authTrapsEnabled = got.v4;
    bool ok = true;
    if (nc > 0) {
        rec->communities = static_cast<SnmpCommunity*>(tnxlibMemAlloc(1, nc * sizeof(SnmpCommunity)));
        ok = rec->communities != nullptr;
        // The loop condition includes ok, so a failed allocation skips the copying instead of
        // writing through a null pointer.
        for (u_int i = 0; ok && i < nc; ++i) {
            std::memcpy(rec->communities[i].name, got.communities.communities_val[i].name, 16);
            rec->communities[i].value = got.communities.communities_val[i].value;
            std::memcpy(rec->communities[i].text, got.communities.communities_val[i].text, SNMP_TEXT_LEN);
        }
        // The count is set only when the array exists, so a nonzero count implies a valid pointer.
        // An empty list stays as null with count 0.
        if (ok) rec->communityCount = static_cast<int32_t>(nc);
    }
    // Skipped when the community array could not be allocated; control then falls through to the
    // shared cleanup below.
    if (ok && na > 0) {
        rec->access = static_cast<SnmpAccess*>(tnxlibMemAlloc(1, na * sizeof(SnmpAccess)));
        ok = rec->access != nullptr;
        for (u_int i = 0; ok && i < na; ++i) {
            std::memcpy(rec->access[i].name, got.access.access_val[i].name, 16);
            rec->access[i].value = got.access.access_val[i].value;
        }
        if (ok) rec->accessCount = static_cast<int32_t>(na);
    }
    // Both loops read through a reference into the answer, so it cannot be released earlier.
    releaseAnswer(&ans);
    if (!ok) {
        freeSnmpInfo(rec);
        return SWC_ERR_NO_MEMORY;
    }
    *info = rec;
    return 0;
}

extern "C" void freeSnmpInfo(SnmpInfo* info) {
    if (info == nullptr) return;
    // The arrays go first because their pointers are stored in the record that is freed last.
    if (info->communities != nullptr) freeMemoryObject(info->communities);
    if (info->access != nullptr) freeMemoryObject(info->access);
    freeMemoryObject(info);
}

// The selector decides how value is read: as an integer for 1, 5 and 6, as a pointer to text for 2
// to 4, and as a pointer to count entries for 7 (communities) and 8 (access). For 1 to 6 count is
// ignored. A wrong pairing cannot be detected here, since value is just a number until it is cast.
extern "C" int setSnmpInfo(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int selector, intptr_t value, int count) {
    if (selector < 1 || selector > 8) return SWC_ERR_BAD_ARGUMENT;
    bool text = selector >= 2 && selector <= 4;
    bool list = selector >= 7;
    // A list with count 0 may come with value 0: it is sent as an empty list, and the null array
    // is never read.
    if ((text || (list && count > 0)) && value == 0) return SWC_ERR_BAD_ARGUMENT;
    if (list && (count < 0 || count > static_cast<int>(MAX_LIST_ENTRIES))) return SWC_ERR_BAD_ARGUMENT;
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_SET_SNMP);
    snmp_struct_t& s = req.fc_ng2_req_arg_u.snmp;
    s.v1 = static_cast<unsigned int>(selector);
    // Both vectors are declared outside the switch because the request points into them; inside a
    // case they would be destroyed before setterCall sends the request.
    std::vector<snmp_community> communities;
    std::vector<snmp_access> access;
    char const* t = reinterpret_cast<char const*>(value);
    switch (selector) {
    case 1: s.v2 = static_cast<int>(value); break;
    case 2: putText(s.text1, t); break;
    case 3: putText(s.text2, t); break;
    case 4: putText(s.text3, t); break;
    case 5: s.v3 = static_cast<int>(value); break;
    case 6: s.v4 = static_cast<int>(value); break;
    case 7: {
        auto const* from = reinterpret_cast<SnmpCommunity const*>(value);
        // The range check above has already excluded negative counts, which this cast would turn
        // into huge sizes.
        communities.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::memcpy(communities[i].name, from[i].name, 16);
            communities[i].value = from[i].value;
            std::memcpy(communities[i].text, from[i].text, SNMP_TEXT_LEN);
        }
        s.communities.communities_len = static_cast<u_int>(count);
        s.communities.communities_val = communities.empty() ? nullptr : communities.data();
        break;
    }
    case 8: {
        auto const* from = reinterpret_cast<SnmpAccess const*>(value);
        access.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) {
            std::memcpy(access[i].name, from[i].name, 16);
            access[i].value = from[i].value;
        }
        s.access.access_len = static_cast<u_int>(count);
        s.access.access_val = access.empty() ? nullptr : access.data();
        break;
    }
    }
    return setterCall(handle, wwn, &req);
}

extern "C" int getKtEmail(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int thresholdClass, KtEmailInfo** info) {
    if (info == nullptr) return SWC_ERR_BAD_ARGUMENT;
    *info = nullptr;
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_GET_KT_EMAIL);
    // The class in the request picks the entry to fetch; the one stored in the record below is
    // taken from the answer, not from this argument.
    req.fc_ng2_req_arg_u.kt_email.value = thresholdClass;
    fc_ng2_res_arg ans;
    int rc = passThroughCall(handle, wwn, 0, &req, &ans);
    if (rc != 0) return rc;
    kt_email_struct_t const& got = ans.fc_ng2_res_arg_u.kt_email;
    auto* rec = static_cast<KtEmailInfo*>(tnxlibMemAlloc(1, sizeof(KtEmailInfo)));
    if (rec != nullptr) {
        rec->selector = got.selector;
        rec->thresholdClass = got.value;
        std::memcpy(rec->address, got.address, sizeof rec->address);
        rec->status = got.value2;
    }
    releaseAnswer(&ans);
    if (rec == nullptr) return SWC_ERR_NO_MEMORY;
    *info = rec;
    return 0;
}

extern "C" int setKtEmail(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int thresholdClass, int selector,
                          intptr_t value) {
    // Selector 1 reads value as a pointer to the address text and so refuses 0; selector 2 reads
    // it as an integer, for which 0 is a normal setting.
    if ((selector != 1 && selector != 2) || (selector == 1 && value == 0)) return SWC_ERR_BAD_ARGUMENT;
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_SET_KT_EMAIL);
    kt_email_struct_t& e = req.fc_ng2_req_arg_u.kt_email;
    e.selector = static_cast<unsigned int>(selector);
    e.value = thresholdClass;
    if (selector == 1)
        putText(e.address, reinterpret_cast<char const*>(value));
    else
        e.value2 = static_cast<int>(value);
    return setterCall(handle, wwn, &req);
}

extern "C" int getKtFruCfg(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int firstKey, int secondKey, KtFruCfg** cfg) {
    if (cfg == nullptr) return SWC_ERR_BAD_ARGUMENT;
    *cfg = nullptr;
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_GET_KT_FRUCFG);
    // The two keys occupy the first two slots of values in both request and answer; the five
    // settings follow in slots 2 to 6.
    req.fc_ng2_req_arg_u.kt_frucfg.values[0] = firstKey;
    req.fc_ng2_req_arg_u.kt_frucfg.values[1] = secondKey;
    fc_ng2_res_arg ans;
    int rc = passThroughCall(handle, wwn, 0, &req, &ans);
    if (rc != 0) return rc;
    kt_frucfg_struct_t const& got = ans.fc_ng2_res_arg_u.kt_frucfg;
    auto* rec = static_cast<KtFruCfg*>(tnxlibMemAlloc(1, sizeof(KtFruCfg)));
    if (rec != nullptr) {
        rec->selector = got.selector;
        rec->firstKey = got.values[0];
        rec->secondKey = got.values[1];
        for (int i = 0; i < 5; ++i) rec->values[i] = got.values[2 + i];
    }
    releaseAnswer(&ans);
    if (rec == nullptr) return SWC_ERR_NO_MEMORY;
    *cfg = rec;
    return 0;
}

extern "C" int setKtFruCfg(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int firstKey, int secondKey, int selector,
                           intptr_t value) {
    // Selectors 1 to 5 set a single value and 8 sends a whole record through the pointer in value.
    // For 6, 7 and 9 only the selector and the keys are sent, and value is ignored.
    if (selector < 1 || selector > 9 || (selector == 8 && value == 0)) return SWC_ERR_BAD_ARGUMENT;
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_SET_KT_FRUCFG);
    kt_frucfg_struct_t& f = req.fc_ng2_req_arg_u.kt_frucfg;
    f.selector = static_cast<unsigned int>(selector);
    f.values[0] = firstKey;
    f.values[1] = secondKey;
    if (selector <= 5) {
        // The shift by one skips the two key slots: selector 1 writes values[2] and selector 5
        // writes values[6], the last one.
        f.values[selector + 1] = static_cast<int>(value);
    } else if (selector == 8) {
        // The caller's record goes whole, its selector and keys included.
        auto const* from = reinterpret_cast<KtFruCfg const*>(value);
        // From here the record replaces what was stored above, so the firstKey and secondKey
        // arguments have no effect with selector 8, and the selector sent is the record's own.
        f.selector = from->selector;
        f.values[0] = from->firstKey;
        f.values[1] = from->secondKey;
        for (int i = 0; i < 5; ++i) f.values[2 + i] = from->values[i];
    }
    int rc = setterCall(handle, wwn, &req);
    // These two results are translated to codes of this interface; others pass through unchanged.
    if (rc == -22) return -104;
    if (rc == -21) return -106;
    return rc;
}

extern "C" int getLogLevel(_CONX_DESCRIPTOR* handle, unsigned char* wwn, LogLevelInfo** info) {
    if (info != nullptr) *info = nullptr;
    fc_ng2_res_arg ans;
    int rc = plainGet(handle, wwn, FC_NG2_GET_LOGLEVEL, info, &ans);
    if (rc != 0) return rc;
    // Taking the two numbers into a local first allows the answer to be released before the
    // allocation, so no cleanup is needed if that fails.
    LogLevelInfo got = {ans.fc_ng2_res_arg_u.loglevel.selector, ans.fc_ng2_res_arg_u.loglevel.level};
    releaseAnswer(&ans);
    *info = copyBlock<LogLevelInfo>(&got, sizeof got);
    return *info == nullptr ? SWC_ERR_NO_MEMORY : 0;
}

extern "C" int setLogLevel(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int selector, int level) {
    if (selector != 1 && selector != 2) return SWC_ERR_BAD_ARGUMENT;
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_SET_LOGLEVEL);
    req.fc_ng2_req_arg_u.loglevel.selector = static_cast<unsigned int>(selector);
    // The level is sent only with selector 1; with selector 2 the argument is ignored.
    if (selector == 1) req.fc_ng2_req_arg_u.loglevel.level = level;
    return setterCall(handle, wwn, &req);
}

extern "C" int getChassis(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char** text) {
    if (text != nullptr) *text = nullptr;
    fc_ng2_res_arg ans;
    int rc = plainGet(handle, wwn, FC_NG2_GET_CHASSIS, text, &ans);
    if (rc != 0) return rc;
    char const* got = ans.fc_ng2_res_arg_u.chassis.text;
    // A missing text becomes an empty block, so a return of 0 always comes with a non-null
    // pointer.
    char* block = got != nullptr ? textBlock(got, std::strlen(got)) : textBlock("", 0);
    releaseAnswer(&ans);
    if (block == nullptr) return SWC_ERR_NO_MEMORY;
    *text = block;
    return 0;
}

extern "C" int setChassis(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char const* text) {
    if (text == nullptr) return SWC_ERR_BAD_ARGUMENT;
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_SET_CHASSIS);
    req.fc_ng2_req_arg_u.chassis.selector = 1;
    req.fc_ng2_req_arg_u.chassis.text = const_cast<char*>(text);
    fc_ng2_res_arg ans;
    int rc = passThroughCall(handle, wwn, 0, &req, &ans);
    if (rc != 0) return rc;
    int answer = ans.fc_ng2_res_arg_u.result;
    releaseAnswer(&ans);
    // Unlike the other pass-through setters, the switch's number is not handed on: any nonzero
    // answer is reported as a bad argument.
    return answer == 0 ? 0 : SWC_ERR_BAD_ARGUMENT;
}

extern "C" int getSwitchGIF(_CONX_DESCRIPTOR* handle, unsigned char* wwn, void** data, int* length, int* first,
                            int* second) {
    if (data == nullptr) return SWC_ERR_BAD_ARGUMENT;
    *data = nullptr;
    // Unlike the other pass-through calls, this one insists on a wwn. The data pointer is already
    // null by now, while length, first and second are written only on success.
    if (wwn == nullptr || length == nullptr || first == nullptr || second == nullptr) return SWC_ERR_BAD_ARGUMENT;
    fc_ng2_req_arg req;
    startRequest(&req, FC_NG2_GET_SWITCH_GIF);
    fc_ng2_res_arg ans;
    int rc = passThroughCall(handle, wwn, 0, &req, &ans, false);
    if (rc != 0) return rc;
    switch_gif_t const& got = ans.fc_ng2_res_arg_u.gif;
    void* block = nullptr;
    // An empty answer is a success with null data and length 0, so callers must go by the length
    // and not take null for an error.
    if (got.ifaces.ifaces_len > 0) {
        block = copyBlock<void>(got.ifaces.ifaces_val, got.ifaces.ifaces_len);
        if (block == nullptr) {
            releaseAnswer(&ans);
            return SWC_ERR_NO_MEMORY;
        }
    }
    *data = block;
    *length = static_cast<int>(got.ifaces.ifaces_len);
    *first = got.v1;
    *second = got.v2;
    // The length and both numbers are read through a reference into the answer, so the release
    // comes last.
    releaseAnswer(&ans);
    return 0;
}

// ---- management-server calls ---------------------------------------------------------

extern "C" int getAPIversion(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int* version) {
    CallTrace trace("getAPIversion");
    if (handle == nullptr || wwn == nullptr || version == nullptr) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_GET_API_VERSION);
    std::memcpy(req.ms_req_arg_u.wwn, wwn, 8);
    ms_result res;
    int rc = msRequest(handle, &req, &res, MS_GET_API_VERSION);
    if (rc != 0) return rc;
    *version = res.resp.ms_resp_res_u.ivalue;
    releaseReply(&res);
    trace.done();
    return 0;
}

extern "C" int getZoneInfo_DefaultZoningBehavior(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int* value) {
    if (handle == nullptr || value == nullptr) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_GET_DEFAULT_ZONING);
    // The wwn is optional here; without one the field keeps what startRequest put there.
    if (wwn != nullptr) std::memcpy(req.ms_req_arg_u.dzb.wwn, wwn, 8);
    ms_result res;
    int rc = msRequest(handle, &req, &res, MS_GET_DEFAULT_ZONING);
    if (rc != 0) return rc;
    *value = res.resp.ms_resp_res_u.dzb.setting;
    releaseReply(&res);
    return 0;
}

extern "C" int setZoneInfo_DefaultZoningBehavior(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int value) {
    if (handle == nullptr) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_SET_DEFAULT_ZONING);
    if (wwn != nullptr) std::memcpy(req.ms_req_arg_u.dzb.wwn, wwn, 8);
    req.ms_req_arg_u.dzb.setting = value;
    return msCommand(handle, &req);
}

extern "C" int portAvailabilityInfo(_CONX_DESCRIPTOR* handle, unsigned char* port, PortAvailabilityReply** info) {
    CallTrace trace("portAvailabilityInfo");
    if (info != nullptr) *info = nullptr;
    if (handle == nullptr || port == nullptr || info == nullptr) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_PORT_AVAILABILITY_INFO);
    std::memcpy(req.ms_req_arg_u.def.target, port, 8);
    // The request stores a pointer to this array, so it must stay in scope until msRequest has
    // returned.
    char empty[1] = {0};
    req.ms_req_arg_u.def.key = empty;
    ms_result res;
    int rc = msRequest(handle, &req, &res, MS_PORT_AVAILABILITY_INFO);
    if (rc != 0) return rc;
    ms_gpa_msg const& got = res.resp.ms_resp_res_u.gpa;
    // A local copy of the six numbers lets the reply be released at one point, whether or not the
    // block can then be allocated.
    PortAvailabilityReply copy;
    copy.value = got.value;
    for (int i = 0; i < 5; ++i) copy.counters[i] = got.avail[i];
    releaseReply(&res);
    *info = copyBlock<PortAvailabilityReply>(&copy, sizeof copy);
    if (*info == nullptr) return SWC_ERR_NO_MEMORY;
    trace.done();
    return 0;
}

extern "C" int deleteStaticRoute(_CONX_DESCRIPTOR* handle, unsigned char* first, unsigned char* second) {
    if (handle == nullptr || first == nullptr || second == nullptr) return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    startRequest(&req, MS_DELETE_STATIC_ROUTE);
    // Each identifier is read as exactly 8 raw bytes, not as text, so the caller's buffers must be
    // at least that long.
    std::memcpy(req.ms_req_arg_u.delrout.key1, first, 8);
    std::memcpy(req.ms_req_arg_u.delrout.key2, second, 8);
    return msCommand(handle, &req);
}

// ---- security server, logs and direct procedures -------------------------------------

extern "C" int setSNMPCommunityStr(_CONX_DESCRIPTOR* handle, SnmpCommunityText* text) {
    if (handle == nullptr || text == nullptr) return SWC_ERR_BAD_ARGUMENT;
    mps_req_arg req;
    startRequest(&req, MPS_SET_SNMP_COMMUNITY);
    req.mps_req_arg_u.snmp.value = text->value;
    // The whole array is copied whatever it holds, with no search for a terminator.
    std::memcpy(req.mps_req_arg_u.snmp.text, text->text, sizeof text->text);
    return mpsCommand(handle, &req);
}

extern "C" int logGet(_CONX_DESCRIPTOR* handle, unsigned char* wwn, int type, int value, uint32_t first,
                      uint32_t second, int tranxid) {
    if (handle == nullptr || handle->rpcHandle == nullptr || wwn == nullptr) return SWC_ERR_BAD_ARGUMENT;
    log_get_req_t req;
    std::memset(&req, 0, sizeof req);
    std::memcpy(req.wwn, wwn, 8);
    req.type = static_cast<log_type_t>(type);
    req.v1 = value;
    req.v2 = first;
    req.v3 = second;
    req.v4 = tranxid;
    log_get_res_t res = 0;
    int rc = SwitchCallUtil::invokeLogRequest(handle, &req, &res);
    // A failed exchange gives its own code; otherwise the return value is the number the switch
    // answered with.
    return rc != 0 ? rc : res;
}

extern "C" int getZoneInfo_ZoneEnforcementMode(_CONX_DESCRIPTOR* handle, char const* text, int* mode) {
    if (handle == nullptr || text == nullptr || mode == nullptr) return SWC_ERR_BAD_ARGUMENT;
    zone_info_req req;
    std::memset(&req, 0, sizeof req);
    req.kind = 4;
    req.name = const_cast<char*>(text);
    zone_info_rep rep;
    // XDR decoding allocates memory for pointers that are null and writes through those that are
    // not, so the reply must start out zeroed.
    std::memset(&rep, 0, sizeof rep);
    // Left unset on purpose of the flow: it is read only after callOnBorrowed has returned true,
    // since false means that no connection was available and no call was made.
    clnt_stat st;
    if (!callOnBorrowed(handle, false, &st, [&](Fabric_Connection_Impl_RPC* c) { return c->rzone_info_1(&req, &rep); }))
        return SWC_ERR_NO_CONNECTION;
    if (st != RPC_SUCCESS) {
        setLastErrorString("groupAdd call failed");
        return rpcFailure(st);
    }
    *mode = rep.value;
    // The message belongs to the reply, so it is passed on before xdr_free releases it. The mode
    // above is stored whatever the status is, so callers should look at the return value first.
    setLastErrorString(rep.msg);
    int status = rep.status;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_zone_info_rep), reinterpret_cast<char*>(&rep));
    return status;
}

extern "C" int getFabricStability(_CONX_DESCRIPTOR* handle, int values[3]) {
    if (handle == nullptr || handle->rpcHandle == nullptr || values == nullptr) return SWC_ERR_BAD_ARGUMENT;
    fabric_stability_result_t res;
    std::memset(&res, 0, sizeof res);
    clnt_stat st;
    if (!callOnBorrowed(handle, false, &st,
                        [&](Fabric_Connection_Impl_RPC* c) { return c->fabric_stability_1(nullptr, &res); }))
        return SWC_ERR_NO_CONNECTION;
    if (st != RPC_SUCCESS) {
        setLastErrorString((std::string("fabric_stability call failed: ") + getErrorMsg(st)).c_str());
        return rpcFailure(st);
    }
    // The three values are handed out only with status 0; otherwise the caller's array is left as
    // it was and the reply's message tells why.
    if (res.status == 0) {
        values[0] = res.v1;
        values[1] = res.v2;
        values[2] = res.v3;
    }
    setLastErrorString(res.msg);
    int status = res.status;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_fabric_stability_result_t), reinterpret_cast<char*>(&res));
    return status;
}

extern "C" int rpcEnableArr(_CONX_DESCRIPTOR* handle, uint32_t, uint16_t port) {
    if (handle == nullptr) return SWC_ERR_BAD_ARGUMENT;
    uint32_t host = 0;
    // The address sent is the one getHostAddress finds for this connection, not the unnamed second
    // argument; if it cannot be found, nothing is sent.
    int rc = getHostAddress(handle, &host);
    if (rc != 0) return rc;
    arrEnable_t arg;
    std::memset(&arg, 0, sizeof arg);
    arg.ip_addr = ntohl(host);  // the first dotted number in the top byte
    arg.port = port;
    int answer = 0;
    clnt_stat st;
    if (!callOnBorrowed(handle, false, &st, [&](Fabric_Connection_Impl_RPC* c) { return c->renable_arr_1(&arg, &answer); }))
        return SWC_ERR_NO_CONNECTION;
    if (st != RPC_SUCCESS) {
        setLastErrorString("ARR enable call failed: ");
        return rpcFailure(st);
    }
    return answer;
}
