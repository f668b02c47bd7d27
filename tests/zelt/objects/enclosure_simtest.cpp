// A switch's chassis against the simulated switch: the enclosure record at
// each firmware level, the control-processor, WWN-card, blade and FRU-log
// children its build creates, and the chassis text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include <orvane/orvapi.h>

#include "support/oid_text.h"
#include "support/sim_session_test.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/SwitchChildren.h"

namespace {

// The EnclosureSim tests register an enclosure object by hand with enclosureOf, after open() has
// set the session, and then fetch records by identifier text. The enclosure fetch comes before any
// fetch of a child, because building that record is what puts the control-processor, card and
// blade objects into the session. A fetched record belongs to the test until orvFreeObject. The
// closing test goes the other way in and lets session discovery make the objects.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:6e:00
user admin password 4
switch .1 10:00:00:05:1e:00:6e:01 chassis=c1 cps=2 blades=2
name "chassis one"
firmware v4.1.0
set chassis-text ip=10.0.0.1\nip=10.0.0.2\ndirector-a\n
switch .2 10:00:00:05:1e:00:6e:02 chassis=c1 blades=1 fans=0 psupplies=1 chassis-type=9 wwn-cards=0
firmware v3.1.2
)";
// These bytes and the scenario's WWNs for .1 and .2 have to change together, since objects are
// created from the bytes and answered by the simulated switches.
const unsigned char kOne[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0x6e, 0x01};
const unsigned char kTwo[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0x6e, 0x02};
const std::string kOneDigits = "100000051e006e01";
// Only the leading digit differs from kOneDigits. Control processors and WWN cards are identified
// under this WWN, blades and FRU configurations under the switch's own, so the two cannot be
// swapped in an expected identifier.
const std::string kChassisDigits = "500000051e006e01";  // the simulated chassis WWN

class EnclosureSim : public orvtest::SimSessionTest {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(loadText(kScenario)); }
    // The enclosure object of a switch with the firmware texts the switch
    // record gives it.
    sdd* enclosureOf(unsigned char const* wwn, std::string target, std::string sfVersion = "") {
        sdd* sw = session->CreateObject(2, wwn);
        // A switch object that already has a level object keeps it, so repeated calls for one
        // switch do not bind another.
        if (sw->getVerObj() == nullptr) bindLevelObject(sw, new LogSanElement(session));
        sdd* e = session->CreateObject(38, wwn);
        e->addSet("setParent", sw);
        e->add("TargetVersion", target);
        e->add("SFVersion", sfVersion);
        // Unlike the switch, the enclosure gets a fresh level object on each call, with both
        // version texts already in place.
        bindLevelObject(e, new SwitchEnclosure_2_0(session));
        return e;
    }
    uint32_t sid() { return static_cast<uint32_t>(session->GetSessionID()); }
    template <class R>
    int get(std::string const& text, R** out) {
        // The text names the object and sid() the session it is looked up in. R has to match the
        // type prefix of the text, because the cast below checks nothing.
        OID_t oid = orvtest::oidOf(text, sid());
        return GetSingleObject(&oid, reinterpret_cast<ObjTypeGeneric**>(out));
    }
    ObjTypeSwitchEnclosure* enclosure(unsigned char const* wwn) {
        OID_t oid;
        // Type 38 is 0x26, so kOne becomes "0026100000051e006e01". Only that text goes on; get()
        // attaches the session id.
        WWNtoOID(const_cast<unsigned char*>(wwn), 38, &oid);
        ObjTypeSwitchEnclosure* r = nullptr;
        // A failed fetch is recorded without ending the test, which is why callers assert the
        // pointer before they read the record.
        EXPECT_EQ(0, get(orvtest::text(oid), &r));
        return r;
    }

    // Null until the test calls open(); the helpers above dereference it.
    Session* session = nullptr;
};

std::string fruConfig(std::string const& digits, int kind, int number) {
    char tail[16];
    // Kind 3 and number 2 give "000300000002", twelve digits that fit the buffer as long as each
    // value stays within four hex digits.
    std::snprintf(tail, sizeof tail, "%04x%04x%04x", kind, 0, number);
    return "0046" + digits + tail;
}

}  // namespace

