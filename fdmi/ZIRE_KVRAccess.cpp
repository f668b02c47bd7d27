/*
 * Carries one request over a list of monitor records to the switch and brings the answers back.
 * ProcessRequest picks one of four methods by the type that SetRequestType stored, so the type
 * must be set first; the bound list must hold the records to work on, or be empty for a read by
 * kind. The wire arrays are built in list order, so that answer i belongs to record i. Handles
 * stored by a create are what later reads, deletes and resets send.
 */
#include "fdmi/ZIRE_KVRAccess.h"

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "fdmi/ZIRE_KVRAccessFactory.h"
#include "rpc/Fabric_Connection_Impl_RPC.h"

namespace {

const long CODE_NOT_SUPPORTED = 2;
const long CODE_BAD_REQUEST = 3;
const long CODE_CONNECTION = 4;
const long CODE_NO_MEMORY = 5;
const long CODE_FAILED = 6;
const int32_t STATUS_BAD_KIND = 2;
const int32_t STATUS_FAILED = 6;

// Releases a decoded reply when the request is over, whichever way it ends.
template <class R>
class Reply {
public:
    // XDR decoding allocates an array where it finds a null pointer, so the value must start
    // zeroed. This also lets the destructor run on a reply that was never decoded: it finds null
    // pointers and frees nothing.
    Reply(xdrproc_t proc) : proc_(proc) { std::memset(&value, 0, sizeof value); }
    // Needs the same procedure that decoded the value; it frees the arrays hanging off the reply,
    // not the reply itself, which is a member.
    ~Reply() { xdr_free(proc_, reinterpret_cast<char*>(&value)); }
    Reply(Reply const&) = delete;
    Reply& operator=(Reply const&) = delete;
    R value;

private:
    xdrproc_t proc_;
};

void copyHandle(kvr_handle_t& to, unsigned char const (&from)[64]) { std::memcpy(to, from, sizeof to); }

}  // namespace

// The list is held by reference, so it must outlive this object. The connection is a pointer
// because SetConnection can replace it.
ZIRE_KVRAccess_Ifc::ZIRE_KVRAccess_Ifc(Fabric_Connection_Ifc& connection, std::list<ZIRE_KVRObject*>& objects)
    : m_connection(&connection), m_objects(objects), m_requestType(KVR_REQ_NONE), m_startTime(0), m_completeTime(0) {}

ZIRE_KVRAccess_Ifc::~ZIRE_KVRAccess_Ifc() = default;

void ZIRE_KVRAccess_Ifc::SetRequestType(ZIRE_KVRAccessRequestType type) {
    if (type < KVR_REQ_CREATE || type > KVR_REQ_RESET) throw ZIRE_KVRException("kvr invalid request type", CODE_BAD_REQUEST);
    m_requestType = type;
}

void ZIRE_KVRAccess_Ifc::SetObjList(std::list<ZIRE_KVRObject*>& objects) {
    // Assigning a list from its own iterators is undefined, hence the early return. The records
    // that drop out of the bound list are not deleted here.
    if (&objects == &m_objects) return;
    m_objects.assign(objects.begin(), objects.end());
}

void ZIRE_KVRAccess_Ifc::SetConnection(Fabric_Connection_Ifc& connection) {
    int version = 0;
    try {
        version = ZIRE_KVRAccessFactory::GetKVRAccessVersion(connection);
    } catch (ZIRE_KVRException const&) {
        // A firmware that cannot be read is treated like one that is not served, so the caller
        // gets code 4 in both cases and not the factory's 6.
        version = 0;
    }
    if (version != 1) throw ZIRE_KVRException("set connection fail", CODE_CONNECTION);
    m_connection = &connection;
}

// Gives null when the connection is of another class; the request methods test for that and report
// it like a failed call.
Fabric_Connection_Impl_RPC const* ZIRE_KVRAccess_1_0_Impl::rpc() const {
    return dynamic_cast<Fabric_Connection_Impl_RPC const*>(m_connection);
}

