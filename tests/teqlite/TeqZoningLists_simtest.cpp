// Zoning listings over XML: GetObjectsByType of a whole defined database and
// GetObjects of the active zone database and of an undefined name on the
// 4.1 listing scenario; every answer is checked against the answers' schema.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <orvane/orvapi.h>

#include "support/xml_check.h"
#include "tests/zelt/zoning/zoning_fixture.h"

using orvtest::checkedAnswer;

namespace {

class TeqZoningLists : public zoningfix::ZoningSession {
protected:
    std::string reference(std::string const& oid) const {
        char id[16];
        std::snprintf(id, sizeof id, "0x%x", fabricId().sessionId);
        return "<ObjectReference SessionID='" + std::string(id) + "'>" + oid + "</ObjectReference>";
    }
};

TEST_F(TeqZoningLists, DatabaseRecordsAsElements) {
    ASSERT_NO_FATAL_FAILURE(openScenario("zoning_lists_41.scn"));
    std::string const all =
        checkedAnswer("GetObjectsByType", reference(fabricText()) + "<ObjectType>65525</ObjectType>");
    EXPECT_EQ(std::string::npos, all.find("<Fault>")) << all;
    for (char const* element : {"<ZoneSet ", "<Zone ", "<ZoneAlias ", "<ZoneMember ", "<UndefinedZoningObject "})
        EXPECT_NE(std::string::npos, all.find(element)) << element;

    std::string const records = checkedAnswer(
        "GetObjects", reference(zoningfix::ZoningSession::zoningOid("0019").oid) + reference("fffb0100000000000000"));
    EXPECT_NE(std::string::npos, records.find("<ActiveZoneDB ")) << records;
    EXPECT_NE(std::string::npos, records.find("<UndefinedZoningObject ")) << records;
}

// A listing the switch could not give answers its fault, with the request
// echoed, never an empty list; a listing without the reference to a
// session's fabric is refused, never answered with every session's objects.
TEST_F(TeqZoningLists, AFailedReadAndAMissingReferenceAreFaults) {
    ASSERT_NO_FATAL_FAILURE(openScenario("zoning_lists_41.scn"));
    ASSERT_TRUE(sim.modify(addr(0), "set zonedb-end none"));
    std::string const failed =
        checkedAnswer("GetObjectsByType", reference(fabricText()) + "<ObjectType>10</ObjectType>");
    EXPECT_NE(std::string::npos, failed.find("<OriginalRequest>\nGetObjectsByType:OID=\"" + fabricText() + "\""))
        << failed;
    EXPECT_NE(std::string::npos, failed.find(orvtest::xmlFault("ERR_ACCESS_ERROR", -56))) << failed;
    EXPECT_EQ(std::string::npos, failed.find("<Objects>")) << failed;
    ASSERT_TRUE(sim.modify(addr(0), "set zonedb-end 5"));

    std::string const unnamed = checkedAnswer("GetObjectsByType", "<ObjectType>10</ObjectType>");
    EXPECT_NE(std::string::npos, unnamed.find("<OriginalRequest>\nGetObjectsByType:OID=\"\" SessionID=\"0\""))
        << unnamed;
    EXPECT_NE(std::string::npos, unnamed.find(orvtest::xmlFault("ERR_INVALID_PARAMETER", -3))) << unnamed;
    EXPECT_EQ(std::string::npos, unnamed.find("<Zone ")) << unnamed;
    // The session records need no reference.
    EXPECT_NE(std::string::npos,
              checkedAnswer("GetObjectsByType", "<ObjectType>68</ObjectType>").find("<Objects>"));
}

}  // namespace
