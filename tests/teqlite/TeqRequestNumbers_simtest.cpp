// The numbers of XML requests against the simulated fabric: every numeric
// element a command reads is read whole and in its range, so that a text
// that is no such number ("0x5" where decimal is read, "7x", a number beyond
// its bits) is refused with -3 and reaches no switch, instead of naming the
// object of its low bits or of its first digits.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/loopback.h"
#include "support/xml_check.h"
#include "tests/zelt/session/session_support.h"

using orvtest::checkedAnswer;
using orvtest::xmlAnswer;
using orvtest::xmlFault;

namespace {

char const *const kOne = "0002100000051e004801";
char const *const kTwo = "0002100000051e004802";
char const *const kFabric = "0009100000051e004800";
char const *const kAdapter = "000721000000c9480001";

char const *const kScenario = R"(
fabric 10:00:00:05:1e:00:48:00
user admin password 4
switch .1 10:00:00:05:1e:00:48:01 api-version=0x0300006d
firmware v4.1.2
domain 1
port 3 20:03:00:05:1e:00:48:01 type=F type-code=2
slot 0 first=0 last=15
hba 21:00:00:00:c9:48:00:01 20:00:00:00:c9:48:00:01
hba-attr 21:00:00:00:c9:48:00:01 9 1.00
switch .2 10:00:00:05:1e:00:48:02 api-version=0x0300006d
firmware v4.1.2
domain 2
slot 0 first=0 last=15
)";

class XmlNumbers : public sesstest::SessionSim {
protected:
    char const *scenario() const override { return kScenario; }
    void SetUp() override
    {
        SessionSim::SetUp();
        OID_t fabric{};
        sid = std::to_string(open(0, &fabric).sessionId);
        ASSERT_NE("0", sid);
    }
    void TearDown() override
    {
        UnRegisterForEvents();
        SessionSim::TearDown();
    }
    std::string sid;
};

