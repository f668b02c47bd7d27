// Port modules and a port's readings end to end: sessions opened through the
// exported call against the simulated fabric, then the records of modules,
// statistics, error counters and availability through the session's object
// query, and the links and level objects a module's build leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/fabricsim_client.h"
#include "support/oid_text.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortElements.h"

namespace {

// Positions of the four fabrics in kScenario, used to open a session and to address a switch. The
// order must match the order of the "fabric" lines below.
enum { S2300, S2200, S2600, S3100 };

// The slots of the third fabric are the edge cases for port ranges: slot 1 ends at index 0, slot 2
// reaches past the six ports, slot 3 has no line although five modules are announced, and slot 4
// ends before it starts. In the first fabric, counters 4 and 8 are large enough to overflow their
// low word when multiplied by 4, and the period does not fit in 16 bits.
const char* kScenario =
    // Firmware 2.3: ports of every type code, an all-zero entry, statistics set
    // by the switch.
    "fabric 10:00:00:05:1e:21:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:21:00:01 api-version=0x00000041\n"
    "firmware v2.3.0\n"
    "port 0 20:00:00:05:1e:21:01:00 type=F\n"
    "port 1 20:01:00:05:1e:21:01:00 type=E\n"
    "port 2 20:02:00:05:1e:21:01:00 type=N\n"
    "port 3 00:00:00:00:00:00:00:00\n"
    "port 4 20:04:00:05:1e:21:01:00 type=B\n"
    "pstats 0 period=0x12345 4=0:0xC0000000 8=1:0x40000001\n"
    // Firmware 2.2.
    "fabric 10:00:00:05:1e:22:00:00\n"
    "user admin password 4\n"
    "switch .2 10:00:00:05:1e:22:00:01\n"
    "firmware v2.2\n"
    "port 0 20:00:00:05:1e:22:01:00 type=N\n"
    "port 1 20:01:00:05:1e:22:01:00 type=NL\n"
    // Firmware 4.0: five modules, four slots.
    "fabric 10:00:00:05:1e:23:00:00\n"
    "user admin password 4\n"
    "switch .3 10:00:00:05:1e:23:00:01 api-version=0x02000041 modules=5 first-module=0\n"
    "firmware v4.0.0\n"
    "port 0 20:00:00:05:1e:23:01:00 type=N\n"
    "port 1 20:01:00:05:1e:23:01:00 type=F\n"
    "port 2 20:02:00:05:1e:23:01:00 type=E\n"
    "port 3 20:03:00:05:1e:23:01:00\n"
    "port 4 20:04:00:05:1e:23:01:00\n"
    "port 5 20:05:00:05:1e:23:01:00\n"
    "slot 0 state=0 status=0 first=0 last=2 part=PN-1234567890123 serial=SN77 oem=OEM-SERIAL rev=r1.2"
    " beacon=7x mfg=2026-12-01 temps=31,-4,40\n"
    "slot 1 state=5 status=2 first=0 last=0 beacon=12\n"
    "slot 2 first=3 last=9\n"
    "slot 4 first=5 last=2\n"
    // Firmware 4.1, model 'm': one slot of two ports, a device on the first.
    "fabric 10:00:00:05:1e:24:00:00\n"
    "user admin password 4\n"
    "switch .4 10:00:00:05:1e:24:00:01 api-version=0x0300006d modules=1 first-module=0\n"
    "firmware v4.1.2\n"
    "port 0 20:00:00:05:1e:24:01:00 type=F\n"
    "port 1 20:01:00:05:1e:24:01:00 type=F\n"
    "device 0 21:00:00:e0:8b:24:00:01 20:00:00:e0:8b:24:00:01 type=1 fcid=0x010200\n"
    "slot 0 first=0 last=1\n";

using orvtest::oidOf;
using orvtest::text;

// Switch WWNs as plain hex. Identifiers are made by putting a four-digit type in front, such as
// 0002 for the switch and 0017 for a module.
const std::string kSw23 = "100000051e210001";
const std::string kSw22 = "100000051e220001";
const std::string kSw26 = "100000051e230001";
const std::string kSw31 = "100000051e240001";

// Builds a port WWN as in the scenario: "21" and index 1 give 200100051e210100. The index is
// written as two hex digits, so it must stay below 256 to keep the sixteen-digit length.
std::string portWWN(char const* sw, int index) {
    char t[24];
    std::snprintf(t, sizeof t, "20%02x00051e%s0100", index, sw);
    return t;
}

// Adds typed records to the shared base. Most tests check the level object's class first, then
// build a record through it and look at what the build left on the port objects.
class PortReadingsSim : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }
    // A record through the session's query (rc out), freed by the caller.
    template <class R>
    R* record(std::string const& t, int* rc = nullptr, uint32_t id = 0) {
        // An id of 0 stands for the fixture's own session. Without rc the query must succeed; with
        // rc the code goes to the caller, who checks it. In both cases a failed query has to leave
        // the pointer null.
        ObjTypeGeneric* r = nullptr;
        int code = session->GetSingleObjectInSession(oidOf(t, id == 0 ? sid() : id), &r);
        if (rc != nullptr) {
            *rc = code;
        } else {
            EXPECT_EQ(0, code) << t;
        }
        if (code != 0) {
            EXPECT_EQ(nullptr, r);
        }
        return reinterpret_cast<R*>(r);
    }
    // Collects the identifiers up to the empty one that ends the list, so a test sees the ports
    // really listed, which can be fewer than ModulePortCount.
    static std::vector<std::string> ports(ObjTypePortModule const* r) {
        std::vector<std::string> out;
        for (OID_t const* p = r->Port; p->oid[0] != '\0'; ++p) out.push_back(text(*p));
        return out;
    }
    // Reads the type from the port's object and not from a record. It is looked at after a module
    // record, whose build stores it there.
    unsigned short portType(std::string const& port) {
        unsigned short t = 0;
        EXPECT_TRUE(object(port)->get("PortType", &t)) << port;
        return t;
    }
};

}  // namespace