TEST_F(EnclosureSim, NewestFirmwareFillsEveryGroupAndMakesTheChildren) {
    ASSERT_NE(nullptr, session = open(0));
    sdd* object = enclosureOf(kOne, "v4.1.0");
    ObjTypeSwitchEnclosure* r = enclosure(kOne);
    ASSERT_NE(nullptr, r);
    std::string id = "0026" + kOneDigits;
    EXPECT_EQ(38, r->objType);
    EXPECT_EQ(7, r->VersionMark);
    EXPECT_EQ(2, r->ChassisType) << "the chassis's two switches";
    // The scenario puts both switches in chassis c1, so switch 2 is listed although only switch 1
    // was asked. An empty entry ends the list.
    EXPECT_EQ("0002" + kOneDigits, orvtest::text(r->SwitchOIDSet[0]));
    EXPECT_EQ("0002100000051e006e02", orvtest::text(r->SwitchOIDSet[1]));
    EXPECT_STREQ("", r->SwitchOIDSet[2].oid);
    // Part and serial number carry the texts of WWN card 0; a switch without such a card leaves
    // the serial number empty, as the older-firmware test checks.
    EXPECT_EQ("WWN0", orvtest::text(r->ChassisPartNumber));
    EXPECT_EQ("SNWWN0", orvtest::text(r->ChassisSerialNumber));
    EXPECT_EQ("Orvane", orvtest::text(r->VendorPartNumber));

    ASSERT_EQ(2, r->NumberOfBlowers);
    ASSERT_EQ(2, r->NumberOfPowerSupplies);
    for (int i = 0; i < 2; ++i) {
        // FRU numbers count from 1 while the arrays count from 0. The fan at index 1 has number 2
        // in its configuration identifier, yet its part text is FAN1.
        EXPECT_EQ(fruConfig(kOneDigits, 3, i + 1), orvtest::text(r->Blowers[i].KTFRUCfg));
        EXPECT_EQ(sid(), r->Blowers[i].KTFRUCfg.sessionId);
        EXPECT_EQ(7, r->Blowers[i].VersionMark);
        EXPECT_EQ(fruConfig(kOneDigits, 2, i + 1), orvtest::text(r->PowerSupplies[i].KTFRUCfg));
    }
    EXPECT_EQ("FAN1", orvtest::text(r->Blowers[1].FanPartNumber));
    EXPECT_EQ("SNPS0", orvtest::text(r->PowerSupplies[0].PSSerialNumber));
    ASSERT_EQ(3, r->NumberOfTempSensors);
    EXPECT_EQ(32, r->TempSensors[2].SensorValue);

    // The log's identifier wraps the enclosure's whole identifier, type prefix included, and not
    // just the WWN.
    EXPECT_EQ("0073" + id, orvtest::text(r->FRULog));
    sdd* log = session->FindObject(("0073" + id).c_str());
    ASSERT_NE(nullptr, log);
    // Nothing has fetched the log yet, so both the object and its level object come from the
    // enclosure build.
    EXPECT_NE(nullptr, dynamic_cast<FRULog*>(log->getVerObj()));
    // The scenario's chassis text splits at its newlines: two ip= lines give the addresses and the
    // third line gives the name.
    EXPECT_EQ("director-a", orvtest::text(r->ChassisName));
    EXPECT_STREQ("10.0.0.1", r->IPAddresses[0].IPAddress);
    EXPECT_STREQ("10.0.0.2", r->IPAddresses[1].IPAddress);
    EXPECT_STREQ("", r->IPAddresses[2].IPAddress);

    // A child identifier is its type, a WWN and an eight-digit index that starts at 0.
    std::string cp0 = "0033" + kChassisDigits + "00000000", cp1 = "0033" + kChassisDigits + "00000001";
    EXPECT_EQ(cp0, orvtest::text(r->CPOIDSet[0]));
    EXPECT_EQ(cp1, orvtest::text(r->CPOIDSet[1]));
    EXPECT_STREQ("", r->CPOIDSet[2].oid);
    EXPECT_EQ("0034" + kChassisDigits + "00000000", orvtest::text(r->WWNCardOIDSet[0]));
    EXPECT_EQ("0035" + kOneDigits + "00000001", orvtest::text(r->BladeOIDSet[1]));
    // Freeing the record leaves the child objects in the session, so the fetches below still find
    // them.
    EXPECT_EQ(0, orvFreeObject(r));
    EXPECT_NE(nullptr, object);

    ObjTypeCP* cp = nullptr;
    ASSERT_EQ(0, get(cp1, &cp));
    EXPECT_EQ(2, cp->Index) << "one more than the object's index";
    // Only Index is shifted. The slot and the FRU number keep the identifier's 1.
    EXPECT_EQ(1, cp->CPSlotNumber);
    EXPECT_EQ(7, cp->VersionMark);
    EXPECT_EQ("v4.1.0", orvtest::text(cp->CPFirmwareVersion));
    EXPECT_EQ(fruConfig(kOneDigits, 0, 1), orvtest::text(cp->KTFRUCfg));
    EXPECT_EQ("CP1", orvtest::text(cp->CPPartNumber));
    orvFreeObject(cp);

    ObjTypeWWNCard* card = nullptr;
    ASSERT_EQ(0, get("0034" + kChassisDigits + "00000000", &card));
    EXPECT_EQ(0, card->Index);
    EXPECT_EQ(7, card->VersionMark);
    EXPECT_STREQ("", card->KTFRUCfg.oid) << "a chassis of another type than 9";
    orvFreeObject(card);

    ObjTypeBlade* blade = nullptr;
    ASSERT_EQ(0, get("0035" + kOneDigits + "00000001", &blade));
    EXPECT_EQ(1, blade->BladeSlotNumber);
    EXPECT_EQ("BLADE1", orvtest::text(blade->BladePartNumber));
    EXPECT_EQ(7, blade->VersionMark);
    // The FRU number is the slot itself, without the added 1 that fans and power supplies get.
    EXPECT_EQ(fruConfig(kOneDigits, 1, 1), orvtest::text(blade->KTFRUCfg)) << "two blades, the switch known";
    orvFreeObject(blade);
}

