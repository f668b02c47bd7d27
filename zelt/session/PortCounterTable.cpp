#include "zelt/session/PortCounterTable.h"

namespace {

std::size_t popcount(uint8_t bits) {
    std::size_t n = 0;
    for (; bits != 0; bits &= static_cast<uint8_t>(bits - 1)) ++n;
    return n;
}

std::size_t hashOf(uint64_t port) {
    // Every bit of the WWN reaches the low bits the slot is taken from:
    // WWNs of one switch differ in a byte or two anywhere in the word.
    uint64_t h = port;
    h ^= h >> 30;
    h *= 0xbf58476d1ce4e5b9ull;
    h ^= h >> 27;
    h *= 0x94d049bb133111ebull;
    h ^= h >> 31;
    return static_cast<std::size_t>(h);
}

}  // namespace

std::size_t PortCounterTable::slotOf(uint64_t port) const {
    std::size_t mask = state_.size() - 1;
    std::size_t i = hashOf(port) & mask;
    while (state_[i] != FREE && keys_[i] != port) i = (i + 1) & mask;
    return i;
}

void PortCounterTable::prefetch(uint64_t port) const {
    if (state_.empty()) return;
    std::size_t i = hashOf(port) & (state_.size() - 1);
    // Read, not hinted: a prefetch hint is dropped where the page is not in
    // the TLB, as most are in a large table.
    (void)*static_cast<uint64_t const volatile*>(&keys_[i]);
    (void)*static_cast<uint8_t const volatile*>(&state_[i]);
}

void PortCounterTable::grow() {
    // Room for twice the ports that still have bits, at most half full.
    std::size_t live = 0;
    for (uint8_t s : state_)
        if (s != FREE && s != 0) ++live;
    std::size_t size = 16;
    while (size < 4 * (live + 1)) size *= 2;
    rehash(size);
}

void PortCounterTable::reserve(std::size_t more) {
    // The table stays at most half full with that many more ports.
    std::size_t size = state_.empty() ? 16 : state_.size();
    while (size < 2 * (used_ + more + 1)) size *= 2;
    if (size > state_.size()) rehash(size);
}

void PortCounterTable::rehash(std::size_t size) {
    std::vector<uint64_t> keys;
    std::vector<uint8_t> state;
    keys.swap(keys_);
    state.swap(state_);
    keys_.assign(size, 0);
    state_.assign(size, FREE);
    used_ = 0;
    for (std::size_t i = 0; i < state.size(); ++i) {
        if (state[i] == FREE || state[i] == 0) continue;
        std::size_t at = slotOf(keys[i]);
        keys_[at] = keys[i];
        state_[at] = state[i];
        ++used_;
    }
}

int PortCounterTable::add(uint64_t port, uint8_t bits) {
    if (bits == 0) return 0;
    if (2 * (used_ + 1) > state_.size()) grow();
    std::size_t at = slotOf(port);
    if (state_[at] == FREE) {
        keys_[at] = port;
        state_[at] = 0;
        ++used_;
    }
    uint8_t fresh = static_cast<uint8_t>(bits & ~state_[at]);
    state_[at] = static_cast<uint8_t>(state_[at] | bits);
    std::size_t n = popcount(fresh);
    count_ += n;
    return static_cast<int>(n);
}

bool PortCounterTable::take(uint64_t port, uint8_t bit) {
    if (count_ == 0) return false;
    std::size_t at = slotOf(port);
    if (state_[at] == FREE || (state_[at] & bit) == 0) return false;
    state_[at] = static_cast<uint8_t>(state_[at] & ~bit);
    --count_;
    return true;
}

uint8_t PortCounterTable::bitsOf(uint64_t port) const {
    if (count_ == 0) return 0;
    std::size_t at = slotOf(port);
    return state_[at] == FREE ? 0 : state_[at];
}

void PortCounterTable::clear() {
    keys_.clear();
    state_.clear();
    used_ = 0;
    count_ = 0;
}
