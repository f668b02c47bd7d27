// fabricsim: the simulated fabric the end-to-end tests run against.
//
//   fabricsim start --control <socket> [--foreground] [--replace] [--pidfile <file>] [--log <file>]
//                   [--lock <file>] [--lock-wait <s>] [--state <file>] [--rpc-port <port>]
//                   [--max-life <s>] [--idle-exit <s>] [--scenario <file> [--block <n>]]...
//   fabricsim stop  --control <socket> [--pidfile <file>] [--log <file>] [--wait <s>]
//                   (fails when the log holds a sanitizer report)
//   fabricsim ctl   --control <socket> <command words...>
//
// "start" takes the machine-wide simulator lock (only one simulator may own
// the RPC program's registration with rpcbind, and later port 80), starts
// rpcbind when none runs, registers the switch RPC program, opens the control
// socket, loads the scenarios given, and (unless --foreground) returns once
// the simulator is ready, leaving it running in the background.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "Addresses.h"
#include "ControlServer.h"
#include "RpcServer.h"
#include "Sim.h"
#include "SimExtensions.h"
#include "tests/support/test_wait.h"

extern char** environ;

// libtirpc 1.3.3 leaks the 16-byte netbuf pmap_set()/pmap_unset() make from
// the universal address. Not ours to mend.
extern "C" const char* __lsan_default_suppressions() { return "leak:__rpc_uaddr2taddr_af\n"; }

namespace {

using namespace fabricsim;

struct Options {
    std::string mode;
    std::string control;
    std::string pidfile;
    std::string log;
    std::string lock = "/tmp/fabricsim.lock";
    std::string state = "/tmp/fabricsim.addresses";
    int lockWait = 240;
    int wait = 30;
    int rpcPort = 0;
    int maxLife = 0;
    int idleExit = 0;  // stop after this many seconds without a control connection
    bool foreground = false;
    bool replace = false;
    std::vector<std::pair<std::string, int>> scenarios;  // file, block
    std::vector<std::string> rest;                       // ctl command words
};

std::atomic<bool> gShutdown{false};

void logLine(const std::string& m) {
    std::fprintf(stderr, "fabricsim[%d]: %s\n", static_cast<int>(getpid()), m.c_str());
    std::fflush(stderr);
}

int usage() {
    std::cerr << "usage: fabricsim start|stop|ctl --control <socket> [options]; see tests/fabric/README.md\n";
    return 2;
}

// Connects to the control socket; -1 when nothing answers there.
int controlConnect(const std::string& path) {
    sockaddr_un a{};
    if (path.size() >= sizeof a.sun_path) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, path.c_str(), sizeof a.sun_path - 1);
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        close(fd);
        return -1;
    }
    timeval tv{30, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
    return fd;
}

bool readLine(int fd, std::string& line) {
    line.clear();
    char c;
    for (;;) {
        ssize_t n = recv(fd, &c, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if (c == '\n') return true;
        line += c;
    }
}

// Sends one command and prints its answer; answers 0 for "ok".
int controlCommand(const std::string& path, const std::string& command, bool print) {
    int fd = controlConnect(path);
    if (fd < 0) {
        if (print) std::cerr << "fabricsim: no simulator answers on " << path << "\n";
        return 1;
    }
    std::string out = command + "\n";
    send(fd, out.data(), out.size(), MSG_NOSIGNAL);
    std::string line;
    int rc = 1;
    if (readLine(fd, line)) {
        if (print) std::cout << line << "\n";
        rc = line.rfind("ok", 0) == 0 ? 0 : 1;
        if (line.rfind("ok* ", 0) == 0) {
            long n = std::strtol(line.c_str() + 4, nullptr, 10);
            for (long i = 0; i < n && readLine(fd, line); ++i)
                if (print) std::cout << line << "\n";
        }
    }
    close(fd);
    return rc;
}

bool rpcbindUp() {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(111);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bool up = connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return up;
}

// The rpcbind this simulator started (0: it found one running), stopped
// when the simulator stops.
pid_t gRpcbind = 0;

// Starts rpcbind when none runs. It is started without -h, which crashes it,
// in the foreground (-f) so that its pid is known, and with the signal mask
// and dispositions of a fresh process: the simulator blocks SIGTERM, SIGINT
// and SIGHUP for itself and ignores SIGPIPE, and rpcbind must not inherit that.
bool ensureRpcbind(std::string& error) {
    if (rpcbindUp()) return true;
    mkdir("/run/rpcbind", 0755);
    const char* tool = nullptr;
    for (const char* c : {"/usr/sbin/rpcbind", "/sbin/rpcbind", "/usr/bin/rpcbind"})
        if (access(c, X_OK) == 0) {
            tool = c;
            break;
        }
    if (!tool) {
        error = "rpcbind is not installed";
        return false;
    }
    logLine(std::string("starting ") + tool);
    char* argv[] = {const_cast<char*>(tool), const_cast<char*>("-f"), nullptr};
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGPIPE}) sigaddset(&defaults, sig);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = 0;
    int spawned = posix_spawn(&pid, tool, nullptr, &attr, argv, environ);
    posix_spawnattr_destroy(&attr);
    if (spawned != 0) {
        error = "cannot start rpcbind";
        return false;
    }
    gRpcbind = pid;
    if (orvtest::eventually(rpcbindUp, 10000)) return true;
    error = "rpcbind did not come up";
    return false;
}

