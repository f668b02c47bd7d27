// Zoning changes over XML against the simulated fabric: zones created only
// inside a zoning transaction (the new reference answered without a line
// feed), members added to a zone, zones deleted by a list whose empty
// reference is left out, and the name check answering the object found.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <xercesc/util/PlatformUtils.hpp>

#include "support/xml_check.h"
#include "tests/zelt/zoning/zoning_fixture.h"

using orvtest::checkedAnswer;
using orvtest::xmlAnswer;
using orvtest::xmlFault;

namespace {

// Sends zoning requests as XML and compares each answer, then checks against the simulated
// switch's journal what was really sent to it. The helpers build on one another: the session
// number goes into a reference, references go into creation requests, and the identifier cut from
// a creation's answer feeds the later requests. Every test first opens the fabric. Zones are made
// only after a transaction is opened on the held session, and the tests that open one abandon it
// at their end.
class XmlZoningChanges : public zoningfix::ZoningSession {
protected:
    // Xerces has to be initialized before any of its other calls, so this is done once ahead of
    // the suite's first test and undone after its last.
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }

    std::string session() const
    {
        // Sixteen characters hold "0x", the eight hexadecimal digits of a 32-bit number and the
        // terminator. The text must match the library's own spelling of the session, since the
        // answers are searched for it and compared with it literally.
        char text[16];
        std::snprintf(text, sizeof text, "0x%x", fabricId().sessionId);
        return text;
    }
    std::string reference(std::string const &oid) const
    {
        // An empty oid is allowed and gives an element without text, which the tests use as the
        // empty reference.
        return "<ObjectReference SessionID='" + session() + "'>" + oid + "</ObjectReference>";
    }
    // A zone member of the domain and port (a reference of session 0).
    std::string createMember(int port)
    {
        // The target is twenty digits: f000, the domain as 01, the port as two hexadecimal digits,
        // then twelve zeros. Port 9 gives f0000109000000000000. A port above 255 would need a
        // third digit and shift the rest.
        char target[32];
        std::snprintf(target, sizeof target, "f00001%02x000000000000", port);
        return created(checkedAnswer("CreateFabricObject",
                                     reference(fabricText()) + "<ObjectDefinition><Object ObjType='22' ZMType='0' "
                                                               "ZoneMemberTarget='" + std::string(target) +
                                         "'/></ObjectDefinition>"));
    }
    std::string createZone(std::string const &name, std::string const &m1, std::string const &m2)
    {
        // Returns the whole answer, not the identifier, so that a caller can also compare a
        // refusal. Both members go into a single Set.
        return checkedAnswer("CreateFabricObject",
                             reference(fabricText()) + "<ObjectDefinition><Object ObjType='10' ZoneName='" + name +
                                 "' ZoneType='1'/><Sets><Set><SetMember SessionID='" + session() + "'>" + m1 +
                                 "</SetMember><SetMember SessionID='" + session() + "'>" + m2 +
                                 "</SetMember></Set></Sets></ObjectDefinition>");
    }
    // The identifier a creation answered (checked to end without a line feed).
    std::string created(std::string const &answer) const
    {
        // The space before the closing bracket is part of what the library writes; without it the
        // search would find nothing.
        std::string const open = "<ObjectReference SessionID=\"" + session() + "\" >";
        std::size_t const at = answer.find(open);
        // A fault carries no such reference, so the result is empty, and callers must check it
        // before using it.
        if (at == std::string::npos)
            return std::string();
        std::size_t const start = at + open.size();
        std::size_t const end = answer.find("</ObjectReference>", start);
        // The closing tag is 18 characters long and the response's end tag 14, so this compares
        // exactly what follows the reference; a line feed between them would shift the text and
        // fail.
        EXPECT_EQ("</TEQResponse>", answer.substr(end + 18, 14)) << "no line feed after the reference";
        return answer.substr(start, end - start);
    }
    std::string nameCheck(std::string const &name)
    {
        OID_t const db = zoningOid("0018");
        return checkedAnswer("ZoningObjectNameExists",
                             reference(db.oid) + "<ObjectSpecs ObjName='" + name + "'/>");
    }
};

