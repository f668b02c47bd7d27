// CreateFabricObject, DeleteObjects, DeleteSingleObject, AddSetMember,
// RemoveSetMember and ZoningObjectNameExists end to end against the
// simulated fabric: the calls' own refusals, platforms, matrices and
// physical switch groups, the set members of switches, platforms, matrices
// and zone members, and the calls before the library starts.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "foundation/ObjID.h"
#include "support/oid_text.h"
#include "support/temp_files.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "zelt/access/ObjectCreation.h"
#include "zelt/objects/LogSanElement.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"

namespace {

// Calls the public object functions on a simulated fabric of two switches and compares three
// things: the return code, the identifiers handed back, and the state of the session's objects or
// the requests journaled by the first switch. The fixture opens a session on that switch before
// each test. Its helpers build records and terminated identifier lists, and put switch groups
// straight into the session so that deletions have something to work on. Matrix tests must fetch
// the fabric's record first, since new matrices are made through an existing one. The tests that
// shut the library down give up their session before they do so.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:e0:00
user admin password 4
switch .1 10:00:00:05:1e:00:e0:01 api-version=0x03000041
firmware v4.1.0
domain 1
port 0 20:00:00:05:1e:00:e0:10 type=F
device 0 21:00:00:e0:8b:00:e0:01 20:00:00:e0:8b:00:e0:01 type=2 fcid=0x010000
platform host-a type=1
set group "g1:1:10:00:00:05:1e:00:e0:01"
switch .2 10:00:00:05:1e:00:e0:02 api-version=0x03000041
firmware v4.1.0
domain 2
set group "g2:1:10:00:00:05:1e:00:e0:02"
)";

enum { ONE, TWO };
// An identifier text is four hex digits of type followed by the eight bytes of the name: 0009 for
// the fabric, 0002 for a switch, 0001 for a port. The names are those of the scenario.
const std::string kFabric = "0009100000051e00e000";
const std::string kSwitch1 = "0002100000051e00e001";
const std::string kSwitch2 = "0002100000051e00e002";
const std::string kPort = "0001200000051e00e010";
// The same names as in kSwitch1 and kSwitch2, as the bytes from which the session makes a group's
// key.
const unsigned char kWWN1[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0xe0, 0x01};
const unsigned char kWWN2[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0xe0, 0x02};

using orvtest::oidOf;
using orvtest::text;

// Zeroing the record and copying at most size - 1 characters keeps the text terminated. The length
// is that of the source, so the two agree only for texts shorter than the field.
String_t stringOf(std::string const& t) {
    String_t s;
    std::memset(&s, 0, sizeof s);
    std::strncpy(s.text, t.c_str(), sizeof s.text - 1);
    s.length = static_cast<uint32_t>(t.size());
    return s;
}

