// Fabric discovery and switch records end to end: sessions opened through the
// exported call against the simulated fabric, then the session's objects,
// their level objects and the records they build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/oid_text.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "tests/zelt/session/session_support.h"
#include "zelt/events/EventManager.h"
#include "zelt/objects/Fabric.h"
#include "zelt/objects/NodeElements.h"
#include "zelt/objects/ObjectModelUtil.h"
#include "zelt/objects/PortElements.h"
#include "zelt/objects/Switch.h"
#include "zelt/objects/SwitchChildren.h"
#include "zelt/session/FabricProxyEntryList.h"
#include "zelt/session/InitializationMgr.h"
#include "zelt/session/Session.h"
#include "zelt/session/SessionMgr.h"

namespace {

// Switch addresses in load order.
enum { MIXED1, MIXED2, MIXED3, MIXED4, OLDPROXY, NEWEST, NEWEST_PARTNER, OLD22, V32 };

// The switch lines must stay in the order of the enum above, since addr() is given those
// positions. Adjacent literals join into one text, so each command needs its own \n, and the
// literal that ends in role=1 runs on into the next. In serial=\\n the simulator gets a backslash
// and an n, which does not end the command.
const char* kScenario =
    // A v4.1.2 proxy whose switches report API major 3 ('m'), 0, 1 and 2.
    "fabric 10:00:00:05:1e:16:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:16:00:01 api-version=0x0300006d\n"
    "firmware v4.1.2\n"
    "port 0 20:00:00:05:1e:16:01:00\n"
    "port 1 20:01:00:05:1e:16:01:00\n"
    "device 0 21:00:00:e0:8b:16:00:01 20:00:00:e0:8b:16:00:01 type=127\n"
    "device 1 21:00:00:e0:8b:16:00:03 20:00:00:e0:8b:16:00:03 type=1\n"
    "device 9 21:00:00:e0:8b:16:00:02 20:00:00:e0:8b:16:00:02\n"
    "switch .2 10:00:00:05:1e:16:00:02 api-version=0x00000041\n"
    "firmware v2.3.0\n"
    "port 0 20:00:00:05:1e:16:02:00\n"
    "switch .3 10:00:00:05:1e:16:00:03 api-version=0x01000041\n"
    "firmware v3.0.2\n"
    "switch .4 10:00:00:05:1e:16:00:04 api-version=0x02000041\n"
    "firmware v4.0.0\n"
    // A v2.6.1 proxy reporting API major 3.
    "fabric 10:00:00:05:1e:17:00:00\n"
    "user admin password 4\n"
    "switch .11 10:00:00:05:1e:17:00:01 api-version=0x03000041\n"
    "firmware v2.6.1\n"
    // A v4.1.2 switch with eight modules and every record field set.
    "fabric 10:00:00:05:1e:18:00:00\n"
    "user admin password 4\n"
    "switch .21 10:00:00:05:1e:18:00:01 api-version=0x03000041 modules=8 first-module=1 model=16.2 state=2 role=1"
    " serial=\\n ql-partner=10:00:00:05:1e:18:00:02 syslog=10.0.0.1;10.0.0.2 sntp=ntp1.example;ntp2.example"
    " dns=10.1.1.1;10.1.1.2 outband=10.9.0.1 gateway=10.9.0.254\n"
    "set banner \"Authorized staff\"\n"
    "firmware v4.1.2\n"
    "name \"newest\"\n"
    "port 0 20:00:00:05:1e:18:01:00\n"
    "switch .22 10:00:00:05:1e:18:00:02 api-version=0x03000041\n"
    "firmware v4.1.2\n"
    // A switch of firmware 2.2: slow discovery.
    "fabric 10:00:00:05:1e:19:00:00\n"
    "user admin password 4\n"
    "switch .31 10:00:00:05:1e:19:00:01\n"
    "firmware v2.2\n"
    "name \"old\"\n"
    "port 0 20:00:00:05:1e:19:01:00\n"
    // A v3.2.0 switch of model 7 without a picture of its own.
    "fabric 10:00:00:05:1e:1a:00:00\n"
    "user admin password 4\n"
    "switch .41 10:00:00:05:1e:1a:00:01 api-version=0x03000041 model=7 picture=none\n"
    "firmware v3.2.0\n";

using orvtest::oidOf;
using orvtest::text;

// "0002" + the WWN's 16 digits of a scenario WWN written with colons.
std::string oidText(char const* type, std::string wwn) {
    // Only the WWN is rewritten, so any type prefix works: "001a" with "21:00:00:e0:8b:16:00:01"
    // gives "001a210000e08b160001".
    std::string digits;
    for (char c : wwn)
        if (c != ':') digits += c;
    return type + digits;
}

// Adds the scenario and two record readers to the base, which opens the session and reads objects
// and journals. Records from switchRecord belong to the test, while expectPicture frees its own.
class ObjectModelSim : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }
    // The switch record through the session (freed by the caller).
    ObjTypeSwitch* switchRecord(std::string const& t, int* rc = nullptr) {
        // Without rc the helper itself expects code 0. With rc it only passes the code on, which
        // is how tests of failing builds call it. A failed build returns null because r starts as
        // null.
        ObjTypeGeneric* r = nullptr;
        int code = session->GetSingleObjectInSession(oidOf(t, sid()), &r);
        if (rc != nullptr) *rc = code;
        else EXPECT_EQ(0, code);
        return reinterpret_cast<ObjTypeSwitch*>(r);
    }
    // The switch's picture record has that size.
    void expectPicture(std::string const& sw, uint32_t bytes, int32_t width, int32_t height) {
        // The picture's oid is "0090" in front of the whole switch oid, type digits included, so
        // it begins "00900002".
        ObjTypeGeneric* g = nullptr;
        ASSERT_EQ(0, session->GetSingleObjectInSession(oidOf("0090" + sw, sid()), &g));
        auto* gif = reinterpret_cast<ObjTypeSwitchGIF*>(g);
        EXPECT_EQ(bytes, gif->GIFBufLen);
        EXPECT_EQ(width, gif->GIFWidth);
        EXPECT_EQ(height, gif->GIFHeight);
        EXPECT_EQ(sw, text(gif->Owner));
        // Compares six raw bytes, because the buffer holds image data and not NUL-terminated text.
        EXPECT_EQ(0, std::memcmp(gif->GIFBuf, "GIF89a", 6));
        EXPECT_EQ(0, orvFreeObject(g));
    }
};

}  // namespace

