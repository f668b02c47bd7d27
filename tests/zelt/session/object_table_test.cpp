// The session store's table: every change checked against a plain map of
// what it must hold (each key found, with its object where it was made; an
// iteration meeting each entry once), with hashes that force keys into one
// run, runs round the end of the slots and runs that meet, as well as the
// table's own hash.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zelt/session/NodePool.h"
#include "zelt/session/ObjectTable.h"

namespace {

struct Tracked {
    static int& alive()
    {
        static int n = 0;
        return n;
    }
    explicit Tracked(int t = 0) : tag(t) { ++alive(); }
    Tracked(Tracked const&) = delete;
    ~Tracked() { --alive(); }
    int tag;
};

using HashFn = uint64_t (*)(std::string_view);
struct TestHash {
    HashFn fn;
    uint64_t operator()(std::string_view key) const { return fn(key); }
};
using Table = ObjectTable<Tracked, TestHash>;

uint64_t tableHash(std::string_view key) { return ObjectKeyHash()(key); }
// Every key in one run from the first slot.
uint64_t allFirst(std::string_view) { return 0; }
// Every key in one run from the last slot, round the end of the array.
uint64_t allLast(std::string_view) { return ~uint64_t(0); }
// Keys of the same first letter share a home, the letters' homes close
// together at the end of the array: runs meet and wrap round.
uint64_t byFirstLetter(std::string_view key)
{
    uint64_t const letter = key.empty() ? 0 : static_cast<unsigned char>(key[0]) % 4;
    return ~uint64_t(0) - letter * (uint64_t(1) << 58);
}
// Full hashes alike, keys different: the keys must be compared.
uint64_t sameHashTwoHomes(std::string_view key) { return key.size() % 2 ? 0x8000000000000000ULL : 42; }

// The table beside the map of what it must hold: key to the tag and the
// place of its object.
class Checked {
public:
    explicit Checked(HashFn hash) : table_(&pool_, TestHash{hash}) {}

    void check(std::string const& step)
    {
        SCOPED_TRACE(step);
        ASSERT_EQ(model_.size(), table_.size());
        ASSERT_EQ(model_.empty(), table_.empty());
        for (auto const& [key, kept] : model_) {
            auto it = table_.find(key);
            ASSERT_NE(table_.end(), it) << "lost " << key;
            EXPECT_EQ(key, it->key());
            EXPECT_EQ(kept.first, it->value.tag);
            EXPECT_EQ(kept.second, &it->value) << "the object of " << key << " moved";
        }
        std::set<std::string> met;
        for (auto& entry : table_) EXPECT_TRUE(met.insert(std::string(entry.key())).second) << "met twice";
        EXPECT_EQ(model_.size(), met.size());
        for (auto const& key : met) EXPECT_EQ(1u, model_.count(key)) << "a stray " << key;
        EXPECT_LE(table_.size() * 10, table_.slotCount() * 7) << "fuller than seven tenths";
    }

    // One step of a case (see Case); false for a step not understood.
    bool apply(std::string const& op)
    {
        std::istringstream in(op);
        std::string verb, key, other;
        in >> verb >> key >> other;
        if (verb == "add" || verb == "dup") {  // new key / key already in
            int const tag = ++made_;
            auto placed = table_.try_emplace(key, tag);
            EXPECT_EQ(verb == "add", placed.second) << op;
            if (placed.second) model_[key] = {tag, &placed.first->value};
            EXPECT_EQ(model_[key].first, placed.first->value.tag);
        } else if (verb == "del") {  // erase by key: whether it was in
            bool const in = model_.erase(key) != 0;
            EXPECT_EQ(in, table_.erase(key)) << op;
        } else if (verb == "take") {  // extract, then insert under another key
            auto handle = table_.extract(key);
            auto kept = model_.find(key);
            if (kept == model_.end()) {
                EXPECT_TRUE(handle.empty()) << op;
                return true;
            }
            EXPECT_FALSE(handle.empty());
            EXPECT_EQ(kept->second.second, &handle.value());
            auto was = kept->second;
            model_.erase(kept);
            check("taken out: " + op);
            std::string const to = other.empty() ? key : other;
            handle.setKey(to);
            auto placed = table_.insert(std::move(handle));
            if (model_.count(to) != 0) {
                EXPECT_FALSE(placed.second) << op;
                EXPECT_FALSE(handle.empty()) << "refused, the handle keeps its entry";
                EXPECT_EQ(was.second, &handle.value());
            } else {
                EXPECT_TRUE(placed.second) << op;
                EXPECT_TRUE(handle.empty());
                EXPECT_EQ(was.second, &placed.first->value) << "the object moved on its way back";
                model_[to] = was;
            }
        } else if (verb == "drain") {  // take every entry out, first first
            while (!table_.empty()) {
                auto handle = table_.extract(table_.begin());
                EXPECT_FALSE(handle.empty());
                if (handle.empty()) return false;
                EXPECT_EQ(1u, model_.erase(std::string(handle.key())));
            }
            EXPECT_TRUE(model_.empty());
        } else if (verb == "clear") {
            table_.clear();
            model_.clear();
        } else if (verb == "reserve") {
            std::size_t const n = std::stoul(key);
            table_.reserve(n);
            std::size_t const slots = table_.slotCount();
            for (std::size_t i = 0; table_.size() < n; ++i)
                if (!apply("add r" + std::to_string(i) + "-" + std::to_string(made_))) return false;
            EXPECT_EQ(slots, table_.slotCount()) << "grew within what was reserved";
        } else if (verb == "fill") {  // that many keys, or as many more
            int const n = std::stoi(key);
            for (int i = 0; i < n; ++i) {
                std::string k = key + "-" + std::to_string(i) + "-" + other;
                if (!apply((model_.count(k) ? "dup " : "add ") + k)) return false;
            }
        } else {
            return false;
        }
        return true;
    }