void ZIRE_KVRAccess_1_0_Impl::ProcessRequest() {
    // Cleared before the dispatch, so the times of an earlier read do not survive a request that
    // sets none or throws.
    m_startTime = 0;
    m_completeTime = 0;
    switch (m_requestType) {
    case KVR_REQ_CREATE: CreateObjects(); break;
    case KVR_REQ_GET_BY_HANDLE: GetObjectsByHandles(); break;
    case KVR_REQ_GET_DYNAMIC_EE:
    case KVR_REQ_GET_STATIC_EE:
    case KVR_REQ_GET_PORT_FILTER: GetObjectsByType(); break;
    case KVR_REQ_DELETE:
    case KVR_REQ_RESET: DeleteOrResetObjectsByHandles(); break;
    default: throw ZIRE_KVRException("request is not supported", CODE_NOT_SUPPORTED);
    }
}

void ZIRE_KVRAccess_1_0_Impl::CreateObjects() {
    size_t n = m_objects.size();
    if (n == 0) throw ZIRE_KVRException("create kvr objects failed", CODE_BAD_REQUEST);
    std::vector<kvr_new_entry_t> entries;
    try {
        entries.resize(n);
    } catch (std::bad_alloc const&) {
        throw ZIRE_KVRException("create kvr objects failed", CODE_NO_MEMORY);
    }
    // Fields that a kind does not fill go out as zero.
    std::memset(entries.data(), 0, n * sizeof(kvr_new_entry_t));
    size_t i = 0;
    for (ZIRE_KVRObject* o : m_objects) {
        kvr_new_entry_t& e = entries[i++];
        // Zero marks the record as good so far; only such a record takes the switch's result
        // further down.
        o->status = 0;
        e.value = o->createOption;
        switch (o->kind) {
        case ZIRE_KVRObject::KIND_STATIC_EE: {
            auto* s = static_cast<ZIRE_KVRStaticEEMonitor*>(o);
            e.type = KVR_OBJ_EE_STATIC;
            e.src = s->sourcePortId;
            e.dst = s->destPortId;
            break;
        }
        case ZIRE_KVRObject::KIND_DYNAMIC_EE: {
            auto* d = static_cast<ZIRE_KVRDynamicEEMonitor*>(o);
            e.type = KVR_OBJ_EE_DYNAMIC;
            std::memcpy(e.src_wwn, d->initiatorWWN, sizeof e.src_wwn);
            std::memcpy(e.dst_wwn, d->targetWWN, sizeof e.dst_wwn);
            break;
        }
        case ZIRE_KVRObject::KIND_PORT_FILTER: {
            auto* f = static_cast<ZIRE_KVRPortFFMonitor*>(o);
            e.type = KVR_OBJ_FILTER;
            e.v1 = f->filterWord;
            e.v2 = static_cast<int>(f->filterPort);
            e.flt_type = static_cast<kvr_flttype_t>(f->filterType);
            // The entry points into the record's own string, without a copy, so the text must not
            // change before the call returns. The length leaves out the closing NUL; an empty text
            // goes out as length 0 with a null pointer.
            e.filter.filter_len = static_cast<u_int>(f->filterText.size());
            e.filter.filter_val = f->filterText.empty() ? nullptr : &f->filterText[0];
            break;
        }
        default:
            e.type = KVR_OBJ_GENERIC;  // sent all the same; the record answers for itself
            o->status = STATUS_BAD_KIND;
            break;
        }
    }
    kvr_kvrc_req_t request;
    request.kvr_kvrc_req_t_len = static_cast<u_int>(n);
    request.kvr_kvrc_req_t_val = entries.data();
    Reply<kvr_kvrc_res_t> reply((xdrproc_t)xdr_kvr_kvrc_res_t);
    Fabric_Connection_Impl_RPC const* c = rpc();
    // The lengths are read only after a successful call, and both must equal n, since the loop
    // below indexes both arrays up to n - 1.
    bool ok = c != nullptr && c->kvr_kvrc_1(&request, &reply.value) == RPC_SUCCESS &&
              reply.value.rcs.rcs_len == n && reply.value.handles.handles_len == n;
    i = 0;
    for (ZIRE_KVRObject* o : m_objects) {
        // The old handle goes first, so a monitor that was not created is left with zeros. For
        // three records with results 0, 5, 0 the second ends with status 5 and a zero handle, the
        // others with status 0 and their new handles.
        std::memset(o->handle, 0, sizeof o->handle);
        if (!ok) {
            o->status = STATUS_FAILED;
            continue;
        }
        int result = reply.value.rcs.rcs_val[i];
        // A record of unknown kind keeps its status 2 even if the switch answers 0, and then takes
        // no handle.
        if (o->status == 0) o->status = result;
        if (o->status == 0) std::memcpy(o->handle, reply.value.handles.handles_val[i], sizeof o->handle);
        ++i;
    }
    if (!ok) throw ZIRE_KVRException("create kvr objects failed", CODE_FAILED);
}