// Stops the rpcbind this simulator started, if any.
void stopRpcbind() {
    if (gRpcbind <= 0) return;
    logLine("stopping rpcbind " + std::to_string(gRpcbind));
    kill(gRpcbind, SIGTERM);
    int status = 0;
    bool gone = orvtest::eventually([&] { return waitpid(gRpcbind, &status, WNOHANG) != 0; }, 5000);
    if (!gone) {
        kill(gRpcbind, SIGKILL);
        waitpid(gRpcbind, &status, 0);
    }
    gRpcbind = 0;
}

// Takes the machine-wide simulator lock, waiting up to 'seconds'.
int takeLock(const std::string& path, int seconds) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return -1;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    bool told = false;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0) return fd;
        if (errno != EWOULDBLOCK && errno != EINTR) break;
        if (std::chrono::steady_clock::now() >= deadline) break;
        if (!told) {
            logLine("waiting for " + path + " (another simulator runs)");
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(250));
    }
    close(fd);
    return -1;
}

// Runs the simulator; 'ready' is called once it serves (with an empty text)
// or failed (with the message). Answers the exit code.
int runSimulator(const Options& o, const std::function<void(const std::string&)>& ready) {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    signal(SIGPIPE, SIG_IGN);

    std::string error;
    int lockFd = takeLock(o.lock, o.lockWait);
    if (lockFd < 0) {
        ready("cannot take the simulator lock " + o.lock + " within " + std::to_string(o.lockWait) + " s");
        return 1;
    }
    if (!ensureRpcbind(error)) {
        stopRpcbind();
        ready(error);
        return 1;
    }
    // Whatever way the run ends, the rpcbind it started ends with it (before
    // the lock is given up, so that the next simulator finds none).
    struct RpcbindStop {
        ~RpcbindStop() { stopRpcbind(); }
    } rpcbindStop;
    Addresses addresses(o.state);
    addresses.removeLeftovers();
    Sim sim(addresses);
    RpcServer rpc(sim);
    if (!rpc.start(static_cast<uint16_t>(o.rpcPort), error) || !rpc.registerWithRpcbind(error)) {
        ready(error);
        return 1;
    }
    ControlServer control(sim, [] { gShutdown = true; }, rpc.port());
    if (!control.start(o.control, error)) {
        ready(error);
        return 1;
    }
    std::vector<std::unique_ptr<SimService>> services;
    for (const auto& f : serviceFactories()) {
        services.push_back(f());
        if (!services.back()->start(sim, error)) {
            ready(std::string(services.back()->name()) + ": " + error);
            return 1;
        }
        logLine(std::string("started ") + services.back()->name());
    }
    for (const auto& s : o.scenarios) {
        std::string cmd = "loadfile " + s.first + " keep";
        if (s.second) cmd += " block " + std::to_string(s.second);
        auto r = control.execute(cmd, 0, [](std::string&) { return false; });
        if (r.empty() || r[0].rfind("ok", 0) != 0) {
            ready(s.first + ": " + (r.empty() ? "?" : r[0]));
            return 1;
        }
        logLine("loaded " + s.first + ": " + r[0]);
    }
    if (!o.pidfile.empty()) {
        std::ofstream p(o.pidfile, std::ios::trunc);
        p << getpid() << "\n";
    }
    logLine("serving the switch program on port " + std::to_string(rpc.port()) + ", control " + o.control);
    ready("");

    auto started = std::chrono::steady_clock::now();
    while (!gShutdown) {
        timespec ts{0, 200 * 1000 * 1000};
        int sig = sigtimedwait(&set, nullptr, &ts);
        if (sig > 0) {
            logLine(std::string("signal ") + strsignal(sig));
            break;
        }
        if (o.idleExit > 0 && control.idleSeconds() > o.idleExit) {
            logLine("no control connection for " + std::to_string(o.idleExit) + " s");
            break;
        }
        if (o.maxLife > 0 && std::chrono::steady_clock::now() - started > std::chrono::seconds(o.maxLife)) {
            logLine("maximum lifetime reached");
            break;
        }
    }
    logLine("stopping");
    control.stop();
    for (auto it = services.rbegin(); it != services.rend(); ++it) (*it)->stop();
    rpc.stop();
    sim.unloadAll();
    addresses.removeAll();
    if (!o.pidfile.empty()) unlink(o.pidfile.c_str());
    stopRpcbind();
    close(lockFd);
    return 0;
}

