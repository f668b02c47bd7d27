/*
 * Turns adapter queries and firmware transfers into remote calls on the caller's switch
 * connection, and the decoded replies into typed blocks the caller owns. Each query builds an
 * fdmi_request, sends it through askFdmi, copies the answer out and frees the decoded reply before
 * returning. Adapter replies pass through fdmiFillAttribute whether one adapter or a page was
 * asked for. The firmware operations share hbaRequest and sendHba instead, and hbaDownload strings
 * them together as description, image blocks, load. No state is kept between calls apart from the
 * connection pointer held in the base class.
 */
#include "fdmi/ZIRE_FDMI_Impl.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <new>
#include <vector>

#include "foundation/LogManager.h"
#include "foundation/VestrelString.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/TypedBlocks.h"

// The blocks are allocated and released by kind number but written through the FDMI structs, so
// both views must agree on size and pointer position. If a field moved, freeMemoryObject would
// follow the wrong bytes as a pointer.
static_assert(sizeof(FdmiAttrEntry) == sizeof(TnxElem33) && offsetof(FdmiAttrEntry, value) == offsetof(TnxElem33, p3),
              "attribute entries are kind-31 records");
static_assert(sizeof(FdmiHbaBlock) == sizeof(TnxRecord30) && offsetof(FdmiHbaBlock, ports) == offsetof(TnxRecord30, p2) &&
                  offsetof(FdmiHbaBlock, attrs) == offsetof(TnxRecord30, p4),
              "an adapter block is a kind-30 record");
// The array in an adapter page is allocated as plain bytes (kind 1), so its element stride comes
// from sizeof(FdmiHbaBlock) and has to match the kind-32 element.
static_assert(sizeof(FdmiHbaBlock) == sizeof(TnxElem32), "adapter blocks are kind-32 elements");
static_assert(sizeof(FdmiPortAttrs) == sizeof(TnxListHead) && sizeof(FdmiHbaList) == sizeof(TnxListHead) &&
                  sizeof(FdmiHbaBlockList) == sizeof(TnxListHead),
              "lists have list heads");
// Two 8-byte WWNs make 16 bytes. getNextNHba copies the whole array with one memcpy and depends on
// there being no padding.
static_assert(sizeof(_fdmi_attr_minimum) == 16, "list entries are kind-22 records");

namespace {

char const* const kLogger = "ZIRE_FDMI.log";
char const* const kSource = "fdmi/ZIRE_FDMI_Impl";

void trace(char const* prefix, char const* method, int line) {
    LogManager::trace(kLogger, prefix, method, "", kSource, line);
}

// Releases a typed block when there is one.
void release(void* block) {
    // The null check lets failure paths release dest->ports without first asking whether the
    // adapter had any ports.
    if (block != nullptr) freeMemoryObject(block);
}

// A request for the adapters after a start WWN (either page command).
fdmi_request pageRequest(fdmi_cmd_code code, char const* start, int count) {
    // Value-initialising clears the request before the one union member chosen by the code is
    // filled.
    fdmi_request request{};
    request.code = code;
    // The lambda is generic because the two page commands use different union members that share
    // the field names start_after and count. The WWN is copied as 8 raw bytes, not as text, so it
    // needs no terminator.
    auto fill = [&](auto& page) {
        std::memcpy(page.start_after, start, sizeof(pwwn_t));
        page.count = static_cast<u_int>(count);
    };
    if (code == FDMI_GET_NEXT_N_HBA)
        fill(request.fdmi_request_u.next);
    else
        fill(request.fdmi_request_u.all);
    return request;
}

}  // namespace

ZIRE_FDMI_Ifc::~ZIRE_FDMI_Ifc() = default;

ZIRE_FDMI_Impl::ZIRE_FDMI_Impl(Fabric_Connection_Ifc* connection) : ZIRE_FDMI_Ifc(connection) {
    trace("Entering ", "ZIRE_FDMI_Impl", __LINE__);
}

ZIRE_FDMI_Impl::~ZIRE_FDMI_Impl() = default;

