// The simulator's shared state: the loaded scenarios (each in its block of
// loopback addresses), the run-time state of every switch (logins granted,
// status overrides, connection faults, open connections) and the journal of
// every request received. One mutex guards all of it; it is never held while
// waiting on the network.
#pragma once
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Addresses.h"
#include "SimModel.h"

namespace fabricsim {

struct StatusOverride {
    int32_t status = 0;
    int remaining = -1;  // calls it still applies to; -1: until cleared
};

struct Fault {
    // Drop: close the connection without answering (the request is not
    // carried out). Delay: carry the request out late and answer then.
    // Garble: carry it out and answer success with an empty result, which the
    // client cannot decode. Unavail: answer that the switch does not offer
    // the procedure (RPC status 10). Lose: carry it out, then close the
    // connection without answering. Late: carry it out at once and answer
    // delayMs later (nothing is sent when the client closes meanwhile).
    // Bounce: the switch goes down instead of answering (all its connections
    // closed, the request not carried out) and comes up delayMs later.
    // Cut: carry it out, send the first delayMs bytes of the reply's record
    // stream, then close the connection (an answer cut off midway).
    // Silent: take the request and never answer nor carry it out; the
    // connection stays open until the client closes it.
    enum Action { Drop, Delay, Garble, Unavail, Lose, Late, Bounce, Cut, Silent } action = Drop;
    int delayMs = 0;  // Cut: the bytes sent
    int after = 0;      // applies once the connection has served this many calls
    uint32_t proc = 0;  // 0: any procedure
    bool hasCmd = false;  // procedures 40 and 125: only requests of this command code
    int32_t cmd = 0;
    int remaining = 1;  // times it still fires; -1: until cleared
};

// A receiver the library registered with a switch (host address with the
// first dotted number in the top byte, TCP port, heartbeat seconds).
struct Receiver {
    uint32_t address = 0;
    uint16_t port = 0;
    int32_t heartbeat = 0;
    bool operator==(const Receiver& o) const { return address == o.address && port == o.port; }
};

struct SwitchState {
    std::shared_ptr<Switch> sw;
    std::shared_ptr<Fabric> fabric;
    int block = 0;
    std::map<uint32_t, int32_t> grants;  // login number -> access level
    uint32_t nextLoginNumber = 0;
    std::map<uint32_t, StatusOverride> overrides;  // procedure -> status
    std::vector<Fault> faults;
    std::set<int> connections;  // sockets of open RPC connections
    std::vector<Receiver> eventReceivers;  // procedure 120 adds, 121 removes
    Receiver arrReceiver;                  // procedure 151; port 0: none
    std::atomic<bool> gone{false};  // unloaded; connections still open end (read by the late answers)
    bool down = false;          // "down": open connections closed, new ones closed at once
    std::chrono::steady_clock::time_point downUntil{};  // a bounce: down until then
    bool isDown() const { return down || std::chrono::steady_clock::now() < downUntil; }
    std::atomic<int> held{0};   // calls answered late right now (a delay fault, ms-delay)
    std::atomic<unsigned> releases{0};  // "release": late answers waiting now end when it changes
};

struct JournalEntry {
    uint64_t seq = 0;
    std::string address;
    std::string line;  // full journal line, see README.md
};

class Sim {
public:
    explicit Sim(Addresses& addresses) : addresses_(addresses) {}

    std::mutex mu;  // guards everything below and the model

    // Loads scenario text into 'block' (0: the simulator picks a free block).
    // 'owner' is the control connection that loaded it (0: kept until
    // unloaded explicitly or the simulator stops).
    bool load(const std::string& text, int block, int owner, int& blockOut, std::vector<std::string>& addrs,
              std::string& error);
    bool unload(int block, std::string& error);
    void unloadOwner(int owner);
    void unloadAll();

    // Extra loopback addresses a test asks for (no switch behind them).
    bool addExtraAddress(const std::string& address, int owner, std::string& error);
    bool removeExtraAddress(const std::string& address, std::string& error);

    // Takes mu and applies 'change' to every switch 'target' selects: the
    // control answer "ok <count>", or "err no switch matches <target>" when
    // none does and a match is required.
    enum Match { AnyCount, NeedMatch };
    std::string changeSelected(const std::string& target, Match match,
                               const std::function<void(const std::shared_ptr<SwitchState>&)>& change);

    // Under mu:
    std::shared_ptr<SwitchState> findLocked(const std::string& address);
    // "127.0.N.M" (one switch) or "N" (every switch of block N); "*" all.
    std::vector<std::shared_ptr<SwitchState>> selectLocked(const std::string& target);

    void journalLocked(const std::string& address, const std::string& text);  // assigns the sequence number
    std::vector<JournalEntry> journalFor(const std::string& target, uint64_t since);
    void clearJournal(const std::string& target);

private:
    struct Block {
        int owner = 0;
        Scenario scenario;
        std::vector<std::string> addresses;
    };
    void releaseBlockLocked(int number, Block& b);

    Addresses& addresses_;
    std::map<int, Block> blocks_;
    std::map<std::string, std::shared_ptr<SwitchState>> switches_;  // by address
    std::map<std::string, int> extra_;                               // extra address -> owner
    int lastBlock_ = 0;
    std::map<int, std::chrono::steady_clock::time_point> freedAt_;  // block -> when it was released
    std::deque<JournalEntry> journal_;
    uint64_t nextSeq_ = 1;
};

}  // namespace fabricsim
