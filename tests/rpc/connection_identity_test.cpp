/*
 * Pins down how connections are told apart: descriptors compare by value, while connection IDs and
 * connection objects compare by address. The descriptor tests vary one part at a time, then check
 * that hash and equality work together as keys of an unordered map. The ID test checks the
 * ordering a std::map needs, and the connection test checks that two objects built from one
 * descriptor stay distinct. The last test covers the codes and texts that connection exceptions
 * and statuses carry.
 */
#include <gtest/gtest.h>

#include <map>
#include <unordered_map>

#include "rpc/Fabric_Connection_Ifc.h"
#include "tests/support/fake_connection.h"

namespace {

ProtocolDescriptor rpcProto() { return ProtocolDescriptor(1, 100); }

FabricProxyEntry entry(char const* user, char const* pw, char const* host) {
    return FabricProxyEntry(user, pw, IPAddress(host));
}

using orvtest::FakeConnection;

}  // namespace

TEST(ConnectionDescriptor, EqualityCoversProtocolEntryAndSecurityMode) {
    ConnectionDescriptor base(rpcProto(), entry("admin", "pw", "10.0.0.1"), ConnectionDescriptor::INT_SECURE_SAN_MODE);
    struct Case {
        const char* name;
        ConnectionDescriptor other;
        bool equal;
    } cases[] = {
        {"same", ConnectionDescriptor(rpcProto(), entry("admin", "pw", "10.0.0.1"), 100), true},
        {"plain mode", ConnectionDescriptor(rpcProto(), entry("admin", "pw", "10.0.0.1"), 101), false},
        {"unknown mode", ConnectionDescriptor(rpcProto(), entry("admin", "pw", "10.0.0.1"), 102), false},
        {"http", ConnectionDescriptor(ProtocolDescriptor(2, 101), entry("admin", "pw", "10.0.0.1"), 100), false},
        {"user", ConnectionDescriptor(rpcProto(), entry("root", "pw", "10.0.0.1"), 100), false},
        {"password", ConnectionDescriptor(rpcProto(), entry("admin", "PW", "10.0.0.1"), 100), false},
        {"address", ConnectionDescriptor(rpcProto(), entry("admin", "pw", "10.0.0.2"), 100), false},
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        // Equality is asked in both directions and through both forms, operator== and equals. The
        // hash is compared just for equal pairs, because unequal descriptors may share one.
        EXPECT_EQ(c.equal, base == c.other);
        EXPECT_EQ(c.equal, c.other.equals(base));
        if (c.equal) {
            EXPECT_EQ(base.hashCode(), c.other.hashCode());
        }
    }
}

TEST(ConnectionDescriptor, HashIsProtocolPlusEntryAndCopiesKeepMode) {
    FabricProxyEntry e = entry("abc", "", "");
    ConnectionDescriptor d(rpcProto(), e, ConnectionDescriptor::INT_UNKNOWN_MODE);
    // The mode 102 adds nothing to the sum, so descriptors that differ in mode alone hash alike
    // and equality has to separate them.
    EXPECT_EQ(2000u + 3014u, d.hashCode());  // (1,100) -> 2000; "abc" -> 3014
    ConnectionDescriptor copy(d);
    EXPECT_EQ(102, copy.getFabricSecurityMode());
    EXPECT_TRUE(copy.getProxyEntry() == e);
    EXPECT_EQ(1, copy.getProtocolDescriptor().getFamily());
}

TEST(ConnectionDescriptor, PoolKeysKeepModesApart) {
    std::unordered_map<ConnectionDescriptor, int, ConnectionDescriptorHash> pools;
    pools.emplace(ConnectionDescriptor(rpcProto(), entry("u", "p", "h"), 102), 1);
    // Modes 100 and 102 give the same hash here, so this lookup misses only because equality
    // compares the mode.
    EXPECT_EQ(0u, pools.count(ConnectionDescriptor(rpcProto(), entry("u", "p", "h"), 100)));
    EXPECT_EQ(1u, pools.count(ConnectionDescriptor(rpcProto(), entry("u", "p", "h"), 102)));
}

TEST(ConnectionID, OrderingAndIdentity) {
    int a = 0, b = 0;
    // Which of two locals lies lower is not fixed, so the pointers are sorted first; p1 and p2
    // then share the lower address and q holds the higher.
    int* lo = &a < &b ? &a : &b;
    int* hi = &a < &b ? &b : &a;
    ConnectionID p1(lo), p2(lo), q(hi);
    EXPECT_FALSE(p1 < p2);
    EXPECT_TRUE(p1 <= p2);
    EXPECT_FALSE(p1 > p2);
    EXPECT_TRUE(p1 >= p2);
    EXPECT_FALSE(p1 < p1);
    EXPECT_TRUE(p1 <= p1);
    EXPECT_TRUE(p1 == p2);
    EXPECT_TRUE(p1 < q);
    EXPECT_TRUE(q > p1);
    EXPECT_FALSE(q <= p1);
    EXPECT_TRUE(p1.equals(&p2));
    EXPECT_FALSE(p1.equals(&q));
    EXPECT_FALSE(p1.equals(nullptr));
    EXPECT_EQ(p1.hashCode(), p2.hashCode());

    std::map<ConnectionID, int> inUse;
    inUse[p1] = 1;
    inUse[q] = 2;
    // p2 was never inserted; it finds p1's entry because neither orders before the other.
    EXPECT_EQ(1, inUse.at(p2));
}

TEST(FabricConnectionIfc, EqualsIsIdentityOfTheConnectionObject) {
    ConnectionDescriptor d(rpcProto(), entry("u", "p", "h"), 101);
    FakeConnection c1(d), c2(d);
    EXPECT_TRUE(c1.equals(&c1));
    EXPECT_FALSE(c1.equals(&c2));
    EXPECT_FALSE(c1.equals(nullptr));
    ConnectionID id = c1.getID();
    // An ID is an object of its own, so equals refuses it although it was made from c1.
    EXPECT_FALSE(c1.equals(&id));
    EXPECT_TRUE(id == ConnectionID(&c1));
}

TEST(ConnectionException, CodesAndCatchAsBase) {
    EXPECT_EQ(3045, ConnectionException("x").getCode());
    EXPECT_EQ(3045, ConnectionException(std::string("x")).getCode());
    try {
        throw ConnectionException(std::string("Unable to establish RPC connnection"), -10023);
    } catch (APIException const& e) {
        EXPECT_EQ(-10023, e.getCode());
        EXPECT_EQ("Unable to establish RPC connnection", e.getMessage());
    }
    ConnectionStatus s(ConnectionStatus::CS_FAILURE(), "RPC connection failure.");
    EXPECT_EQ(1, s.getStatusCode());
    EXPECT_EQ("RPC connection failure.", s.getMessage());
}
