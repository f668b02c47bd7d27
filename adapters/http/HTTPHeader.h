// HTTP message headers held as text: the request line of a request, the status
// line of a response, and one stored line per header field ("Name: value", or
// empty when the field is not set). Request headers write every set field out
// in a fixed order when a request is serialised.
#ifndef ADAPTERS_HTTP_HTTPHEADER_H
#define ADAPTERS_HTTP_HTTPHEADER_H

#include <cstdint>
#include <string>

// Protocol codes of the request and status lines.
static const int32_t HTTP_PROTOCOL_HTTP = 0x80001;
static const int32_t HTTP_PROTOCOL_HTTPS = 0x80002;
// Versions: major number in bits 24 to 31, minor number in bits 16 to 23.
static const int32_t HTTP_VERSION_1_0 = 0x1000000;
static const int32_t HTTP_VERSION_1_1 = 0x1010000;

// Field lists: (accessor suffix, header text). Each list is one family in the
// order its fields are written.
#define ORV_HTTP_GENERAL_FIELDS(X) \
    X(Date, "Date: ")              \
    X(Pragma, "Pragma: ")
#define ORV_HTTP_GENERAL_FIELDS_1_1(X)            \
    X(Cache_Control, "Cache-Control: ")           \
    X(Connection, "Connection: ")                 \
    X(Trailer, "Trailer: ")                       \
    X(Transfer_Encoding, "Transfer-Encoding: ")   \
    X(Upgrade, "Upgrade: ")                       \
    X(Via, "Via: ")                               \
    X(Warning, "Warning: ")
#define ORV_HTTP_ENTITY_FIELDS(X)                \
    X(Allow, "Allow: ")                          \
    X(Content_Encoding, "Content-Encoding: ")    \
    X(Content_Length, "Content-Length: ")        \
    X(Content_Type, "Content-Type: ")            \
    X(Expires, "Expires: ")                      \
    X(Last_Modified, "Last-Modified: ")          \
    X(extension_header, "extension-header: ")
#define ORV_HTTP_ENTITY_FIELDS_1_1(X)            \
    X(Content_Language, "Content-Language: ")    \
    X(Content_Location, "Content-Location: ")    \
    X(Content_MD5, "Content-MD5: ")              \
    X(Content_Range, "Content-Range: ")
#define ORV_HTTP_REQUEST_FIELDS(X)                   \
    X(Authorization, "Authorization: ")              \
    X(From, "From: ")                                \
    X(If_Modified_Since, "If-Modified-Since: ")      \
    X(Referer, "Referer: ")                          \
    X(User_Agent, "User-Agent: ")
#define ORV_HTTP_REQUEST_FIELDS_1_1(X)                   \
    X(Accept, "Accept: ")                                \
    X(Accept_Charset, "Accept-Charset: ")                \
    X(Accept_Encoding, "Accept-Encoding: ")              \
    X(Accept_Language, "Accept-Language: ")              \
    X(Expect, "Expect: ")                                \
    X(Host, "Host: ")                                    \
    X(If_Match, "If-Match: ")                            \
    X(If_None_Match, "If-None-Match: ")                  \
    X(If_Range, "If-Range: ")                            \
    X(If_Unmodified_Since, "If-Unmodified-Since: ")      \
    X(Max_Forwards, "Max-Forwards: ")                    \
    X(Proxy_Authorization, "Proxy-Authorization: ")      \
    X(Range, "Range: ")                                  \
    X(TE, "TE: ")
#define ORV_HTTP_RESPONSE_FIELDS(X)               \
    X(Location, "Location: ")                     \
    X(Server, "Server: ")                         \
    X(WWW_Authenticate, "WWW-Authenticate: ")
#define ORV_HTTP_RESPONSE_FIELDS_1_1(X)               \
    X(Accept_Ranges, "Accept-Ranges: ")               \
    X(Age, "Age: ")                                   \
    X(ETag, "ETag: ")                                 \
    X(Proxy_Authenticate, "Proxy-Authenticate: ")     \
    X(Retry_After, "Retry-After: ")                   \
    X(Vary, "Vary: ")

// Declaration helpers for the field lists.
#define ORV_HTTP_FIELD_MEMBER(N, T) std::string m_##N;
#define ORV_HTTP_FIELD_ACCESSORS(N, T)   \
    std::string &get##N() { return m_##N; } \
    void set##N(std::string const &value);
// The getter and setter of a field: pure virtual, overriding, or plain.
#define ORV_HTTP_PURE_ACCESSORS(N, T)          \
    virtual std::string &get##N() = 0; \
    virtual void set##N(std::string const &value) = 0;
#define ORV_HTTP_OVERRIDE_ACCESSORS(N, T)     \
    std::string &get##N() override; \
    void set##N(std::string const &value) override;
#define ORV_HTTP_PLAIN_ACCESSORS(N, T) \
    std::string &get##N();             \
    void set##N(std::string const &value);

