// One zoning access operation as the engine makes it: an access object of
// the level over the connection handle, the one operation, the object deleted
// at once (before the result is looked at), and every failure turned into a
// code: no C++ exception leaves.
#ifndef ZELT_ZONING_ZONINGACCESSCALL_H
#define ZELT_ZONING_ZONINGACCESSCALL_H

#include <exception>
#include <memory>
#include <new>

#include "foundation/APIException.h"
#include "zoning/ZIRE_main.h"

namespace zoningcall {

// Result of accessCall besides 0: the operation threw the access layer's
// exception (its code in *zireCode).
const int ZIRE_FAILED = 1;

// Runs body() (an API code) so that no exception leaves: a library
// exception gives its code, no memory -2, anything else -1000.
template <class Body>
int guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (APIException const& e) {
        long code = e.getCode();
        return code < 0 ? static_cast<int>(code) : -1000;
    } catch (std::bad_alloc const&) {
        return -2;
    } catch (...) {
        return -1000;
    }
}

// Runs op(access): 0; ZIRE_FAILED with the access code; -2 when no access
// object is made (an unknown level) or memory runs out; the code of a library
// exception (a closed session's -222); -1000 for any other exception.
template <class Op>
int accessCall(EnumProxyVersion level, void* handle, int* zireCode, Op&& op) {
    *zireCode = 0;
    return guarded([&]() -> int {
        try {
            std::unique_ptr<ZIRE_ZoningAccess_Ifc> access(
                ZIRE_ZoningSessionStart::getZoningAccess(level, static_cast<_CONX_DESCRIPTOR*>(handle)));
            if (!access) return -2;
            try {
                op(*access);
            } catch (...) {
                access.reset();
                throw;
            }
            return 0;
        } catch (ZIRE_ZoningException const& e) {
            *zireCode = e.getErrorCode();
            return ZIRE_FAILED;
        }
    });
}

}  // namespace zoningcall

#endif
