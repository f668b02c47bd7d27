// What the exported calls answer for identifiers of a session that has been
// closed: the codes the table of closed sessions in docs/threads.md gives, call by
// call, with nothing handed out and nothing sent to the switch.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "tests/zelt/objects/object_model_sim.h"

namespace {

// Opens a session on a simulated two-switch fabric, closes it, and then makes the exported calls
// with identifiers that still carry the closed session's id. The test builds a table whose rows
// each hold a call's name, the code it must answer and the code it gave, so the calls run while
// the table is filled and are judged afterwards. Output variables shared by the calls start empty
// and are checked at the end, as is the simulator's journal, which is cleared between the close
// and the first call.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:c1:00
user admin password 4
switch .1 10:00:00:05:1e:00:c1:01 api-version=0x03000041
firmware v4.1.0
domain 1
port 0 20:00:00:05:1e:00:c1:10 state=online type=E
switch .2 10:00:00:05:1e:00:c1:02 api-version=0x03000041
firmware v4.1.0
domain 2
port 0 20:00:00:05:1e:00:c1:20 state=online type=E
)";

// An identifier is four hex digits of object type followed by the sixteen digits of a WWN. The
// scenario's switch 10:00:00:05:1e:00:c1:01 with type 0002 gives 0002100000051e00c101. The zone
// database (0018) and the capabilities object (0015) use the fabric's own WWN, so these strings
// must change together with the scenario.
const std::string kFabric = "0009100000051e00c100";
const std::string kSwitch = "0002100000051e00c101";
const std::string kSwitch2 = "0002100000051e00c102";
const std::string kPort = "0001200000051e00c110";
const std::string kFullZoneDb = "0018100000051e00c100";
const std::string kCaps = "0015100000051e00c100";

using orvtest::oidOf;

class ClosedSession : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }
};

