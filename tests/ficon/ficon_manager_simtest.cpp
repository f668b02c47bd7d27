// The FICON cache against the simulated fabric, through sessions made as the
// session openers make them: each kind read once per fabric, events marking
// kinds for reloading, single objects and placeholders, the supported flag,
// the FICON mode, the manager's lifecycle, and port maps and swapped ports.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "ficon/FICONManager.h"
#include "switchcalls/ErrTranslation.h"
#include "switchcalls/RawEventInfo.h"
#include "support/oid_text.h"
#include "zelt/events/EventManager.h"
#include "zelt/events/EventSettings.h"
#include "support/arp_fabricsim.h"  // hex
#include "support/fabric_reads.h"
#include "support/test_wait.h"

namespace {

const char* const kScenario =
    "fabric 10:00:00:05:1e:00:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:00:00:01 ie-code=A41x\n"
    "domain 1\n"
    "ficon-mode 3 1\n"
    "switch-rnid 0 10:00:00:05:1e:00:00:01 flags=1 params=010203 tag=0abc\n"
    "swapped 31 5 0 0\n"
    "swapped 7 34 0 0\n"
    "switch .2 10:00:00:05:1e:00:00:02 ie-code=A41x\n"
    "domain 2\n"
    "rnid 3 10:00:00:00:c9:00:00:01 50:00:00:00:00:00:00:03 b1=0xff tag=0abc type=20\n"
    "rnid 3 10:00:00:00:c9:00:00:01 50:00:00:00:00:00:00:02\n"
    "rnid 4 10:00:00:00:c9:00:00:01 50:00:00:00:00:00:00:01\n"
    "lirr 3 20:03:00:05:1e:00:00:02 10:00:00:00:c9:00:00:01 v2=1\n"
    "lirr 3 20:03:00:05:1e:00:00:02 10:00:00:00:c9:00:00:01 v2=2\n"
    "rlir 20:03:00:05:1e:00:00:02 10:00:00:00:c9:00:00:01 b1=1 v2=0x11 v4=1072915200\n"
    "switch .3 10:00:00:05:1e:00:00:03 ie-code=A4.x\n"
    "domain 3\n"
    "switch .5 10:00:00:05:1e:00:00:05 ie-code=A39x\n"
    "domain 5\n"
    "fabric 10:00:00:05:1e:00:01:00\n"
    "user admin password 4\n"
    "switch .4 10:00:00:05:1e:00:01:01\n"
    "domain 1\n";

const char* const kNport = "001a10000000c9000001";
const char* const kSwitch1 = "0002100000051e000001";
char kProxyWwn[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0, 0x01};

using orvtest::oidOf;
using orvtest::text;

API_eventInfoType event(int type, int kind = 0) {
    API_eventInfoType e;
    std::memset(&e, 0, sizeof e);
    e.eventType = type;
    e.elsKind = static_cast<uint32_t>(kind);
    e.haKind = kind;
    return e;
}

void deliver(int type, int kind = 0) {
    API_eventInfoType e = event(type, kind);
    ficonEventCallback(&e);
}

void freeAll(std::vector<void*>& records) {
    for (void* r : records) orvFreeObject(r);
    records.clear();
}

class FiconCache : public orvtest::FabricReadsTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(start(kScenario)); }
    void TearDown() override {
        freeAll(records);
        FabricReadsTest::TearDown();
    }
    FICONManager* m() { return FICONManager::instance(); }
    uint32_t sid() const { return static_cast<uint32_t>(session->GetSessionID()); }
    FICONManager::FiconFabricHandler* handler() { return m()->findHandler(session->GetFabricOIDText()); }
    size_t reads(uint32_t proc) { return calls(proc).size(); }
    // A session on the second fabric.
    void openOther() {
        other = open(4);
        ASSERT_NE(nullptr, other);
    }

    std::vector<void*> records;
    Session* other = nullptr;
};