    Table& table() { return table_; }

private:
    NodePool pool_;
    Table table_;
    std::map<std::string, std::pair<int, Tracked*>> model_;
    int made_ = 0;
};

struct Case {
    char const* name;
    std::vector<HashFn> hashes;
    std::vector<std::string> steps;
};

std::vector<HashFn> const ALL = {tableHash, allFirst, allLast, byFirstLetter, sameHashTwoHomes};

std::vector<Case> const CASES = {
    {"inserts and duplicates", ALL, {"add a", "add b", "dup a", "add ab", "dup b", "add ba", "dup ab", "dup ba"}},
    {"erase at the start, middle and end of a run", ALL,
     {"add a1", "add a2", "add a3", "add a4", "add a5", "del a1", "del a3", "del a5", "del a5", "add a1", "del a4",
      "dup a2", "del a2", "del a1", "del zz"}},
    {"erase in runs that meet and wrap round the end", ALL,
     {"add a1", "add b1", "add c1", "add d1", "add a2", "add b2", "add c2", "add d2", "add a3", "del b1", "del a1",
      "del d2", "add b1", "del c1", "del a3", "add a1", "del a2", "del b2"}},
    {"extract and insert again, under its key and others", ALL,
     {"add a", "add b", "add c", "take b", "take a b", "add a", "take a d", "take c e", "take zz", "dup d",
      "dup e", "dup b", "add a", "take a a"}},
    {"growth keeps every object where it is", ALL, {"add first", "fill 500 x", "del first", "fill 2000 y"}},
    {"reserve: no growth within it", {tableHash, byFirstLetter}, {"reserve 1", "reserve 10", "reserve 1000"}},
    {"clear, then use again", ALL, {"fill 100 x", "clear", "add a", "fill 40 y", "clear", "clear", "add zz"}},
    {"taking the first entry out until none is left", ALL, {"fill 300 x", "drain", "add a", "drain"}},
    {"keys of every length", ALL,
     {"add", "add 1", "add 12", "add 123", "add 1234", "add 12345678", "add 123456789", "add 1234567890123456",
      "add 12345678901234567", "add 0001200000051e000011", "add 00012000000051e0000110000000000000001",
      "add 000120000000051e000011000000000000000100000000000000020000000000003",
      "dup 1234567890123456", "dup 123", "del 12345678", "dup 0001200000051e000011"}},
};

TEST(ObjectTable, EachCaseKeepsWhatAPlainMapWould) {
    for (Case const& c : CASES) {
        for (std::size_t h = 0; h < c.hashes.size(); ++h) {
            SCOPED_TRACE(std::string(c.name) + ", hash " + std::to_string(h));
            {
                Checked t(c.hashes[h]);
                for (std::string const& step : c.steps) {
                    ASSERT_TRUE(t.apply(step)) << "no such step: " << step;
                    t.check(step);
                    if (::testing::Test::HasFatalFailure()) return;
                }
            }
            EXPECT_EQ(0, Tracked::alive()) << "an object outlived its table";
        }
    }
}

// Random changes on a few hundred keys, so that runs form, break up and wrap.
TEST(ObjectTable, RandomChangesKeepWhatAPlainMapWould) {
    for (HashFn hash : {tableHash, byFirstLetter, allLast}) {
        {
            Checked t(hash);
            std::mt19937 random(7);
            int const keys = hash == allLast ? 10 : 400;
            for (int round = 0; round < 6000; ++round) {
                std::string const key = std::string(1, static_cast<char>('a' + random() % 6)) +
                                        std::to_string(random() % keys);
                std::string const other = "a" + std::to_string(random() % keys);
                int const what = static_cast<int>(random() % 20);
                bool ok = true;
                if (what < 10) {
                    ok = t.apply((t.table().find(key) != t.table().end() ? "dup " : "add ") + key);
                } else if (what < 16) {
                    ok = t.apply("del " + key);
                } else if (what < 19) {
                    ok = t.apply("take " + key + " " + other);
                } else if (random() % 50 == 0) {
                    ok = t.apply("clear");
                }
                ASSERT_TRUE(ok);
                if (round % 97 == 0 || hash == allLast) t.check("round " + std::to_string(round));
                if (::testing::Test::HasFatalFailure()) return;
            }
            t.check("the end");
        }
        EXPECT_EQ(0, Tracked::alive());
    }
}

// A handle outlives the entry's removal and the table; its block goes back
// to the pool, which hands it out again.
TEST(ObjectTable, HandlesOwnTheirEntryUntilTheyGo) {
    NodePool pool;
    Table::Node kept;
    Tracked* object = nullptr;
    {
        Table table(&pool, TestHash{tableHash});
        object = &table.try_emplace("0001200000051e000011", 5).first->value;
        kept = table.extract("0001200000051e000011");
        EXPECT_TRUE(table.extract("0001200000051e000011").empty());
        EXPECT_EQ(table.end(), table.find("0001200000051e000011"));
        table.try_emplace("other", 6);
    }
    EXPECT_EQ(1, Tracked::alive());
    ASSERT_FALSE(kept.empty());
    EXPECT_EQ(object, &kept.value());
    EXPECT_EQ(5, kept.value().tag);
    EXPECT_EQ("0001200000051e000011", kept.key());
    kept = Table::Node();
    EXPECT_EQ(0, Tracked::alive());
    std::size_t const blocks = pool.capacity();
    {
        Table table(&pool, TestHash{tableHash});
        EXPECT_EQ(object, &table.try_emplace("again").first->value) << "the block given back is used again";
    }
    EXPECT_EQ(blocks, pool.capacity());
}

// A value whose construction fails leaves the table as it was.
TEST(ObjectTable, AFailedConstructionChangesNothing) {
    struct Fussy {
        explicit Fussy(bool fail)
        {
            if (fail) throw std::runtime_error("no");
        }
    };
    NodePool pool;
    ObjectTable<Fussy> table(&pool);
    for (int i = 0; i < 11; ++i) table.try_emplace(std::to_string(i), false);
    std::size_t const slots = table.slotCount();
    EXPECT_THROW(table.try_emplace("new", true), std::runtime_error);
    EXPECT_EQ(11u, table.size());
    EXPECT_EQ(table.end(), table.find("new"));
    EXPECT_EQ(slots, table.slotCount());
    EXPECT_FALSE(table.try_emplace("3", true).second) << "an existing key makes nothing";
    EXPECT_TRUE(table.try_emplace("new", false).second);
}

// The hash reads every byte of a key of any length and none beyond it (the
// keys lie in blocks of their exact size, which the sanitizer build guards):
// a key and the same key with one byte changed differ.
TEST(ObjectTable, TheHashReadsEveryByteOfAKeyAndNoMore) {
    ObjectKeyHash hash;
    std::set<uint64_t> seen;
    for (std::size_t n = 0; n <= 70; ++n) {
        std::unique_ptr<char[]> key(new char[n == 0 ? 1 : n]);
        for (std::size_t i = 0; i < n; ++i) key[i] = static_cast<char>('0' + i % 10);
        uint64_t const whole = hash(std::string_view(key.get(), n));
        EXPECT_TRUE(seen.insert(whole).second) << "length " << n;
        for (std::size_t i = 0; i < n; ++i) {
            char const was = key[i];
            key[i] = static_cast<char>(was ^ 0x01);
            EXPECT_NE(whole, hash(std::string_view(key.get(), n))) << "length " << n << ", byte " << i;
            key[i] = was;
        }
    }
}

}  // namespace
