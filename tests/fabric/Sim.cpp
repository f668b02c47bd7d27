/*
 * Loads scenarios into numbered blocks of loopback addresses, takes them down again, and keeps the
 * journal of requests. A load reserves its block under mu, parses the text and adds the addresses
 * without it, then takes mu again to publish a SwitchState per switch or to roll back. Unloading
 * goes through releaseBlockLocked, after which the caller erases the block entry. Methods ending
 * in Locked expect mu to be held already; the other Sim methods here lock it themselves, so
 * calling one of those with mu held would deadlock.
 */
#include "Sim.h"

#include <algorithm>
#include <chrono>

#include <sys/socket.h>

#include <random>

namespace fabricsim {

namespace {
constexpr size_t kJournalCap = 200000;
constexpr std::chrono::seconds kReuseDelay{10};

// Gives 1000 to 1073742823 (thirty random bits plus 1000), which stays positive as a signed 32-bit
// number too. The generator is shared between calls and has no lock of its own; load calls this
// with mu held.
uint32_t randomLoginNumber() {
    static std::mt19937 gen{std::random_device{}()};
    return static_cast<uint32_t>(gen() & 0x3fffffffu) + 1000;
}
}  // namespace

bool Sim::load(const std::string& text, int block, int owner, int& blockOut, std::vector<std::string>& addrs,
               std::string& error) {
    if (block < 0 || block > 254) {
        error = "block must be 1..254";
        return false;
    }
    {
        // Pick or reserve the block first, so two loads never share one.
        std::lock_guard<std::mutex> g(mu);
        if (block == 0) {
            // Round robin over the free blocks; a block released a moment ago
            // is taken only when no other is free, so a test that just let
            // its block go never sees it come back under another scenario.
            auto now = std::chrono::steady_clock::now();
            for (int pass = 0; pass < 2 && block == 0; ++pass) {
                for (int i = 1; i <= 254; ++i) {
                    // Starts just after the last block taken and wraps: with lastBlock_ 5, i = 1
                    // gives 6 and i = 254 gives 5 itself; with lastBlock_ 254, i = 1 gives 1.
                    int b = (lastBlock_ + i - 1) % 254 + 1;
                    bool used = blocks_.count(b) != 0;
                    for (const auto& e : extra_)
                        if (!used && e.first.rfind("127.0." + std::to_string(b) + ".", 0) == 0) used = true;
                    auto freed = freedAt_.find(b);
                    // The delay counts in the first pass only; the second pass accepts a block
                    // freed less than kReuseDelay ago.
                    if (!used && pass == 0 && freed != freedAt_.end() && now - freed->second < kReuseDelay)
                        used = true;
                    if (!used) {
                        block = b;
                        break;
                    }
                }
            }
            if (block == 0) {
                error = "no free block";
                return false;
            }
        } else if (blocks_.count(block)) {
            error = "block " + std::to_string(block) + " is in use";
            return false;
        }
        lastBlock_ = block;
        blocks_[block].owner = owner;  // reservation; filled below
    }

    Scenario sc;
    std::string perr;
    // Runs without mu, so a long text does not hold up other callers; the reservation keeps other
    // loads off the block meanwhile.
    bool ok = parseScenario(text, block, sc, perr);
    std::vector<std::string> added;
    if (ok) {
        std::lock_guard<std::mutex> g(mu);
        for (const auto& s : sc.switches()) {
            if (switches_.count(s->address) || extra_.count(s->address)) {
                perr = "address in use: " + s->address;
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        for (const auto& s : sc.switches()) {
            if (!addresses_.add(s->address, perr)) {
                ok = false;
                break;
            }
            // Records just the addresses that were really added: if the third add fails, the
            // rollback below removes the first two and nothing else.
            added.push_back(s->address);
        }
    }

    std::lock_guard<std::mutex> g(mu);
    if (!ok) {
        for (const auto& a : added) addresses_.remove(a);
        blocks_.erase(block);
        error = perr;
        return false;
    }
    Block& b = blocks_[block];
    b.scenario = sc;
    b.addresses = added;
    for (const auto& f : sc.fabrics) {
        for (const auto& s : f->switches) {
            auto st = std::make_shared<SwitchState>();
            st->sw = s;
            st->fabric = f;
            st->block = block;
            st->nextLoginNumber = s->firstLoginNumberSet ? s->firstLoginNumber : randomLoginNumber();
            switches_[s->address] = st;
        }
    }
    blockOut = block;
    addrs = added;
    return true;
}

// Undoes what load published for one block, but leaves the entry in blocks_ to the caller, who may
// be iterating over that map.
void Sim::releaseBlockLocked(int number, Block& b) {
    freedAt_[number] = std::chrono::steady_clock::now();
    for (const auto& a : b.addresses) {
        auto it = switches_.find(a);
        if (it != switches_.end()) {
            // Set before the shutdown, so a thread woken by it already finds the flag. shutdown
            // ends the traffic without closing the descriptor, and the state itself lives on for
            // as long as someone still holds its shared pointer.
            it->second->gone = true;
            for (int fd : it->second->connections) shutdown(fd, SHUT_RDWR);
            switches_.erase(it);
        }
        addresses_.remove(a);
    }
    // A later scenario may get the same addresses (blocks are handed out round
    // robin and wrap around): it must not see this one's requests.
    std::set<std::string> released(b.addresses.begin(), b.addresses.end());
    journal_.erase(std::remove_if(journal_.begin(), journal_.end(),
                                  [&](const JournalEntry& e) { return released.count(e.address) != 0; }),
                   journal_.end());
    b.addresses.clear();
}

bool Sim::unload(int block, std::string& error) {
    std::lock_guard<std::mutex> g(mu);
    auto it = blocks_.find(block);
    if (it == blocks_.end()) {
        error = "no scenario in block " + std::to_string(block);
        return false;
    }
    releaseBlockLocked(it->first, it->second);
    blocks_.erase(it);
    return true;
}

void Sim::unloadOwner(int owner) {
    std::lock_guard<std::mutex> g(mu);
    for (auto it = blocks_.begin(); it != blocks_.end();) {
        if (it->second.owner == owner) {
            releaseBlockLocked(it->first, it->second);
            it = blocks_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = extra_.begin(); it != extra_.end();) {
        if (it->second == owner) {
            addresses_.remove(it->first);
            it = extra_.erase(it);
        } else {
            ++it;
        }
    }
}

void Sim::unloadAll() {
    std::lock_guard<std::mutex> g(mu);
    for (auto& b : blocks_) releaseBlockLocked(b.first, b.second);
    blocks_.clear();
    for (const auto& e : extra_) addresses_.remove(e.first);
    extra_.clear();
}

// The entry in extra_ is made first, as a reservation: a second caller asking for the same address
// is refused while the add below runs without mu.
bool Sim::addExtraAddress(const std::string& address, int owner, std::string& error) {
    {
        std::lock_guard<std::mutex> g(mu);
        if (switches_.count(address) || extra_.count(address)) {
            error = "address in use: " + address;
            return false;
        }
        extra_[address] = owner;
    }
    if (!addresses_.add(address, error)) {
        std::lock_guard<std::mutex> g(mu);
        // Takes the reservation back, so the address can be asked for again.
        extra_.erase(address);
        return false;
    }
    return true;
}

bool Sim::removeExtraAddress(const std::string& address, std::string& error) {
    std::lock_guard<std::mutex> g(mu);
    // A switch's address is not in extra_, so it is refused here and can only go with its block.
    if (!extra_.erase(address)) {
        error = "not an extra address: " + address;
        return false;
    }
    addresses_.remove(address);
    return true;
}

std::shared_ptr<SwitchState> Sim::findLocked(const std::string& address) {
    auto it = switches_.find(address);
    return it == switches_.end() ? nullptr : it->second;
}

// The callback runs with mu held, so it must not call a method that locks mu. With AnyCount an
// empty selection answers "ok 0".
std::string Sim::changeSelected(const std::string& target, Match match,
                                const std::function<void(const std::shared_ptr<SwitchState>&)>& change) {
    std::lock_guard<std::mutex> g(mu);
    auto sel = selectLocked(target);
    if (sel.empty() && match == NeedMatch) return "err no switch matches " + target;
    for (auto& st : sel) change(st);
    return "ok " + std::to_string(sel.size());
}

std::vector<std::shared_ptr<SwitchState>> Sim::selectLocked(const std::string& target) {
    std::vector<std::shared_ptr<SwitchState>> out;
    if (target.find('.') != std::string::npos) {
        auto st = findLocked(target);
        if (st) out.push_back(st);
        return out;
    }
    int block = -1;
    if (target != "*") {
        try {
            block = std::stoi(target);
        } catch (...) {
            // Text that is no number selects nothing; leaving block at -1 and going on would
            // select every switch.
            return out;
        }
    }
    for (const auto& s : switches_)
        if (block < 0 || s.second->block == block) out.push_back(s.second);
    return out;
}

void Sim::journalLocked(const std::string& address, const std::string& text) {
    JournalEntry e;
    e.seq = nextSeq_++;
    e.address = address;
    e.line = std::to_string(e.seq) + " " + address + " " + text;
    journal_.push_back(std::move(e));
    // At the cap each new entry pushes out the oldest one; sequence numbers go on rising and are
    // not reused.
    if (journal_.size() > kJournalCap) journal_.pop_front();
}

// 'since' is exclusive: 5 returns entries from 6 on, and 0 returns all that are kept, as numbering
// starts at 1.
std::vector<JournalEntry> Sim::journalFor(const std::string& target, uint64_t since) {
    std::lock_guard<std::mutex> g(mu);
    std::set<std::string> addrs;
    bool all = target == "*";
    if (!all) {
        if (target.find('.') != std::string::npos) {
            // Taken as it stands, without looking for a switch, so entries of an address with no
            // switch behind it are found too.
            addrs.insert(target);
        } else {
            for (const auto& st : selectLocked(target)) addrs.insert(st->sw->address);
        }
    }
    std::vector<JournalEntry> out;
    for (const auto& e : journal_)
        if (e.seq > since && (all || addrs.count(e.address))) out.push_back(e);
    return out;
}

void Sim::clearJournal(const std::string& target) {
    std::lock_guard<std::mutex> g(mu);
    std::set<std::string> addrs;
    bool all = target == "*";
    if (target.find('.') != std::string::npos) addrs.insert(target);
    else
        for (const auto& st : selectLocked(target)) addrs.insert(st->sw->address);
    std::deque<JournalEntry> kept;
    // Entries outside the target keep their order and numbers. For "*" nothing is kept. nextSeq_
    // is untouched, so a reader's last 'since' value still works after clearing.
    for (auto& e : journal_)
        if (!all && !addrs.count(e.address)) kept.push_back(std::move(e));
    journal_.swap(kept);
}

}  // namespace fabricsim
