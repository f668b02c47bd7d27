/*
 * Implements the library's base exception and its network branch, which carry a message and a
 * numeric code. Constructors without a code fall back to the undefined status code, and the
 * network constructors pass their arguments on to the base.
 */
#include "foundation/APIException.h"

namespace {
// Constructing a std::string from a null pointer is undefined behaviour, so a null message becomes
// the empty text here.
std::string textOf(char const *message)
{
    return message != nullptr ? std::string(message) : std::string();
}
} // namespace

// The value stands in the class; this definition gives the constant storage, which language modes
// before C++17 need once it is bound to a reference.
const long APIException::LONG_UNDEFINED_STATUS_CODE;

APIException::APIException(std::string const &message)
    : m_message(message), m_code(LONG_UNDEFINED_STATUS_CODE) {}

APIException::APIException(char const *message)
    : m_message(textOf(message)), m_code(LONG_UNDEFINED_STATUS_CODE) {}

APIException::APIException(std::string const &message, long code)
    : m_message(message), m_code(code) {}

APIException::APIException(char const *message, long code)
    : m_message(textOf(message)), m_code(code) {}

APIException::APIException(APIException const &other) = default;

APIException &APIException::operator=(APIException const &other) = default;

APIException::~APIException() = default;

std::string APIException::getMessage() const
{
    // Returned by value, so the text outlives the exception.
    return m_message;
}

long APIException::getCode() const
{
    return m_code;
}

NetworkException::NetworkException(std::string const &message) : APIException(message) {}

NetworkException::NetworkException(char const *message) : APIException(message) {}

NetworkException::NetworkException(std::string const &message, long code)
    : APIException(message, code) {}

NetworkException::NetworkException(char const *message, long code)
    : APIException(message, code) {}

NetworkException::~NetworkException() = default;