class ObjectCalls : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }
    void SetUp() override {
        ObjectModelSimBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOk(ONE));
    }

    // With session 0 the library has to find the session from the fabric identifier. The call may
    // write to that identifier, so its session id is kept afterwards: the session's own after a
    // success, the one passed in after a failure.
    int create(ObjTypeGeneric* record, OID_t* made, uint32_t fabricSession = 0) {
        OID_t fabric = oidOf(kFabric, fabricSession);
        int rc = CreateFabricObject(&fabric, record, made);
        lastFabricSession = fabric.sessionId;
        return rc;
    }
    int createPlatform(std::string const& name, OID_t* made) {
        ObjTypePlatform record;
        std::memset(&record, 0, sizeof record);
        // 15 is 0x000f, the four digits with which the new platform's identifier starts. The call
        // sees only the common head of the record and tells its kind by this number.
        record.objType = 15;
        record.PlatformName = stringOf(name);
        return create(reinterpret_cast<ObjTypeGeneric*>(&record), made);
    }
    int createMatrix(OID_t* made) {
        ObjTypeKVRMatrix record;
        std::memset(&record, 0, sizeof record);
        // 129 is 0x0081, the type digits of a matrix identifier.
        record.objType = 129;
        return create(reinterpret_cast<ObjTypeGeneric*>(&record), made);
    }
    int remove(std::vector<std::string> const& ids) {
        std::vector<OID_t> list;
        for (auto const& id : ids) list.push_back(oidOf(id, sid()));
        // DeleteObjects gets no count; an empty identifier ends the list.
        list.push_back(oidOf(""));
        return DeleteObjects(list.data());
    }
    // The fabric's record is built: its performance-monitor capabilities
    // object and first matrix come with it.
    void buildFabric() {
        OID_t fabric = oidOf(kFabric, sid());
        ObjTypeGeneric* record = nullptr;
        ASSERT_EQ(0, GetSingleObject(&fabric, &record));
        // Only the side effect of the fetch is wanted. The record is the caller's to free, while
        // the objects made along with it stay in the session.
        orvFreeObject(record);
    }
    std::string capsOf(char const* set) { return objmodel::firstSetMember(object(kFabric), set); }
    // A physical switch group of the switch, listed by it as its parent's
    // groups list it.
    std::string group(unsigned char const wwn[8], std::string const& sw, char const* name) {
        // The group exists only in the session; whether the switch knows it depends on the name.
        // 35 is 0x0023, the type digits of its identifier. A null name leaves the attribute out
        // altogether.
        sdd* g = session->CreateObject(35, wwn);
        if (name != nullptr) g->add("PhysGroupName", std::string(name));
        g->addSet("setParent", sw);
        // The level object is what gives the group a connection handle.
        g->setVerObj(new LogSanElement(session.get()));
        std::string id = objmodel::textAttr(g, "OID");
        object(sw)->addSet("setPhysSwitchGroup", id);
        return id;
    }

    uint32_t lastFabricSession = 0;
};

}  // namespace

TEST_F(ObjectCalls, CreationRefusals) {
    orvtest::TempFile trace("object-calls-trace");
    OrvAPI_TraceID id;
    std::memset(&id, 0, sizeof id);
    id.pcTraceID = const_cast<char*>("Vstl_Ext_API");
    ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(trace.path().c_str())));
    ObjTypeGeneric head{};
    head.objType = 10;
    OID_t fabric = oidOf(kFabric), made{};
    // Null arguments are refused before the call is traced, so its name must not turn up in the
    // trace.
    EXPECT_EQ(-3, CreateFabricObject(nullptr, &head, &made));
    EXPECT_EQ(-3, CreateFabricObject(&fabric, nullptr, &made));
    EXPECT_EQ(-3, CreateFabricObject(&fabric, &head, nullptr));
    OrvAPI_StopTracing(&id);
    {
        std::ifstream in(trace.path());
        std::stringstream all;
        all << in.rdbuf();
        EXPECT_EQ(std::string::npos, all.str().find("CreateFabricObject")) << all.str();
    }

    ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(trace.path().c_str())));
    // The same unknown fabric identifier gives -12 when an open session is named and -21 when the
    // session has to be found from it. The rows with kFabric and session 0 get past the identifier
    // and are refused for their type.
    struct Case {
        std::string fabric;
        uint32_t session;
        unsigned short type;
        int expected;
    } const cases[] = {
        {kSwitch1, 0, 15, -5},                  // no connection handle: not the fabric object
        {kPort, sid(), 15, -5},
        {kFabric, 0, 35, -3},                   // a switch group is not made here
        {kFabric, 0, 65528, -3},                // nor a WWN reference of that type
        {kFabric, 0, 9, -3},
        {"0009ffffffffffffffff", sid(), 15, -12},  // the session holds no such object
        {kFabric, 999999, 15, -21},             // no such session
        {"0009ffffffffffffffff", 0, 15, -21},   // no session holds it
    };
    for (auto const& c : cases) {
        ObjTypePlatform record;
        std::memset(&record, 0, sizeof record);
        record.objType = c.type;
        // A usable name, so that no row can fail with the -1501 of an empty one.
        record.PlatformName = stringOf("host-z");
        OID_t f = oidOf(c.fabric, c.session);
        // 77 is a marker that shows whether a failed call wrote to the result.
        OID_t out = oidOf("", 77);
        EXPECT_EQ(c.expected, CreateFabricObject(&f, reinterpret_cast<ObjTypeGeneric*>(&record), &out)) << c.fabric;
        EXPECT_EQ(c.session, f.sessionId) << "failures keep the caller's session ids";
        EXPECT_EQ(77u, out.sessionId);
    }
    OrvAPI_StopTracing(&id);
    std::ifstream in(trace.path());
    std::stringstream all;
    all << in.rdbuf();
    // This comes from the row with type 35: a call refused for its type has already been traced,
    // unlike one with a null argument.
    EXPECT_NE(std::string::npos, all.str().find("ObjectType=SwitchGroup")) << all.str();
}

