/*
 * Sends requests to a switch over borrowed RPC connections and turns the answers into memory the
 * caller owns. The request cores run one exchange each and translate its failures; the
 * configuration-server queries build on the management core and copy the answer into plain malloc
 * memory, and the dsc functions repackage that as typed blocks for freeMemoryObject. Each step
 * frees what it received from the one below, so a result has one owner at a time. Failure texts go
 * to a per-thread buffer, which the switch's own message also overwrites after a successful
 * request. At the end, a probe object lends some of these calls to VersionUtil.
 */
#include "switchcalls/clilib.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/LogManager.h"
#include "foundation/VersionUtil.h"
#include "foundation/WWNAddress.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"
#include "switchcalls/ErrTranslation.h"

namespace {

const size_t LAST_ERROR_SIZE = 512;

// Each thread keeps the text of its own most recent call, so a caller reads
// the message of its own failure and never another thread's.
thread_local char t_lastError[LAST_ERROR_SIZE] = "";

void setLastError(char const* text) {
    if (text == nullptr)
        text = "";
    // strncpy leaves a text of 511 or more characters without a terminator, so the last byte is
    // set separately and longer texts are cut.
    std::strncpy(t_lastError, text, LAST_ERROR_SIZE - 1);
    t_lastError[LAST_ERROR_SIZE - 1] = '\0';
}

void setLastError(std::string const& text) { setLastError(text.c_str()); }

void trace(char const* prefix, char const* method) { switchCallTrace(prefix, method); }

// Command codes of the configuration-server queries and the port commands.
enum : int {
    // These values travel as the request's code and are compared with the code of the answer,
    // which selects the arm of the result union.
    GIEL = 0x101, GIET = 0x111, GDID = 0x112, GMID = 0x113, GFN = 0x114, GIELN = 0x115, GMAL = 0x116,
    GIEIL = 0x117, GPL = 0x118, GPT = 0x121, GPPN = 0x122, GAPNL = 0x124, GPS = 0x126, RIELN = 0x215,
    GPST = 0x400, GPERR = 0x401, GPCLST = 0x402, GPENAB = 0x403, GPDISA = 0x404, GROUTE = 0x405,
    GPATH = 0x407, GSROUT = 0x408,
};

// Counts and lengths from a switch are bounded before memory is sized by them.
const u_int MAX_LIST_ENTRIES = 65536;

// Steps 1 to 4 of every request core.
template <class Req, class Res, class Call>
int coreCall(_CONX_DESCRIPTOR* handle, bool primary, Req* request, Res* result, xdrproc_t freeRes,
             char const* failure, Call call) {
    // The result must arrive zeroed, because XDR decoding allocates only where it finds a null
    // pointer and would otherwise write through whatever is there. When 0 comes back the caller
    // owns the decoded contents and must release them with the matching XDR routine.
    if (request == nullptr || result == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    clnt_stat st;
    // A false return means no connection could be borrowed and the call was not made; st is
    // meaningful only after a true one.
    if (!callOnBorrowed(handle, primary, &st, [&](Fabric_Connection_Impl_RPC* c) { return call(c, request, result); }))
        return SWC_ERR_NO_CONNECTION;
    if (st != RPC_SUCCESS) {
        setLastError(failure);
        return SWC_ERR_RPC_FAILED;
    }
    // The message is copied before the result it belongs to may be released below, and it is
    // copied for status 0 too.
    setLastError(result->msg);
    int code = result->status;
    // A refused answer is released here, so callers free a result only after 0. Freeing it again
    // in an error branch would be a double free.
    if (code != 0) {
        code = SwitchCallUtil::getSegAssertedErrCode(handle, code);
        xdr_free(freeRes, reinterpret_cast<char*>(result));
    }
    return code;
}

}  // namespace

// The pointer leads to the calling thread's own buffer: it must not be freed, and a later call on
// this thread changes the text behind it.
extern "C" char const* get_last_error_string(void) { return t_lastError; }

void setLastErrorString(char const* text) { setLastError(text); }

// The file and line recorded are those of this function, so the prefix and method are what
// identify the caller in the trace.
void switchCallTrace(char const* prefix, char const* method) {
    LogManager::trace(Vstl_Discovery, prefix, method, "", __FILE__, __LINE__);
}

extern "C" int MSSvrRequest(_CONX_DESCRIPTOR* handle, ms_req_arg* request, ms_result* result) {
    return MSSvrRequestVisited(handle, request, result, nullptr);
}

// With a visitor the request goes through the visited variant of the RPC call, without one through
// the ordinary call; the handling of status, message and memory is the same.
int MSSvrRequestVisited(_CONX_DESCRIPTOR* handle, ms_req_arg* request, ms_result* result,
                        ReplyElementVisitor* visitor) {
    int code = coreCall(handle, false, request, result, reinterpret_cast<xdrproc_t>(xdr_ms_result),
                        "MSSvrRequest call failed",
                        [visitor](Fabric_Connection_Impl_RPC* c, ms_req_arg* a, ms_result* r) {
                            return visitor != nullptr ? c->rmgmt_svr_request_visited(a, r, *visitor)
                                                      : c->rmgmt_svr_request_1(a, r);
                        });
    // This mapping runs on the code coreCall has already translated. dscGetIEListNoCache repeats
    // it for the path that does not pass through here, so the two must stay in step.
    return code == -14 ? -209 : code;
}

extern "C" int NSSvrCall(_CONX_DESCRIPTOR* handle, ns_req_arg* request, ns_result* result) {
    return coreCall(handle, false, request, result, reinterpret_cast<xdrproc_t>(xdr_ns_result),
                    "NSSvrRequest call failed",
                    [](Fabric_Connection_Impl_RPC* c, ns_req_arg* a, ns_result* r) {
                        return c->ns_svr_request_1(a, r);
                    });
}

// The one request core here that asks callOnBorrowed for the primary connection; the others pass
// false.
extern "C" int MPSSvrCall(_CONX_DESCRIPTOR* handle, mps_req_arg* request, mps_result* result) {
    return coreCall(handle, true, request, result, reinterpret_cast<xdrproc_t>(xdr_mps_result),
                    "MPS Request call failed",
                    [](Fabric_Connection_Impl_RPC* c, mps_req_arg* a, mps_result* r) {
                        return c->rmps_svr_request_1(a, r);
                    });
}

extern "C" int PlatSvrCall(_CONX_DESCRIPTOR* handle, ms_splatinfo_req* request, ms_result* result) {
    return coreCall(handle, false, request, result, reinterpret_cast<xdrproc_t>(xdr_ms_result),
                    "rplatsetinfo call failed",
                    [](Fabric_Connection_Impl_RPC* c, ms_splatinfo_req* a, ms_result* r) {
                        return c->rplatsetinfo_1(a, r);
                    });
}

// Returns the RPC layer's status as it is, so 0 says only that the exchange worked. The caller
// must still look at result->status and release the result, and no last-error text is set here.
int ms_callWithConnection(Fabric_Connection_Impl_RPC* connection, ms_req_arg* request, ms_result* result) {
    if (connection == nullptr || request == nullptr || result == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    return connection->rmgmt_svr_request_1(request, result);
}

extern "C" char const* getErrorMsg(int status) {
    static struct {
        int status;
        char const* text;
    } const table[] = {
        {0, "RPC: Success"},
        {1, "RPC: Can't encode arguments"},
        {2, "RPC: Can't decode result"},
        {3, "RPC: Unable to send"},
        {4, "RPC: Unable to receive"},
        {5, "RPC: Timed out"},
        {6, "RPC: Incompatible versions of RPC"},
        {7, "RPC: Authentication error"},
        {8, "RPC: Program unavailable"},
        {9, "RPC: Program/version mismatch"},
        {10, "RPC: Procedure unavailable"},
        {11, "RPC: Server can't decode arguments"},
        {12, "RPC: Remote system error"},
        {13, "RPC: Unknown host"},
        {17, "RPC: Unknown protocol"},
        {14, "RPC: Port mapper failure"},
        {15, "RPC: Program not registered"},
        {16, "RPC: Failed (unspecified error)"},
    };
    // The rows are searched one by one, so their order carries no meaning. The texts are literals,
    // which callers may keep but not free.
    for (auto const& row : table)
        if (row.status == status)
            return row.text;
    return "RPC: (unknown error code)";
}

namespace {

// Shared body of the two name queries. The buffer belongs to the caller and is cleared first, so a
// failed call does not leave an earlier name in it. The closing trace is written only on success,
// and a null client returns null without changing the last-error text.
template <class Stub>
unsigned char* nameCall(CLIENT* client, char const* method, char const* failure, unsigned char* buffer, Stub stub) {
    trace("Entering ", method);
    std::memset(buffer, 0, 8);
    if (client == nullptr)
        return nullptr;
    clnt_stat st = stub(nullptr, buffer, client);
    if (st != RPC_SUCCESS) {
        setLastError(std::string(failure) + getErrorMsg(st));
        return nullptr;
    }
    trace("Exiting ", method);
    return buffer;
}

}  // namespace

// Each thread has its own buffer, and getSwitchName has a separate one, so a fabric name survives
// a switch name query but not the next getFabricName on the same thread.
extern "C" unsigned char* getFabricName(CLIENT* client) {
    thread_local unsigned char buffer[8];
    return nameCall(client, "getFabricName", "getFabricName call failed: ", buffer, rfabric_name_1);
}

extern "C" unsigned char* getSwitchName(CLIENT* client) {
    thread_local unsigned char buffer[8];
    return nameCall(client, "getSwitchName", "getSwitchName call failed: ", buffer, rswitch_name_1);
}

// Success returns the access level itself and not 0, so callers have to tell levels from error
// codes by value.
extern "C" int Authenticate(CLIENT* client, char* credentials) {
    if (client == nullptr || credentials == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    char host[257];
    if (gethostname(host, sizeof host - 1) != 0) {
        setLastError("Authenticate gethostname failed");
        return SWC_ERR_RPC_FAILED;
    }
    auth_res res;
    std::memset(&res, 0, sizeof res);
    remapi_text text = credentials;
    clnt_stat st = rauthenticate_1(&text, &res, client);
    if (st != RPC_SUCCESS) {
        setLastError(std::string("Authenticate call failed: ") + getErrorMsg(st));
        return SWC_ERR_RPC_FAILED;
    }
    return res.access_level;
}

// The version text comes back in a typed block, to be released with freeMemoryObject.
// SWC_ERR_NO_CONNECTION is also the answer for a refused request and for lack of memory, so that
// code alone does not prove the connection is gone. *out is written only on success.
extern "C" int getSFVersion(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char** out) {
    if (handle == nullptr || out == nullptr || wwn == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    sfversion_res res;
    std::memset(&res, 0, sizeof res);
    clnt_stat st;
    if (!callOnBorrowed(handle, false, &st,
                        [&](Fabric_Connection_Impl_RPC* c) { return c->rswitch_sfversion_1(wwn, &res); }))
        return SWC_ERR_NO_CONNECTION;
    if (st != RPC_SUCCESS) {
        setLastError("switch firmware version get call failed");
        return SWC_ERR_RPC_FAILED;
    }
    if (res.status != 0) {
        setLastError("switch firmware version get call failed");
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_sfversion_res), reinterpret_cast<char*>(&res));
        return SWC_ERR_NO_CONNECTION;
    }
    char* block = static_cast<char*>(tnxlibMemAlloc(1, 32));
    if (block == nullptr) {
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_sfversion_res), reinterpret_cast<char*>(&res));
        return SWC_ERR_NO_CONNECTION;
    }
    std::memset(block, 0, 32);
    // At most 31 bytes are copied into 32 cleared ones, so the last byte stays NUL even when the
    // switch fills the whole version field.
    std::memcpy(block, res.fw_version, 31);
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_sfversion_res), reinterpret_cast<char*>(&res));
    *out = block;
    return 0;
}

