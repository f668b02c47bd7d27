// The performance-monitor objects of a session without a switch: object
// identifiers, matrices made from templates, the map as the sets change,
// the records, the result digits and the pair sources that read the object
// model.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "fdmi/ZIRE_KVRObject.h"
#include "support/sim_session.h"
#include "kvr_support.h"
#include "zelt/objects/ActiveZoneMap.h"
#include "zelt/objects/KVRMatrixOps.h"
#include "zelt/objects/KVRMonitors.h"
#include "zelt/session/SessionMgr.h"
#include "zelt/session/InitializationMgr.h"

namespace {

const unsigned char kFabricWwn[8] = {0x10, 0, 0, 5, 0x1e, 0, 0xaa, 0};

class KvrObjects : public ::testing::Test {
protected:
    // Killing the session manager first drops sessions left by an earlier test. An ASSERT that
    // fails here returns before k.build(), and gtest then skips the test body but still runs
    // TearDown.
    void SetUp() override {
        SessionMgr::KillSessionMgr();
        session = SessionMgr::GetSessionMgr()->CreateNewSession();
        ASSERT_NE(nullptr, session);
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
        // Fabric operations depend on this level: with permission 1 the same call on a matrix
        // answers -77.
        session->SetAccessPermission(3);
        sdd* fabric = session->CreateObject(9, kFabricWwn);
        session->SetFabricOIDText(k.oidOf(fabric));
        k.build(session, fabric);
    }
    void TearDown() override { SessionMgr::KillSessionMgr(); }

    // Builds the matrix's record from its present state. The caller must release it with
    // orvFreeObject; a failed build is reported here and leaves the result null, so callers check
    // the pointer before reading it.
    ObjTypeKVRMatrix* record(sdd* matrix) {
        ObjTypeGeneric* r = nullptr;
        EXPECT_EQ(0, k.matrixObject->BuildObject(k.idOf(matrix), &r));
        return reinterpret_cast<ObjTypeKVRMatrix*>(r);
    }
    // A matrix from a template: 0 and its object, or the code.
    int create(ObjTypeKVRMatrix& t, sdd** made = nullptr) {
        OID_t out{};
        // Create reports the new matrix by its OID only, so the object itself is looked up in the
        // session afterwards.
        int rc = k.matrixObject->Create(k.fabric, reinterpret_cast<ObjTypeGeneric*>(&t), &out);
        if (rc == 0 && made != nullptr) *made = session->FindObject(out.oid);
        return rc;
    }
    // Fills a template that points into the caller's vectors and map without copying them, so
    // these must outlive every use of the template. The lists come from entries(), which appends
    // one empty entry; hence the counts are size() - 1, and entries({}) gives count 0 with a
    // pointer that is still not null.
    ObjTypeKVRMatrix templ(uint16_t source, std::vector<OID_t>& inits, std::vector<OID_t>& targets,
                           char* map = nullptr) {
        ObjTypeKVRMatrix t{};
        t.matrixOpCode = source;
        t.numInitiators = static_cast<uint32_t>(inits.size() - 1);
        t.initiators = inits.data();
        t.numTargets = static_cast<uint32_t>(targets.size() - 1);
        t.targets = targets.data();
        t.matrixMap = map;
        return t;
    }