TEST_F(ObjectCalls, PlatformsAreRegisteredAndDeregistered) {
    OID_t made = oidOf("", 77);
    // An empty name is refused with both identifiers left alone: the fabric's session id is still
    // 0 and the result still holds 77.
    EXPECT_EQ(-1501, createPlatform("", &made));
    EXPECT_EQ(0u, lastFabricSession);
    EXPECT_EQ(77u, made.sessionId);

    ASSERT_EQ(0, createPlatform("host-b", &made));
    EXPECT_EQ(sid(), lastFabricSession) << "the fabric identifier gets the session's id";
    EXPECT_EQ(sid(), made.sessionId);
    EXPECT_EQ("000f", text(made).substr(0, 4));
    ASSERT_NE(nullptr, object(text(made)));

    // Set members of a platform: one entry at a time.
    std::vector<OID_t> two = {oidOf("0004200000e08b00e001", sid()), oidOf("0004200000e08b00e002", sid()), oidOf("")};
    // Two nodes before the terminator are one too many, although each could be passed by itself.
    EXPECT_EQ(-215, AddSetMember(&made, VSTLATTR_PLATFORM_NODE_SET, two.data()));
    std::vector<String_t> address = {stringOf("10.1.1.1"), stringOf("")};
    sim.clearJournal(addr(ONE));
    EXPECT_EQ(0, AddSetMember(&made, 0x80110e03UL, address.data()));
    EXPECT_EQ(0, RemoveSetMember(&made, 0x80110e03UL, address.data()));
    // Adding is sent as code 659 and removing as 914. Comparing the whole list also catches a
    // wrong order or an extra request.
    std::vector<long long> codes;
    for (auto const& e : sim.journalOf(addr(ONE), 127)) codes.push_back(e.num("arg.code"));
    EXPECT_EQ((std::vector<long long>{659, 914}), codes);
    // The tag belongs to switches, so a platform refuses it whatever the list holds.
    EXPECT_EQ(-34, AddSetMember(&made, VSTLATTR_SWITCH_SYSLOGDIPSET, address.data()));

    EXPECT_EQ(0, DeleteSingleObject(&made));
    EXPECT_NE(nullptr, object(text(made))) << "a deregistered platform's object stays";
}

