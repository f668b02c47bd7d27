// The member records the zoning engine makes for the switch from member
// identifiers of a session: names and type bits of each member alone, the
// refusals of a one-member list, the members of a longer list left out, and
// the vector released on every failure.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "zelt/session/Session.h"
#include "zelt/zoning/ZoningUtil.h"
#include "zoning/ZIRE_ZoningAccess_Ifc.h"

namespace {

using Records = std::vector<std::pair<std::string, uint32_t>>;

// Fixture that builds zoning objects directly in a bare session, runs the member conversion on a
// list of their identifiers and compares the result as plain name and bits pairs. A test creates
// its objects first, since an identifier refers to what the session holds, then calls convert,
// which copies the records out and deletes the engine's vector on success.
class MemberVector : public ::testing::Test {
protected:
    void SetUp() override { session = new Session(); }
    void TearDown() override { session->Release(); }

    // An object of the type with the 8 key bytes k, 0, ...; its OID text.
    std::string make(unsigned short type, unsigned char k) {
        // Only the first key byte varies, so k must differ between objects of one type. Type 22
        // with k = 9 has the text 00160900000000000000: the type in four hex digits, then the key.
        unsigned char key[8] = {k, 0, 0, 0, 0, 0, 0, 0};
        sdd* o = session->CreateObject(type, key);
        std::string oid;
        o->get("OID", oid);
        return oid;
    }
    sdd* obj(std::string const& oid) { return session->FindObject(oid.c_str()); }
    std::string member(char const* name, unsigned short code, char const* target, unsigned char k) {
        std::string oid = make(22, k);
        obj(oid)->add("MemberName", std::string(name));
        obj(oid)->add("ZMType", code);
        if (target != nullptr) obj(oid)->add("ZoneMemberTarget", std::string(target));
        return oid;
    }
    // Converts the list; the records (name, bits), freed.
    int convert(std::vector<std::string> const& oids, Records* out, ZIRE_MemberVector** keep = nullptr) {
        // No length goes to the engine, so the extra zeroed entry marks the end of the list.
        std::vector<OID_t> list(oids.size() + 1);
        std::memset(list.data(), 0, list.size() * sizeof(OID_t));
        for (size_t i = 0; i < oids.size(); ++i) std::strncpy(list[i].oid, oids[i].c_str(), 47);
        // A non-null start value, so that a null pointer after a failure proves the engine reset
        // it.
        ZIRE_MemberVector* v = reinterpret_cast<ZIRE_MemberVector*>(0x1);
        ZoningUtil util(session);
        int rc = util.populateZoningMemberVector(list.data(), &v);
        // Copied before the delete below, so after a success the caller holds a dangling pointer;
        // use keep only to check a failure.
        if (keep != nullptr) *keep = v;
        if (rc == 0 && v != nullptr) {
            for (auto* m : *v) out->emplace_back(m->getZoningMemberName(), static_cast<uint32_t>(m->getZoningMemberType()));
            ZIRE_ZoningAccess_Ifc::ZoningMemberObjectVectorDelete(&v);
        }
        return rc;
    }

