/*
 * Checks a process-wide memory manager that knows each block it handed out, releases it once and
 * answers -13 to other pointers. Blocks come singly, in batches or from a typed allocator, whose
 * records are released together with the heap data hung beneath them. The helpers build such
 * nested data from separate heap blocks. Since the tests share one manager, several compare the
 * number of outstanding blocks with its value at their start. The last test repeats the basic
 * calls through the shared library.
 */
#include "foundation/APIStructDeallocUtil.h"
#include "foundation/MemoryMgr_Impl_Std.h"

#include <orvane/orvapi.h>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {
char *text(char const *s)
{
    return strdup(s);
}

// Each entry owns three separate texts, so a list of n holds 3n + 1 heap blocks: proxyList(3)
// makes nine texts and one array, all of which a deep release has to find.
OrvAPI_ProxyEntryList proxyList(int n)
{
    OrvAPI_ProxyEntryList list;
    list.iNumEntries = n;
    list.pEntries = static_cast<OrvAPI_ProxyEntry *>(std::calloc(n, sizeof(OrvAPI_ProxyEntry)));
    for (int i = 0; i < n; ++i) {
        list.pEntries[i].pcHostName = text("10.0.0.1");
        list.pEntries[i].pcUser = text("admin");
        list.pEntries[i].pcPassword = text("");
    }
    return list;
}

// The OIDs lie inside the array itself, so the whole list is a single heap block.
OrvAPI_OIDList oidList(int n)
{
    OrvAPI_OIDList list;
    list.iNumOIDs = n;
    list.pOIDs = static_cast<OID_t *>(std::calloc(n, sizeof(OID_t)));
    return list;
}

MemoryMgr_Impl_Std *mgr()
{
    return MemoryMgr_Impl_Std::getMgr();
}
} // namespace

TEST(MemoryMgr, BytesAreZeroedAndReleasedOnce)
{
    unsigned char *block = static_cast<unsigned char *>(mgr()->allocMem(16));
    ASSERT_NE(nullptr, block);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(0, block[i]);
    EXPECT_EQ(0, mgr()->freeMem(block));
    EXPECT_EQ(-13, mgr()->freeMem(block));
    EXPECT_EQ(-13, mgr()->freeMem(nullptr));
}

TEST(MemoryMgr, ForeignAndInteriorPointersAreRefused)
{
    char *block = static_cast<char *>(mgr()->allocMem(32));
    void *foreign = std::malloc(8);
    int onStack = 0;
    // A pointer counts only if it is exactly the address handed out. Being inside a live block is
    // not enough, and the refusal must leave that block releasable.
    EXPECT_EQ(-13, mgr()->freeMem(block + 4));
    EXPECT_EQ(-13, mgr()->freeMem(foreign));
    EXPECT_EQ(-13, mgr()->freeMem(&onStack));
    EXPECT_EQ(0, mgr()->freeMem(block));   // the block itself was left alone
    std::free(foreign);
    // Without an allocator there is nothing to size or build the record, so the result is null.
    EXPECT_EQ(nullptr, mgr()->allocMem(1, nullptr));
}

// Enough blocks to grow the manager's table several times, released in a
// scattered order: each is refused once released and held until then.
TEST(MemoryMgr, ManyBlocksAreEachReleasedOnceInAnyOrder)
{
    // Other tests may have left blocks behind in the shared manager, so only the difference from
    // this value means anything.
    size_t const before = mgr()->outstandingBlocks();
    std::vector<void *> blocks;
    for (int i = 0; i < 20000; ++i) {
        blocks.push_back(mgr()->allocMem(static_cast<unsigned int>(1 + i % 40)));
        ASSERT_NE(nullptr, blocks.back());
    }
    EXPECT_EQ(before + blocks.size(), mgr()->outstandingBlocks());
    std::vector<bool> gone(blocks.size(), false);
    size_t step = 7919;  // a prime: visits every index once
    // 20000 has only the prime factors 2 and 5, so the walk 0, 7919, 15838, 3757 and so on comes
    // back to 0 only after all indexes.
    for (size_t k = 0, i = 0; k < blocks.size(); ++k, i = (i + step) % blocks.size()) {
        ASSERT_EQ(0, mgr()->freeMem(blocks[i])) << i;
        // Nothing is allocated between the two calls, so the address cannot have been handed out
        // again and the refusal is certain.
        ASSERT_EQ(-13, mgr()->freeMem(blocks[i])) << i;
        gone[i] = true;
        // Probing the held blocks after each release would be slow, so it is done on 21 of the
        // 20000 rounds, at every 101st index.
        if (k % 997 == 0) {
            for (size_t j = 0; j < blocks.size(); j += 101)
                if (!gone[j]) {
                    // Still held: a block of another address is refused, this one is not looked at.
                    EXPECT_EQ(-13, mgr()->freeMem(static_cast<char *>(blocks[j]) + 1));
                }
        }
    }
    EXPECT_EQ(before, mgr()->outstandingBlocks());
}