    Session* session = nullptr;
    // Its pointers are null until SetUp calls build().
    orvtest::KvrFabric k;
};

TEST_F(KvrObjects, IdentifiersFollowTheFabricAndTheMatrixNumber) {
    // An OID starts with the object type in four hex digits, then the fabric's WWN: type 128 is
    // 0080, followed by 100000051e00aa00. A matrix appends its number in four hex digits, and the
    // matrix's children put their own type in front of the whole matrix OID.
    EXPECT_EQ("0080100000051e00aa00", k.oidOf(k.caps));
    EXPECT_EQ("0081100000051e00aa000001", k.oidOf(k.matrix));
    EXPECT_EQ("00820081100000051e00aa000001", k.oidOf(k.child("setMonitors")));
    EXPECT_EQ("00830081100000051e00aa000001", k.oidOf(k.child("setOpResults")));
    std::vector<OID_t> none = k.entries({});
    ObjTypeKVRMatrix t = templ(0, none, none);
    sdd* m2 = nullptr;
    ASSERT_EQ(0, create(t, &m2));
    EXPECT_EQ("0081100000051e00aa000002", k.oidOf(m2));
    // The counter holds the last number given, so setting it to 9 makes the next matrix number 10,
    // written 000a.
    k.capsObject->matrixCounter = 9;
    ASSERT_EQ(0, create(t, &m2));
    EXPECT_EQ("0081100000051e00aa00000a", k.oidOf(m2));
    // A deleted matrix leaves the list; its number is not given again.
    EXPECT_EQ(0, dynamic_cast<KVRMatrix*>(m2->getVerObj())->Delete(m2));
    EXPECT_FALSE(k.caps->setExists("setKVRMatrix", k.oidOf(m2)));
    // The deleted matrix had number 10, and the counter does not step back, so this one gets 11,
    // written 000b.
    ASSERT_EQ(0, create(t, &m2));
    EXPECT_EQ("0081100000051e00aa00000b", k.oidOf(m2));

    // A child's OID needs a matrix for a parent.
    KVRMonitors orphan(session, k.caps);
    // The text starts non-empty to show that BuildOIDStr clears it when the parent is not a
    // matrix, rather than leaving it alone.
    std::string text = "x";
    orphan.BuildOIDStr(text);
    EXPECT_EQ("", text);
}

// Each case spoils one field of an otherwise valid template, so the code returned names the check
// that refused it.
TEST_F(KvrObjects, TemplatesAreCheckedBeforeAnythingIsMade) {
    std::vector<OID_t> inits = k.entries({k.nport(1), k.nport(2)});
    std::vector<OID_t> targets = k.entries({k.nport(3)});
    std::vector<OID_t> aSwitch = k.entries({"0002100000051e00aa01"});
    // Two initiators and one target make two pairs, so a map of one character is too short.
    char badMap[] = "1";
    struct Case {
        ObjTypeKVRMatrix t;
        int code;
    };
    ObjTypeKVRMatrix fabricOp = templ(0, inits, targets);
    fabricOp.fabricOpCode = 0xFFFF;  // -1
    ObjTypeKVRMatrix fabricOp7 = templ(0, inits, targets);
    fabricOp7.fabricOpCode = 7;
    ObjTypeKVRMatrix nullList = templ(0, inits, targets);
    // The count stays 2 while the list is null, which is refused as a bad argument (-3), not as a
    // bad initiator (-2303).
    nullList.initiators = nullptr;
    std::vector<Case> cases = {
        {fabricOp, -2301},
        {fabricOp7, -2301},
        {templ(5, inits, targets), -2302},
        {templ(0, aSwitch, targets), -2303},
        {templ(0, inits, aSwitch), -2304},
        {templ(0, inits, targets, badMap), -2305},
        {nullList, -3},
    };
    for (Case& c : cases) EXPECT_EQ(c.code, create(c.t));
    // Refused templates use up no number and add nothing to the capabilities' set. That is why the
    // good template below becomes matrix 2.
    EXPECT_EQ(1u, k.capsObject->matrixCounter);
    EXPECT_EQ(1, k.caps->setSize("setKVRMatrix"));

    char map[] = "10";
    ObjTypeKVRMatrix good = templ(3, inits, targets, map);
    // Create only has to record this operation code: it returns 0 although no switch can be
    // reached.
    good.fabricOpCode = 2;
    sdd* m = nullptr;
    ASSERT_EQ(0, create(good, &m));
    EXPECT_EQ("0081100000051e00aa000002", k.oidOf(m));
    EXPECT_EQ("10", k.text(m, "MatrixMap"));
    unsigned short v = 0;
    m->get("SourceType", &v);
    EXPECT_EQ(3, v);
    m->get("FabricOpCode", &v);
    EXPECT_EQ(2, v);
    EXPECT_EQ(2, m->setSize("setInitiatorSet"));
}

// The map is one text of rows laid end to end, a row for each initiator and a character in it for
// each target, both in sorted OID order. The pair (i, j) therefore sits at i * targets + j, and a
// change to either set has to move characters to keep the other pairs in place.
TEST_F(KvrObjects, TheMapFollowsTheSetsRowsForInitiatorsColumnsForTargets) {
    std::vector<OID_t> inits = k.entries({k.nport(2), k.nport(4)});
    std::vector<OID_t> targets = k.entries({k.nport(5), k.nport(6), k.nport(7)});
    ObjTypeKVRMatrix t = templ(0, inits, targets);
    sdd* m = nullptr;
    ASSERT_EQ(0, create(t, &m));
    KVRMatrix* obj = dynamic_cast<KVRMatrix*>(m->getVerObj());
    // A template without a map leaves the text empty. Building the record fills it with one zero
    // for each of the 2 x 3 pairs and also stores that on the object, as the second look at
    // MatrixMap shows.
    EXPECT_EQ("", k.text(m, "MatrixMap"));
    ObjTypeKVRMatrix* r = record(m);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2u, r->numInitiators);
    EXPECT_EQ(3u, r->numTargets);
    EXPECT_STREQ("000000", r->matrixMap);
    // The list in the record ends with an empty entry after the two counted ones.
    EXPECT_STREQ("", r->initiators[2].oid);
    EXPECT_EQ(0, orvFreeObject(r));
    EXPECT_EQ("000000", k.text(m, "MatrixMap"));

