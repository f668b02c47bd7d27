// Pieces every zoning access level uses to make its switch calls: the RPC
// connection of the access object, a reply released on every path, the
// status checks, the owning forms of the result vectors, and the argument
// texts of the traces.
#ifndef ZONING_ZIRECALL_H
#define ZONING_ZIRECALL_H

#include <cstring>
#include <initializer_list>
#include <memory>
#include <new>
#include <string>

#include "rpc/Fabric_Connection_Impl_RPC.h"
#include "zoning/ZIRE_ZoningAccess_Ifc.h"
#include "zoning/ZIRE_ZoningUtil.h"

namespace zire {

// The access object's connection as the RPC connection; code 8 (before any
// call) when it has none or it is not an RPC connection.
inline Fabric_Connection_Impl_RPC* rpcOf(ZIRE_ZoningAccess_Ifc const& access, char const* op) {
    auto* c = dynamic_cast<Fabric_Connection_Impl_RPC*>(access.getConnectionObj());
    if (c == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_ACCESS, op);
    return c;
}

// A zeroed reply record that is released with its XDR routine when it goes,
// so that no path (an exception included) leaves a decoded reply behind.
template <class R>
class Reply {
public:
    Reply(Fabric_Connection_Impl_RPC* conn, xdrproc_t proc) : conn_(conn), proc_(proc) {
        std::memset(&r_, 0, sizeof r_);
    }
    ~Reply() { conn_->xdr_free(proc_, &r_); }
    Reply(Reply const&) = delete;
    Reply& operator=(Reply const&) = delete;
    R* get() { return &r_; }
    R* operator->() { return &r_; }

private:
    Fabric_Connection_Impl_RPC* conn_;
    xdrproc_t proc_;
    R r_;
};

// Code 8 for a call that got no answer.
inline void requireCall(clnt_stat s, char const* op) {
    if (s != RPC_SUCCESS) throw ZIRE_ZoningException(ZIRE_ERR_ACCESS, op);
}

// The translated code for a switch status other than 0.
inline void requireStatus(int32_t status, char const* op) {
    if (status != 0) throw ZIRE_ZoningException(ZIRE_ZoningUtil::getZireErrorFromSwitchError(status), op);
}

// One call of a procedure that answers rapi_res (call(reply) makes it): code
// 8 without an answer; status -1 raises 'minusOne' when one is given; any
// other non-zero status its translated code. The reply is released first.
template <class Call>
void statusCall(Fabric_Connection_Impl_RPC* c, char const* op, Call call, int minusOne = 0) {
    int32_t status;
    {
        Reply<rapi_res> r(c, (xdrproc_t)xdr_rapi_res);
        requireCall(call(r.get()), op);
        status = r->status;
    }
    if (status == -1 && minusOne != 0) throw ZIRE_ZoningException(minusOne, op);
    requireStatus(status, op);
}

// Runs body, turning a failed allocation into code 13.
template <class F>
auto guardMemory(char const* op, F body) -> decltype(body()) {
    try {
        return body();
    } catch (std::bad_alloc const&) {
        throw ZIRE_ZoningException(ZIRE_ERR_NO_MEMORY, op);
    }
}

struct ObjectVectorDelete {
    void operator()(ZIRE_ObjectVector* v) const { ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(&v); }
};
struct MemberVectorDelete {
    void operator()(ZIRE_MemberVector* v) const { ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(&v); }
};
struct NameVectorDelete {
    void operator()(ZIRE_NameVector* v) const { ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete(&v); }
};
struct NameListDelete {
    void operator()(ZIRE_NameList* l) const { ZIRE_ZoningUtil::freeResponse(&l); }
};
typedef std::unique_ptr<ZIRE_ObjectVector, ObjectVectorDelete> Objects;
typedef std::unique_ptr<ZIRE_MemberVector, MemberVectorDelete> Members;
typedef std::unique_ptr<ZIRE_NameVector, NameVectorDelete> Names;
typedef std::unique_ptr<ZIRE_NameList, NameListDelete> NameList;

// Appends a new element that the vector then owns.
template <class T, class A, class... Args>
T* append(std::vector<T*, A>& v, Args&&... args) {
    std::unique_ptr<T> p(new T(std::forward<Args>(args)...));
    v.push_back(p.get());
    return p.release();
}
inline void appendName(ZIRE_NameVector& v, char const* name) {
    std::unique_ptr<char[]> p(ZIRE_ZoningUtil::copyText(name));
    v.push_back(p.get());
    p.release();
}

inline bool isOneOf(EnumZoningObjectType t, std::initializer_list<int> allowed) {
    for (int a : allowed)
        if (static_cast<int>(t) == a) return true;
    return false;
}

inline std::string typeText(EnumZoningObjectType t) { return std::to_string(static_cast<int>(t)); }
inline char const* boolText(bool b) { return b ? "true" : "false"; }
// The trace detail of an edit: "ZoningObjectName=<name> ZoningObjectType=<n>".
inline std::string objectDetail(char const* name, EnumZoningObjectType type) {
    return std::string("ZoningObjectName=") + name + " ZoningObjectType=" + typeText(type);
}

// ---------------------------------------------------------------------------
// The group procedures

inline rgroup_info groupInfo(EnumZoningObjectType type, char const* name, char const* members) {
    return rgroup_info{static_cast<zo_type>(type), const_cast<char*>(name), const_cast<char*>(members)};
}

// One group edit (procedures 10 to 14): code 8 without an answer, the
// translated code for a non-zero status.
template <class Proc>
void groupEdit(Fabric_Connection_Impl_RPC* c, Proc proc, rgroup_info info, char const* op) {
    Reply<rapi_res> r(c, (xdrproc_t)xdr_rapi_res);
    requireCall((c->*proc)(&info, r.get()), op);
    requireStatus(r->status, op);
}

// Procedure 15: the defined names of one kind.
inline clnt_stat listType(Fabric_Connection_Impl_RPC* c, int type, rapi_listret* r) {
    return c->rgroup_list_1(&type, r);
}

// Procedure 16: the member names of one object.
inline clnt_stat listMembers(Fabric_Connection_Impl_RPC* c, EnumZoningObjectType type, char const* name,
                             rapi_listret* r) {
    rgroup_info g = groupInfo(type, name, "");
    return c->rgroup_list_members_1(&g, r);
}

// Copies every name of a list reply, repeats kept.
inline void appendAll(ZIRE_NameVector& out, rapi_listret const& r) {
    for (u_int i = 0; i < r.list.list_len; ++i)
        if (r.list.list_val[i] != nullptr) appendName(out, r.list.list_val[i]);
}

inline bool listHas(rapi_listret const& r, char const* name) {
    for (u_int i = 0; i < r.list.list_len; ++i)
        if (r.list.list_val[i] != nullptr && std::strcmp(r.list.list_val[i], name) == 0) return true;
    return false;
}

// The defined names of one kind as a name list; none when the switch has
// nothing of that kind (an empty list, or "nothing found"). A failed call
// raises 8 and any other refusal its translated code, so that a failure is
// never taken for an empty kind.
inline NameList kindNames(Fabric_Connection_Impl_RPC* c, EnumZoningObjectType type, char const* op) {
    Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
    requireCall(listType(c, static_cast<int>(type), r.get()), op);
    if (r->status != 0 && ZIRE_ZoningUtil::getZireErrorFromSwitchError(r->status) == ZIRE_ERR_NOT_FOUND)
        return NameList();
    requireStatus(r->status, op);
    if (r->list.list_len == 0) return NameList();
    return NameList(ZIRE_ZoningUtil::processResponse(r.get()));
}

// Runs step: true when it ran through, false when it raised "nothing found"
// (9); every other failure passes on.
template <class Step>
bool unlessNothingFound(Step step) {
    try {
        step();
        return true;
    } catch (ZIRE_ZoningException const& e) {
        if (e.getErrorCode() != ZIRE_ERR_NOT_FOUND) throw;
        return false;
    }
}

// The member names of one object through processResponse (no names: 9).
inline NameList memberNames(Fabric_Connection_Impl_RPC* c, EnumZoningObjectType type, char const* name,
                            char const* op) {
    Reply<rapi_listret> r(c, (xdrproc_t)xdr_rapi_listret);
    requireCall(listMembers(c, type, name, r.get()), op);
    requireStatus(r->status, op);
    return NameList(ZIRE_ZoningUtil::processResponse(r.get()));
}

}  // namespace zire

#endif
