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

}  // namespace
