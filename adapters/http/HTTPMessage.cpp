#include "adapters/http/HTTPMessage.h"

#include "adapters/http/HTTPResult.h"
#include "adapters/http/HTTPTrace.h"

HTTPMessage::HTTPMessage() {}
HTTPMessage::~HTTPMessage() {}

HTTPRequest::~HTTPRequest() {}

HTTPRequest_1_0::HTTPRequest_1_0() {}
HTTPRequest_1_0::~HTTPRequest_1_0() {}
std::string HTTPRequest_1_0::buildRequest()
{
    return m_header.buildRequestHeader() + getMessageBody().buildMessageBody();
}

HTTPRequest_1_1::HTTPRequest_1_1() {}
HTTPRequest_1_1::~HTTPRequest_1_1() {}
std::string HTTPRequest_1_1::buildRequest()
{
    return m_header.buildRequestHeader() + getMessageBody().buildMessageBody();
}

HTTPResponse::~HTTPResponse() {}

std::string HTTPResponse::getOneLine(std::string &text)
{
    return HTTPMessageBody::getOneLine(text);
}

namespace {

// Drops header lines until the empty line that ends the header, or the text ends.
void skipHeader(std::string &text)
{
    while (!text.empty()) {
        if (HTTPResponse::getOneLine(text).empty())
            break;
    }
}

} // namespace

HTTPResponse_1_0::HTTPResponse_1_0() {}
HTTPResponse_1_0::~HTTPResponse_1_0() {}

int HTTPResponse_1_0::analyseResponse(std::string &text)
{
    HTTP_TRACE_ENTER("analyseResponse");
    if (HTTPTrace::enabled())
        HTTPTrace::message("response is : " + text);
    std::string statusLine = getOneLine(text);
    m_header.getStatusLine().setStatusLine(statusLine);
    analyseHeader(text);
    analyseBody(text);
    int result = m_header.getStatusLine().getStatusCode() == 200 ? HTTP_OK : HTTP_ERR_RECEIVE;
    HTTP_TRACE_EXIT("analyseResponse");
    return result;
}

std::string HTTPResponse_1_0::getContent() { return getMessageBody().getBodyContent(); }
void HTTPResponse_1_0::analyseHeader(std::string &text) { skipHeader(text); }
void HTTPResponse_1_0::analyseBody(std::string &text) { getMessageBody().setStringToHTML(text); }

HTTPResponse_1_1::HTTPResponse_1_1() {}
HTTPResponse_1_1::~HTTPResponse_1_1() {}

int HTTPResponse_1_1::analyseResponse(std::string &text)
{
    std::string statusLine = getOneLine(text);
    m_header.getStatusLine().setStatusLine(statusLine);
    analyseHeader(text);
    analyseBody(text);
    return m_header.getStatusLine().getStatusCode() == 200 ? HTTP_OK : HTTP_ERR_RECEIVE;
}

std::string HTTPResponse_1_1::getContent() { return getMessageBody().getBodyContent(); }
void HTTPResponse_1_1::analyseHeader(std::string &text) { skipHeader(text); }
void HTTPResponse_1_1::analyseBody(std::string &text) { getMessageBody().setStringToHTML(text); }
