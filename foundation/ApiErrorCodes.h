// The API error codes that the fabric services and the object layer hand to
// their callers, by name (apiErrorName gives the same names as text).
#ifndef FOUNDATION_APIERRORCODES_H
#define FOUNDATION_APIERRORCODES_H

namespace apicode {

const int ERR_NO_MEMORY = -2;
const int ERR_INVALID_PARAMETER = -3;
const int ERR_CONX_FAILED = -4;
const int ERR_NOT_FOUND = -21;
const int ERR_NOT_SUPPORTED = -36;
const int ERR_INVALID_SESSION = -222;

}  // namespace apicode

#endif
