// Port records without a switch: the code tables, the segmentation texts,
// the reply copies (bounded texts, link distance, configuration flags) and
// the listing of a switch's ports.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>
#include <vector>

#include "foundation/sdd.h"
#include "support/oid_text.h"
#include "zelt/objects/PortElements.h"
#include "zelt/objects/Switch.h"
#include "zelt/session/OrvApiUtil.h"
#include "zelt/session/SessionMgr.h"

namespace {

// Feeds replies built in memory to the port code and checks the numbers, texts and flags that come
// out. The code tables and segmentation texts are plain functions tested on their own. The other
// tests use a fixture that builds the chain of switch, module and port by hand in a registered
// session: the copy looks up the switch through the parent links, and Port::find gets nothing but
// an identifier and must reach the session through its number. Attributes and level objects set on
// that chain select the rule under test.
const unsigned char kSwitch[8] = {0x10, 0, 0, 5, 0x1e, 0x11, 0x22, 0x33};
const unsigned char kPort[8] = {0x20, 0, 0, 5, 0x1e, 0x11, 0x22, 0x33};

TEST(PortCodes, CodesOutsideTheTablesGiveZero) {
    struct Case {
        uint32_t code;
        uint16_t state, type, gbic;
    } cases[] = {
        {0, 0, 0, 0},         {1, 1, 320, 304},     {5, 5, 324, 308},
        {6, 0, 325, 0},       {8, 0, 327, 0},       {9, 0, 329, 0},
        {10, 0, 0, 0},        {0xFFFFFFFFu, 0, 0, 0},
    };
    for (Case const& c : cases) {
        // The tables end at different codes: 5 still has a state and a GBIC type and 6 has
        // neither, while port types go on to 9. Code 9 gives 329 where 8 gives 327, so the type is
        // not the code plus a constant. 0xFFFFFFFF has to give 0 and not wrap round into a table.
        EXPECT_EQ(c.state, portcodes::portState(c.code)) << c.code;
        EXPECT_EQ(c.type, portcodes::portType(c.code)) << c.code;
        EXPECT_EQ(c.gbic, portcodes::gbicType(c.code)) << c.code;
    }
    // The flag starts false, so 0x02 shows that it gets set and 0x85 that it gets cleared again.
    bool nport = false;
    EXPECT_EQ(325, portcodes::attachedType(0x02, &nport));
    EXPECT_TRUE(nport);
    EXPECT_EQ(326, portcodes::attachedType(0x85, &nport));
    EXPECT_FALSE(nport);
    EXPECT_EQ(320, portcodes::attachedType(0x83, &nport));
}

TEST(PortCodes, FirmwareNumberSelectsTheSegmentationLayout) {
    const std::string a = "segmented upstream ";   // first 0x80, second 0x1 in layout A
    const std::string b = "downstream ";           // second 0x1 in layout B
    struct Case {
        int32_t firmware;
        std::string text;
    } cases[] = {{30, ""}, {31, a}, {40, a},   {41, b},   {99, b},  {100, ""}, {309, ""},
                 {310, a}, {409, a}, {410, b}, {9999, b}, {-1, ""}};
    // The numbers tried lie on both sides of each change: layout A holds for 31 to 40 and 310 to
    // 409, layout B for 41 to 99 and from 410 on, and the others give no text.
    for (Case const& c : cases) EXPECT_EQ(c.text, portcodes::segmentationText(c.firmware, 0x80, 0x1)) << c.firmware;

    // Five bits give five words: 0x20 and 0x4 in the first reason, and 0x1000000, 0x800000 and 0x2
    // in the second. The last possible word carries no trailing blank, unlike the shorter texts
    // above.
    EXPECT_EQ("segmented upstream loopback Security_Violation Security_Incompatibility",
              portcodes::segmentationText(41, 0x24, 0x1800002));
    // With all 64 bits set just twelve words appear, so bits without a word are passed over. Both
    // layouts then give the same text: they differ in where the bits lie, not in the words or
    // their order.
    std::string all = portcodes::segmentationText(40, 0xFFFFFFFFu, 0xFFFFFFFFu);
    EXPECT_EQ("segmented upstream downstream loopback incompatible domain_overlap zone_conflict fspf_mismatch "
              "disabled_E_Port Platform_DB_conflict Security_Violation Security_Incompatibility",
              all);
    EXPECT_EQ(all, portcodes::segmentationText(410, 0xFFFFFFFFu, 0xFFFFFFFFu));
}

// A registered session with one switch, its module and one port.
class PortObjects : public ::testing::Test {
protected:
    void SetUp() override {
        // A manager left by an earlier test is dropped first, so the fixed identifiers used here
        // cannot meet older objects. The fixture does not delete the session itself; TearDown
        // drops the manager it was added to.
        SessionMgr::KillSessionMgr();
        session = SessionMgr::GetSessionMgr()->CreateNewSession();
        session->SetFabricOIDText("000910000005" "1e000000");
        ASSERT_TRUE(SessionMgr::GetSessionMgr()->AddSession(session));
        // Types are passed in decimal and appear in identifiers as four hex digits: 2 gives 0002
        // and 23 gives 0017. Switch and module can share a WWN because the type sets them apart.
        sw = session->CreateObject(2, kSwitch);
        module = session->CreateObject(23, kSwitch);
        port = session->CreateObject(1, kPort);
        // These two links are the way from the port up to the switch, whose firmware text or level
        // decides the link distance.
        module->addSet("setParent", sw);
        port->addSet("setParent", module);
        element = new Port_2_3(session);
        port->setVerObj(element);
    }
    void TearDown() override { SessionMgr::KillSessionMgr(); }

