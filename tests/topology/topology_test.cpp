// The topology reader's parts that need no switch: the WWN text reader, the
// status translation, the line parsers of the two web pages, and the checks
// every read makes before it asks a switch.
#include <gtest/gtest.h>

#include <cstring>
#include <list>
#include <memory>
#include <string>

#include "topology/ZIRE_Topology.h"
#include "support/fake_connection.h"

namespace {

struct Records {
    std::list<ZIRE_ISL*> isls;
    std::list<ZIRE_Switch*> switches;
    ~Records() {
        for (auto* i : isls) delete i;
        for (auto* s : switches) delete s;
    }
};

std::string wwnOf(unsigned char const* b) {
    char t[24];
    std::snprintf(t, sizeof t, "%02x %02x %02x %02x %02x %02x %02x %02x", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    return t;
}

TEST(WorldName, ReadsEightPairsWhateverTheSeparatorAndNoFurtherThanTheText) {
    struct Case {
        char const* text;
        char const* bytes;
    } cases[] = {
        {"20:00:12:34:56:78:9a:bc", "20 00 12 34 56 78 9a bc"},
        {"20-00-12-34-56-78-9A-BC", "20 00 12 34 56 78 9a bc"},
        {"1g:00:00:00:00:00:00:01", "10 00 00 00 00 00 00 01"},  // a non-digit counts as 0
        {"20:00:12", "20 00 12 00 00 00 00 00"},                 // short: the rest is 0
        {"", "00 00 00 00 00 00 00 00"},
    };
    for (auto const& c : cases) {
        // The text in a block of its own size, so that a read past its end shows.
        std::unique_ptr<char[]> text(new char[std::strlen(c.text) + 1]);
        std::strcpy(text.get(), c.text);
        WorldName name(text.get(), true);
        EXPECT_EQ(c.bytes, wwnOf(name.value)) << c.text;
    }
    char raw[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    WorldName copied(raw, false);
    EXPECT_EQ("01 02 03 04 05 06 07 08", wwnOf(copied.value));
    EXPECT_EQ("00 00 00 00 00 00 00 00", wwnOf(WorldName(nullptr, true).value));
    char out[8] = {};
    copied.getWWN(out);
    EXPECT_EQ(0, std::memcmp(out, raw, 8));
    copied.getWWN(nullptr);
    EXPECT_EQ(10, WorldName::unNibble('a'));
    EXPECT_EQ(15, WorldName::unNibble('F'));
    EXPECT_EQ(0, WorldName::unNibble('z'));
    char digits[] = "1a2b";
    EXPECT_EQ(0x1a2b, WorldName::unHex(digits, 4));
}

TEST(Topology, TranslatesSwitchStatusesAndRefusesWithoutConnectionOrWithABadList) {
    ZIRE_Topology t;
    EXPECT_EQ(-2105, t.toZireError(-10361));
    EXPECT_EQ(-2104, t.toZireError(-10360));
    EXPECT_EQ(-2102, t.toZireError(-5));
    EXPECT_EQ(-2102, t.toZireError(0));

    Records r;
    EXPECT_EQ(-2101, t.GetAllSwitchesRPC(&r.switches));
    EXPECT_EQ(-2101, t.GetAllISLsRPC(&r.isls));
    EXPECT_EQ(-2101, t.GetALLSwitchesHTTP(&r.switches));
    EXPECT_EQ(-2101, t.GetAllISLsHTTP(&r.isls));
    EXPECT_EQ(-2101, t.SetRPCConnection(nullptr));
    EXPECT_EQ(-2101, t.SetHTTPConnection(nullptr));
    // A connection of another flavour is no RPC connection.
    orvtest::FakeConnection other(ConnectionDescriptor(
        ProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_HTTP(), ProtocolDescriptor::INT_TYPE_HTTP()),
        FabricProxyEntry("admin", "password", IPAddress("127.0.0.1")), ConnectionDescriptor::INT_NON_SECURE_SAN_MODE));
    EXPECT_EQ(0, t.SetRPCConnection(&other));
    EXPECT_EQ(-2101, t.GetAllSwitchesRPC(&r.switches));
    EXPECT_EQ(0, t.ClearHTTPConnection());
}

// One line of the switch page against an open record.
TEST(Topology, SwitchPageLinesFillTheOpenRecord) {
    ZIRE_Topology t;
    struct Case {
        char const* line;
        int result;
        std::string name;
        int domain;
        int type;
        int fcs;
    } cases[] = {
        {"--BEGIN SWITCH", 1, "", -1, -1, 0},
        {"  --END SWITCH  ", -1, "", -1, -1, 0},
        {"switchname=core1", 0, "core1", -1, -1, 0},
        {"switchname: core1", 0, " core1", -1, -1, 0},
        {"switchname=core1 domainid=7", 0, "core1 domainid=7", -1, -1, 0},  // the first key takes the line
        {"domainid=x", 0, "", -1, -1, 0},
        {"domainid=7", 0, "", 7, -1, 0},
        {"switchType= 12", 0, "", -1, 12, 0},
        {"fcs=Primary FCS", 0, "", -1, -1, 1},
        {"fcs=Secondary", 0, "", -1, -1, 2},
        {"fcs=none", 0, "", -1, -1, 0},
        {"switchname", 0, "", -1, -1, 0},   // nothing after the key
        {"switchname=", 0, "", -1, -1, 0},
        {"", 0, "", -1, -1, 0},
    };
    for (auto const& c : cases) {
        ZIRE_Switch sw;
        std::string line = c.line;
        EXPECT_EQ(c.result, t.ParseFabricInfo(line, &sw)) << c.line;
        EXPECT_EQ(c.name, sw.switchName) << c.line;
        EXPECT_EQ(c.domain, sw.domainId) << c.line;
        EXPECT_EQ(c.type, sw.switchType) << c.line;
        EXPECT_EQ(c.fcs, sw.fcsRole) << c.line;
    }
    // Without an open record only the markers count.
    std::string line = "switchname=x";
    EXPECT_EQ(0, t.ParseFabricInfo(line, nullptr));

    ZIRE_Switch sw;
    line = "worldname=10:00:00:05:1e:aa:bb:cc";
    t.ParseFabricInfo(line, &sw);
    EXPECT_EQ("10 00 00 05 1e aa bb cc", wwnOf(sw.wwn));
    // A value longer than its field is cut inside it and stays terminated.
    line = "switchetherIP=" + std::string(40, '9');
    t.ParseFabricInfo(line, &sw);
    EXPECT_EQ(std::string(15, '9'), std::string(sw.etherIP));
    EXPECT_EQ(0, sw.fcIP[0]);
    line = "switchname=" + std::string(300, 'n');
    t.ParseFabricInfo(line, &sw);
    EXPECT_EQ(std::string(127, 'n'), std::string(sw.switchName));
}

TEST(Topology, DomainPageLinesAndLinkLists) {
    ZIRE_Topology t;
    Records r;
    struct Case {
        char const* line;
        int domain;
        int result;
        size_t added;
    } cases[] = {
        {"--BEGIN DOMAIN", 5, -1, 0},
        {"--END DOMAIN", 5, -2, 0},
        {"DomainID=3", 5, 3, 0},
        {"DomainID=x", 5, 5, 0},
        {"DomainReachable=0", 5, -3, 0},
        {"DomainReachable=1", 5, 0, 0},
        {"DomainReachable=", 0, -3, 0},  // no number: the domain passed in stands for it
        {"linkinfo=", 3, 0, 0},
        {"linkinfo=4,1,2,0,0,0;5,7,8,0,0,0", 3, 0, 2},
        {"other=1", 3, 0, 0},
    };
    for (auto const& c : cases) {
        std::string line = c.line;
        size_t before = r.isls.size();
        EXPECT_EQ(c.result, t.ParseFabricInfo2(line, c.domain, &r.isls)) << c.line;
        EXPECT_EQ(c.added, r.isls.size() - before) << c.line;
    }
    ZIRE_ISL* first = *std::next(r.isls.begin(), 0);
    EXPECT_EQ(3, first->srcDomain);
    EXPECT_EQ(4, first->dstDomain);
    EXPECT_EQ(1, first->srcPort);
    EXPECT_EQ(2, first->dstPort);

    struct Links {
        char const* text;
        int count;
        int dst, srcPort, dstPort, a1;
    } lists[] = {
        {"4,1", 1, 4, 1, -1, -1},
        {"4,1,2,0,0,0;", 1, 4, 1, 2, 0},
        {";4,1,2,0,0,0", 2, -1, -1, -1, -1},  // the first link holds no number
        {"4 ,1", 1, 4, -1, -1, -1},           // a blank before the comma ends the numbers
        {" 4, 1", 1, 4, 1, -1, -1},          // blanks before a number are skipped
    };
    for (auto const& l : lists) {
        Records links;
        std::string text = l.text;
        EXPECT_EQ(l.count, t.ParseISLs(text, 9, &links.isls)) << l.text;
        ASSERT_EQ(static_cast<size_t>(l.count), links.isls.size());
        ZIRE_ISL* i = links.isls.front();
        EXPECT_EQ(9, i->srcDomain);
        EXPECT_EQ(l.dst, i->dstDomain) << l.text;
        EXPECT_EQ(l.srcPort, i->srcPort) << l.text;
        EXPECT_EQ(l.dstPort, i->dstPort) << l.text;
        EXPECT_EQ(l.a1, i->linkAttr1) << l.text;
    }
}

// A link list longer than the fabric can hold is read only up to its most
// links, in time linear in what is read: a list of empty links (each still a
// record) well beyond the cap, and one more list into the full list.
TEST(Topology, LinkListsStopAtWhatTheFabricCanHold) {
    ZIRE_Topology t;
    Records r;
    std::string hostile = "linkinfo=" + std::string(ZIRE_Topology::MAX_LINKS + 40000, ';') + "7,1,2";
    EXPECT_EQ(0, t.ParseFabricInfo2(hostile, 3, &r.isls));
    ASSERT_EQ(ZIRE_Topology::MAX_LINKS, r.isls.size());
    EXPECT_EQ(3, r.isls.back()->srcDomain);
    EXPECT_EQ(-1, r.isls.back()->dstDomain);
    std::string more = "4,1,2,0,0,0";
    EXPECT_EQ(0, t.ParseISLs(more, 3, &r.isls));
    EXPECT_EQ(ZIRE_Topology::MAX_LINKS, r.isls.size());

    // Below the cap every link is read, the last one too.
    Records some;
    std::string text = std::string(999, ';') + "7,1,2";
    EXPECT_EQ(1000, t.ParseISLs(text, 3, &some.isls));
    EXPECT_EQ(7, some.isls.back()->dstDomain);
    EXPECT_TRUE(text.empty());
}

}  // namespace