TEST_F(FiconCache, NothingIsReadBeforeTheFabricsCacheIsEnabled) {
    ObjTypeELSNodeRNID* r = nullptr;
    EXPECT_EQ(-36, m()->getRNIDObject(session, oidOf("0051" "10000000c9000001" "5000000000000003"), &r));
    EXPECT_EQ(-36, m()->getAllRLIRObjects(session, records));
    int mode = 7, capable = 7;
    EXPECT_EQ(-36, m()->getMode(session, kProxyWwn, &mode, &capable));
    EXPECT_EQ(0, mode);
    EXPECT_EQ(0, capable);
    EXPECT_EQ(0, m()->getNumberOfRNID(session, oidOf(kNport)));
    OID_t lirr = oidOf("stale");
    m()->getLIRROid(session, oidOf(kNport), lirr);
    EXPECT_EQ("", text(lirr));
    // The handler made for the calls stays, not enabled.
    ASSERT_NE(nullptr, handler());
    EXPECT_FALSE(handler()->enabled());
    for (uint32_t proc = 170; proc <= 175; ++proc) EXPECT_EQ(0u, reads(proc)) << proc;

    EXPECT_EQ(-222, m()->buildHierarchy(nullptr));
    EXPECT_EQ(-222, m()->getRNIDObject(nullptr, oidOf(kNport), &r));
    EXPECT_EQ(-222, m()->getMode(nullptr, kProxyWwn, &mode, &capable));
    OID_t set[2];
    OID_t* out = set;
    set[0] = oidOf("untouched");
    EXPECT_EQ(-222, m()->getRNIDOidSet(nullptr, oidOf(kNport), 1, out));
    EXPECT_EQ("untouched", text(set[0]));
    EXPECT_FALSE(m()->anySwappedPort(nullptr));
}

TEST_F(FiconCache, EachKindIsReadOnceForTheWholeFabric) {
    ASSERT_EQ(0, m()->buildHierarchy(session));
    ASSERT_EQ(0, m()->getAllRNIDObjects(session, records));
    ASSERT_EQ(3u, records.size());
    // In identifier order; both identifiers carry the asking session's id.
    auto* first = static_cast<ObjTypeELSNodeRNID*>(records[0]);
    EXPECT_EQ("0051" "10000000c9000001" "5000000000000001", text(first->oid));
    EXPECT_EQ(sid(), first->oid.sessionId);
    EXPECT_EQ(kNport, text(first->Owner));
    EXPECT_EQ(sid(), first->Owner.sessionId);
    auto* third = static_cast<ObjTypeELSNodeRNID*>(records[2]);
    EXPECT_EQ(-1, third->Protocol);
    EXPECT_EQ("0abc", text(third->Tag));
    EXPECT_EQ(4u, third->Tag.length);
    EXPECT_EQ("20", text(third->Type));
    EXPECT_EQ(6u, third->Type.length);
    freeAll(records);

    ObjTypeELSNodeRNID* one = nullptr;
    ASSERT_EQ(0, m()->getRNIDObject(session, oidOf("0051" "10000000c9000001" "5000000000000002"), &one));
    EXPECT_EQ("0051" "10000000c9000001" "5000000000000002", text(one->oid));
    orvFreeObject(one);

    EXPECT_EQ(3, m()->getNumberOfRNID(session, oidOf(kNport)));
    EXPECT_EQ(0, m()->getNumberOfRNID(session, oidOf("001a10000000c9000099")));
    OID_t set[3];
    OID_t* out = set;
    set[2] = oidOf("filler");
    EXPECT_EQ(2, m()->getRNIDOidSet(session, oidOf(kNport, 41), 2, out));
    EXPECT_EQ("0051" "10000000c9000001" "5000000000000001", text(set[0]));
    EXPECT_EQ("0051" "10000000c9000001" "5000000000000002", text(set[1]));
    EXPECT_EQ(41u, set[1].sessionId);  // the session id of the N-port asked for
    EXPECT_EQ("", text(set[2]));
    set[0] = oidOf("filler");
    EXPECT_EQ(0, m()->getRNIDOidSet(session, oidOf(kNport), 0, out));
    EXPECT_EQ("", text(set[0]));

    // Two registrations of one N-port are one entry; the later one counts.
    ASSERT_EQ(0, m()->getAllLIRRObjects(session, records));
    ASSERT_EQ(1u, records.size());
    auto* lirr = static_cast<ObjTypeELSLIRR*>(records[0]);
    EXPECT_EQ("005210000000c9000001", text(lirr->oid));
    EXPECT_EQ(0u, lirr->Conditional);
    OID_t lirrOid = oidOf("");
    m()->getLIRROid(session, oidOf(kNport, 8), lirrOid);
    EXPECT_EQ("005210000000c9000001", text(lirrOid));
    EXPECT_EQ(8u, lirrOid.sessionId);
    freeAll(records);

    ASSERT_EQ(0, m()->getAllRLIRObjects(session, records));
    ASSERT_EQ(1u, records.size());
    auto* rlir = static_cast<ObjTypeELSRLIR*>(records[0]);
    EXPECT_EQ("0053" "10000000c9000001" "3ff36300" "00000011", text(rlir->oid));
    EXPECT_EQ("00:00:00 01/01/2004", text(rlir->TimeStamp));
    EXPECT_EQ(1, m()->getNumberOfRLIR(session, oidOf(kNport)));
    freeAll(records);

    ASSERT_EQ(0, m()->getAllSwitchRNIDObjects(session, records));
    ASSERT_EQ(1u, records.size());
    auto* sw = static_cast<ObjTypeELSSwitchRNID*>(records[0]);
    EXPECT_EQ("0054100000051e000001", text(sw->oid));
    EXPECT_EQ(kSwitch1, text(sw->Owner));
    EXPECT_EQ("010203", text(sw->NodeParameters));

    for (uint32_t proc : {170u, 171u, 172u, 174u}) EXPECT_EQ(1u, reads(proc)) << proc;
}