// A batch's blocks lie together in slabs (large ones apart): each is zeroed,
// aligned, writable over its whole size and released on its own exactly once,
// in any order, through the exported call as well; a pointer into one is
// refused while the others of its slab live.
TEST(MemoryMgr, BatchBlocksAreEachZeroedAndReleasedOnce)
{
    size_t const before = mgr()->outstandingBlocks();
    // Covers an empty block and sizes just below, at and just above 16, mixed with large ones, so
    // that rounding up and placement are both tried within one batch.
    std::vector<unsigned int> sizes = {0, 1, 15, 16, 17, 20000, 70000, 3};
    for (int i = 0; i < 1500; ++i)
        sizes.push_back(static_cast<unsigned int>(150 + i % 400));
    sizes.push_back(16384);
    std::vector<void *> blocks(sizes.size(), nullptr);
    ASSERT_TRUE(mgr()->allocMany(blocks.size(), sizes.data(), blocks.data()));
    EXPECT_EQ(before + blocks.size(), mgr()->outstandingBlocks());
    for (size_t i = 0; i < blocks.size(); ++i) {
        ASSERT_NE(nullptr, blocks[i]) << i;
        // This holds for the block of size 0 as well: it gets a real, aligned address that must be
        // released like the others.
        EXPECT_EQ(0u, reinterpret_cast<uintptr_t>(blocks[i]) % 16) << i;
        auto const *bytes = static_cast<unsigned char const *>(blocks[i]);
        for (unsigned int k = 0; k < sizes[i]; ++k)
            ASSERT_EQ(0, bytes[k]) << i << " " << k;
    }
    // Written over their whole size, each keeps its own bytes.
    for (size_t i = 0; i < blocks.size(); ++i)
        std::memset(blocks[i], static_cast<int>(i & 0x7f) + 1, sizes[i]);
    // Checked in a second pass, after all writes, so that a block overlapping a later one shows
    // the later one's value. The marks run from 1 to 128, so neighbours differ and none equals the
    // initial zero.
    for (size_t i = 0; i < blocks.size(); ++i)
        for (unsigned int k = 0; k < sizes[i]; ++k)
            ASSERT_EQ(static_cast<int>(i & 0x7f) + 1, static_cast<unsigned char *>(blocks[i])[k]) << i;
    std::vector<bool> gone(blocks.size(), false);
    size_t const step = 7;  // prime to the count: visits every index once
    // Because 7 is prime, a remainder other than zero proves that the two numbers share no factor.
    // Here there are 1509 blocks and the remainder is 4; changing the size list could break this.
    ASSERT_NE(0u, blocks.size() % step);
    for (size_t k = 0, i = 0; k < blocks.size(); ++k, i = (i + step) % blocks.size()) {
        if (!gone[(i + 1) % blocks.size()]) {
            // Blocks start on multiples of 16, so an address 8 bytes further on can never be the
            // start of another block, even after one of size 0.
            EXPECT_EQ(-13, mgr()->freeMem(static_cast<char *>(blocks[(i + 1) % blocks.size()]) + 8));
        }
        // Alternates between the manager and the exported call; both must work on the same records
        // for the count to return to its starting value.
        ASSERT_EQ(0, k % 2 == 0 ? mgr()->freeMem(blocks[i]) : orvFreeObject(blocks[i])) << i;
        ASSERT_EQ(-13, mgr()->freeMem(blocks[i])) << i;
        gone[i] = true;
    }
    EXPECT_EQ(before, mgr()->outstandingBlocks());
    // An empty batch makes nothing.
    EXPECT_TRUE(mgr()->allocMany(0, sizes.data(), blocks.data()));
    EXPECT_EQ(before, mgr()->outstandingBlocks());
}