// Gives null both when no connection is set and when the connection is of another implementation,
// since dynamic_cast yields null in either case. Callers turn that into SWC_ERR_NO_CONNECTION. The
// pointer is looked up again for each request, so a setConnection between calls takes effect on
// the next one.
Fabric_Connection_Impl_RPC const* ZIRE_FDMI_Impl::rpc(char const* method) const {
    auto const* c = dynamic_cast<Fabric_Connection_Impl_RPC const*>(getConnection());
    if (c == nullptr) trace("Exiting ", method, __LINE__);
    return c;
}

// Ownership rule for the queries: on 0 the caller holds the decoded result and must run xdr_free
// on it once. On any other return there is nothing for the caller to free, because a reply with a
// non-zero status is released here. That is why callers return at once when rc is not 0.
int ZIRE_FDMI_Impl::askFdmi(char const* method, fdmi_request& request, fdmi_result& result) {
    Fabric_Connection_Impl_RPC const* c = rpc(method);
    if (c == nullptr) return SWC_ERR_NO_CONNECTION;
    // XDR decoding allocates only where it finds a null pointer, so stack garbage left in the
    // result would be taken for buffers to write into.
    std::memset(&result, 0, sizeof result);
    if (c->rfdmiinfo_1(&request, &result) != RPC_SUCCESS) return SWC_ERR_RPC_FAILED;
    if (result.status != 0) {
        int status = result.status;
        c->xdr_free((xdrproc_t)xdr_fdmi_result, &result);
        return status;
    }
    return 0;
}

// Deep-copies one decoded adapter, so the block stays valid after the reply is freed. On failure
// dest is all zero and owns nothing, which lets the caller release the enclosing block without
// freeing the ports a second time.
int ZIRE_FDMI_Impl::fdmiFillAttribute(FdmiHbaBlock* dest, fdmi_ghat_result const* src) {
    if (dest == nullptr || src == nullptr) return SWC_ERR_BAD_ARGUMENT;
    std::memset(dest, 0, sizeof *dest);
    u_int ports = src->ports.ports_len;
    u_int attrs = src->attrs.attrs_len;
    if (ports != 0) {
        auto* p = static_cast<pwwn_t*>(tnxlibMemAlloc(1, ports * sizeof(pwwn_t)));
        if (p == nullptr) return SWC_ERR_NO_MEMORY;
        std::memcpy(p, src->ports.ports_val, ports * sizeof(pwwn_t));
        dest->ports = p;
    }
    // The count is set only once its array is in place, so a failed port allocation leaves a count
    // of 0 beside the null pointer.
    dest->portCount = ports;
    if (attrs != 0) {
        auto* entries = static_cast<FdmiAttrEntry*>(tnxlibMemAlloc(31, attrs));
        if (entries == nullptr) {
            release(dest->ports);
            std::memset(dest, 0, sizeof *dest);
            return SWC_ERR_NO_MEMORY;
        }
        // The values are copied by the length received: the reported
        // length is carried along but never trusted for copying.
        size_t total = 0;
        // Sizes the one block that holds all values. Lengths of 4, 0 and 6 give a total of 10.
        for (u_int i = 0; i < attrs; ++i) total += src->attrs.attrs_val[i].value.value_len;
        char* values = nullptr;
        if (total != 0) {
            values = static_cast<char*>(tnxlibMemAlloc(1, static_cast<unsigned>(total)));
            if (values == nullptr) {
                // The new records have not been filled yet. Clearing them first keeps
                // freeMemoryObject from following whatever their value pointers happen to contain.
                std::memset(entries, 0, sizeof(FdmiAttrEntry) * attrs);
                release(entries);
                release(dest->ports);
                std::memset(dest, 0, sizeof *dest);
                return SWC_ERR_NO_MEMORY;
            }
        }
        char* at = values;
        for (u_int i = 0; i < attrs; ++i) {
            _fdmi_attr const& a = src->attrs.attrs_val[i];
            entries[i].type = a.type;
            entries[i].length = a.length;
            entries[i].valueLength = a.value.value_len;
            // With lengths 4, 0 and 6 the values start at offsets 0, 4 and 4. An empty value
            // therefore shares its address with the next one, or points just past the block when
            // it comes last, so readers must go by valueLength and not by a null test. The
            // pointers are null only when all the values are empty. The text carries no
            // terminator.
            entries[i].value = at;
            if (a.value.value_len != 0) std::memcpy(at, a.value.value_val, a.value.value_len);
            if (at != nullptr) at += a.value.value_len;
        }
        dest->attrs = entries;
    }
    dest->attrCount = attrs;
    return 0;
}

