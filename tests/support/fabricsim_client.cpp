/*
 * Turns the client's methods into text commands on a Unix stream socket and turns the simulator's
 * answers back into values. Requests pass through command(), which sends the line with an optional
 * body and then takes reply lines from readLine(). Bytes received past a newline stay in buf_ for
 * the next read, so replies are matched to commands by order alone and one object must run one
 * command at a time. Load answers go on to parseLoaded(), journal payloads to parseJournalLine().
 * Failures show as false, an empty result or an "err" text; error() keeps the latest message,
 * which a later success does not clear.
 */
#include "fabricsim_client.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#ifndef FABRICSIM_CONTROL_DEFAULT
#define FABRICSIM_CONTROL_DEFAULT "/tmp/fabricsim-control.sock"
#endif
#ifndef FABRICSIM_SCENARIO_DIR
// Relative by default, so scenarioPath() then depends on the directory the tests run in.
#define FABRICSIM_SCENARIO_DIR "tests/fabric/scenarios"
#endif

namespace fsim {

namespace {
// Bounds each wait for data, not the whole reply: an answer that arrives in pieces restarts the 60
// s with every piece.
constexpr int kReplyTimeoutMs = 60000;

// Undoes the quoting of a journal value: "text with \" \\ \n \xNN".
std::string unquote(const std::string& v) {
    // Values without both quotes pass unchanged, so plain fields such as proc=40 can go through
    // here too.
    if (v.size() < 2 || v.front() != '"' || v.back() != '"') return v;
    std::string out;
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        char c = v[i];
        // A backslash right before the closing quote has nothing to escape and is kept as a
        // character.
        if (c != '\\' || i + 2 >= v.size()) {
            out += c;
            continue;
        }
        char e = v[++i];
        if (e == 'n') {
            out += '\n';
        } else if (e == 'x' && i + 2 < v.size()) {
            // In "a\x41" the two digits 41 give the byte 0x41, so the result is aA; the index then
            // moves past both digits.
            out += static_cast<char>(std::strtol(v.substr(i + 1, 2).c_str(), nullptr, 16));
            i += 2;
        } else {
            out += e;
        }
    }
    return out;
}
}  // namespace

std::string scenarioPath(const std::string& name) { return std::string(FABRICSIM_SCENARIO_DIR) + "/" + name; }

std::string defaultControlPath() {
    const char* env = std::getenv("FABRICSIM_CONTROL");
    // A variable that is set but empty counts as unset.
    return env && *env ? env : FABRICSIM_CONTROL_DEFAULT;
}

std::string JournalEntry::get(const std::string& key, const std::string& dflt) const {
    auto it = fields.find(key);
    return it == fields.end() ? dflt : it->second;
}

// A missing or empty field gives the default. Digits are read in base 10, so a value like 0x1f
// gives 0; read hexadecimal fields with get().
long long JournalEntry::num(const std::string& key, long long dflt) const {
    auto it = fields.find(key);
    if (it == fields.end() || it->second.empty()) return dflt;
    return std::strtoll(it->second.c_str(), nullptr, 10);
}

bool parseJournalLine(const std::string& line, JournalEntry& out) {
    out = JournalEntry();
    out.line = line;
    size_t i = 0, n = line.size();
    std::vector<std::string> tokens;
    while (i < n) {
        while (i < n && line[i] == ' ') ++i;
        if (i >= n) break;
        size_t b = i;
        bool inQuote = false;
        while (i < n && (inQuote || line[i] != ' ')) {
            // Steps over the escaped character as well, so that \" inside a value does not end the
            // quoted part.
            if (line[i] == '\\' && inQuote) {
                i += 2;
                continue;
            }
            if (line[i] == '"') inQuote = !inQuote;
            ++i;
        }
        // A backslash at the very end of an unclosed quote carries i to n + 1, hence the min.
        tokens.push_back(line.substr(b, std::min(i, n) - b));
    }
    if (tokens.size() < 2) return false;
    out.seq = std::strtoull(tokens[0].c_str(), nullptr, 10);
    out.address = tokens[1];
    for (size_t k = 2; k < tokens.size(); ++k) {
        // Only the first = separates name and value, so a value may contain more of them. Tokens
        // without one are skipped, and a repeated name keeps its last value.
        size_t eq = tokens[k].find('=');
        if (eq == std::string::npos) continue;
        out.fields[tokens[k].substr(0, eq)] = unquote(tokens[k].substr(eq + 1));
    }
    out.proc = static_cast<uint32_t>(out.num("proc"));
    out.name = out.get("name");
    // strtoull gives 0 for text that is no number, so a line that does not start with a sequence
    // number is rejected here.
    return out.seq != 0;
}

