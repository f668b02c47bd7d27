#include "zoning/ZIRE_ZoningAccess_4_0_Impl.h"

#include "zoning/ZireCall.h"
#include "zoning/ZireTrace.h"

using namespace zire;

namespace {

ZireOpTrace const kTrace("4.0", __FILE__);

// One group edit without a bound on the member list (procedure 30 or 31).
template <class Proc>
void unboundedEdit(Fabric_Connection_Impl_RPC* c, Proc proc, EnumZoningObjectType type, char const* name,
                   std::string const& members, char const* op) {
    rgroup_info_nolimit info{static_cast<zo_type>(type), const_cast<char*>(name), const_cast<char*>(members.c_str())};
    Reply<rapi_res> r(c, (xdrproc_t)xdr_rapi_res);
    requireCall((c->*proc)(&info, r.get()), op);
    requireStatus(r->status, op);
}

}  // namespace

void ZIRE_ZoningAccess_4_0_Impl::ZoningObjectCreate(char const* name, EnumZoningObjectType type,
                                                    ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectCreate";
    if (name == nullptr || members == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, objectDetail(name, type), __LINE__);
    requireEditType(type, kOp);
    requireNewObjectName(name, kOp);
    guardMemory(kOp, [&] {
        std::string text = memberListText(*members, 0, kOp);
        unboundedEdit(rpcOf(*this, kOp), &Fabric_Connection_Impl_RPC::rgroup_create_nolimit_1, type, name, text,
                      kOp);
    });
    kTrace.leave(kOp, "", __LINE__);
}

void ZIRE_ZoningAccess_4_0_Impl::ZoningObjectAddMembers(char const* name, EnumZoningObjectType type,
                                                        ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectAddMembers";
    if (name == nullptr || members == nullptr) throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, kOp);
    kTrace.enter(kOp, objectDetail(name, type), __LINE__);
    requireEditType(type, kOp);
    guardMemory(kOp, [&] {
        std::string text = memberListText(*members, 0, kOp);
        unboundedEdit(rpcOf(*this, kOp), &Fabric_Connection_Impl_RPC::rgroup_add_nolimit_1, type, name, text, kOp);
    });
    kTrace.leave(kOp, "", __LINE__);
}

EnumDefaultZoningBehavior ZIRE_ZoningAccess_4_0_Impl::GetDefaultZoningBehavior(unsigned char const*) {
    static char const* const kOp = "GetDefaultZoningBehavior";
    kTrace.enter(kOp, "", __LINE__);
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, kOp);
}

void ZIRE_ZoningAccess_4_0_Impl::SetDefaultZoningBehavior(unsigned char const*, EnumDefaultZoningBehavior) {
    static char const* const kOp = "SetDefaultZoningBehavior";
    kTrace.enter(kOp, "", __LINE__);
    throw ZIRE_ZoningException(ZIRE_ERR_NOT_SUPPORTED, kOp);
}
