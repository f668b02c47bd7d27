// The exception every connection layer throws (message and API error code).
#ifndef RPC_CONNECTIONEXCEPTION_H
#define RPC_CONNECTIONEXCEPTION_H

#include <string>

#include "foundation/NetworkException.h"

// Adds no state or behaviour to NetworkException; its own type lets a handler catch connection
// failures separately. The constructors without a code leave the choice of code to the base class.
class ConnectionException : public NetworkException {
public:
    explicit ConnectionException(std::string const& message) : NetworkException(message) {}
    explicit ConnectionException(char const* message) : NetworkException(message) {}
    ConnectionException(std::string const& message, long code) : NetworkException(message, code) {}
    ConnectionException(char const* message, long code) : NetworkException(message, code) {}
    ~ConnectionException() override = default;
};

#endif
