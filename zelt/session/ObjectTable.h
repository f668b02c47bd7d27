// The table behind a session's object store: objects by text key, found by
// hash in one flat array of slots. Each object lives with its key in an entry
// of its own, a block of the store's pool; a slot holds a key's hash and the
// place of its entry, and a key's slot is found by linear probing from the
// place its hash names. Inserting a new key reads the slots of its run and
// writes one (one cache line most often, and no entry read: a hash that
// differs settles it); a lookup reads the entry it finds, whose key lies
// beside the object the caller goes on to use. Entries never move while in
// the table: growth copies the slots (the hashes they hold place them again)
// and a removal shifts the slots after it back over the gap, so no slot is
// left marked as deleted and no run grows from removals.
//
// A position (iterator) names a slot: it stays valid until the table changes.
// An entry taken out (extract) lives on in a handle that owns it, still where
// it was, and goes back in (insert) under the key the handle then holds.
// Iteration goes over the slots in their order, which follows the hashes, not
// the keys or the order of insertion.
#ifndef ZELT_SESSION_OBJECTTABLE_H
#define ZELT_SESSION_OBJECTTABLE_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "foundation/sdd.h"
#include "zelt/session/NodePool.h"

// A hash of a text of any length, quick on the store's keys, which are most
// often 20 characters (a type's four hexadecimal digits and a WWN's sixteen):
// the text's 8-byte words (the last ones overlapping), two at a time, folded
// by a 64 by 64 to 128-bit multiplication whose halves are added up, with its
// length. All 64 bits are well mixed: the table places a key by the high
// ones.
struct ObjectKeyHash {
    uint64_t operator()(std::string_view key) const noexcept
    {
        char const* p = key.data();
        std::size_t const n = key.size();
        uint64_t seed = K0 ^ n;
        uint64_t a = 0;
        uint64_t b = 0;
        if (n > 16) {
            std::size_t left = n;
            while (left > 16) {
                seed = fold(word(p) ^ K1, word(p + 8) ^ seed);
                p += 16;
                left -= 16;
            }
            a = word(p + left - 16);
            b = word(p + left - 8);
        } else if (n >= 8) {
            a = word(p);
            b = word(p + n - 8);
        } else if (n >= 4) {
            a = half(p);
            b = half(p + n - 4);
        } else if (n > 0) {
            a = static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16 |
                static_cast<uint64_t>(static_cast<unsigned char>(p[n / 2])) << 8 |
                static_cast<unsigned char>(p[n - 1]);
        }
        return fold(K2 ^ n, fold(a ^ K1, b ^ seed));
    }

private:
    static constexpr uint64_t K0 = 0xa0761d6478bd642fULL;
    static constexpr uint64_t K1 = 0xe7037ed1a0b428dbULL;
    static constexpr uint64_t K2 = 0x8ebc6af09c88c6e3ULL;
    static uint64_t word(char const* p)
    {
        uint64_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static uint64_t half(char const* p)
    {
        uint32_t v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }
    static uint64_t fold(uint64_t a, uint64_t b)
    {
        unsigned __int128 const r = static_cast<unsigned __int128>(a) * b;
        return static_cast<uint64_t>(r) ^ static_cast<uint64_t>(r >> 64);
    }
};

template <class Value, class Hash = ObjectKeyHash>
class ObjectTable {
public:
    // One entry: its key and its value, in a block of the pool.
    class Entry {
    public:
        std::string_view key() const { return key_.view(); }

    private:
        friend class ObjectTable;
        template <class... Args>
        Entry(std::string_view key, Args&&... args) : key_(key), value(std::forward<Args>(args)...)
        {
        }
        SddText key_;

    public:
        Value value;
    };

    // Owns an entry taken out of the table (or nothing); destroys it with its
    // block given back to the pool unless it goes back in.
    class Node {
    public:
        Node() noexcept = default;
        Node(Node&& other) noexcept : entry_(other.entry_), pool_(other.pool_) { other.entry_ = nullptr; }
        Node& operator=(Node&& other) noexcept
        {
            if (this != &other) {
                reset();
                entry_ = other.entry_;
                pool_ = other.pool_;
                other.entry_ = nullptr;
            }
            return *this;
        }
        Node(Node const&) = delete;
        Node& operator=(Node const&) = delete;
        ~Node() { reset(); }

        bool empty() const noexcept { return entry_ == nullptr; }
        std::string_view key() const { return entry_->key(); }
        // Gives the entry another key (std::bad_alloc for a long key without
        // memory, the key unchanged then).
        void setKey(std::string_view key) { entry_->key_.set(key); }
        Value& value() const { return entry_->value; }

    private:
        friend class ObjectTable;
        Node(Entry* entry, NodePool* pool) noexcept : entry_(entry), pool_(pool) {}
        void reset() noexcept
        {
            if (entry_ != nullptr)
                destroy(entry_, pool_);
            entry_ = nullptr;
        }
        Entry* entry_ = nullptr;
        NodePool* pool_ = nullptr;
    };

