// Matrix operations against the simulated switch: monitors created,
// deleted and reset for the pairs a matrix selects, the result digit each
// pair receives, the pair sources that read the switch's monitors, and the
// monitors object.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kvr_support.h"
#include "support/sim_session_test.h"
#include "zelt/objects/KVRMonitors.h"

namespace {

// Each test runs on a matrix whose map holds one digit per initiator and target pair, row by row
// with the initiators as rows. Writing an operation code to the matrix runs the operation at once
// and returns its result. What happened is then read from three places: the result digits, the
// simulator's journal of calls, and the monitors left on the switch. Monitors stay on the switch
// between operations of one test, so the order of the steps matters.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:f4:00
user admin password 4
switch .1 10:00:00:05:1e:00:f4:01
set kvr-start-time 10
set kvr-end-time 20
)";

// The WWN text of N-port n of the tests.
std::string wwn(int n) {
    char text[32];
    // The number is written as two hex digits, so it has to stay within 0 to 255. Port 8 ends in
    // :08 and has the identifier 001a10000000c9000008.
    std::snprintf(text, sizeof text, "10:00:00:00:c9:00:00:%02x", n);
    return text;
}

class KvrMatrixOps : public orvtest::SimSessionTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(loadText(kScenario));
        sdd* fabric = nullptr;
        ASSERT_NE(nullptr, session = open(0, &fabric));
        session->SetAccessPermission(3);
        k.build(session, fabric);
        // Calls made during setup are dropped, so the tests can count journal entries exactly.
        sim.clearJournal(block());
    }
    void monitor(std::string const& handle, int from, int to, std::string const& more = "") {
        ASSERT_TRUE(sim.modify(addr(0), "monitor " + handle + " " + wwn(from) + " " + wwn(to) + " " + more));
    }
    // Matrix 1 with the given pairs, its own sets (pair source 0) and map.
    void pairs(std::vector<int> initiators, std::vector<int> targets, char const* map) {
        // Matrix 1 starts out mirroring the switch's monitors, and with that source a build
        // refills its sets from the switch. Source 0 keeps the members added below.
        ASSERT_EQ(0, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_MATRIX_OPCODE, reinterpret_cast<void*>(0)));
        std::vector<std::string> i, t;
        for (int n : initiators) i.push_back(k.nport(static_cast<unsigned char>(n)));
        for (int n : targets) t.push_back(k.nport(static_cast<unsigned char>(n)));
        std::vector<OID_t> ie = k.entries(i), te = k.entries(t);
        ASSERT_EQ(0, k.matrixObject->AddSetMember(k.matrix, KVRMatrix::TAG_INITIATORS, ie.data(), session));
        ASSERT_EQ(0, k.matrixObject->AddSetMember(k.matrix, KVRMatrix::TAG_TARGETS, te.data(), session));
        // The attribute call takes a writable pointer, hence the local copy. The map needs a digit
        // for each pair, six for two initiators and three targets.
        std::string m = map;
        ASSERT_EQ(0, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_MATRIX_MAP, &m[0]));
    }
    // This tag takes the address of the code, whereas the pair source travels in the pointer value
    // itself.
    int operation(unsigned short code) { return KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_FABRIC_OPCODE, &code); }
    std::string results() { return k.text(k.child("setOpResults"), "RetCodeMatrix"); }
    // The handles the switch was asked to delete (1) or reset (2).
    std::vector<std::string> dpmh(int op) {
        std::vector<std::string> out;
        for (auto const& e : sim.journalOf(addr(0), 85)) {
            // Deletes and resets share call 85 and differ only in this value.
            if (e.num("arg.value") != op) continue;
            // One call can carry several handles; they are flattened in journal order. Handles of
            // earlier operations in the same test are included.
            for (long long i = 0; i < e.num("arg.handles.len"); ++i)
                out.push_back(e.get("arg.handles[" + std::to_string(i) + "]"));
        }
        return out;
    }
    std::vector<std::string> onSwitch() {
        std::vector<std::string> out;
        // Reads the simulator's own state, so it also shows monitors that no matrix covers.
        for (auto const& line : sim.show(addr(0)))
            if (line.find("monitor ") != std::string::npos) out.push_back(line);
        return out;
    }
    ObjTypeKVRMonitors* monitorsRecord() {
        sdd* m = k.child("setMonitors");
        ObjTypeGeneric* g = nullptr;
        // The record is built straight from the level object, without a lookup by identifier. The
        // caller frees it.
        EXPECT_EQ(0, m->getVerObj()->BuildObject(k.idOf(m), &g));
        return reinterpret_cast<ObjTypeKVRMonitors*>(g);
    }

    Session* session = nullptr;
    orvtest::KvrFabric k;
};