    // Characters other than 0 and 1 are normalised: x and a are both stored as 1, giving 110101.
    char map[] = "1x0a01";
    ASSERT_EQ(0, KVRMatrix::AddAttribute(m, KVRMatrix::TAG_MATRIX_MAP, map));
    EXPECT_EQ("110101", k.text(m, "MatrixMap"));

    // A third initiator that sorts first: a row of zeros at the start.
    std::vector<OID_t> first = k.entries({k.nport(1)});
    ASSERT_EQ(0, obj->AddSetMember(m, KVRMatrix::TAG_INITIATORS, first.data(), session));
    EXPECT_EQ("000110101", k.text(m, "MatrixMap"));
    // Adding it again changes nothing.
    ASSERT_EQ(0, obj->AddSetMember(m, KVRMatrix::TAG_INITIATORS, first.data(), session));
    EXPECT_EQ("000110101", k.text(m, "MatrixMap"));
    // Removing the second target cuts the second character of every row.
    std::vector<OID_t> second = k.entries({k.nport(6)});
    ASSERT_EQ(0, obj->RemoveSetMember(m, KVRMatrix::TAG_TARGETS, second.data(), session));
    // With N-port 1 in front the rows were 000, 110 and 101. Without their second character they
    // are 00, 10 and 11.
    EXPECT_EQ("001011", k.text(m, "MatrixMap"));

    // The sets are now 3 x 2, so a map needs six characters and five are refused.
    char shortMap[] = "10101";
    EXPECT_EQ(-2305, KVRMatrix::AddAttribute(m, KVRMatrix::TAG_MATRIX_MAP, shortMap));
    EXPECT_EQ(-3, KVRMatrix::AddAttribute(m, KVRMatrix::TAG_MATRIX_MAP, nullptr));
    // The source code travels in the pointer value itself, whereas the fabric operation code is
    // read through the pointer. An out-of-range source gives -3 here, but -2302 when it comes in a
    // template.
    EXPECT_EQ(-3, KVRMatrix::AddAttribute(m, KVRMatrix::TAG_MATRIX_OPCODE, reinterpret_cast<void*>(5)));
    EXPECT_EQ(0, KVRMatrix::AddAttribute(m, KVRMatrix::TAG_MATRIX_OPCODE, reinterpret_cast<void*>(2)));
    unsigned short code = 7;
    EXPECT_EQ(-3, KVRMatrix::AddAttribute(m, KVRMatrix::TAG_FABRIC_OPCODE, &code));
    EXPECT_EQ(-34, KVRMatrix::AddAttribute(m, 0x00070ee6, map));
    EXPECT_EQ(-3, KVRMatrix::AddAttribute(nullptr, KVRMatrix::TAG_MATRIX_MAP, map));
    // Lowered at the very end because it holds for the rest of the session. The code goes back to
    // 0, a value in range, so that -77 comes from the permission and not from the value.
    session->SetAccessPermission(1);
    code = 0;
    EXPECT_EQ(-77, KVRMatrix::AddAttribute(m, KVRMatrix::TAG_FABRIC_OPCODE, &code));
}

