/*
 * Puts simulator addresses on the loopback interface with the system's ip tool and takes them off
 * again. Each address held is kept in a set and mirrored in a state file, so a later run can
 * remove what an earlier one left behind. That cleanup must come before the first add, because
 * each save overwrites the file with the current set. A mutex guards the set and is held while the
 * tool runs, so callers wait for one another.
 */
#include "Addresses.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <vector>

extern char** environ;

namespace fabricsim {

namespace {

const char* ipTool() {
    static const char* const candidates[] = {"/usr/sbin/ip", "/sbin/ip", "/usr/bin/ip", "/bin/ip"};
    for (const char* c : candidates)
        if (access(c, X_OK) == 0) return c;
    // Without a path the name is looked up in PATH by posix_spawnp.
    return "ip";
}

// Runs the ip tool with the given arguments (no shell), its standard output
// going to the file 'output' (created afresh) or nowhere; answers its exit
// code, -1 when it could not be run.
int runIp(const std::vector<std::string>& args, const std::string& output = "/dev/null") {
    // The pointers refer to the strings in tool and args, which outlive the spawn, and the list
    // must end with a null pointer.
    std::vector<char*> argv;
    std::string tool = ipTool();
    argv.push_back(const_cast<char*>(tool.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    posix_spawn_file_actions_addopen(&fa, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    int rc = posix_spawnp(&pid, tool.c_str(), &fa, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    if (rc != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait, which must then be repeated or the child's exit code would
    // be lost.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Is the address already on the loopback interface?
bool present(const std::string& address) {
    // Process id and address in the name keep simultaneous checks by different processes apart.
    std::string out = "/tmp/fabricsim-ipcheck-" + std::to_string(getpid()) + "-" + address;
    // The listing is read whatever the tool's exit: an address it did not list is not there.
    runIp({"-4", "-o", "addr", "show", "dev", "lo", "to", address + "/32"}, out);
    bool found = false;
    {
        std::ifstream in(out);
        std::string line;
        while (std::getline(in, line))
            if (line.find(" " + address + "/32") != std::string::npos) found = true;
    }
    unlink(out.c_str());
    return found;
}

}  // namespace

bool isSimAddress(const std::string& address) {
    in_addr a{};
    if (inet_pton(AF_INET, address.c_str(), &a) != 1) return false;
    uint32_t h = ntohl(a.s_addr);
    if ((h >> 24) != 127) return false;
    if ((h & 0xffffff00u) == 0x7f000000u) return false;
    uint32_t last = h & 0xff;
    return last != 0 && last != 255;
}

Addresses::Addresses(std::string stateFile) : stateFile_(std::move(stateFile)) {}

Addresses::~Addresses() { removeAll(); }

void Addresses::removeLeftovers() {
    std::ifstream in(stateFile_);
    std::string line;
    // Lines that are not simulator addresses are skipped, so a damaged file cannot remove anything
    // else from the interface.
    while (std::getline(in, line))
        if (isSimAddress(line)) runIp({"addr", "del", line + "/32", "dev", "lo"});
    in.close();
    std::lock_guard<std::mutex> g(mu_);
    saveLocked();
}

bool Addresses::add(const std::string& address, std::string& error) {
    if (!isSimAddress(address)) {
        error = "not a simulator address: " + address;
        return false;
    }
    std::lock_guard<std::mutex> g(mu_);
    if (added_.count(address)) return true;
    int rc = runIp({"addr", "add", address + "/32", "dev", "lo"});
    // The tool also fails when the address already exists. That counts as success, and the address
    // is then owned and removed like the others.
    if (rc != 0 && !present(address)) {
        error = "ip addr add " + address + "/32 dev lo failed (exit " + std::to_string(rc) + ")";
        return false;
    }
    added_.insert(address);
    saveLocked();
    return true;
}

void Addresses::remove(const std::string& address) {
    std::lock_guard<std::mutex> g(mu_);
    // An address this object did not add is left on the interface.
    if (!added_.erase(address)) return;
    runIp({"addr", "del", address + "/32", "dev", "lo"});
    saveLocked();
}

void Addresses::removeAll() {
    std::lock_guard<std::mutex> g(mu_);
    for (const auto& a : added_) runIp({"addr", "del", a + "/32", "dev", "lo"});
    added_.clear();
    saveLocked();
}

bool Addresses::owns(const std::string& address) const {
    std::lock_guard<std::mutex> g(mu_);
    return added_.count(address) != 0;
}

// The caller must hold mu_. Writing a second file and renaming it replaces the old list in one
// step, so a reader never sees half of it.
void Addresses::saveLocked() {
    std::string tmp = stateFile_ + ".tmp";
    {
        std::ofstream out(tmp, std::ios::trunc);
        for (const auto& a : added_) out << a << "\n";
    }
    std::rename(tmp.c_str(), stateFile_.c_str());
}

}  // namespace fabricsim