TEST_F(ObjectCalls, MatricesAreMadeThroughAMatrixOfTheFabric) {
    OID_t made = oidOf("", 77);
    EXPECT_EQ(-3, createMatrix(&made)) << "no matrix yet";
    EXPECT_EQ(0u, lastFabricSession);
    ASSERT_NO_FATAL_FAILURE(buildFabric());
    std::string const caps = capsOf("setKVRCapabilities");
    ASSERT_FALSE(caps.empty());
    // The count starts at the one matrix that came with the fabric's record; the two made below
    // bring it to 3.
    ASSERT_EQ(1, object(caps)->setSize("setKVRMatrix"));

    OID_t a{}, b{};
    ASSERT_EQ(0, createMatrix(&a));
    EXPECT_EQ(sid(), a.sessionId);
    EXPECT_EQ(sid(), lastFabricSession);
    ASSERT_EQ(0, createMatrix(&b));
    EXPECT_EQ(3, object(caps)->setSize("setKVRMatrix"));

    // Matrix set members: N-port initiators only.
    std::vector<OID_t> notNPort = {oidOf(kSwitch1, sid()), oidOf("")};
    // A switch identifier is refused for its type, and the set stays empty: the next call brings
    // its size to 1, not 2.
    EXPECT_EQ(-2303, AddSetMember(&a, 0x800b0ee3UL, notNPort.data()));
    std::vector<OID_t> nport = {oidOf("001a210000e08b00e001", sid()), oidOf("")};
    EXPECT_EQ(0, AddSetMember(&a, 0x800b0ee3UL, nport.data()));
    EXPECT_EQ(1, object(text(a))->setSize("setInitiatorSet"));
    EXPECT_EQ(0, RemoveSetMember(&a, 0x800b0ee3UL, nport.data()));
    EXPECT_EQ(0, object(text(a))->setSize("setInitiatorSet"));

    // A, an identifier naming nothing, B: A goes, -17, B stays.
    EXPECT_EQ(-17, remove({text(a), "0081ffffffffffffffff", text(b)}));
    EXPECT_EQ(nullptr, object(text(a)));
    EXPECT_FALSE(object(caps)->setExists("setKVRMatrix", text(a)));
    ASSERT_NE(nullptr, object(text(b)));

    // The zoning capabilities object is passed over: B goes all the same.
    std::string const zoning = capsOf("setZoningCapabilities");
    ASSERT_FALSE(zoning.empty());
    // A level object is supplied if there is none, so that a missing connection handle cannot be
    // what decides the result.
    if (object(zoning)->getVerObj() == nullptr) object(zoning)->setVerObj(new LogSanElement(session.get()));
    // Unlike -17, the code -20 does not end the list: it is kept as the result while the next
    // entry is still deleted.
    EXPECT_EQ(-20, remove({zoning, text(b)}));
    EXPECT_EQ(nullptr, object(text(b)));
    EXPECT_FALSE(object(caps)->setExists("setKVRMatrix", text(b)));
    EXPECT_NE(nullptr, object(zoning));

    // An identifier filling its whole field without a NUL names the object
    // of its first 47 characters.
    std::string const long47 = "0081" + std::string(43, 'a');
    sdd* longOne = session->CreateObject(ObjID(sid(), long47));
    ASSERT_NE(nullptr, longOne);
    // An object created from an identifier text gets no type by itself, so the matrix type is
    // added here.
    longOne->add("ObjType", static_cast<unsigned short>(129));
    longOne->addSet("setParent", caps);
    longOne->setVerObj(new LogSanElement(session.get()));
    object(caps)->addSet("setKVRMatrix", long47);
    OID_t full;
    // 4 + 43 + 1 = 48 characters fill the field and no NUL is copied. The lookup has to drop the
    // final b to find the object.
    std::memcpy(full.oid, (long47 + "b").c_str(), sizeof full.oid);
    full.sessionId = sid();
    EXPECT_EQ(0, DeleteSingleObject(&full));
    EXPECT_EQ(nullptr, object(long47));
    EXPECT_FALSE(object(caps)->setExists("setKVRMatrix", long47));
}

