// Port records end to end: a session opened through the exported call on a
// simulated fabric whose switches are of the four levels, then the records
// of their ports through the session's object query and the exported
// GetSingleObject, the objects the records leave behind, and the listing of
// a switch's ports.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/fabricsim_client.h"
#include "support/oid_text.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/objects/DiagPortProfile.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortElements.h"
#include "zelt/objects/SwitchLogs.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

// Opens a session on a simulated fabric of four switches, one per firmware level, and reads port
// records back through it. The enumerators follow the order of the scenario's switch lines, and
// addr() turns them into addresses. The fixture logs in through the first switch, which passes on
// the requests for the others. The tests look at the returned record, at the session objects and
// back links a build leaves behind, and at the requests in the simulator's journal. A port's
// stored PortType attribute decides whether its level accepts a build, so some tests overwrite it
// between builds.
enum { NEWEST, OLDER23, OLDEST22, MIDDLE20 };

// The proxy (level 33000) reports the three others by their firmware:
// v2.3.0 gives 12300, v2.2.0 12200, and API major 2 gives 22600.
const char* kScenario =
    "fabric 10:00:00:05:1e:28:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:28:00:01 api-version=0x03000041\n"
    "firmware v4.1.2\n"
    "port 0 20:00:00:05:1e:28:01:00 seg-version=40 seg1=0x80 seg2=0x1\n"
    "port 1 20:01:00:05:1e:28:01:00 seg-version=41 seg1=0x80 seg2=0x1\n"
    "port 2 20:02:00:05:1e:28:01:00 seg-version=309 seg1=0x80 seg2=0x1\n"
    "port 3 20:03:00:05:1e:28:01:00 seg-version=410 seg1=0x80 seg2=0x1 gbic=9 type-code=12 state-code=7"
    " cfg=0x42000005 name=edge-3 sfp=35,-20,-30,7,3300\n"
    "switch .2 10:00:00:05:1e:28:00:02 api-version=0x00000041\n"
    "firmware v2.3.0\n"
    // An unknown-WWN neighbour and an E_Port neighbour the fabric does not know.
    "port 0 20:00:00:05:1e:28:02:00 state=online status=3"
    " attached=6e6b6e75006e776f/0x81,30:00:00:00:00:00:00:99/0x84\n"
    // An E_Port neighbour the fabric knows, and an N_Port.
    "port 1 20:01:00:05:1e:28:02:00 state=online status=3"
    " attached=20:00:00:05:1e:28:01:00/0x84,21:00:00:e0:8b:28:00:01/0x0201\n"
    "switch .3 10:00:00:05:1e:28:00:03 api-version=0x00000041\n"
    "firmware v2.2.0\n"
    "port 0 20:00:00:05:1e:28:03:00 state=online attached=21:00:00:e0:8b:28:00:03/0x01\n"
    "switch .4 10:00:00:05:1e:28:00:04 api-version=0x02000041\n"
    "firmware v4.0.0\n"
    "port 0 20:00:00:05:1e:28:04:00\n";

using orvtest::oidOf;
using orvtest::text;

// Puts type 1, written as four hex digits, before the 16 digits of a port WWN, which gives the
// 20-digit identifier that the session looks objects up by.
std::string portOf(std::string const& digits) { return "0001" + digits; }