TEST_F(PortReadingsSim, Level12300ModuleFollowsThePortListAsItShrinks) {
    openOk(S2300);
    // 0017 is 23 in hex, the record's objType. At this level the identifier is the type and the
    // switch's WWN, with no slot number behind it.
    std::string module = "0017" + kSw23;
    ASSERT_NE(nullptr, dynamic_cast<PortModule_2_3*>(level(module)));
    auto* r = record<ObjTypePortModule>(module);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(23, r->objType);
    EXPECT_EQ(module, text(r->oid));
    EXPECT_EQ(sid(), r->oid.sessionId);
    EXPECT_EQ("0002" + kSw23, text(r->Owner));
    EXPECT_EQ(sid(), r->Owner.sessionId);
    EXPECT_EQ(0, r->ModuleSlotNumber);
    EXPECT_EQ(4, r->ModulePortCount);  // the all-zero entry is not counted
    EXPECT_EQ(0, r->StartSwitchPortIndex);
    EXPECT_EQ(3665, r->PortModuleState);
    EXPECT_EQ(3681, r->PortModuleStatus);
    EXPECT_EQ(0, r->VersionMark);
    EXPECT_EQ(0u, r->PortModuleSN.length);
    EXPECT_EQ(nullptr, r->PortModuleTempSensorValueSet);
    // Port 3 has the all-zero WWN and is left out, so port 4 follows port 2.
    std::vector<std::string> listed = {"0001" + portWWN("21", 0), "0001" + portWWN("21", 1),
                                       "0001" + portWWN("21", 2), "0001" + portWWN("21", 4)};
    EXPECT_EQ(listed, ports(r));
    EXPECT_EQ(0, orvFreeObject(r));
    // The scenario's codes F, E, N and B become 321, 323, 324 and 326.
    EXPECT_EQ(321, portType(listed[0]));
    EXPECT_EQ(323, portType(listed[1]));
    EXPECT_EQ(324, portType(listed[2]));
    EXPECT_EQ(326, portType(listed[3]));

    // Three ports go and one comes: the set keeps the old ports, the record
    // holds only what the switch lists now, within its block.
    for (char const* gone : {"1", "2", "4"})
        ASSERT_EQ("ok", sim.command("modify " + addr(S2300) + " no-port " + gone).substr(0, 2));
    ASSERT_EQ("ok", sim.command("modify " + addr(S2300) + " port 7 20:07:00:05:1e:21:01:00").substr(0, 2));
    OID_t id = oidOf(module, sid());
    ObjTypeGeneric* g = nullptr;
    // Asks through the exported function this time, which finds the session by the id inside the
    // identifier.
    ASSERT_EQ(0, GetSingleObject(&id, &g));  // the exported query
    r = reinterpret_cast<ObjTypePortModule*>(g);
    // Left on the switch are port 0, the all-zero entry 3 and the new port 7. Two of them count.
    EXPECT_EQ(2, r->ModulePortCount);
    std::string added = "0001" + portWWN("21", 7);
    EXPECT_EQ(std::vector<std::string>({listed[0], added}), ports(r));
    EXPECT_EQ(0, orvFreeObject(r));
    // The four earlier ports stay linked and port 7 joins them, so the set holds at least 5 while
    // the record lists 2. The set must not be taken for the switch's present port list.
    EXPECT_GE(object(module)->setSize("setPort"), 5);
    auto* port = dynamic_cast<Port_2_3*>(level(added));
    ASSERT_NE(nullptr, port);
    EXPECT_EQ(12300, port->GetLevel());
    // The list is now 0, 3, 7, so port 7 stands at position 2. The index is neither the port
    // number 7 nor its place 1 in the record.
    EXPECT_EQ(2, port->GetPortIndex());  // its position in the switch's list, the zero entry counted
    EXPECT_EQ(320, portType(added));

    // A failing port list leaves the set as it was and gives no record.
    int before = object(module)->setSize("setPort");
    // Makes call 0x118 fail once, so the next record has no port list to work from.
    ASSERT_EQ("ok", sim.command("ms-status " + addr(S2300) + " 0x118 -1 times 1").substr(0, 2));
    int rc = 0;
    EXPECT_EQ(nullptr, record<ObjTypePortModule>(module, &rc));
    EXPECT_NE(0, rc);
    EXPECT_EQ(before, object(module)->setSize("setPort"));
}