TEST_F(ObjectCalls, DeletionRefusalsAndSwitchGroups) {
    // A null list counts as an empty one, but a null single identifier is an error. An identifier
    // with empty text ends the list at once and deletes nothing in either call.
    EXPECT_EQ(0, DeleteObjects(nullptr));
    EXPECT_EQ(-17, DeleteSingleObject(nullptr));
    OID_t empty{};
    EXPECT_EQ(0, DeleteObjects(&empty));
    EXPECT_EQ(0, DeleteSingleObject(&empty));
    // Switches and ports exist but cannot be deleted; they give the same -17 as a group identifier
    // that names nothing.
    EXPECT_EQ(-17, remove({kSwitch1}));
    EXPECT_EQ(-17, remove({kPort}));
    EXPECT_EQ(-17, remove({"0023ffffffffffffffff"}));
    std::vector<OID_t> other = {oidOf(kSwitch1, 999999), oidOf("")};
    EXPECT_EQ(-21, DeleteObjects(other.data()));

    // A group without its name is refused before anything is sent.
    std::string const nameless = group(kWWN1, kSwitch1, nullptr);
    sim.clearJournal(addr(ONE));
    EXPECT_EQ(-48, remove({nameless}));
    // 0x803 is the request that deletes a group on the switch.
    EXPECT_TRUE(msCalls(ONE, 0x803).empty());
    EXPECT_TRUE(object(kSwitch1)->setExists("setPhysSwitchGroup", nameless));
    // A refused group stays in the session and in the switch's set. It is taken out of both by
    // hand so that only g1 and g2 count in the set sizes checked later.
    session->DeleteObject(const_cast<std::string&>(nameless));
    object(kSwitch1)->deleteSet("setPhysSwitchGroup", nameless);

    // A group the switch does not know: -47, nothing changed.
    std::string const unknown = group(kWWN1, kSwitch1, "nosuch");
    EXPECT_EQ(-47, remove({unknown}));
    // Here the request was sent and the switch refused it, so the session must keep its object.
    EXPECT_EQ(1u, msCalls(ONE, 0x803).size());
    EXPECT_NE(nullptr, object(unknown));
    session->DeleteObject(const_cast<std::string&>(unknown));
    object(kSwitch1)->deleteSet("setPhysSwitchGroup", unknown);

    // Two groups, each listed by both switches, leave no switch naming them.
    std::string const g1 = group(kWWN1, kSwitch1, "g1");
    std::string const g2 = group(kWWN2, kSwitch2, "g2");
    // Each group gets the other switch as a second parent, with the links set in both directions.
    // Deleting it has to clear every parent's set, not just that of the switch in its key.
    object(g1)->addSet("setParent", kSwitch2);
    object(kSwitch2)->addSet("setPhysSwitchGroup", g1);
    object(g2)->addSet("setParent", kSwitch1);
    object(kSwitch1)->addSet("setPhysSwitchGroup", g2);
    sim.clearJournal(addr(ONE));
    ASSERT_EQ(0, remove({g1, g2}));
    // Both requests arrive at the first switch, though g2 belongs to the second; the wwn argument
    // tells which switch is meant.
    auto sent = msCalls(ONE, 0x803);
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ("g1", sent[0].get("arg.sgdel.name"));
    EXPECT_EQ("10:00:00:05:1e:00:e0:02", sent[1].get("arg.sgdel.wwn"));
    for (auto const& sw : {kSwitch1, kSwitch2}) EXPECT_EQ(0, object(sw)->setSize("setPhysSwitchGroup")) << sw;
    EXPECT_EQ(nullptr, object(g1));
    EXPECT_EQ(nullptr, object(g2));
    EXPECT_EQ(-47, remove({group(kWWN1, kSwitch1, "g1")})) << "the switch has deleted it";
}