FabricSim::FabricSim() : FabricSim(defaultControlPath()) {}

FabricSim::FabricSim(const std::string& controlPath) {
    sockaddr_un a{};
    // Using >= leaves room for the terminating zero byte in sun_path.
    if (controlPath.size() >= sizeof a.sun_path) {
        error_ = "control path too long: " + controlPath;
        return;
    }
    // Close-on-exec keeps a program started by the test from inheriting the socket, which would
    // hold the connection, and the scenarios tied to it, open after this object is gone.
    fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd_ < 0) {
        error_ = std::string("socket: ") + std::strerror(errno);
        return;
    }
    a.sun_family = AF_UNIX;
    std::strncpy(a.sun_path, controlPath.c_str(), sizeof a.sun_path - 1);
    if (connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        // The message is built before close(), which may change errno.
        error_ = "no simulator answers on " + controlPath + ": " + std::strerror(errno);
        close(fd_);
        // Makes ok() false and keeps the destructor from closing the descriptor a second time.
        fd_ = -1;
    }
}

FabricSim::~FabricSim() {
    if (fd_ >= 0) close(fd_);
}

bool FabricSim::readLine(std::string& line) {
    for (;;) {
        // Looks in the buffer before waiting: one recv() may have brought several lines, and
        // poll() would not report those already taken from the socket.
        size_t nl = buf_.find('\n');
        if (nl != std::string::npos) {
            line = buf_.substr(0, nl);
            buf_.erase(0, nl + 1);
            return true;
        }
        pollfd p{fd_, POLLIN, 0};
        int r = poll(&p, 1, kReplyTimeoutMs);
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) {
            error_ = "the simulator did not answer";
            return false;
        }
        char chunk[8192];
        ssize_t n = recv(fd_, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = "the simulator closed the control connection";
            return false;
        }
        buf_.append(chunk, static_cast<size_t>(n));
    }
}

