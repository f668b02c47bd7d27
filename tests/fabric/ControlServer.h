// The control channel: a Unix stream socket on which tests send one-line
// commands (load a scenario, override a status, set a connection fault, read
// the journal ...) and read one-line answers, "ok ..." or "err <message>";
// answers with a payload are "ok <n>" followed by n lines. Scenarios loaded
// through a connection are unloaded when it closes, unless loaded with
// "keep". The commands are listed in README.md.
#pragma once
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sim.h"

namespace fabricsim {

class ControlServer {
public:
    ControlServer(Sim& sim, std::function<void()> onShutdown, uint16_t rpcPort)
        : sim_(sim), onShutdown_(std::move(onShutdown)), rpcPort_(rpcPort) {}
    ~ControlServer() { stop(); }

    bool start(const std::string& path, std::string& error);
    void stop();
    // Seconds since the last control connection closed; 0 while one is open.
    long idleSeconds();

    // Runs one command; 'in' supplies further lines a command reads (load).
    // Answers the status line and the payload lines. Public for the scenario
    // files given at start.
    std::vector<std::string> execute(const std::string& line, int owner, const std::function<bool(std::string&)>& in);

private:
    void acceptLoop();
    void serve(int fd, int owner);

    Sim& sim_;
    std::function<void()> onShutdown_;
    uint16_t rpcPort_;
    std::string path_;
    int listenFd_ = -1;
    std::atomic<bool> stopping_{false};
    std::thread acceptThread_;
    std::mutex mu_;
    std::condition_variable idle_;
    std::vector<int> fds_;
    int active_ = 0;
    std::chrono::steady_clock::time_point lastClose_ = std::chrono::steady_clock::now();
    std::atomic<int> nextOwner_{1};
};

}  // namespace fabricsim
