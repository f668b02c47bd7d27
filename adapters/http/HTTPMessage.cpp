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

// The one reading of an answer both response versions share: status line,
// header, body; HTTP_OK only for status 200.
template <class Response>
int analyse(Response &response, std::string &text)
{
    HTTP_TRACE_ENTER("analyseResponse");
    if (HTTPTrace::enabled())
        HTTPTrace::message("response is : " + text);
    std::string statusLine = HTTPResponse::getOneLine(text);
    response.getMessageHeader().getStatusLine().setStatusLine(statusLine);
    response.analyseHeader(text);
    response.analyseBody(text);
    int result = response.getMessageHeader().getStatusLine().getStatusCode() == 200 ? HTTP_OK
                                                                                     : HTTP_ERR_RECEIVE;
    HTTP_TRACE_EXIT("analyseResponse");
    return result;
}

} // namespace

HTTPResponse_1_0::HTTPResponse_1_0() {}
HTTPResponse_1_0::~HTTPResponse_1_0() {}

int HTTPResponse_1_0::analyseResponse(std::string &text) { return analyse(*this, text); }
std::string HTTPResponse_1_0::getContent() { return getMessageBody().getBodyContent(); }
void HTTPResponse_1_0::analyseHeader(std::string &text) { skipHeader(text); }
void HTTPResponse_1_0::analyseBody(std::string &text) { getMessageBody().setStringToHTML(text); }

HTTPResponse_1_1::HTTPResponse_1_1() {}
HTTPResponse_1_1::~HTTPResponse_1_1() {}

int HTTPResponse_1_1::analyseResponse(std::string &text) { return analyse(*this, text); }
std::string HTTPResponse_1_1::getContent() { return getMessageBody().getBodyContent(); }
void HTTPResponse_1_1::analyseHeader(std::string &text) { skipHeader(text); }
void HTTPResponse_1_1::analyseBody(std::string &text) { getMessageBody().setStringToHTML(text); }
