// Loopback addresses of the simulated switches. Each address is added to "lo"
// as a /32 before its switch is served and removed afterwards, so that
// rpcbind answers with that address and connections keep it as their local
// address. The addresses added are listed in a state file, so that a
// simulator that died without cleaning up has its addresses removed by the
// next one.
#pragma once
#include <mutex>
#include <set>
#include <string>

namespace fabricsim {

class Addresses {
public:
    explicit Addresses(std::string stateFile);
    ~Addresses();

    // Removes the addresses a previous simulator left in the state file.
    void removeLeftovers();
    bool add(const std::string& address, std::string& error);
    void remove(const std::string& address);
    void removeAll();
    bool owns(const std::string& address) const;

private:
    void saveLocked();
    std::string stateFile_;
    mutable std::mutex mu_;
    std::set<std::string> added_;
};

// True when 'address' is a plain dotted IPv4 address inside 127.0.0.0/8
// other than 127.0.0.0/24 (which stays the host's own).
bool isSimAddress(const std::string& address);

}  // namespace fabricsim
