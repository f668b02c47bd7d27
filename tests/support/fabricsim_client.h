// Client of the simulated fabric's control channel, for tests.
//
//   #include "support/fabricsim_client.h"
//   fsim::FabricSim sim;                       // connects to the fixture's simulator
//   ASSERT_TRUE(sim.ok()) << sim.error();
//   fsim::Loaded fab = sim.loadFile(fsim::scenarioPath("basic.scn"));
//   ASSERT_TRUE(fab.ok()) << sim.error();
//   std::string proxy = fab.address(0);       // 127.0.N.1, reachable through rpcbind
//   ... run the library against proxy ...
//   auto calls = sim.journal(proxy);           // every request the switch received
//
// Each FabricSim object is one control connection. Scenarios and extra
// addresses it loads are removed by the simulator when the connection
// closes (the object is destroyed or the test process ends), unless loaded
// with keep = true. A scenario is loaded into a block of loopback addresses
// 127.0.N.0/24 that the simulator picks, so tests running in parallel never
// share switches.
#pragma once
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace fsim {

// Path of a scenario file shipped in tests/fabric/scenarios.
std::string scenarioPath(const std::string& name);

// Path of the fixture's control socket (FABRICSIM_CONTROL overrides it).
std::string defaultControlPath();

struct Loaded {
    int block = 0;                       // 0: the load failed
    std::vector<std::string> addresses;  // switch addresses in scenario order
    bool ok() const { return block != 0; }
    std::string address(size_t i) const { return i < addresses.size() ? addresses[i] : std::string(); }
};

// One journal line: "<seq> <address> conn=<c> call=<n> proc=<p> name=<stub> auth=<a> ... reply=<r> ...".
struct JournalEntry {
    uint64_t seq = 0;
    std::string address;
    uint32_t proc = 0;
    std::string name;   // stub name, e.g. "rswitch_name_1"
    std::string line;   // the whole line
    std::map<std::string, std::string> fields;  // name -> value, quotes and escapes removed

    bool has(const std::string& key) const { return fields.count(key) != 0; }
    std::string get(const std::string& key, const std::string& dflt = std::string()) const;
    long long num(const std::string& key, long long dflt = 0) const;
};

// Parses one journal line (exposed for tests of the format).
bool parseJournalLine(const std::string& line, JournalEntry& out);

class FabricSim {
public:
    FabricSim();
    explicit FabricSim(const std::string& controlPath);
    ~FabricSim();
    FabricSim(const FabricSim&) = delete;
    FabricSim& operator=(const FabricSim&) = delete;

    bool ok() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

    // Sends one command; answers the first reply line ("ok ..." / "err ...")
    // and, for answers with a payload ("ok* <n>": journal, show), the n further lines.
    std::string command(const std::string& line, std::vector<std::string>* payload = nullptr,
                        const std::vector<std::string>* body = nullptr);

    // Loads a scenario. block 0 lets the simulator pick a free block.
    Loaded loadText(const std::string& text, int block = 0, bool keep = false);
    Loaded loadFile(const std::string& path, int block = 0, bool keep = false);
    bool unload(int block);

    // Adds a loopback address with no switch behind it (removed with the
    // connection), e.g. for a switch that does not answer.
    bool addAddress(const std::string& address);
    bool removeAddress(const std::string& address);

    // target: a switch address, or a block number as text for all its switches.
    // Replaces the status field of procedure 'proc''s result (for the login, the
    // access level); times -1: until cleared.
    bool overrideStatus(const std::string& target, uint32_t proc, int32_t status, int times = -1);
    // Closes the connection without answering the next call (of 'proc', 0 = any)
    // once the connection has served 'after' calls.
    bool dropAfter(const std::string& target, int after, uint32_t proc = 0, int times = 1);
    // Delays the answer by 'ms' the same way.
    bool delayAfter(const std::string& target, int ms, int after, uint32_t proc = 0, int times = 1);
    // Answers success without the result's bytes (the client cannot decode it).
    bool garbleAfter(const std::string& target, int after, uint32_t proc = 0, int times = 1);
    // One fault of any kind ("lose", "late 500", "bounce 300", "drop" ...) on
    // the next request of 'proc' (and, for 40 and 125, of command code 'cmd'
    // when it is not negative), on whatever connection it comes.
    bool faultNext(const std::string& target, const std::string& action, uint32_t proc, long cmd = -1);
    bool clearFaults(const std::string& target);
    // Changes a loaded switch (or its fabric) with one scenario line, e.g.
    // "firmware v7.0.0", "device 3 <port-wwn> <node-wwn>", "no-device <port-wwn>", "zone z9 a;b".
    bool modify(const std::string& address, const std::string& scenarioLine);
    // A switch that is down closes its connections and takes no new ones; up again serves.
    bool setDown(const std::string& target, bool down);

    std::vector<JournalEntry> journal(const std::string& target, uint64_t since = 0);
    // Only the entries of one procedure.
    std::vector<JournalEntry> journalOf(const std::string& target, uint32_t proc, uint64_t since = 0);
    bool clearJournal(const std::string& target);
    std::vector<std::string> show(const std::string& address);

private:
    bool readLine(std::string& line);
    Loaded parseLoaded(const std::string& reply);
    bool okCommand(const std::string& line);

    int fd_ = -1;
    std::string error_;
    std::string buf_;
};

}  // namespace fsim
