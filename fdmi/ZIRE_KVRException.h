// Failure of the performance-monitor access: a message and one of the
// access layer's codes (2 not supported, 3 bad request, 4 connection
// refused, 5 no memory, 6 the switch request failed).
#ifndef FDMI_ZIRE_KVREXCEPTION_H
#define FDMI_ZIRE_KVREXCEPTION_H

#include <string>

#include "foundation/APIException.h"

class ZIRE_KVRException : public APIException {
public:
    ZIRE_KVRException(std::string const& message, long code) : APIException(message, code) {}
    ZIRE_KVRException(ZIRE_KVRException const& other) = default;
    ~ZIRE_KVRException() override = default;
};

#endif