TEST_F(ObjectCalls, SetMemberRefusalsAndOtherTypes) {
    std::vector<OID_t> none = {oidOf("")};
    OID_t sw = oidOf(kSwitch1, sid());
    EXPECT_EQ(-3, AddSetMember(nullptr, VSTLATTR_ZONE_MEMBER_SET, none.data()));
    EXPECT_EQ(-3, RemoveSetMember(&sw, VSTLATTR_ZONE_MEMBER_SET, nullptr));
    // The session is looked up before the object: an unknown session gives -21 even for a switch
    // that exists, and a missing object in a good session gives -17.
    OID_t lost = oidOf(kSwitch1, 999999);
    EXPECT_EQ(-21, AddSetMember(&lost, VSTLATTR_SWITCH_SYSLOGDIPSET, none.data()));
    OID_t nothing = oidOf("0002ffffffffffffffff", sid());
    EXPECT_EQ(-17, AddSetMember(&nothing, VSTLATTR_SWITCH_SYSLOGDIPSET, none.data()));

    // Syslog daemons of a switch.
    char noneText[] = "none";
    sim.clearJournal(addr(ONE));
    ASSERT_EQ(0, AddSetMember(&sw, VSTLATTR_SWITCH_SYSLOGDIPSET, noneText));
    auto calls = msCalls(ONE, 0x50b);
    ASSERT_EQ(1u, calls.size());
    EXPECT_NE(std::string::npos, calls[0].line.find("ADD")) << calls[0].line;
    // A switch takes no policy members (its own handler refuses the tag).
    EXPECT_EQ(-3, AddSetMember(&sw, VSTLATTR_DEFINED_POLICY_MEMBER_SET, none.data()));

    // The zoning tags on an object of another kind change nothing; other
    // tags are refused there.
    unsigned char key[8] = {9, 0, 0, 0, 0, 0, 0, 0};
    // The key only has to differ from the one of the bare object below, which has the same type.
    sdd* member = session->CreateObject(22, key);
    ASSERT_NE(nullptr, member);
    // With a level object the calls get as far as judging the tag; without one they would stop at
    // -4.
    member->setVerObj(new LogSanElement(session.get()));
    OID_t memberId = oidOf(objmodel::textAttr(member, "OID"), sid());
    EXPECT_EQ(0, AddSetMember(&memberId, VSTLATTR_ZONE_MEMBER_SET, none.data()));
    EXPECT_EQ(0, RemoveSetMember(&memberId, 0x800b0b02UL, none.data()));
    EXPECT_EQ(-34, AddSetMember(&memberId, 0x800b0e99UL, none.data()));
    EXPECT_EQ(-34, AddSetMember(&memberId, VSTLATTR_SWITCH_SYSLOGDIPSET, none.data()));
    // An object without a type.
    sdd* untyped = session->CreateObject(ObjID(sid(), std::string("00fe0000000000000001")));
    ASSERT_NE(nullptr, untyped);
    OID_t untypedId = oidOf("00fe0000000000000001", sid());
    // This object has no level object either, so -20 instead of -4 shows that the type is looked
    // at before the connection handle.
    EXPECT_EQ(-20, AddSetMember(&untypedId, VSTLATTR_ZONE_MEMBER_SET, none.data()));
    // An object without a level object has no connection handle.
    unsigned char bareKey[8] = {8, 0, 0, 0, 0, 0, 0, 0};
    sdd* bare = session->CreateObject(22, bareKey);
    ASSERT_NE(nullptr, bare);
    OID_t bareId = oidOf(objmodel::textAttr(bare, "OID"), sid());
    EXPECT_EQ(-4, AddSetMember(&bareId, VSTLATTR_ZONE_MEMBER_SET, none.data()));

    // The name check answers every failure as "no".
    OID_t found{};
    OID_t db = oidOf("0018100000051e00e000", sid());
    // A null argument and an unknown session both give 0, so a caller cannot tell a failed check
    // from a name that is free.
    EXPECT_EQ(0, ZoningObjectNameExists(&db, nullptr, &found));
    EXPECT_EQ(0, ZoningObjectNameExists(nullptr, const_cast<char*>("z1"), &found));
    EXPECT_EQ(0, ZoningObjectNameExists(&db, const_cast<char*>("z1"), nullptr));
    OID_t lostDb = oidOf("0018100000051e00e000", 999999);
    EXPECT_EQ(0, ZoningObjectNameExists(&lostDb, const_cast<char*>("z1"), &found));
}

TEST_F(ObjectCalls, BeforeTheLibraryStarts) {
    // The session is given up first, then the library is shut down, which leaves it as if it had
    // not been started.
    session.reset();
    OrvAPI_ShutdownOrvaneAPI();
    OID_t fabric = oidOf(kFabric, 5), made{};
    ObjTypeGeneric head{};
    head.objType = 15;
    // Creation reports the stopped library as an unknown session, -21, where the other calls
    // answer -98.
    EXPECT_EQ(-21, CreateFabricObject(&fabric, &head, &made));
    EXPECT_EQ(5u, fabric.sessionId);
    OID_t some = oidOf(kSwitch1, 5);
    EXPECT_EQ(-98, DeleteSingleObject(&some));
    EXPECT_EQ(-98, DeleteObjects(&some));
    // Here the null check comes before the library's state. In the set member calls and the name
    // check below it is the other way round, so null arguments give -98.
    EXPECT_EQ(-17, DeleteSingleObject(nullptr));
    std::vector<OID_t> none = {oidOf("")};
    EXPECT_EQ(-98, AddSetMember(&some, VSTLATTR_ZONE_MEMBER_SET, none.data()));
    EXPECT_EQ(-98, RemoveSetMember(nullptr, VSTLATTR_ZONE_MEMBER_SET, nullptr));
    EXPECT_EQ(-98, ZoningObjectNameExists(nullptr, nullptr, nullptr));
}