TEST_F(FiconCache, EventsMarkKindsForReloadingOnEveryFabric) {
    ASSERT_NO_FATAL_FAILURE(openOther());
    ASSERT_EQ(0, m()->buildHierarchy(session));
    ASSERT_EQ(0, m()->buildHierarchy(other));
    ASSERT_EQ(0, m()->getAllRLIRObjects(session, records));
    ASSERT_EQ(0, m()->getAllRNIDObjects(session, records));
    ASSERT_EQ(0, m()->getAllRLIRObjects(other, records));
    auto* second = m()->findHandler(other->GetFabricOIDText());
    ASSERT_NE(nullptr, second);
    ASSERT_NE(handler(), second);
    EXPECT_TRUE(second->m_rlirLoaded.load());

    deliver(197);
    EXPECT_FALSE(second->m_rlirLoaded.load());  // whatever switch reported it
    freeAll(records);
    ASSERT_EQ(0, m()->getAllRLIRObjects(session, records));
    ASSERT_EQ(0, m()->getAllRNIDObjects(session, records));
    EXPECT_EQ(2u, reads(172));
    EXPECT_EQ(1u, reads(170));  // untouched by an RLIR event

    deliver(196, 1);
    freeAll(records);
    ASSERT_EQ(0, m()->getAllRNIDObjects(session, records));
    EXPECT_EQ(2u, reads(170));

    // A lost connection of a fabric with no handler makes none.
    size_t handlers = m()->handlerCount();
    EXPECT_EQ(0, m()->connectionLost(oidOf("0009" "2000000000000099")));
    EXPECT_EQ(handlers, m()->handlerCount());
    OID_t fabric = oidOf(session->GetFabricOIDText());
    EXPECT_EQ(0, m()->connectionLost(fabric));
    EXPECT_FALSE(handler()->m_rlirLoaded.load());
    EXPECT_TRUE(handler()->m_rnidLoaded.load());
    EXPECT_EQ(0, m()->fabricChanged(fabric));
    EXPECT_FALSE(handler()->m_rnidLoaded.load());
    EXPECT_FALSE(second->m_switchRnidLoaded.load());
}

