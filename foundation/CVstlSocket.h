// Object wrappers over IPv4 BSD sockets. None of them throws or logs: every
// operation leaves a text in message() and reports through its result.
#ifndef FOUNDATION_CVSTLSOCKET_H
#define FOUNDATION_CVSTLSOCKET_H

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <string>

class CVstlSocket {
public:
    static constexpr uint32_t ADDRESS_UNKNOWN = 0xFFFFFFFFu;

    explicit CVstlSocket(char const *name);
    CVstlSocket(char const *name, int descriptor);     // wraps an existing stream descriptor
    // The host as a dotted IPv4 address, else resolved (first address).
    CVstlSocket(char const *name, char const *host, int port, bool stream);
    // The local host's name and address.
    CVstlSocket(char const *name, int port, bool stream);
    virtual ~CVstlSocket();
    CVstlSocket(CVstlSocket const &) = delete;
    CVstlSocket &operator=(CVstlSocket const &) = delete;

    virtual int createSocket();

    // True while a descriptor is held (descriptor 0 is a valid descriptor).
    bool isConnected() const;
    bool disconnect();
    void hostInetName();

    int socketFd() const { return m_fd; }
    void setSocketFd(int fd) { m_fd = fd; }
    std::string message() const { return m_message; }
    std::string name() const { return m_name; }
    std::string hostName() const { return m_host; }
    int portId() const { return m_port; }
    uint32_t address() const { return m_address; }   // network byte order
    bool isStream() const { return m_stream; }

    // Loops of the wrappers. timeout bounds, in seconds, each wait for the peer
    // (0: no bound). send/sendBuffer return the bytes written; receive returns the
    // bytes read (NUL-terminated in buffer) or a negative result; receiveBuffer
    // returns the bytes read (no NUL) or a negative result.
    int send(char const *buffer, int length, unsigned int timeout);
    int sendBuffer(void const *buffer, int length, unsigned int timeout = 0);
    int receive(char *buffer, int size, int count, char terminator, unsigned int timeout);
    int receive(char *buffer, int size, int count, unsigned int timeout);
    int receiveBuffer(void *buffer, int count, unsigned int timeout = 0);

protected:
    int receiveLoop(char *buffer, int size, int count, bool useTerminator, char terminator,
                    unsigned int timeout);
    // Waits until the descriptor is ready for events; false after timeout seconds.
    bool waitReady(short events, unsigned int timeout);
    // One write or read of the loops: stream or datagram by the stream flag.
    long writeOnce(char const *data, int length, bool bounded);
    long readOnce(char *data, int length);
    void pauseOneSecond();
    // Notes why a send of the named loop failed with err; a peer that has
    // disconnected also ends the link.
    void sendFailed(char const *loop, int err);
    static uint32_t resolve(std::string const &host);

    std::string m_name;
    std::string m_host;
    int m_port;
    int m_fd;
    uint32_t m_address;
    bool m_stream;
    std::string m_message;
    struct sockaddr_in m_peer;
};

class CVstlClientSocket : public CVstlSocket {
public:
    static constexpr unsigned int DEFAULT_TIMEOUT = 300;

    CVstlClientSocket(char const *host, int port, char const *name, bool stream);
    CVstlClientSocket(char const *host, int port, bool connectOnDemand);

    // True when connected. A stream connect waits at most timeout() seconds.
    bool connect();

    int send(char const *text);   // the text without its NUL
    int send(char const *buffer, int length);
    int sendBuffer(void const *buffer, int length);
    int receive(char *buffer, int size, int count);
    int receive(char *buffer, int size, int count, char terminator);

    // Bound of each wait for the peer, in seconds (default 300).
    unsigned int timeout() const { return m_timeout; }
    void setTimeout(unsigned int seconds) { m_timeout = seconds; }

private:
    bool ensureConnected(char const *failMessage);
    bool m_connectOnDemand;
    unsigned int m_timeout;
};

class CVstlServerSocket : public CVstlSocket {
public:
    CVstlServerSocket(char const *name, int port, bool stream, int backlog);
    ~CVstlServerSocket() override;

    // Handler of an accepted client, which owns the descriptor.
    virtual void acceptClient(int descriptor) = 0;
    // Handler of a received datagram (NUL-terminated); peer is its sender.
    virtual void processDatagram(char *data) = 0;
    // Creates, binds (port 0: the port the system chose is kept) and runs the
    // accept or receive loop in the calling thread until stopServer().
    virtual void startServer();
    virtual int binding();
    virtual void beforeAcceptClient();

    void startTcpServer();
    void startUdpServer();
    // Ends the server loop from another thread; the loop returns and the
    // descriptor stays open until disconnect() or destruction.
    void stopServer();

private:
    int m_backlog;
    std::atomic<bool> m_stopping;
};

#endif