TEST_F(XmlZoningChanges, ZonesAreMadeChangedAndDeletedInsideATransaction)
{
    // A fatal assertion inside a helper only leaves the helper; the macro ends the test too, so
    // nothing runs on a session that failed to open.
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    std::string const outside = "000a" + std::string(16, '0');
    EXPECT_EQ(xmlAnswer("CreateFabricObject", xmlFault("ERR_NO_TRANSACTION", -40)),
              createZone("xz1", outside, outside));

    {
        // The block limits the life of this session reference, so it is gone before the next XML
        // request.
        SessionRef s = held();
        ASSERT_EQ(0, zoningfix::openTransaction(s.get()));
    }
    // A member object belongs to one zone: each zone gets its own.
    std::string m[9];
    // Ports 1 to 9: the first six make up three zones of two, the last three are added to xz1
    // later. The prefix 0016 is the requested type 22 in hexadecimal, as 000a is type 10.
    for (int i = 0; i < 9; ++i) {
        m[i] = createMember(i + 1);
        ASSERT_EQ("0016", m[i].substr(0, 4)) << i;
    }
    std::string const answer = createZone("xz1", m[0], m[1]);
    std::string const z1 = created(answer);
    ASSERT_EQ("000a", z1.substr(0, 4)) << answer;
    std::string const z2 = created(createZone("xz2", m[2], m[3]));
    std::string const z3 = created(createZone("xz3", m[4], m[5]));
    ASSERT_FALSE(z2.empty());
    ASSERT_FALSE(z3.empty());

    // Empties the journal so that the entry read below can only come from the addition.
    sim.clearJournal(addr(0));
    EXPECT_EQ(xmlAnswer("AddSetMember"),
              checkedAnswer("AddSetMember", reference(z1) + "<TeqAttribute name='ZoneMemberSet' SessionID='" +
                                                session() + "' value='" + m[6] + "'/><TeqAttribute SessionID='" +
                                                session() + "' value='" + m[7] +
                                                "'/><TeqAttribute name='other' SessionID='" + session() +
                                                "' value='" + m[8] + "'/>"));
    auto const added = sim.journalOf(addr(0), 31);
    ASSERT_FALSE(added.empty());
    EXPECT_EQ("1,7;1,8;1,9", added.back().get("arg.members")) << "all three members, the first name counting";
    EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", "<ObjectReference SessionID=\"" + session() + "\" >" + z1 +
                                                      "</ObjectReference>\n<ObjectExists>Yes</ObjectExists>"),
              nameCheck("xz1"));

    // The empty reference stands between two real ones, so xz3 disappearing shows that the list is
    // read past it. xz2 is not listed and must survive.
    EXPECT_EQ(xmlAnswer("DeleteObjects"),
              checkedAnswer("DeleteObjects", reference(z1) + reference("") + reference(z3)));
    EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", "<ObjectExists>No</ObjectExists>"), nameCheck("xz1"));
    EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", "<ObjectExists>No</ObjectExists>"), nameCheck("xz3"));
    EXPECT_NE(std::string::npos, nameCheck("xz2").find("<ObjectExists>Yes</ObjectExists>"));

    SessionRef s = held();
    EXPECT_EQ(0, zoningfix::abandonTransaction(s.get()));
}