TEST_F(KvrMatrixOps, OperationZeroCreatesAMonitorForEachSelectedPair) {
    // Digit 1 is initiator 1 with target 6. Digit 5 is row 1, column 2: initiator 2 with target 7.
    ASSERT_NO_FATAL_FAILURE(pairs({1, 2}, {5, 6, 7}, "010001"));
    EXPECT_EQ(0, operation(0));
    EXPECT_EQ("010001", results());
    auto creates = sim.journalOf(addr(0), 84);
    ASSERT_EQ(1u, creates.size());
    // Both selected pairs go to the switch in a single create call.
    EXPECT_EQ(2, creates[0].num("arg.len"));
    EXPECT_EQ(wwn(1), creates[0].get("arg[0].src_wwn"));
    EXPECT_EQ(wwn(6), creates[0].get("arg[0].dst_wwn"));
    EXPECT_EQ(wwn(2), creates[0].get("arg[1].src_wwn"));
    EXPECT_EQ(wwn(7), creates[0].get("arg[1].dst_wwn"));

    // The second pair refused with 2 shows its own digit.
    ASSERT_TRUE(sim.modify(addr(0), "set kvr-create-results 0,2"));
    // One refused pair fails the whole operation, although the other pair's monitor has been
    // created. A selected pair's digit is its result plus one, so 0 shows as 1 and 2 as 3, while 0
    // marks a pair that was not selected.
    EXPECT_EQ(-2310, operation(0));
    EXPECT_EQ("010003", results());

    ObjTypeKVRMonitors* r = monitorsRecord();
    ASSERT_NE(nullptr, r);
    // Creating a pair that already has a monitor adds a second one: the list holds 1-6, 2-7 and
    // 1-6 again.
    ASSERT_EQ(3u, r->numMonitors);  // both of the first run, one of the second
    EXPECT_STREQ(k.nport(1).c_str(), r->monitorList[0].initiator.oid);
    EXPECT_STREQ(k.nport(6).c_str(), r->monitorList[0].target.oid);
    EXPECT_STREQ(k.nport(7).c_str(), r->monitorList[1].target.oid);
    EXPECT_EQ(10u, r->queryStartTimeStamp);
    EXPECT_EQ(20u, r->queryCompleteTimeStamp);
    EXPECT_STREQ("", r->monitorList[3].initiator.oid);
    EXPECT_EQ(0, orvFreeObject(r));

    sdd* res = k.child("setOpResults");
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, res->getVerObj()->BuildObject(k.idOf(res), &g));
    auto* op = reinterpret_cast<ObjTypeKVROpResults*>(g);
    EXPECT_EQ(0u, op->lastOpCode);
    EXPECT_STREQ("010003", op->retCodeMatrix);
    EXPECT_EQ(0, orvFreeObject(g));
}