TEST_F(PortReadingsSim, Level12200ModuleCodesAndBindsItsPorts) {
    openOk(S2200);
    std::string module = "0017" + kSw22;
    // The two casts together pin the class: it has to be the 2.2 module and not the 2.3 one.
    ASSERT_NE(nullptr, dynamic_cast<PortModule_2_2*>(level(module)));
    ASSERT_EQ(nullptr, dynamic_cast<PortModule_2_3*>(level(module)));
    std::string p0 = "0001" + portWWN("22", 0), p1 = "0001" + portWWN("22", 1);
    // A port without a level object gets the module's level class.
    delete object(p1)->getVerObj();
    // The pointer has to be cleared after the delete. Otherwise the object would keep the address
    // of a freed level object, and the build would not see that one is missing.
    object(p1)->setVerObj(nullptr);
    auto* r = record<ObjTypePortModule>(module);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, r->ModulePortCount);
    EXPECT_EQ(std::vector<std::string>({p0, p1}), ports(r));
    EXPECT_EQ(0, orvFreeObject(r));
    // N and NL give 324 and 325 here, unlike in a slot of the next level, where an N code gives
    // 320.
    EXPECT_EQ(324, portType(p0));
    EXPECT_EQ(325, portType(p1));
    auto* port = dynamic_cast<Port_2_2*>(level(p1));
    ASSERT_NE(nullptr, port);
    EXPECT_EQ(nullptr, dynamic_cast<Port_2_3*>(port));
    EXPECT_EQ(12200, port->GetLevel());
    EXPECT_EQ(1, port->GetPortIndex());
}