// ---- configuration-server queries -------------------------------------------

namespace {

// Copies a fixed-size arm into a plain allocation.
void* copyFixed(void const* from, size_t size) {
    // Null on lack of memory; convertArm turns that into an error code after its switch.
    void* p = std::malloc(size);
    if (p != nullptr)
        std::memcpy(p, from, size);
    return p;
}

// The commands whose answer must carry the same code as the request. Codes outside the set, such
// as RIELN or GPCLST, are not compared, so their answers are accepted whatever arm they carry. A
// query added to convertArm belongs here too, or another command's arm could be handed out as its
// result.
bool listedCode(int code) {
    switch (code) {
    case GIEL: case GPL: case GAPNL: case GIET: case GDID: case GMID: case GFN: case GIELN: case GMAL:
    case GIEIL: case GPT: case GPPN: case GPS: case GPST: case GPERR:
        return true;
    default:
        return false;
    }
}

// Converts the result arm into plain allocations; -10024 without memory or
// for a list the switch claims larger than any it can send.
int convertArm(ms_resp_res const& arm, void** out) {
    // Returns 0 with *out set, an error code with nothing left allocated, or 1 when the arm has no
    // conversion. Everything is copied, so the caller can and must release the decoded answer
    // afterwards in each of these cases.
    auto const& u = arm.ms_resp_res_u;
    switch (static_cast<int>(arm.code)) {
    case GIEL: case GPL: case GAPNL: {
        u_int n = u.wwn_types.ms_wwn_type_res_len;
        // The count is checked before it sizes any memory, and a count without an array is refused
        // too. A count of 0 is a valid answer: the list then has a null entries pointer.
        if (n > MAX_LIST_ENTRIES || (n > 0 && u.wwn_types.ms_wwn_type_res_val == nullptr))
            return SWC_ERR_NO_MEMORY;
        MsWwnList* list = static_cast<MsWwnList*>(std::calloc(1, sizeof(MsWwnList)));
        if (list == nullptr)
            return SWC_ERR_NO_MEMORY;
        if (n > 0) {
            list->entries = static_cast<MsWwnTypeEntry*>(std::calloc(n, sizeof(MsWwnTypeEntry)));
            if (list->entries == nullptr) {
                std::free(list);
                return SWC_ERR_NO_MEMORY;
            }
            for (u_int i = 0; i < n; ++i) {
                std::memcpy(list->entries[i].wwn, u.wwn_types.ms_wwn_type_res_val[i].wwn, 8);
                list->entries[i].type = u.wwn_types.ms_wwn_type_res_val[i].type;
            }
        }
        list->count = static_cast<int32_t>(n);
        *out = list;
        return 0;
    }
    case GIET: case GMID: case GPT: case GPPN:
        *out = copyFixed(&u.uvalue, 4);
        break;
    case GDID:
        *out = copyFixed(u.domain_id, 4);
        break;
    case GFN:
        *out = copyFixed(u.fabric_name, 8);
        break;
    // The name stays in its wire form, a length byte followed by up to 255 characters;
    // dscGetIELogicalName unpacks it.
    case GIELN:
        *out = copyFixed(u.ie_name, 256);
        break;
    case GPS:
        *out = copyFixed(u.port_state, 8);
        break;
    case GPST:
        *out = copyFixed(u.gpst.counters, 80);
        break;
    case GPERR:
        *out = copyFixed(u.gperr.counters, 48);
        break;
    case GMAL: {
        u_int n = u.gmal.addrs.addrs_len;
        if (n > MAX_LIST_ENTRIES || (n > 0 && u.gmal.addrs.addrs_val == nullptr))
            return SWC_ERR_NO_MEMORY;
        MsMgmtAddrList* list = static_cast<MsMgmtAddrList*>(std::calloc(1, sizeof(MsMgmtAddrList)));
        if (list == nullptr)
            return SWC_ERR_NO_MEMORY;
        if (n > 0) {
            // Each entry is a fixed row of 256 bytes, so entries is a pointer to arrays and
            // entries[i] steps by 256.
            list->entries = static_cast<unsigned char(*)[256]>(std::calloc(n, 256));
            if (list->entries == nullptr) {
                std::free(list);
                return SWC_ERR_NO_MEMORY;
            }
            std::memcpy(list->entries, u.gmal.addrs.addrs_val, static_cast<size_t>(n) * 256);
        }
        // Two counts are kept: the number the switch states and the number of entries that
        // actually arrived. Only count bounds the array, so a reader using reported must limit it
        // first.
        list->reported = u.gmal.count;
        list->count = static_cast<int32_t>(n);
        *out = list;
        return 0;
    }
    case GIEIL: {
        u_int n = u.gieil.info.info_len;
        // This limit counts bytes, not entries: up to 1048576 bytes of information are accepted.
        if (n > (1u << 20) || (n > 0 && u.gieil.info.info_val == nullptr))
            return SWC_ERR_NO_MEMORY;
        MsInfoList* list = static_cast<MsInfoList*>(std::calloc(1, sizeof(MsInfoList)));
        if (list == nullptr)
            return SWC_ERR_NO_MEMORY;
        // The flag lands in byte 3, behind the three header bytes copied into positions 0 to 2.
        list->header[3] = static_cast<unsigned char>(u.gieil.hdr.flag);
        for (int i = 0; i < 3; ++i)
            list->header[i] = static_cast<unsigned char>(u.gieil.hdr.hdr[i]);
        if (n > 0) {
            list->bytes = static_cast<unsigned char*>(std::malloc(n));
            if (list->bytes == nullptr) {
                std::free(list);
                return SWC_ERR_NO_MEMORY;
            }
            std::memcpy(list->bytes, u.gieil.info.info_val, n);
        }
        list->length = static_cast<int32_t>(n);
        *out = list;
        return 0;
    }
    default:
        // The value 1 is private to this conversion; callers either map it to another result or,
        // as ms_callConfigServer does, return the switch's status instead.
        return 1;  // no arm to convert
    }
    // Reached only from the fixed-size cases, which leave the switch by break; the list cases
    // return on their own.
    return *out == nullptr ? SWC_ERR_NO_MEMORY : 0;
}

void freeMsResult(ms_result* res) { xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(res)); }