TEST_F(FiconCache, SingleObjectsTheCacheDoesNotHoldBecomePlaceholders) {
    ASSERT_EQ(0, m()->buildHierarchy(session));
    ASSERT_EQ(0, m()->getAllRLIRObjects(session, records));
    size_t held = handler()->entryCount(83);
    // A record that arrived after the load, of an N-port with one already.
    ASSERT_TRUE(sim.modify(addr(1), "rlir 20:03:00:05:1e:00:00:02 10:00:00:00:c9:00:00:01 b1=2 v2=0x22 v4=1072915260"));
    OID_t fresh = oidOf("0053" "10000000c9000001" "3ff3633c" "00000022");
    ObjTypeELSRLIR* r = nullptr;
    ASSERT_EQ(0, m()->getRLIRObject(session, fresh, &r));
    // The refresh took the record with this identifier, not the first one.
    EXPECT_EQ(0x22u, r->TransactionID);
    EXPECT_EQ(2, r->Format);
    EXPECT_EQ(kNport, text(r->Owner));
    EXPECT_EQ(sid(), r->oid.sessionId);
    orvFreeObject(r);
    EXPECT_EQ(held + 1, handler()->entryCount(83));
    size_t before = reads(172);
    ASSERT_EQ(0, m()->getRLIRObject(session, fresh, &r));  // found, valid: not read again
    orvFreeObject(r);
    EXPECT_EQ(before, reads(172));
    EXPECT_EQ(held + 1, handler()->entryCount(83));

    // An identifier no switch has: an empty record, and the entry stays not
    // valid (read again on the next request).
    OID_t unknown = oidOf("0053" "10000000c9000001" "00000001" "00000001");
    ASSERT_EQ(0, m()->getRLIRObject(session, unknown, &r));
    EXPECT_EQ("", text(r->Owner));
    EXPECT_EQ(0u, r->TransactionID);
    EXPECT_EQ("", text(r->TimeStamp));
    orvFreeObject(r);
    ASSERT_EQ(0, m()->getRLIRObject(session, unknown, &r));
    orvFreeObject(r);
    EXPECT_EQ(before + 2, reads(172));

    ObjTypeELSNodeRNID* n = nullptr;
    EXPECT_EQ(-3, m()->getRNIDObject(session, oidOf("005210000000c9000001"), &n));  // an LIRR identifier
    EXPECT_EQ(-3, m()->getRNIDObject(session, oidOf(""), &n));
    OID_t node = oidOf("0051" "10000000c9000077" "5000000000000001");
    ASSERT_EQ(0, m()->getRNIDObject(session, node, &n));
    orvFreeObject(n);
    size_t nodes = handler()->entryCount(81);
    ASSERT_EQ(0, m()->getRNIDObject(session, node, &n));
    orvFreeObject(n);
    EXPECT_EQ(nodes, handler()->entryCount(81));
}

TEST_F(FiconCache, AFabricThatDoesNotSupportTheReadsIsAnsweredEmpty) {
    ASSERT_EQ(-36, errTranslation(-10003));
    ASSERT_EQ(0, m()->buildHierarchy(session));
    ASSERT_TRUE(sim.overrideStatus(addr(0), 170, -10003, 1));
    EXPECT_EQ(0, m()->getNumberOfRNID(session, oidOf(kNport)));
    EXPECT_FALSE(handler()->supportedBySAPI());
    ObjTypeELSNodeRNID* n = nullptr;
    size_t before = reads(170);
    EXPECT_EQ(-21, m()->getRNIDObject(session, oidOf("0051" "10000000c9000001" "5000000000000001"), &n));
    EXPECT_EQ(-21, m()->getAllLIRRObjects(session, records));
    EXPECT_EQ(before, reads(170));
    EXPECT_EQ(0u, reads(171));
    m()->fabricChanged(oidOf(""));
    EXPECT_FALSE(handler()->supportedBySAPI());
    deliver(196, 0);
    EXPECT_EQ(3, m()->getNumberOfRNID(session, oidOf(kNport)));
    EXPECT_TRUE(handler()->supportedBySAPI());
}