TEST_F(EnclosureSim, OlderFirmwareLeavesTheNewerGroupsEmpty) {
    ASSERT_NE(nullptr, session = open(1));
    // The switch has chassis-type=9 in every case, and only the v3.1.2 text turns it into 13.
    // Version v4.0.0 is still too old for the groups that v4.1.0 fills.
    struct Case {
        char const* target;
        char const* sfVersion;
        int chassisType;
    } cases[] = {{"0.0", "v3.1.2", 13}, {"v4.0.0", "", 9}, {"0.0", "v3.0.1", 9}};
    for (Case const& c : cases) {
        // Both texts are set on every pass, the empty one included, so that a version from the
        // pass before cannot decide the result.
        enclosureOf(kTwo, c.target, c.sfVersion);
        ObjTypeSwitchEnclosure* r = enclosure(kTwo);
        ASSERT_NE(nullptr, r) << c.target;
        EXPECT_EQ(c.chassisType, r->ChassisType) << c.target << " " << c.sfVersion;
        EXPECT_EQ(0, r->VersionMark);
        EXPECT_STREQ("", r->FRULog.oid);
        EXPECT_EQ(0u, r->ChassisName.length);
        EXPECT_STREQ("", r->IPAddresses[0].IPAddress);
        EXPECT_EQ(0, r->NumberOfBlowers);
        // The scenario gives this switch one power supply, so the empty entry shows that the group
        // was skipped. The blower count proves less, because the switch has no fans.
        EXPECT_STREQ("", r->PowerSupplies[0].KTFRUCfg.oid);
        EXPECT_EQ(0, r->PowerSupplies[0].VersionMark);
        EXPECT_EQ(0u, r->ChassisSerialNumber.length) << "no WWN card";
        EXPECT_STREQ("", r->WWNCardOIDSet[0].oid);
        orvFreeObject(r);
    }
    std::string fruLog = "0073" + std::string("0026100000051e006e02");
    // Looked up after the loop, so it covers all three cases: none of them may have created a log
    // object.
    EXPECT_EQ(nullptr, session->FindObject(fruLog.c_str()));
}