    class iterator {
    public:
        Entry& operator*() const { return *table_->slots_[at_].entry; }
        Entry* operator->() const { return table_->slots_[at_].entry; }
        iterator& operator++()
        {
            at_ = table_->occupiedFrom(at_ + 1);
            return *this;
        }
        bool operator==(iterator const& other) const { return at_ == other.at_; }
        bool operator!=(iterator const& other) const { return at_ != other.at_; }

    private:
        friend class ObjectTable;
        iterator(ObjectTable const* table, std::size_t at) : table_(table), at_(at) {}
        ObjectTable const* table_;
        std::size_t at_;
    };

    // The entries' blocks come from the pool (the heap when it keeps blocks
    // of another size), which must outlive the table and its handles.
    explicit ObjectTable(NodePool* nodes, Hash hash = Hash()) : pool_(nodes), hash_(hash) {}
    ObjectTable(ObjectTable const&) = delete;
    ObjectTable& operator=(ObjectTable const&) = delete;
    ~ObjectTable()
    {
        clear();
        delete[] slots_;
    }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    // Slots the table has (tests).
    std::size_t slotCount() const { return capacity_; }
    std::size_t max_size() const { return std::numeric_limits<std::size_t>::max() / (2 * sizeof(Slot)); }

    // Room for that many entries in all without growing.
    void reserve(std::size_t entries)
    {
        if (entries <= limit_)
            return;
        if (entries > max_size())
            throw std::length_error("object table too large");
        std::size_t slots = entries / LOAD_TENTHS * 10 + (entries % LOAD_TENTHS * 10 + LOAD_TENTHS - 1) / LOAD_TENTHS;
        rehash(slots < MIN_SLOTS ? MIN_SLOTS : slots);
    }

    iterator begin()
    {
        low_ = occupiedFrom(low_);
        return iterator(this, low_);
    }
    iterator end() { return iterator(this, capacity_); }

    iterator find(std::string_view key)
    {
        if (size_ == 0)
            return end();
        auto const [at, found] = probe(key, hash_(key));
        return found ? iterator(this, at) : end();
    }

    // The slots where the keys' runs begin (keys about to be looked up or
    // put in), read one after the other without waiting for each: in a
    // table larger than the caches each would otherwise be waited for in
    // turn by its lookup. (A prefetch hint does not do it: it is dropped
    // where the slot's page is not mapped in the TLB.) Nothing changes.
    void touch(std::string_view const* keys, std::size_t count) const
    {
        if (capacity_ == 0)
            return;
        Slot const* at[64];
        while (count > 0) {
            std::size_t const n = count < 64 ? count : 64;
            for (std::size_t i = 0; i < n; ++i)
                at[i] = &slots_[home(hash_(keys[i]))];
            for (std::size_t i = 0; i < n; ++i)
                (void)*static_cast<Entry* const volatile*>(&at[i]->entry);
            keys += n;
            count -= n;
        }
    }

    // The key's entry, made with the value's arguments only when the key is
    // new: its position and whether it was made. A failed allocation
    // (std::bad_alloc) or construction (what the value's throws) leaves the
    // table as it was.
    template <class... Args>
    std::pair<iterator, bool> try_emplace(std::string_view key, Args&&... args)
    {
        uint64_t const h = hash_(key);
        auto [at, found] = locate(key, h);
        if (found)
            return {iterator(this, at), false};
        void* block = take();
        Entry* entry;
        try {
            entry = new (block) Entry(key, std::forward<Args>(args)...);
        } catch (...) {
            give(block, pool_);
            throw;
        }
        if (size_ >= limit_) {
            try {
                grow();
            } catch (...) {
                destroy(entry, pool_);
                throw;
            }
            at = freeSlot(h);
        }
        place(at, h, entry);
        return {iterator(this, at), true};
    }

    // Puts a handle's entry in under the handle's key: its position and true,
    // the handle then empty; an entry of that key already in, the handle
    // keeping its own: that one's position and false. An empty handle: end()
    // and false.
    std::pair<iterator, bool> insert(Node&& node)
    {
        if (node.empty())
            return {end(), false};
        std::string_view const key = node.key();
        uint64_t const h = hash_(key);
        auto [at, found] = locate(key, h);
        if (found)
            return {iterator(this, at), false};
        if (size_ >= limit_) {
            grow();
            at = freeSlot(h);
        }
        place(at, h, node.entry_);
        node.entry_ = nullptr;
        return {iterator(this, at), true};
    }

    // Takes the entry at that position (or of that key) out; empty for end()
    // or a key not in the table.
    Node extract(iterator at)
    {
        if (at == end())
            return Node();
        Entry* entry = slots_[at.at_].entry;
        removeAt(at.at_);
        return Node(entry, pool_);
    }
    Node extract(std::string_view key) { return extract(find(key)); }

