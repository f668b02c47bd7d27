// Signature values, their comparison records and the discovery result
// records: conversion into caller records and release through orvFreeObject.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/MemoryMgr_Impl_Std.h"
#include "zelt/session/APIStructConvertUtil.h"
#include "zelt/session/FabricIdentity.h"
#include "zelt/session/FabricSignature.h"

namespace {

// Builds an address whose first and last bytes vary while the middle stays fixed, so wwn(1) reads
// 10:00:00:05:1e:00:00:01. Tests vary 'last' to get different switches and 'first' to force an
// order between fabrics.
WWNAddress wwn(unsigned char last, unsigned char first = 0x10) {
    unsigned char b[8] = {first, 0, 0, 0x05, 0x1e, 0, 0, last};
    return WWNAddress(b);
}

// A caller-built signature record with switch identifiers of the given last
// bytes; the session id of each identifier is 'session'.
struct SigRecord {
    // Backing storage for the pointer in 'rec'. A copied SigRecord would still point into the
    // vector of the one it was copied from, so the tests build each record in place.
    std::vector<OID_t> oids;
    OrvAPI_FabricSignature rec{};
    SigRecord(std::vector<unsigned char> lasts, uint32_t session = 0, unsigned char fabric = 0) {
        for (unsigned char l : lasts) {
            OID_t o{};
            APIStructConvertUtil::convertStruct(wwn(l), &o, ORV_OBJTYPE_SWITCH);
            o.sessionId = session;
            oids.push_back(o);
        }
        APIStructConvertUtil::convertStruct(wwn(fabric), &rec.structFabricOID, ORV_OBJTYPE_FABRIC);
        // The pointer is taken only after the loop, because push_back may move the vector's
        // elements. An empty list becomes a null pointer with a count of 0, which the comparison
        // accepts.
        rec.structSwitchOIDs.pOIDs = oids.empty() ? nullptr : oids.data();
        rec.structSwitchOIDs.iNumOIDs = static_cast<int32_t>(oids.size());
    }
};

// The lists are compared as sets: 0 for equal sets in any order, -1 when the first lies wholly
// inside the second, 1 for the reverse, and -2 when each holds a switch the other lacks. Size
// alone does not decide: {1} against {2, 3} gives -2, although the first list is shorter.
TEST(CompareFabricSignatures, TableOfSwitchLists) {
    struct Case {
        std::vector<unsigned char> a, b;
        int32_t expected;
    } cases[] = {
        {{}, {}, 0},
        {{1, 2}, {1, 2, 3}, -1},
        {{1, 2, 3}, {1, 2}, 1},
        {{1, 2}, {1, 4}, -2},
        {{1, 2}, {2, 1}, 0},
        {{1}, {2, 3}, -2},
        {{}, {1}, -1},
    };
    for (auto const& c : cases) {
        SigRecord a(c.a), b(c.b);
        // 99 is not a possible answer, so a call that returned 0 without storing a result would
        // fail the next check.
        int32_t r = 99;
        ASSERT_EQ(0, OrvAPI_CompareFabricSignatures(&a.rec, &b.rec, &r));
        EXPECT_EQ(c.expected, r) << c.a.size() << " vs " << c.b.size();
    }
}

TEST(CompareFabricSignatures, FabricIdentifiersAndSessionIdsPlayNoPart) {
    // Fabric bytes, session ids and list order all differ here; only the set of switch addresses
    // {1, 2} agrees, and that is enough for 0.
    SigRecord a({1, 2}, 70000, 0x11), b({2, 1}, 80000, 0x22);
    int32_t r = 99;
    ASSERT_EQ(0, OrvAPI_CompareFabricSignatures(&a.rec, &b.rec, &r));
    EXPECT_EQ(0, r);
}

TEST(CompareFabricSignatures, RefusesMissingOrMalformedRecords) {
    SigRecord a({1}), b({1});
    int32_t r = 99;
    EXPECT_EQ(-3, OrvAPI_CompareFabricSignatures(nullptr, &b.rec, &r));
    EXPECT_EQ(-3, OrvAPI_CompareFabricSignatures(&a.rec, nullptr, &r));
    EXPECT_EQ(-3, OrvAPI_CompareFabricSignatures(&a.rec, &b.rec, nullptr));
    b.rec.structSwitchOIDs.iNumOIDs = -1;
    EXPECT_EQ(-3, OrvAPI_CompareFabricSignatures(&a.rec, &b.rec, &r));
    b.rec.structSwitchOIDs.iNumOIDs = 3;  // claims identifiers it does not hold
    b.rec.structSwitchOIDs.pOIDs = nullptr;
    EXPECT_EQ(-3, OrvAPI_CompareFabricSignatures(&a.rec, &b.rec, &r));
    // None of the refused calls wrote the result, so a caller's variable keeps its earlier value
    // on -3.
    EXPECT_EQ(99, r);
}

TEST(FabricSignature, EqualityOrderAndSwitchSet) {
    FabricSignature s(wwn(0), {wwn(2), wwn(1)}, false);
    // Differs from 's' in the order of its switches and in the populated flag, yet compares equal:
    // neither takes part in equality.
    FabricSignature t(wwn(0), {wwn(1), wwn(2)}, true);
    EXPECT_TRUE(s == t);
    EXPECT_FALSE(s.getSwitchListPopulated());
    EXPECT_TRUE(s.containsSwitch(wwn(1)));
    unsigned char raw[8];
    wwn(2).copyDataArray(raw);
    // This overload reads eight raw address bytes, not text. The bytes contain zeros (10 00 00 05
    // ...), so handling them as a C string would stop after the first one.
    EXPECT_TRUE(s.containsSwitch(reinterpret_cast<char const*>(raw)));
    EXPECT_FALSE(s.containsSwitch(static_cast<char const*>(nullptr)));
    // Replacing the set also turns the populated flag from false to true, and the changed set ends
    // the equality with 't'.
    s.setSwitchSet({wwn(3)});
    EXPECT_TRUE(s.getSwitchListPopulated());
    EXPECT_FALSE(s == t);
    FabricSignature other(wwn(0, 0x20), {}, false);
    // The fabric address settles this order: 0x10 against 0x20 in the first byte, although 't' has
    // two switches and 'other' has none.
    EXPECT_TRUE(t < other);
    unsigned char zero[8] = {};
    EXPECT_TRUE(FabricSignature(WWNAddress(zero), {}, true).isNullFabric());
}

TEST(FabricIdentity, CopiesOwnTheirEntriesAndCredentialsReachEveryEntry) {
    FabricIdentity a(FabricSignature(wwn(0), {}, false));
    a.appendProxyEntry(FabricProxyEntry("u", "p", IPAddress("127.0.0.1")));
    a.appendProxyEntry(FabricProxyEntry(IPAddress("127.0.0.2")));
    // Copied before the credentials change. If the copy shared its entries with 'a', the user set
    // below would show up in eb[1] as well.
    FabricIdentity b(a);
    a.setProxyUsersAndPasswords("admin", "secret");
    std::vector<FabricProxyEntry> ea = a.getProxyEntryListClone(), eb = b.getProxyEntryListClone();
    ASSERT_EQ(2u, ea.size());
    // Entry 1 was made without a user, so finding "admin" here shows that the credentials are set
    // on entries that had none, not just replaced where present.
    EXPECT_EQ("admin", ea[1].getUser());
    EXPECT_EQ("secret", ea[1].getPassword());
    EXPECT_EQ("", eb[1].getUser());
    EXPECT_EQ("127.0.0.2", eb[1].addressText());
    b = b;  // self-assignment keeps the entries
    EXPECT_EQ(2u, b.getProxyEntryVector().size());
    b = a;
    // Assignment replaces the entries 'b' held: its first one had user "u" until now.
    EXPECT_EQ("admin", b.getProxyEntryListClone()[0].getUser());
}

TEST(DiscoveredFabricInfoCache, LookupsOutliveAClearAndLaterIdentitiesReplaceEarlierOnes) {
    DiscoveredFabricInfoCache* cache = DiscoveredFabricInfoCache::getCache();
    // The cache is shared by the whole process, so identities left by earlier tests would upset
    // the size check below.
    cache->clearCache();
    auto* first = new FabricIdentity(FabricSignature(wwn(9), {}, false));
    first->appendProxyEntry(FabricProxyEntry(IPAddress("127.0.0.9")));
    // The cache takes over the raw pointer; the test must not delete it.
    cache->addFabricIdentity(first);
    std::shared_ptr<FabricIdentity> held = cache->getFabricIdentity(wwn(9));
    ASSERT_TRUE(held);
    // Same fabric address as the first identity, so the size stays 1. The populated flag, true
    // only in this one, tells which of the two a lookup returns.
    cache->addFabricIdentity(new FabricIdentity(FabricSignature(wwn(9), {wwn(1)}, true)));
    EXPECT_EQ(1u, cache->size());
    EXPECT_TRUE(cache->getFabricIdentity(wwn(9))->getSwitchListPopulated());
    cache->clearCache();
    EXPECT_FALSE(cache->getFabricIdentity(wwn(9)));
    // 'held' shares ownership, so the first identity stays readable after being replaced and after
    // the cache is cleared.
    EXPECT_EQ("127.0.0.9", held->getProxyEntryListClone().at(0).addressText());
}

TEST(DiscoveryRecords, ConvertedInfoListsFabricsInWWNOrderAndReleasesThroughOrvFreeObject) {
    auto* fabrics = new FabricIdentityMap;
    // Inserted before the lower address and given its switches as 3, 1. The record must list this
    // fabric second and its switches as 1, 3, so the output order comes from the addresses and not
    // from insertion.
    auto* high = new FabricIdentity(FabricSignature(wwn(0, 0x20), {wwn(3), wwn(1)}, true));
    high->appendProxyEntry(FabricProxyEntry("admin", "pw", IPAddress("127.0.0.3")));
    auto* low = new FabricIdentity(FabricSignature(wwn(0, 0x10), {}, false));
    low->appendProxyEntry(FabricProxyEntry(IPAddress("127.0.0.1")));
    (*fabrics)[high->getFabricAddress()] = high;
    (*fabrics)[low->getFabricAddress()] = low;
    auto* unreachable = new std::vector<FabricProxyEntry>{FabricProxyEntry("u", "secret", IPAddress("127.0.0.7"))};
    // The map, its identities and both vectors are handed over here; the test deletes none of
    // them.
    FabricDiscoveryInfo info(fabrics, unreachable, new std::vector<FabricProxyEntry>);

    // The record has to come from the memory manager with the allocator of its own type, since
    // orvFreeObject later releases it together with the arrays and strings the conversion hangs on
    // it.
    auto* rec = static_cast<OrvAPI_FabricDiscoveryInfo*>(MemoryMgr_Impl_Std::getMgr()->allocMem(
        1, Mem_Alloc_Impl_OrvAPI_FabricDiscoveryInfo::instance()));
    ASSERT_NE(nullptr, rec);
    APIStructConvertUtil::convertStruct(info, rec);
    ASSERT_EQ(2, rec->structFabIdentities.iNumIdentities);
    OrvAPI_FabricIdentity& first = rec->structFabIdentities.pIdentities[0];
    OrvAPI_FabricIdentity& second = rec->structFabIdentities.pIdentities[1];
    // Four hexadecimal digits of object type (0009 for a fabric, 0002 for a switch), then the
    // sixteen digits of the address.
    EXPECT_STREQ("0009100000051e000000", first.structFabSig.structFabricOID.oid);
    EXPECT_EQ(0, first.structFabSig.structSwitchOIDs.iNumOIDs);
    EXPECT_EQ(nullptr, first.structFabSig.structSwitchOIDs.pOIDs);
    EXPECT_STREQ("0009200000051e000000", second.structFabSig.structFabricOID.oid);
    ASSERT_EQ(2, second.structFabSig.structSwitchOIDs.iNumOIDs);
    EXPECT_STREQ("0002100000051e000001", second.structFabSig.structSwitchOIDs.pOIDs[0].oid);
    EXPECT_STREQ("0002100000051e000003", second.structFabSig.structSwitchOIDs.pOIDs[1].oid);
    EXPECT_EQ(0u, second.structFabSig.structSwitchOIDs.pOIDs[1].sessionId);
    ASSERT_EQ(1, second.structProxyEntries.iNumEntries);
    EXPECT_STREQ("127.0.0.3", second.structProxyEntries.pEntries[0].pcHostName);
    EXPECT_STREQ("admin", second.structProxyEntries.pEntries[0].pcUser);
    // The entry was made with password "pw", but the conversion hands out an empty string, not a
    // null pointer. The unreachable entry's "secret" is withheld in the same way.
    EXPECT_STREQ("", second.structProxyEntries.pEntries[0].pcPassword);
    ASSERT_EQ(1, rec->structUnreachableEntries.iNumEntries);
    EXPECT_STREQ("", rec->structUnreachableEntries.pEntries[0].pcPassword);
    EXPECT_EQ(0, rec->structUnstableEntries.iNumEntries);
    EXPECT_EQ(nullptr, rec->structUnstableEntries.pEntries);
    EXPECT_EQ(0, orvFreeObject(rec));  // LSan reports anything left behind
}

TEST(DiscoveryRecords, DescriptorsCarryEveryHostOfAFabricReachedThroughManyEntries) {
    FabricIdentityMap fabrics;
    auto* id = new FabricIdentity(FabricSignature(wwn(0), {}, false));
    // 300 hosts are more than a one-byte count could hold. Each name is different, so a lost or
    // misplaced host shows at its index.
    for (int i = 0; i < 300; ++i)
        id->appendProxyEntry(FabricProxyEntry(IPAddress(("host" + std::to_string(i)).c_str())));
    fabrics[id->getFabricAddress()] = id;
    int32_t n = 0;
    FABRIC_DESCRIPTOR* d = APIStructConvertUtil::orvapi_create_fabric_descriptor(fabrics, &n);
    ASSERT_EQ(1, n);
    EXPECT_EQ(0, d[0].index);
    ASSERT_EQ(300, d[0].numHosts);
    EXPECT_STREQ("host299", d[0].hosts[299]);
    // The descriptors are released with the count the creating call stored. They do not own the
    // identity, and this map holds plain pointers, so it is deleted separately.
    APIFreeMemoryUtil::orvapi_free_fabric_descriptor(n, d);
    delete id;
}

}  // namespace
