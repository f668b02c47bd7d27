// A small TCP server on 127.0.0.1 and a port the system picks, for the socket
// and client tests. Each accepted connection is handed to the test's behaviour
// on the server thread, one connection at a time.
#ifndef TESTS_ADAPTERS_HTTP_LOCALSERVER_H
#define TESTS_ADAPTERS_HTTP_LOCALSERVER_H

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "support/loopback.h"

class LocalServer {
public:
    // Runs on the server thread with the accepted descriptor; the server closes
    // the descriptor after it returns.
    using Behaviour = std::function<void(LocalServer &, int)>;

    explicit LocalServer(Behaviour behaviour) : m_behaviour(std::move(behaviour))
    {
        m_listen = orvtest::bindLoopback(16, m_port);
        m_thread = std::thread([this] { run(); });
    }

    ~LocalServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listen);
    }

    int port() const { return m_port; }
    int accepted() const { return m_accepted; }
    bool stopping() const { return m_stop; }

    std::vector<std::string> requests()
    {
        std::lock_guard<std::mutex> g(m_mutex);
        return m_requests;
    }

    // Reads one request: up to the empty line that ends the header, until the
    // client closes, or until it has been quiet for kQuietMillis (generous, so
    // a client a busy machine runs late is still heard; the server's stop ends
    // the wait at once). Journals the bytes of a request that came.
    std::string readRequest(int fd)
    {
        static constexpr int kQuietMillis = 10000;
        static constexpr int kSliceMillis = 50;
        std::string req;
        char buf[4096];
        int quiet = 0;
        while (req.find("\r\n\r\n") == std::string::npos && !m_stop && quiet < kQuietMillis) {
            pollfd p = {fd, POLLIN, 0};
            int rc = ::poll(&p, 1, kSliceMillis);
            if (rc < 0)
                break;
            if (rc == 0) {
                quiet += kSliceMillis;
                continue;
            }
            ssize_t n = ::recv(fd, buf, sizeof buf, 0);
            if (n <= 0)
                break;
            req.append(buf, static_cast<size_t>(n));
            quiet = 0;
        }
        if (!req.empty()) {
            std::lock_guard<std::mutex> g(m_mutex);
            m_requests.push_back(req);
        }
        return req;
    }

    static void sendAll(int fd, std::string const &data)
    {
        std::size_t off = 0;
        while (off < data.size()) {
            ssize_t n = ::send(fd, data.data() + off, data.size() - off, MSG_NOSIGNAL);
            if (n <= 0)
                return;
            off += static_cast<size_t>(n);
        }
    }

    // Keeps the connection open until the client closes it or the server stops.
    void holdOpen(int fd)
    {
        char buf[4096];
        while (!m_stop) {
            pollfd p = {fd, POLLIN, 0};
            int rc = ::poll(&p, 1, 50);
            if (rc < 0)
                return;
            if (rc > 0 && ::recv(fd, buf, sizeof buf, 0) <= 0)
                return;
        }
    }

private:
    void run()
    {
        while (!m_stop) {
            pollfd p = {m_listen, POLLIN, 0};
            if (::poll(&p, 1, 50) <= 0)
                continue;
            int fd = ::accept(m_listen, nullptr, nullptr);
            if (fd < 0)
                continue;
            ++m_accepted;
            m_behaviour(*this, fd);
            ::close(fd);
        }
    }

    Behaviour m_behaviour;
    int m_listen = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepted{0};
    std::mutex m_mutex;
    std::vector<std::string> m_requests;
    std::thread m_thread;
};

// Answers every request with the given bytes and closes.
inline LocalServer::Behaviour answerAndClose(std::string answer)
{
    return [answer](LocalServer &s, int fd) {
        s.readRequest(fd);
        LocalServer::sendAll(fd, answer);
    };
}

inline std::string okPage(std::string const &bodyLines)
{
    return "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n"
           "<HTML><HEAD><TITLE>x</TITLE></HEAD>\r\n<BODY>\r\n" +
           bodyLines + "</BODY>\r\n</HTML>\r\n";
}

#endif
