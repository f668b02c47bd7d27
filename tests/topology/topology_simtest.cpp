// The topology reader against the simulated fabric: the stability polling,
// the switch list and the links over RPC, and both web pages.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "topology/ZIRE_Topology.h"
#include "support/fabric_reads.h"

namespace {

// Builds a fabric of two switches. proxyLines go in after the name line of switch .1, so they
// describe that switch and may hold several lines; switchWords are appended to its switch line and
// must therefore begin with a blank.
std::string scenario(std::string const& proxyLines, std::string const& switchWords = "") {
    return "fabric 10:00:00:05:1e:00:00:00\n"
           "user admin password 4\n"
           "switch .1 10:00:00:05:1e:00:00:01 ie-type=9 ie-code=A41x fcs=\"Primary FCS\"" + switchWords + "\n"
           "domain 1\n"
           "name core1\n" +
           proxyLines +
           "\nswitch .2 10:00:00:05:1e:00:00:02\n"
           "domain 2\n"
           "name edge2\n";
}

// The seven values of a link: srcDomain, srcPort, dstDomain, dstPort and the
// three further values.
std::vector<int> valuesOf(ZIRE_ISL const* l) {
    return {l->srcDomain, l->srcPort, l->dstDomain, l->dstPort, l->linkAttr1, l->linkAttr2, l->linkAttr3};
}

// The fixture owns every record the reads put into its two lists. Tests that loop over cases start
// one fabric per case and end it with the base class's TearDown, which then runs once more after
// the last case.
class TopologySim : public orvtest::FabricReadsTest {
protected:
    // The wait between stability queries is a static setting, so it holds for the readers made
    // later in each test; 20 ms keeps the cases with three queries short.
    void SetUp() override { ZIRE_Topology::setStabilityWaitMs(20); }
    void TearDown() override {
        for (auto* s : switches) delete s;
        for (auto* i : isls) delete i;
        // Put back because the static setting would otherwise carry over into later tests of the
        // same process.
        ZIRE_Topology::setStabilityWaitMs(1000);
        FabricReadsTest::TearDown();
    }
    // Each read uses a new reader on its own connection. held is declared before t, so the
    // connection outlives the reader that points to it.
    int readSwitches() {
        auto held = rpc();
        ZIRE_Topology t;
        t.SetRPCConnection(held->get());
        return t.GetAllSwitchesRPC(&switches);
    }
    int readLinks() {
        auto held = rpc();
        ZIRE_Topology t;
        t.SetRPCConnection(held->get());
        return t.GetAllISLsRPC(&isls);
    }
    std::list<ZIRE_Switch*> switches;
    std::list<ZIRE_ISL*> isls;
};

TEST_F(TopologySim, AStableFabricIsReadAfterOneQueryWithEveryElement) {
    start(scenario("", " ie-address=1234567890123456789X"));
    ASSERT_EQ(0, readSwitches());
    // Procedure 165 is the stability query and 160 the switch list; a first answer that is stable
    // leads straight to the list.
    EXPECT_EQ(1u, calls(165).size());
    EXPECT_EQ(1u, calls(160).size());
    ASSERT_EQ(2u, switches.size());
    ZIRE_Switch* a = switches.front();
    ZIRE_Switch* b = switches.back();
    EXPECT_EQ(9, a->switchType);
    EXPECT_EQ(1, a->domainId);
    EXPECT_EQ(0x01, a->wwn[7]);
    EXPECT_STREQ("A41x", a->entryCode);
    // Only 16 characters of the 20-character address reach the field.
    EXPECT_EQ("1234567890123456", std::string(a->etherIP, sizeof a->etherIP));
    EXPECT_EQ(2, b->domainId);
    EXPECT_EQ(addr(1), std::string(b->etherIP));
    // The scenario gives switch .2 no ie-code, and the field then reads "0000".
    EXPECT_STREQ("0000", b->entryCode);
    EXPECT_EQ(0, b->switchName[0]);  // not read over RPC
    EXPECT_EQ(0, b->fcsRole);

    // A second read needs an empty list.
    EXPECT_EQ(-2009, readSwitches());
}

// In these cases an answer counts as stable when its first three numbers are 0 and the fourth is
// not: 0,0,0,7 passes, 0,0,0,0 does not. Refused and unstable answers alike lead to another query,
// and the third one without success ends the read with -209.
TEST_F(TopologySim, StabilityAnswersDecideHowOftenTheSwitchIsAsked) {
    struct Case {
        char const* answers;
        int result;
        size_t queries;
    } cases[] = {
        {"stability 0,1,0,1 0,0,0,0 0,0,1,1", -209, 3},  // three unstable answers
        {"stability -1,0,0,1 -1,0,0,1 -1,0,0,1", -209, 3},  // three refusals
        {"stability -1,0,0,1 0,0,0,0 0,0,0,7", 0, 3},
        {"stability -5,0,0,0 0,0,0,1", 0, 2},
    };
    for (auto const& c : cases) {
        start(scenario(c.answers));
        // The records of the case before must go first, since a read into a filled list answers
        // -2009. Those of the last case are left to TearDown.
        for (auto* s : switches) delete s;
        switches.clear();
        EXPECT_EQ(c.result, readSwitches()) << c.answers;
        EXPECT_EQ(c.queries, calls(165).size()) << c.answers;
        // The switch list is requested only once the fabric has proved stable.
        EXPECT_EQ(c.result == 0 ? 1u : 0u, calls(160).size()) << c.answers;
        // Names the base class on purpose: the fixture's own TearDown would delete the records but
        // leave their pointers in the lists, and would set the wait back to 1000 ms.
        FabricReadsTest::TearDown();
    }
}

TEST_F(TopologySim, ProcedureFailuresAndSwitchStatusesGiveTheReadersCodes) {
    start(scenario(""));
    ASSERT_EQ("ok 1", sim.command("fault " + addr(0) + " unavail proc 165"));
    // A failed procedure passes its own code through; only statuses answered by the switch are
    // translated to the -21xx codes.
    EXPECT_EQ(-36, readSwitches());
    EXPECT_TRUE(calls(160).empty());

    struct Case {
        int status;
        int result;
    } cases[] = {{-10360, -2104}, {-10361, -2105}, {-7, -2102}};
    for (auto const& c : cases) {
        // Each override serves one call, so both procedures are armed anew for every case: 160 for
        // the switch read, 161 for the link read.
        ASSERT_TRUE(sim.overrideStatus(addr(0), 160, c.status, 1));
        ASSERT_TRUE(sim.overrideStatus(addr(0), 161, c.status, 1));
        EXPECT_EQ(c.result, readSwitches()) << c.status;
        EXPECT_EQ(c.result, readLinks()) << c.status;
        EXPECT_TRUE(switches.empty());
        EXPECT_TRUE(isls.empty());
    }
    // A connection lost at the link request has a code of its own, apart from -36 and the
    // translated statuses.
    ASSERT_TRUE(sim.dropAfter(addr(0), 0, 161));
    EXPECT_EQ(-2103, readLinks());
}

TEST_F(TopologySim, LinkTextGivesOneRecordPerToken) {
    start(scenario("isl 1,2,3,4,5,6 7,8,9,10,11,12"));
    ASSERT_EQ(0, readLinks());
    ASSERT_EQ(2u, isls.size());
    // The text names both domains before both ports, while valuesOf puts each port after its
    // domain: 1,2,3,4,5,6 becomes 1,3,2,4,5,0,6. The sixth number lands in linkAttr3, and
    // linkAttr2 stays 0.
    EXPECT_EQ((std::vector<int>{1, 3, 2, 4, 5, 0, 6}), valuesOf(isls.front()));
    EXPECT_EQ((std::vector<int>{7, 9, 8, 10, 11, 0, 12}), valuesOf(isls.back()));
    EXPECT_EQ(-2009, readLinks());
}

// Each token must be exactly six numbers that fit an int. One bad token fails the whole read, and
// the good link before it is dropped too; extra blanks and an empty text are accepted.
TEST_F(TopologySim, LinkTextThatIsNotLinksFailsTheReadAndKeepsNone) {
    struct Case {
        char const* text;
        int result;
        size_t links;
    } cases[] = {
        {"isl-text \"   1,2,3,4,5,6     7,8,9,10,11,12  \"", 0, 2},
        {"isl-text \"\"", 0, 0},
        {"isl-text \"1,2,3,4,5,6 1,2,3\"", -2102, 0},
        {"isl-text \"1,2,3,4,5,6 1,2,3,4,5,x\"", -2102, 0},
        {"isl-text \"1,2,3,4,5,6,7\"", -2102, 0},
        {"isl-text \"1,2,3,4,5,99999999999\"", -2102, 0},
    };
    for (auto const& c : cases) {
        start(scenario(c.text));
        EXPECT_EQ(c.result, readLinks()) << c.text;
        EXPECT_EQ(c.links, isls.size()) << c.text;
        for (auto* i : isls) delete i;
        isls.clear();
        FabricReadsTest::TearDown();
    }
}

TEST_F(TopologySim, WebPagesOfTheFabricGiveItsSwitchesAndLinks) {
    start(scenario("isl 1,2,3,4,5,6 1,3,7,8,9,10\nisl 2,1,4,3,5,6"));
    auto page = http();
    ZIRE_Topology t;
    t.SetHTTPConnection(page.get());
    ASSERT_EQ(0, t.GetAllISLsHTTP(&isls));
    ASSERT_EQ(0, t.GetALLSwitchesHTTP(&switches));
    ASSERT_EQ(3u, isls.size());
    EXPECT_EQ((std::vector<int>{1, 3, 2, 4, 5, 0, 6}), valuesOf(isls.front()));
    // The last link comes from the second isl line, whose source is domain 2.
    EXPECT_EQ((std::vector<int>{2, 4, 1, 3, 5, 0, 6}), valuesOf(isls.back()));
    ASSERT_EQ(2u, switches.size());
    ZIRE_Switch* s = switches.front();
    // The web page supplies the name, which the RPC read leaves empty.
    EXPECT_STREQ("core1", s->switchName);
    EXPECT_EQ(1, s->domainId);
    EXPECT_EQ(9, s->switchType);
    // "Primary FCS" in the scenario becomes role 1; edge2 has no fcs word and keeps 0.
    EXPECT_EQ(1, s->fcsRole);
    EXPECT_EQ(0x01, s->wwn[7]);
    EXPECT_EQ(addr(0), std::string(s->etherIP));
    EXPECT_STREQ("255.0.0.0", s->etherMask);
    EXPECT_STREQ("edge2", switches.back()->switchName);
    EXPECT_EQ(0, switches.back()->fcsRole);
}

TEST_F(TopologySim, WebPageEdgeCases) {
    start(scenario(""));
    std::vector<std::string> switchPage = {
        "switchname=before",    // before any block: ignored
        "--END SWITCH",         // no open block: nothing
        "--BEGIN SWITCH", "switchname=dropped",
        "--BEGIN SWITCH",       // discards the open block
        "switchname=first", "domainid=4", "--END SWITCH",
        "--BEGIN SWITCH", "switchname=" + std::string(200, 'x'), "switchgwIP=10.0.0.1",  // no end marker
    };
    std::vector<std::string> domainPage = {
        "linkinfo=9,9,9,9,9,9",  // before any domain: domain -1
        "--BEGIN DOMAIN", "DomainID=3", "DomainReachable=0", "linkinfo=4,1,2,0,0,0;5,7,8,0,0,0", "--END DOMAIN",
        "--BEGIN DOMAIN", "DomainID=x", "linkinfo=;6", "--END DOMAIN",
    };
    // Replaces one web page of the proxy. The command announces the number of lines, and the lines
    // themselves follow it.
    auto set = [&](char const* name, std::vector<std::string> const& lines) {
        return sim.command("http-page " + addr(0) + " " + name + " " + std::to_string(lines.size()), nullptr, &lines);
    };
    ASSERT_EQ("ok 1", set("FabricInfo.html", switchPage));
    ASSERT_EQ("ok 1", set("FabricInfo2.html", domainPage));
    auto page = http();
    ZIRE_Topology t;
    t.SetHTTPConnection(page.get());
    ASSERT_EQ(0, t.GetALLSwitchesHTTP(&switches));
    ASSERT_EQ(0, t.GetAllISLsHTTP(&isls));

    // Three blocks are opened after the stray lines' end, but the first is discarded by the next
    // begin marker. The last has no end marker and is still kept, which leaves two.
    ASSERT_EQ(2u, switches.size());
    EXPECT_STREQ("first", switches.front()->switchName);
    EXPECT_EQ(4, switches.front()->domainId);
    // The 200-character name is cut to 127 characters plus the terminator, and the gateway line
    // after it is still read.
    EXPECT_EQ(std::string(127, 'x'), std::string(switches.back()->switchName));
    EXPECT_STREQ("10.0.0.1", switches.back()->gatewayIP);

    // One link from the line before any domain, two from domain 3's list, and two from ";6", where
    // the empty part before the semicolon also makes a record.
    ASSERT_EQ(5u, isls.size());
    // A copy of the pointers for access by index; the fixture's list still owns the records.
    std::vector<ZIRE_ISL*> l(isls.begin(), isls.end());
    EXPECT_EQ(-1, l[0]->srcDomain);
    EXPECT_EQ(3, l[1]->srcDomain);  // read although the domain is not reachable
    EXPECT_EQ(4, l[1]->dstDomain);
    EXPECT_EQ(5, l[2]->dstDomain);
    EXPECT_EQ(3, l[3]->srcDomain);  // DomainID=x keeps domain 3
    EXPECT_EQ(-1, l[3]->dstDomain);
    EXPECT_EQ(6, l[4]->dstDomain);

    // A page the switch does not have: the page reader's code, nothing read.
    ASSERT_EQ("ok 1", sim.command("http " + addr(0) + " 404"));
    // A separate list, because switches still holds the two records read above.
    std::list<ZIRE_Switch*> none;
    EXPECT_NE(0, t.GetALLSwitchesHTTP(&none));
    EXPECT_TRUE(none.empty());
}

}  // namespace
