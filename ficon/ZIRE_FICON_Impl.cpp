/*
 * Reads FICON lists, swapped ports and the FICON mode from a switch through remote procedure
 * calls, and sets that mode. For a list, a request is built, then listRead makes the call, hands a
 * successful reply to copyList and releases the decoded reply. copyList rebuilds the lists in
 * typed-allocator blocks laid out so that releasing the head reaches all of them. Mode reads and
 * writes share one helper, while the swapped-port read does its own copy because its answer is a
 * single flat array. The connection pointer is the only object state, and it is borrowed.
 */
#include "ficon/ZIRE_FICON_Impl.h"

#include <climits>
#include <cstddef>
#include <cstring>
#include <type_traits>

#include "foundation/ApiTrace.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/TypedBlocks.h"

namespace {

char const kLogger[] = "ZIRE_FICON.log";
char const kSource[] = "ficon/ZIRE_FICON_Impl";

// The file's log category and source name are filled in here, so callers pass just the prefix,
// method and line.
void trace(char const* prefix, char const* method, int line) { zelt::apiTrace(kLogger, prefix, method, kSource, line); }

// The typed allocator frees a list head's array through the head's second
// word and an array's entry block through its first element's pointer: the
// copies below are laid out as it reads them.
static_assert(sizeof(rnid_list_t) == sizeof(TnxListHead) &&
                  offsetof(rnid_list_t, rnid_list_t_val) == offsetof(TnxListHead, elements),
              "list head layout");
static_assert(sizeof(lirr_list_t) == sizeof(TnxListHead) && sizeof(rlir_list_t) == sizeof(TnxListHead) &&
                  sizeof(switch_rnid_list_t) == sizeof(TnxListHead),
              "list head layout");
static_assert(sizeof(rnid_switch_list_t) == sizeof(TnxRecord4) &&
                  offsetof(rnid_switch_list_t, entries.entries_val) == offsetof(TnxRecord4, p4),
              "switch list layout");
static_assert(sizeof(lirr_switch_list_t) == sizeof(TnxRecord4) && sizeof(rlir_switch_list_t) == sizeof(TnxRecord4) &&
                  sizeof(api_switch_rnid_t) == sizeof(TnxRecord4),
              "switch list layout");

// The list heads name their fields differently; these overloads hide that, so that copyList can be
// one template for the four list types.
void setHead(rnid_list_t& h, u_int n, rnid_switch_list_t* v) { h.rnid_list_t_len = n; h.rnid_list_t_val = v; }
void setHead(lirr_list_t& h, u_int n, lirr_switch_list_t* v) { h.lirr_list_t_len = n; h.lirr_list_t_val = v; }
void setHead(rlir_list_t& h, u_int n, rlir_switch_list_t* v) { h.rlir_list_t_len = n; h.rlir_list_t_val = v; }
void setHead(switch_rnid_list_t& h, u_int n, api_switch_rnid_t* v) {
    h.switch_rnid_list_t_len = n;
    h.switch_rnid_list_t_val = v;
}

// Copies a reply's switch lists into typed blocks: the head, the array of
// switch lists and one block holding every entry. On failure everything
// allocated here is released again and nothing is handed out.
template <class Head, class SwitchList>
int copyList(int headKind, int arrayKind, u_int count, SwitchList const* source, Head** out) {
    using Entry = typename std::remove_pointer<decltype(source->entries.entries_val)>::type;
    auto* head = static_cast<Head*>(tnxlibMemAlloc(headKind, 1));
    if (head == nullptr) return SWC_ERR_NO_MEMORY;
    // The head starts with its count but a null array, so the failure paths below can release it
    // on its own.
    setHead(*head, count, nullptr);
    // An empty answer is a success: the caller gets a head with count 0 and a null array, and
    // still has to release it.
    if (count == 0) {
        *out = head;
        return 0;
    }
    auto* lists = static_cast<SwitchList*>(tnxlibMemAlloc(arrayKind, count));
    if (lists == nullptr) {
        freeMemoryObject(head);
        return SWC_ERR_NO_MEMORY;
    }
    // Zeroing makes the entry pointers null. The failure path relies on this when it releases the
    // array, and a later switch without entries keeps its null pointer.
    std::memset(static_cast<void*>(lists), 0, sizeof(SwitchList) * count);
    // Summed as size_t, so the total can be checked before it is narrowed. Switches with 2, 0 and
    // 3 entries need one block of 5 * sizeof(Entry) bytes.
    size_t total = 0;
    for (u_int i = 0; i < count; ++i) total += static_cast<size_t>(source[i].entries.entries_len) * sizeof(Entry);
    char* block = nullptr;
    if (total != 0) {
        // The allocator takes an unsigned size. A total above UINT_MAX is reported as no memory,
        // because narrowing it would give a block too small for the copies below.
        block = total <= UINT_MAX ? static_cast<char*>(tnxlibMemAlloc(1, static_cast<unsigned>(total))) : nullptr;
        if (block == nullptr) {
            freeMemoryObject(lists);  // its pointers are all null
            freeMemoryObject(head);   // no array attached yet
            return SWC_ERR_NO_MEMORY;
        }
    }
    // Advances through the shared block, so the entries of successive switches lie back to back in
    // reply order.
    char* place = block;
    for (u_int i = 0; i < count; ++i) {
        u_int n = source[i].entries.entries_len;
        std::memcpy(lists[i].wwn, source[i].wwn, 8);
        lists[i].entries.entries_len = n;
        if (n > 0) {
            size_t bytes = static_cast<size_t>(n) * sizeof(Entry);
            std::memcpy(place, source[i].entries.entries_val, bytes);
            lists[i].entries.entries_val = reinterpret_cast<Entry*>(place);
            place += bytes;
        }
    }
    // The release finds the entry block through the first element, so that element must point to
    // it even if its own count is 0. With counts 0, 2 and 3, lists[0] and lists[1] both hold the
    // block's start, and lists[0] still says 0 entries.
    if (block != nullptr) lists[0].entries.entries_val = reinterpret_cast<Entry*>(block);
    // The array is attached last, once nothing can fail any more. From here on, releasing the head
    // also releases the array and the entry block.
    setHead(*head, count, lists);
    *out = head;
    return 0;
}

// Gives null both for a missing connection and for one that is not an RPC connection; callers
// report the two alike as SWC_ERR_NO_CONNECTION.
Fabric_Connection_Impl_RPC* rpcOf(Fabric_Connection_Ifc* c) {
    return c == nullptr ? nullptr : dynamic_cast<Fabric_Connection_Impl_RPC*>(c);
}

// A non-null wwn must point to 8 raw bytes, not to text. For a null one the request carries eight
// zero bytes.
ficon_req_t request(int scope, char const* wwn, int port) {
    ficon_req_t r;
    std::memset(&r, 0, sizeof r);
    r.scope = static_cast<ficon_cmd_scope>(scope);
    if (wwn != nullptr) std::memcpy(r.wwn, wwn, 8);
    r.value = port;
    return r;
}

// One list read: the call, the copy of a successful answer, the release of
// the decoded answer.
template <class Result, class Head, class Call, class Copy>
int listRead(char const* name, Fabric_Connection_Ifc* connection, Head** out, Call call, Copy copy,
             xdrproc_t xdrResult) {
    trace("Entering ", name, __LINE__);
    Fabric_Connection_Impl_RPC* rpc = rpcOf(connection);
    int result = SWC_ERR_NO_CONNECTION;
    if (rpc != nullptr && out != nullptr) {
        Result reply;
        // The XDR decoder allocates storage where it finds a null pointer, so the reply must start
        // zeroed; stray pointer values would be written through.
        std::memset(&reply, 0, sizeof reply);
        if (call(rpc, &reply) != RPC_SUCCESS) {
            result = SWC_ERR_RPC_FAILED;
        } else {
            result = reply.status;
            // The copy has to come before xdr_free, which releases the arrays that the reply
            // points to. A non-zero switch status skips the copy and leaves *out untouched.
            if (result == 0) result = copy(reply, out);
            rpc->xdr_free(xdrResult, &reply);
        }
    } else if (rpc != nullptr) {
        // Reached with a usable connection but a null out. Without a usable connection the result
        // is SWC_ERR_NO_CONNECTION, whatever out is.
        result = SWC_ERR_BAD_ARGUMENT;
    }
    trace("Exiting ", name, __LINE__);
    return result;
}

}  // namespace