// Fills a request whose arm is the default body.
void defaultRequest(ms_req_arg* req, int code, unsigned char const* key, char const* name) {
    // Without a key the target stays eight zero bytes. The name is borrowed and not copied, so it
    // must outlive the call, and the request must not be passed to xdr_free, since its key is
    // either the caller's string or static storage.
    std::memset(req, 0, sizeof *req);
    req->code = static_cast<ms_cmd_code>(code);
    if (key != nullptr)
        std::memcpy(req->ms_req_arg_u.def.target, key, 8);
    static char empty[1] = {0};
    req->ms_req_arg_u.def.key = name != nullptr ? const_cast<char*>(name) : empty;
}

}  // namespace

// The plain lists come from calloc and malloc, so they are released with these functions and not
// with freeMemoryObject, which would refuse them. Null is accepted.
extern "C" void freeMsWwnList(MsWwnList* list) {
    if (list == nullptr)
        return;
    std::free(list->entries);
    std::free(list);
}

extern "C" void freeMsMgmtAddrList(MsMgmtAddrList* list) {
    if (list == nullptr)
        return;
    std::free(list->entries);
    std::free(list);
}

extern "C" void freeMsInfoList(MsInfoList* list) {
    if (list == nullptr)
        return;
    std::free(list->bytes);
    std::free(list);
}

