// The pool the session's object store takes its nodes from: blocks of its
// one size handed out and taken back, everything else left to the heap, and
// a store built on it that keeps objects in place while others come and go.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/sdd.h"
#include "zelt/session/NodePool.h"
#include "zelt/session/Session.h"

namespace {

TEST(NodePool, HandsOutAlignedBlocksAndTakesThemBackForReuse) {
    NodePool pool;
    std::set<void*> seen;
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) {
        void* b = pool.take(700);
        ASSERT_NE(nullptr, b);
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(b) % alignof(std::max_align_t));
        EXPECT_TRUE(seen.insert(b).second) << "a block handed out twice";
        blocks.push_back(b);
    }
    // Chunks grow: 16, 32 and 64 blocks hold the first 100.
    EXPECT_EQ(16u + 32u + 64u, pool.capacity());
    EXPECT_TRUE(pool.give(blocks[7], 700));
    EXPECT_EQ(blocks[7], pool.take(700));
    // Another size is none of the pool's.
    EXPECT_EQ(nullptr, pool.take(64));
    int other = 0;
    EXPECT_FALSE(pool.give(&other, 64));
    for (void* b : blocks) EXPECT_TRUE(pool.give(b, 700));
    EXPECT_EQ(16u + 32u + 64u, pool.capacity());
}

// A map on the pool: bucket arrays come from the heap, nodes from the pool;
// a node taken out of the map lives on with the pool and can go back in.
TEST(NodePool, BacksAMapWhoseNodesOutliveTheirRemoval) {
    struct Big {
        char bytes[300];
    };
    using Map = std::unordered_map<int, Big, std::hash<int>, std::equal_to<int>,
                                   NodePoolAllocator<std::pair<int const, Big>>>;
    NodePool pool;
    {
        Map map(0, std::hash<int>(), std::equal_to<int>(), Map::allocator_type(&pool));
        for (int i = 0; i < 1000; ++i) map[i].bytes[0] = static_cast<char>(i);
        Big* kept = &map[500];
        Map::node_type taken = map.extract(3);
        for (int i = 1000; i < 3000; ++i) map[i];
        EXPECT_EQ(kept, &map[500]) << "an object moved while others were added";
        EXPECT_EQ(3, taken.mapped().bytes[0]);
        for (int i = 0; i < 3000; i += 2) map.erase(i);
        map.insert(std::move(taken));
        EXPECT_EQ(3, map.at(3).bytes[0]);
        EXPECT_EQ(1500u, map.size());
    }
    // The freed nodes went back to the pool, which did not grow past what
    // the map held at its largest.
    EXPECT_LE(pool.capacity(), 3000u + 1024u);
}

// A boxed object lives in a block of its pool and goes back to it with the
// last handle; a pool of another block size leaves the box to the heap.
TEST(NodePool, BoxesKeepTheirObjectInPlaceAndGiveItsBlockBack) {
    struct Counted {
        static int& alive() {
            static int n = 0;
            return n;
        }
        Counted() { ++alive(); }
        ~Counted() { --alive(); }
        char bytes[200] = {};
    };
    NodePool pool;
    Counted* first = nullptr;
    {
        PooledBox<Counted> box(&pool);
        first = box.get();
        box->bytes[0] = 7;
        PooledBox<Counted> moved(std::move(box));
        EXPECT_EQ(nullptr, box.get());
        EXPECT_EQ(first, moved.get()) << "the object moved with its handle";
        EXPECT_EQ(7, moved->bytes[0]);
        PooledBox<Counted> other(&pool);
        other = std::move(moved);  // the other's own object goes
        EXPECT_EQ(1, Counted::alive());
        EXPECT_EQ(first, other.get());
    }
    EXPECT_EQ(0, Counted::alive());
    PooledBox<Counted> again(&pool);
    EXPECT_EQ(16u, pool.capacity());  // one chunk served them all
    NodePool otherSize;
    ASSERT_NE(nullptr, otherSize.take(64));
    {
        PooledBox<Counted> fromHeap(&otherSize);
        EXPECT_EQ(2, Counted::alive());
    }
    EXPECT_EQ(1, Counted::alive());
}

// The session's store on its pool: objects made, removed and made again keep
// their contents; clearing the store and closing the session leave nothing
// behind (the sanitizer build checks for leaks).
TEST(NodePool, SessionStoreMakesRemovesAndRemakesObjects) {
    Session* s = new Session();
    s->ReserveObjects(64);
    unsigned char wwn[8] = {0x20, 0, 0, 0x05, 0x1e, 0, 0, 0};
    std::vector<sdd*> made;
    for (int i = 0; i < 200; ++i) {
        wwn[7] = static_cast<unsigned char>(i);
        sdd* port = s->CreateObject(1, wwn);
        ASSERT_NE(nullptr, port);
        made.push_back(port);
    }
    std::string oid;
    ASSERT_TRUE(made[17]->get("OID", oid));
    EXPECT_EQ("0001200000051e000011", oid);
    EXPECT_TRUE(made[17]->isValidOID());
    EXPECT_EQ(200u, s->ObjectCount());
    std::string key = "0001200000051e000011";
    s->DeleteObject(key);
    EXPECT_EQ(nullptr, s->FindObject(key));
    wwn[7] = 0x11;
    sdd* again = s->CreateObject(1, wwn);
    ASSERT_NE(nullptr, again);
    ASSERT_TRUE(again->get("OID", oid));
    EXPECT_EQ(key, oid);
    EXPECT_EQ(made[18], s->FindObject("0001200000051e000012"));
    s->ClearAllSessionObjects();
    EXPECT_EQ(0u, s->ObjectCount());
    s->Release();
}

}  // namespace