TEST_F(FiconCache, ModeIsBitZeroOfTheSwitchsWord) {
    ASSERT_EQ(0, m()->buildHierarchy(session));
    int mode = -1, capable = -1;
    ASSERT_EQ(0, m()->getMode(session, kProxyWwn, &mode, &capable));
    EXPECT_EQ(1, mode);
    EXPECT_EQ(1, capable);
    ASSERT_EQ(0, m()->setMode(session, kProxyWwn, 0));
    ASSERT_EQ(0, m()->getMode(session, kProxyWwn, &mode, &capable));
    EXPECT_EQ(0, mode);
    // The access's own codes come back untranslated.
    char unknown[8] = {0x10, 0, 0, 0, 0, 0, 0, 0x55};
    EXPECT_EQ(-1, m()->getMode(session, unknown, &mode, &capable));
    ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " unavail proc 173"));
    EXPECT_EQ(-10200, m()->setMode(session, kProxyWwn, 1));
}

TEST_F(FiconCache, TheManagerIsMadeOnceAndRegistersItsFiveEventsEachTime) {
    FICONManager::dispose();
    size_t base = EventManager::instance()->rawCallbackCount();
    std::vector<FICONManager*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i) threads.emplace_back([&seen, i] { seen[i] = FICONManager::instance(); });
    for (auto& t : threads) t.join();
    for (FICONManager* p : seen) EXPECT_EQ(seen[0], p);
    EXPECT_EQ(base + 5, EventManager::instance()->rawCallbackCount());
    FICONManager::dispose();
    EXPECT_FALSE(FICONManager::exists());
    EXPECT_EQ(base, EventManager::instance()->rawCallbackCount());
    FICONManager::instance();
    EXPECT_EQ(base + 5, EventManager::instance()->rawCallbackCount());
}

// An event line as a switch sends it: the type, times 0 and 1000, the
// reporting switch's WWN and the numbers of the type's body.
std::string eventLine(int type, std::string const& body) {
    return std::to_string(type) + ":0:1000:16:0:0:5:30:0:0:1:" + body + "\n";
}

// The eight numbers of a WWN text, colon-separated.
std::string numbersOf(std::string const& wwn) {
    std::string out;
    for (size_t i = 0; i < wwn.size(); i += 3)
        out += (out.empty() ? "" : ":") + std::to_string(std::stoi(wwn.substr(i, 2), nullptr, 16));
    return out;
}

// A switch-information message for the port map: module ranges of 16 ports
// and one port name per index.
struct SwitchMessage {
    std::vector<pmodule_msg> ranges = {{0, 15}, {16, 31}, {32, 47}};
    std::vector<pwwn_t> names = std::vector<pwwn_t>(48);
    ms_gsw_msg msg;
    SwitchMessage() {
        for (size_t i = 0; i < names.size(); ++i) {
            unsigned char w[8] = {0x20, static_cast<unsigned char>(i), 0, 0x05, 0x1e, 0, 0, 0x01};
            std::memcpy(names[i], w, 8);
        }
        std::memset(&msg, 0, sizeof msg);
        msg.modules.modules_len = static_cast<u_int>(ranges.size());
        msg.modules.modules_val = ranges.data();
        msg.wwns.wwns_len = static_cast<u_int>(names.size());
        msg.wwns.wwns_val = names.data();
    }
};