TEST_F(KvrMatrixOps, OperationsOnTheSwitchesMonitorsTouchOnlyTheMatrixPairs) {
    ASSERT_NO_FATAL_FAILURE(monitor("d1", 1, 5));
    ASSERT_NO_FATAL_FAILURE(monitor("d2", 2, 7));
    ASSERT_NO_FATAL_FAILURE(monitor("d3", 9, 5));  // its initiator is no member of the matrix
    ASSERT_NO_FATAL_FAILURE(pairs({1, 2}, {5, 6, 7}, "100000"));

    // The map selects only 1-5. The monitor d2 is pair 2-7, digit 5, so it goes; d1 is selected
    // and d3 lies outside the matrix, so both stay.
    EXPECT_EQ(0, operation(6));  // delete the monitors of pairs not selected
    EXPECT_EQ(std::vector<std::string>{"d2"}, dpmh(1));
    EXPECT_EQ("000001", results());
    EXPECT_EQ(2u, onSwitch().size());

    EXPECT_EQ(0, operation(3));  // reset the selected ones
    EXPECT_EQ(std::vector<std::string>{"d1"}, dpmh(2));
    EXPECT_EQ("100000", results());

    EXPECT_EQ(0, operation(2));  // delete all, d3 too
    // The leading d2 is left in the journal from operation 6; this operation deleted d1 and d3.
    EXPECT_EQ((std::vector<std::string>{"d2", "d1", "d3"}), dpmh(1));
    // The monitor d3 has no place in the map, so its deletion leaves no digit.
    EXPECT_EQ("100000", results());
    EXPECT_TRUE(onSwitch().empty());

    // Nothing left to delete.
    EXPECT_EQ(-2310, operation(1));
    EXPECT_EQ("", results());
    ASSERT_NO_FATAL_FAILURE(monitor("d4", 1, 5));
    std::string all = "111111";
    ASSERT_EQ(0, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_MATRIX_MAP, &all[0]));
    // With every pair selected, operation 6 has nothing to delete, so it fails and d4 stays.
    EXPECT_EQ(-2310, operation(6));
    EXPECT_EQ(1u, onSwitch().size());
}

TEST_F(KvrMatrixOps, OperationFiveReplacesEveryMonitorByTheSelectedPairs) {
    ASSERT_NO_FATAL_FAILURE(monitor("d1", 3, 4));
    ASSERT_NO_FATAL_FAILURE(pairs({1}, {5, 6}, "01"));
    EXPECT_EQ(0, operation(5));
    // Pair 3-4 is outside the matrix and is deleted all the same. The result digits below describe
    // only the pairs created afterwards.
    EXPECT_EQ(std::vector<std::string>{"d1"}, dpmh(1));
    EXPECT_EQ("01", results());
    auto now = onSwitch();
    ASSERT_EQ(1u, now.size());
    EXPECT_NE(std::string::npos, now[0].find(wwn(6)));
}

TEST_F(KvrMatrixOps, MonitorPairSourcesFillTheSetsFromTheSwitch) {
    ASSERT_NO_FATAL_FAILURE(monitor("d1", 1, 5));
    ASSERT_NO_FATAL_FAILURE(monitor("d2", 2, 5));
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, k.matrixObject->BuildObject(k.idOf(k.matrix), &g));  // matrix 1 mirrors the monitors
    auto* r = reinterpret_cast<ObjTypeKVRMatrix*>(g);
    // Both ends of each monitor enter both sets, which makes ports 1, 2 and 5 rows as well as
    // columns. Digit 2 is then 1-5 and digit 5 is 2-5.
    EXPECT_EQ(3u, r->numInitiators);
    EXPECT_EQ(3u, r->numTargets);
    EXPECT_STREQ("001001000", r->matrixMap);
    EXPECT_EQ(1, r->matrixOpCode);
    EXPECT_EQ(0, orvFreeObject(g));

    ASSERT_EQ(0, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_MATRIX_OPCODE, reinterpret_cast<void*>(2)));
    ASSERT_EQ(0, k.matrixObject->BuildObject(k.idOf(k.matrix), &g));
    r = reinterpret_cast<ObjTypeKVRMatrix*>(g);
    EXPECT_EQ(3u, r->numInitiators);
    // Source 2 fills the sets from the monitors too, but selects no pair.
    EXPECT_STREQ("000000000", r->matrixMap);
    EXPECT_EQ(0, orvFreeObject(g));

    // When the switch's monitors cannot be read, the matrix stays as it is.
    ASSERT_EQ(0, KVRMatrix::AddAttribute(k.matrix, KVRMatrix::TAG_MATRIX_OPCODE, reinterpret_cast<void*>(1)));
    ASSERT_TRUE(sim.garbleAfter(addr(0), 0, 83, 3));  // the record, the operation's refresh, its read
    EXPECT_EQ(-56, k.matrixObject->BuildObject(k.idOf(k.matrix), &g));
    EXPECT_EQ(nullptr, g);
    EXPECT_EQ(3, k.matrix->setSize("setInitiatorSet"));
    // A marker text: it survives only if the failing operation leaves the earlier results alone.
    k.child("setOpResults")->add("RetCodeMatrix", std::string("111"));
    EXPECT_EQ(-56, operation(2));
    EXPECT_EQ("111", results());
    // The failed read comes before any deletion, so both monitors are still there.
    EXPECT_EQ(2u, onSwitch().size());
}