TEST_F(KvrObjects, SetEditsOfShortMapsAndForeignEntries) {
    KVRMatrix* obj = k.matrixObject;
    sdd* m = k.matrix;
    std::vector<OID_t> inits = k.entries({k.nport(1), k.nport(2), k.nport(3)});
    // Source 0 takes the pairs from the matrix's own sets; sources 3 and 4 would read the N-ports
    // from the object model.
    ASSERT_EQ(0, KVRMatrix::AddAttribute(m, KVRMatrix::TAG_MATRIX_OPCODE, reinterpret_cast<void*>(0)));
    // One call adds the whole list, up to its empty entry.
    ASSERT_EQ(0, obj->AddSetMember(m, KVRMatrix::TAG_INITIATORS, inits.data(), session));
    EXPECT_EQ("", k.text(m, "MatrixMap"));  // no targets: rows are empty
    std::vector<OID_t> target = k.entries({k.nport(9)});
    ASSERT_EQ(0, obj->AddSetMember(m, KVRMatrix::TAG_TARGETS, target.data(), session));
    // Each of the three empty rows gains one zero for the new target.
    EXPECT_EQ("000", k.text(m, "MatrixMap"));

    // A map shorter than the sets need is never cut past its end.
    m->add("MatrixMap", std::string("0"));
    std::vector<OID_t> last = k.entries({k.nport(3)});
    EXPECT_EQ(0, obj->RemoveSetMember(m, KVRMatrix::TAG_INITIATORS, last.data(), session));
    EXPECT_EQ("0", k.text(m, "MatrixMap"));
    EXPECT_EQ(0, obj->RemoveSetMember(m, KVRMatrix::TAG_TARGETS, target.data(), session));
    EXPECT_EQ(0, m->setSize("setTargetSet"));

    // The second entry of another session stops the call after the first.
    std::vector<OID_t> mixed = k.entries({k.nport(5), k.nport(6)});
    mixed[1].sessionId = 4242;
    // The entry added before the refusal stays in the set; the call does not undo it. A caller
    // that gets an error must expect a partly changed set.
    EXPECT_EQ(-225, obj->AddSetMember(m, KVRMatrix::TAG_TARGETS, mixed.data(), session));
    EXPECT_EQ(1, m->setSize("setTargetSet"));
    std::vector<OID_t> notNPort = k.entries({"0004200000000c900001"});
    // The same foreign type gives -2303 for the initiators and -2304 for the targets, matching the
    // codes for templates.
    EXPECT_EQ(-2303, obj->AddSetMember(m, KVRMatrix::TAG_INITIATORS, notNPort.data(), session));
    EXPECT_EQ(-2304, obj->AddSetMember(m, KVRMatrix::TAG_TARGETS, notNPort.data(), session));
    EXPECT_EQ(-34, obj->AddSetMember(m, 0x800b0ee5, mixed.data(), session));
}

