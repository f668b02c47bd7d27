// One management-server request of a switch call: the zeroed request and
// result records, the exchange through MSSvrRequest, and the release of the
// decoded answer exactly once (when the object goes). Shared by the switch
// calls of the information, threshold, platform, transfer and enclosure
// families, together with the copying of answer lists into typed blocks and
// of caller texts into fixed fields.
#ifndef SWITCHCALLS_MSCALL_H
#define SWITCHCALLS_MSCALL_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "remapi.h"
#include "rpc/ReplyElementVisitor.h"
#include "switchcalls/ConxUtil.h"

class MsCall {
public:
    explicit MsCall(int code);
    ~MsCall() { release(); }
    MsCall(MsCall const&) = delete;
    MsCall& operator=(MsCall const&) = delete;

    // Sends the request: 0 and the answer held until release, or the code of
    // MSSvrRequest (nothing held).
    // 'visitor' (null: none) is told of each element of its kind as the
    // answer is decoded (rpc/ReplyElementVisitor.h).
    int send(_CONX_DESCRIPTOR* handle, ReplyElementVisitor* visitor = nullptr);
    // send, and the answer must carry the arm of this request's command: an
    // answer to another command cannot be read as this one's (-10024, the
    // answer released).
    int read(_CONX_DESCRIPTOR* handle, ReplyElementVisitor* visitor = nullptr);
    // The same on a connection the caller holds: the RPC failure gives
    // -10200 ("MSSvrRequest call failed"); the switch's status is left in
    // the answer for the caller to judge (the answer is held).
    int sendOn(Fabric_Connection_Impl_RPC* connection);
    void release();

    ms_req_arg req;
    ms_result res;
    decltype(ms_req_arg::ms_req_arg_u)& arm() { return req.ms_req_arg_u; }
    decltype(ms_resp_res::ms_resp_res_u)& answer() { return res.resp.ms_resp_res_u; }

private:
    bool held_ = false;
};

// Frees a typed block (null is ignored).
void freeBlock(void* block);

// A kind-1 typed block holding a copy of 'bytes' bytes; null without memory
// (or for size 0).
void* copyToBlock(void const* from, size_t bytes);

// A kind-1 block copy of 'count' elements of 'elemSize' bytes at 'from' in
// *to; a count of 0 (or no elements) stores null. False without memory (*to
// is then null).
bool copyListToBlock(uint32_t count, void const* from, size_t elemSize, void** to);

// Copies a caller's text into a fixed field of 'size' bytes: the text up to
// its NUL, never more than the field holds, the rest of the field zero. A
// null text leaves the field zero.
void copyTextField(char* field, size_t size, char const* text);

// The same for list members as rpcgen generates them ({len, val}): the list
// of 'to' becomes a block copy of the list of 'from' (the answer's).
template <class T>
bool copyList(u_int count, T const* from, u_int& toCount, T*& to) {
    void* p = nullptr;
    bool ok = copyListToBlock(count, from, sizeof(T), &p);
    to = static_cast<T*>(p);
    toCount = to != nullptr ? count : 0;
    return ok;
}

// Frees a block a copied list points to (null is ignored) and empties the list.
template <class T>
void freeList(u_int& count, T*& elements) {
    freeBlock(elements);
    elements = nullptr;
    count = 0;
}

#endif
