/*
 * Checks the helpers below the switch calls: typed memory blocks, the text form of WWNs, checksums
 * and the index of loop addresses. tnxlibMemAlloc records a kind and a count for each block it
 * hands out, and freeMemoryObject looks the pointer up in that record, then follows the kind to
 * release the blocks hanging below it. The record is shared by all threads, so one test allocates
 * and releases from several at once. Ownership passes with the pointers: once a child is linked
 * into a parent, releasing the parent is enough. Much of what the release tests prove shows up as
 * a report of the address sanitizer and not as a failed expectation.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "switchcalls/ConxUtil.h"
#include "switchcalls/SwitchCallUtil.h"
#include "switchcalls/TypedBlocks.h"

TEST(TypedBlocks, AllocationSizesAndKinds) {
    // Kinds without a layout of their own (0, 20, 21 and 40 here) are recorded as kind 1, where
    // the count is the number of bytes. For the others the size grows with the count: two of kind
    // 4 take 24 bytes, three of kind 18 take 48 behind their leading structure.
    struct {
        int kind;
        unsigned count;
        int recordedKind;
        size_t body;
    } cases[] = {
        {2, 1, 2, sizeof(_CONX_DESCRIPTOR)},      {1, 7, 1, 7},         {20, 5, 1, 5},   {21, 5, 1, 5}, {40, 5, 1, 5},
        {0, 3, 1, 3},         {4, 2, 4, 24},        {6, 1, 6, 260},  {7, 3, 7, 12}, {16, 2, 16, 160},
        {17, 1, 17, 48},      {19, 2, 19, 60},      {11, 2, 11, 32}, {3, 1, 3, sizeof(TnxListHead)},
        {18, 3, 18, 48 + sizeof(TnxRoute18)},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.kind);
        void* b = tnxlibMemAlloc(c.kind, c.count);
        ASSERT_NE(nullptr, b);
        int kind = 0;
        unsigned count = 0;
        ASSERT_TRUE(tnxBlockInfo(b, &kind, &count));
        EXPECT_EQ(c.recordedKind, kind);
        EXPECT_EQ(c.count, count);
        EXPECT_EQ(c.body, tnxBodySize(kind, count));
        std::memset(b, 0xAB, c.body);  // the whole body is writable (ASan checks)
        // The fill has also overwritten the elements pointer. It is set back to the place right
        // behind the structure, where the allocation had put it, before the release can look at
        // it.
        if (c.kind == 18) static_cast<TnxRoute18*>(b)->elements = static_cast<char*>(b) + sizeof(TnxRoute18);
        EXPECT_EQ(0, freeMemoryObject(b));
    }
    // A count of 0 yields no block for these kinds, known or unknown.
    for (int k = 0; k <= 40; ++k) EXPECT_EQ(nullptr, tnxlibMemAlloc(k, 0)) << k;
    auto* route = static_cast<TnxRoute18*>(tnxlibMemAlloc(18, 3));
    EXPECT_EQ(reinterpret_cast<char*>(route) + sizeof(TnxRoute18), route->elements);
    EXPECT_EQ(0, freeMemoryObject(route));
}

TEST(TypedBlocks, ForeignPointersAreRefusedWithoutReadingInFrontOfThem) {
    EXPECT_EQ(-10004, freeMemoryObject(nullptr));
    // A heap block whose first bytes are the magic: only the record of live
    // blocks decides, nothing in front of the pointer is read.
    auto* plain = static_cast<uint32_t*>(std::malloc(64));
    plain[0] = TNX_BLOCK_MAGIC;
    // Four 32-bit words further on, so the magic lies 16 bytes in front of the pointer.
    EXPECT_EQ(-10004, freeMemoryObject(plain + 4));
    EXPECT_EQ(-10004, freeMemoryObject(plain));
    std::free(plain);
    int onStack = 0;
    EXPECT_EQ(-10004, freeMemoryObject(&onStack));
    void* b = tnxlibMemAlloc(1, 16);
    EXPECT_EQ(-10004, freeMemoryObject(static_cast<char*>(b) + 4));  // into the middle
    EXPECT_EQ(0, freeMemoryObject(b));
    // The address is compared and not read, so a second release is harmless as long as no new
    // block has taken the same address.
    EXPECT_EQ(-10004, freeMemoryObject(b));  // twice
}

TEST(TypedBlocks, RecursiveRelease) {
    // kind 32: two elements with two children each.
    auto* head = static_cast<TnxListHead*>(tnxlibMemAlloc(32, 1));
    // Element arrays are plain blocks of kind 1, sized in bytes. Their children are found through
    // the kind of the head.
    auto* elems = static_cast<TnxElem32*>(tnxlibMemAlloc(1, 2 * sizeof(TnxElem32)));
    head->count = 2;
    head->elements = elems;
    for (int i = 0; i < 2; ++i) {
        elems[i].p2 = tnxlibMemAlloc(1, 8);
        // The second element leaves p4 null, which the release has to skip.
        elems[i].p4 = i == 0 ? tnxlibMemAlloc(1, 8) : nullptr;
    }
    EXPECT_EQ(0, freeMemoryObject(head));  // ASan reports any leak or double free

    // A count larger than the element block holds is bounded by the block.
    head = static_cast<TnxListHead*>(tnxlibMemAlloc(33, 1));
    auto* e33 = static_cast<TnxElem33*>(tnxlibMemAlloc(1, sizeof(TnxElem33)));
    e33[0].p3 = tnxlibMemAlloc(1, 4);
    // The block has room for one element, so the walk must stop after it although the count says
    // 1000.
    head->count = 1000;
    head->elements = e33;
    EXPECT_EQ(0, freeMemoryObject(head));

    // Lists of lists (kind 14), records with pointers (30, 31, 24), and a
    // foreign child that is refused while the parent goes.
    head = static_cast<TnxListHead*>(tnxlibMemAlloc(14, 1));
    // An array of pointers, each leading to a list with an element block of its own: four blocks
    // that go with one call.
    auto** inner = static_cast<void**>(tnxlibMemAlloc(1, sizeof(void*)));
    inner[0] = tnxlibMemAlloc(5, 1);
    static_cast<TnxListHead*>(inner[0])->elements = tnxlibMemAlloc(4, 3);
    head->count = 1;
    head->elements = inner;
    EXPECT_EQ(0, freeMemoryObject(head));

    auto* r30 = static_cast<TnxRecord30*>(tnxlibMemAlloc(30, 1));
    r30->p2 = tnxlibMemAlloc(1, 3);
    r30->p4 = nullptr;
    EXPECT_EQ(0, freeMemoryObject(r30));
    auto* r31 = static_cast<TnxElem33*>(tnxlibMemAlloc(31, 1));
    int foreign = 0;
    // The address of a local variable is not in the record, so it stays untouched and the parent's
    // release still returns 0.
    r31->p3 = &foreign;
    EXPECT_EQ(0, freeMemoryObject(r31));
    auto* r24 = static_cast<TnxRecord4*>(tnxlibMemAlloc(24, 1));
    r24->p4 = tnxlibMemAlloc(1, 1);
    EXPECT_EQ(0, freeMemoryObject(r24));
}

TEST(TypedBlocks, ConcurrentAllocationAndRelease) {
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([] {
            for (int i = 0; i < 500; ++i) {
                // Runs through kinds 1 to 35 with counts from 1 to 4.
                void* b = tnxlibMemAlloc(1 + i % 35, 1 + i % 4);
                ASSERT_NE(nullptr, b);
                // The size for kind 1 and count 1 is a single byte, which fits into a block of any
                // kind used here.
                std::memset(b, 0, tnxBodySize(1, 1));
                EXPECT_EQ(0, freeMemoryObject(b));
            }
        });
    for (auto& t : threads) t.join();
}

TEST(SwitchCallUtil, WwnTextForms) {
    unsigned char w[8] = {0};
    // The result is the number of characters read: eight pairs of digits and seven colons.
    EXPECT_EQ(23, wwnscanf("10:00:00:05:1e:00:01:02", w));
    unsigned char expect[8] = {0x10, 0, 0, 5, 0x1e, 0, 1, 2};
    EXPECT_EQ(0, std::memcmp(w, expect, 8));
    // Text behind the address is ignored, and without a target the text is just measured.
    EXPECT_EQ(23, wwnscanf("10:00:00:05:1e:00:01:02 trailing", nullptr));
    unsigned char partial[8] = {0};
    // The third group has three digits. Bytes are stored as they are read, so a failed call leaves
    // the first two behind and callers must not use the target after -1.
    EXPECT_EQ(-1, wwnscanf("11:22:100:05:1e:00:01:02", partial));
    EXPECT_EQ(0x11, partial[0]);
    EXPECT_EQ(0x22, partial[1]);
    EXPECT_EQ(-1, wwnscanf("10:00:00", w));
    EXPECT_EQ(-1, wwnscanf("", w));
    EXPECT_EQ(-1, wwnscanf(nullptr, w));
    unsigned char b[8] = {0x20, 0x00, 0x00, 0xE0, 0x8B, 0x01, 0x02, 0x03};
    char text[24];
    EXPECT_STREQ("20:00:00:e0:8b:01:02:03", wwnfmt(b, text));
    EXPECT_LT(wwncmp(expect, b), 0);
    EXPECT_EQ(0, wwncmp(b, b));
}

TEST(SwitchCallUtil, ChecksumsAndAlpa) {
    unsigned char four[5] = {1, 0, 2, 0, 9};
    // 1 + 2 = 3, negated in 16 bits: 65536 - 3 = 65533. With an odd length the last byte, here the
    // 9, does not count.
    EXPECT_EQ(65533, coffFlashSum(four, 4));
    EXPECT_EQ(65533, coffFlashSum(four, 5));
    EXPECT_EQ(0, coffFlashSum(four, 0));
    unsigned char two[2] = {0xFF, 0x01};
    // 255 + 1 = 256, so this sum is not cut to eight bits. A negative length counts as no data.
    EXPECT_EQ(256u, getChecksum(two, 2));
    EXPECT_EQ(0u, getChecksum(two, -1));
    // Positions start at 1, because 0 means that the value is not a loop address.
    EXPECT_EQ(1, fcALPA2Index(0x00));
    EXPECT_EQ(127, fcALPA2Index(0xEF));
    EXPECT_EQ(0, fcALPA2Index(0x03));
    EXPECT_EQ(0, fcALPA2Index(0xFF));
    // Every table position is found and the table ascends.
    int found = 0;
    for (unsigned a = 0; a < 256; ++a)
        if (fcALPA2Index(a) != 0) ++found;
    EXPECT_EQ(127, found);
    EXPECT_EQ(fcALPA2Index(0x01) + 1, fcALPA2Index(0x02));
}
