// The TCP connection of the HTTP/1.0 client to a web server: connects from an
// ephemeral local port, sends a request in one call, and reads whatever the
// server sends until it closes the connection or stays quiet for the quiet wait
// (HTTPSettings, 5 seconds by default). Unread input is thrown away before every
// send, so a new request never sees the rest of an earlier answer.
#ifndef ADAPTERS_HTTP_HTTPSOCKET_H
#define ADAPTERS_HTTP_HTTPSOCKET_H

#include <chrono>
#include <cstdint>
#include <string>

#include <netinet/in.h>

class HTTPSocket {
public:
    HTTPSocket();
    // Connects at once; isConnected() shows the result.
    HTTPSocket(char const *host, int port);
    virtual ~HTTPSocket();

    HTTPSocket(HTTPSocket const &) = delete;
    HTTPSocket &operator=(HTTPSocket const &) = delete;

    // 0, or -1002 (socket), -1003 (bind), -1004 (lookup or connect).
    int32_t create(char const *host, int port);
    // The system's result of the close when connected, else 0.
    int32_t closeHTTPSocket();
    bool isConnected();
    // Bytes accepted by one send call, -1 on failure, 0 when not connected.
    int32_t sendMessage(char const *data, int length);
    // Bytes received into buffer (0 to length); 0 when not connected.
    int32_t recvMessage(char *buffer, int length);
    // Drops input waiting on the connection.
    void cleanPipe();

    // An absolute end for the receives of the current exchange: a receive stops
    // when it passes, and deadlinePassed() then reports it. None by default.
    void setDeadline(std::chrono::steady_clock::time_point deadline);
    void clearDeadline();
    bool deadlinePassed() const { return m_deadlinePassed; }

    std::string const &getHost() const { return m_host; }
    int32_t getPort() const { return m_port; }
    int getDescriptor() const { return m_descriptor; }

private:
    // Waits for readability; true when readable, false on quiet, failure or deadline.
    bool waitReadable(int timeoutMillis);
    bool connectWithTimeout(sockaddr_in const &remote);

    std::string m_host;
    int32_t m_port;
    sockaddr_in m_remote;
    // Open only while connected: create() closes it again when the connect fails.
    int m_descriptor;

    bool m_hasDeadline;
    bool m_deadlinePassed;
    std::chrono::steady_clock::time_point m_deadline;
};

#endif
