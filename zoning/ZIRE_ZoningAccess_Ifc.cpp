/*
 * Frees the vectors that zoning operations hand out: elements first, then the vector, then the
 * caller's pointer is nulled, so a repeated call with the same pointer throws instead of freeing
 * twice.
 */
#include "zoning/ZIRE_ZoningAccess_Ifc.h"

void ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(ZIRE_ObjectVector** vector) {
    if (vector == nullptr || *vector == nullptr)
        throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, "ZoningObjectVectorDelete");
    releaseZoningRecords(**vector);
    delete *vector;
    *vector = nullptr;
}

void ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(ZIRE_MemberVector** vector) {
    if (vector == nullptr || *vector == nullptr)
        throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, "ZoningMemberObjectVectorDelete");
    ZIRE_MemberVector& v = **vector;
    for (size_t i = 0; i < v.size(); ++i) {
        // Deleting a member reads its text pointer, so the record four places ahead is fetched
        // early; the bound keeps the index inside the vector.
        if (i + 4 < v.size()) __builtin_prefetch(v[i + 4]);
        delete v[i];
    }
    delete *vector;
    *vector = nullptr;
}

void ZIRE_ZoningAccess_Ifc::ZoningObjectNameVectorDelete(ZIRE_NameVector** vector) {
    if (vector == nullptr || *vector == nullptr)
        throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, "ZoningObjectNameVectorDelete");
    for (char* n : **vector) delete[] n;
    delete *vector;
    *vector = nullptr;
}
