// The one failure of the zoning access layer: an error code (ZireError) and
// the name of the operation that failed. Thrown by value, caught by reference.
#ifndef ZONING_ZIRE_ZONINGEXCEPTION_H
#define ZONING_ZIRE_ZONINGEXCEPTION_H

#include <cstdint>
#include <string>

class ZIRE_ZoningException {
public:
    // Copies the message (null is taken as an empty text).
    ZIRE_ZoningException(int code, char const* message);

    int getErrorCode() const { return code_; }
    char const* getErrorMessage() const { return message_.c_str(); }

private:
    int32_t code_;
    std::string message_;
};

#endif