// The request line of a request: method, URI (without its leading "/"),
// protocol code and version.
class HTTPRequestLine {
public:
    HTTPRequestLine();
    virtual ~HTTPRequestLine();

    void setMethod(std::string const &method);
    void setURI(std::string const &uri);
    void setProtocol(int32_t protocol);
    void setVersion(int32_t version);
    std::string const &getMethod() const { return m_method; }
    std::string const &getURI() const { return m_uri; }
    int32_t getProtocol() const { return m_protocol; }
    int32_t getVersion() const { return m_version; }

    // Builds "METHOD /URI HTTP/major.minor\r\n" into the line field and returns it.
    std::string &getLine();

private:
    std::string m_line;
    std::string m_method;
    std::string m_uri;
    int32_t m_protocol;
    int32_t m_version;
};

// The parsed first line of a response.
class HTTPStatusLine {
public:
    HTTPStatusLine();
    virtual ~HTTPStatusLine();

    // Parses "PROTO/major.minor code reason"; never fails, what cannot be read
    // keeps its earlier value.
    void setStatusLine(std::string const &line);
    std::string const &getLine() const { return m_line; }
    int32_t getProtocol() const { return m_protocol; }
    int32_t getVersion() const { return m_version; }
    int32_t getStatusCode() const { return m_statusCode; }

private:
    std::string m_line;
    int32_t m_protocol;
    int32_t m_version;
    int32_t m_statusCode;
};

// Root of every header class.
class HTTPHeader {
public:
    class HTTPGeneralHeader {
    public:
        HTTPGeneralHeader();
        virtual ~HTTPGeneralHeader();
        virtual std::string buildGeneralHeader();
        ORV_HTTP_GENERAL_FIELDS(ORV_HTTP_FIELD_ACCESSORS)
    private:
        ORV_HTTP_GENERAL_FIELDS(ORV_HTTP_FIELD_MEMBER)
    };

    class HTTPEntityHeader {
    public:
        HTTPEntityHeader();
        virtual ~HTTPEntityHeader();
        virtual std::string buildEntityHeader();
        ORV_HTTP_ENTITY_FIELDS(ORV_HTTP_FIELD_ACCESSORS)
    private:
        ORV_HTTP_ENTITY_FIELDS(ORV_HTTP_FIELD_MEMBER)
    };

    virtual ~HTTPHeader();
    ORV_HTTP_GENERAL_FIELDS(ORV_HTTP_PURE_ACCESSORS)
    ORV_HTTP_ENTITY_FIELDS(ORV_HTTP_PURE_ACCESSORS)

    // Sets field to headerText followed by value, or empties it for an empty value.
    static void setField(std::string &field, char const *headerText, std::string const &value);
};

// The HTTP/1.1 additions to the general and entity fields.
class HTTPHeader_1_1 : public HTTPHeader {
public:
    class HTTPGeneralHeader_1_1 : public HTTPHeader::HTTPGeneralHeader {
    public:
        HTTPGeneralHeader_1_1();
        ~HTTPGeneralHeader_1_1() override;
        std::string buildGeneralHeader() override;
        ORV_HTTP_GENERAL_FIELDS_1_1(ORV_HTTP_FIELD_ACCESSORS)
    private:
        ORV_HTTP_GENERAL_FIELDS_1_1(ORV_HTTP_FIELD_MEMBER)
    };

    class HTTPEntityHeader_1_1 : public HTTPHeader::HTTPEntityHeader {
    public:
        HTTPEntityHeader_1_1();
        ~HTTPEntityHeader_1_1() override;
        std::string buildEntityHeader() override;
        ORV_HTTP_ENTITY_FIELDS_1_1(ORV_HTTP_FIELD_ACCESSORS)
    private:
        ORV_HTTP_ENTITY_FIELDS_1_1(ORV_HTTP_FIELD_MEMBER)
    };

    ~HTTPHeader_1_1() override;
    ORV_HTTP_GENERAL_FIELDS_1_1(ORV_HTTP_PURE_ACCESSORS)
    ORV_HTTP_ENTITY_FIELDS_1_1(ORV_HTTP_PURE_ACCESSORS)
};

// Kept for the model's symmetry; the HTTP/1.0 message headers derive from
// HTTPHeader directly.
class HTTPHeader_1_0 : public HTTPHeader {
public:
    ~HTTPHeader_1_0() override;
};

// Request headers: the request line and the request fields.
class HTTPRequestMessageHeader : public HTTPHeader {
public:
    class HTTPRequestHeader {
    public:
        HTTPRequestHeader();
        virtual ~HTTPRequestHeader();
        virtual std::string buildRequestHeader();
        ORV_HTTP_REQUEST_FIELDS(ORV_HTTP_FIELD_ACCESSORS)
    private:
        ORV_HTTP_REQUEST_FIELDS(ORV_HTTP_FIELD_MEMBER)
    };