ZIRE_FICON_Impl::ZIRE_FICON_Impl(Fabric_Connection_Ifc* connection) : ZIRE_FICON_Ifc(connection) {
    trace("Entering ", "ZIRE_FICON_Impl", __LINE__);
}

ZIRE_FICON_Impl::~ZIRE_FICON_Impl() = default;

int ZIRE_FICON_Impl::getRnid(ficon_cmd_scope scope, int port, char* wwn, rnid_list_t** out) {
    // The lambda below captures this request by reference, which works because listRead calls it
    // before returning.
    ficon_req_t req = request(scope, wwn, port);
    return listRead<rnid_result_t>(
        "getRnid", m_connection, out, [&](Fabric_Connection_Impl_RPC* c, rnid_result_t* r) { return c->ficon_rnid_info_1(&req, r); },
        [](rnid_result_t& r, rnid_list_t** o) { return copyList(25, 24, r.list.rnid_list_t_len, r.list.rnid_list_t_val, o); },
        reinterpret_cast<xdrproc_t>(xdr_rnid_result_t));
}

int ZIRE_FICON_Impl::getLirr(ficon_cmd_scope, int port, char* wwn, lirr_list_t** out) {
    // The scope argument is unnamed and has no effect on the request.
    ficon_req_t req = request(0, wwn, port);
    return listRead<lirr_result_t>(
        "getLirr", m_connection, out, [&](Fabric_Connection_Impl_RPC* c, lirr_result_t* r) { return c->ficon_lirr_info_1(&req, r); },
        [](lirr_result_t& r, lirr_list_t** o) { return copyList(29, 28, r.list.lirr_list_t_len, r.list.lirr_list_t_val, o); },
        reinterpret_cast<xdrproc_t>(xdr_lirr_result_t));
}

