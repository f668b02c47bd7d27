// The ports whose statistics and errors objects a session's store has still
// to make: a few bits per port WWN in one open-addressing table, so that a
// fabric of thousands of ports costs no allocation per port. Not locked: the
// session's lock guards it.
#ifndef ZELT_SESSION_PORTCOUNTERTABLE_H
#define ZELT_SESSION_PORTCOUNTERTABLE_H

#include <cstddef>
#include <cstdint>
#include <vector>

class PortCounterTable {
public:
    // Sets the bits for the port; answers how many of them were not set yet.
    int add(uint64_t port, uint8_t bits);
    // Clears one bit of the port: true when it was set.
    bool take(uint64_t port, uint8_t bit);
    // The bits set for the port (0 for none).
    uint8_t bitsOf(uint64_t port) const;
    // Reads the port's slot ahead, for an add or a take soon after.
    void prefetch(uint64_t port) const;
    // The number of bits set over all ports.
    std::size_t count() const { return count_; }
    bool empty() const { return count_ == 0; }
    void clear();
    // Room for that many more ports, so that adding them makes the table grow no more.
    void reserve(std::size_t more);
    // Calls f(port, bits) for every port with bits set.
    template <class F>
    void forEach(F&& f) const {
        for (std::size_t i = 0; i < state_.size(); ++i)
            if (state_[i] != FREE && state_[i] != 0) f(keys_[i], state_[i]);
    }

private:
    static constexpr uint8_t FREE = 0xff;  // a slot never used; 0 is a used slot with no bits left
    std::size_t slotOf(uint64_t port) const;  // its slot, or the free slot where it would go
    void grow();
    void rehash(std::size_t size);  // into a table of size slots (a power of 2)

    std::vector<uint64_t> keys_;
    std::vector<uint8_t> state_;
    std::size_t used_ = 0;   // slots not free
    std::size_t count_ = 0;  // bits set
};

#endif
