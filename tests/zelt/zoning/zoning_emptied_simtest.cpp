// A zone or alias whose last member is removed inside a transaction: the
// library asks the switch to remove the member only, so the switch keeps the
// object, empty; the listings made inside the transaction, the switch after
// the commit and every later listing show the same empty object.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "tests/zelt/zoning/zoning_lists_sim.h"

namespace {

using namespace zlisttest;

constexpr uint32_t TAG_ZONE = 0x800B0A06;
constexpr uint32_t TAG_ALIAS = 0x800B0A08;

class EmptiedObjects : public ZoningListsSim, public ::testing::WithParamInterface<int> {
protected:
    int tx(short value, uint32_t tag = 0xa0b23) {
        SessionRef s = held();
        return zoningfix::capsWrite(s.get(), tag, value);
    }
    // Removes every member the listing gives the object.
    int empty(unsigned short type, std::string const& name) {
        std::vector<Rec> const listed = list(type);
        Rec const* r = find(listed, type, name);
        if (r == nullptr || r->members.empty()) return -1;
        std::vector<OID_t> members;
        for (auto const& m : r->members) members.push_back(oidOf(m, sessionId));
        members.push_back(OID_t{});
        OID_t owner = oidOf(r->oid, sessionId);
        return RemoveSetMember(&owner, type == 10 ? TAG_ZONE : TAG_ALIAS, members.data());
    }
    // The object is listed, with no members, and its name is known.
    void expectListedEmpty(unsigned short type, std::string const& name) {
        std::vector<Rec> const listed = list(type);
        Rec const* r = find(listed, type, name);
        ASSERT_NE(nullptr, r) << name << " is listed";
        EXPECT_TRUE(r->members.empty()) << name;
        OID_t db = zoningOid("0018");
        OID_t found{};
        std::string n = name;
        EXPECT_EQ(1, ZoningObjectNameExists(&db, &n[0], &found)) << name;
        EXPECT_EQ(r->oid, text(found));
    }
    bool shown(std::string const& line) {
        for (auto const& l : sim.show(addr(0)))
            if (l == line) return true;
        return false;
    }
};

TEST_P(EmptiedObjects, StayEmptyInTheTransactionAndOnTheSwitch) {
    ASSERT_NO_FATAL_FAILURE(open(("zoning_level" + std::to_string(GetParam()) + ".scn").c_str()));
    ASSERT_EQ(0, tx(1));
    ASSERT_EQ(0, group(10, "ez", 1, nullptr));
    ASSERT_EQ(0, group(20, "ea", 2, nullptr));
    ASSERT_EQ(0, tx(1, 0xa0b24));

    // Emptied and abandoned: the members come back.
    ASSERT_EQ(0, tx(1));
    ASSERT_EQ(0, empty(10, "ez"));
    ASSERT_EQ(0, empty(20, "ea"));
    ASSERT_NO_FATAL_FAILURE(expectListedEmpty(10, "ez"));
    ASSERT_NO_FATAL_FAILURE(expectListedEmpty(20, "ea"));
    ASSERT_EQ(0, tx(0));
    EXPECT_TRUE(shown("zone ez 3,1"));
    EXPECT_TRUE(shown("alias ea 3,2"));
    std::vector<Rec> const zones = list(10);
    Rec const* ez = find(zones, 10, "ez");
    ASSERT_NE(nullptr, ez);
    EXPECT_EQ(1u, ez->members.size());

    // Emptied and committed: the same empty objects everywhere.
    ASSERT_EQ(0, tx(1));
    ASSERT_EQ(0, empty(10, "ez"));
    ASSERT_EQ(0, empty(20, "ea"));
    ASSERT_NO_FATAL_FAILURE(expectListedEmpty(10, "ez"));
    ASSERT_NO_FATAL_FAILURE(expectListedEmpty(20, "ea"));
    ASSERT_EQ(0, tx(1, 0xa0b24));
    EXPECT_TRUE(shown("zone ez"));
    EXPECT_TRUE(shown("alias ea"));
    ASSERT_NO_FATAL_FAILURE(expectListedEmpty(10, "ez"));
    ASSERT_NO_FATAL_FAILURE(expectListedEmpty(20, "ea"));
}

INSTANTIATE_TEST_SUITE_P(Levels, EmptiedObjects, ::testing::Values(1, 2, 4, 5));

}  // namespace
