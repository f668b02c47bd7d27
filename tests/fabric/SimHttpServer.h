// The switches' embedded web servers, a service of the simulator: every loaded
// switch serves its pages on port 80 of its own address. "switch.html" is built
// from the scenario (name, WWN, firmware version, domain); further pages can be
// set through the control channel. Every request is journaled with its exact
// bytes.
//
// Control commands (one line each, answers "ok ..." or "err ..."):
//   http <target> page|404|close|silent|large [<bytes>]|nul|refuse
//       how the target's web server answers from now on:
//         page    the page asked for (the default); 404 when it has none
//         404     "HTTP/1.0 404 Not Found" with a short error page
//         close   reads the request and closes without sending anything
//         silent  reads the request and keeps the connection open, silent
//         large   "switch.html" padded with filler lines to <bytes> (default 300000)
//         nul     "switch.html" with a NUL byte in a line before the WWN line
//         refuse  nobody listens on port 80 of the target: connects are refused
//   http-page <target> <name> <n> [raw]   (then n lines)
//       serves the lines as page <name>: inside the HTML skeleton's body, or
//       with "raw" as the whole page; lines are ended by "\r\n"
//   http-reset <target>
//       back to the default: mode page, pages from the scenario only
//   http-sync
//       listeners for every loaded switch at once (loads and unloads do this
//       themselves; the serving thread also checks every 100 ms)
// <target> is a switch address, a block number (all its switches) or "*".
// Settings belong to the loaded switch: a scenario loaded again starts afresh.
//
// Journal lines: "<seq> <address> http method=<m> page=<p> bytes=<n> req=<escaped>",
// where <escaped> is the request with "\\" for a backslash, "\r", "\n", and
// "\xHH" for a blank and any byte outside 0x21..0x7e.
#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "Sim.h"
#include "SimExtensions.h"

namespace fabricsim {

// Pages made from the model by files of their own: the maker gives the body
// lines (each ended by "\r\n") of the page for the switch, under Sim::mu. A
// page set with "http-page" is served in place of a made one.
using HttpPageMaker = std::function<std::string(const SwitchState& st)>;
std::map<std::string, HttpPageMaker>& httpPageMakers();

struct HttpPageRegistration {
    HttpPageRegistration(const std::string& page, HttpPageMaker m) { httpPageMakers()[page] = std::move(m); }
};

// Registered as a simulator service; its control commands are registered too.
class SimHttpServer : public SimService {
public:
    explicit SimHttpServer(uint16_t port = 80);
    ~SimHttpServer() override;
    SimHttpServer(const SimHttpServer&) = delete;
    SimHttpServer& operator=(const SimHttpServer&) = delete;

    const char* name() const override { return "http"; }
    // Starts the serving thread; listeners follow the loaded switches.
    bool start(Sim& sim, std::string& error) override;
    void stop() override;
    // Brings the listeners in line with the loaded switches at once (the
    // serving thread also does so every 100 ms).
    void sync();

    // Runs an "http..." control command; false when the command is not one.
    bool execute(const std::vector<std::string>& words, const std::function<bool(std::string&)>& in,
                 std::vector<std::string>& reply);

    // The server started last in this process (for the control channel).
    static SimHttpServer* current();

    // Journal form of request bytes (see above).
    static std::string escape(const std::string& bytes);

private:
    enum class Mode { Page, NotFound, Close, Silent, Large, Nul, Refuse };
    struct Settings {
        std::weak_ptr<SwitchState> owner;  // settings apply while this switch is loaded
        Mode mode = Mode::Page;
        size_t largeBytes = 300000;
        std::map<std::string, std::string> pages;  // name -> whole page text
    };
    struct Answer {
        bool known = false;  // a loaded switch has this address
        Mode mode = Mode::Page;
        std::string bytes;   // the answer to send (Page, NotFound, Large, Nul)
    };

    void loop();
    void serveConnection(int fd);
    Answer answerFor(const std::string& address, const std::string& page);
    // Settings of the switch at address, made fresh when the switch changed; under mu_.
    Settings& settingsLocked(const std::string& address, const std::shared_ptr<SwitchState>& st);
    std::set<std::string> wantedListeners();

    Sim* sim_ = nullptr;
    uint16_t port_;
    std::atomic<bool> stopping_{false};
    std::thread thread_;

    // Serialises sync(): each one reads the loaded switches and applies them
    // as one step, so a sync that read an older set of switches never undoes a
    // later one (taken before sim_.mu and mu_).
    std::mutex syncMu_;
    std::mutex mu_;  // guards everything below; never held with sim_.mu
    std::map<std::string, int> listeners_;  // address -> listening socket
    std::vector<int> retired_;               // listeners shut down, closed by the serving thread
    std::map<std::string, Settings> settings_;
    std::set<int> connections_;
    int active_ = 0;  // connections being served
    std::string lastError_;
};

}  // namespace fabricsim
