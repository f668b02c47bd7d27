// The zoning branches of the exported object calls against a simulated 4.1
// fabric: members made and deleted outside a transaction, zones only inside
// one, the set members of a zone, and the name check of the defined zone
// database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/oid_text.h"
#include "tests/zelt/zoning/zoning_fixture.h"

namespace {

using orvtest::oidOf;
using orvtest::text;

class ZoningObjectCalls : public zoningfix::ZoningSession {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(openLevel(5)); }
    uint32_t sid() const { return fabricId().sessionId; }

    int member(char const* target, OID_t* made) {
        ObjTypeZoneMember r{};
        r.objType = 22;
        std::strncpy(r.ZoneMemberTarget.oid, target, sizeof r.ZoneMemberTarget.oid - 1);
        OID_t fabric = oidOf(fabricText(), 0);
        return CreateFabricObject(&fabric, reinterpret_cast<ObjTypeGeneric*>(&r), made);
    }
    int zone(char const* name, std::vector<OID_t>& members, OID_t* made, uint32_t* fabricSession) {
        ObjTypeZone r{};
        r.objType = 10;
        r.ZoneName = const_cast<char*>(name);
        r.ZoneType = 1;
        r.Member = members.data();
        OID_t fabric = oidOf(fabricText(), 0);
        int rc = CreateFabricObject(&fabric, reinterpret_cast<ObjTypeGeneric*>(&r), made);
        *fabricSession = fabric.sessionId;
        return rc;
    }
    int exists(char const* name, OID_t* found) {
        OID_t db = zoningOid("0018");
        return ZoningObjectNameExists(&db, const_cast<char*>(name), found);
    }
};

}  // namespace

TEST_F(ZoningObjectCalls, MembersAnyTimeZonesInsideATransaction) {
    OID_t m = oidOf("", 77);
    ASSERT_EQ(0, member("f0000104000000000000", &m)) << "a member needs no transaction";
    EXPECT_EQ(sid(), m.sessionId);
    EXPECT_EQ("0016", text(m).substr(0, 4));
    std::vector<OID_t> members = {m, oidOf("")};

    OID_t z = oidOf("", 77);
    uint32_t fabricSession = 1;
    EXPECT_EQ(-40, zone("zx", members, &z, &fabricSession));
    EXPECT_EQ(0u, fabricSession) << "a failure keeps the caller's session ids";
    EXPECT_EQ(77u, z.sessionId);

    // A zone of the switch's database, found by its name; its members are
    // changed only inside a transaction.
    OID_t z1{};
    ASSERT_EQ(1, exists("z1", &z1));
    EXPECT_EQ("000a", text(z1).substr(0, 4));
    OID_t none{};
    EXPECT_EQ(0, exists("nosuch", &none));
    z1.sessionId = sid();
    EXPECT_EQ(-40, AddSetMember(&z1, VSTLATTR_ZONE_MEMBER_SET, members.data()));
    EXPECT_EQ(-40, RemoveSetMember(&z1, VSTLATTR_ZONE_MEMBER_SET, members.data()));

    {
        SessionRef s = held();
        ASSERT_EQ(0, zoningfix::openTransaction(s.get()));
    }
    // A target of session id 0 is the session's that holds it: its members
    // of that session are no other session's.
    OID_t cfg2{};
    ASSERT_EQ(1, exists("cfg2", &cfg2));
    cfg2.sessionId = 0;
    std::vector<OID_t> zones = {z1, oidOf("")};
    EXPECT_EQ(0, AddSetMember(&cfg2, VSTLATTR_ZONESET_ZONE_SET_MEMBER_OIDSET, zones.data()));
    EXPECT_EQ(0, RemoveSetMember(&cfg2, VSTLATTR_ZONESET_ZONE_SET_MEMBER_OIDSET, zones.data()));
    ASSERT_EQ(0, zone("zx", members, &z, &fabricSession));
    EXPECT_EQ(sid(), fabricSession);
    EXPECT_EQ(sid(), z.sessionId);
    OID_t found{};
    EXPECT_EQ(1, exists("zx", &found));
    EXPECT_EQ(text(z), text(found));
    OID_t zAny = z;
    zAny.sessionId = 0;
    EXPECT_EQ(0, DeleteSingleObject(&zAny));
    {
        SessionRef s = held();
        ASSERT_EQ(0, zoningfix::abandonTransaction(s.get()));
    }

    // A member is deleted at once, without a transaction.
    EXPECT_EQ(0, DeleteSingleObject(&m));
    EXPECT_EQ(-17, DeleteSingleObject(&m)) << "gone from the session";
}
