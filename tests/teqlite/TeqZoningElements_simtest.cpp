// The zoning records the library hands out, over XML against the simulated
// fabric: the zones, zone sets, aliases, members and undefined names of a
// zone database behind a firmware 4.1 proxy (zoning_lists_41.scn) listed by
// type, and the fabric's zoning capabilities, active and full zone databases
// fetched one by one, each answer valid under the answers' schema in both
// name encodings.
#include <gtest/gtest.h>

#include <map>
#include <regex>
#include <string>

#include "support/xml_check.h"
#include "tests/zelt/zoning/zoning_fixture.h"

namespace {

using orvtest::checkedAnswer;

// The number of elements of each name directly inside Objects (those that
// start a line after Objects' own line).
std::map<std::string, int> topElements(std::string const &answer)
{
    std::map<std::string, int> counts;
    std::size_t const start = answer.find("<Objects>\n");
    if (start == std::string::npos)
        return counts;
    static std::regex const line("\n<([A-Za-z]+) (ObjType|_40003)=");
    std::string const objects = answer.substr(start);
    for (std::sregex_iterator it(objects.begin(), objects.end(), line), end; it != end; ++it)
        ++counts[(*it)[1].str()];
    return counts;
}

class XmlZoningElements : public zoningfix::ZoningSession {
protected:
    std::string byType(int type, bool encoded = false)
    {
        return checkedAnswer("GetObjectsByType", "<ObjectReference SessionID='" +
                                                     std::to_string(fabricId().sessionId) + "'>" + fabricText() +
                                                     "</ObjectReference><ObjectType>" + std::to_string(type) +
                                                     "</ObjectType>" +
                                                     (encoded ? "<AttributeEncoding>teqattr</AttributeEncoding>" : ""));
    }
    std::string one(OID_t const &oid, bool encoded = false)
    {
        return checkedAnswer("GetObjects", "<ObjectReference SessionID='" + std::to_string(oid.sessionId) + "'>" +
                                               std::string(oid.oid) + "</ObjectReference>" +
                                               (encoded ? "<AttributeEncoding>teqattr</AttributeEncoding>" : ""));
    }
};

TEST_F(XmlZoningElements, TheZoneDatabaseListsAsItsElements)
{
    ASSERT_NO_FATAL_FAILURE(openScenario("zoning_lists_41.scn"));
    // Everything of the defined database (0xFFF5).
    for (bool encoded : {false, true}) {
        SCOPED_TRACE(encoded);
        std::string const all = byType(65525, encoded);
        EXPECT_EQ(std::string::npos, all.find("<Fault>")) << all;
        std::map<std::string, int> counts = topElements(all);
        EXPECT_EQ(5, counts["Zone"]) << all;
        EXPECT_EQ(2, counts["ZoneSet"]);
        EXPECT_EQ(2, counts["ZoneAlias"]);
        EXPECT_EQ(2, counts["UndefinedZoningObject"]);
        EXPECT_LT(0, counts["ZoneMember"]);
    }
    std::string const all = byType(65525);
    // Names as the switch holds them, escaped where they need it.
    EXPECT_NE(std::string::npos, all.find(" ZoneName=\"net/IP\" ")) << all;
    EXPECT_NE(std::string::npos, all.find(" ZoneSetName=\"cfgA\" ActivateZoneSet=\"0x1\" ")) << all;
    EXPECT_NE(std::string::npos, all.find(" ZoneSetName=\"cfgB\" ActivateZoneSet=\"0x0\" ")) << all;
    EXPECT_NE(std::string::npos, all.find(" UndefinedObjName=\"ghost\" ")) << all;
    // One type alone.
    std::map<std::string, int> const zones = topElements(byType(10));
    EXPECT_EQ(1u, zones.size());
    EXPECT_EQ(5, zones.count("Zone") == 1 ? zones.at("Zone") : 0);
}

TEST_F(XmlZoningElements, CapabilitiesAndTheActiveDatabaseOneByOne)
{
    ASSERT_NO_FATAL_FAILURE(openScenario("zoning_lists_41.scn"));
    for (bool encoded : {false, true}) {
        SCOPED_TRACE(encoded);
        std::string const caps = one(capsId(), encoded);
        EXPECT_EQ(std::string::npos, caps.find("<Fault>")) << caps;
        EXPECT_EQ(1, topElements(caps)["ZoningCapabilities"]) << caps;
        std::string const active = one(zoningOid("0019"), encoded);
        EXPECT_EQ(std::string::npos, active.find("<Fault>")) << active;
        EXPECT_EQ(1, topElements(active)["ActiveZoneDB"]) << active;
        EXPECT_NE(std::string::npos, active.find(encoded ? " _70b11=\"cfgA\" " : " ZoneSetName=\"cfgA\" ")) << active;
        // The defined database: its owner, then an element per zone set,
        // alias and zone it lists.
        std::string const full = one(zoningOid("0018"), encoded);
        EXPECT_EQ(std::string::npos, full.find("<Fault>")) << full;
        EXPECT_EQ(1, topElements(full)["FullZoneDB"]) << full;
        std::regex const child("\n<(ZoneSet|ZoneAlias|Zone) (OID|_b0002)=\"");
        std::map<std::string, int> listed;
        for (std::sregex_iterator it(full.begin(), full.end(), child), end; it != end; ++it)
            ++listed[(*it)[1].str()];
        EXPECT_EQ(2, listed["ZoneSet"]) << full;
        EXPECT_EQ(2, listed["ZoneAlias"]) << full;
        EXPECT_EQ(5, listed["Zone"]) << full;
    }
}

}  // namespace
