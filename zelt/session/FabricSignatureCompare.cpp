// Comparison of two signature records a caller holds: a pure computation on
// the records, usable whether or not the library is initialised.
#include <orvane/orvapi.h>

#include <new>
#include <set>

#include "foundation/ObjID.h"
#include "zelt/session/DiscTrace.h"

namespace {

// Orders by the identifiers pointed to, not by address, so equal identifiers in two records match
// without being copied.
struct OidLess {
    bool operator()(OID_t const* a, OID_t const* b) const { return OIDUtil::compareOID(*a, *b) < 0; }
};

}  // namespace

// The return value tells whether the arguments could be compared; the verdict goes to *result.
// Only the switch lists count, not the fabric identifiers. 0 means equal lists, -1 that the second
// holds all of the first and more, 1 the reverse, -2 that neither contains the other. This relies
// on lists without repeated identifiers.
int Int_OrvAPI_CompareFabricSignatures(OrvAPI_FabricSignature const* a, OrvAPI_FabricSignature const* b,
                                       int32_t* result) {
    if (a == nullptr || b == nullptr || result == nullptr)
        return -3;
    int32_t na = a->structSwitchOIDs.iNumOIDs;
    int32_t nb = b->structSwitchOIDs.iNumOIDs;
    if (na < 0 || nb < 0)
        return -3;
    // A list that claims identifiers must hold them.
    if ((na > 0 && a->structSwitchOIDs.pOIDs == nullptr) || (nb > 0 && b->structSwitchOIDs.pOIDs == nullptr))
        return -3;
    // The counts give a provisional verdict that the search below may overturn. With {A, B}
    // against {A, B, C} it is -1 and stays so; with {A, D} against {A, B, C}, D is not found and
    // it becomes -2.
    int32_t r;
    OrvAPI_OIDList const* larger;
    OrvAPI_OIDList const* smaller;
    if (na == nb) {
        r = 0;
        larger = &b->structSwitchOIDs;
        smaller = &a->structSwitchOIDs;
    } else if (na < nb) {
        r = -1;
        larger = &b->structSwitchOIDs;
        smaller = &a->structSwitchOIDs;
    } else {
        r = 1;
        larger = &a->structSwitchOIDs;
        smaller = &b->structSwitchOIDs;
    }
    // A larger list of length 0 means both are empty: the verdict stays 0 and the pointers, which
    // may be null, are not touched.
    if (larger->iNumOIDs > 0) {
        std::set<OID_t const*, OidLess> known;
        for (int32_t i = 0; i < larger->iNumOIDs; ++i)
            known.insert(&larger->pOIDs[i]);
        for (int32_t i = 0; i < smaller->iNumOIDs; ++i) {
            if (known.find(&smaller->pOIDs[i]) == known.end()) {
                r = -2;
                break;
            }
        }
    }
    *result = r;
    return 0;
}

extern "C" int OrvAPI_CompareFabricSignatures(OrvAPI_FabricSignature* a, OrvAPI_FabricSignature* b, int32_t* result) {
    int rc;
    try {
        ORV_DISC_TRACE(Vstl_Ext_API, "Entering ", "OrvAPI_CompareFabricSignatures");
        rc = Int_OrvAPI_CompareFabricSignatures(a, b, result);
        ORV_DISC_TRACE(Vstl_Ext_API, "Exiting ", "OrvAPI_CompareFabricSignatures");
    } catch (...) {
        rc = -2;
    }
    return rc;
}