// A name check that cannot be put (no reference, a reference to no
// session's full zone database, or one that names another object) answers
// its fault before the "No", so that a plain "No" means the name is free;
// the exported call keeps answering 0 for them.
TEST_F(XmlZoningChanges, ANameCheckWithoutAFullZoneDatabaseIsAFault)
{
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    std::string const no = "<ObjectExists>No</ObjectExists>";
    std::string const specs = "<ObjectSpecs ObjName='z1'/>";
    // The session is sound here and the name is simply unused, which gives the plain "No" that the
    // faulty requests below are set against.
    EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", no), nameCheck("nothing"));
    EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", xmlFault("ERR_INVALID_PARAMETER", -3) + no),
              checkedAnswer("ZoningObjectNameExists", specs));
    EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", xmlFault("ERR_INVALID_PARAMETER", -3) + no),
              checkedAnswer("ZoningObjectNameExists", reference("") + specs));
    // The prefix is that of a full zone database but the rest matches no object, hence "not
    // found". The fabric's reference below does exist but is of the wrong kind, hence "invalid
    // parameter".
    std::string const stranger = "0018" + std::string(16, 'f');
    EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", xmlFault("ERR_NOT_FOUND", -21) + no),
              checkedAnswer("ZoningObjectNameExists", reference(stranger) + specs));
    EXPECT_EQ(xmlAnswer("ZoningObjectNameExists", xmlFault("ERR_INVALID_PARAMETER", -3) + no),
              checkedAnswer("ZoningObjectNameExists", reference(fabricText()) + specs));
    OID_t db = zoningOid("0018");
    OID_t found{};
    char name[] = "z1";
    EXPECT_EQ(1, ZoningObjectNameExists(&db, name, &found));
    OID_t fabric = fabricId();
    EXPECT_EQ(0, ZoningObjectNameExists(&fabric, name, &found));
    OID_t none{};
    EXPECT_EQ(0, ZoningObjectNameExists(&none, name, &found));
}

// Definition records as the request states them: references made from
// their fields, a zone's members from its last Set only.
TEST_F(XmlZoningChanges, DefinitionsCarryTheRequestsFields)
{
    ASSERT_NO_FATAL_FAILURE(openLevel(5));
    // Used before the transaction is opened: these references are put together from the request's
    // fields, unlike zones, which are refused without one.
    auto make = [this](std::string const &object) {
        return created(checkedAnswer("CreateFabricObject", reference(fabricText()) + "<ObjectDefinition><Object " +
                                                               object + "/></ObjectDefinition>"));
    };
    // The type's four digits are followed by the sixteen of the name, without separators. The next
    // line gives the same result from hyphens and capital letters.
    EXPECT_EQ("fff710000005" "1e000001", make("ObjType='0xFFF7' wwn='10:00:00:05:1e:00:00:01'"));
    EXPECT_EQ("fff710000005" "1e000001", make("ObjType='0xfff7' wwn='10-00-00-05-1E-00-00-01'"));
    EXPECT_EQ("fff910000005" "1e000002", make("ObjType='0xFFF9' wwn='10:00:00:05:1e:00:00:02'"));
    // Decimal and hexadecimal fields may be mixed: domain 239 becomes ef and port 0xff becomes ff.
    EXPECT_EQ("f000efff000000000000", make("ObjType='0xF000' DomainId='239' PortId='0xff'"));

    {
        SessionRef s = held();
        ASSERT_EQ(0, zoningfix::openTransaction(s.get()));
    }
    std::string const first = createMember(1), second = createMember(2);
    sim.clearJournal(addr(0));
    // Several readings are tested at once. The empty ObjType gives way to ObjectType, ObjectName
    // serves as the zone's name and loses its space, and the empty SetMember ahead of the real one
    // is passed over.
    std::string const zone = created(checkedAnswer(
        "CreateFabricObject",
        reference(fabricText()) + "<ObjectDefinition><Object ObjType='' ObjectType='10' ObjectName='two sets' "
                                  "ZoneType='1'/><Sets><Set><SetMember SessionID='" + session() + "'>" + first +
            "</SetMember></Set><Set><SetMember/><SetMember SessionID='" + session() + "'>" + second +
            "</SetMember></Set></Sets></ObjectDefinition>"));
    ASSERT_EQ("000a", zone.substr(0, 4));
    auto const sent = sim.journalOf(addr(0), 30);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ("twosets", sent.back().get("arg.name"));
    // Domain 1, port 2 is the member made second; the first Set's port 1 must not appear.
    EXPECT_EQ("1,2", sent.back().get("arg.members")) << "the second Set's member alone";
    SessionRef s = held();
    EXPECT_EQ(0, zoningfix::abandonTransaction(s.get()));
}

}  // namespace