TEST(MemoryMgr, ThreadsReleaseEachOthersBatchBlocks)
{
    size_t const before = mgr()->outstandingBlocks();
    constexpr int kThreads = 6;
    // Sized before the threads start, so each one fills only its own element and the outer vector
    // never moves; no lock is needed.
    std::vector<std::vector<void *>> made(kThreads);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            std::vector<unsigned int> sizes;
            for (int i = 0; i < 600; ++i)
                sizes.push_back(static_cast<unsigned int>(40 + (i * 37) % 500));
            made[t].assign(sizes.size(), nullptr);
            if (!mgr()->allocMany(sizes.size(), sizes.data(), made[t].data()))
                ++failures;
        });
    for (auto &t : threads)
        t.join();
    // All batches must exist before the second round, which only reads these vectors. The joined
    // thread objects are then dropped so that the vector can be reused.
    ASSERT_EQ(0, failures.load());
    threads.clear();
    // Each thread releases every other block of two batches, the slabs shared between threads.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            // Even indexes come from the thread's own batch and odd ones from the next. Batch 0
            // thus loses its even blocks to thread 0 and its odd ones to thread 5, and no block is
            // released twice.
            std::vector<void *> const &a = made[t];
            std::vector<void *> const &b = made[(t + 1) % kThreads];
            for (size_t i = 0; i < a.size(); i += 2)
                if (orvFreeObject(a[i]) != 0)
                    ++failures;
            for (size_t i = 1; i < b.size(); i += 2)
                if (orvFreeObject(b[i]) != 0)
                    ++failures;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(before, mgr()->outstandingBlocks());
}

TEST(MemoryMgr, StructuredRecordsAreZeroedAndReleaseEmpty)
{
    // Released before the caller filled anything: nothing is freed from garbage.
    Mem_Allocator_Ifc *allocators[] = {Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo::instance(),
                                       Mem_Alloc_Impl_OrvAPI_FabricSignature::instance(),
                                       Mem_Alloc_Impl_OrvAPI_ProxyEntryList::instance(),
                                       Mem_Alloc_Impl_FabricIdentitiesType::instance()};
    // Goes by index with the allocators above. The last size covers four records, the three asked
    // for and the terminator behind them; for the others the first record is checked.
    size_t sizes[] = {sizeof(OrvAPI_FabricDiscoveryInfo), sizeof(OrvAPI_FabricSignature),
                      sizeof(OrvAPI_ProxyEntryList), 4 * sizeof(FabricIdentitiesType)};
    for (int k = 0; k < 4; ++k) {
        unsigned char *block = static_cast<unsigned char *>(mgr()->allocMem(3, allocators[k]));
        ASSERT_NE(nullptr, block);
        for (size_t i = 0; i < sizes[k]; ++i)
            ASSERT_EQ(0, block[i]) << "allocator " << k;
        // The zeroes matter here: the deep release reads counts and pointers from the record, and
        // these must say that nothing is attached.
        EXPECT_EQ(0, mgr()->freeMem(block));
        EXPECT_EQ(-13, mgr()->freeMem(block));
    }
}

TEST(MemoryMgr, ProxyEntryListDeepRelease)
{
    auto *list = static_cast<OrvAPI_ProxyEntryList *>(
        mgr()->allocMem(1, Mem_Alloc_Impl_OrvAPI_ProxyEntryList::instance()));
    ASSERT_NE(nullptr, list);
    *list = proxyList(3);
    // The assignment copied only the pointers, so the managed record now owns the array and its
    // texts, and this one call has to release them all.
    EXPECT_EQ(0, mgr()->freeMem(list));   // LeakSanitizer checks the texts and array went

    // A count of 0 leaves the entry pointer untouched.
    OrvAPI_ProxyEntryList empty;
    empty.iNumEntries = 0;
    // An address that cannot be read or freed: if the release looked at the pointer in spite of
    // the zero count, the test would crash.
    empty.pEntries = reinterpret_cast<OrvAPI_ProxyEntry *>(0x1);
    APIStructDeallocUtil::deallocStruct(&empty);
    EXPECT_EQ(reinterpret_cast<OrvAPI_ProxyEntry *>(0x1), empty.pEntries);

    // The record itself is a local variable, so only what it points to may be released, and the
    // pointer is cleared afterwards.
    OrvAPI_ProxyEntryList direct = proxyList(2);
    APIStructDeallocUtil::deallocStruct(&direct);
    EXPECT_EQ(nullptr, direct.pEntries);
    EXPECT_EQ(2, direct.iNumEntries);   // counts are left as they were
}