TEST_F(KvrObjects, CapabilitiesAndResultsRecords) {
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, k.capsObject->BuildObject(k.idOf(k.caps), &g));
    auto* caps = reinterpret_cast<ObjTypeKVRCapabilities*>(g);
    EXPECT_EQ(128, caps->objType);
    EXPECT_STREQ("0009100000051e00aa00", caps->owner.oid);
    EXPECT_STREQ("0081100000051e00aa000001", caps->matrices[0].oid);
    // The matrix list has no use for a count here: an empty entry marks its end.
    EXPECT_STREQ("", caps->matrices[1].oid);
    EXPECT_EQ(0, orvFreeObject(g));
    std::vector<OID_t> none = k.entries({});
    ObjTypeKVRMatrix t = templ(0, none, none);
    ASSERT_EQ(0, create(t));
    ASSERT_EQ(0, create(t));
    ASSERT_EQ(0, k.capsObject->BuildObject(k.idOf(k.caps), &g));
    caps = reinterpret_cast<ObjTypeKVRCapabilities*>(g);
    EXPECT_STREQ("0081100000051e00aa000002", caps->matrices[1].oid);
    EXPECT_STREQ("0081100000051e00aa000003", caps->matrices[2].oid);
    EXPECT_STREQ("", caps->matrices[3].oid);
    EXPECT_EQ(0, orvFreeObject(g));
    EXPECT_EQ(-3, k.capsObject->BuildObject(k.idOf(k.caps), nullptr));
    EXPECT_EQ(-36, KVRCapabilities::AddAttribute(k.caps, 0, nullptr));

    // Operation results of a matrix of 2 x 3 pairs that ran nothing.
    sdd* results = k.child("setOpResults");
    KVROpResults* obj = dynamic_cast<KVROpResults*>(results->getVerObj());
    ASSERT_NE(nullptr, obj);
    // With both sets empty the record still has readable lists and a text, each of them empty.
    ASSERT_EQ(0, obj->BuildObject(k.idOf(results), &g));
    auto* empty = reinterpret_cast<ObjTypeKVROpResults*>(g);
    EXPECT_EQ(0u, empty->numInitiators);
    EXPECT_STREQ("", empty->initiators[0].oid);
    EXPECT_STREQ("", empty->retCodeMatrix);
    EXPECT_EQ(0, orvFreeObject(g));
    std::vector<OID_t> inits = k.entries({k.nport(1), k.nport(2)});
    std::vector<OID_t> targets = k.entries({k.nport(5), k.nport(6), k.nport(7)});
    ASSERT_EQ(0, k.matrixObject->AddSetMember(k.matrix, KVRMatrix::TAG_INITIATORS, inits.data(), session));
    ASSERT_EQ(0, k.matrixObject->AddSetMember(k.matrix, KVRMatrix::TAG_TARGETS, targets.data(), session));
    ASSERT_EQ(0, obj->BuildObject(k.idOf(results), &g));
    auto* r = reinterpret_cast<ObjTypeKVROpResults*>(g);
    EXPECT_EQ(131, r->objType);
    EXPECT_EQ(2u, r->numInitiators);
    EXPECT_EQ(3u, r->numTargets);
    EXPECT_STREQ(k.nport(6).c_str(), r->targets[1].oid);
    // A 0 stands for a pair without a result. As with the map, building the record also stores the
    // padded text on the object.
    EXPECT_STREQ("000000", r->retCodeMatrix);
    EXPECT_EQ(0, orvFreeObject(g));
    EXPECT_EQ("000000", k.text(results, "RetCodeMatrix"));

    // A text for more pairs than the sets now have shows its first part.
    std::vector<OID_t> more = k.entries({k.nport(8)});
    ASSERT_EQ(0, k.matrixObject->AddSetMember(k.matrix, KVRMatrix::TAG_INITIATORS, more.data(), session));
    std::vector<OID_t> fourth = k.entries({k.nport(9)});
    ASSERT_EQ(0, k.matrixObject->AddSetMember(k.matrix, KVRMatrix::TAG_TARGETS, fourth.data(), session));
    // The sets are 3 x 4 at this point, so twelve digits fit exactly.
    results->add("RetCodeMatrix", std::string("123456789012"));
    std::vector<OID_t> gone = k.entries({k.nport(9)});
    ASSERT_EQ(0, k.matrixObject->RemoveSetMember(k.matrix, KVRMatrix::TAG_TARGETS, gone.data(), session));
    ASSERT_EQ(0, obj->BuildObject(k.idOf(results), &g));
    // Removing a target does not cut a column here as it does in the map. The 3 x 3 record takes
    // the first nine digits, 123456789; cutting the fourth of every row would have given
    // 123567901.
    EXPECT_STREQ("123456789", reinterpret_cast<ObjTypeKVROpResults*>(g)->retCodeMatrix);
    EXPECT_EQ(0, orvFreeObject(g));
    EXPECT_EQ(-3, obj->BuildObject(k.idOf(results), nullptr));
    sdd* monitors = k.child("setMonitors");
    EXPECT_EQ(-3, monitors->getVerObj()->BuildObject(k.idOf(monitors), nullptr));
}