// Each test logs in anew, so objects and attributes changed in one test are not met by the next.
class PortRecordSim : public sesstest::SessionSim {
protected:
    char const* scenario() const override { return kScenario; }
    void SetUp() override {
        // This setting lives outside the fixture object: the 20 ms would carry over to later tests
        // if TearDown did not set 1000 again.
        objmodel::setBusyPauseMs(20);
        SessionSim::SetUp();
        OID_t s{}, f{};
        int rc = OrvAPI_EstablishFabricSessionEx(addr(NEWEST).c_str(), "admin", "password", &s, &f);
        ASSERT_EQ(0, rc);
        // The login gives back just an identifier. Acquiring the session by its number yields the
        // reference that the helpers below go through, so it has to be held until TearDown.
        session = SessionMgr::GetSessionMgr()->AcquireSession(s.sessionId);
        ASSERT_TRUE(session);
    }
    void TearDown() override {
        // Released before the base class tears down its own part, so that the fixture holds no
        // session reference past that point.
        session.reset();
        SessionSim::TearDown();
        objmodel::setBusyPauseMs(1000);
    }
    uint32_t sid() { return static_cast<uint32_t>(session->GetSessionID()); }
    sdd* object(std::string const& t) { return session->FindObject(t.c_str()); }
    // Null stands both for an unknown object and for one without a level object. A failed
    // dynamic_cast is therefore no proof by itself, and the tests first cast the same object to a
    // type it does have.
    SanElement* level(std::string const& t) {
        sdd* o = object(t);
        return o == nullptr ? nullptr : o->getVerObj();
    }
    // The object must already be in the session. A missing attribute fails the test and yields 0.
    unsigned short portType(std::string const& t) {
        unsigned short type = 0;
        EXPECT_TRUE(object(t)->get("PortType", &type)) << t;
        return type;
    }
    // The port record through the session's object query; rc receives the code.
    ObjTypePort* record(std::string const& t, int* rc = nullptr) {
        ObjTypeGeneric* r = nullptr;
        // The session number goes into the identifier, and the record's own identifiers are
        // expected to carry it as well.
        int code = session->GetSingleObjectInSession(oidOf(t, sid()), &r);
        if (rc != nullptr) *rc = code;
        else EXPECT_EQ(0, code) << t;
        // A refused build must leave the output null, so there is nothing to free on that path.
        if (code != 0) {
            EXPECT_EQ(nullptr, r);
        }
        // The caller owns the record and hands it to orvFreeObject.
        return reinterpret_cast<ObjTypePort*>(r);
    }
    static std::vector<std::string> attached(ObjTypePort const* r) {
        std::vector<std::string> out;
        // The list carries no count: an entry with an empty identifier ends it, so even a port
        // without neighbours needs that one entry.
        for (OID_t const* a = r->AttchPort; a->oid[0] != '\0'; ++a) out.push_back(text(*a));
        return out;
    }
    // Counts the requests journalled for one switch since its journal was last cleared, picking
    // them by their arg.code.
    size_t msCalls(int sw, long long code) {
        size_t n = 0;
        for (auto const& e : sim.journalOf(addr(sw), 40))
            if (e.num("arg.code") == code) ++n;
        return n;
    }

    SessionRef session;
};

TEST_F(PortRecordSim, OldestLevelRefusesTheHierarchysTypeAndReadsTheDiscoveryQueries) {
    std::string port = portOf("200000051e280300");
    ASSERT_NE(nullptr, dynamic_cast<Port_2_2*>(level(port)));
    ASSERT_EQ(nullptr, dynamic_cast<Port_2_3*>(level(port)));
    ASSERT_EQ(327, portType(port));
    int rc = 0;
    // Type 327 comes from the hierarchy. This level answers it with -7, whereas level 12300 in the
    // next test accepts it.
    EXPECT_EQ(nullptr, record(port, &rc));
    EXPECT_EQ(-7, rc);

    // An F_Port: its number, state and N_Port neighbour from the discovery queries.
    object(port)->add("PortType", static_cast<unsigned short>(321));
    // Adding an attribute that exists replaces its value, so the port refused a moment ago now
    // builds as type 321.
    ObjTypePort* r = record(port);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(1, r->objType);
    EXPECT_EQ(port, text(r->oid));
    EXPECT_EQ(sid(), r->oid.sessionId);
    EXPECT_EQ(321, r->PortType);
    EXPECT_EQ(ORV_PORT_STATE_ENABLED, r->PortState);  // online
    EXPECT_EQ(1, r->PortStatus);
    EXPECT_EQ(304, r->GBICType);
    EXPECT_EQ(nullptr, r->GBICSerialNum);
    EXPECT_EQ(0, r->VersionMark);
    // At this level the owner is named by type 0x17 and the switch WWN alone. The newest level
    // appends eight digits of module number.
    EXPECT_EQ("0017100000051e280003", text(r->Owner));
    std::string nport = "001a210000e08b280003";
    EXPECT_EQ(std::vector<std::string>({nport}), attached(r));
    EXPECT_EQ(0, orvFreeObject(r));
    // The reported neighbour type 0x01 becomes 324. In the next test 0x0201 gives the same number.
    EXPECT_EQ(324, portType(nport));
    EXPECT_NE(nullptr, dynamic_cast<NPort_2_2*>(level(nport)));
    EXPECT_EQ(nullptr, dynamic_cast<NPort_2_3*>(level(nport)));
    EXPECT_TRUE(object(nport)->setExists("setAttchPort", port));
}