// Once the arguments pass the check, *out is null unless the call returns 0. On success the caller
// owns the block.
int ZIRE_FDMI_Impl::getOneHba(char* hbaWwn, FdmiHbaBlock** out) {
    trace("Entering ", "getOneHba", __LINE__);
    if (hbaWwn == nullptr || out == nullptr) return SWC_ERR_BAD_ARGUMENT;
    *out = nullptr;
    fdmi_request request{};
    request.code = FDMI_GET_ONE_HBA;
    std::memcpy(request.fdmi_request_u.one, hbaWwn, sizeof(pwwn_t));
    fdmi_result result;
    int rc = askFdmi("getOneHba", request, result);
    if (rc != 0) return rc;
    auto* block = static_cast<FdmiHbaBlock*>(tnxlibMemAlloc(30, 1));
    if (block == nullptr) {
        rc = SWC_ERR_NO_MEMORY;
    } else {
        std::memset(block, 0, sizeof *block);
        rc = fdmiFillAttribute(block, &result.resp.fdmi_resp_res_u.one);
        if (rc != 0) {
            release(block);
        } else {
            *out = block;
        }
    }
    xdr_free((xdrproc_t)xdr_fdmi_result, reinterpret_cast<char*>(&result));
    trace("Exiting ", "getOneHba", __LINE__);
    return rc;
}

// Here each non-empty value gets an allocation of its own, unlike the single shared value block of
// fdmiFillAttribute, and an empty value keeps a null pointer.
int ZIRE_FDMI_Impl::getOnePort(char* hbaWwn, char* portWwn, FdmiPortAttrs** out) {
    trace("Entering ", "getOnePort", __LINE__);
    if (hbaWwn == nullptr || portWwn == nullptr || out == nullptr) return SWC_ERR_BAD_ARGUMENT;
    *out = nullptr;
    fdmi_request request{};
    request.code = FDMI_GET_ONE_PORT;
    std::memcpy(request.fdmi_request_u.port.hba, hbaWwn, sizeof(pwwn_t));
    std::memcpy(request.fdmi_request_u.port.port, portWwn, sizeof(pwwn_t));
    fdmi_result result;
    int rc = askFdmi("getOnePort", request, result);
    if (rc != 0) return rc;
    fdmi_getoneport_result const& got = result.resp.fdmi_resp_res_u.port;
    u_int n = got.fdmi_getoneport_result_len;
    auto* head = static_cast<FdmiPortAttrs*>(tnxlibMemAlloc(33, 1));
    if (head == nullptr) {
        rc = SWC_ERR_NO_MEMORY;
    } else {
        head->count = n;
        head->entries = nullptr;
        if (n != 0) {
            auto* entries = static_cast<FdmiAttrEntry*>(tnxlibMemAlloc(1, n * sizeof(FdmiAttrEntry)));
            if (entries == nullptr) {
                rc = SWC_ERR_NO_MEMORY;
            } else {
                // Must come before the entries are attached to the head. If a later value cannot
                // be allocated, the entries not yet reached hold null pointers when the head is
                // released.
                std::memset(entries, 0, n * sizeof(FdmiAttrEntry));
                head->entries = entries;
                for (u_int i = 0; i < n && rc == 0; ++i) {
                    _fdmi_attr const& a = got.fdmi_getoneport_result_val[i];
                    entries[i].type = a.type;
                    entries[i].length = a.length;
                    entries[i].valueLength = a.value.value_len;
                    if (a.value.value_len == 0) continue;
                    auto* v = static_cast<char*>(tnxlibMemAlloc(1, a.value.value_len));
                    if (v == nullptr) {
                        rc = SWC_ERR_NO_MEMORY;
                        break;
                    }
                    std::memcpy(v, a.value.value_val, a.value.value_len);
                    entries[i].value = v;
                }
            }
        }
        if (rc != 0) {
            release(head);  // the entries and every value copied so far go with it
        } else {
            *out = head;
        }
    }
    xdr_free((xdrproc_t)xdr_fdmi_result, reinterpret_cast<char*>(&result));
    trace("Exiting ", "getOnePort", __LINE__);
    return rc;
}

