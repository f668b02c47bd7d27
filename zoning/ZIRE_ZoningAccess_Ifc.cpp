#include "zoning/ZIRE_ZoningAccess_Ifc.h"

void ZIRE_ZoningAccess_Ifc::ZoningObjectVectorDelete(ZIRE_ObjectVector** vector) {
    if (vector == nullptr || *vector == nullptr)
        throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, "ZoningObjectVectorDelete");
    for (ZIRE_ZoningObject* o : **vector) delete o;
    delete *vector;
    *vector = nullptr;
}

void ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(ZIRE_MemberVector** vector) {
    if (vector == nullptr || *vector == nullptr)
        throw ZIRE_ZoningException(ZIRE_ERR_INVALID_ARGUMENT, "ZoningMemberObjectVectorDelete");
    for (ZIRE_ZoningMemberObject* m : **vector) delete m;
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