// A shutdown waits for a creation or deletion in flight: the call's session
// is not destroyed under it, and the call ends as it would have.
TEST_F(ObjectCalls, AShutdownWaitsForCallsInFlight) {
    // Declared outside the loop because the second round makes the group before the thread starts
    // and deletes it inside the thread.
    std::string g1;
    for (int kind = 0; kind < 2; ++kind) {
        if (kind == 1) {
            // The first round ended with a shutdown, so the second needs a new library start, a
            // new session and a group made in that session.
            ASSERT_EQ(0, OrvAPI_InitializeOrvaneAPI(nullptr));
            ASSERT_NO_FATAL_FAILURE(openOk(ONE));
            g1 = group(kWWN1, kSwitch1, "g1");
            ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(ONE) + " 0x803 800"));
        } else {
            ASSERT_EQ("ok 1", sim.command("ms-delay " + addr(ONE) + " 0x280 800"));  // the registration
        }
        // Starts at 1 so that a 0 at the end can only come from the finished call. It is atomic
        // because the other thread writes it.
        std::atomic<int> rc{1};
        int32_t const before = InitializationMgr::callsInFlight();
        auto const started = std::chrono::steady_clock::now();
        std::thread call([&] {
            if (kind == 0) {
                OID_t made{};
                rc = createPlatform("host-w", &made);
            } else {
                rc = remove({g1});
            }
        });
        // Waits up to 500 times 2 ms for the call to enter the library. By then remove() has read
        // the session id from the fixture, so the session pointer can be reset without disturbing
        // the thread.
        for (int i = 0; i < 500 && InitializationMgr::callsInFlight() <= before; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        // Gives the call time to reach the delayed request, so that the shutdown meets it in the
        // middle of its work.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        session.reset();
        OrvAPI_ShutdownOrvaneAPI();
        // Measured before the join, so that waiting for the thread does not count. The request
        // takes 800 ms and 700 leaves some slack; a shutdown that did not wait would be back soon
        // after the 100 ms pause.
        auto const waited = std::chrono::steady_clock::now() - started;
        call.join();
        EXPECT_EQ(0, rc.load()) << kind;
        EXPECT_GE(waited, std::chrono::milliseconds(700)) << "the shutdown waited for the call, " << kind;
    }
    sim.command("ms-clear " + addr(ONE));
}

TEST(OIDtoWWN, TypeAndBytesOfTheTextsStart) {
    // The first four hex digits give the type, so f000 is 61440, and the pairs after them give the
    // bytes, so 0004ab is type 4 with 0xab in front. A text that does not begin with four hex
    // digits gives type 0 and a zero name.
    struct Case {
        char const* text;
        int type;
        unsigned char wwn[8];
    } const cases[] = {
        {"00022000000000000a0b", 2, {0x20, 0, 0, 0, 0, 0, 0x0a, 0x0b}},
        {"f000010500000000000000", 61440, {1, 5, 0, 0, 0, 0, 0, 0}},
        {"xyz12000000000000a0b", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"001a2100", 26, {0x21, 0, 0, 0, 0, 0, 0, 0}},   // a short text: the bytes it lacks are 0
        {"0004ab", 4, {0xab, 0, 0, 0, 0, 0, 0, 0}},
        {"00", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
        {"", 0, {0, 0, 0, 0, 0, 0, 0, 0}},
    };
    for (auto const& c : cases) {
        unsigned char wwn[8];
        // The fill value shows that the function itself writes the zeros for bytes the text lacks.
        std::memset(wwn, 0x5a, sizeof wwn);
        EXPECT_EQ(c.type, OIDtoWWN(oidOf(c.text), wwn)) << c.text;
        EXPECT_EQ(0, std::memcmp(c.wwn, wwn, 8)) << c.text;
    }
    // A text filling the whole field, with no NUL: nothing past it is read.
    OID_t full;
    std::memset(full.oid, 'f', sizeof full.oid);
    // The four bytes are the character 1, a valid hex digit, so a read running on into them would
    // not be stopped by an unsuitable character.
    full.sessionId = 0x31313131;
    unsigned char wwn[8];
    EXPECT_EQ(0xffff, OIDtoWWN(full, wwn));
    for (unsigned char b : wwn) EXPECT_EQ(0xff, b);
    // The name may be left out when only the type is wanted.
    EXPECT_EQ(2, OIDtoWWN(oidOf("0002100000051e00e001"), nullptr));
}