TEST(MemoryMgr, DiscoveryInfoAndSignatureDeepRelease)
{
    auto *info = static_cast<OrvAPI_FabricDiscoveryInfo *>(
        mgr()->allocMem(1, Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo::instance()));
    ASSERT_NE(nullptr, info);
    // Fills each nested level with a different length. Together they make 25 heap blocks below the
    // record: 4 and 7 for these two lists, 1 for the identities array, then 5 and 8 for what the
    // two identities own.
    info->structUnreachableEntries = proxyList(1);
    info->structUnstableEntries = proxyList(2);
    info->structFabIdentities.iNumIdentities = 2;
    info->structFabIdentities.pIdentities =
        static_cast<OrvAPI_FabricIdentity *>(std::calloc(2, sizeof(OrvAPI_FabricIdentity)));
    for (int i = 0; i < 2; ++i) {
        info->structFabIdentities.pIdentities[i].structProxyEntries = proxyList(i + 1);
        info->structFabIdentities.pIdentities[i].structFabSig.structSwitchOIDs = oidList(3);
    }
    EXPECT_EQ(0, mgr()->freeMem(info));

    auto *sig = static_cast<OrvAPI_FabricSignature *>(
        mgr()->allocMem(1, Mem_Alloc_Impl_OrvAPI_FabricSignature::instance()));
    ASSERT_NE(nullptr, sig);
    // This text is stored in the record's own array, so unlike the switch list it needs no
    // release.
    std::strcpy(sig->structFabricOID.oid, "00091000000533000001");
    sig->structSwitchOIDs = oidList(4);
    EXPECT_EQ(0, mgr()->freeMem(sig));

    OrvAPI_FabricSignature direct;
    // A local record starts with indeterminate contents, and the release would follow whatever
    // pointers and counts it found there.
    std::memset(&direct, 0, sizeof direct);
    direct.structSwitchOIDs = oidList(1);
    APIStructDeallocUtil::deallocStruct(&direct);
    EXPECT_EQ(nullptr, direct.structSwitchOIDs.pOIDs);

    // Has to come from the heap, unlike the local records above, and must not be used or freed
    // again after the call.
    OID_t *single = static_cast<OID_t *>(std::calloc(1, sizeof(OID_t)));
    APIStructDeallocUtil::deallocStruct(single);   // releases the record itself
}

TEST(MemoryMgr, FabricIdentitiesArray)
{
    // Count 0: only the terminator.
    auto *none = static_cast<FabricIdentitiesType *>(
        mgr()->allocMem(0, Mem_Alloc_Impl_FabricIdentitiesType::instance()));
    ASSERT_NE(nullptr, none);
    EXPECT_EQ('\0', none[0].structOID.oid[0]);
    EXPECT_EQ(nullptr, none[0].ppcProxyHosts);
    EXPECT_EQ(0, mgr()->freeMem(none));

    auto *two = static_cast<FabricIdentitiesType *>(
        mgr()->allocMem(2, Mem_Alloc_Impl_FabricIdentitiesType::instance()));
    ASSERT_NE(nullptr, two);
    // The record at index count is the terminator, so an array of two has a valid third element.
    EXPECT_EQ(nullptr, two[2].ppcProxyHosts);
    for (int i = 0; i < 2; ++i) {
        std::snprintf(two[i].structOID.oid, sizeof two[i].structOID.oid, "0009100000053300000%d", i);
        // Zeroed, so the slot after the two texts stays null.
        two[i].ppcProxyHosts = static_cast<char **>(std::calloc(3, sizeof(char *)));
        two[i].ppcProxyHosts[0] = text("10.0.0.1");
        two[i].ppcProxyHosts[1] = text("");   // ends the host list
    }
    EXPECT_EQ(0, mgr()->freeMem(two));
}

TEST(MemoryMgr, ConcurrentReleaseOfOneBlockReleasesItOnce)
{
    // Repeated because the outcome depends on how the threads happen to interleave, and one round
    // could miss a bad order.
    for (int round = 0; round < 200; ++round) {
        auto *list = static_cast<OrvAPI_ProxyEntryList *>(
            mgr()->allocMem(1, Mem_Alloc_Impl_OrvAPI_ProxyEntryList::instance()));
        *list = proxyList(2);
        std::atomic<int> zeros{0}, refused{0};
        std::vector<std::thread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                // Finding the block and taking it out of the records must be one step. If two
                // threads both got through, the array and texts below the list would be freed
                // twice.
                int rc = mgr()->freeMem(list);
                (rc == 0 ? zeros : refused)++;
            });
        for (auto &t : threads)
            t.join();
        ASSERT_EQ(1, zeros.load());
        ASSERT_EQ(3, refused.load());
    }
}