    ~HTTPRequestMessageHeader() override;
    HTTPRequestLine &getRequestLine() { return m_requestLine; }
    ORV_HTTP_REQUEST_FIELDS(ORV_HTTP_PURE_ACCESSORS)

private:
    HTTPRequestLine m_requestLine;
};

class HTTPRequestMessageHeader_1_0 : public HTTPRequestMessageHeader {
public:
    HTTPRequestMessageHeader_1_0();
    ~HTTPRequestMessageHeader_1_0() override;
    ORV_HTTP_GENERAL_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_ENTITY_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_REQUEST_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)

    // Request line, general, entity and request lines, then the empty line.
    std::string buildRequestHeader();

private:
    HTTPHeader::HTTPGeneralHeader m_general;
    HTTPRequestMessageHeader::HTTPRequestHeader m_request;
    HTTPHeader::HTTPEntityHeader m_entity;
};

class HTTPRequestMessageHeader_1_1 : public virtual HTTPRequestMessageHeader,
                                     public virtual HTTPHeader_1_1 {
public:
    class HTTPRequestHeader_1_1 : public HTTPRequestMessageHeader::HTTPRequestHeader {
    public:
        HTTPRequestHeader_1_1();
        ~HTTPRequestHeader_1_1() override;
        std::string buildRequestHeader() override;
        ORV_HTTP_REQUEST_FIELDS_1_1(ORV_HTTP_FIELD_ACCESSORS)
    private:
        ORV_HTTP_REQUEST_FIELDS_1_1(ORV_HTTP_FIELD_MEMBER)
    };

    HTTPRequestMessageHeader_1_1();
    ~HTTPRequestMessageHeader_1_1() override;
    // One override reaches the field through either HTTPHeader part.
    ORV_HTTP_GENERAL_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_ENTITY_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_GENERAL_FIELDS_1_1(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_ENTITY_FIELDS_1_1(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_REQUEST_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_REQUEST_FIELDS_1_1(ORV_HTTP_PLAIN_ACCESSORS)

    std::string buildRequestHeader();

private:
    HTTPHeader_1_1::HTTPGeneralHeader_1_1 m_general;
    HTTPRequestMessageHeader_1_1::HTTPRequestHeader_1_1 m_request;
    HTTPHeader_1_1::HTTPEntityHeader_1_1 m_entity;
};

// Response headers: the status line and the response fields.
class HTTPResponseMessageHeader : public HTTPHeader {
public:
    class HTTPResponseHeader {
    public:
        HTTPResponseHeader();
        virtual ~HTTPResponseHeader();
        ORV_HTTP_RESPONSE_FIELDS(ORV_HTTP_FIELD_ACCESSORS)
    private:
        ORV_HTTP_RESPONSE_FIELDS(ORV_HTTP_FIELD_MEMBER)
    };

    ~HTTPResponseMessageHeader() override;
    HTTPStatusLine &getStatusLine() { return m_statusLine; }
    ORV_HTTP_RESPONSE_FIELDS(ORV_HTTP_PURE_ACCESSORS)

private:
    HTTPStatusLine m_statusLine;
};

class HTTPResponseMessageHeader_1_0 : public HTTPResponseMessageHeader {
public:
    HTTPResponseMessageHeader_1_0();
    ~HTTPResponseMessageHeader_1_0() override;
    ORV_HTTP_GENERAL_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_ENTITY_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_RESPONSE_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)

private:
    HTTPHeader::HTTPGeneralHeader m_general;
    HTTPResponseMessageHeader::HTTPResponseHeader m_response;
    HTTPHeader::HTTPEntityHeader m_entity;
};

class HTTPResponseMessageHeader_1_1 : public virtual HTTPResponseMessageHeader,
                                      public virtual HTTPHeader_1_1 {
public:
    class HTTPResponseHeader_1_1 : public HTTPResponseMessageHeader::HTTPResponseHeader {
    public:
        HTTPResponseHeader_1_1();
        ~HTTPResponseHeader_1_1() override;
        ORV_HTTP_RESPONSE_FIELDS_1_1(ORV_HTTP_FIELD_ACCESSORS)
    private:
        ORV_HTTP_RESPONSE_FIELDS_1_1(ORV_HTTP_FIELD_MEMBER)
    };

    HTTPResponseMessageHeader_1_1();
    ~HTTPResponseMessageHeader_1_1() override;
    ORV_HTTP_GENERAL_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_ENTITY_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_GENERAL_FIELDS_1_1(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_ENTITY_FIELDS_1_1(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_RESPONSE_FIELDS(ORV_HTTP_OVERRIDE_ACCESSORS)
    ORV_HTTP_RESPONSE_FIELDS_1_1(ORV_HTTP_PLAIN_ACCESSORS)

private:
    HTTPHeader_1_1::HTTPGeneralHeader_1_1 m_general;
    HTTPResponseMessageHeader_1_1::HTTPResponseHeader_1_1 m_response;
    HTTPHeader_1_1::HTTPEntityHeader_1_1 m_entity;
};

#endif