int ZIRE_FICON_Impl::getRlir(ficon_cmd_scope scope, int port, char* wwn, rlir_list_t** out) {
    ficon_req_t req = request(scope, wwn, port);
    return listRead<rlir_result_t>(
        "getRlir", m_connection, out, [&](Fabric_Connection_Impl_RPC* c, rlir_result_t* r) { return c->ficon_rlir_info_1(&req, r); },
        [](rlir_result_t& r, rlir_list_t** o) { return copyList(27, 26, r.list.rlir_list_t_len, r.list.rlir_list_t_val, o); },
        reinterpret_cast<xdrproc_t>(xdr_rlir_result_t));
}

int ZIRE_FICON_Impl::getSwitchRnid(ficon_cmd_scope scope, int port, char* wwn, switch_rnid_list_t** out) {
    ficon_req_t req = request(scope, wwn, port);
    return listRead<switch_rnid_result_t>(
        "getSwitchRnid", m_connection, out,
        [&](Fabric_Connection_Impl_RPC* c, switch_rnid_result_t* r) { return c->ficon_switch_rnid_info_1(&req, r); },
        [](switch_rnid_result_t& r, switch_rnid_list_t** o) {
            // Here the array kind is one above the head kind, while the other three lists have it
            // one below. Swapping the two arguments would still compile, as both are plain ints.
            return copyList(34, 35, r.switches.switches_len, r.switches.switches_val, o);
        },
        reinterpret_cast<xdrproc_t>(xdr_switch_rnid_result_t));
}

namespace {

// One call of the FICON mode procedure (173): the switch's status, and its
// answer's mode word and capability on success.
int feature(Fabric_Connection_Impl_RPC* rpc, ficon_cmd cmd, char const* wwn, unsigned int mode, unsigned int* word,
            unsigned int* capable) {
    // Zeroed first, so a null wwn is sent as zero bytes. For a read, getMode passes 0 as the
    // value.
    ficon_feature_req_t req;
    std::memset(&req, 0, sizeof req);
    req.cmd = cmd;
    if (wwn != nullptr) std::memcpy(req.wwn, wwn, 8);
    req.value = mode;
    ficon_feature_result_t reply;
    std::memset(&reply, 0, sizeof reply);
    if (rpc->ficon_feature_info_1(&req, &reply) != RPC_SUCCESS) return SWC_ERR_RPC_FAILED;
    // Saved before the reply is released. On a non-zero status, word and capable keep what the
    // caller put there.
    int result = reply.status;
    if (result == 0) {
        *word = reply.v1;
        *capable = reply.v2;
    }
    rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_ficon_feature_result_t), &reply);
    return result;
}

}  // namespace