// Opens a fabric whose four switches report different API majors and checks that each gets its own
// level class, then follows the proxy's ports to the N-ports, nodes and devices hanging on them.
TEST_F(ObjectModelSim, QuickDiscoveryBindsEachSwitchItsLevel) {
    openOk(MIXED1);
    sdd* fabric = session->FindFabricObject();
    ASSERT_NE(nullptr, fabric);
    std::string proxyVersion;
    EXPECT_TRUE(fabric->get("ProxySwitchVersion", proxyVersion));
    EXPECT_EQ("v4.1.2", proxyVersion);
    unsigned short fabVersion = 0;
    EXPECT_TRUE(fabric->get("fabVersion", &fabVersion));
    // The proxy runs v4.1.2, yet the fabric is at 12300, the level the v2.3.0 switch has below.
    // The fabric's level is thus not simply that of its proxy.
    EXPECT_EQ(12300, fabVersion);
    EXPECT_NE(nullptr, dynamic_cast<Fabric_2_3*>(fabric->getVerObj()));
    // A cast to a base class also accepts derived ones, so the tests pair a cast that succeeds
    // with one to the next higher class that fails.
    EXPECT_EQ(nullptr, dynamic_cast<Fabric_2_0*>(fabric->getVerObj()));
    EXPECT_EQ(4, fabric->setSize("setSwitch"));

    auto* s1 = dynamic_cast<Switch_3_0*>(level(oidText("0002", "10:00:00:05:1e:16:00:01")));
    ASSERT_NE(nullptr, s1);
    // API major 3 in the high byte of 0x0300006d leads to Switch_3_0 with sublevel 30000.
    EXPECT_EQ(30000, s1->GetSubLevel());
    auto* s2 = dynamic_cast<Switch_2_3*>(level(oidText("0002", "10:00:00:05:1e:16:00:02")));
    ASSERT_NE(nullptr, s2);
    EXPECT_EQ(nullptr, dynamic_cast<Switch_2_0*>(s2));
    EXPECT_EQ(12300, s2->GetLevel());
    auto* s3 = dynamic_cast<Switch_2_3*>(level(oidText("0002", "10:00:00:05:1e:16:00:03")));
    ASSERT_NE(nullptr, s3);
    EXPECT_EQ(nullptr, dynamic_cast<Switch_2_0*>(s3));
    // Major 1 with v3.0.2 shares the class Switch_2_3 with the v2.3.0 switch; the sublevel 13020
    // is what sets it apart.
    EXPECT_EQ(13020, s3->GetSubLevel());
    // Major 2 lands between the others: Switch_2_0, but not Switch_3_0.
    auto* s4 = dynamic_cast<Switch_2_0*>(level(oidText("0002", "10:00:00:05:1e:16:00:04")));
    ASSERT_NE(nullptr, s4);
    EXPECT_EQ(nullptr, dynamic_cast<Switch_3_0*>(s4));
    EXPECT_TRUE(EventManager::instance()->isEventSupported());

    // The proxy's ports hang under its module with their numbers; per-port
    // objects beside them.
    std::string port0 = oidText("0001", "20:00:00:05:1e:16:01:00");
    auto* p0 = dynamic_cast<Port_3_0*>(level(port0));
    ASSERT_NE(nullptr, p0);
    EXPECT_EQ(0, p0->GetPortIndex());
    unsigned short portType = 0;
    EXPECT_TRUE(object(port0)->get("PortType", &portType));
    EXPECT_EQ(327, portType);
    // Statistics and error objects reuse the port's WWN under types "0012" and "0013".
    EXPECT_NE(nullptr, dynamic_cast<PortStats_2_3*>(level(oidText("0012", "20:00:00:05:1e:16:01:00"))));
    EXPECT_NE(nullptr, dynamic_cast<PortErrors_2_3*>(level(oidText("0013", "20:00:00:05:1e:16:01:00"))));

    // Name-server entries on known ports: N-port, node, device of the port's level.
    std::string nport = oidText("001a", "21:00:00:e0:8b:16:00:01");
    ASSERT_NE(nullptr, object(nport));
    EXPECT_TRUE(object(nport)->get("PortType", &portType));
    // The scenario gives this entry type=127, which ends up as 320; the entry with type=1 further
    // down becomes 324.
    EXPECT_EQ(320, portType);
    // The link is kept on both sides, from N-port to switch port and back, so both sets are
    // checked.
    EXPECT_TRUE(object(nport)->setExists("setAttchPort", port0));
    EXPECT_TRUE(object(port0)->setExists("setAttchPort", nport));
    EXPECT_NE(nullptr, dynamic_cast<NPort_3_0*>(level(nport)));
    std::string node = oidText("0004", "20:00:00:e0:8b:16:00:01");
    std::string device = oidText("0005", "20:00:00:e0:8b:16:00:01");
    EXPECT_NE(nullptr, dynamic_cast<Node_3_0*>(level(node)));
    EXPECT_NE(nullptr, dynamic_cast<Device_2_0*>(level(device)));
    EXPECT_TRUE(object(node)->setExists("setPorts", nport));
    EXPECT_TRUE(object(node)->setExists("setDevice", device));
    EXPECT_TRUE(object(device)->setExists("setNode", node));
    EXPECT_TRUE(object(oidText("001a", "21:00:00:e0:8b:16:00:03"))->get("PortType", &portType));
    EXPECT_EQ(324, portType);
    EXPECT_EQ(nullptr, object(oidText("001a", "21:00:00:e0:8b:16:00:02")));  // on no known port
}

