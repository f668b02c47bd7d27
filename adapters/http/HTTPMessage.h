// HTTP messages as objects: a request serialises itself into the text the
// client sends, a response takes the received text apart.
#ifndef ADAPTERS_HTTP_HTTPMESSAGE_H
#define ADAPTERS_HTTP_HTTPMESSAGE_H

#include <string>

#include "adapters/http/HTMLDocument.h"
#include "adapters/http/HTTPHeader.h"

class HTTPMessage {
public:
    HTTPMessage();
    virtual ~HTTPMessage();
    HTTPMessageBody &getMessageBody() { return m_body; }

private:
    HTTPMessageBody m_body;
};

class HTTPRequest : public HTTPMessage {
public:
    ~HTTPRequest() override;
    // The complete request text: header, empty line, body.
    virtual std::string buildRequest() = 0;
};

class HTTPRequest_1_0 : public HTTPRequest {
public:
    HTTPRequest_1_0();
    ~HTTPRequest_1_0() override;
    std::string buildRequest() override;
    HTTPRequestMessageHeader_1_0 &getMessageHeader() { return m_header; }

private:
    HTTPRequestMessageHeader_1_0 m_header;
};

class HTTPRequest_1_1 : public HTTPRequest {
public:
    HTTPRequest_1_1();
    ~HTTPRequest_1_1() override;
    std::string buildRequest() override;
    HTTPRequestMessageHeader_1_1 &getMessageHeader() { return m_header; }

private:
    HTTPRequestMessageHeader_1_1 m_header;
};

class HTTPResponse : public HTTPMessage {
public:
    ~HTTPResponse() override;
    // Parses a received answer; 0 for status 200, else HTTP_ERR_RECEIVE (-1008).
    virtual int analyseResponse(std::string &text) = 0;
    // The content lines of the page body.
    virtual std::string getContent() = 0;
    // The line cutter of HTTPMessageBody::getOneLine.
    static std::string getOneLine(std::string &text);
};

class HTTPResponse_1_0 : public HTTPResponse {
public:
    HTTPResponse_1_0();
    ~HTTPResponse_1_0() override;
    int analyseResponse(std::string &text) override;
    std::string getContent() override;
    HTTPResponseMessageHeader_1_0 &getMessageHeader() { return m_header; }
    // Drops the header lines up to and including the empty line that ends them.
    void analyseHeader(std::string &text);
    // Splits the rest of the answer into the message body.
    void analyseBody(std::string &text);

private:
    HTTPResponseMessageHeader_1_0 m_header;
};

class HTTPResponse_1_1 : public HTTPResponse {
public:
    HTTPResponse_1_1();
    ~HTTPResponse_1_1() override;
    int analyseResponse(std::string &text) override;
    std::string getContent() override;
    HTTPResponseMessageHeader_1_1 &getMessageHeader() { return m_header; }
    void analyseHeader(std::string &text);
    void analyseBody(std::string &text);

private:
    HTTPResponseMessageHeader_1_1 m_header;
};

#endif