namespace {

// One kind's part of a read by handle: the handles in list order, one call,
// the answers back into the part's records.
template <class Res, class Rec>
void readPart(std::vector<Rec*>& part, Fabric_Connection_Impl_RPC const* c,
              clnt_stat (Fabric_Connection_Impl_RPC::*call)(kvr_gpmc_byhandle_req_t*, Res*) const, xdrproc_t proc) {
    size_t m = part.size();
    std::unique_ptr<kvr_handle_t[]> handles(new (std::nothrow) kvr_handle_t[m]);
    if (!handles) throw ZIRE_KVRException("get kvr objects failed", CODE_NO_MEMORY);
    for (size_t i = 0; i < m; ++i) copyHandle(handles[i], part[i]->handle);
    kvr_gpmc_byhandle_req_t request;
    request.kvr_gpmc_byhandle_req_t_len = static_cast<u_int>(m);
    request.kvr_gpmc_byhandle_req_t_val = handles.get();
    Reply<Res> reply(proc);
    bool ok = c != nullptr && (c->*call)(&request, &reply.value) == RPC_SUCCESS && reply.value.rcs.rcs_len == m &&
              reply.value.mons.mons_len == m;
    if (!ok) {
        for (Rec* r : part) r->status = STATUS_FAILED;
        throw ZIRE_KVRException("get kvr objects failed", CODE_FAILED);
    }
    for (size_t i = 0; i < m; ++i) {
        part[i]->status = reply.value.rcs.rcs_val[i];
        // The record's own assignment merges the wire data and leaves status alone; a monitor the
        // switch refused keeps its former contents.
        if (part[i]->status == 0) *part[i] = reply.value.mons.mons_val[i];
    }
}

}  // namespace

void ZIRE_KVRAccess_1_0_Impl::GetObjectsByHandles() {
    if (m_objects.empty()) throw ZIRE_KVRException("create kvr objects failed", CODE_BAD_REQUEST);
    std::vector<ZIRE_KVRStaticEEMonitor*> statics;
    std::vector<ZIRE_KVRDynamicEEMonitor*> dynamics;
    std::vector<ZIRE_KVRPortFFMonitor*> filters;
    for (ZIRE_KVRObject* o : m_objects) {
        switch (o->kind) {
        case ZIRE_KVRObject::KIND_STATIC_EE: statics.push_back(static_cast<ZIRE_KVRStaticEEMonitor*>(o)); break;
        case ZIRE_KVRObject::KIND_DYNAMIC_EE: dynamics.push_back(static_cast<ZIRE_KVRDynamicEEMonitor*>(o)); break;
        case ZIRE_KVRObject::KIND_PORT_FILTER: filters.push_back(static_cast<ZIRE_KVRPortFFMonitor*>(o)); break;
        default: o->status = STATUS_BAD_KIND; break;
        }
    }
    Fabric_Connection_Impl_RPC const* c = rpc();
    // The kinds are read one after another and a failure throws at once: when the dynamic read
    // fails, the static records are already filled and the filters are not asked for.
    if (!statics.empty())
        readPart(statics, c, &Fabric_Connection_Impl_RPC::kvr_gpmc_see_1, (xdrproc_t)xdr_kvr_gpmc_see_res_t);
    if (!dynamics.empty())
        readPart(dynamics, c, &Fabric_Connection_Impl_RPC::kvr_gpmc_dee_1, (xdrproc_t)xdr_kvr_gpmc_dee_res_t);
    if (!filters.empty())
        readPart(filters, c, &Fabric_Connection_Impl_RPC::kvr_gpmc_ff_1, (xdrproc_t)xdr_kvr_gpmc_ff_res_t);
}

namespace {

template <class Arm, class Rec>
void appendAll(Arm const& arm, std::list<ZIRE_KVRObject*>& out) {
    for (u_int i = 0; i < arm.mons.mons_len; ++i) {
        // A new end-to-end record has its identifiers at their presets, so the assignment takes
        // the switch's identifiers as well.
        Rec* r = new Rec();
        r->status = 0;
        *r = arm.mons.mons_val[i];
        out.push_back(r);
    }
}

}  // namespace