// The scenario has this switch report API major 3, but firmware v2.6.1 decides the level, so
// fabric and switch stay at 22600 and Switch_2_0.
TEST_F(ObjectModelSim, ProxyOfFirmware261KeepsItsSwitchesAt22600) {
    openOk(OLDPROXY);
    sdd* fabric = session->FindFabricObject();
    unsigned short fabVersion = 0;
    EXPECT_TRUE(fabric->get("fabVersion", &fabVersion));
    EXPECT_EQ(22600, fabVersion);
    SanElement* element = level(oidText("0002", "10:00:00:05:1e:17:00:01"));
    EXPECT_NE(nullptr, dynamic_cast<Switch_2_0*>(element));
    EXPECT_EQ(nullptr, dynamic_cast<Switch_3_0*>(element));
    // The journal is not cleared beforehand, so this covers the opening of the session too.
    EXPECT_TRUE(msCalls(OLDPROXY, 0x509).empty());  // "v2.6" is never asked for its API version
}

// A busy answer, -86, is repeated up to five requests in all and then returned to the caller. The
// fixture's 20 ms pause keeps the waiting short.
TEST_F(ObjectModelSim, BusyDiscoveryIsTriedFiveTimes) {
    ASSERT_EQ("ok", sim.command("ms-status " + addr(MIXED1) + " 0x501 -86").substr(0, 2));
    sim.clearJournal(addr(MIXED1));
    // Uses open and not openOk because the failure is the expected result; the session reference
    // stays empty.
    EXPECT_EQ(-86, open(MIXED1));
    EXPECT_EQ(5u, msCalls(MIXED1, 0x501).size());

    // An answer one switch short counts as busy.
    ASSERT_EQ("ok", sim.command("ms-clear " + addr(MIXED1)).substr(0, 2));
    // The forced status had to be cleared first, or the -86 below could still come from it and not
    // from the short answer.
    ASSERT_EQ("ok", sim.command("modify " + addr(MIXED1) + " set discovery-short 1").substr(0, 2));
    // Without clearing, the five requests of the first half would be counted again and give ten.
    sim.clearJournal(addr(MIXED1));
    EXPECT_EQ(-86, open(MIXED1));
    EXPECT_EQ(5u, msCalls(MIXED1, 0x501).size());
}