// Fetches one page of adapter and node WWN pairs. To walk the list, a caller passes the last HBA
// WWN received as the next start. A negative count is refused because the request carries it
// unsigned, where -1 would become the largest possible page.
int ZIRE_FDMI_Impl::getNextNHba(char* startWwn, int count, FdmiHbaList** out) {
    trace("Entering ", "getNextNHba", __LINE__);
    if (startWwn == nullptr || out == nullptr || count < 0) return SWC_ERR_BAD_ARGUMENT;
    *out = nullptr;
    fdmi_request request = pageRequest(FDMI_GET_NEXT_N_HBA, startWwn, count);
    fdmi_result result;
    int rc = askFdmi("getNextNHba", request, result);
    if (rc != 0) return rc;
    fdmi_getnextnhba_result const& got = result.resp.fdmi_resp_res_u.next;
    u_int n = got.fdmi_getnextnhba_result_len;
    auto* head = static_cast<FdmiHbaList*>(tnxlibMemAlloc(23, 1));
    if (head == nullptr) {
        rc = SWC_ERR_NO_MEMORY;
    } else {
        // The head stays an empty list until its entries exist, so it can be released as it is
        // when their allocation fails.
        head->count = 0;
        head->entries = nullptr;
        if (n != 0) {
            auto* entries = static_cast<_fdmi_attr_minimum*>(tnxlibMemAlloc(22, n));
            if (entries == nullptr) {
                rc = SWC_ERR_NO_MEMORY;
                release(head);
            } else {
                // A flat copy is enough because the entries hold no pointers; 200 adapters come to
                // 3200 bytes.
                std::memcpy(entries, got.fdmi_getnextnhba_result_val, n * sizeof(_fdmi_attr_minimum));
                head->entries = entries;
            }
        }
        if (rc == 0) {
            head->count = n;
            *out = head;
        }
    }
    xdr_free((xdrproc_t)xdr_fdmi_result, reinterpret_cast<char*>(&result));
    trace("Exiting ", "getNextNHba", __LINE__);
    return rc;
}

// Pages like getNextNHba but brings each adapter's ports and attributes along, so one reply can
// replace a getOneHba call per adapter.
int ZIRE_FDMI_Impl::getAllNextNHba(char* startWwn, int count, FdmiHbaBlockList** out) {
    trace("Entering ", "getAllNextNHba", __LINE__);
    if (startWwn == nullptr || out == nullptr || count < 0) return SWC_ERR_BAD_ARGUMENT;
    *out = nullptr;
    fdmi_request request = pageRequest(FDMI_GET_ALL_N_HBA, startWwn, count);
    fdmi_result result;
    int rc = askFdmi("getAllNextNHba", request, result);
    if (rc != 0) return rc;
    fdmi_getallnhba_result const& got = result.resp.fdmi_resp_res_u.all;
    u_int n = got.fdmi_getallnhba_result_len;
    auto* head = static_cast<FdmiHbaBlockList*>(tnxlibMemAlloc(32, 1));
    if (head == nullptr) {
        rc = SWC_ERR_NO_MEMORY;
    } else {
        head->count = n;
        head->blocks = nullptr;
        if (n != 0) {
            auto* blocks = static_cast<FdmiHbaBlock*>(tnxlibMemAlloc(1, n * sizeof(FdmiHbaBlock)));
            if (blocks == nullptr) {
                rc = SWC_ERR_NO_MEMORY;
            } else {
                // The fill loop stops at the first failure. Zeroed blocks make the ones it never
                // reached harmless to release along with the head.
                std::memset(blocks, 0, n * sizeof(FdmiHbaBlock));
                head->blocks = blocks;
                for (u_int i = 0; i < n && rc == 0; ++i)
                    rc = fdmiFillAttribute(&blocks[i], &got.fdmi_getallnhba_result_val[i]);
            }
        }
        if (rc != 0) {
            release(head);  // every adapter block filled so far goes with it
        } else {
            *out = head;
        }
    }
    xdr_free((xdrproc_t)xdr_fdmi_result, reinterpret_cast<char*>(&result));
    trace("Exiting ", "getAllNextNHba", __LINE__);
    return rc;
}