TEST_F(PortReadingsSim, Level22600SlotRecords) {
    openOk(S2600);
    std::string sw = "0002" + kSw26;
    // A slot's module identifier has eight more hex digits, the slot number: slot(2) ends in
    // 00000002.
    auto slot = [&](int n) {
        char t[12];
        std::snprintf(t, sizeof t, "%08x", n);
        return "0017" + kSw26 + t;
    };
    ASSERT_NE(nullptr, dynamic_cast<PortModule_2_0*>(level(slot(0))));
    auto* r = record<ObjTypePortModule>(slot(0));
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(slot(0), text(r->oid));
    EXPECT_EQ(sw, text(r->Owner));
    EXPECT_EQ(sid(), r->Owner.sessionId);
    EXPECT_EQ(3, r->VersionMark);
    EXPECT_EQ(0, r->ModuleSlotNumber);
    // First index 0 and last index 2, both included: 2 - 0 + 1 = 3 ports.
    EXPECT_EQ(3, r->ModulePortCount);
    EXPECT_EQ(0, r->StartSwitchPortIndex);
    // A zero state and status are replaced by 3665 and 3681, the values the 12300 module shows.
    // Slot 1 below, with state 5 and status 2, keeps its own numbers.
    EXPECT_EQ(3665, r->PortModuleState);  // state 0 and status 0
    EXPECT_EQ(3681, r->PortModuleStatus);
    std::vector<std::string> three = {"0001" + portWWN("23", 0), "0001" + portWWN("23", 1), "0001" + portWWN("23", 2)};
    EXPECT_EQ(three, ports(r));
    EXPECT_EQ("PN-1234567890123", text(r->PortModulePartNumber));  // fills its 16 characters
    // All 16 characters are used, so no NUL ends the text on the switch's side and the length has
    // to stop at the field's size.
    EXPECT_EQ(16u, r->PortModulePartNumber.length);
    EXPECT_EQ("SN77", text(r->PortModuleSN));
    EXPECT_EQ("OEM-SERIAL", text(r->PortModuleOEMSN));
    EXPECT_EQ("r1.2", text(r->PortModuleRevision));
    EXPECT_EQ("2026-12-01", text(r->PortModuleMfgDate));
    ASSERT_EQ(3, r->PortModuleNumTempSensors);
    ASSERT_NE(nullptr, r->PortModuleTempSensorValueSet);
    EXPECT_EQ(31, r->PortModuleTempSensorValueSet[0]);
    EXPECT_EQ(-4, r->PortModuleTempSensorValueSet[1]);
    EXPECT_EQ(40, r->PortModuleTempSensorValueSet[2]);
    // The sensor values must start at a multiple of four, whatever the lengths of the lists before
    // them.
    EXPECT_EQ(0, reinterpret_cast<uintptr_t>(r->PortModuleTempSensorValueSet) % 4);
    // The beacon setting arrives as text; its leading digits are taken and the rest is ignored.
    EXPECT_EQ(7, r->PortModuleBeaconEnable);  // "7x"
    EXPECT_EQ(0, orvFreeObject(r));
    for (int i = 0; i < 3; ++i) {
        auto* port = dynamic_cast<Port_2_0*>(level(three[i]));
        ASSERT_NE(nullptr, port) << three[i];
        EXPECT_EQ(nullptr, dynamic_cast<Port_3_0*>(port));
        EXPECT_EQ(i, port->GetPortIndex());
        // Building the slot's record links each port back to the slot, beside setting its level
        // object and index.
        EXPECT_TRUE(object(three[i])->setExists("setParent", slot(0)));
    }
    EXPECT_EQ(320, portType(three[0]));  // an N_Port code gives 320 in a slot
    EXPECT_EQ(321, portType(three[1]));

    // Last index 0: no port, whatever the first index.
    r = record<ObjTypePortModule>(slot(1));
    ASSERT_NE(nullptr, r);
    // First and last are both 0, which the usual sum would count as one port. A last index of 0 is
    // read as an empty slot instead.
    EXPECT_EQ(0, r->ModulePortCount);
    EXPECT_TRUE(ports(r).empty());
    EXPECT_EQ(5, r->PortModuleState);
    EXPECT_EQ(2, r->PortModuleStatus);
    EXPECT_EQ(12, r->PortModuleBeaconEnable);
    EXPECT_EQ(0, r->PortModuleNumTempSensors);
    EXPECT_EQ(0, object(slot(1))->setSize("setPort"));
    EXPECT_EQ(0, orvFreeObject(r));

    // A range reaching past the switch's list links nothing.
    r = record<ObjTypePortModule>(slot(2));
    ASSERT_NE(nullptr, r);
    // 9 - 3 + 1 = 7 is reported as the slot states it, though the switch lists just ports 0 to 5.
    // Count and list can differ, so the list has to be walked to its end mark and not by the
    // count.
    EXPECT_EQ(7, r->ModulePortCount);
    EXPECT_EQ(3, r->StartSwitchPortIndex);
    EXPECT_TRUE(ports(r).empty());
    EXPECT_EQ(0, orvFreeObject(r));

    // A last index below the first: no port, not a count wrapped round.
    r = record<ObjTypePortModule>(slot(4));
    ASSERT_NE(nullptr, r);
    // First 5 and last 2 would give 2 - 5 + 1 = -2; the count must be 0.
    EXPECT_EQ(0, r->ModulePortCount);
    EXPECT_TRUE(ports(r).empty());
    EXPECT_EQ(0, orvFreeObject(r));

    // A module without a slot of its number; a switch that fails.
    int rc = 0;
    EXPECT_EQ(nullptr, record<ObjTypePortModule>(slot(3), &rc));
    // The module object exists because the switch announces five modules, but no slot data answers
    // for it. That gives -21, whereas an identifier the session does not hold gives -22, as the
    // last test shows.
    EXPECT_EQ(-21, rc);
    // Call 0x60f now fails, and its -1 must reach the caller unchanged.
    ASSERT_EQ("ok", sim.command("ms-status " + addr(S2600) + " 0x60f -1").substr(0, 2));
    EXPECT_EQ(nullptr, record<ObjTypePortModule>(slot(0), &rc));
    EXPECT_EQ(-1, rc);
}

