/*
 * Carries out HTTP/1.0 exchanges over a socket the client owns. get, post and head differ only in
 * the method name they pass to exchange, which builds the request and calls getResponse; that
 * sends the text through sendRequest and has the response object parse the raw answer.
 * makeConnection must have succeeded first, otherwise sendRequest reports that there is no
 * connection. Throughout, m_status is STATUS_CONNECTED exactly while m_socket is set, and
 * makeConnection and closeConnection change the two together.
 */
#include "adapters/http/HTTPClient.h"

#include <chrono>
#include <memory>
#include <new>

#include "adapters/http/HTTPMessage.h"
#include "adapters/http/HTTPResult.h"
#include "adapters/http/HTTPSettings.h"
#include "adapters/http/HTTPSocket.h"
#include "adapters/http/HTTPTrace.h"

namespace {
const char *const USER_AGENT = "RUVOClient/1.0";
}

HTTPClient_1_0::HTTPClient_1_0()
    : m_remotePort(80), m_status(STATUS_NOT_CONNECTED), m_socket(nullptr)
{
}

HTTPClient_1_0::HTTPClient_1_0(std::string &host, int port)
    : m_remoteHost(host), m_remotePort(port), m_status(STATUS_NOT_CONNECTED), m_socket(nullptr)
{
    // The result is dropped here; the caller learns from getConnectionStatus whether the
    // connection was made.
    makeConnection(host, port);
}

HTTPClient_1_0::HTTPClient_1_0(char const *host, int port)
    : m_remoteHost(host != nullptr ? host : ""), m_remotePort(port),
      m_status(STATUS_NOT_CONNECTED), m_socket(nullptr)
{
    // Passes the original pointer, not the stored copy, so a null host ends in HTTP_ERR_CONNECT
    // and the client stays unconnected.
    makeConnection(host, port);
}

HTTPClient_1_0::~HTTPClient_1_0()
{
    delete m_socket;
}

int32_t HTTPClient_1_0::makeConnection(std::string &host, int port)
{
    return makeConnection(host.c_str(), port);
}

int32_t HTTPClient_1_0::makeConnection(char const *host, int port)
{
    HTTP_TRACE_ENTER("makeConnection");
    if (host == nullptr) {
        HTTP_TRACE_EXIT("makeConnection");
        return HTTP_ERR_CONNECT;
    }
    if (m_status == STATUS_CONNECTED) {
        // The same host and port keep the open socket. The host is compared as text, so another
        // spelling of the same host closes it and connects anew.
        if (m_remoteHost == host && m_remotePort == port) {
            HTTP_TRACE_EXIT("makeConnection");
            return HTTP_OK;
        }
        closeConnection();
    }
    // Host and port are stored before the attempt, so after a failure they name the target that
    // was tried, not the last one reached.
    m_remoteHost = host;
    m_remotePort = port;
    HTTPSocket *socket = new (std::nothrow) HTTPSocket();
    if (socket == nullptr) {
        HTTP_TRACE_EXIT("makeConnection");
        return HTTP_ERR_SOCKET;
    }
    int32_t rc = socket->create(host, port);
    if (rc != HTTP_OK) {
        delete socket;
        HTTP_TRACE_EXIT("makeConnection");
        return rc;
    }
    // The member takes over the socket only after create succeeded; until then the local pointer
    // owns it and the failure path above deletes it.
    delete m_socket;
    m_socket = socket;
    m_status = STATUS_CONNECTED;
    HTTP_TRACE_EXIT("makeConnection");
    return HTTP_OK;
}

int32_t HTTPClient_1_0::closeConnection()
{
    HTTP_TRACE_ENTER("closeConnection");
    if (m_status == STATUS_CONNECTED) {
        delete m_socket;
        m_socket = nullptr;
        m_status = STATUS_NOT_CONNECTED;
    }
    HTTP_TRACE_EXIT("closeConnection");
    return 0;
}

int32_t HTTPClient_1_0::getConnectionStatus()
{
    HTTP_TRACE_ENTER("getConnectionStatus");
    return m_status;
}

std::string &HTTPClient_1_0::getRemoteHost()
{
    HTTP_TRACE_ENTER("getRemoteHost");
    return m_remoteHost;
}

int32_t HTTPClient_1_0::getRemotePort() const
{
    HTTP_TRACE_ENTER("getRemotePort");
    return m_remotePort;
}

std::string HTTPClient_1_0::getName() const { return "HyperText Transfer Protocol"; }
int32_t HTTPClient_1_0::getFamily() const { return 0x10002; }
int32_t HTTPClient_1_0::getType() const { return HTTP_PROTOCOL_HTTP; }
int32_t HTTPClient_1_0::getVersion() const { return HTTP_VERSION_1_0; }

int32_t HTTPClient_1_0::get(std::string &uri, std::string &content)
{
    HTTP_TRACE_ENTER("get");
    int32_t rc = exchange("GET", uri, content);
    HTTP_TRACE_EXIT("get");
    return rc;
}

int32_t HTTPClient_1_0::post(std::string &uri, std::string &content)
{
    HTTP_TRACE_ENTER("post");
    int32_t rc = exchange("POST", uri, content);
    HTTP_TRACE_EXIT("post");
    return rc;
}