// Builds the record of a switch whose scenario line fills nearly every field, then changes the
// module count on the switch and builds it again.
TEST_F(ObjectModelSim, NewestSwitchRecord) {
    openOk(NEWEST);
    std::string sw = oidText("0002", "10:00:00:05:1e:18:00:01");
    // Cuts off the four type digits "0002", leaving the 16 WWN digits that the child oids are put
    // together from.
    std::string wwn = sw.substr(4);
    ObjTypeSwitch* r = switchRecord(sw);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, r->objType);
    EXPECT_EQ(sw, text(r->oid));
    EXPECT_EQ(sid(), r->oid.sessionId);
    EXPECT_EQ(7, r->VersionMark);
    EXPECT_EQ(33000, r->APIVersion);
    EXPECT_STREQ("v4.1.2", r->FirmwareVersion.text);
    EXPECT_EQ(6u, r->FirmwareVersion.length);
    EXPECT_STREQ("newest", r->SwitchName.text);
    EXPECT_STREQ("16.2", r->Model.text);
    // state=2 and role=1 in the scenario become 561 and 566. The v2.2 switch, whose line sets
    // neither, has 560 and 568 in its record.
    EXPECT_EQ(561, r->SwitchState);
    EXPECT_EQ(566, r->SwitchRole);
    EXPECT_STREQ("10.9.0.1", r->OutBandAddr);
    EXPECT_STREQ("10.9.0.254", r->IPGateway);
    // The session was opened with a password, but the record's password field stays empty.
    EXPECT_STREQ("", r->LoginPassword);
    EXPECT_STREQ("", r->MfgSerialNumber.text);  // one line feed counts as no serial
    EXPECT_EQ(0u, r->MfgSerialNumber.length);
    EXPECT_EQ(1, r->QLPartnerEnabled);
    EXPECT_EQ(oidText("0002", "10:00:00:05:1e:18:00:02"), text(r->QLPartner));
    EXPECT_EQ(session->GetFabricOIDText(), text(r->Owner));
    ASSERT_NE(nullptr, r->SecureBanner);
    EXPECT_STREQ("Authorized staff", r->SecureBanner);

    struct Child {
        // Refers into the record and copies nothing, so the table is only valid until r is freed
        // below.
        OID_t const& field;
        // The type digits in front of the switch's WWN. For the picture they are "00900002", since
        // its oid wraps the complete switch oid.
        char const* type;
    } children[] = {{r->SwitchFSPFInterface, "0074"}, {r->SwitchMemoryUsage, "0075"}, {r->SwitchStatusObject, "0076"},
                    {r->SwitchVoltageLevel, "0077"},  {r->SwitchCoreFiles, "0078"},   {r->SwitchSupportLog, "0070"},
                    {r->SwitchErrorLog, "0071"},       {r->SNMPCfg, "0045"},           {r->SwitchRNIDOID, "0054"},
                    {r->SecurityStats, "0032"},        {r->EnclosureObject, "0026"},   {r->SwitchGIF, "00900002"}};
    for (Child const& c : children) {
        EXPECT_EQ(c.type + wwn, text(c.field));
        EXPECT_EQ(sid(), c.field.sessionId) << c.type;
    }
    EXPECT_NE(nullptr, dynamic_cast<SwitchErrorLog*>(level("0071" + wwn)));
    EXPECT_NE(nullptr, dynamic_cast<SNMPCfg*>(level("0045" + wwn)));
    EXPECT_NE(nullptr, dynamic_cast<SecurityStats_3_0*>(level("0032" + wwn)));
    // The enclosure object carries the firmware text of its switch, v4.1.2.
    std::string target;
    EXPECT_TRUE(object("0026" + wwn)->get("TargetVersion", target));
    EXPECT_EQ("v4.1.2", target);

    // Eight modules numbered from 1, slots 5 and 6 skipped.
    EXPECT_EQ(8, r->MaxNumberOfModules);
    std::vector<std::string> modules;
    for (OID_t const* m = r->PortModule; m->oid[0] != '\0'; ++m) modules.push_back(text(*m));
    std::vector<std::string> expected;
    // The module number follows the WWN as eight hex digits, so the tenth ends in "0a". Leaving
    // out 5 and 6 makes eight modules end at number 10.
    for (char const* n : {"00000001", "00000002", "00000003", "00000004", "00000007", "00000008", "00000009",
                          "0000000a"})
        expected.push_back("0017" + wwn + n);
    // Sorting takes the list's own order out of the comparison. The expected texts are already
    // ascending, as "9" sorts before "a".
    std::sort(modules.begin(), modules.end());
    EXPECT_EQ(expected, modules);

    // The three address lists are arrays of fixed-size texts, each closed by an empty one.
    std::vector<std::string> syslog, sntp, dns;
    for (OrvAddrText const* a = r->SysLogDIP; (*a)[0] != '\0'; ++a) syslog.push_back(*a);
    for (OrvAddrText const* a = r->SNTPAddress; (*a)[0] != '\0'; ++a) sntp.push_back(*a);
    for (OrvAddrText const* a = r->NameServerAddrSet; (*a)[0] != '\0'; ++a) dns.push_back(*a);
    EXPECT_EQ(std::vector<std::string>({"10.0.0.1", "10.0.0.2"}), syslog);
    EXPECT_EQ(std::vector<std::string>({"ntp1.example", "ntp2.example"}), sntp);
    EXPECT_EQ(std::vector<std::string>({"10.1.1.1", "10.1.1.2"}), dns);
    // Freed only now, because the child table and the list pointers above all point into this
    // record.
    EXPECT_EQ(0, orvFreeObject(r));

    expectPicture(sw, 392, 126, 25);  // model 16.2

    // The switch now reports two modules: the list holds two, the set keeps eight.
    ASSERT_EQ("ok", sim.command("modify " + addr(NEWEST) + " set modules 2").substr(0, 2));
    // The record is built afresh from the switch, so the changed module count shows at once.
    r = switchRecord(sw);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(2, r->MaxNumberOfModules);
    int listed = 0;
    for (OID_t const* m = r->PortModule; m->oid[0] != '\0'; ++m) ++listed;
    EXPECT_EQ(2, listed);
    EXPECT_EQ(8, object(sw)->setSize("setPortModule"));
    EXPECT_EQ(0, orvFreeObject(r));

    // Passing rc keeps switchRecord from reporting the failure itself. -21 is the code for an oid
    // the session has no object for.
    int rc = 0;
    EXPECT_EQ(nullptr, switchRecord("0002ffffffffffffffff", &rc));
    EXPECT_EQ(-21, rc);
}