TEST_F(KvrMatrixOps, TheMonitorsObjectListsTheSwitchMonitorsWithTheirPorts) {
    ObjTypeKVRMonitors* r = monitorsRecord();
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(130, r->objType);
    EXPECT_EQ(0u, r->numMonitors);
    EXPECT_STREQ("", r->monitorList[0].initiator.oid);
    EXPECT_EQ(0, orvFreeObject(r));

    ASSERT_NO_FATAL_FAILURE(monitor("d1", 1, 8, "state=3 tx=4294967298 rx=7 crc=9"));
    // Only port 1 is made known to the session beforehand; port 8 is left for the build to create.
    k.nport(1);
    r = monitorsRecord();
    ASSERT_EQ(1u, r->numMonitors);
    KVRMonitorEntry const& e = r->monitorList[0];
    EXPECT_STREQ("001a10000000c9000008", e.target.oid);
    EXPECT_EQ(session->GetSessionID(), e.target.sessionId);
    EXPECT_EQ(3, e.status);
    // The tx count 4294967298 is 2 to the power 32 plus 2, so the high word is 1 and the low word
    // 2.
    EXPECT_EQ(1u, e.txWords.high);
    EXPECT_EQ(2u, e.txWords.low);
    EXPECT_EQ(7u, e.rxWords.low);
    EXPECT_EQ(9u, e.crcErrors.low);
    EXPECT_EQ(0, orvFreeObject(r));
    // The target the session did not know is an N-port object now.
    sdd* made = session->FindObject("001a10000000c9000008");
    ASSERT_NE(nullptr, made);
    unsigned short type = 0;
    made->get("PortType", &type);
    EXPECT_EQ(320, type);
    // It has the N-port class of the fabric's level: its record is read from
    // the name server.
    ASSERT_NE(nullptr, made->getVerObj());
    // The object was made from the monitor's WWN alone. Its own record needs a device entry on the
    // switch, which this port and device now provide.
    ASSERT_TRUE(sim.modify(addr(0), "port 1 20:01:00:05:1e:00:f4:01 state=online type=F"));
    ASSERT_TRUE(sim.modify(addr(0), "device 1 10:00:00:00:c9:00:00:08 20:00:00:00:c9:00:00:08"));
    OID_t target;
    std::memset(&target, 0, sizeof target);
    std::strcpy(target.oid, "001a10000000c9000008");
    target.sessionId = static_cast<uint32_t>(session->GetSessionID());
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, GetSingleObject(&target, &g));
    ASSERT_NE(nullptr, g);
    // Type 26 is 0x1a, the prefix of the identifier.
    EXPECT_EQ(26, g->objType);
    EXPECT_STREQ("001a10000000c9000008", g->oid.oid);
    EXPECT_EQ(0, orvFreeObject(g));
}

}  // namespace