TEST_F(EnclosureSim, ChassisTextsAreReadWithinBounds) {
    ASSERT_NE(nullptr, session = open(0));
    enclosureOf(kOne, "v4.1.0");
    // Addresses are taken only when a name line follows them. A single plain line is the name, two
    // addresses without a name leave everything empty, and one overlong address discards the valid
    // one and the name as well. The quoted case carries a name with a space.
    struct Case {
        char const* text;
        char const* name;
        char const* first;
        char const* second;
    } cases[] = {
        {"director-b", "director-b", "", ""},
        {"ip=10.0.0.1\\nip=10.0.0.2\\n", "", "", ""},
        {"ip=10.0.0.1\\nip=10.0.0.222222222222222\\nname\\n", "", "", ""},  // an address too long
        {"ip=1.1.1.1\\nip=2.2.2.2\\nname\\n", "name", "1.1.1.1", "2.2.2.2"},
        {"\"ip=1.1.1.1\\\\nip=2.2.2.2\\\\nmy director\"", "my director", "1.1.1.1", "2.2.2.2"},
    };
    for (Case const& c : cases) {
        // One enclosure object serves all cases, so each fetch has to read the text from the
        // switch again.
        ASSERT_TRUE(sim.modify(addr(0), std::string("set chassis-text ") + c.text));
        ObjTypeSwitchEnclosure* r = enclosure(kOne);
        ASSERT_NE(nullptr, r);
        EXPECT_EQ(c.name, orvtest::text(r->ChassisName)) << c.text;
        EXPECT_STREQ(c.first, r->IPAddresses[0].IPAddress) << c.text;
        EXPECT_STREQ(c.second, r->IPAddresses[1].IPAddress) << c.text;
        orvFreeObject(r);
    }
}

TEST_F(EnclosureSim, ChildrenOfUnknownPlacesAreNotFound) {
    ASSERT_NE(nullptr, session = open(0));
    enclosureOf(kOne, "v4.1.0");
    ObjTypeSwitchEnclosure* r = enclosure(kOne);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0u, Blade_2_0::GetPortModuleNumber(&r->oid)) << "no slot in an enclosure identifier";
    orvFreeObject(r);
    // A blade whose slot the switch no longer reports.
    ASSERT_TRUE(sim.modify(addr(0), "set blades 1"));
    ObjTypeBlade* blade = nullptr;
    // The enclosure fetch above created blades 0 and 1, and the change leaves only slot 0. The
    // identifier was good until then; the fetch now fails and hands out no record to free.
    EXPECT_EQ(-21, get("0035" + kOneDigits + "00000001", &blade));
    EXPECT_EQ(nullptr, blade);
    OID_t slot = orvtest::oidOf("0035" + kOneDigits + "0000002a");
    // The slot is read from the last eight hex digits, 0x2a being 42. No blade object with this
    // identifier is needed.
    EXPECT_EQ(42u, Blade_2_0::GetPortModuleNumber(&slot));
}

TEST_F(EnclosureSim, AnObjectWalkBuildsTheChildrenFromOneEnclosureAnswer) {
    ASSERT_NE(nullptr, session = open(0));
    enclosureOf(kOne, "v4.1.0");
    // Counts the journal entries of call 40 that carry one particular code, written in decimal or
    // in hex: 0x617 is 1559.
    auto enclosureCalls = [&] {
        size_t n = 0;
        for (auto const& call : sim.journalOf(addr(0), 40))
            if (call.line.find("code=1559") != std::string::npos || call.line.find("0x617") != std::string::npos) ++n;
        return n;
    };
    // Drops the calls made while opening the session, so the counts below start from zero.
    sim.clearJournal(addr(0));
    session->setEnclosureCacheOn(true);
    ObjTypeSwitchEnclosure* r = enclosure(kOne);
    ASSERT_NE(nullptr, r);
    ObjTypeWWNCard* card = nullptr;
    EXPECT_EQ(0, get(orvtest::text(r->WWNCardOIDSet[0]), &card));
    ObjTypeBlade* blade = nullptr;
    EXPECT_EQ(0, get(orvtest::text(r->BladeOIDSet[0]), &blade));
    EXPECT_EQ(1u, enclosureCalls()) << "the children read the kept answer";
    // Once the kept answer is dropped, the next blade fetch has to ask the switch again, which
    // raises the count from 1 to 2.
    session->cleanEnclosureCache();
    orvFreeObject(blade);
    // Cleared so that a failing fetch cannot leave the pointer on the freed record.
    blade = nullptr;
    EXPECT_EQ(0, get(orvtest::text(r->BladeOIDSet[0]), &blade));
    EXPECT_EQ(2u, enclosureCalls());
    orvFreeObject(blade);
    orvFreeObject(card);
    orvFreeObject(r);
}