// Firmware 2.2 takes the slow discovery and gives the lowest classes, Switch_2_2 and Port_2_2,
// with many record fields left at their plain values.
TEST_F(ObjectModelSim, OldestSwitchRecord) {
    openOk(OLD22);
    sdd* fabric = session->FindFabricObject();
    unsigned short fabVersion = 0;
    EXPECT_TRUE(fabric->get("fabVersion", &fabVersion));
    EXPECT_EQ(12200, fabVersion);
    std::string sw = oidText("0002", "10:00:00:05:1e:19:00:01");
    EXPECT_NE(nullptr, dynamic_cast<Switch_2_2*>(level(sw)));
    EXPECT_EQ(nullptr, dynamic_cast<Switch_2_3*>(level(sw)));
    std::string sfVersion;
    EXPECT_TRUE(object(sw)->get("SFVersion", sfVersion));
    // The scenario says "v2.2" but the property holds "2.2", without the v. The record's
    // FirmwareVersion stays empty at this level.
    EXPECT_EQ("2.2", sfVersion);
    EXPECT_NE(nullptr, dynamic_cast<Port_2_2*>(level(oidText("0001", "20:00:00:05:1e:19:01:00"))));

    ObjTypeSwitch* r = switchRecord(sw);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(568, r->SwitchRole);
    EXPECT_EQ(560, r->SwitchState);
    EXPECT_EQ(1, r->SwitchStatus);
    EXPECT_EQ(12200, r->APIVersion);
    EXPECT_STREQ("", r->FirmwareVersion.text);
    EXPECT_EQ(0, r->VersionMark);
    EXPECT_EQ(1, r->MaxNumberOfModules);
    // The single module's oid is "0017" and the WWN with no number behind it, unlike the numbered
    // modules of the newest switch.
    EXPECT_EQ("0017" + sw.substr(4), text(r->PortModule[0]));
    EXPECT_EQ('\0', r->PortModule[1].oid[0]);
    EXPECT_EQ(0, orvFreeObject(r));
}