void ZIRE_KVRAccess_1_0_Impl::GetObjectsByType() {
    if (!m_objects.empty()) throw ZIRE_KVRException("create kvr objects failed", CODE_BAD_REQUEST);
    kvr_gpmc_bytype_req_t type = m_requestType == KVR_REQ_GET_DYNAMIC_EE  ? KVR_OBJ_EE_DYNAMIC
                                 : m_requestType == KVR_REQ_GET_STATIC_EE ? KVR_OBJ_EE_STATIC
                                                                          : KVR_OBJ_FILTER;
    Reply<kvr_gpmc_bytype_res_t> reply((xdrproc_t)xdr_kvr_gpmc_bytype_res_t);
    Fabric_Connection_Impl_RPC const* c = rpc();
    if (c == nullptr || c->kvr_gpmc_bytype_1(&type, &reply.value) != RPC_SUCCESS)
        throw ZIRE_KVRException("get kvr objects bytype failed", CODE_FAILED);
    kvr_gpmc_bytype_res_t const& r = reply.value;
    auto const& u = r.kvr_gpmc_bytype_res_t_u;
    // The answer is a union whose valid arm is named by r.type. The times are taken before the
    // arm's status is looked at, so they are set for a refused read too.
    switch (r.type) {
    case KVR_OBJ_EE_STATIC: m_startTime = u.see.start_time; m_completeTime = u.see.end_time; break;
    case KVR_OBJ_EE_DYNAMIC: m_startTime = u.dee.start_time; m_completeTime = u.dee.end_time; break;
    case KVR_OBJ_FILTER: m_startTime = u.ff.start_time; m_completeTime = u.ff.end_time; break;
    default: break;
    }
    if (r.type != type) return;
    // New records gather in a list of their own, so that running out of memory can delete them and
    // leave the bound list empty.
    std::list<ZIRE_KVRObject*> found;
    try {
        if (type == KVR_OBJ_EE_DYNAMIC && u.dee.status == 0) appendAll<kvr_gpmc_dee_res_t, ZIRE_KVRDynamicEEMonitor>(u.dee, found);
        if (type == KVR_OBJ_EE_STATIC && u.see.status == 0) appendAll<kvr_gpmc_see_res_t, ZIRE_KVRStaticEEMonitor>(u.see, found);
        if (type == KVR_OBJ_FILTER && u.ff.status == 0) appendAll<kvr_gpmc_ff_res_t, ZIRE_KVRPortFFMonitor>(u.ff, found);
    } catch (std::bad_alloc const&) {
        for (ZIRE_KVRObject* o : found) delete o;
        throw ZIRE_KVRException("get kvr objects bytype failed", CODE_NO_MEMORY);
    }
    // Splicing moves the nodes without allocating, so nothing can fail once the records are
    // complete.
    m_objects.splice(m_objects.end(), found);
}

void ZIRE_KVRAccess_1_0_Impl::DeleteOrResetObjectsByHandles() {
    size_t n = m_objects.size();
    if (n == 0) throw ZIRE_KVRException("create kvr objects failed", CODE_BAD_REQUEST);
    std::unique_ptr<kvr_handle_t[]> handles(new (std::nothrow) kvr_handle_t[n]);
    if (!handles) throw ZIRE_KVRException("delete/reset kvr objects failed", CODE_NO_MEMORY);
    size_t i = 0;
    for (ZIRE_KVRObject* o : m_objects) copyHandle(handles[i++], o->handle);
    kvr_dpmh_req_t request;
    request.value = m_requestType == KVR_REQ_DELETE ? 1 : 2;
    request.handles.handles_len = static_cast<u_int>(n);
    request.handles.handles_val = handles.get();
    Reply<kvr_dpmh_res_t> reply((xdrproc_t)xdr_kvr_dpmh_res_t);
    Fabric_Connection_Impl_RPC const* c = rpc();
    bool ok = c != nullptr && c->kvr_dpmh_1(&request, &reply.value) == RPC_SUCCESS && reply.value.rcs.rcs_len == n;
    i = 0;
    // The index advances only when there are answers to read. The records stay in the list with
    // their handles, also after a delete.
    for (ZIRE_KVRObject* o : m_objects) o->status = ok ? reply.value.rcs.rcs_val[i++] : STATUS_FAILED;
    if (!ok) throw ZIRE_KVRException("delete kvr objects failed", CODE_FAILED);
}