// Asks for the whole adapter and keeps only the attribute of type 9. The buffer must hold
// VERSION_TEXT_SIZE bytes. A failed request leaves it untouched, while an adapter without that
// attribute gives an empty text and still returns 0. Should the type occur twice, the later one
// wins.
int ZIRE_FDMI_Impl::getHbaFirmwareVersion(char* hbaWwn, char* out) {
    trace("Entering ", "getHbaFirmwareVersion", __LINE__);
    if (hbaWwn == nullptr || out == nullptr) return SWC_ERR_BAD_ARGUMENT;
    fdmi_request request{};
    request.code = FDMI_GET_ONE_HBA;
    std::memcpy(request.fdmi_request_u.one, hbaWwn, sizeof(pwwn_t));
    fdmi_result result;
    int rc = askFdmi("getHbaFirmwareVersion", request, result);
    if (rc != 0) return rc;
    out[0] = '\0';
    fdmi_ghat_result const& hba = result.resp.fdmi_resp_res_u.one;
    for (u_int i = 0; i < hba.attrs.attrs_len; ++i) {
        _fdmi_attr const& a = hba.attrs.attrs_val[i];
        if (a.type != 9) continue;
        // The value arrives without a terminator, so one byte is kept back for it: a value of
        // exactly VERSION_TEXT_SIZE bytes loses its last character.
        size_t n = std::min<size_t>(a.value.value_len, VERSION_TEXT_SIZE - 1);
        if (n != 0) std::memcpy(out, a.value.value_val, n);
        out[n] = '\0';
    }
    xdr_free((xdrproc_t)xdr_fdmi_result, reinterpret_cast<char*>(&result));
    trace("Exiting ", "getHbaFirmwareVersion", __LINE__);
    return 0;
}

// Shared end of the firmware operations. Only the status is taken from the reply, so the decoded
// result is freed here on success and on a refusal alike, and callers have nothing to release.
int ZIRE_FDMI_Impl::sendHba(hba_mgmt_req_t& request) {
    Fabric_Connection_Impl_RPC const* c = rpc("hba_mgmt");
    if (c == nullptr) return SWC_ERR_NO_CONNECTION;
    hba_mgmt_result result;
    std::memset(&result, 0, sizeof result);
    if (c->hba_mgmt_1(&request, &result) != RPC_SUCCESS) return SWC_ERR_RPC_FAILED;
    int status = result.status;
    c->xdr_free((xdrproc_t)xdr_hba_mgmt_result, &result);
    return status;
}

namespace {

// Copies the WWN into the request but keeps only the pointer to the text, so the text must stay
// alive until sendHba returns. The data part starts empty, and hbaSendFirmware fills it in
// afterwards.
hba_mgmt_req_t hbaRequest(int code, char const (*wwn)[8], unsigned int flags, int block, char* text) {
    hba_mgmt_req_t request{};
    request.code = static_cast<hba_mgmt_code>(code);
    hba_resource_t& r = request.hba_mgmt_req_t_u.resource;
    r.v1 = 0;
    std::memcpy(r.wwn, *wwn, sizeof(pwwn_t));
    r.word = flags;
    r.v2 = block;
    r.data.data_len = 0;
    r.data.data_val = nullptr;
    r.text = text;
    return request;
}

// An array rather than a literal, because the request's text field is a char* and a string literal
// does not convert to that.
char g_empty[1] = {'\0'};

}  // namespace

int ZIRE_FDMI_Impl::hbaSendFirmwareDesc(char (*hbaWwn)[8], char* description) {
    trace("Entering ", "hbaSendFirmwareDesc", __LINE__);
    if (hbaWwn == nullptr || description == nullptr) return SWC_ERR_BAD_ARGUMENT;
    hba_mgmt_req_t request = hbaRequest(HBA_TRANSFER, hbaWwn, FLAG_DESCRIPTION, 0, description);
    int rc = sendHba(request);
    trace("Exiting ", "hbaSendFirmwareDesc", __LINE__);
    return rc;
}