TEST_F(PortReadingsSim, Level33000SlotGivesItsPortsTheNewestClassAndItsSubLevel) {
    openOk(S3100);
    std::string module = "0017" + kSw31 + "00000000";
    auto* m = dynamic_cast<PortModule_3_0*>(level(module));
    ASSERT_NE(nullptr, m);
    // The sub-level is kept apart from the level, 30000 against 33000, and the module hands both
    // on to its ports below.
    EXPECT_EQ(30000, m->GetSubLevel());
    auto* r = record<ObjTypePortModule>(module);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(7, r->VersionMark);
    EXPECT_EQ(2, r->ModulePortCount);
    EXPECT_EQ(0, r->PortModuleBeaconEnable);  // empty beacon text
    EXPECT_EQ(0, orvFreeObject(r));
    // The ports must have come out of the module's build with the 3.0 class, both level numbers
    // and their position in the switch's list.
    for (int i = 0; i < 2; ++i) {
        auto* port = dynamic_cast<Port_3_0*>(level("0001" + portWWN("24", i)));
        ASSERT_NE(nullptr, port);
        EXPECT_EQ(33000, port->GetLevel());
        EXPECT_EQ(30000, port->GetSubLevel());
        EXPECT_EQ(i, port->GetPortIndex());
    }
}

// The switch counts four-byte words and the record gives bytes, so byte counters are multiplied by
// 4 across both 32-bit halves. Frame counters are passed on as they are.
TEST_F(PortReadingsSim, StatisticsCountBytes) {
    openOk(S2300);
    std::string stats = "0012" + portWWN("21", 0);
    ASSERT_NE(nullptr, dynamic_cast<PortStats_2_3*>(level(stats)));
    OID_t id = oidOf(stats, sid());
    ObjTypeGeneric* g = nullptr;
    ASSERT_EQ(0, GetSingleObject(&id, &g));
    auto* r = reinterpret_cast<ObjTypePortStats*>(g);
    EXPECT_EQ(18, r->objType);
    EXPECT_EQ(stats, text(r->oid));
    EXPECT_EQ(sid(), r->oid.sessionId);
    EXPECT_EQ(0, r->PortStatsReset);
    // 0x12345 does not fit in the field, and the leading 1 is lost.
    EXPECT_EQ(0x2345, r->RateSamplePeriod);  // low 16 bits of the period
    // 0xC0000000 times 4 is 0x300000000: the low half becomes 0 and 3 carries into the high half.
    EXPECT_EQ(3u, r->RateTxByte.high);       // 0:0xC0000000 words
    EXPECT_EQ(0u, r->RateTxByte.low);
    // The low half 0x40000001 times 4 is 0x100000004, so 4 stays and 1 carries; the high half is 1
    // times 4 plus that carry, 5.
    EXPECT_EQ(5u, r->CntTxByte.high);  // 1:0x40000001 words
    EXPECT_EQ(4u, r->CntTxByte.low);
    // A counter the scenario does not set has its own number in the high half and 1000 more in the
    // low half. Here 4 times 1005 is 4020, with no carry.
    EXPECT_EQ(4u * 5, r->RateRxByte.high);  // the switch's counter 5: 5:1005 words
    EXPECT_EQ(4u * 1005, r->RateRxByte.low);
    EXPECT_EQ(0u, r->RateTxFrame.high);  // frame counters unchanged
    EXPECT_EQ(1000u, r->RateTxFrame.low);
    EXPECT_EQ(10u, r->CntTxFrame.high);
    EXPECT_EQ(1010u, r->CntTxFrame.low);
    EXPECT_EQ(23u, r->CntTxMcastFrames.high);
    EXPECT_EQ(1023u, r->CntTxMcastFrames.low);
    EXPECT_EQ(0, orvFreeObject(r));
    // One request must be enough for the whole record.
    EXPECT_EQ(1u, msCalls(S2300, 0x607).size());

    int rc = 0;
    ASSERT_EQ("ok", sim.command("ms-status " + addr(S2300) + " 0x607 -1").substr(0, 2));
    EXPECT_EQ(nullptr, record<ObjTypePortStats>(stats, &rc));
    EXPECT_EQ(-1, rc);
}