TEST(MemoryMgr, ManyThreadsAllocateAndRelease)
{
    size_t before = mgr()->outstandingBlocks();
    std::vector<std::thread> threads;
    std::atomic<int> failures{0};
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&] {
            std::vector<void *> mine;
            // Sizes run from 0 to 63, so empty blocks are counted too. A null result needs no
            // check here: releasing it gives -13 and is counted as a failure below.
            for (int i = 0; i < 500; ++i)
                mine.push_back(orvLibMemAlloc(i % 64));
            for (void *p : mine)
                if (orvFreeObject(p) != 0)
                    ++failures;
        });
    for (auto &t : threads)
        t.join();
    EXPECT_EQ(0, failures.load());
    EXPECT_EQ(before, mgr()->outstandingBlocks());
}

TEST(MemoryMgr, ReleaseAllTakesBackOutstandingBlocks)
{
    auto *list = static_cast<OrvAPI_ProxyEntryList *>(
        mgr()->allocMem(1, Mem_Alloc_Impl_OrvAPI_ProxyEntryList::instance()));
    *list = proxyList(1);
    void *bytes = mgr()->allocMem(10);
    // Only a lower bound, since blocks left by other tests count as well.
    EXPECT_GE(mgr()->outstandingBlocks(), 2u);
    // Takes back all blocks of the shared manager, not just these two, so both pointers are dead
    // from here on and the count can be compared with plain zero.
    mgr()->releaseAll();
    EXPECT_EQ(0u, mgr()->outstandingBlocks());
    EXPECT_EQ(-13, mgr()->freeMem(bytes));
    MemoryMgr_Impl_Std::init();
    MemoryMgr_Impl_Std::shutdown();
    void *after = orvLibMemAlloc(4);   // still usable
    EXPECT_EQ(0, orvFreeObject(after));
}

TEST(MemoryMgr, MapLockOperations)
{
    // The manager outlives the test, so the lock must be free again at the end for the tests that
    // follow.
    EXPECT_FALSE(mgr()->IsMemMapLocked());
    mgr()->LockMemMap();
    EXPECT_TRUE(mgr()->IsMemMapLocked());
    mgr()->UnlockMemMap();
    EXPECT_FALSE(mgr()->IsMemMapLocked());
}

TEST(MemoryMgr, ExportedCalls)
{
    // A negative size gives null, whereas 0 gives a real block that has to be released.
    EXPECT_EQ(nullptr, orvLibMemAlloc(-1));
    void *zero = orvLibMemAlloc(0);
    ASSERT_NE(nullptr, zero);
    EXPECT_EQ(0, orvFreeObject(zero));
    EXPECT_EQ(-13, orvFreeObject(nullptr));
}

// The shared library exports both calls with C linkage.
TEST(MemoryMgr, SharedLibraryExportsTheCalls)
{
    std::string path;
    if (char const *env = std::getenv("ORV_TENIXAPI_SO"))
        path = env;
    if (path.empty()) {
        char exe[PATH_MAX] = {0};
        // readlink adds no terminator, so the length it returns is used to build the string.
        ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
        ASSERT_GT(n, 0);
        std::string dir(exe, static_cast<size_t>(n));
        dir = dir.substr(0, dir.rfind('/'));   // .../build/tests
        dir = dir.substr(0, dir.rfind('/'));   // .../build
        path = dir + "/libtenixapi.so";
    }
    // Kept mapped after dlclose: the library's own statics (its internal
    // names are its own, not the test's) stay reachable for the leak checker.
    void *lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    ASSERT_NE(nullptr, lib) << dlerror();
    using AllocFn = void *(*)(int);
    using FreeFn = int (*)(void *);
    // The lookup uses the plain function names, which match only if the library exports them
    // without C++ name mangling.
    auto alloc = reinterpret_cast<AllocFn>(dlsym(lib, "orvLibMemAlloc"));
    auto release = reinterpret_cast<FreeFn>(dlsym(lib, "orvFreeObject"));
    ASSERT_NE(nullptr, alloc);
    ASSERT_NE(nullptr, release);
    unsigned char *block = static_cast<unsigned char *>(alloc(24));
    ASSERT_NE(nullptr, block);
    // The OR is zero only if both the first and the last of the 24 bytes are zero.
    EXPECT_EQ(0, block[0] | block[23]);
    EXPECT_EQ(0, release(block));
    EXPECT_EQ(-13, release(block));
    void *foreign = std::malloc(16);
    // Refused twice with the same answer, and the block must remain intact for its real owner to
    // free below.
    EXPECT_EQ(-13, release(foreign));
    EXPECT_EQ(-13, release(foreign));
    std::free(foreign);
    dlclose(lib);
}