std::string FabricSim::command(const std::string& line, std::vector<std::string>* payload,
                               const std::vector<std::string>* body) {
    // Leaves error_ alone, so error() still tells why the constructor failed to connect.
    if (fd_ < 0) return "err not connected";
    std::string out = line + "\n";
    if (body)
        for (const auto& b : *body) out += b + "\n";
    const char* p = out.data();
    size_t left = out.size();
    while (left) {
        // send() may take only part of the data, so the loop goes on from there. MSG_NOSIGNAL
        // turns a closed peer into an error instead of a SIGPIPE that would end the test process.
        ssize_t n = send(fd_, p, left, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            error_ = "cannot send to the simulator";
            return "err " + error_;
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
    std::string reply;
    if (!readLine(reply)) return "err " + error_;
    // After "ok* 3" three more lines are read even when the caller passed no payload; left in the
    // stream, they would be taken for the reply to the next command.
    if (reply.rfind("ok* ", 0) == 0) {
        long count = std::strtol(reply.c_str() + 4, nullptr, 10);
        for (long i = 0; i < count; ++i) {
            std::string l;
            if (!readLine(l)) return "err " + error_;
            if (payload) payload->push_back(l);
        }
    }
    if (reply.rfind("ok", 0) != 0) error_ = reply;
    return reply;
}

bool FabricSim::okCommand(const std::string& line) { return command(line).rfind("ok", 0) == 0; }

Loaded FabricSim::parseLoaded(const std::string& reply) {
    Loaded l;
    if (reply.rfind("ok ", 0) != 0) return l;
    std::istringstream in(reply.substr(3));
    in >> l.block;
    std::string a;
    while (in >> a) l.addresses.push_back(a);
    return l;
}

Loaded FabricSim::loadText(const std::string& text, int block, bool keep) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string l;
    while (std::getline(in, l)) lines.push_back(l);
    // The line count announces how long the body is. A final newline adds no line: "a\nb\n" is
    // sent as load 2.
    std::string cmd = "load " + std::to_string(lines.size());
    if (block) cmd += " block " + std::to_string(block);
    if (keep) cmd += " keep";
    return parseLoaded(command(cmd, nullptr, &lines));
}

Loaded FabricSim::loadFile(const std::string& path, int block, bool keep) {
    std::ifstream f(path);
    if (!f) {
        error_ = "cannot read " + path;
        return Loaded();
    }
    std::stringstream ss;
    ss << f.rdbuf();
    return loadText(ss.str(), block, keep);
}

bool FabricSim::unload(int block) { return okCommand("unload " + std::to_string(block)); }

bool FabricSim::addAddress(const std::string& address) { return okCommand("addr-add " + address); }

bool FabricSim::removeAddress(const std::string& address) { return okCommand("addr-del " + address); }

bool FabricSim::overrideStatus(const std::string& target, uint32_t proc, int32_t status, int times) {
    std::string cmd = "status " + target + " " + std::to_string(proc) + " " + std::to_string(status);
    // Zero and negative counts are left out of the command, which then carries no limit.
    if (times > 0) cmd += " times " + std::to_string(times);
    return okCommand(cmd);
}

bool FabricSim::dropAfter(const std::string& target, int after, uint32_t proc, int times) {
    return okCommand("fault " + target + " drop after " + std::to_string(after) + " proc " + std::to_string(proc) +
                     " times " + std::to_string(times));
}

bool FabricSim::delayAfter(const std::string& target, int ms, int after, uint32_t proc, int times) {
    return okCommand("fault " + target + " delay " + std::to_string(ms) + " after " + std::to_string(after) +
                     " proc " + std::to_string(proc) + " times " + std::to_string(times));
}

bool FabricSim::garbleAfter(const std::string& target, int after, uint32_t proc, int times) {
    return okCommand("fault " + target + " garble after " + std::to_string(after) + " proc " + std::to_string(proc) +
                     " times " + std::to_string(times));
}

bool FabricSim::faultNext(const std::string& target, const std::string& action, uint32_t proc, long cmd) {
    std::string line = "fault " + target + " " + action + " proc " + std::to_string(proc);
    // Command code 0 can be selected; only a negative value leaves the filter out.
    if (cmd >= 0) line += " cmd " + std::to_string(cmd);
    return okCommand(line + " times 1");
}

bool FabricSim::modify(const std::string& address, const std::string& scenarioLine) {
    return okCommand("modify " + address + " " + scenarioLine);
}

bool FabricSim::setDown(const std::string& target, bool down) {
    return okCommand(std::string(down ? "down " : "up ") + target);
}

bool FabricSim::clearFaults(const std::string& target) { return okCommand("clear " + target); }

std::vector<JournalEntry> FabricSim::journal(const std::string& target, uint64_t since) {
    std::vector<std::string> lines;
    std::vector<JournalEntry> out;
    std::string cmd = "journal " + target;
    if (since) cmd += " since " + std::to_string(since);
    // A failed command gives the same empty vector as an empty journal.
    if (command(cmd, &lines).rfind("ok", 0) != 0) return out;
    for (const auto& l : lines) {
        JournalEntry e;
        // Lines that do not parse are dropped, so the result can be shorter than the payload.
        if (parseJournalLine(l, e)) out.push_back(e);
    }
    return out;
}

std::vector<JournalEntry> FabricSim::journalOf(const std::string& target, uint32_t proc, uint64_t since) {
    std::vector<JournalEntry> out;
    // The whole journal is fetched and filtered here; an entry without a proc field counts as
    // procedure 0.
    for (auto& e : journal(target, since))
        if (e.proc == proc) out.push_back(std::move(e));
    return out;
}

bool FabricSim::clearJournal(const std::string& target) { return okCommand("journal-clear " + target); }

std::vector<std::string> FabricSim::show(const std::string& address) {
    std::vector<std::string> lines;
    // The reply is not checked: after an "err" answer the result is empty.
    command("show " + address, &lines);
    return lines;
}

}  // namespace fsim