TEST_F(ObjectModelSim, V32SwitchGetsTheFirstStatusChildrenAndTheDefaultPicture) {
    openOk(V32);
    std::string sw = oidText("0002", "10:00:00:05:1e:1a:00:01");
    std::string wwn = sw.substr(4);
    ObjTypeSwitch* r = switchRecord(sw);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ("0074" + wwn, text(r->SwitchFSPFInterface));
    EXPECT_EQ("0076" + wwn, text(r->SwitchStatusObject));
    EXPECT_STREQ("", r->SwitchVoltageLevel.oid);
    EXPECT_STREQ("", r->SwitchCoreFiles.oid);
    EXPECT_STREQ("", r->SwitchRNIDOID.oid);
    // The object itself is absent too; it is not just that the record leaves its field empty.
    EXPECT_EQ(nullptr, object("0077" + wwn));
    EXPECT_EQ(0, orvFreeObject(r));

    expectPicture(sw, 440, 126, 26);  // the default: model 7 matches no key and the switch has none
    EXPECT_EQ(1u, sim.journalOf(addr(V32), 41).size());  // the switch was asked for its own picture
}

TEST_F(ObjectModelSim, SyslogAddressesChangeOnTheSwitch) {
    openOk(NEWEST);
    std::string sw = oidText("0002", "10:00:00:05:1e:18:00:01");
    OID_t id = oidOf(sw, sid());
    // The same tag picks the syslog set for adding and for removing.
    const unsigned long tag = 0x800f027aUL;
    char address[] = "10.0.0.9", none[] = "none", zero[] = "0.0.0.0";
    sim.clearJournal(addr(NEWEST));
    ASSERT_EQ(0, switchAddSetMember(session.get(), &id, tag, address));
    ASSERT_EQ(0, switchAddSetMember(session.get(), &id, tag, none));
    auto calls = msCalls(NEWEST, 0x50b);
    ASSERT_EQ(2u, calls.size());
    EXPECT_EQ(15, calls[1].num("arg.gswitch_ng.sw.reserved1"));
    // The switch already has three addresses at this point, so a length of 2 shows that the
    // request carries the change and not the whole set.
    EXPECT_EQ(2, calls[1].num("arg.gswitch_ng.syslog_ip.len"));
    EXPECT_NE(std::string::npos, calls[1].line.find("ADD")) << calls[1].line;
    EXPECT_NE(std::string::npos, calls[1].line.find("none")) << calls[1].line;

    ObjTypeSwitch* r = switchRecord(sw);
    std::vector<std::string> syslog;
    for (OrvAddrText const* a = r->SysLogDIP; (*a)[0] != '\0'; ++a) syslog.push_back(*a);
    // The two scenario addresses come first and the additions follow in the order they were made.
    EXPECT_EQ(std::vector<std::string>({"10.0.0.1", "10.0.0.2", "10.0.0.9", "none"}), syslog);
    EXPECT_EQ(0, orvFreeObject(r));

    ASSERT_EQ(0, switchRemoveSetMember(session.get(), &id, tag, address));
    // Cleared after the removal that succeeds, so the empty journal at the end proves that both
    // refusals with -31 come before any request reaches the switch.
    sim.clearJournal(addr(NEWEST));
    EXPECT_EQ(-31, switchRemoveSetMember(session.get(), &id, tag, none));
    EXPECT_EQ(-31, switchRemoveSetMember(session.get(), &id, tag, zero));
    EXPECT_TRUE(msCalls(NEWEST, 0x50b).empty());
}

// The record build follows the same rule as discovery: five requests while the switch answers -86,
// then that code and no record.
TEST_F(ObjectModelSim, BusySwitchRecordIsBuiltFiveTimes) {
    openOk(NEWEST);
    std::string sw = oidText("0002", "10:00:00:05:1e:18:00:01");
    // Set only after the session is open, so the busy answers hit the record build alone.
    ASSERT_EQ("ok", sim.command("ms-status " + addr(NEWEST) + " 0x50a -86").substr(0, 2));
    sim.clearJournal(addr(NEWEST));
    int rc = 0;
    EXPECT_EQ(nullptr, switchRecord(sw, &rc));
    EXPECT_EQ(-86, rc);
    EXPECT_EQ(5u, msCalls(NEWEST, 0x50a).size());
    ASSERT_EQ("ok", sim.command("ms-clear " + addr(NEWEST)).substr(0, 2));
    // Called without rc, so code 0 is expected here: the failed build left nothing behind that
    // stops a later one.
    ObjTypeSwitch* r = switchRecord(sw);
    ASSERT_NE(nullptr, r);
    EXPECT_EQ(0, orvFreeObject(r));
}