TEST_F(PortRecordSim, NeighboursAreListedAndAFailingEPortMarksThePortSegmented) {
    std::string port = portOf("200000051e280200");
    ASSERT_NE(nullptr, dynamic_cast<Port_2_3*>(level(port)));
    ASSERT_EQ(327, portType(port));  // accepted from level 12300 up

    // Through the exported call.
    OID_t id = oidOf(port, sid());
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, GetSingleObject(&id, &g));
    ObjTypePort* r = reinterpret_cast<ObjTypePort*>(g);
    std::string ePort = portOf("3000000000000099");
    // The scenario reports the unknown neighbour first, but the record lists it last and as
    // FFF9Unknown. The session still keeps an object under the reported WWN, whose back link is
    // checked below.
    EXPECT_EQ(std::vector<std::string>({ePort, "FFF9Unknown"}), attached(r));
    EXPECT_EQ(sid(), r->AttchPort[0].sessionId);
    EXPECT_EQ(ORV_PORT_STATE_ENABLED, r->PortState);
    EXPECT_EQ(8, r->PortStatus);  // status 3, state 2, segmented
    EXPECT_EQ(0, r->VersionMark);
    EXPECT_EQ(304, r->GBICType);
    ASSERT_NE(nullptr, r->GBICSerialNum);
    EXPECT_STREQ("GB0", r->GBICSerialNum);
    EXPECT_STREQ("Orvane", r->GBICMfg);
    EXPECT_EQ("0012200000051e280200", text(r->PortStats));
    EXPECT_EQ("0013200000051e280200", text(r->PortErrors));
    EXPECT_EQ(0, orvFreeObject(g));

    unsigned short segmented = 0;
    // The neighbour that fails its type query leaves this mark on the port, and the mark turns
    // status 3 into 8. The second port has the same status and state but a neighbour that answers,
    // and keeps 3.
    EXPECT_TRUE(object(port)->get("Segmented", &segmented));
    EXPECT_EQ(1, segmented);
    EXPECT_EQ(323, portType(ePort));
    // A neighbour outside the fabric gets Port_2_2, not the level of the port that reported it.
    EXPECT_NE(nullptr, dynamic_cast<Port_2_2*>(level(ePort)));
    EXPECT_EQ(nullptr, dynamic_cast<Port_2_3*>(level(ePort)));
    EXPECT_TRUE(object(ePort)->setExists("setAttchPort", port));
    EXPECT_TRUE(object("00016e6b6e75006e776f")->setExists("setAttchPort", port));
    EXPECT_NE(nullptr, dynamic_cast<PortStats_2_3*>(level("0012200000051e280200")));

    // An E_Port neighbour that answers its type query leaves the status alone.
    std::string other = portOf("200100051e280200");
    r = record(other);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(3, r->PortStatus);
    std::string nport = "001a210000e08b280001";
    // The first neighbour is port 0 of the newest switch, which is why the fabric knows it.
    EXPECT_EQ(std::vector<std::string>({portOf("200000051e280100"), nport}), attached(r));
    EXPECT_EQ(0, orvFreeObject(r));
    EXPECT_EQ(324, portType(nport));
    EXPECT_NE(nullptr, dynamic_cast<NPort_2_3*>(level(nport)));
    EXPECT_EQ(nullptr, dynamic_cast<NPort_2_0*>(level(nport)));

    // A port of type 320 is not asked for its neighbours.
    object(other)->add("PortType", static_cast<unsigned short>(320));
    // The builds above have already sent requests, so the journal must be emptied for the counts
    // below to describe one build.
    sim.clearJournal(addr(NEWEST));  // every call goes through the proxy
    r = record(other);
    ASSERT_NE(nullptr, r);
    EXPECT_TRUE(attached(r).empty());
    EXPECT_EQ(0, orvFreeObject(r));
    EXPECT_EQ(0u, msCalls(NEWEST, 0x124));
    // This request shows that the build did reach the switch, so the empty neighbour list does not
    // come from a build that asked nothing.
    EXPECT_EQ(1u, msCalls(NEWEST, 0x605));

    // A type the level does not take, an unknown port.
    object(other)->add("PortType", static_cast<unsigned short>(324));
    int rc = 0;
    // The same port built twice before. Changing the stored attribute is enough to have it
    // refused.
    EXPECT_EQ(nullptr, record(other, &rc));
    EXPECT_EQ(-7, rc);
}