    // The link distance a first-form copy gives for a reply distance.
    uint16_t copiedDistance(uint32_t distance) {
        ms_gport_msg reply;
        std::memset(&reply, 0, sizeof reply);
        std::memcpy(reply.wwn, kPort, 8);
        reply.link_distance = distance;
        ObjTypePort record;
        // Zeroing also leaves the record's GBIC text pointers null, which this form of the copy
        // accepts.
        std::memset(&record, 0, sizeof record);
        EXPECT_EQ(0, element->CopyPortAttr(port, &record, &reply));
        return record.PortLinkDistance;
    }

    Session* session = nullptr;
    sdd* sw = nullptr;
    sdd* module = nullptr;
    sdd* port = nullptr;
    Port_2_3* element = nullptr;
};

TEST_F(PortObjects, LinkDistanceIsOneLessOnSwitchesOf22600And3_0_2) {
    EXPECT_EQ(5, copiedDistance(5));  // no level object, no firmware text: 12200
    sw->add("SFVersion", std::string("2.6"));
    EXPECT_EQ(4, copiedDistance(5));
    // Zero is reduced as well and wraps in the 16-bit field: 0 - 1 gives 65535.
    EXPECT_EQ(65535, copiedDistance(0));
    sw->add("SFVersion", std::string("2.3"));
    EXPECT_EQ(5, copiedDistance(5));

    // From here on the level object decides, while SFVersion stays at 2.3. Sub-level 13020 is
    // enough at level 12300, and level 22600 is enough at sub-level 0.
    Switch_2_3* level = new Switch_2_3(session);
    level->SetLevel(12300);
    level->SetSubLevel(13020);
    sw->setVerObj(level);
    EXPECT_EQ(4, copiedDistance(5));
    level->SetSubLevel(0);
    EXPECT_EQ(5, copiedDistance(5));
    level->SetLevel(22600);
    EXPECT_EQ(4, copiedDistance(5));

    // The copy made the port's statistics and error children.
    sdd* stats = session->FindObject("0012200000051e112233");
    ASSERT_NE(nullptr, stats);
    EXPECT_TRUE(stats->setExists("setParent", port));
    EXPECT_NE(nullptr, dynamic_cast<PortStats_2_3*>(stats->getVerObj()));
    EXPECT_NE(nullptr, dynamic_cast<PortErrors_2_3*>(session->FindObject("0013200000051e112233")->getVerObj()));
}

TEST_F(PortObjects, TextsOfFullFieldsStayWithinTheRecord) {
    ms_gport_ng_msg reply;
    std::memset(&reply, 0, sizeof reply);
    std::memcpy(reply.wwn, kPort, 8);
    std::memset(reply.gbic_serial, 'S', sizeof reply.gbic_serial);  // no NUL in the field
    std::memset(reply.gbic_mfg, 'M', sizeof reply.gbic_mfg);
    std::memset(reply.port_name, 'N', sizeof reply.port_name);
    // Bits 23, 25, 28 and 31 are set, with 3 in the low part. The speed field holds the low value
    // plus one, so 3 gives 4.
    reply.port_cfg = (1u << 23) | (1u << 25) | (1u << 28) | (1u << 31) | 3;
    reply.link_distance = 2;
    reply.status = 3;
    reply.state = 2;
    reply.seg_version = 41;
    reply.seg_reason1 = 0x20;
    ObjTypePort record;
    std::memset(&record, 0, sizeof record);
    // Exactly the 17 bytes a record block gives each text.
    std::unique_ptr<char[]> serial(new char[17]), vendor(new char[17]);
    record.GBICSerialNum = serial.get();
    record.GBICMfg = vendor.get();
    // This element is not the port's level object, so the copy has to take the port and its
    // Segmented mark from the argument.
    Port_3_0 newest(session);
    port->add("Segmented", static_cast<unsigned short>(1));
    ASSERT_EQ(0, newest.CopyPortAttr3(port, &record, &reply));
    EXPECT_EQ(std::string(16, 'S'), record.GBICSerialNum);
    EXPECT_EQ(std::string(16, 'M'), record.GBICMfg);
    // All 36 bytes of the name are used, and the record's text must still end in a NUL for the
    // comparison below to stop there.
    EXPECT_EQ(36u, record.PortName.length);
    EXPECT_EQ(std::string(36, 'N'), record.PortName.text);
    EXPECT_EQ(8, record.PortStatus);  // status 3, state 2, segmented
    EXPECT_EQ(0x102, record.PortLinkDistance);
    EXPECT_EQ(1, record.TrunkDisable);  // bit 30 clear
    EXPECT_EQ(1, record.PortEnable);
    EXPECT_EQ(0, record.PortCfgPersistentEnable);
    EXPECT_EQ(1, record.PortCfgLockGport);
    EXPECT_EQ(2, record.PortCfgLockLport);
    EXPECT_EQ(4, record.PortCfgSpeed);
    EXPECT_STREQ("segmented ", record.PortLinkInfo.text);
    // Nine letters and the trailing blank. Reason 0x20 gives this word in layout B, which number
    // 41 selects.
    EXPECT_EQ(10u, record.PortLinkInfo.length);
}

TEST_F(PortObjects, FindListsTheSwitchsPortsByIndex) {
    std::string swText = "0002100000051e112233";
    OID_t id = orvtest::oidOf(swText, static_cast<uint32_t>(session->GetSessionID()));
    std::list<OID_t*> out;
    EXPECT_EQ(-21, Port::find(id, -1, out));  // the switch has no level object
    sw->setVerObj(new Switch_3_0(session));
    EXPECT_EQ(-21, Port::find(id, -1, out));  // no module set yet

    // The hierarchy's module set: found before any switch record was built.
    sw->addSet("setPortModules", module);
    module->addSet("setPort", port);
    // The index sits in the port's level object and not in its identifier, so the second port
    // below has none to match.
    element->SetPortIndex(4);
    unsigned char second[8] = {0x20, 1, 0, 5, 0x1e, 0x11, 0x22, 0x33};
    sdd* other = session->CreateObject(1, second);
    module->addSet("setPort", other);  // no level object: listed only for -1
    module->addSet("setPort", std::string("0001ffffffffffffffff"));  // not in the session

    ASSERT_EQ(0, Port::find(id, -1, out));
    // The set has three entries but gives two results: the identifier without an object is passed
    // over and does not fail the call.
    ASSERT_EQ(2u, out.size());
    EXPECT_EQ("0001200000051e112233", orvtest::text(*out.front()));
    EXPECT_EQ(session->GetSessionID(), out.front()->sessionId);
    EXPECT_EQ(-3, Port::find(id, -1, out));  // a list that holds entries is left as it was
    EXPECT_EQ(2u, out.size());
    OIDListCleanUp(out);

    ASSERT_EQ(0, Port::find(id, 4, out));
    ASSERT_EQ(1u, out.size());
    EXPECT_EQ("0001200000051e112233", orvtest::text(*out.front()));
    OIDListCleanUp(out);
    // An index without a port is an error, not a success with an empty list.
    EXPECT_EQ(-21, Port::find(id, 5, out));
    EXPECT_TRUE(out.empty());

    // The record's module set naming the same module lists each port once.
    sw->addSet("setPortModule", module);
    ASSERT_EQ(0, Port::find(id, 4, out));
    EXPECT_EQ(1u, out.size());
    OIDListCleanUp(out);

    OID_t unknown = orvtest::oidOf("0002ffffffffffffffff", static_cast<uint32_t>(session->GetSessionID()));
    EXPECT_EQ(-21, Port::find(unknown, -1, out));
}

}  // namespace