// Several statuses share a digit, so a digit cannot be turned back into its status. A status not
// listed, such as 12345, becomes 6.
TEST_F(KvrObjects, ResultDigitsGoToEachMonitorsOwnPair) {
    struct Case {
        int32_t status;
        char digit;
    };
    std::vector<Case> table = {{0, '1'},          {1, '6'},          {2, '3'},          {3, '9'},
                               {4, '3'},          {5, '2'},          {6, '4'},          {7, '9'},
                               {8, '4'},          {0x10000, '7'},    {0x20000, '9'},    {0x2000c, '5'},
                               {0x30000, '6'},    {0x40000, '6'},    {0x50000, '8'},    {0x60000, '1'},
                               {0x70000, '2'},    {0x80000, '4'},    {0x90000, '7'},    {12345, '6'}};
    for (Case c : table) EXPECT_EQ(c.digit, kvr::RetCodeDigit(c.status)) << c.status;

    // Builds a request from pairs of status and map position. The two lists run in parallel:
    // positions[i] belongs to monitors[i].
    auto run = [](std::vector<std::pair<int32_t, long>> monitors, std::string const& map, std::string& out) {
        kvr::MonitorRequest req;
        for (auto const& m : monitors) {
            auto* d = new ZIRE_KVRDynamicEEMonitor();
            d->status = m.first;
            req.monitors.push_back(d);
            req.positions.push_back(m.second);
        }
        return kvr::BuildRetCodeMatrix(req, map, out);
    };
    std::string out;
    // Statuses 0 and 0x60000 both have digit 1, placed at positions 1 and 5; the other positions
    // stay 0.
    EXPECT_EQ(0, run({{0, 1}, {0x60000, 5}}, "010001", out));
    EXPECT_EQ("010001", out);
    out.clear();
    // Digits go by position, not by list order: status 0 puts 1 at position 5, and 0x30000 puts 6
    // at position 1.
    EXPECT_EQ(-2310, run({{0, 5}, {0x30000, 1}}, "010001", out));  // listed out of map order
    EXPECT_EQ("060001", out);
    out = "kept";
    // A request without monitors is an error and leaves the output as it was.
    EXPECT_EQ(-2310, run({}, "010001", out));
    EXPECT_EQ("kept", out);
    out.clear();
    // A position of -1 gets no digit and does not fail the call. The other digit lands at position
    // 2 although the map has 0 there, so the map gives the length of the text, not the places.
    EXPECT_EQ(0, run({{0, -1}, {0, 2}}, "000", out));  // outside the sets: no position
    EXPECT_EQ("001", out);
}

TEST_F(KvrObjects, NPortSourcesPairEachPortWithThoseSortingAfterIt) {
    // Installs itself as the source of object-model answers on construction and is removed on
    // destruction, so it must live through every BuildObject below.
    orvtest::GivenObjectModel model;
    // Given out of order, 3, 1, 2, so the sorted record shows that the order comes from the OIDs.
    for (unsigned char n : {3, 1, 2}) {
        k.nport(n);
        model.nports.push_back({{0x10, 0, 0, 0, 0xc9, 0, 0, n}, 324});
    }
    // This port has no object in the session either. The build still succeeds, so the port type is
    // checked before the object is looked up.
    model.nports.push_back({{0x10, 0, 0, 0, 0xc9, 0, 0, 7}, 320});  // not an N or NL port
    for (unsigned short source : {4, 3}) {  // no zone configuration is active: 3 pairs as 4
        ASSERT_EQ(0, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_MATRIX_OPCODE,
                                             reinterpret_cast<void*>(uintptr_t(source))));
        ObjTypeKVRMatrix* r = record(k.matrix);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(3u, r->numInitiators);
        EXPECT_STREQ(k.nport(1).c_str(), r->initiators[0].oid);
        // The rows are 011, 001 and 000: port 1 with 2 and 3, port 2 with 3, port 3 with none. No
        // port is paired with itself, and no pair appears twice.
        EXPECT_STREQ("011001000", r->matrixMap) << source;
        EXPECT_EQ(0, orvFreeObject(r));
    }
    // Its type is accepted, so it does need an object. One such port fails the whole build, and no
    // record is handed out.
    model.nports.push_back({{0x10, 0, 0, 0, 0xc9, 0, 0, 8}, 325});  // no object in the session
    ObjTypeGeneric* g = nullptr;
    EXPECT_EQ(-2320, k.matrixObject->BuildObject(k.idOf(k.matrix), &g));
    EXPECT_EQ(nullptr, g);
}

TEST_F(KvrObjects, AnOperationThatCannotReachTheSwitchSaysSo) {
    std::vector<OID_t> inits = k.entries({k.nport(1)});
    ASSERT_EQ(0, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_MATRIX_OPCODE, reinterpret_cast<void*>(0)));
    ASSERT_EQ(0, k.matrixObject->AddSetMember(k.matrix, KVRMatrix::TAG_INITIATORS, inits.data(), session));
    ASSERT_EQ(0, k.matrixObject->AddSetMember(k.matrix, KVRMatrix::TAG_TARGETS, inits.data(), session));
    char map[] = "1";
    // The map comes after the sets because its length is checked against them; one initiator and
    // one target take a single character.
    ASSERT_EQ(0, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_MATRIX_MAP, map));
    unsigned short create = 0;
    EXPECT_EQ(-4, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_FABRIC_OPCODE, &create));
    // An operation that fails this way writes no digits, so the results text stays empty.
    EXPECT_EQ("", k.text(k.child("setOpResults"), "RetCodeMatrix"));
    unsigned short deleteSelected = 1;
    EXPECT_EQ(-4, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_FABRIC_OPCODE, &deleteSelected));
}