TEST_F(ClosedSession, EveryCallAnswersItsCodeForAClosedSessionAndHandsOutNothing) {
    ASSERT_NO_FATAL_FAILURE(openOk(0));
    // The id and the session's identifier are copied before session.reset(), because the rest of
    // the test works from these copies alone.
    uint32_t const id = sid();
    OID_t sessionId = sessionOid;
    session.reset();
    ASSERT_EQ(0, OrvAPI_CloseSession(&sessionId));
    // Clearing the journal after the close keeps the requests of opening and closing the session
    // out of the final check that nothing was sent.
    sim.clearJournal(addr(0));

    // These identifiers are well formed and name objects the scenario really has; only the session
    // id in them is out of date. A refusal therefore comes from the session and not from a
    // malformed identifier.
    OID_t fabric = oidOf(kFabric, id), sw = oidOf(kSwitch, id), sw2 = oidOf(kSwitch2, id), port = oidOf(kPort, id);
    OID_t fzdb = oidOf(kFullZoneDb, id), caps = oidOf(kCaps, id);
    // A list of identifiers has no count: an element with an empty oid ends it.
    OID_t list[2] = {sw, OID_t{}};
    ObjTypeGeneric* record = nullptr;
    ObjTypeGeneric** records = nullptr;
    char* text = nullptr;
    char* status = nullptr;
    char* selfStatus = nullptr;
    char host[] = "127.0.0.1", login[] = "ftp", password[] = "secret";
    OrvAPI_FabricSignature* signature = nullptr;
    int16_t one = 1;
    char name[] = "newzone";
    OID_t found{}, made{}, converted{};
    RouteTableEntries_t routes{};
    char config[] = "a:b\n";
    char firmware[] = "/nonexistent/firmware.bin";
    // The same WWN as in kSwitch, as raw bytes, so the conversion must give back exactly kSwitch.
    unsigned char wwn[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0xc1, 0x01};
    OID_t* sessions = nullptr;

    // The record is passed as an ObjTypeGeneric pointer, so its objType has to be set by hand to
    // say which kind of record it is.
    ObjTypeZone zone{};
    zone.objType = ORV_OBJTYPE_ZONE;
    zone.ZoneName = name;
    ObjTypeKTClassArea classArea{};
    classArea.objType = 36;
    OID_t classAreaId{};
    // Building this identifier must succeed although the session is closed: it is derived from the
    // switch's identifier and is needed for the ModifyObject row.
    ASSERT_EQ(0, EncodeKTClassAreaOID(&sw, KT_CLASS_PORT, KT_AREA_LINK, &classAreaId));
    classArea.oid = classAreaId;

    // The elements of a braced list are evaluated in order, so the calls run from top to bottom
    // here, before the first comparison. A new row must not rely on an earlier one having been
    // checked.
    struct Case {
        char const* call;
        int code;
        int got;
    } const cases[] = {
        {"OrvAPI_CloseSession", ORV_ERR_INVALID_SESSION, OrvAPI_CloseSession(&sessionId)},
        {"CloseFabricSession", ORV_ERR_INVALID_SESSION, CloseFabricSession(&sessionId)},
        {"OrvAPI_SyncSession", ORV_ERR_INVALID_SESSION, OrvAPI_SyncSession(&sessionId, &signature)},
        {"OrvAPI_GetAllObjectsBySession", ORV_ERR_INVALID_SESSION, OrvAPI_GetAllObjectsBySession(&sessionId, &records)},
        {"GetSingleObject", ORV_ERR_NOT_FOUND, GetSingleObject(&sw, &record)},
        {"GetObjectsByType", ORV_ERR_INVALID_PARAMETER, GetObjectsByType(&fabric, ORV_OBJTYPE_SWITCH, &records)},
        {"AddObjectAttributes", ORV_ERR_NOT_FOUND, AddObjectAttributes(&caps, TEQATTR_ZONE_TR_ACTIVE, &one)},
        {"AddAttributes", ORV_ERR_NOT_FOUND, AddAttributes(list, VSTLATTR_SWITCH_STATE, reinterpret_cast<void*>(561))},
        {"CreateFabricObject", ORV_ERR_NOT_FOUND, CreateFabricObject(&fabric, reinterpret_cast<ObjTypeGeneric*>(&zone), &made)},
        {"DeleteSingleObject", ORV_ERR_NOT_FOUND, DeleteSingleObject(&port)},
        {"DeleteObjects", ORV_ERR_NOT_FOUND, DeleteObjects(list)},
        {"AddSetMember", ORV_ERR_NOT_FOUND, AddSetMember(&fzdb, TEQATTR_ZONE_MEMBERS, &port)},
        {"RemoveSetMember", ORV_ERR_NOT_FOUND, RemoveSetMember(&fzdb, TEQATTR_ZONE_MEMBERS, &port)},
        {"ZoningObjectNameExists", 0, ZoningObjectNameExists(&fzdb, name, &found)},
        {"ConfigurationUpload", ORV_ERR_NOT_FOUND, ConfigurationUpload(&sw, &text)},
        {"ConfigurationPrefix", ORV_ERR_NOT_FOUND, ConfigurationPrefix(&sw, 1, &text)},
        {"ConfigurationDownload", ORV_ERR_NOT_FOUND, ConfigurationDownload(&sw, false, config)},
        {"FirmwareDownloadDirect", ORV_ERR_INVALID_PARAMETER, FirmwareDownloadDirect(list, firmware, true, &status)},
        {"FirmwareDownloadSelf", ORV_ERR_INVALID_PARAMETER,
         FirmwareDownloadSelf(list, firmware, true, host, login, password, &selfStatus)},
        {"OrvAPI_WWNtoOIDInSession", 0, OrvAPI_WWNtoOIDInSession(id, wwn, ORV_OBJTYPE_SWITCH, &converted)},
        {"OrvAPI_ListSessions", 0, OrvAPI_ListSessions(&fabric, &sessions)},
        {"ModifyObject", ORV_ERR_NOT_FOUND, ModifyObject(reinterpret_cast<ObjTypeGeneric*>(&classArea))},
        {"GetLegalRouteTableEntries", ORV_ERR_NOT_FOUND, GetLegalRouteTableEntries(&sw, &sw2, &routes)},
        {"SetRouteTableEntry", ORV_ERR_NOT_FOUND, SetRouteTableEntry(&sw, 0, &sw2, 0)},
        {"DeleteRouteTableEntry", ORV_ERR_NOT_FOUND, DeleteRouteTableEntry(&sw, 0, &sw2)},
        {"GetCertificateSigningRequest", ORV_ERR_INVALID_OBJ, GetCertificateSigningRequest(&sw, &text)},
        {"CreateCertificateSigningRequest", ORV_ERR_INVALID_OBJ, CreateCertificateSigningRequest(&sw)},
        {"InstallCertificate", ORV_ERR_INVALID_OBJ, InstallCertificate(&sw, config)},
    };
    // EXPECT rather than ASSERT, so one wrong code does not hide those of the other calls.
    for (Case const& c : cases) EXPECT_EQ(c.code, c.got) << c.call;
    // A list holds an error record in the place of each object of the closed session.
    ASSERT_EQ(ORV_ERR_CHECK_OBJECTS, GetObjects(list, &records));
    ASSERT_NE(nullptr, records);
    ASSERT_NE(nullptr, records[0]);
    // The type is checked before the record is read as an ObjTypeError, since the cast itself
    // checks nothing.
    EXPECT_EQ(ORV_OBJTYPE_ERROR, records[0]->objType);
    EXPECT_EQ(ORV_ERR_NOT_FOUND, reinterpret_cast<ObjTypeError*>(records[0])->errorCode);
    EXPECT_EQ(nullptr, records[1]);
    // The record and the array that points to it are separate allocations here; the record goes
    // first, while the array can still be read.
    orvFreeObject(records[0]);
    orvFreeObject(records);
    records = nullptr;
    // The download's completion text gives the switch's entry the code of an
    // unknown switch; the session listing is empty; the identifier is made as
    // for any session id.
    ASSERT_NE(nullptr, status);
    // The call answered an error code and still handed out a text, which the caller has to free.
    // Each entry reads identifier, colon, code, semicolon.
    EXPECT_EQ(kSwitch + ":-3;", std::string(status));
    orvFreeObject(status);
    ASSERT_NE(nullptr, selfStatus);
    // The self-download puts the session id between the two: with id 7 the text would be
    // 0002100000051e00c101:7:-3;
    EXPECT_EQ(kSwitch + ":" + std::to_string(id) + ":-3;", std::string(selfStatus));
    orvFreeObject(selfStatus);
    ASSERT_NE(nullptr, sessions);
    // An empty listing is still an allocated array holding just its ending element, so it is freed
    // like a full one.
    EXPECT_EQ('\0', sessions[0].oid[0]);
    orvFreeObject(sessions);
    EXPECT_EQ(kSwitch, std::string(converted.oid));
    EXPECT_EQ(id, converted.sessionId);
    // Together with the 0 answered by ZoningObjectNameExists this means no object of that name was
    // found, not that one was found.
    EXPECT_EQ('\0', found.oid[0]);
    EXPECT_EQ('\0', made.oid[0]);
    EXPECT_EQ(nullptr, record);
    EXPECT_EQ(nullptr, records);
    // Three calls in the table were given this pointer: the configuration upload, the prefix call
    // and the certificate request.
    EXPECT_EQ(nullptr, text);
    EXPECT_EQ(nullptr, signature);
    EXPECT_EQ(0, routes.count);
    EXPECT_TRUE(sim.journalOf(addr(0), 40).empty());
}

}  // namespace
