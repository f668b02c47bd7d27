// Reads a web page of a switch's embedded web server and hands it back as a
// list of text lines: the content lines of the page body without their line
// ends, without lines that begin with "<" and without empty lines. Every page
// read makes one connection to port 80 of the remote host, one GET, and closes.
#ifndef ADAPTERS_HTTP_HTTPADAPTER_H
#define ADAPTERS_HTTP_HTTPADAPTER_H

#include <cstdint>
#include <cstddef>
#include <list>
#include <string>

class HTTPClient_1_0;

class HTTPAdapter {
public:
    static const int HTTP_PORT = 80;

    HTTPAdapter();
    virtual ~HTTPAdapter();

    HTTPAdapter(HTTPAdapter const &) = delete;
    HTTPAdapter &operator=(HTTPAdapter const &) = delete;

    // Reads page (e.g. "switch.html", no leading slash) and sets *lines to the
    // adapter's own line list, valid until the next GetDataPage, clearLineList()
    // or the adapter's destruction. 0, or an HTTPResult code; the list is empty
    // after a failure and *lines is then not written.
    int32_t GetDataPage(std::string &page, std::list<std::string> **lines);
    int32_t GetDataPage(char const *page, std::list<std::string> **lines);
    // Posts the lines joined as "a&b&" in the request target; the answer is dropped.
    int32_t PostDataPage(std::list<std::string> *lines);
    // A fresh client that is not connected; 0, or -1007.
    int32_t SetHTTPConnection();
    // Drops the client; page operations then give -1001.
    int32_t ClearHTTPConnection();

    int32_t getPage(std::string &page, std::string &content);
    int32_t postPage(std::string &text, std::string &content);
    // Cuts the next non-blank line off text, without its line end.
    std::string getOneLineFromPage(std::string &text);
    // The same by position: the next non-blank line of text from pos on; pos
    // moves past it. A page is split this way, in time proportional to its size.
    static std::string readPageLine(std::string const &text, std::size_t &pos);
    int insertLine(std::string const &line);
    int clearLineList();

    std::string &getRemoteHost() { return m_remoteHost; }
    void setRemoteHost(std::string const &host) { m_remoteHost = host; }

private:
    std::list<std::string> m_lines;
    HTTPClient_1_0 *m_client;
    std::string m_remoteHost;
};

#endif