TEST_F(PortReadingsSim, ErrorCountersOfASwitchPort) {
    openOk(S2300);
    std::string errors = "0013" + portWWN("21", 1);
    ASSERT_NE(nullptr, dynamic_cast<PortErrors_2_3*>(level(errors)));
    // Drops the calls made while the session opened, so the counts below belong to this record
    // alone.
    sim.clearJournal(addr(S2300));
    auto* r = record<ObjTypePortErrors>(errors);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(19, r->objType);
    EXPECT_EQ(errors, text(r->oid));
    // Port index 1: the switch's counter i is 2100 + i.
    struct {
        CNT64_t const& field;
        uint32_t low;
    } expected[] = {{r->CntTxLinkResets, 2101},      {r->CntRxLinkResets, 2100},     {r->CntTxOfflineSequences, 2103},
                    {r->CntRxOfflineSequences, 2102}, {r->CntLinkFailures, 2104},     {r->CntInvalidCRCErrors, 2105},
                    {r->CntSyncLosses, 2109},         {r->CntTooManyRdys, 2116},      {r->CntRxEncOutFrames, 2119},
                    {r->CntMcastTimedOuts, 2120},     {r->CntRxLCs, 2121}};
    for (auto const& e : expected) {
        EXPECT_EQ(0u, e.field.high);
        EXPECT_EQ(e.low, e.field.low);
    }
    EXPECT_EQ(0, orvFreeObject(r));
    auto calls = msCalls(S2300, 0x60b);
    ASSERT_EQ(1u, calls.size());
    // The request carries -1 instead of index 1, yet the counters are those of port 1: the port is
    // not chosen by this field.
    EXPECT_EQ(-1, calls[0].num("arg.perrs.port_index"));
    EXPECT_TRUE(msCalls(S2300, 0x626).empty());
}

TEST_F(PortReadingsSim, ErrorCountersOfAnNPortAreAskedByItsPortId) {
    openOk(S3100);
    // 001a is 26, an N-port, here the device attached to switch port 0 in the fourth fabric.
    std::string nportText = "001a210000e08b240001";
    sdd* nport = object(nportText);
    ASSERT_NE(nullptr, nport);
    unsigned short type = 0;
    ASSERT_TRUE(nport->get("PortType", &type));
    ASSERT_EQ(324, type);
    // The N-port's errors object as the N-port's record makes it.
    __wwn wwn = objmodel::toWWN(nport->get("WWN"));
    sdd* errors = session->CreateObject(19, wwn.bytes);
    ASSERT_NE(nullptr, errors);
    // The build finds the port to ask about through "setParent", and the type of that parent
    // decides which call is made. Both this link and the level object must be in place before the
    // record is asked for.
    errors->addSet("setParent", nport);
    errors->setVerObj(new PortErrors_2_3(session.get()));
    sim.clearJournal(addr(S3100));
    auto* r = record<ObjTypePortErrors>("0013210000e08b240001");
    ASSERT_NE(nullptr, r);
    // Counter 1 of port 0 is 2001, where port 1 of the test before gave 2101.
    EXPECT_EQ(2001u, r->CntTxLinkResets.low);  // the counters of switch port 0
    EXPECT_EQ(0, orvFreeObject(r));
    auto calls = msCalls(S3100, 0x626);
    ASSERT_EQ(1u, calls.size());
    // The index field carries the device's port id from the scenario, and the WWN sent with it is
    // that of the switch port, not of the device.
    EXPECT_EQ(0x010200, calls[0].num("arg.perrs.port_index"));
    EXPECT_EQ("20:00:00:05:1e:24:01:00", calls[0].get("arg.perrs.wwn"));
    EXPECT_TRUE(msCalls(S3100, 0x60b).empty());

    // An N-port attached to no switch port.
    unsigned char lone[8] = {0x21, 0, 0, 0xe0, 0x8b, 0x24, 0, 0x09};
    sdd* other = session->CreateObject(26, lone);
    // The type marks the parent as an N-port, but nothing links it to a switch port. The build
    // cannot tell which port to ask and gives -7.
    other->add("PortType", static_cast<unsigned short>(325));
    other->setVerObj(new NPort_3_0(session.get()));
    sdd* otherErrors = session->CreateObject(19, lone);
    otherErrors->addSet("setParent", other);
    otherErrors->setVerObj(new PortErrors_2_3(session.get()));
    int rc = 0;
    EXPECT_EQ(nullptr, record<ObjTypePortErrors>("0013210000e08b240009", &rc));
    EXPECT_EQ(-7, rc);
}

