/*
 * Carries out create and add-member edits through one helper, unboundedEdit, and refuses the
 * default zoning calls. memberEdit hands a lambda the connection and the member text, and the
 * lambda passes both on with the RPC procedure for that edit. A failed call or nonzero status
 * leaves unboundedEdit as an exception.
 */
#include "zoning/ZIRE_ZoningAccess_4_0_Impl.h"

#include "zoning/ZireCall.h"
#include "zoning/ZireTrace.h"

using namespace zire;

namespace {

ZireOpTrace const kTrace("4.0", __FILE__);

// One group edit without a bound on the member list (procedure 30 or 31).
template <class Proc>
void unboundedEdit(Fabric_Connection_Impl_RPC* c, Proc proc, EnumZoningObjectType type, char const* name,
                   char const* members, char const* op) {
    // The request struct holds non-const pointers, hence the casts; it borrows the caller's
    // strings, which must stay alive until the call returns.
    rgroup_info_nolimit info{static_cast<zo_type>(type), const_cast<char*>(name), const_cast<char*>(members)};
    Reply<rapi_res> r(c, (xdrproc_t)xdr_rapi_res);
    requireCall((c->*proc)(&info, r.get()), op);
    requireStatus(r->status, op);
}

}  // namespace

void ZIRE_ZoningAccess_4_0_Impl::ZoningObjectCreate(char const* name, EnumZoningObjectType type,
                                                    ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectCreate";
    memberEdit(kTrace, kOp, name, type, members, true, 0, [&](Fabric_Connection_Impl_RPC* c, char const* text) {
        unboundedEdit(c, &Fabric_Connection_Impl_RPC::rgroup_create_nolimit_1, type, name, text, kOp);
    });
}

void ZIRE_ZoningAccess_4_0_Impl::ZoningObjectAddMembers(char const* name, EnumZoningObjectType type,
                                                        ZIRE_MemberVector const* members) {
    static char const* const kOp = "ZoningObjectAddMembers";
    memberEdit(kTrace, kOp, name, type, members, false, 0, [&](Fabric_Connection_Impl_RPC* c, char const* text) {
        unboundedEdit(c, &Fabric_Connection_Impl_RPC::rgroup_add_nolimit_1, type, name, text, kOp);
    });
}

// Throws instead of inheriting the 2.6 version, which would send the management-server request;
// the entry trace is still written.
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
