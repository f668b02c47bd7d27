// The HTTP/1.0 client: one connection to a web server (a switch's embedded web
// server), one GET, POST or HEAD per connection, the answer collected until the
// server stops and parsed into the page content.
#ifndef ADAPTERS_HTTP_HTTPCLIENT_H
#define ADAPTERS_HTTP_HTTPCLIENT_H

#include <cstdint>
#include <string>

class HTTPSocket;
class HTTPRequest_1_0;
class HTTPResponse_1_0;

class IProtocol {
public:
    virtual std::string getName() const = 0;
    virtual int32_t getFamily() const = 0;
    virtual int32_t getType() const = 0;
    virtual int32_t getVersion() const = 0;
};

class IHTTP_1_0 : public IProtocol {
public:
    // uri is the request target without its leading "/"; on success content is
    // replaced by the page content, on failure it is left alone. A target with
    // a blank, a line break or another control byte is refused (-1006).
    virtual int32_t get(std::string &uri, std::string &content) = 0;
    virtual int32_t post(std::string &uri, std::string &content) = 0;
    virtual int32_t head(std::string &uri, std::string &content) = 0;
};

class IHTTPClient {
public:
    virtual int32_t makeConnection(std::string &host, int port) = 0;
    virtual int32_t makeConnection(char const *host, int port) = 0;
    virtual int32_t closeConnection() = 0;
    virtual int32_t getConnectionStatus() = 0;
    virtual std::string &getRemoteHost() = 0;
    virtual int32_t getRemotePort() const = 0;
};

class HTTPClient_1_0 : public IHTTPClient, public IHTTP_1_0 {
public:
    static const int32_t STATUS_NOT_CONNECTED = 1;
    static const int32_t STATUS_CONNECTED = 2;
    static const int32_t RECEIVE_PASS_BYTES = 0x20000;   // bytes read per pass

    HTTPClient_1_0();
    HTTPClient_1_0(std::string &host, int port);
    HTTPClient_1_0(char const *host, int port);

    HTTPClient_1_0(HTTPClient_1_0 const &) = delete;
    HTTPClient_1_0 &operator=(HTTPClient_1_0 const &) = delete;

    int32_t makeConnection(std::string &host, int port) override;
    int32_t makeConnection(char const *host, int port) override;
    int32_t closeConnection() override;
    int32_t getConnectionStatus() override;
    std::string &getRemoteHost() override;
    int32_t getRemotePort() const override;
    virtual ~HTTPClient_1_0();
    int32_t get(std::string &uri, std::string &content) override;
    int32_t post(std::string &uri, std::string &content) override;
    int32_t head(std::string &uri, std::string &content) override;
    std::string getName() const override;
    int32_t getFamily() const override;
    int32_t getType() const override;
    int32_t getVersion() const override;

    // Sends request and lets response analyse the answer.
    int32_t getResponse(HTTPRequest_1_0 *request, HTTPResponse_1_0 *response);
    // Sends the request text and collects the raw answer in response.
    int32_t sendRequest(std::string &request, std::string &response);

private:
    int32_t exchange(char const *method, std::string &uri, std::string &content);

    std::string m_remoteHost;
    int32_t m_remotePort;
    int32_t m_status;
    HTTPSocket *m_socket;
};

#endif