class ZoneMap : public KvrObjects {
protected:
    void SetUp() override {
        // The reference decoding is an exported call. Already running (an
        // earlier test of this program left it so): -99.
        int const answer = InitializationMgr::isInitialized() ? -99 : 0;
        ASSERT_EQ(answer, OrvAPI_InitializeOrvaneAPI(nullptr));
        // The session is made once the API is up, and TearDown goes the opposite way: session
        // first, then the API.
        KvrObjects::SetUp();
    }
    void TearDown() override {
        KvrObjects::TearDown();
        OrvAPI_ShutdownOrvaneAPI();
    }
    // Makes a zone member record whose Owner holds the zone's name. The record starts as zeros and
    // the copy leaves the last byte alone, so the name is always terminated.
    ObjTypeZoneMember member(char const* zone, OID_t target) {
        ObjTypeZoneMember m{};
        m.objType = 22;
        m.ZoneMemberTarget = target;
        std::strncpy(m.Owner.oid, zone, sizeof m.Owner.oid - 1);
        return m;
    }
    static OID_t id(std::string const& text) {
        OID_t o{};
        std::strncpy(o.oid, text.c_str(), sizeof o.oid - 1);
        return o;
    }
};

// A zone holds N-port OIDs, whatever way its members were named. An N-port stands for itself and a
// node for all its N-ports. Domain 2, port 3 goes by the domain to switch 0002100000051e00aa02,
// then to its port 0001200300051e00aa02, and from there to N-port 001a10000000c9000021.
TEST_F(ZoneMap, MembersAreFiledAsTheNPortsTheyStandFor) {
    orvtest::GivenObjectModel model;
    model.nodePorts["000420000000c9000001"] = {"001a10000000c9000011", "001a10000000c9000012"};
    model.switches = {"0002100000051e00aa01", "0002100000051e00aa02"};
    model.domains = {{"0002100000051e00aa01", 1}, {"0002100000051e00aa02", 2}};
    model.switchPorts["0001200300051e00aa02"] = {"001a10000000c9000021"};  // port 3 of domain 2
    OID_t ref{};
    ASSERT_EQ(0, EncodeDomainPortRef(2, 3, &ref));
    // No switch has domain 9, so this reference adds no port. The switch OID in zoneB adds none
    // either, and neither of them stops the rest of the zone from being filed.
    OID_t nowhere{};
    ASSERT_EQ(0, EncodeDomainPortRef(9, 3, &nowhere));
    ObjTypeZoneMember members[] = {
        member("zoneA", id("001a10000000c9000001")), member("zoneA", id("000420000000c9000001")),
        member("zoneB", ref), member("zoneB", nowhere), member("zoneB", id("0002100000051e00aa01"))};
    std::vector<ObjTypeGeneric*> records;
    // These records live on the stack, so buildZoneMap may only read them and must not free them.
    for (auto& m : members) records.push_back(reinterpret_cast<ObjTypeGeneric*>(&m));
    ActiveZoneMap zones;
    zones.buildZoneMap(records, session);
    EXPECT_TRUE(zones.zoneActived());
    ASSERT_EQ(2u, zones.zones().size());
    EXPECT_EQ((std::set<std::string>{"001a10000000c9000001", "001a10000000c9000011", "001a10000000c9000012"}),
              zones.zones().at("zoneA"));
    EXPECT_EQ(std::set<std::string>{"001a10000000c9000021"}, zones.zones().at("zoneB"));
    EXPECT_TRUE(zones.areTheyInSameZone(id("001a10000000c9000001"), id("001a10000000c9000012")));
    // The two ports are each in a zone, but not in a common one.
    EXPECT_FALSE(zones.areTheyInSameZone(id("001a10000000c9000001"), id("001a10000000c9000021")));

    ActiveZoneMap none;
    none.buildZoneMap(session);  // the zoning engine has no active configuration yet
    // Without an active configuration the map reports itself as not active, which differs from an
    // active one that pairs nothing. Source 3 pairs every port in that case.
    EXPECT_FALSE(none.zoneActived());
    EXPECT_TRUE(none.zones().empty());
}

}  // namespace
