// What a connection reports about itself.
#ifndef RPC_CONNECTIONSTATUS_H
#define RPC_CONNECTIONSTATUS_H

#include <cstdint>
#include <string>

// An immutable pair of code and text apart from whole-object assignment. The code is stored as
// given and not limited to the two named values, 0 and 1.
class ConnectionStatus {
public:
    ConnectionStatus(int code, std::string const& message) : code_(code), message_(message) {}
    int getStatusCode() const { return code_; }
    std::string getMessage() const { return message_; }

    static int CS_SUCCESS() { return 0; }
    static int CS_FAILURE() { return 1; }

private:
    int32_t code_;
    std::string message_;
};

#endif
