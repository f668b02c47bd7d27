// The pool the session's object store takes its entries from: blocks of its
// one size handed out and taken back, and a store built on it that keeps
// objects in place while others come and go.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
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
