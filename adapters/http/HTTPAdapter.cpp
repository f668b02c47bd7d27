/*
 * Fetches pages through an HTTP client and turns them into a list of lines. GetDataPage calls
 * getPage, which runs a single exchange through oneExchange, then cuts the content into lines with
 * readPageLine and stores them with insertLine. PostDataPage joins its lines and goes through
 * postPage the same way. The adapter owns both the client and the line list; ClearHTTPConnection
 * leaves the client null, and page calls then fail until SetHTTPConnection makes a new one.
 */
#include "adapters/http/HTTPAdapter.h"

#include <new>

#include "adapters/http/HTMLDocument.h"
#include "adapters/http/HTTPClient.h"
#include "adapters/http/HTTPResult.h"
#include "adapters/http/HTTPTrace.h"

namespace {

// One exchange on a connection of its own: connect, run the exchange, close.
template <typename Exchange>
int32_t oneExchange(HTTPClient_1_0 *client, std::string &host, int port, Exchange exchange)
{
    if (client == nullptr)
        return HTTP_ERR_NOT_CONNECTED;
    int32_t rc = client->makeConnection(host, port);
    if (rc == HTTP_OK)
        rc = exchange(*client);
    // Closing also after a failed connect or exchange leaves the client unconnected, so the next
    // call opens a new connection rather than reusing this one.
    client->closeConnection();
    return rc;
}

} // namespace

HTTPAdapter::HTTPAdapter() : m_client(new HTTPClient_1_0()) {}

HTTPAdapter::~HTTPAdapter()
{
    m_lines.clear();
    delete m_client;
}

int32_t HTTPAdapter::GetDataPage(char const *page, std::list<std::string> **lines)
{
    // The other overload takes a non-const string reference, so it needs a named string. A null
    // page becomes an empty target.
    std::string name = page != nullptr ? page : "";
    return GetDataPage(name, lines);
}

int32_t HTTPAdapter::GetDataPage(std::string &page, std::list<std::string> **lines)
{
    HTTP_TRACE_ENTER("GetDataPage");
    // Cleared before anything can fail, so a failed read does not leave the lines of an earlier
    // page behind. Lists handed out earlier are this same list and empty with it.
    m_lines.clear();
    if (m_client == nullptr) {
        HTTP_TRACE_EXIT("GetDataPage");
        return HTTP_ERR_NOT_CONNECTED;
    }
    int32_t rc;
    try {
        std::string content;
        rc = getPage(page, content);
        if (rc == HTTP_OK) {
            std::size_t pos = 0;
            while (pos < content.size()) {
                std::string line = readPageLine(content, pos);
                // Line feeds at the end of the content keep pos short of its size; readPageLine
                // then skips them and returns an empty line, which must not reach the test of its
                // first character.
                if (line.empty())
                    break;
                if (line[0] != '<')
                    insertLine(line);
            }
            if (lines != nullptr)
                *lines = &m_lines;
        }
    } catch (std::bad_alloc const &) {
        // Memory can run out halfway through the page; the lines stored so far are dropped so that
        // no partial list remains.
        m_lines.clear();
        rc = HTTP_ERR_NO_MEMORY;
    }
    HTTP_TRACE_EXIT("GetDataPage");
    return rc;
}

int32_t HTTPAdapter::PostDataPage(std::list<std::string> *lines)
{
    HTTP_TRACE_ENTER("PostDataPage");
    if (m_client == nullptr) {
        HTTP_TRACE_EXIT("PostDataPage");
        return HTTP_ERR_NOT_CONNECTED;
    }
    int32_t rc;
    try {
        std::string joined;
        if (lines != nullptr) {
            for (std::string const &l : *lines) {
                joined += l;
                // Each line gets a "&", the last one too: "a" and "b" give "a&b&". The result is
                // sent as the request target, so a blank or control byte in a line makes the
                // client refuse the post.
                joined += "&";
            }
        }
        std::string answer;
        rc = postPage(joined, answer);
    } catch (std::bad_alloc const &) {
        rc = HTTP_ERR_NO_MEMORY;
    }
    HTTP_TRACE_EXIT("PostDataPage");
    return rc;
}

int32_t HTTPAdapter::SetHTTPConnection()
{
    HTTP_TRACE_ENTER("SetHTTPConnection");
    HTTPClient_1_0 *client = new (std::nothrow) HTTPClient_1_0();
    if (client == nullptr) {
        HTTP_TRACE_EXIT("SetHTTPConnection");
        return HTTP_ERR_NO_MEMORY;
    }
    // The old client goes only once the new one exists, so a shortage of memory leaves the adapter
    // with the client it had.
    delete m_client;
    m_client = client;
    HTTP_TRACE_EXIT("SetHTTPConnection");
    return HTTP_OK;
}

int32_t HTTPAdapter::ClearHTTPConnection()
{
    HTTP_TRACE_ENTER("ClearHTTPConnection");
    delete m_client;
    m_client = nullptr;
    HTTP_TRACE_EXIT("ClearHTTPConnection");
    return HTTP_OK;
}

int32_t HTTPAdapter::getPage(std::string &page, std::string &content)
{
    HTTP_TRACE_ENTER("getPage");
    int32_t rc = oneExchange(m_client, m_remoteHost, HTTP_PORT,
                             [&](HTTPClient_1_0 &client) { return client.get(page, content); });
    HTTP_TRACE_EXIT("getPage");
    return rc;
}

int32_t HTTPAdapter::postPage(std::string &text, std::string &content)
{
    HTTP_TRACE_ENTER("postPage");
    int32_t rc = oneExchange(m_client, m_remoteHost, HTTP_PORT,
                             [&](HTTPClient_1_0 &client) { return client.post(text, content); });
    HTTP_TRACE_EXIT("postPage");
    return rc;
}

std::string HTTPAdapter::readPageLine(std::string const &text, std::size_t &pos)
{
    // Blank lines of a lone line feed are skipped; the rest is the body's own line reading.
    pos = text.find_first_not_of('\n', pos);
    // Nothing but line feeds was left: pos moves to the end, and readLine then returns an empty
    // line.
    if (pos == std::string::npos)
        pos = text.size();
    return HTTPMessageBody::readLine(text, pos);
}

std::string HTTPAdapter::getOneLineFromPage(std::string &text)
{
    std::size_t pos = 0;
    std::string line = readPageLine(text, pos);
    text.erase(0, pos);
    return line;
}

int HTTPAdapter::insertLine(std::string const &line)
{
    m_lines.push_back(line);
    return 1;
}

int HTTPAdapter::clearLineList()
{
    m_lines.clear();
    return 1;
}