    // Removes and destroys the entry at that position (not end()).
    void erase(iterator at)
    {
        Entry* entry = slots_[at.at_].entry;
        removeAt(at.at_);
        destroy(entry, pool_);
    }
    // Removes the key's entry: whether there was one.
    bool erase(std::string_view key)
    {
        iterator at = find(key);
        if (at == end())
            return false;
        erase(at);
        return true;
    }

    // Destroys every entry; the slots stay.
    void clear() noexcept
    {
        if (size_ != 0) {
            for (std::size_t i = 0; i < capacity_; ++i) {
                if (slots_[i].entry != nullptr)
                    destroy(slots_[i].entry, pool_);
                slots_[i] = Slot();
            }
        }
        size_ = 0;
        low_ = capacity_;
    }

private:
    struct Slot {
        uint64_t hash = 0;
        Entry* entry = nullptr;  // null: the slot is free
    };
    // At most seven tenths of the slots hold entries: a run of slots to read
    // for a key not in stays within a cache line or two.
    static constexpr std::size_t LOAD_TENTHS = 7;
    static constexpr std::size_t MIN_SLOTS = 16;

    // The first slot of a key's run: the hash's high bits scaled to the
    // number of slots (any number works, so reserve sizes the table exactly).
    std::size_t home(uint64_t h) const
    {
        return static_cast<std::size_t>((static_cast<unsigned __int128>(h) * capacity_) >> 64);
    }
    std::size_t next(std::size_t i) const { return i + 1 == capacity_ ? 0 : i + 1; }
    // The slot of the key's run that holds it (true), or the free slot that
    // ends the run (false). The table has slots.
    std::pair<std::size_t, bool> probe(std::string_view key, uint64_t h) const
    {
        for (std::size_t i = home(h);; i = next(i)) {
            Slot const& s = slots_[i];
            if (s.entry == nullptr)
                return {i, false};
            if (s.hash == h && s.entry->key() == key)
                return {i, true};
        }
    }
    // probe, for a table that may have no slots yet: their number then, and
    // false (the table grows before anything goes in).
    std::pair<std::size_t, bool> locate(std::string_view key, uint64_t h) const
    {
        return capacity_ != 0 ? probe(key, h) : std::pair<std::size_t, bool>(capacity_, false);
    }
    std::size_t freeSlot(uint64_t h) const
    {
        std::size_t i = home(h);
        while (slots_[i].entry != nullptr)
            i = next(i);
        return i;
    }
    std::size_t occupiedFrom(std::size_t i) const
    {
        while (i < capacity_ && slots_[i].entry == nullptr)
            ++i;
        return i;
    }
    void place(std::size_t at, uint64_t h, Entry* entry) noexcept
    {
        slots_[at].hash = h;
        slots_[at].entry = entry;
        ++size_;
        if (at < low_)
            low_ = at;
    }
    // Frees the slot, moving back over it each later slot of the run whose
    // home is not between the gap and itself, until a free slot ends the run.
    // Slots move only back to a gap that held an entry, or forward round the
    // end of the array: no entry comes to lie before the lowest one held.
    void removeAt(std::size_t gap) noexcept
    {
        for (std::size_t j = next(gap); slots_[j].entry != nullptr; j = next(j)) {
            std::size_t const h = home(slots_[j].hash);
            bool const stays = gap <= j ? (gap < h && h <= j) : (gap < h || h <= j);
            if (stays)
                continue;
            slots_[gap] = slots_[j];
            gap = j;
        }
        slots_[gap] = Slot();
        --size_;
    }
    void grow() { rehash(capacity_ < MIN_SLOTS / 2 ? MIN_SLOTS : 2 * capacity_); }
    void rehash(std::size_t slots)
    {
        Slot* fresh = new Slot[slots]();
        Slot* old = slots_;
        std::size_t const oldCapacity = capacity_;
        slots_ = fresh;
        capacity_ = slots;
        limit_ = slots / 10 * LOAD_TENTHS + slots % 10 * LOAD_TENTHS / 10;
        low_ = capacity_;
        std::size_t const count = size_;
        size_ = 0;
        for (std::size_t i = 0; i < oldCapacity; ++i)
            if (old[i].entry != nullptr)
                place(freeSlot(old[i].hash), old[i].hash, old[i].entry);
        size_ = count;
        delete[] old;
    }
    void* take()
    {
        void* block = pool_->take(sizeof(Entry));
        return block != nullptr ? block : ::operator new(sizeof(Entry));
    }
    static void give(void* block, NodePool* pool) noexcept
    {
        if (!pool->give(block, sizeof(Entry)))
            ::operator delete(block);
    }
    static void destroy(Entry* entry, NodePool* pool) noexcept
    {
        entry->~Entry();
        give(entry, pool);
    }

    NodePool* pool_;
    Hash hash_;
    Slot* slots_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t size_ = 0;
    std::size_t limit_ = 0;  // the most entries the slots take
    std::size_t low_ = 0;    // no slot before it holds an entry
};

#endif