int start(const Options& o) {
    if (controlConnect(o.control) >= 0) {
        if (!o.replace) {
            std::cerr << "fabricsim: a simulator already answers on " << o.control << "\n";
            return 1;
        }
        controlCommand(o.control, "shutdown", false);
        orvtest::eventually([&] { return access(o.control.c_str(), F_OK) != 0; }, 15000);
    }
    if (o.foreground)
        return runSimulator(o, [](const std::string& m) {
            if (!m.empty()) logLine(m);
        });

    int p[2];
    if (pipe2(p, O_CLOEXEC) != 0) return 1;
    pid_t pid = fork();
    if (pid < 0) return 1;
    if (pid > 0) {
        close(p[1]);
        std::string msg;
        char c;
        while (read(p[0], &c, 1) == 1 && c != '\n') msg += c;
        close(p[0]);
        if (msg == "ready") return 0;
        std::cerr << "fabricsim: " << (msg.empty() ? "the simulator ended before it was ready" : msg) << "\n";
        if (!o.log.empty()) std::cerr << "fabricsim: see " << o.log << "\n";
        return 1;
    }
    close(p[0]);
    setsid();
    int devnull = open("/dev/null", O_RDWR);
    int logFd = o.log.empty() ? devnull : open(o.log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_APPEND, 0644);
    if (logFd < 0) logFd = devnull;
    dup2(devnull, 0);
    dup2(logFd, 1);
    dup2(logFd, 2);
    int wfd = p[1];
    int rc = runSimulator(o, [wfd](const std::string& m) {
        std::string line = (m.empty() ? std::string("ready") : m) + "\n";
        if (write(wfd, line.data(), line.size()) < 0) {
        }
        if (m.empty()) close(wfd);
    });
    _exit(rc);
}

// Sanitizer reports in the simulator's log fail the stop, so that a fault of
// the simulator shows in the test run.
int checkLog(const Options& o) {
    if (o.log.empty()) return 0;
    std::ifstream in(o.log);
    std::string line;
    int found = 0;
    while (std::getline(in, line)) {
        if (line.find("ERROR: AddressSanitizer") != std::string::npos ||
            line.find("ERROR: LeakSanitizer") != std::string::npos ||
            line.find("runtime error:") != std::string::npos) {
            if (!found) std::cerr << "fabricsim: sanitizer report in " << o.log << ":\n";
            std::cerr << line << "\n";
            ++found;
        }
    }
    return found ? 1 : 0;
}

int stop(const Options& o) {
    pid_t pid = 0;
    if (!o.pidfile.empty()) {
        std::ifstream p(o.pidfile);
        p >> pid;
    }
    if (controlCommand(o.control, "shutdown", false) != 0) {
        if (pid > 0 && kill(pid, 0) == 0) {
            kill(pid, SIGTERM);
        } else {
            std::cout << "fabricsim: not running\n";
            return checkLog(o);
        }
    }
    auto gone = [&] { return pid > 0 ? kill(pid, 0) != 0 : access(o.control.c_str(), F_OK) != 0; };
    if (orvtest::eventually(gone, o.wait * 1000)) {
        std::cout << "fabricsim: stopped\n";
        return checkLog(o);
    }
    if (pid > 0) kill(pid, SIGKILL);
    std::cerr << "fabricsim: did not stop in time\n";
    return 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    Options o;
    o.mode = argv[1];
    for (int i = 2; i < argc; ++i) {
        std::string a = argv[i];
        auto val = [&](std::string& out) {
            if (i + 1 >= argc) return false;
            out = argv[++i];
            return true;
        };
        auto num = [&](int& out) {  // seconds, a port or a block: never negative
            std::string v;
            long long n = 0;
            if (!val(v) || !parseInt(v, 0, 1000000, n)) return false;
            out = static_cast<int>(n);
            return true;
        };
        bool ok = true;
        std::string v;
        if (o.mode == "ctl" && !o.control.empty()) o.rest.push_back(a);
        else if (a == "--control") ok = val(o.control);
        else if (a == "--pidfile") ok = val(o.pidfile);
        else if (a == "--log") ok = val(o.log);
        else if (a == "--lock") ok = val(o.lock);
        else if (a == "--state") ok = val(o.state);
        else if (a == "--lock-wait") ok = num(o.lockWait);
        else if (a == "--wait") ok = num(o.wait);
        else if (a == "--rpc-port") ok = num(o.rpcPort);
        else if (a == "--max-life") ok = num(o.maxLife);
        else if (a == "--idle-exit") ok = num(o.idleExit);
        else if (a == "--foreground") o.foreground = true;
        else if (a == "--replace") o.replace = true;
        else if (a == "--scenario" && val(v)) o.scenarios.push_back({v, 0});
        else if (a == "--block" && !o.scenarios.empty()) ok = num(o.scenarios.back().second);
        else ok = false;
        if (!ok) return usage();
    }
    if (o.control.empty()) return usage();
    if (o.mode == "start") return start(o);
    if (o.mode == "stop") return stop(o);
    if (o.mode == "ctl") {
        std::string cmd;
        for (const auto& w : o.rest) cmd += (cmd.empty() ? "" : " ") + w;
        return cmd.empty() ? usage() : controlCommand(o.control, cmd, true);
    }
    return usage();
}
