// The exception boundary shared by the exported object calls: what a library
// exception, exhausted memory or anything else thrown by a call's body answers.
#ifndef ZELT_ACCESS_GUARDEDCALL_H
#define ZELT_ACCESS_GUARDEDCALL_H

#include <new>

#include <orvane/orvapi.h>

#include "foundation/APIException.h"
#include "switchcalls/ErrTranslation.h"

namespace accesscall {

// A library exception's code (a code of the switch-call layer translated);
// a code that is not a failure answers -2.
inline int exceptionCode(APIException const& e) {
    long code = e.getCode();
    int translated = code < -9999 ? errTranslation(code) : static_cast<int>(code);
    return translated < 0 ? translated : ORV_ERR_NO_MEMORY;
}

// Runs body() (an API code) so that no exception leaves: exhausted memory
// answers -2; a library exception exceptionCode; anything else -2.
template <class Body>
int guarded(Body body) {
    try {
        return body();
    } catch (std::bad_alloc const&) {
        return ORV_ERR_NO_MEMORY;
    } catch (APIException const& e) {
        return exceptionCode(e);
    } catch (...) {
        return ORV_ERR_NO_MEMORY;
    }
}

}  // namespace accesscall

#endif