// The common path of the configuration-server commands: build the request, send it, check which
// command was answered, convert, release. *out is written only when something was converted, so
// callers should preset it to null if the command may have no data.
extern "C" int ms_callConfigServer(_CONX_DESCRIPTOR* handle, int code, unsigned char const* key, char const* name,
                                   void** out) {
    if (out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    ms_result res;
    defaultRequest(&req, code, key, name);
    std::memset(&res, 0, sizeof res);
    int rc = MSSvrRequest(handle, &req, &res);
    if (rc != 0)
        return rc;
    // The answer's code decides which union arm was decoded. A GPL request (0x118) answered with
    // GIEL (0x101) is refused although both use the same list arm, because the names would mean
    // something else.
    int armCode = static_cast<int>(res.resp.code);
    if (listedCode(code) && armCode != code) {
        // An answer for another command cannot be read as this one's.
        setLastError("MSSvrRequest answer of another command");
        freeMsResult(&res);
        return SWC_ERR_NO_MEMORY;
    }
    void* converted = nullptr;
    int conv = convertArm(res.resp, &converted);
    // Nothing to hand out: message and status are taken before the result is released, and *out is
    // left as it was.
    if (conv == 1) {
        setLastError(res.msg);
        int status = res.status;
        freeMsResult(&res);
        return status;
    }
    // Released before conv is tested, so success and failure share one release; converted holds
    // copies only.
    freeMsResult(&res);
    if (conv != 0)
        return conv;
    *out = converted;
    return 0;
}

// The three calltype functions do the same thing, so which one a query uses makes no difference to
// its result.
extern "C" int ms_calltype1(_CONX_DESCRIPTOR* handle, int code, unsigned char const* key, void** out) {
    return ms_callConfigServer(handle, code, key, nullptr, out);
}
extern "C" int ms_calltype2(_CONX_DESCRIPTOR* handle, int code, unsigned char const* key, void** out) {
    return ms_callConfigServer(handle, code, key, nullptr, out);
}
extern "C" int ms_calltype3(_CONX_DESCRIPTOR* handle, int code, unsigned char const* key, void** out) {
    return ms_callConfigServer(handle, code, key, nullptr, out);
}

// Besides returning the list, this stores the element names in the handle's primary connection,
// replacing the names set there before. An empty answer stores an empty list. Queries that must
// leave that record alone use ms_calltype1 with GIEL directly, as dscGetIEListNoCache does.
extern "C" int giel(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out) {
    if (out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    void* got = nullptr;
    int rc = ms_calltype1(handle, GIEL, key, &got);
    if (rc != 0)
        return rc;
    MsWwnList* list = static_cast<MsWwnList*>(got);
    Fabric_Connection_Impl_RPC* conn = nullptr;
    // Getting the connection may throw, and an exception must not leave through a C interface. The
    // list has not been handed out yet, so it is freed here.
    try {
        conn = ConxUtil::getPrimaryRPCConn_NonConst(handle);
    } catch (...) {
        freeMsWwnList(list);
        return SWC_ERR_NO_CONNECTION;
    }
    std::vector<WWNAddress> elements;
    elements.reserve(list->count > 0 ? static_cast<size_t>(list->count) : 0);
    for (int32_t i = 0; i < list->count; ++i) elements.emplace_back(list->entries[i].wwn);
    conn->setIEWWNList(std::move(elements));
    // The connection goes back to the handle once the names are stored; returning without this
    // would keep it borrowed.
    ConxUtil::returnRPCConn(conn, handle);
    *out = list;
    return 0;
}

// What these queries return is plain memory. gpl and gapnl give lists for freeMsWwnList, gmal one
// for freeMsMgmtAddrList and gieil one for freeMsInfoList; the rest give a single allocation for
// free().
extern "C" int giet(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype2(h, GIET, k, o); }
extern "C" int gdid(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype3(h, GDID, k, o); }
extern "C" int gmid(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype2(h, GMID, k, o); }
extern "C" int gfn(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype3(h, GFN, k, o); }
extern "C" int glien(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype3(h, GIELN, k, o); }
extern "C" int gmal(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) {
    return ms_callConfigServer(h, GMAL, k, nullptr, o);
}
extern "C" int gieil(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype3(h, GIEIL, k, o); }
extern "C" int gpl(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype1(h, GPL, k, o); }
extern "C" int gpt(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype2(h, GPT, k, o); }
extern "C" int gppn(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype2(h, GPPN, k, o); }
extern "C" int gapnl(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype1(h, GAPNL, k, o); }
extern "C" int gps(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype2(h, GPS, k, o); }
extern "C" int gpst(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype3(h, GPST, k, o); }
extern "C" int gperr(_CONX_DESCRIPTOR* h, unsigned char const* k, void** o) { return ms_calltype3(h, GPERR, k, o); }

namespace {
// A configuration-server command whose answer is not wanted.
int commandOnly(_CONX_DESCRIPTOR* handle, int code, unsigned char const* key, char const* name) {
    // For a code that convertArm does not convert, this stays null and the free below does
    // nothing.
    void* discarded = nullptr;
    int rc = ms_callConfigServer(handle, code, key, name, &discarded);
    std::free(discarded);
    return rc;
}
}  // namespace

extern "C" int rieln(_CONX_DESCRIPTOR* handle, unsigned char const* key, char const* name) {
    return commandOnly(handle, RIELN, key, name);
}

extern "C" int gpclst(_CONX_DESCRIPTOR* h, unsigned char const* k) { return commandOnly(h, GPCLST, k, nullptr); }
extern "C" int gpenab(_CONX_DESCRIPTOR* h, unsigned char const* k) { return commandOnly(h, GPENAB, k, nullptr); }
extern "C" int gpdisa(_CONX_DESCRIPTOR* h, unsigned char const* k) { return commandOnly(h, GPDISA, k, nullptr); }

// ---- routes -------------------------------------------------------------------

extern "C" int groute(_CONX_DESCRIPTOR* handle, unsigned char const* source, unsigned char const* destination,
                      ms_result** result) {
    // Hands out the whole decoded answer instead of a converted copy. The caller releases it in
    // two steps, first the contents through XDR and then the structure with free(), as dscGetRoute
    // does. The handle is not tested here.
    if (source == nullptr || destination == nullptr || result == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = static_cast<ms_cmd_code>(GROUTE);
    std::memcpy(req.ms_req_arg_u.rout.key1, source, 8);
    std::memcpy(req.ms_req_arg_u.rout.key2, destination, 8);
    ms_result* res = static_cast<ms_result*>(std::calloc(1, sizeof(ms_result)));
    if (res == nullptr)
        return SWC_ERR_NO_MEMORY;
    int rc = MSSvrRequest(handle, &req, res);
    // The contents of a refused answer were already released by coreCall, so only the structure
    // itself is left to free.
    if (rc != 0) {
        std::free(res);
        return rc;
    }
    // Routes do not pass through ms_callConfigServer, so the check that the answer belongs to this
    // command is made here.
    if (static_cast<int>(res->resp.code) != GROUTE) {
        freeMsResult(res);
        std::free(res);
        return SWC_ERR_NO_MEMORY;
    }
    *result = res;
    return 0;
}

extern "C" int gpath(_CONX_DESCRIPTOR* handle, unsigned char const* source, unsigned char const* destination,
                     void** out) {
    if (handle == nullptr || source == nullptr || destination == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // The 36 bytes are nine 32-bit words: the number of path entries, then room for 8 of them.
    // Allocating before the request means that lack of memory is noticed before the switch is
    // asked anything.
    int32_t* block = static_cast<int32_t*>(tnxlibMemAlloc(1, 36));
    if (block == nullptr)
        return SWC_ERR_NO_MEMORY;
    std::memset(block, 0, 36);
    ms_req_arg req;
    ms_result res;
    std::memset(&req, 0, sizeof req);
    std::memset(&res, 0, sizeof res);
    req.code = static_cast<ms_cmd_code>(GPATH);
    std::memcpy(req.ms_req_arg_u.gpath.key1, source, 8);
    std::memcpy(req.ms_req_arg_u.gpath.key2, destination, 8);
    int rc = MSSvrRequest(handle, &req, &res);
    // A wrong answer is released and turned into an error code, so the branch below has one
    // cleanup for both kinds of failure.
    if (rc == 0 && static_cast<int>(res.resp.code) != GPATH) {
        freeMsResult(&res);
        rc = SWC_ERR_NO_MEMORY;
    }
    if (rc != 0) {
        freeMemoryObject(block);
        *out = nullptr;
        return rc;
    }
    ms_gpath_resp const& p = res.resp.ms_resp_res_u.gpath;
    // The count is the least of the switch's value, the 8 words available and the entries
    // received: a value of 12 with 5 entries gives 5. A negative value or a missing array gives 0.
    // Words past the count keep the zeros set above.
    int64_t n = p.value;
    n = std::min<int64_t>(n, 8);
    n = std::min<int64_t>(n, p.path.path_len);
    if (n < 0 || p.path.path_val == nullptr)
        n = 0;
    for (int64_t i = 0; i < n; ++i)
        block[1 + i] = p.path.path_val[i];
    block[0] = static_cast<int32_t>(n);
    freeMsResult(&res);
    *out = block;
    return 0;
}

extern "C" int gsrout(_CONX_DESCRIPTOR* handle, unsigned char const* first, unsigned char const* second,
                      unsigned char const* third) {
    if (first == nullptr || second == nullptr || third == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    ms_req_arg req;
    ms_result res;
    std::memset(&req, 0, sizeof req);
    std::memset(&res, 0, sizeof res);
    req.code = static_cast<ms_cmd_code>(GSROUT);
    std::memcpy(req.ms_req_arg_u.gsrout.key1, first, 8);
    std::memcpy(req.ms_req_arg_u.gsrout.key2, second, 8);
    std::memcpy(req.ms_req_arg_u.gsrout.key3, third, 8);
    int rc = MSSvrRequest(handle, &req, &res);
    // Only a successful answer still holds memory here; coreCall has released a refused one.
    if (rc == 0)
        freeMsResult(&res);
    return rc;
}

// ---- typed-block wrappers -------------------------------------------------------

namespace {

// A list head of 'headKind' whose elements block of 'elemKind' holds n
// elements; null (nothing left allocated) without memory.
TnxListHead* makeList(int headKind, int elemKind, size_t elemSize, int32_t n, void** elements) {
    // The element kind and elemSize must describe the same layout, since the block is sized by the
    // kind and cleared by elemSize * n. With n of 0 the list is valid and *elements stays null, so
    // callers may write only inside a loop bounded by n.
    TnxListHead* head = static_cast<TnxListHead*>(tnxlibMemAlloc(headKind, 1));
    if (head == nullptr)
        return nullptr;
    head->count = n;
    // New bodies are not cleared, and freeMemoryObject follows this pointer for list kinds. It
    // must be null before the elements are allocated, or the cleanup after a failure would start
    // from garbage.
    head->elements = nullptr;
    *elements = nullptr;
    if (n > 0) {
        void* e = tnxlibMemAlloc(elemKind, static_cast<unsigned>(n));
        if (e == nullptr) {
            freeMemoryObject(head);
            return nullptr;
        }
        std::memset(e, 0, elemSize * static_cast<size_t>(n));
        head->elements = e;
        *elements = e;
    }
    return head;
}

// Copies the entries into 12-byte elements of kind 4 and leaves the plain list to the caller.
int ieListToBlocks(MsWwnList const* list, void** out) {
    void* e = nullptr;
    TnxListHead* head = makeList(3, 4, sizeof(DscIEElement), list->count, &e);
    if (head == nullptr)
        return SWC_ERR_NO_MEMORY;
    DscIEElement* el = static_cast<DscIEElement*>(e);
    for (int32_t i = 0; i < list->count; ++i) {
        std::memcpy(el[i].name, list->entries[i].wwn, 8);
        // Only the low byte of the type is kept: 0x0203 becomes 3. dscGetAttachedPorts keeps the
        // next byte as well.
        el[i].type = list->entries[i].type & 0xff;
    }
    *out = head;
    return 0;
}

// Hands out a plain IE list as typed blocks and frees the plain list.
int takeIeList(void* plain, void** out) {
    // The plain list is freed whether or not the conversion worked, so callers must not touch it
    // after this call.
    MsWwnList* list = static_cast<MsWwnList*>(plain);
    int rc = ieListToBlocks(list, out);
    freeMsWwnList(list);
    return rc;
}

// A 4-byte value as a typed block of that kind.
int valueBlock(int kind, uint32_t value, void** out) {
    // Kind 1 is counted in bytes and therefore needs 4, while the other kinds used here (9, 10 and
    // 13) take 4 bytes per record and need 1. The block has room for one 32-bit value either way.
    uint32_t* b = static_cast<uint32_t*>(tnxlibMemAlloc(kind, kind == 1 ? 4 : 1));
    if (b == nullptr)
        return SWC_ERR_NO_MEMORY;
    *b = value;
    *out = b;
    return 0;
}

template <class Query>
int fixedQuery(_CONX_DESCRIPTOR* handle, unsigned char const* key, void** out, Query query, void** plain) {
    // Checks the handle and the final output pointer before the switch is asked, so no plain
    // result is fetched that could not be delivered. The key may be null here. What arrives in
    // plain belongs to the caller.
    if (handle == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    return query(handle, key, plain);
}

}  // namespace

// Goes through giel, so each successful call also refreshes the element names stored in the
// primary connection.
extern "C" int dscGetIEList(_CONX_DESCRIPTOR* handle, void** out) {
    if (handle == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    void* got = nullptr;
    int rc = giel(handle, nullptr, &got);
    if (rc != 0)
        return rc;
    return takeIeList(got, out);
}

extern "C" int dscGetIEListNoCache(_CONX_DESCRIPTOR* handle, void** out, Fabric_Connection_Impl_RPC* connection) {
    if (out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    // Without a connection the handle is used, but giel is bypassed so that the stored element
    // names stay unchanged. With a connection the handle is not looked at and may be null.
    if (connection == nullptr) {
        if (handle == nullptr)
            return SWC_ERR_BAD_ARGUMENT;
        void* got = nullptr;
        int rc = ms_calltype1(handle, GIEL, nullptr, &got);
        if (rc != 0)
            return rc;
        return takeIeList(got, out);
    }
    ms_req_arg req;
    ms_result res;
    defaultRequest(&req, GIEL, nullptr, nullptr);
    std::memset(&res, 0, sizeof res);
    // A failure at this point is returned as the plain RPC status, not as one of the library's
    // codes, and no last-error text is set.
    int st = ms_callWithConnection(connection, &req, &res);
    if (st != 0)
        return st;
    // The switch's status is examined: a refused request is reported as the
    // failure it is, never as a fabric without switches.
    if (res.status != 0) {
        setLastError(res.msg);
        int status = res.status;
        freeMsResult(&res);
        return status == -14 ? -209 : status;
    }
    // Needed because convertArm goes by the answer's own code and would gladly convert a port
    // list, which has the same layout.
    if (static_cast<int>(res.resp.code) != GIEL) {
        freeMsResult(&res);
        return SWC_ERR_NO_MEMORY;
    }
    void* got = nullptr;
    int rc = convertArm(res.resp, &got);
    // The conversion made copies, so the answer can be released before its outcome is tested.
    freeMsResult(&res);
    if (rc != 0)
        return SWC_ERR_NO_MEMORY;
    return takeIeList(got, out);
}

extern "C" int dscGetPortList(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out) {
    void* got = nullptr;
    int rc = fixedQuery(handle, element, out, gpl, &got);
    if (rc != 0)
        return rc;
    return takeIeList(got, out);
}

// Like the port list, but the elements are 16 bytes and keep two bytes of the type.
extern "C" int dscGetAttachedPorts(_CONX_DESCRIPTOR* handle, unsigned char* port, void** out) {
    void* got = nullptr;
    int rc = fixedQuery(handle, port, out, gapnl, &got);
    if (rc != 0)
        return rc;
    MsWwnList* list = static_cast<MsWwnList*>(got);
    void* e = nullptr;
    TnxListHead* head = makeList(12, 11, sizeof(DscAttachedPort), list->count, &e);
    if (head == nullptr) {
        freeMsWwnList(list);
        return SWC_ERR_NO_MEMORY;
    }
    DscAttachedPort* el = static_cast<DscAttachedPort*>(e);
    for (int32_t i = 0; i < list->count; ++i) {
        std::memcpy(el[i].name, list->entries[i].wwn, 8);
        // The type is split into its two low bytes: 0x0203 gives typeHigh 2 and typeLow 3. Higher
        // bits are dropped.
        el[i].typeHigh = static_cast<unsigned char>((list->entries[i].type >> 8) & 0xff);
        el[i].typeLow = list->entries[i].type & 0xff;
    }
    freeMsWwnList(list);
    *out = head;
    return 0;
}

extern "C" int dscGetMgmtAddrList(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out) {
    void* got = nullptr;
    int rc = fixedQuery(handle, element, out, gmal, &got);
    if (rc != 0)
        return rc;
    // The two counts can differ: if the switch reports 5 addresses and sends 3, the list gets 3,
    // and if it reports 2 and sends 3, it gets 2.
    MsMgmtAddrList* list = static_cast<MsMgmtAddrList*>(got);
    // The switch's count, never more than the list holds.
    int32_t n = static_cast<int32_t>(std::min<uint64_t>(list->reported, static_cast<uint64_t>(list->count)));
    void* e = nullptr;
    TnxListHead* head = makeList(5, 6, sizeof(DscMgmtAddr), n, &e);
    if (head == nullptr) {
        freeMsMgmtAddrList(list);
        return SWC_ERR_NO_MEMORY;
    }
    DscMgmtAddr* el = static_cast<DscMgmtAddr*>(e);
    for (int32_t i = 0; i < n; ++i) {
        unsigned char const* entry = list->entries[i];
        uint32_t len = entry[0];  // unsigned: at most 255, inside the 256-byte entry
        // An entry is a length byte followed by the text. A length of 10 copies bytes 1 to 10 and
        // puts the terminator at text[10], so bytes behind the stated length are not passed on.
        el[i].length = len;
        std::memcpy(el[i].text, entry + 1, len);
        el[i].text[len] = '\0';
    }
    freeMsMgmtAddrList(list);
    *out = head;
    return 0;
}

extern "C" int dscGetIEInfoList(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out) {
    void* got = nullptr;
    int rc = fixedQuery(handle, element, out, gieil, &got);
    if (rc != 0)
        return rc;
    MsInfoList* list = static_cast<MsInfoList*>(got);
    void* bytes = nullptr;
    // The bytes become an elements block of kind 1, where the count is a number of bytes. The four
    // header bytes of the plain list are not carried over.
    TnxListHead* head = makeList(8, 1, 1, list->length, &bytes);
    if (head == nullptr) {
        freeMsInfoList(list);
        return SWC_ERR_NO_MEMORY;
    }
    // An empty list has null pointers on both sides, which memcpy must not be given even for 0
    // bytes.
    if (list->length > 0)
        std::memcpy(bytes, list->bytes, static_cast<size_t>(list->length));
    freeMsInfoList(list);
    *out = head;
    return 0;
}

namespace {
// A query whose plain result is a 4-byte value, handed out as a block.
template <class Query, class Pick>
int valueWrapper(_CONX_DESCRIPTOR* handle, unsigned char* key, void** out, Query query, int kind, Pick pick) {
    // The value is picked out of the plain result before that is freed, so pick must return a copy
    // and may read no further than the query's allocation: 4 bytes for most of the queries used
    // here, 8 for gps.
    void* got = nullptr;
    int rc = fixedQuery(handle, key, out, query, &got);
    if (rc != 0)
        return rc;
    uint32_t value = pick(static_cast<unsigned char const*>(got));
    std::free(got);
    return valueBlock(kind, value, out);
}
// memcpy reads the word without assuming anything about the alignment or the declared type of the
// bytes.
uint32_t word0(unsigned char const* p) {
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}
// Reads bytes 4 to 7, so it fits only results of at least 8 bytes; dscGetPortState is its one
// user.
uint32_t word1(unsigned char const* p) {
    uint32_t v;
    std::memcpy(&v, p + 4, 4);
    return v;
}
}  // namespace

extern "C" int dscGetIEType(_CONX_DESCRIPTOR* h, unsigned char* e, void** o) {
    return valueWrapper(h, e, o, giet, 9, word0);
}
extern "C" int dscGetDomainID(_CONX_DESCRIPTOR* h, unsigned char* e, void** o) {
    // The domain is the second of the four bytes: 0, 5, 0, 0 gives 5. Reading the word as a number
    // would depend on the machine's byte order.
    return valueWrapper(h, e, o, gdid, 1, [](unsigned char const* p) { return static_cast<uint32_t>(p[1]); });
}
extern "C" int dscGetPortType(_CONX_DESCRIPTOR* h, unsigned char* p, void** o) {
    return valueWrapper(h, p, o, gpt, 10, word0);
}
extern "C" int dscGetPhysPortNum(_CONX_DESCRIPTOR* h, unsigned char* p, void** o) {
    return valueWrapper(h, p, o, gppn, 1, word0);
}
extern "C" int dscGetPortState(_CONX_DESCRIPTOR* h, unsigned char* p, void** o) {
    // The port state answer has two words and the second one is handed out.
    return valueWrapper(h, p, o, gps, 13, word1);
}
extern "C" int dscGetInBandMgmtAddr(_CONX_DESCRIPTOR* h, unsigned char* e, void** o) {
    return valueWrapper(h, e, o, gmid, 1, word0);
}

extern "C" int dscGetIELogicalName(_CONX_DESCRIPTOR* handle, unsigned char* element, void** out) {
    void* got = nullptr;
    int rc = fixedQuery(handle, element, out, glien, &got);
    if (rc != 0)
        return rc;
    unsigned char const* name = static_cast<unsigned char const*>(got);
    unsigned n = name[0];  // unsigned: at most 255 bytes follow inside the 256
    // One byte more than the name for the terminator. This also keeps the count above 0, so an
    // empty name gives a block of one byte and not the null that an allocation of 0 returns.
    char* text = static_cast<char*>(tnxlibMemAlloc(1, n + 1));
    if (text == nullptr) {
        std::free(got);
        return SWC_ERR_NO_MEMORY;
    }
    std::memcpy(text, name + 1, n);
    text[n] = '\0';
    std::free(got);
    *out = text;
    return 0;
}

extern "C" int dscGetFabricName(_CONX_DESCRIPTOR* handle, void** out) {
    if (handle == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    unsigned char name[8];
    // When the handle has a switch name, that switch is asked for the fabric name; otherwise the
    // name held by the handle is formatted without a request. Both ways end with 8 bytes in name.
    unsigned char* proxy = conxGetSwitchName(handle);
    if (proxy != nullptr) {
        void* got = nullptr;
        int rc = gfn(handle, proxy, &got);
        if (rc != 0)
            return rc;
        std::memcpy(name, got, 8);
        std::free(got);
    } else {
        std::memcpy(name, conxGetFabricName(handle), 8);
    }
    char* text = static_cast<char*>(tnxlibMemAlloc(1, 24));
    if (text == nullptr)
        return SWC_ERR_NO_MEMORY;
    // The formatter is not told the size of the block, so the 24 bytes allocated above must hold
    // the longest text it writes, terminator included.
    wwnfmt(name, text);
    *out = text;
    return 0;
}

namespace {
template <class Query>
int copyWrapper(_CONX_DESCRIPTOR* handle, unsigned char* key, void** out, Query query, int kind, size_t size) {
    // The size has to match both ends: the bytes the query allocated and one record of the kind.
    // The callers pass 80 bytes for kind 16 and 48 for kind 17, the sizes used in convertArm and
    // tnxBodySize.
    void* got = nullptr;
    int rc = fixedQuery(handle, key, out, query, &got);
    if (rc != 0)
        return rc;
    void* b = tnxlibMemAlloc(kind, 1);
    if (b == nullptr) {
        std::free(got);
        return SWC_ERR_NO_MEMORY;
    }
    std::memcpy(b, got, size);
    std::free(got);
    *out = b;
    return 0;
}
}  // namespace

extern "C" int dscGetPortStat(_CONX_DESCRIPTOR* h, unsigned char* p, void** o) { return copyWrapper(h, p, o, gpst, 16, 80); }
extern "C" int dscGetPortErr(_CONX_DESCRIPTOR* h, unsigned char* p, void** o) { return copyWrapper(h, p, o, gperr, 17, 48); }

extern "C" int dscGetRoute(_CONX_DESCRIPTOR* handle, unsigned char* source, unsigned char* destination, void** out) {
    if (handle == nullptr || out == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    ms_result* res = nullptr;
    // groute tests source and destination, so null names are refused there before anything is
    // sent.
    int rc = groute(handle, source, destination, &res);
    if (rc != 0)
        return rc;
    ms_grout_resp const& r = res->resp.ms_resp_res_u.grout;
    // N entries of two hops each, never more than the hop list holds.
    int64_t n = r.value;
    // Hops are counted singly but used in pairs, and an odd one at the end is ignored. With 7 hops
    // there are 3 pairs, so a stated value of 5 is cut to 3 and 6 hops are copied.
    int64_t pairs = r.hops.hops_val == nullptr ? 0 : r.hops.hops_len / 2;
    if (n < 0)
        n = 0;
    n = std::min(n, pairs);
    // An allocation of 0 would return null and look like lack of memory, so an empty route asks
    // for one entry. The number to go by is w1, which is then 0, and not the count in the block's
    // header.
    void* body = tnxlibMemAlloc(18, static_cast<unsigned>(n > 0 ? n : 1));
    if (body == nullptr) {
        freeMsResult(res);
        std::free(res);
        return SWC_ERR_NO_MEMORY;
    }
    TnxRoute18* head = static_cast<TnxRoute18*>(body);
    head->w1 = static_cast<int32_t>(n);
    // tnxlibMemAlloc has already pointed elements at the space behind the head; each entry there
    // is 16 bytes, shared by its two hops.
    hop* el = static_cast<hop*>(head->elements);
    for (int64_t i = 0; i < n * 2; ++i)
        el[i] = r.hops.hops_val[i];
    freeMsResult(res);
    std::free(res);
    *out = body;
    return 0;
}

// The block starts with the number of entries, followed by the entries themselves. gpath checks
// all four arguments.
extern "C" int dscGetPaths(_CONX_DESCRIPTOR* handle, unsigned char* source, unsigned char* destination, void** out) {
    return gpath(handle, source, destination, out);
}

extern "C" int dscSetStaticRoute(_CONX_DESCRIPTOR* handle, unsigned char* first, unsigned char* second,
                                 unsigned char* third) {
    if (handle == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    return gsrout(handle, first, second, third);
}

// Only the handle is checked in the three port commands. A null port is passed on and goes out as
// a target of zero bytes.
extern "C" int dscPortClrStat(_CONX_DESCRIPTOR* h, unsigned char* p) {
    return h == nullptr ? SWC_ERR_BAD_ARGUMENT : gpclst(h, p);
}
extern "C" int dscPortEnable(_CONX_DESCRIPTOR* h, unsigned char* p) {
    return h == nullptr ? SWC_ERR_BAD_ARGUMENT : gpenab(h, p);
}
extern "C" int dscPortDisable(_CONX_DESCRIPTOR* h, unsigned char* p) {
    return h == nullptr ? SWC_ERR_BAD_ARGUMENT : gpdisa(h, p);
}
extern "C" int dscSetIELogicalName(_CONX_DESCRIPTOR* h, unsigned char* e, char* name) {
    // A null name is refused here because further down it would be replaced by an empty string and
    // sent to the switch as the new name.
    if (h == nullptr || name == nullptr)
        return SWC_ERR_BAD_ARGUMENT;
    return rieln(h, e, name);
}

// ---- the version probe of VersionUtil ------------------------------------------

namespace {
// Adapts the free functions to the interface VersionUtil calls. The leading :: matters: without it
// each method would find its own name first and call itself without end.
class SwitchCallProbe : public VersionProbeCalls_Ifc {
public:
    unsigned char* conxGetSwitchName(_CONX_DESCRIPTOR* handle) override { return ::conxGetSwitchName(handle); }
    int getSFVersion(_CONX_DESCRIPTOR* handle, unsigned char* wwn, char** out) override {
        return ::getSFVersion(handle, wwn, out);
    }
    int dscGetPortList(_CONX_DESCRIPTOR* handle, unsigned char* wwn, void** out) override {
        return ::dscGetPortList(handle, wwn, out);
    }
    int freeMemoryObject(void* block) override { return ::freeMemoryObject(block); }
};
}  // namespace

void installSwitchCallVersionProbe() {
    // Static, because VersionUtil keeps the pointer and the probe must outlive this call. A probe
    // that is already installed stays in place, so repeated calls do no harm and a different probe
    // has to be set before this runs.
    static SwitchCallProbe probe;
    if (VersionUtil::getProbeCalls() == nullptr)
        VersionUtil::setProbeCalls(&probe);
}