TEST_F(FiconCache, SwappedPortsAreReadOncePerSwitchAndAnsweredAsPortOids) {
    EXPECT_TRUE(m()->anySwappedPort(session));
    // Switches whose element code reads 4 and 1 have tables ("A4.x" and
    // "A39x" have none), also a switch without swapped ports.
    EXPECT_EQ(2u, handler()->swappedPortTableCount());
    EXPECT_EQ(0u, handler()->swappedPortTable("0002100000051e000002")->size());
    EXPECT_EQ(1u, reads(160));
    EXPECT_EQ(2u, reads(175));

    OID_t port = oidOf("0001200a001122334455", 3);
    OID_t result = oidOf("x");
    m()->getSwappedPortOid(session, kSwitch1, kProxyWwn, port, 0, 5, result);
    EXPECT_EQ("0001201f001122334455", text(result));
    EXPECT_EQ(sid(), result.sessionId);
    m()->getSwappedPortOid(session, kSwitch1, kProxyWwn, port, 3, 2, result);  // index 34
    EXPECT_EQ("00012007001122334455", text(result));
    m()->getSwappedPortOid(session, kSwitch1, kProxyWwn, port, 0, 6, result);
    EXPECT_EQ("", text(result));
    EXPECT_EQ(2u, reads(175));

    SwitchMessage message;
    m()->initPortMap(session, kSwitch1, &message.msg);
    m()->getSwappedPortOid(session, kSwitch1, kProxyWwn, port, 3, 2, result);
    EXPECT_EQ("0001200700051e000001", text(result));

    // A port swapped: the next lookup reads the switch again.
    ASSERT_TRUE(sim.modify(addr(0), "swapped 9 6 0 0"));
    deliver(48);
    m()->getSwappedPortOid(session, kSwitch1, kProxyWwn, port, 0, 6, result);
    EXPECT_EQ("0001200900051e000001", text(result));
    EXPECT_EQ(3u, reads(175));

    // A fabric change: the next question rebuilds every table and drops the
    // port maps.
    deliver(161);
    EXPECT_EQ(1u, handler()->portMapCount());
    EXPECT_TRUE(m()->anySwappedPort(session));
    EXPECT_EQ(2u, reads(160));
    EXPECT_EQ(0u, handler()->portMapCount());
    m()->getSwappedPortOid(session, kSwitch1, kProxyWwn, port, 0, 6, result);
    EXPECT_EQ("00012009001122334455", text(result));

    // A switch asked about for the first time gets its table then.
    m()->getSwappedPortOid(session, "0002100000051e000003", const_cast<char*>("\x10\0\0\x05\x1e\0\0\x03"), port, 0, 1,
                           result);
    EXPECT_EQ("", text(result));
    EXPECT_EQ(3u, handler()->swappedPortTableCount());
}

// The cache hears the events the switches send once eventing runs for the
// fabric (the raw listeners hear them whatever the fabric's notification).
TEST_F(FiconCache, EventsSentByTheSwitchesReloadTheCache) {
    EventSettings::addressRequests.set(5);
    EventSettings::addressWaitMillis.set(200);
    EventManager* events = EventManager::instance();
    events->eventSupported(true);
    ASSERT_EQ(0, events->startEventServer(session, oidOf(session->GetFabricOIDText(), sid()), nullptr));
    EventSettings::addressRequests.reset();
    EventSettings::addressWaitMillis.reset();
    auto send = [&](std::string const& line) {
        return sim.command("event " + addr(0) + " hex " + arptest::hex(line));
    };

    ASSERT_EQ(0, m()->buildHierarchy(session));
    ASSERT_EQ(0, m()->getAllRLIRObjects(session, records));
    ASSERT_EQ(0, m()->getAllRNIDObjects(session, records));
    EXPECT_EQ(1u, reads(172));
    std::string rlir = numbersOf("10:00:00:05:1e:00:00:02") + ":1:" + numbersOf("20:03:00:05:1e:00:00:02") + ":" +
                       numbersOf("10:00:00:00:c9:00:00:01") + ":" + numbersOf("20:00:00:00:c9:00:00:01") + ":0";
    ASSERT_EQ("ok sent=1 closed=0", send(eventLine(197, rlir)));
    ASSERT_TRUE(orvtest::eventually([&] { return !handler()->m_rlirLoaded.load(); }));
    EXPECT_TRUE(handler()->m_rnidLoaded.load());
    freeAll(records);
    ASSERT_EQ(0, m()->getAllRLIRObjects(session, records));
    ASSERT_EQ(0, m()->getAllRNIDObjects(session, records));
    EXPECT_EQ(2u, reads(172));
    EXPECT_EQ(1u, reads(170));

    // A port swapped on the switch: the next port-map lookup reads it again.
    OID_t port = oidOf("0001200a001122334455", 3);
    OID_t result = oidOf("x");
    SwitchMessage message;
    m()->initPortMap(session, kSwitch1, &message.msg);
    m()->getSwappedPortOid(session, kSwitch1, kProxyWwn, port, 3, 2, result);
    EXPECT_EQ("0001200700051e000001", text(result));
    size_t swapped = reads(175);
    ASSERT_FALSE(handler()->swappedPortTable(kSwitch1)->refreshPending());
    ASSERT_TRUE(sim.modify(addr(0), "swapped 9 6 0 0"));
    ASSERT_EQ("ok sent=1 closed=0", send(eventLine(48, numbersOf("10:00:00:05:1e:00:00:01") + ":port 6 swapped")));
    ASSERT_TRUE(orvtest::eventually([&] { return handler()->swappedPortTable(kSwitch1)->refreshPending(); }));
    m()->getSwappedPortOid(session, kSwitch1, kProxyWwn, port, 0, 6, result);
    EXPECT_EQ("0001200900051e000001", text(result));
    EXPECT_EQ(swapped + 1, reads(175));
}