TEST_F(XmlNumbers, ANumberThatIsNotWholeAndInItsRangeIsRefusedUnsent)
{
    // A registration connects before it answers: a connection the call
    // made has arrived once the call returned.
    orvtest::LoopbackListener client;
    ASSERT_NE(0, client.port());
    std::string const port = std::to_string(client.port());
    std::string const reference = "<ObjectReference SessionID='" + sid + "'>";
    auto domainPort = [](std::string const &domain, std::string const &port) {
        return "<Domain>" + domain + "</Domain><Port>" + port + "</Port>";
    };
    auto group = [&](std::string const &start, std::string const &end) {
        return reference + kOne + "</ObjectReference><PortGroup startPort='" + start + "' endPort='" + end + "'/>";
    };
    auto entry = [&](std::string const &index) {
        return "<SwitchOID SessionID='" + sid + "'>" + kOne +
               "</SwitchOID><KTClass>KT_CLASS_PORT</KTClass><KTArea>KT_AREA_CRC</KTArea><Index>" + index + "</Index>";
    };
    auto route = [&](std::string const &in, std::string const &out) {
        return "<Switch switchOID='" + std::string(kOne) + "' SessionID='" + sid + "' inPort='" + in +
               "'/><DestSwitch switchOID='" + std::string(kTwo) + "' SessionID='" + sid + "' outPort='" + out + "'/>";
    };
    auto destination = [](std::string const &port) {
        return "<EventDestination ipAddr='127.0.0.1' port='" + port + "'/>";
    };
    auto target = [](std::string const &start, std::string const &end, std::string const &max) {
        return "<EventTarget startEventId='" + start + "' endEventId='" + end + "' maxEvents='" + max + "'/>";
    };
    auto object = [&](std::string const &attributes, std::string const &sets = "") {
        return reference + kFabric + "</ObjectReference><ObjectDefinition><Object " + attributes +
               "/></ObjectDefinition>" + sets;
    };
    std::string const members = "<Sets><Set><SetMember SessionID='" + sid + "'>0001200300051e004801</SetMember></Set>"
                                "</Sets>";
    std::string const adapterEcho = "<OriginalRequest>\n<DataRequest>\nHBAFirmwareDownload: Filename=\"/tmp/none.bin\"\n"
                                    "</DataRequest>\n</OriginalRequest>\n";
    struct Row {
        char const *command;
        std::string body;
        std::string before = "";  // what the answer holds before the fault block
    } const rows[] = {
        // Identifier parts: the encoders would have named domain 1, domain
        // 0, ports 1 to 3, entry 0 or 12.
        {"EncodeDomainPortRef", domainPort("4294967297", "16")},
        {"EncodeDomainPortRef", domainPort("0x2", "16")},
        {"EncodeDomainPortRef", domainPort("1", "16x")},
        {"EncodeDomainPortRef", domainPort("1", "16 7")},
        {"EncodeSwitchPortGroupOID", group("1", "4294967299")},
        {"EncodeSwitchPortGroupOID", group("0x1", "3")},
        {"EncodeKTThresholdEntryOID", entry("4294967296")},
        {"EncodeKTThresholdEntryOID", entry("0x10")},
        {"EncodeKTThresholdEntryOID", entry("12x")},
        // A route for port 0 or 7, or through exit 5.
        {"SetRouteTableEntry", route("0x5", "7")},
        {"SetRouteTableEntry", route("7x", "7")},
        {"SetRouteTableEntry", route("3", "5e2")},
        // An event client on the port of the low bits or of the first digits.
        {"RegisterForEvents", destination(std::to_string(client.port() + 65536))},
        {"RegisterForEvents", destination(port + "junk")},
        {"RegisterForEvents", destination("-" + port)},
        // Events of other identifiers, or more of them.
        {"GetEvents", target("1x", "5", "1")},
        {"GetEvents", target("1", "4294967296", "1")},
        {"GetEvents", target("1", "5", "2x")},
        // Definitions holding other numbers than the request writes.
        {"CreateFabricObject", object("ObjType='0xF000' DomainId='4294967297' PortId='1'")},
        {"CreateFabricObject", object("ObjType='0xF000' DomainId='1' PortId='0x1g'")},
        {"CreateFabricObject", object("ObjType='10' ZoneName='z1' ZoneType='65537'", members)},
        {"CreateFabricObject", object("ObjType='10' ZoneName='z1' ZoneSubType='1x'", members)},
        {"CreateFabricObject", object("ObjType='22' ZoneMemberTarget='0001200300051e004801' ZMType='1x'")},
        {"CreateFabricObject", object("ObjType='15' PlatformName='p1' PlatformType='65537'",
                                      "<Sets><Set name='PlatformNodeSet'/></Sets>")},
        {"CreateFabricObject",
         object("ObjType='129' FabricOpCode='1' MatrixOpCode='0x10000' NumberOfInitiators='0' NumberOfTargets='0'",
                "<Sets><Set name='InitiatorNodePort'/></Sets>")},
        // Adapter flags of the low bits: 1, read the file.
        {"HBAFirmwareDownload",
         reference + kAdapter + "</ObjectReference><Resource>/tmp/none.bin</Resource><Flags>4294967297</Flags>",
         adapterEcho},
        {"HBAFirmwareDownload",
         reference + kAdapter + "</ObjectReference><Resource>/tmp/none.bin</Resource><Flags>1x</Flags>", adapterEcho},
    };
    for (Row const &row : rows) {
        SCOPED_TRACE(std::string(row.command) + " " + row.body);
        for (int i : {0, 1})
            sim.clearJournal(addr(i));
        EXPECT_EQ(xmlAnswer(row.command, row.before + xmlFault("ERR_INVALID_PARAMETER", -3)),
                  checkedAnswer(row.command, row.body));
        for (int i : {0, 1})
            EXPECT_TRUE(sim.journal(addr(i)).empty()) << "nothing reaches switch " << i;
        EXPECT_FALSE(client.pending()) << "no event client is connected";
    }

    // The exported call refuses the port beyond 16 bits the same way.
    EXPECT_EQ(-3, RegisterForEvents("127.0.0.1", client.port() + 65536));
    EXPECT_FALSE(client.pending());
    EXPECT_EQ(0, RegisterForEvents("127.0.0.1", client.port()));
    EXPECT_TRUE(client.pending());
}

}  // namespace
