// The common run of a discovery read: one management-server request through
// the switch-call library, its answer copied into raw typed blocks that the
// caller owns (each counted array in a block of its own, a count of 0 as a
// null pointer), and the decoded answer released. Used by the access classes
// of both message generations.
#ifndef DISCOVERY_DISCOVERYQUERY_H
#define DISCOVERY_DISCOVERYQUERY_H

#include <climits>
#include <cstring>
#include <vector>

#include "foundation/ApiTrace.h"
#include "foundation/LogManager.h"
#include "switchcalls/ConxUtil.h"
#include "switchcalls/TypedBlocks.h"

namespace discovery_detail {

// The raw blocks made for one answer, released together when a copy fails.
class BlockSet {
public:
    BlockSet() = default;
    BlockSet(BlockSet const&) = delete;
    BlockSet& operator=(BlockSet const&) = delete;

    // A raw block of that many bytes; null (and the set marked failed) when
    // none can be had.
    void* raw(size_t bytes) {
        if (bytes == 0 || bytes > UINT_MAX) {
            failed_ = failed_ || bytes != 0;
            return nullptr;
        }
        void* p = tnxlibMemAlloc(1, static_cast<unsigned>(bytes));
        if (p == nullptr) {
            failed_ = true;
            return nullptr;
        }
        made_.push_back(p);
        return p;
    }
    // A copy of the record.
    template <class T>
    T* record(T const& source) {
        T* p = static_cast<T*>(raw(sizeof(T)));
        if (p != nullptr) std::memcpy(static_cast<void*>(p), &source, sizeof(T));
        return p;
    }
    // Points *field at a copy of the count elements; null for count 0.
    template <class T>
    void array(T*& field, T const* source, u_int count) {
        field = nullptr;
        if (count == 0 || source == nullptr) return;
        T* p = static_cast<T*>(raw(static_cast<size_t>(count) * sizeof(T)));
        if (p != nullptr) std::memcpy(static_cast<void*>(p), source, static_cast<size_t>(count) * sizeof(T));
        field = p;
    }
    bool failed() const { return failed_; }
    void releaseAll() {
        for (auto it = made_.rbegin(); it != made_.rend(); ++it) freeMemoryObject(*it);
        made_.clear();
    }

private:
    std::vector<void*> made_;
    bool failed_ = false;
};

inline void trace(char const* prefix, char const* method, char const* source, int line) {
    zelt::apiTrace(Vstl_Discovery, prefix, method, source, line);
}

// Runs one read. fill(request) sets the request body; copy(answer, blocks)
// copies the decoded answer arm and gives the top block (null on failure).
// clearFirst: the place for the answer is made null before the request is
// sent, so that it is null after any failure; otherwise a failed request
// leaves it as it was. A null handle, key or place gives -10021 untouched.
template <class Rec, class Fill, class Copy>
int runQuery(char const* method, char const* source, void* handle, bool keyGiven, Rec** out, bool clearFirst,
             int code, Fill fill, Copy copy) {
    trace("Entering", method, source, __LINE__);
    ms_req_arg request;
    ms_result result;
    std::memset(&request, 0, sizeof request);
    std::memset(&result, 0, sizeof result);
    if (handle == nullptr || !keyGiven || out == nullptr) return SWC_ERR_BAD_ARGUMENT;
    if (clearFirst) *out = nullptr;
    request.code = static_cast<ms_cmd_code>(code);
    fill(request);
    int rc = SwitchCallUtil::invokeMgmtServer(static_cast<_CONX_DESCRIPTOR*>(handle), &request, &result);
    if (rc != 0) return rc;
    if (static_cast<int>(result.resp.code) != code) {
        // An answer for another command cannot be read as this one's.
        rc = SWC_ERR_NO_MEMORY;
        *out = nullptr;
    } else {
        BlockSet blocks;
        Rec* copied = copy(result.resp.ms_resp_res_u, blocks);
        if (copied == nullptr || blocks.failed()) {
            blocks.releaseAll();
            *out = nullptr;
            rc = SWC_ERR_NO_MEMORY;
        } else {
            *out = copied;
        }
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(&result));
    trace("Exiting", method, source, __LINE__);
    return rc;
}

// The four lists both enclosure forms begin with: the switches, the fans,
// the temperature sensors and the power supplies.
template <class Enclosure>
void copyEnclosureLists(BlockSet& b, Enclosure* c, Enclosure const& e) {
    b.array(c->switches.switches_val, e.switches.switches_val, e.switches.switches_len);
    b.array(c->fans.fans_val, e.fans.fans_val, e.fans.fans_len);
    b.array(c->temps.temps_val, e.temps.temps_val, e.temps.temps_len);
    b.array(c->psupplies.psupplies_val, e.psupplies.psupplies_val, e.psupplies.psupplies_len);
}

// The default request body: the switch WWN, an empty key and no list.
inline void defaultBody(ms_req_arg& request, char const* wwn) {
    std::memcpy(request.ms_req_arg_u.def.target, wwn, 8);
    request.ms_req_arg_u.def.key = const_cast<char*>("");
}

}  // namespace discovery_detail

#endif
