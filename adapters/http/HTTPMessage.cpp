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

// Where the text after the header lines that begin at pos starts: past the
// empty line that ends the header, or the end of the text. Read by position:
// cutting each line off the front would copy the rest of the answer once per
// header line, which makes a long header cost time in its square.
std::size_t skipHeader(std::string const &text, std::size_t pos)
{
    while (pos < text.size()) {
        std::size_t lf = text.find('\n', pos);
        if (lf == std::string::npos)
            return text.size();
        bool empty = lf == pos || (lf == pos + 1 && text[pos] == '\r');
        pos = lf + 1;
        if (empty)
            break;
    }
    return pos;
}

// The one reading of an answer both response versions share: status line,
// header, body; HTTP_OK only for status 200. The text is shortened once, to
// what follows the header.
template <class Response>
int analyse(Response &response, std::string &text)
{
    HTTP_TRACE_ENTER("analyseResponse");
    HTTPTrace::message([&] { return "response is : " + text; });
    std::size_t pos = 0;
    std::string statusLine = HTTPMessageBody::readLine(text, pos);
    response.getMessageHeader().getStatusLine().setStatusLine(statusLine);
    text.erase(0, skipHeader(text, pos));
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
void HTTPResponse_1_0::analyseHeader(std::string &text) { text.erase(0, skipHeader(text, 0)); }
void HTTPResponse_1_0::analyseBody(std::string &text) { getMessageBody().setStringToHTML(text); }

HTTPResponse_1_1::HTTPResponse_1_1() {}
HTTPResponse_1_1::~HTTPResponse_1_1() {}

int HTTPResponse_1_1::analyseResponse(std::string &text) { return analyse(*this, text); }
std::string HTTPResponse_1_1::getContent() { return getMessageBody().getBodyContent(); }
void HTTPResponse_1_1::analyseHeader(std::string &text) { text.erase(0, skipHeader(text, 0)); }
void HTTPResponse_1_1::analyseBody(std::string &text) { getMessageBody().setStringToHTML(text); }
