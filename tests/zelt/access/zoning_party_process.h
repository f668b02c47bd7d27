// A second library process on a test's fabric (zoning_party.cpp), started
// with its arguments, its output read through a pipe.
//
//   PartyProcess other({addr(0), "1500", "0", "commit", "xo", "7", "8000"});
//   ASSERT_TRUE(other.ready());  // its session is open
//   ...
//   EXPECT_EQ(0, other.finish()) << other.output();
#ifndef TESTS_ZELT_ACCESS_ZONING_PARTY_PROCESS_H
#define TESTS_ZELT_ACCESS_ZONING_PARTY_PROCESS_H

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

extern char** environ;

namespace zoningdb {

class PartyProcess {
public:
    explicit PartyProcess(std::vector<std::string> args) {
        int fds[2];
        if (::pipe2(fds, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        std::vector<std::string> all{ORV_ZONING_PARTY};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& a : all) argv.push_back(&a[0]);
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        out_ = fds[0];
    }
    ~PartyProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (out_ >= 0) ::close(out_);
    }
    PartyProcess(PartyProcess const&) = delete;
    PartyProcess& operator=(PartyProcess const&) = delete;

    // Waits (at most ms milliseconds) until it says its session is open.
    bool ready(int ms = 60000) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (output_.find("ready\n") == std::string::npos) {
            auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(static_cast<int>(left.count()))) return false;
        }
        return true;
    }
    // Waits for its end: its exit status (-1 when it did not end normally).
    int finish() {
        while (readSome(-1)) {
        }
        if (pid_ <= 0) return -1;
        int status = 0;
        pid_t const done = ::waitpid(pid_, &status, 0);
        pid_ = -1;
        return done > 0 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string const& output() const { return output_; }

private:
    bool readSome(int ms) {
        if (out_ < 0) return false;
        pollfd p{out_, POLLIN, 0};
        if (::poll(&p, 1, ms) <= 0) return false;
        char buf[4096];
        ssize_t n = ::read(out_, buf, sizeof buf);
        if (n <= 0) return false;
        output_.append(buf, static_cast<size_t>(n));
        return true;
    }

    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

}  // namespace zoningdb

#endif