int32_t HTTPClient_1_0::head(std::string &uri, std::string &content)
{
    HTTP_TRACE_ENTER("head");
    int32_t rc = exchange("HEAD", uri, content);
    HTTP_TRACE_EXIT("head");
    return rc;
}

int32_t HTTPClient_1_0::exchange(char const *method, std::string &uri, std::string &content)
{
    // The target travels inside the request line: a blank, a line break or any
    // other control byte would change the request's structure (a second line,
    // a header of the caller's making), so such a target is refused.
    for (unsigned char c : uri) {
        // The bytes are read as unsigned, so 0x80 and above pass; as signed characters they would
        // be negative and fall under the 0x20 test. An empty target passes too.
        if (c <= 0x20 || c == 0x7f)
            return HTTP_ERR_BAD_TARGET;
    }
    try {
        HTTPRequest_1_0 request;
        HTTPResponse_1_0 response;
        HTTPRequestLine &line = request.getMessageHeader().getRequestLine();
        line.setMethod(method);
        line.setProtocol(HTTP_PROTOCOL_HTTP);
        line.setVersion(HTTP_VERSION_1_0);
        line.setURI(uri);
        request.getMessageHeader().setUser_Agent(USER_AGENT);
        int32_t rc = getResponse(&request, &response);
        if (rc != HTTP_OK)
            return rc;
        // Assigned only after sending and parsing have both succeeded, which keeps the caller's
        // content untouched on failure.
        content = response.getContent();
        return HTTP_OK;
    } catch (std::bad_alloc const &) {
        // Building the request, collecting the answer and parsing it all allocate; a shortage in
        // one of them becomes a result code here instead of leaving as an exception.
        return HTTP_ERR_NO_MEMORY;
    }
}

int32_t HTTPClient_1_0::getResponse(HTTPRequest_1_0 *request, HTTPResponse_1_0 *response)
{
    HTTP_TRACE_ENTER("getResponse");
    if (request == nullptr || response == nullptr) {
        HTTP_TRACE_EXIT("getResponse");
        return HTTP_ERR_NO_MESSAGE;
    }
    std::string text = request->buildRequest();
    std::string answer;
    int32_t rc = sendRequest(text, answer);
    if (rc == HTTP_OK)
        rc = response->analyseResponse(answer);
    HTTP_TRACE_EXIT("getResponse");
    return rc;
}

int32_t HTTPClient_1_0::sendRequest(std::string &request, std::string &response)
{
    HTTP_TRACE_ENTER("sendRequest");
    if (m_status != STATUS_CONNECTED || m_socket == nullptr) {
        HTTP_TRACE_EXIT("sendRequest");
        return HTTP_ERR_NOT_CONNECTED;
    }
    // The count is kept and judged only after the receive loop, where a short send takes
    // precedence over the other failures.
    int32_t sent = m_socket->sendMessage(request.data(), static_cast<int>(request.size()));

    std::unique_ptr<char[]> buffer(new (std::nothrow) char[RECEIVE_PASS_BYTES + 1]);
    if (!buffer) {
        HTTP_TRACE_EXIT("sendRequest");
        return HTTP_ERR_NO_MEMORY;
    }
    // The deadline is one fixed point in time for the whole receive loop, not a fresh allowance
    // per pass, so a server that trickles bytes cannot stretch it. A setting of 0 or less means no
    // deadline.
    int exchangeMillis = HTTPSettings::getExchangeTimeoutMillis();
    if (exchangeMillis > 0)
        m_socket->setDeadline(std::chrono::steady_clock::now() +
                              std::chrono::milliseconds(exchangeMillis));
    else
        m_socket->clearDeadline();
    std::size_t limit = HTTPSettings::getMaxAnswerBytes();

    response.clear();
    std::size_t total = 0;
    bool tooLarge = false;
    int32_t n;
    do {
        n = m_socket->recvMessage(buffer.get(), RECEIVE_PASS_BYTES);
        if (n > 0) {
            total += static_cast<std::size_t>(n);
            // Counted before appending, so response never grows beyond the limit. With a limit of
            // 200000, a first full pass of 131072 bytes is kept and a second one makes 262144,
            // which ends the loop.
            if (total > limit) {
                tooLarge = true;
                break;
            }
            // Every byte received is kept, NUL bytes included.
            response.append(buffer.get(), static_cast<std::size_t>(n));
        }
    } while (n > 0);
    // Has to be asked before the deadline is cleared in the next step.
    bool timedOut = m_socket->deadlinePassed();
    m_socket->clearDeadline();

    int32_t rc = HTTP_OK;
    if (sent != static_cast<int32_t>(request.size()))
        rc = HTTP_ERR_SEND;
    else if (tooLarge) {
        // The part collected so far is dropped, so a cut-off answer cannot be taken for a whole
        // one.
        response.clear();
        rc = HTTP_ERR_NO_MEMORY;
    } else if (total == 0 || timedOut)
        rc = HTTP_ERR_RECEIVE;
    HTTP_TRACE_EXIT("sendRequest");
    return rc;
}