int ZIRE_FICON_Impl::getMode(char* wwn, int* mode, int* capable) {
    trace("Entering ", "getMode", __LINE__);
    Fabric_Connection_Impl_RPC* rpc = rpcOf(m_connection);
    if (rpc == nullptr) return SWC_ERR_NO_CONNECTION;
    // Stays in force when either output pointer is null: the switch is then not called, and the
    // test for 0 below keeps the null pointer from being written.
    int result = SWC_ERR_BAD_ARGUMENT;
    unsigned int word = 0, able = 0;
    if (mode != nullptr && capable != nullptr) result = feature(rpc, FICON_CMD_GET, wwn, 0, &word, &able);
    if (result == 0) {
        *mode = static_cast<int>(word);
        *capable = static_cast<int>(able);
    }
    trace("Exiting ", "getMode", __LINE__);
    return result;
}

int ZIRE_FICON_Impl::setMode(char* wwn, int mode) {
    trace("Entering ", "setMode", __LINE__);
    Fabric_Connection_Impl_RPC* rpc = rpcOf(m_connection);
    if (rpc == nullptr) return SWC_ERR_NO_CONNECTION;
    unsigned int word = 0, able = 0;
    // A set goes through the same procedure as a read; the mode word and capability that come back
    // are dropped, and only the status is returned.
    int result = feature(rpc, FICON_CMD_SET, wwn, static_cast<unsigned int>(mode), &word, &able);
    trace("Exiting ", "setMode", __LINE__);
    return result;
}

int ZIRE_FICON_Impl::getSwappedPort(char* wwn, swapped_port_t** out, int* count) {
    trace("Entering ", "getSwappedPort", __LINE__);
    Fabric_Connection_Impl_RPC* rpc = rpcOf(m_connection);
    int result = SWC_ERR_NO_CONNECTION;
    // The connection is judged first, as in listRead, so a null output pointer is reported only
    // when there is a usable connection.
    if (rpc != nullptr && (out == nullptr || count == nullptr)) {
        result = SWC_ERR_BAD_ARGUMENT;
    } else if (rpc != nullptr) {
        ficon_req_t req = request(FICON_SCOPE_FABRIC, wwn, 0);
        swapped_port_result_t reply;
        std::memset(&reply, 0, sizeof reply);
        if (rpc->ficon_port_swap_info_1(&req, &reply) != RPC_SUCCESS) {
            result = SWC_ERR_RPC_FAILED;
        } else {
            result = reply.status;
            if (result == 0) {
                u_int n = reply.ports.ports_len;
                *count = n > static_cast<u_int>(INT_MAX) ? INT_MAX : static_cast<int>(n);
                // With no records, *count is 0 and *out is not written, so a caller must test the
                // count before using the pointer.
                if (n > 0) {
                    size_t bytes = static_cast<size_t>(n) * sizeof(swapped_port_t);
                    // As in copyList, a size that does not fit the allocator's unsigned argument
                    // counts as no memory. *count then goes back to 0, so it never announces
                    // records that were not handed out.
                    void* block = bytes <= UINT_MAX ? tnxlibMemAlloc(1, static_cast<unsigned>(bytes)) : nullptr;
                    if (block == nullptr) {
                        *count = 0;
                        result = SWC_ERR_NO_MEMORY;
                    } else {
                        std::memcpy(block, reply.ports.ports_val, bytes);
                        *out = static_cast<swapped_port_t*>(block);
                    }
                }
            }
            // Runs after any completed call, whether the status was bad, the allocation failed or
            // the copy succeeded; the caller's block is separate from the reply.
            rpc->xdr_free(reinterpret_cast<xdrproc_t>(xdr_swapped_port_result_t), &reply);
        }
    }
    trace("Exiting ", "getSwappedPort", __LINE__);
    return result;
}
