// The switch RPC program over TCP: one listening socket on every address,
// registered once with rpcbind; each accepted connection is served by the
// switch whose address it was made to (the connection's local address), on
// a thread of its own: threads wait in accept() and each serves the
// connection it took, so a new connection is served by a thread that is
// already running (one always waits; a few spare ones stay). Calls are read and answered as ONC RPC records
// (record marking, call header, AUTH_UNIX credentials, XDR argument and
// result through the routines rpcgen made from the interface file).
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>

#include "Sim.h"

namespace fabricsim {

constexpr uint32_t kProgram = 1289700000u;
constexpr uint32_t kVersion = 1;

class RpcServer {
public:
    explicit RpcServer(Sim& sim) : sim_(sim) {}
    ~RpcServer() { stop(); }

    bool start(uint16_t port, std::string& error);
    bool registerWithRpcbind(std::string& error);
    void unregister();
    void stop();
    uint16_t port() const { return port_; }

private:
    // Takes connections and serves them until the server stops or enough
    // other threads wait.
    void acceptor();
    void startAcceptorLocked();
    void serve(int fd, int connId);

    Sim& sim_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    bool registered_ = false;
    std::atomic<bool> stopping_{false};
    std::mutex mu_;
    std::condition_variable idle_;
    int active_ = 0;     // connections being served
    int waiting_ = 0;    // threads waiting in accept()
    int threads_ = 0;    // acceptor threads alive
    std::atomic<int> nextConn_{1};
};

}  // namespace fabricsim