// Sends the image in order, numbering the blocks from 0 and waiting for each reply; the first
// non-zero result ends the transfer. An image of two and a half blocks goes out as numbers 0 and 1
// with BLOCK_SIZE bytes each, then number 2 with the remaining half and FLAG_LAST_SHORT_BLOCK.
int ZIRE_FDMI_Impl::hbaSendFirmware(char (*hbaWwn)[8], char* image, int size) {
    trace("Entering ", "hbaSendFirmware", __LINE__);
    if (hbaWwn == nullptr || image == nullptr || size < 1) return SWC_ERR_BAD_ARGUMENT;
    int rc = 0;
    std::vector<char> block;
    for (int offset = 0, number = 0; offset < size && rc == 0; offset += BLOCK_SIZE, ++number) {
        int remaining = size - offset;
        bool last = remaining < BLOCK_SIZE;
        int length = last ? remaining : BLOCK_SIZE;
        try {
            // The request points into this vector, so it must not be changed until sendHba has
            // returned. Later blocks are no longer than the first and reuse its storage.
            block.assign(image + offset, image + offset + length);
        } catch (std::bad_alloc const&) {
            rc = SWC_ERR_NO_MEMORY;
            break;
        }
        hba_mgmt_req_t request =
            hbaRequest(HBA_TRANSFER, hbaWwn, last ? FLAG_LAST_SHORT_BLOCK : 0, number, g_empty);
        request.hba_mgmt_req_t_u.resource.data.data_len = static_cast<u_int>(length);
        request.hba_mgmt_req_t_u.resource.data.data_val = block.data();
        rc = sendHba(request);
    }
    trace("Exiting ", "hbaSendFirmware", __LINE__);
    return rc;
}

int ZIRE_FDMI_Impl::hbaVerifyFirmware(char (*hbaWwn)[8], char* text) {
    trace("Entering ", "hbaVerifyFirmware", __LINE__);
    if (hbaWwn == nullptr || text == nullptr) return SWC_ERR_BAD_ARGUMENT;
    hba_mgmt_req_t request = hbaRequest(HBA_VERIFY, hbaWwn, 0, 0, text);
    int rc = sendHba(request);
    trace("Exiting ", "hbaVerifyFirmware", __LINE__);
    return rc;
}

// Only FLAG_LOAD_OPTION is passed on to the switch; any other bit in flags is dropped without an
// error.
int ZIRE_FDMI_Impl::hbaLoadFirmware(char (*hbaWwn)[8], char* description, unsigned int flags) {
    trace("Entering ", "hbaLoadFirmware", __LINE__);
    if (hbaWwn == nullptr || description == nullptr) return SWC_ERR_BAD_ARGUMENT;
    hba_mgmt_req_t request =
        hbaRequest(HBA_LOAD, hbaWwn, (flags & FLAG_LOAD_OPTION) ? FLAG_LOAD_OPTION : 0, 0, description);
    int rc = sendHba(request);
    trace("Exiting ", "hbaLoadFirmware", __LINE__);
    return rc;
}

// The steps must keep this order, and each runs only if the one before returned 0, so the load is
// not requested after a block was refused. A null description is not checked here but still ends
// the call before anything is sent, because hbaSendFirmwareDesc rejects it.
int ZIRE_FDMI_Impl::hbaDownload(char (*hbaWwn)[8], char* image, int size, char* description, unsigned int flags) {
    trace("Entering ", "hbaDownload", __LINE__);
    if (hbaWwn == nullptr || image == nullptr || size < 1) return SWC_ERR_BAD_ARGUMENT;
    int rc = hbaSendFirmwareDesc(hbaWwn, description);
    if (rc == 0) rc = hbaSendFirmware(hbaWwn, image, size);
    if (rc == 0) rc = hbaLoadFirmware(hbaWwn, description, flags);
    trace("Exiting ", "hbaDownload", __LINE__);
    return rc;
}

// Maps a result of the firmware operations to an API code. Whatever is not listed becomes -1000,
// including this class's own failures such as -10023 for a missing connection.
int ZIRE_FDMI_Impl::transHBAErrCode(long code) {
    switch (code) {
    case 0: return 0;
    case -10350: return -224;
    case -71001: return -13;
    default: return -1000;
    }
}