namespace {

const char* const kDiscovered = R"(
fabric 10:00:00:05:1e:00:6f:00
user admin password 4
switch .1 10:00:00:05:1e:00:6f:01 api-version=0x03000041
firmware v4.1.0
name "director"
)";

class DiscoveredDirector : public sesstest::SessionSim {
protected:
    char const* scenario() const override { return kDiscovered; }
};

}  // namespace

// Through the exported calls only: the session's discovery makes the switch,
// its record makes the children, and each child's record comes from the switch.
TEST_F(DiscoveredDirector, TheSwitchsChildrenBuildTheirRecords) {
    OID_t s{}, f{};
    int rc = OrvAPI_EstablishFabricSessionEx(addr(0).c_str(), "admin", "password", &s, &f);
    ASSERT_EQ(0, rc);
    std::string digits = "100000051e006f01";
    OID_t swOid = orvtest::oidOf("0002" + digits, s.sessionId);
    ObjTypeSwitch* sw = nullptr;
    ASSERT_EQ(0, GetSingleObject(&swOid, reinterpret_cast<ObjTypeGeneric**>(&sw)));
    EXPECT_EQ("0026" + digits, orvtest::text(sw->EnclosureObject));
    EXPECT_EQ("0075" + digits, orvtest::text(sw->SwitchMemoryUsage));
    EXPECT_EQ("0045" + digits, orvtest::text(sw->SNMPCfg));
    // The identifiers are copied out because they are part of the record freed on the next line.
    OID_t enclosure = sw->EnclosureObject, memory = sw->SwitchMemoryUsage, snmp = sw->SNMPCfg;
    orvFreeObject(sw);

    ObjTypeSwitchEnclosure* e = nullptr;
    ASSERT_EQ(0, GetSingleObject(&enclosure, reinterpret_cast<ObjTypeGeneric**>(&e)));
    EXPECT_EQ(7, e->VersionMark);
    EXPECT_EQ("0073" + orvtest::text(enclosure), orvtest::text(e->FRULog));
    // kDiscovered sets no chassis text, so this name is supplied by the simulator and not by the
    // scenario.
    EXPECT_EQ("chassis one", orvtest::text(e->ChassisName));
    OID_t cp = e->CPOIDSet[0];
    orvFreeObject(e);
    ObjTypeCP* cpRecord = nullptr;
    EXPECT_EQ(0, GetSingleObject(&cp, reinterpret_cast<ObjTypeGeneric**>(&cpRecord)));
    orvFreeObject(cpRecord);

    ObjTypeSwitchMemoryUsage* m = nullptr;
    ASSERT_EQ(0, GetSingleObject(&memory, reinterpret_cast<ObjTypeGeneric**>(&m)));
    EXPECT_STREQ("memshow of director at level 4\n", m->DataBuffer);
    orvFreeObject(m);
    ObjTypeSNMPCfg* n = nullptr;
    ASSERT_EQ(0, GetSingleObject(&snmp, reinterpret_cast<ObjTypeGeneric**>(&n)));
    EXPECT_EQ("switch director", orvtest::text(n->SystemDescription));
    orvFreeObject(n);
    EXPECT_EQ(0, OrvAPI_CloseSession(&s));
}
