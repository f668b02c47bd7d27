// Root of the library's exception family: a message and a numeric code.
// These exceptions never leave the library through an exported function.
#ifndef FOUNDATION_APIEXCEPTION_H
#define FOUNDATION_APIEXCEPTION_H

#include <string>

class APIException {
public:
    // The code of an exception thrown without one.
    static const long LONG_UNDEFINED_STATUS_CODE = 3045;

    explicit APIException(std::string const &message);
    explicit APIException(char const *message);
    APIException(std::string const &message, long code);
    APIException(char const *message, long code);
    APIException(APIException const &other);
    APIException &operator=(APIException const &other);
    virtual ~APIException();

    virtual std::string getMessage() const;
    virtual long getCode() const;

private:
    std::string m_message;
    long m_code;
};

// The network branch; ConnectionException builds on it.
class NetworkException : public APIException {
public:
    explicit NetworkException(std::string const &message);
    explicit NetworkException(char const *message);
    NetworkException(std::string const &message, long code);
    NetworkException(char const *message, long code);
    ~NetworkException() override;
};

#endif