TEST_F(PortReadingsSim, Availability) {
    openOk(S3100);
    std::string port = portWWN("24", 1);
    std::string text36 = "0036" + port;
    sdd* o = session->CreateObject(54, text36);
    ASSERT_NE(nullptr, o);
    o->setVerObj(new PortAvailability(session.get()));
    // Asks with id 77 instead of the session's own. The record's identifier repeats the caller's
    // id, while the owner carries that of the session.
    auto* r = record<ObjTypePortAvailability>(text36, nullptr, 77);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(54, r->objType);
    EXPECT_EQ(text36, text(r->oid));
    EXPECT_EQ(77u, r->oid.sessionId);  // the caller's
    EXPECT_EQ("0001" + port, text(r->Owner));
    EXPECT_EQ(sid(), r->Owner.sessionId);
    EXPECT_EQ(1u, r->NumberOfFailures);  // the switch answers the port index, 10, 20, 30 ...
    EXPECT_EQ(10u, r->TotalOfflineTime);
    EXPECT_EQ(20u, r->TotalUpTime);
    EXPECT_EQ(30u, r->TotalDownTime);
    EXPECT_EQ(0, orvFreeObject(r));

    // A port the switch does not know: the translated code, no record.
    PortAvailability element(session.get());
    // The out pointer starts as a non-null address, so the check below shows that a failed build
    // sets it to null.
    ObjTypeGeneric* g = reinterpret_cast<ObjTypeGeneric*>(&element);
    EXPECT_EQ(-21, element.BuildObject(oidOf("0036200900051e240001", sid()), &g));
    EXPECT_EQ(nullptr, g);
}

TEST_F(PortReadingsSim, UnknownObjectsAndBrokenParents) {
    openOk(S2300);
    // These level objects are called directly, without the session's query in front, so the codes
    // come from their own lookups. No object exists for the identifiers used, and statistics,
    // errors and modules each answer with a code of their own.
    PortStats_2_3 stats(session.get());
    PortErrors_2_3 errors(session.get());
    PortModule_2_3 module(session.get());
    PortModule_2_0 slot(session.get());
    ObjTypeGeneric* g = nullptr;
    EXPECT_EQ(-8, stats.BuildObject(oidOf("0012ffffffffffffffff", sid()), &g));
    EXPECT_EQ(-9, errors.BuildObject(oidOf("0013ffffffffffffffff", sid()), &g));
    EXPECT_EQ(-22, module.BuildObject(oidOf("0017ffffffffffffffff", sid()), &g));
    EXPECT_EQ(-22, slot.BuildObject(oidOf("0017ffffffffffffffff00000001", sid()), &g));
    EXPECT_EQ(nullptr, g);

    // Children whose "setParent" names nothing the session holds.
    unsigned char wwn[8] = {0x20, 0x0f, 0, 0x05, 0x1e, 0x21, 0x01, 0};
    for (unsigned short type : {18, 19}) {
        sdd* child = session->CreateObject(type, wwn);
        // The parent's WWN has 0e where the children have 0f, and no port of either WWN is in the
        // scenario. The children are found, so the failure comes one step later than above and
        // gives -7.
        child->addSet("setParent", std::string("0001200e00051e210100"));
        if (type == 18) child->setVerObj(new PortStats_2_3(session.get()));
        else child->setVerObj(new PortErrors_2_3(session.get()));
    }
    int rc = 0;
    EXPECT_EQ(nullptr, record<ObjTypePortStats>("0012200f00051e210100", &rc));
    EXPECT_EQ(-7, rc);
    EXPECT_EQ(nullptr, record<ObjTypePortErrors>("0013200f00051e210100", &rc));
    EXPECT_EQ(-7, rc);
}
