/*
 * Checks the entries that join a host address to a login, and the one list that holds them for the
 * whole process. A different password makes two entries unequal, while the list goes by the
 * address alone when it adds, finds or removes. Because the list outlives a test, the fixture
 * empties it before and after each one. The last test adds the same addresses from several threads
 * and counts how many adds were accepted.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "foundation/APIException.h"
#include "zelt/session/FabricProxyEntryList.h"

TEST(FabricProxyEntry, EqualityHashAndCreateEntry) {
    FabricProxyEntry a("admin", "secret", IPAddress("10.0.0.1"));
    FabricProxyEntry b(a);
    EXPECT_TRUE(a == b);
    EXPECT_EQ(a.hashCode(), b.hashCode());
    b.setPassword("other");
    EXPECT_FALSE(a == b);
    EXPECT_FALSE(FabricProxyEntry(IPAddress("Switch")) == FabricProxyEntry(IPAddress("switch")));
    EXPECT_EQ(3014u, FabricProxyEntry("abc", "", IPAddress("")).hashCode());

    // A null user or password becomes an empty string; a null host is refused with an exception.
    OrvAPI_ProxyEntry rec = {const_cast<char*>("sw1"), nullptr, nullptr};
    FabricProxyEntry c = FabricProxyEntry::createEntry(&rec);
    EXPECT_EQ("", c.getUser());
    EXPECT_EQ("", c.getPassword());
    EXPECT_EQ("sw1", c.addressText());
    OrvAPI_ProxyEntry none = {nullptr, const_cast<char*>("u"), const_cast<char*>("p")};
    try {
        FabricProxyEntry::createEntry(&none);
        FAIL() << "no exception";
    } catch (APIException const& e) {
        EXPECT_EQ("NULL proxy entry host.", e.getMessage());
    }
}

class ProxyListTest : public ::testing::Test {
protected:
    void SetUp() override { FabricProxyEntryList::clear(); }
    void TearDown() override { FabricProxyEntryList::clear(); }
    // Bound before SetUp runs, so clear() has to empty this same object and not replace it.
    FabricProxyEntryList& list = FabricProxyEntryList::getProxyEntryList();
};

TEST_F(ProxyListTest, AddressAloneIdentifiesAnEntryAndOrderIsKept) {
    EXPECT_TRUE(list.addProxyEntry(FabricProxyEntry("u1", "p1", IPAddress("a"))));
    EXPECT_TRUE(list.addProxyEntry(FabricProxyEntry("u", "p", IPAddress("b"))));
    EXPECT_TRUE(list.addProxyEntry(FabricProxyEntry(IPAddress("c"))));
    EXPECT_FALSE(list.addProxyEntry(FabricProxyEntry("u2", "p2", IPAddress("a"))));
    EXPECT_TRUE(list.containsProxyEntry(FabricProxyEntry(IPAddress("b"))));
    // The login given for a removal is ignored: a wrong one still removes b, and the second try
    // finds nothing left.
    EXPECT_TRUE(list.removeProxyEntry(FabricProxyEntry("wrong", "wrong", IPAddress("b"))));
    EXPECT_FALSE(list.removeProxyEntry(FabricProxyEntry(IPAddress("b"))));
    auto v = list.getProxyEntryVector();
    ASSERT_EQ(2u, v.size());
    EXPECT_EQ("a", v[0].addressText());
    EXPECT_EQ("u1", v[0].getUser());
    EXPECT_EQ("c", v[1].addressText());
    // A removed address may come again (last); an emptied list takes all again.
    EXPECT_TRUE(list.addProxyEntry(FabricProxyEntry(IPAddress("b"))));
    EXPECT_EQ("b", list.getProxyEntryVector().back().addressText());
    list.clearList();
    EXPECT_FALSE(list.containsProxyEntry(FabricProxyEntry(IPAddress("a"))));
    EXPECT_TRUE(list.addProxyEntry(FabricProxyEntry(IPAddress("a"))));
}

// 400 adds compete for 50 addresses (h0 to h49), so exactly 50 may answer true. Looking for an
// address and appending it must therefore be one step as seen by other threads.
TEST_F(ProxyListTest, ConcurrentAppendsOfOneAddressLeaveOneEntry) {
    std::vector<std::thread> threads;
    std::atomic<int> added{0};
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            for (int j = 0; j < 50; ++j)
                if (list.addProxyEntry(FabricProxyEntry(IPAddress(("h" + std::to_string(j)).c_str())))) ++added;
        });
    for (auto& t : threads) t.join();
    EXPECT_EQ(50, added.load());
    EXPECT_EQ(50u, list.getProxyEntryVector().size());
}