    Session* session = nullptr;
};

TEST_F(MemberVector, EachKindGivesItsNameAndOnlyItsOwnBits) {
    // The bits join a part from ZMType with a part from the target's type. Here code 1 gives 4 and
    // the f000 target gives 8, hence 12; code 3 with a 001a target gives 1 | 256.
    std::string lunPort = member("1,4(5)", 1, "f0000104000000000000", 1);
    std::string node = member("20:00:00:00:00:00:00:01", 0, "00042000000000000001", 2);
    // Code 0 adds no bit and neither does a target of type 1, so the record carries 0.
    std::string port = member("p", 0, "00010000000000000001", 3);
    std::string alpa = member("x[ef]", 2, "fff91000000000000001", 4);
    std::string host = member("H{y}", 3, "001a1000000000000002", 5);
    std::string alias = make(20, 1);
    obj(alias)->add("ZoneAliasName", std::string("al1"));
    std::string zone = make(10, 1);
    obj(zone)->add("ZoneName", std::string("z4"));
    obj(zone)->add("ZoneType", static_cast<unsigned short>(4));
    std::string ql = make(10, 2);
    obj(ql)->add("ZoneName", std::string("q"));
    obj(ql)->add("ZoneType", static_cast<unsigned short>(2));
    std::string undefined = make(0xfffb, 1);
    obj(undefined)->add("UndefinedObjName", std::string("gone"));
    unsigned char swWWN[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0xa0, 0x01};
    // Created without a name attribute: the expected name is the key itself as colon-separated
    // hex. make cannot build it because it sets only one key byte.
    sdd* sw = session->CreateObject(2, swWWN);
    std::string swOid;
    sw->get("OID", swOid);

    Records r;
    ASSERT_EQ(0, convert({lunPort, swOid, node, port, alpa, host, alias, zone, ql, undefined}, &r));
    Records const expected{{"1,4(5)", 12},
                           {"10:00:00:05:1e:00:a0:01", 128},
                           {"20:00:00:00:00:00:00:01", 256},
                           {"p", 0},
                           {"x[ef]", 2 | 256},
                           {"H{y}", 1 | 256},
                           {"al1", 4096},
                           {"z4", 0},
                           {"q", 1024},
                           {"gone", 0}};
    EXPECT_EQ(expected, r);
}

TEST_F(MemberVector, OneMemberReportsWhyAndLeavesNoVector) {
    std::string port = make(1, 9);
    struct Case {
        std::string oid;
        int code;
    } const cases[] = {
        {"00160900000000000000", -21},  // no such object
        {port, -71},                    // a port is no member
        {"f0000104000000000000", -21},  // a reference names no stored object
    };
    for (auto const& c : cases) {
        Records r;
        ZIRE_MemberVector* v = nullptr;
        EXPECT_EQ(c.code, convert({c.oid}, &r, &v)) << c.oid;
        EXPECT_EQ(nullptr, v) << c.oid;
    }
}

TEST_F(MemberVector, SeveralMembersSkipWhatCannotConvertButNotAll) {
    std::string port = make(1, 9);
    std::string alias = make(20, 1);
    obj(alias)->add("ZoneAliasName", std::string("al1"));
    Records r;
    // The unknown identifier comes first and the port last, so a failure on either side of the
    // alias must not cost its record. Alone, these two give -21 and -71.
    ASSERT_EQ(0, convert({"00160900000000000000", alias, port}, &r));
    EXPECT_EQ((Records{{"al1", 4096}}), r);

    // None of two unknown identifiers converts: refused, nothing handed out.
    Records none;
    // convert overwrites this null with its own start value, so the check below still tests the
    // engine's reset.
    ZIRE_MemberVector* v = nullptr;
    EXPECT_EQ(-3, convert({"00160900000000000000", "00160800000000000000"}, &none, &v));
    EXPECT_EQ(nullptr, v);
}

TEST_F(MemberVector, MissingNamesAndEmptyListsAndNoOutput) {
    std::string bare = make(22, 7);  // no MemberName, no target
    Records r;
    ASSERT_EQ(0, convert({bare}, &r));
    EXPECT_EQ((Records{{"", 0}}), r);

    OID_t empty[1] = {};
    ZIRE_MemberVector* v = reinterpret_cast<ZIRE_MemberVector*>(0x1);
    ZoningUtil util(session);
    // An empty list is refused before the output is written, whereas a failed conversion nulls it.
    // Both can answer -3, so a caller should initialize the pointer itself.
    EXPECT_EQ(-3, util.populateZoningMemberVector(empty, &v));
    EXPECT_EQ(reinterpret_cast<ZIRE_MemberVector*>(0x1), v);  // untouched
    EXPECT_EQ(-3, util.populateZoningMemberVector(empty, nullptr));
}

}  // namespace