// Lookups hold on to the table and port map they use while rebuilds replace
// them (the sanitizer sees any use of a freed one).
TEST_F(FiconCache, ARebuildNeverFreesATableInUse) {
    SwitchMessage message;
    ASSERT_TRUE(m()->anySwappedPort(session));
    std::atomic<bool> stop{false};
    std::thread rebuilds([&] {
        for (int i = 0; i < 15 && !stop.load(); ++i) {
            deliver(161);
            m()->anySwappedPort(session);
        }
    });
    OID_t port = oidOf("0001200a001122334455");
    for (int i = 0; i < 40; ++i) {
        m()->initPortMap(session, kSwitch1, &message.msg);
        OID_t result = oidOf("x");
        m()->getSwappedPortOid(session, kSwitch1, kProxyWwn, port, 3, 2, result);
        std::string t = text(result);
        EXPECT_TRUE(t == "0001200700051e000001" || t == "00012007001122334455") << t;
        if (i % 4 == 0) deliver(48);
    }
    stop.store(true);
    rebuilds.join();
}

}  // namespace

// An event that marks a kind while the switch answers its read leaves the kind
// to be read again: what came may predate the event. Likewise the swapped
// ports, and a delivery still in flight when the manager is disposed neither
// brings a manager back nor finds the old one.
TEST_F(FiconCache, AnEventDuringALoadLeavesTheKindToBeReadAgain) {
    ASSERT_EQ(0, m()->buildHierarchy(session));
    ASSERT_EQ(0, m()->getAllRNIDObjects(session, records));
    ASSERT_TRUE(handler()->m_rnidLoaded.load());
    struct Case {
        int proc, event;
        std::function<void()> load;
        std::function<bool()> loaded;
    } cases[] = {
        {170, 196, [&] { handler()->initRnid(handle); }, [&] { return handler()->m_rnidLoaded.load(); }},
        {172, 197, [&] { handler()->initRlir(handle); }, [&] { return handler()->m_rlirLoaded.load(); }},
        {160, 48, [&] { handler()->initSwappedPort(handle); }, [&] { return handler()->m_swappedLoaded.load(); }},
    };
    for (auto& c : cases) {
        SCOPED_TRACE(c.proc);
        c.load();  // loaded now, read without delay
        ASSERT_TRUE(c.loaded());
        ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " delay 1000 proc " + std::to_string(c.proc) + " times 1"));
        std::thread reader(c.load);
        std::this_thread::sleep_for(std::chrono::milliseconds(400));
        deliver(c.event);
        reader.join();
        EXPECT_FALSE(c.loaded()) << "a load that overlapped an event counts as loaded";
        sim.command("clear " + addr(0));
    }
}

TEST_F(FiconCache, ADeliveryAfterDisposalMakesNoManager) {
    ASSERT_NE(nullptr, m());
    size_t raw = EventManager::instance()->rawCallbackCount();
    FICONManager::dispose();
    EXPECT_EQ(raw - 5, EventManager::instance()->rawCallbackCount());
    deliver(196);
    EXPECT_FALSE(FICONManager::exists()) << "the event callback made a manager again";
    // The next use makes one that hears the events again.
    ASSERT_NE(nullptr, m());
    EXPECT_EQ(raw, EventManager::instance()->rawCallbackCount());
}