TEST_F(PortRecordSim, Level22600FillsTheTrunkFields) {
    std::string port = portOf("200000051e280400");
    ASSERT_NE(nullptr, dynamic_cast<Port_2_0*>(level(port)));
    ASSERT_EQ(nullptr, dynamic_cast<Port_3_0*>(level(port)));
    ObjTypePort* r = record(port);
    ASSERT_NE(nullptr, r);
    // The mark is 0 at the two lower levels, 3 here and 7 at the newest.
    EXPECT_EQ(3, r->VersionMark);
    EXPECT_EQ(-1, r->TrunkMasterPortNum);
    EXPECT_EQ(1, r->TrunkDisable);
    EXPECT_EQ(0, r->PortEnable);
    // The diagnostic profile comes with the newest level, so here its identifier stays empty.
    EXPECT_STREQ("", r->DiagProfile.oid);
    EXPECT_EQ(0, orvFreeObject(r));
}

TEST_F(PortRecordSim, FirmwareNumberSelectsTheLinkInfoLayout) {
    struct Case {
        char const* wwn;
        char const* info;
    } cases[] = {{"200000051e280100", "segmented upstream "},  // 40: layout A
                 {"200100051e280100", "downstream "},          // 41: layout B
                 {"200200051e280100", ""},                     // 309: none
                 {"200300051e280100", "downstream "}};         // 410: layout B
    // All four ports report the same reason words, 0x80 and 0x1, so the differing texts come from
    // seg-version alone.
    for (Case const& c : cases) {
        ObjTypePort* r = record(portOf(c.wwn));
        ASSERT_NE(nullptr, r) << c.wwn;
        EXPECT_STREQ(c.info, r->PortLinkInfo.text) << c.wwn;
        // The length counts the trailing blank but not the terminating NUL: "downstream " gives
        // 11.
        EXPECT_EQ(std::string(c.info).size(), r->PortLinkInfo.length);
        EXPECT_EQ(0, orvFreeObject(r));
    }
}

