// What the zoning listings of GetObjectsByType answer against the simulated
// fabric: a database the switch could not give answers the failure's code,
// never the "nothing found" of an empty database; zones listed inside a
// transaction carry their members at every level; a zone set's members
// known from a listing can be removed at once.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "tests/zelt/zoning/zoning_fixture.h"
#include "tests/zelt/zoning/zoning_lists_sim.h"

namespace {

using zlisttest::Rec;

// The records of one listing of the session's fabric (freed here), with the
// call's result.
struct Listing {
    int rc = 1;
    bool handedOut = false;
    std::vector<Rec> records;
};

Listing listOf(OID_t fabric, unsigned short type) {
    Listing l;
    ObjTypeGeneric** records = nullptr;
    l.rc = GetObjectsByType(&fabric, type, &records);
    l.handedOut = records != nullptr;
    for (ObjTypeGeneric** r = records; r != nullptr && *r != nullptr; ++r) {
        l.records.push_back(zlisttest::read(*r));
        EXPECT_EQ(0, orvFreeObject(*r));
    }
    if (records != nullptr) {
        EXPECT_EQ(0, orvFreeObject(records));
    }
    return l;
}

// One way the switch fails a zoning read, the listing that meets it and the
// code that listing must answer.
struct ReadFailure {
    char const* what;
    int level;
    std::vector<std::string> controls;  // control commands; "%" stands for the proxy's address
    unsigned short type;
    int expected;
    std::vector<std::string> heal;  // the commands that make the switch answer again
};

void PrintTo(ReadFailure const& f, std::ostream* os) { *os << f.what; }

class ZoningReadFailures : public zoningfix::ZoningSession, public ::testing::WithParamInterface<ReadFailure> {
protected:
    std::string control(std::string line) {
        for (size_t at = line.find('%'); at != std::string::npos; at = line.find('%'))
            line.replace(at, 1, addr(0));
        return sim.command(line);
    }
};

TEST_P(ZoningReadFailures, AnswerTheFailureNotNothingFound) {
    ReadFailure const& f = GetParam();
    ASSERT_NO_FATAL_FAILURE(openLevel(f.level));
    for (std::string const& line : f.controls) ASSERT_EQ("ok", control(line).substr(0, 2)) << line;
    Listing const l = listOf(fabricId(), f.type);
    EXPECT_EQ(f.expected, l.rc);
    EXPECT_FALSE(l.handedOut);
    if (f.heal.empty()) return;  // 2.2: nothing to list ever
    // The switch healed, the same listing finds the database.
    for (std::string const& line : f.heal) ASSERT_EQ("ok", control(line).substr(0, 2)) << line;
    Listing const healed = listOf(fabricId(), f.type);
    EXPECT_EQ(0, healed.rc);
    EXPECT_FALSE(healed.records.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Listings, ZoningReadFailures,
    ::testing::Values(
        ReadFailure{"4.1 stream without its end byte", 5, {"modify % set zonedb-end none"}, 10, -56,
                    {"modify % set zonedb-end 5"}},
        ReadFailure{"4.1 stream refused", 5, {"status % 37 -1 times 1"}, 11, -1000, {"clear %"}},
        ReadFailure{"4.1 stream refused, switch code", 5, {"status % 37 -10027 times 1"}, 20, -56, {"clear %"}},
        ReadFailure{"4.1 stream garbled", 5, {"fault % garble proc 37"}, 65525, -56, {"clear %"}},
        ReadFailure{"4.1 active text garbled", 5, {"fault % garble proc 27"}, 65524, -56, {"clear %"}},
        ReadFailure{"4.1 name server garbled", 5, {"fault % garble proc 60"}, 10, -56, {"clear %"}},
        ReadFailure{"4.1 name server reply ends early", 5, {"modify % set ns-all-claim 9"}, 22, -56,
                    {"modify % set ns-all-claim 2"}},
        ReadFailure{"4.1 proxy not the primary configuration server", 5, {"modify % set primary-fcs 0"}, 65524, -59,
                    {"modify % set primary-fcs 1"}},
        ReadFailure{"2.6 name list refused", 2, {"status % 15 -1"}, 11, -1000, {"clear %"}},
        ReadFailure{"2.6 member list refused", 2, {"status % 16 -1"}, 10, -1000, {"clear %"}},
        ReadFailure{"2.2 has no zoning reads", 0, {}, 10, -36, {}}));

class ZoningListResults : public zlisttest::ZoningListsSim {};

// A database with nothing in it is still "nothing found", with no list.
TEST_F(ZoningListResults, AnEmptyDatabaseIsNothingFound) {
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    ASSERT_TRUE(sim.modify(addr(0), "set zonedb-empty 1"));
    Listing const l = listOf(fabricId(), 10);
    EXPECT_EQ(-21, l.rc);
    EXPECT_FALSE(l.handedOut);
}

// Inside a transaction, at every level with transactions, a zone's record
// lists the members the switch holds, as outside it and as its own record.
TEST_F(ZoningListResults, ZonesKeepTheirMembersInsideATransaction) {
    for (int level = 1; level <= 5; ++level) {
        SCOPED_TRACE("level " + std::to_string(level));
        ASSERT_NO_FATAL_FAILURE(openLevel(level));
        Listing const outside = listOf(fabricId(), 10);
        ASSERT_EQ(0, outside.rc);
        Rec const* z1 = zlisttest::find(outside.records, 10, "z1");
        ASSERT_NE(nullptr, z1);
        ASSERT_EQ(3u, z1->members.size());
        Session* s = held().get();
        ASSERT_EQ(0, zoningfix::openTransaction(s));
        Listing const inside = listOf(fabricId(), 10);
        ASSERT_EQ(0, inside.rc);
        ASSERT_EQ(outside.records.size(), inside.records.size());
        for (Rec const& before : outside.records) {
            Rec const* now = zlisttest::find(inside.records, 10, before.name);
            ASSERT_NE(nullptr, now) << before.name;
            EXPECT_EQ(before.members, now->members) << before.name;
        }
        // The whole database listed afterwards still has every zone once.
        Listing const all = listOf(fabricId(), 65525);
        ASSERT_EQ(0, all.rc);
        size_t zones = 0;
        for (Rec const& r : all.records) zones += r.type == 10 ? 1 : 0;
        EXPECT_EQ(outside.records.size(), zones);
        EXPECT_EQ(0, zoningfix::abandonTransaction(s));
        ASSERT_EQ(0, CloseFabricSession(&sessionId_));
        sessionId_ = OID_t{};
        ASSERT_EQ(0, OrvAPI_ShutdownOrvaneAPI());
    }
}

// A zone set's member known only from a listing is removed at once: the
// switch's zone set loses it, and the session's record agrees.
TEST_F(ZoningListResults, ASetMemberFromAListingIsRemoved) {
    open();
    Listing const sets = listOf(fabric, 11);
    ASSERT_EQ(0, sets.rc);
    Rec const* cfgB = zlisttest::find(sets.records, 11, "cfgB");
    ASSERT_NE(nullptr, cfgB);
    ASSERT_FALSE(cfgB->members.empty());
    ASSERT_EQ(0, zoningfix::openTransaction(session()));
    OID_t set = orvtest::oidOf(cfgB->oid, sessionId);
    OID_t member[2] = {orvtest::oidOf(cfgB->members[0], sessionId), OID_t{}};
    ASSERT_EQ(0, RemoveSetMember(&set, VSTLATTR_ZONESET_ZONE_SET_MEMBER_OIDSET, member));
    ASSERT_EQ(0, zoningfix::commitTransaction(session()));
    Rec after;
    ASSERT_EQ(0, single(cfgB->oid, &after));
    EXPECT_EQ(std::vector<std::string>(cfgB->members.begin() + 1, cfgB->members.end()), after.members);
    // The switch's committed zone set agrees.
    bool seen = false;
    for (std::string const& line : sim.show(addr(0))) {
        if (line.find("cfg cfgB") == std::string::npos) continue;
        seen = true;
        EXPECT_EQ("cfg cfgB zs1", line);
    }
    EXPECT_TRUE(seen);
}

}  // namespace