TEST_F(PortRecordSim, NewestRecordMakesItsChildren) {
    std::string wwn = "200300051e280100";
    std::string port = portOf(wwn);
    ASSERT_NE(nullptr, dynamic_cast<Port_3_0*>(level(port)));
    ObjTypePort* r = record(port);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(7, r->VersionMark);
    EXPECT_EQ(0, r->GBICType);   // code 9 is outside the table
    EXPECT_EQ(0, r->PortType);   // so is 12
    EXPECT_EQ(0, r->PortState);  // and state 7
    EXPECT_EQ(3, r->PortNumber);
    EXPECT_STREQ("edge-3", r->PortName.text);
    EXPECT_EQ(6u, r->PortName.length);
    // cfg=0x42000005 has bits 30 and 25 set. The enable field follows bit 25 directly, while the
    // trunk field is inverted, so a set bit 30 reads 0.
    EXPECT_EQ(1, r->PortEnable);     // bit 25
    EXPECT_EQ(0, r->TrunkDisable);   // bit 30
    // The low part of cfg is 5, and the field holds one more.
    EXPECT_EQ(6, r->PortCfgSpeed);
    EXPECT_EQ(35, r->PortSFPTemp);
    EXPECT_EQ(-20, r->PortSFPRxp);
    EXPECT_EQ(3300, r->PortSFPVoltage);
    EXPECT_EQ("0017100000051e28000100001234", text(r->Owner));
    // The profile's identifier embeds the whole port identifier, prefix included, and so has 24
    // digits. The log and the availability object take the bare WWN and have 20.
    EXPECT_EQ("0061" + port, text(r->DiagProfile));
    EXPECT_EQ("0072" + wwn, text(r->PortLog));
    EXPECT_EQ("0036" + wwn, text(r->PortAvailability));
    EXPECT_EQ(sid(), r->PortAvailability.sessionId);
    EXPECT_STREQ("", r->SwappedPort.oid);
    EXPECT_EQ(0, orvFreeObject(r));
    EXPECT_NE(nullptr, dynamic_cast<DiagPortProfile*>(level("0061" + port)));
    EXPECT_NE(nullptr, dynamic_cast<PortLog*>(level("0072" + wwn)));
    EXPECT_NE(nullptr, dynamic_cast<PortAvailability*>(level("0036" + wwn)));

    // A second build finds the same children and keeps their level objects.
    SanElement* log = level("0072" + wwn);
    r = record(port);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(log, level("0072" + wwn));
    EXPECT_EQ(0, orvFreeObject(r));

    // A port whose level object has the sub-level 30000 makes none.
    std::string plain = portOf("200200051e280100");
    // This must come before the port's first build in the session: children made by an earlier
    // build would still be found by the last check.
    level(plain)->SetSubLevel(30000);
    r = record(plain);
    ASSERT_NE(nullptr, r);
    EXPECT_STREQ("", r->DiagProfile.oid);
    EXPECT_STREQ("", r->PortLog.oid);
    EXPECT_STREQ("", r->PortAvailability.oid);
    EXPECT_EQ(0, orvFreeObject(r));
    EXPECT_EQ(nullptr, object("0072200200051e280100"));
}

TEST_F(PortRecordSim, FindListsTheProxysPortsBeforeAndAfterItsRecord) {
    OID_t sw = oidOf("0002100000051e280001", sid());
    std::list<OID_t*> out;
    ASSERT_EQ(0, Port::find(sw, 2, out));  // only the hierarchy's module set exists yet
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ(portOf("200200051e280100"), text(*out.front()));
    // Port::find refuses a list that still holds entries, so the list is emptied between calls.
    OIDListCleanUp(out);
    EXPECT_EQ(0, object("0002100000051e280001")->setSize("setPortModule"));

    ObjTypeGeneric* g = nullptr;
    // The record itself is not looked at. It is built for what it leaves on the switch object, and
    // freed at once.
    ASSERT_EQ(0, session->GetSingleObjectInSession(sw, &g));
    EXPECT_EQ(0, orvFreeObject(g));
    ASSERT_EQ(0, Port::find(sw, -1, out));
    // The fabric has eight ports in all. Four of them belong to this switch, and each is listed
    // once.
    EXPECT_EQ(4u, out.size());
    OIDListCleanUp(out);
    EXPECT_EQ(-21, Port::find(sw, 9, out));
}

}  // namespace
