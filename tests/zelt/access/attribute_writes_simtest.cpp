// AddAttributes end to end against the simulated fabric: the frame (lists,
// refusals before any object, the result of several entries, objects found
// through their owner), the writes settled before the dispatch, and the
// port, switch and enclosure writes as the switches receive them.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "foundation/sdd.h"
#include "support/oid_text.h"
#include "tests/zelt/objects/object_model_sim.h"
#include "zelt/access/AttributeWrites.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/LogSanElement.h"
#include "zelt/objects/ObjectModelUtil.h"

namespace {

// Two fabrics: switches .1 and .2 share the first, .11 is alone in the second, and the three
// firmware levels differ so that version rules can be tested. The expectations below copy values
// from this text: port 0's speed 2, the device's fcid 0x0101e8, the CP states and the group name
// bay-1. Changing one of them here means changing the test that counts on it.
const char* const kScenario = R"(
fabric 10:00:00:05:1e:00:a0:00
user admin password 4
switch .1 10:00:00:05:1e:00:a0:01 api-version=0x03000041 chassis-wwn=10:00:00:05:1e:00:a0:01 cps=2 blades=1 wwn-cards=1
firmware v4.1.0
domain 1
name sw-one
port 0 20:00:00:05:1e:00:a0:10 type=F type-code=2 speed=2
port 1 20:01:00:05:1e:00:a0:10 type=FL
slot 0 first=0 last=1
device 1 21:00:00:e0:8b:00:a0:01 20:00:00:e0:8b:00:a0:01 type=2 fcid=0x0101e8
cp 0 ha-state=3 ha-status=1
cp 1 ha-state=2 ha-status=0
platform host-a type=1
set group "bay-1:1:10:00:00:05:1e:00:a0:01"
switch .2 10:00:00:05:1e:00:a0:02 api-version=0x03000041
firmware v3.1.0
domain 2
port 0 20:00:00:05:1e:00:a0:20 type=E
slot 0 first=0 last=0
fabric 10:00:00:05:1e:00:b0:00
user admin password 4
switch .11 10:00:00:05:1e:00:b0:01 api-version=0x00000041
firmware v2.3.0
port 0 20:00:00:05:1e:00:b0:10 type=F
)";

// Positions of the switches in the scenario, in the order it lists them; addr(), msCalls() and
// openOk() take them. ONE and TWO belong to the fabric of kFabric, OLD to the other one.
enum { ONE, TWO, OLD };
const std::string kOne = "100000051e00a001";
const std::string kTwo = "100000051e00a002";
const std::string kFabric = "0009100000051e00a000";
const std::string kPort0 = "0001200000051e00a010";
const std::string kPort1 = "0001200100051e00a010";
const std::string kEPort = "0001200000051e00a020";
const std::string kNLPort = "001a210000e08b00a001";
// Chassis parts add eight hex digits after the switch's WWN, which tell the parts of one switch
// apart: CP 0 ends in 00000000, CP 1 in 00000001.
const std::string kCp0 = "0033" + kOne + "00000000";

using orvtest::text;

// Gives each test a session opened through switch ONE and empty journals, so that a count of
// requests in a test covers just the writes that test made. Results come from AddAttributes,
// effects from the journals and from the properties kept on the session's objects.
class AttributeWrites : public objtest::ObjectModelSimBase {
protected:
    char const* scenario() const override { return kScenario; }

    // Writes the tag on the identifiers, each of the open session.
    int write(std::vector<std::string> const& ids, unsigned long tag, void* value) {
        // AddAttributes takes no count, so the list has one entry more than there are identifiers,
        // and that zeroed entry ends it.
        std::vector<OID_t> list(ids.size() + 1);
        std::memset(list.data(), 0, list.size() * sizeof(OID_t));
        for (size_t i = 0; i < ids.size(); ++i) {
            // Copies at most size - 1 bytes; the last byte stays zero from the memset, so the
            // identifier is terminated even if it is too long.
            std::strncpy(list[i].oid, ids[i].c_str(), sizeof list[i].oid - 1);
            list[i].sessionId = sid();
        }
        return AddAttributes(list.data(), tag, value);
    }
    int write1(std::string const& id, unsigned long tag, void* value) { return write({id}, tag, value); }
    // Puts a number into the pointer argument itself, as many tags expect. Others, such as the
    // failover and FRU reset tags, read a short through the pointer and need an address like &one
    // instead. num(0) is normally the null pointer, so for the tags of the first kind null is the
    // value 0 and not a missing argument.
    static void* num(uintptr_t n) { return reinterpret_cast<void*>(n); }

    // The pass-through requests of one code the switch received.
    std::vector<fsim::JournalEntry> passThrough(int sw, long long code) {
        // The requests share procedure 41 and differ by the code in ng2.code, so the journal is
        // filtered on that field. The entries are copied, so the result stays usable after
        // clearJournals().
        std::vector<fsim::JournalEntry> out;
        for (auto const& e : sim.journalOf(addr(sw), 41))
            if (e.num("ng2.code") == code) out.push_back(e);
        return out;
    }
    void clearJournals() {
        // The bound is the number of switches in the enum; a switch added to the scenario needs it
        // raised, or its journal would keep the requests of the login.
        for (int i = 0; i < 3; ++i) sim.clearJournal(addr(i));
    }
    void SetUp() override {
        // The base sets up what openOk() and the journals work on, so it goes first. If the login
        // then fails, the fatal failure ends SetUp and gtest skips the test body.
        ObjectModelSimBase::SetUp();
        ASSERT_NO_FATAL_FAILURE(openOk(ONE));
        // Goes after the login, whose own requests would otherwise be counted with the writes
        // under test.
        clearJournals();
    }
};

// ---- frame -------------------------------------------------------------------------

TEST(AttributeAddresses, OnlyFourDecimalPartsOrNonePass) {
    struct Case {
        char const* text;
        bool good;
    } const cases[] = {
        {"none", true},       {"0.0.0.0", true},     {"10.0.0.255", true},  {"00.1.2.3", true},
        {"01.2.3.4", false},  {"256.1.1.1", false},  {"1.2.3", false},      {"a.b.c.d", false},
        {" 1.2.3.4", false},  {"1.2.3.4a", false},   {"1.2.3.4.5", false},  {"1..2.3.4", false},
        {".1.2.3.4", false},  {"1.2.3.4.", false},   {"111.222.233.2444", false},
        {"1.2.3.-4", false},  {"", false},           {"None", false},
    };
    for (auto const& c : cases) EXPECT_EQ(c.good, objmodel::isGoodIpStr(c.text)) << '"' << c.text << '"';
    // Null is answered with false, so callers need no check of their own before asking.
    EXPECT_FALSE(objmodel::isGoodIpStr(nullptr));
}

// Covers calls that end before an object is written. An empty list and a null list give the same
// -3, for both entry points where null is passed.
TEST_F(AttributeWrites, RefusalsBeforeAnyObject) {
    // A single zeroed entry is the end mark in first place, which makes this a list of length
    // zero.
    OID_t empty{};
    EXPECT_EQ(-3, AddAttributes(&empty, VSTLATTR_SWITCH_STATE, num(2)));
    EXPECT_EQ(-3, AddAttributes(nullptr, VSTLATTR_SWITCH_STATE, num(2)));
    EXPECT_EQ(-3, AddObjectAttributes(nullptr, VSTLATTR_SWITCH_STATE, num(2)));
    // The same unknown identifier gives -34 for this tag and -21 for the switch state, so the code
    // returned depends on the tag as well as on the lookup.
    EXPECT_EQ(-34, write1("0002ffffffffffffffff", TEQATTR_PHYS_SWITCHGROUP_OID, nullptr)) << "no such object";
    EXPECT_EQ(-21, write1("0002ffffffffffffffff", VSTLATTR_SWITCH_STATE, num(2)));
    // The journal is read for the whole procedure and not for one request code, so a read sent on
    // the way to a refusal would show up too.
    EXPECT_TRUE(sim.journalOf(addr(ONE), 40).empty());
}

TEST_F(AttributeWrites, AnUntakenTagVisitsEveryEntry) {
    // Two switches: both visited, -3 (a tag no handler takes).
    short one = 1;
    // This has to stay a number that no handler takes. If it were given to a real attribute, the
    // -3 below would come from that handler and the test would no longer show what happens to an
    // untaken tag.
    unsigned long const untaken = 0x000a0bffu;
    // Two entries, both of them known objects, fail alike here, so the call ends with the plain
    // -3. In the next call the second identifier is unknown: -3 from the first entry gives way to
    // the -21 of the failed lookup.
    EXPECT_EQ(-3, write({"0002" + kOne, "0002" + kTwo}, untaken, &one));
    // The first failure stays the result; the second entry is still visited
    // and, naming nothing, ends the call with its own code.
    EXPECT_EQ(-21, write({"0002" + kOne, "0002ffffffffffffffff"}, untaken, &one));
    // A later success does not hide an earlier failure: a node name on a
    // switch (-17) then on nothing that fails.
    EXPECT_EQ(-17, write({"0002" + kOne, kPort0}, VSTLATTR_SWITCH_TIME, num(7)))
        << "the port gives -17 too, but the switch's success must not hide it";
    // The same pair in reverse order, so the result is shown not to hang on which entry comes
    // first.
    EXPECT_EQ(-17, write({kPort0, "0002" + kOne}, VSTLATTR_SWITCH_TIME, num(7)));
}

// Six tags share one path: null gives -3, text that is no address gives -31, and neither sends
// anything. An address goes out as text in the field of its tag, with reserved1 telling the switch
// which field is meant.
TEST_F(AttributeWrites, AddressTagsCheckTheTextAndSendIt) {
    struct Tag {
        unsigned long tag;
        long long code;
        // Expected in reserved1. Each value is a different single bit, so a mix-up of two tags
        // shows as a wrong selector even if the address is right.
        long long selector;
        char const* field;
    } const tags[] = {
        {VSTLATTR_SWITCH_IPADDR_INBAND, 0x506, 1, "arg.gswitch.inband_addr"},
        {VSTLATTR_SWITCH_IPADDR_OUTBAND, 0x506, 2, "arg.gswitch.outband_addr"},
        {VSTLATTR_SWITCH_INBAND_NETMASK, 0x506, 0x80, "arg.gswitch.inband_netmask"},
        {VSTLATTR_SWITCH_OUTBAND_NETMASK, 0x506, 0x100, "arg.gswitch.outband_netmask"},
        {VSTLATTR_SWITCH_IP_GATEWAY, 0x506, 0x200, "arg.gswitch.ip_gateway"},
        {TEQATTR_EMBD_SWITCH_BASE_IP, 0x508, 0x400, "arg.gswitch2.reserved10"},
    };
    std::string const sw = "0002" + kOne;
    for (auto const& t : tags) {
        SCOPED_TRACE(t.field);
        // Five of the six tags use request 0x506, so without clearing on each round the count of
        // one below would fail from the second tag on.
        clearJournals();
        EXPECT_EQ(-3, write1(sw, t.tag, nullptr));
        for (char const* bad : {"1.2.3.4.5", "1..2.3.4", "01.2.3.4", "1.2.3.4 "})
            EXPECT_EQ(-31, write1(sw, t.tag, const_cast<char*>(bad))) << bad;
        // Checked before the good write, since it proves that the null and the four bad texts sent
        // nothing.
        EXPECT_TRUE(msCalls(ONE, t.code).empty());
        EXPECT_EQ(0, write1(sw, t.tag, const_cast<char*>("10.1.2.3")));
        auto calls = msCalls(ONE, t.code);
        ASSERT_EQ(1u, calls.size());
        // Request 0x508 carries its data in gswitch2, 0x506 in gswitch, and the selector has to be
        // read from the matching structure.
        std::string prefix = t.code == 0x506 ? "arg.gswitch." : "arg.gswitch2.";
        EXPECT_EQ(t.selector, calls[0].num(prefix + "reserved1"));
        EXPECT_EQ("10.1.2.3", calls[0].get(t.field));
        // The word passes the same check as an address. This second request comes after calls was
        // fetched, so it does not disturb the count above.
        EXPECT_EQ(0, write1(sw, t.tag, const_cast<char*>("none")));
    }
}

// The same kind of write is tried on the old fabric and on the current one. On the old one the
// level decides first and gives -34, before the tag's handler can look at the object or the value.
TEST_F(AttributeWrites, LevelCheckedTagsBelow22600AreRefused) {
    // SetUp opened a session on ONE; its reference is let go before the session on the second
    // fabric takes its place.
    session.reset();
    ASSERT_NO_FATAL_FAILURE(openOk(OLD));
    short one = 1;
    char password[] = "a:b";
    std::string const fabric = "0009100000051e00b000";
    for (unsigned long tag : {0xa0e93ul, 0xa0e94ul, 0xa0e98ul, 0x40b2aul, 0xa0e9dul})
        EXPECT_EQ(-34, write1(fabric, tag, &one)) << std::hex << tag;
    // These two tags are given text rather than a short, hence the separate buffer. The refusal is
    // the same -34.
    EXPECT_EQ(-34, write1(fabric, 0x70e96, password));
    EXPECT_EQ(-34, write1(fabric, 0x70e97, password));
    // Back on the newer fabric, the result changes from -34 to -17. That tells a refusal by level
    // from a refusal by the type of the object.
    session.reset();
    ASSERT_NO_FATAL_FAILURE(openOk(ONE));
    EXPECT_EQ(-17, write1(kFabric, VSTLATTR_SECURITY_STATS_RESET, &one))
        << "at 22600 the tag reaches its handler, which takes statistics objects only";
}

// A write may name a chassis part that the session has not built yet. The part is then looked for
// through the switch whose WWN is in its identifier, and building that switch's record brings in
// the CP, the WWN card and the blade together.
TEST_F(AttributeWrites, ChassisPartsAreFoundThroughTheirSwitchAndEnclosure) {
    // Nothing built the switch's record yet: its CP, WWN card and blade are
    // not in the session.
    std::string const card = "0034" + kOne + "00000000", blade = "0035" + kOne + "00000000";
    // The absence is asserted first: if the part were already in the session, the write would
    // succeed without going through the owner and the test would prove nothing.
    ASSERT_EQ(nullptr, object(kCp0));
    ASSERT_EQ(nullptr, object(card));
    EXPECT_EQ(0, write1(kCp0, VSTLATTR_CONTROL_PROCESSOR_HASTATE, num(3)));
    // The write named the CP alone, yet the card and the blade appear as well, because the owner's
    // whole chassis is built at once.
    EXPECT_NE(nullptr, object(kCp0));
    EXPECT_NE(nullptr, object(card));
    EXPECT_NE(nullptr, object(blade));
    auto fru = msCalls(ONE, 0x616);
    // The scenario already has CP 0 in state 3, and the request is still sent: this write is not
    // skipped when the value is unchanged, unlike the port speed.
    ASSERT_EQ(1u, fru.size());
    EXPECT_EQ(3, fru[0].num("arg.fru_set.op"));
    EXPECT_EQ(3, fru[0].num("arg.fru_set.unit2"));
    // A chassis part of a switch no session holds stays unknown.
    EXPECT_EQ(-21, write1("0033ffffffffffffffff00000000", VSTLATTR_CONTROL_PROCESSOR_HASTATE, num(3)));
}

TEST_F(AttributeWrites, AnIdentifierWithoutAWWNSendsNothing) {
    // A switch object whose identifier carries no WWN digits.
    std::string key = "0002zz";
    // Put into the session by hand so that the lookup succeeds. Without it the writes would end
    // with -21 for an unknown object and never reach the step that takes the WWN from the
    // identifier, which is where -3 comes from.
    sdd* odd = session->CreateObject(2, key);
    ASSERT_NE(nullptr, odd);
    bindLevelObject(odd, new LogSanElement(session.get()));
    EXPECT_EQ(-3, write1(key, VSTLATTR_SWITCH_STATE, num(2)));
    EXPECT_EQ(-3, write1(key, VSTLATTR_SWITCH_NAME, const_cast<char*>("n")));
    EXPECT_TRUE(msCalls(ONE, 0x506).empty());
}

TEST_F(AttributeWrites, NoCodeOfTheSwitchCallLayerReachesTheCaller) {
    std::string const sw = "0002" + kOne;
    EXPECT_EQ(-3, write1(sw, VSTLATTR_SWITCH_FICON_ENABLE, num(2)));
    // Makes one call of procedure 173 fail, so the write after it meets an error below the level
    // of the switch's own answers.
    sim.command("fault " + addr(ONE) + " unavail proc 173 times 1");
    int rc = write1(sw, VSTLATTR_SWITCH_FICON_ENABLE, num(1));
    // Codes from -10000 down are kept for the layer below and must be turned into one of the API's
    // own before the call returns.
    EXPECT_GT(rc, -10000);
    // The -56 can be expected only if the write got as far as procedure 173. If it was answered
    // earlier, the range check above is the whole test.
    if (!sim.journalOf(addr(ONE), 173).empty()) {
        EXPECT_EQ(-56, rc) << "a failed RPC call";
    }
    // The fault is used up by a call of that procedure. If none was made it is still armed, so it
    // is removed here.
    sim.command("clear " + addr(ONE));
}

TEST_F(AttributeWrites, CountersResetOnlyOnTheirOwnObject) {
    std::string const stats = "0012200000051e00a010";
    // The port comes first and is refused with -20, but the call goes on to the statistics object.
    // Its success does not replace the -20.
    EXPECT_EQ(-20, write({kPort0, stats}, VSTLATTR_PORTSTATS_STATS_RESET, nullptr));
    auto resets = msCalls(ONE, 0x608);
    ASSERT_EQ(1u, resets.size()) << "the statistics were reset after the port's refusal";
    EXPECT_EQ("20:00:00:05:1e:00:a0:10", resets[0].get("arg.pstats.wwn"));
    // Error counters have an object type and a request of their own: 0013 with 0x60c, against 0012
    // with 0x608 for the statistics. The WWN is the port's in both.
    EXPECT_EQ(0, write1("0013200000051e00a010", VSTLATTR_PORTERRORS_RESET, nullptr));
    EXPECT_EQ(1u, msCalls(ONE, 0x60c).size());
}

// ---- ports ---------------------------------------------------------------------------

TEST_F(AttributeWrites, PortStateAndEnable) {
    // Enable is translated into a port state: 1 is sent as state 2 and 0 as state 3, both through
    // the request that also carries VSTLATTR_PORT_STATE.
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_ENABLE, num(1)));
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_ENABLE, num(0)));
    auto sets = msCalls(ONE, 0x606);
    ASSERT_EQ(2u, sets.size());
    EXPECT_EQ(1, sets[0].num("arg.gport.reserved1"));
    EXPECT_EQ(2, sets[0].num("arg.gport.state"));
    EXPECT_EQ(3, sets[1].num("arg.gport.state"));
    clearJournals();
    // State 4 is refused for its value. In the next call the value is good, but the switch in
    // first place ends the call, so port 1 is not reached. That differs from the counter resets,
    // where a wrong object is passed over.
    EXPECT_EQ(-3, write({kPort0, kPort1}, VSTLATTR_PORT_STATE, num(4)));
    EXPECT_EQ(-17, write({"0002" + kOne, kPort1}, VSTLATTR_PORT_STATE, num(3))) << "a switch stops the call";
    EXPECT_TRUE(msCalls(ONE, 0x606).empty()) << "the second port untouched";
    // The same two ports with an accepted value give one request per port, which shows that the
    // empty journal above was due to the refusals.
    EXPECT_EQ(0, write({kPort0, kPort1}, VSTLATTR_PORT_STATE, num(3)));
    EXPECT_EQ(2u, msCalls(ONE, 0x606).size());
}

// Traces one speed through three writes. The port starts at 2: writing 2 sends one 0x605 request
// and no 0x606 write, writing 4 sends one write, and writing 4 again sends none, so the count
// stays at 1.
TEST_F(AttributeWrites, SpeedIsWrittenOnlyWhenItChanges) {
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_SPEED, num(2)));
    EXPECT_EQ(1u, msCalls(ONE, 0x605).size());
    EXPECT_TRUE(msCalls(ONE, 0x606).empty());
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_CFG_SPEED, num(4)));
    auto sets = msCalls(ONE, 0x606);
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ(4, sets[0].num("arg.gport.speed"));
    unsigned short speed = 0;
    // The new speed is kept on the session's object too, so a later read of the property agrees
    // with the switch.
    EXPECT_TRUE(object(kPort0)->get("PortSpeed", &speed));
    EXPECT_EQ(4, speed);
    // Uses the other speed tag than the write before it. Both compare against the same speed, so
    // no second request goes out.
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_SPEED, num(4))) << "the switch keeps the new speed";
    EXPECT_EQ(1u, msCalls(ONE, 0x606).size());
    EXPECT_EQ(-20, write1("0002" + kOne, VSTLATTR_PORT_SPEED, num(4)));
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_TX_LNK_ROUTE_COST, num(1000)));
    uint32_t cost = 0;
    EXPECT_TRUE(object(kPort0)->get("TxLinkRouteCost", &cost));
    EXPECT_EQ(1000u, cost);
}

TEST_F(AttributeWrites, TrunkingAndDistance) {
    // The number is treated as a flag: 5, like any nonzero value the field could be given, is
    // meant to arrive as all ones, and 0 as 0.
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_TRUNK_DISABLE, num(5)));
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_TRUNK_DISABLE, num(0)));
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_LINK_DISTANCE, num(9)));
    auto sets = msCalls(ONE, 0x612);
    ASSERT_EQ(3u, sets.size());
    EXPECT_EQ(8, sets[0].num("arg.gport2.reserved1"));
    // The journal shows the field as an unsigned 32-bit number, so all ones reads 4294967295 and
    // not -1; the ll suffix matches the type that num() returns.
    EXPECT_EQ(0xFFFFFFFFll, sets[0].num("arg.gport2.trunk_master"));
    EXPECT_EQ(0, sets[1].num("arg.gport2.trunk_master"));
    // Distance shares request 0x612 with trunking and is told apart by the selector, 0x20 against
    // 8. The number itself, 9, is sent unchanged.
    EXPECT_EQ(0x20, sets[2].num("arg.gport2.reserved1"));
    EXPECT_EQ(9, sets[2].num("arg.gport2.link_distance"));
}

TEST_F(AttributeWrites, PortConfigurationAndName) {
    // E-port disable is written inverted by v3.1 firmware only.
    EXPECT_EQ(0, write1(kEPort, VSTLATTR_PORT_CFG_EPORT_DISABLE, num(0)));
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_CFG_EPORT_DISABLE, num(0)));
    // Both go through the proxy switch, which serves every switch's port.
    auto sets = msCalls(ONE, 0x619);
    // Requests stand in the order of the writes, so sets[0] is the port of switch TWO and sets[1]
    // the port of switch ONE. The caller gave 0 both times; the first arrives as 1 and the second
    // as 0.
    ASSERT_EQ(2u, sets.size());
    EXPECT_EQ(0x33, sets[0].num("arg.gport_ng.reserved1"));
    EXPECT_EQ("20:00:00:05:1e:00:a0:20", sets[0].get("arg.gport_ng.wwn"));
    EXPECT_EQ(1, sets[0].num("arg.gport_ng.port_cfg")) << "v3.1.0";
    EXPECT_EQ(0, sets[1].num("arg.gport_ng.port_cfg")) << "v4.1.0";
    // The name and the settings below use request 0x619 as well, so the journal is emptied between
    // the groups.
    clearJournals();

    // The lengths on both sides of the limit: 32 characters are sent whole, 33 are refused and not
    // shortened.
    std::string name32(32, 'n'), name33(33, 'n');
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_NAME, const_cast<char*>(name32.c_str())));
    EXPECT_EQ(-3, write1(kPort0, VSTLATTR_PORT_NAME, const_cast<char*>(name33.c_str())));
    auto names = msCalls(ONE, 0x619);
    ASSERT_EQ(1u, names.size());
    EXPECT_EQ(0x35, names[0].num("arg.gport_ng.reserved1"));
    EXPECT_EQ(name32, names[0].get("arg.gport_ng.port_name"));
    clearJournals();

    // Lock L-port takes 0 to 3 and stops on 4; persistent enable 2 fails
    // for its entry only.
    EXPECT_EQ(0, write1(kPort0, VSTLATTR_PORT_CFG_LOCK_LPORT, num(3)));
    EXPECT_EQ(-3, write({kPort0, kPort1}, VSTLATTR_PORT_CFG_LOCK_LPORT, num(4)));
    // The one request counted is that of value 3; the list with value 4 added none. The count is
    // still 1 after the persistent enable, since both of its entries fail before sending.
    EXPECT_EQ(1u, msCalls(ONE, 0x619).size());
    EXPECT_EQ(-3, write({kPort0, kPort1}, VSTLATTR_PORT_CFG_PERM_ENABLE, num(2)));
    EXPECT_EQ(1u, msCalls(ONE, 0x619).size());
    // A node port is a port object too, but not one of a switch, and this setting refuses it with
    // -17.
    EXPECT_EQ(-17, write1(kNLPort, VSTLATTR_PORT_CFG_ISL_MODE, num(1)));
}

TEST_F(AttributeWrites, NodePortSymbolicNameLearnsThePortIdOnce) {
    char name[] = "loop-host";
    // Both tags register the same kind of name. The first write has to ask the name server for the
    // port's identifier and keeps it as PortId on the object; the second finds it there and goes
    // straight to the registration.
    EXPECT_EQ(0, write1(kNLPort, VSTLATTR_NPORT_SYMBOLIC_NAME, name));
    EXPECT_EQ(0, write1(kNLPort, TEQATTR_SYMBOLIC_NAME, name));
    // Lookups and registrations travel in the same procedure, 60, and are told apart by arg.cmd:
    // 0x121 for the lookup and 0x218 for the registration.
    int lookups = 0, registrations = 0;
    for (auto const& e : sim.journalOf(addr(ONE), 60)) {
        if (e.num("arg.cmd") == 0x121) ++lookups;
        if (e.num("arg.cmd") == 0x218) ++registrations;
    }
    EXPECT_EQ(1, lookups);
    EXPECT_EQ(2, registrations);
    uint32_t id = 0;
    EXPECT_TRUE(object(kNLPort)->get("PortId", &id));
    // The value kept is the fcid that the scenario gives the device, so it was learned from the
    // switch.
    EXPECT_EQ(0x0101e8u, id);
    EXPECT_EQ(-3, write1(kNLPort, VSTLATTR_NPORT_SYMBOLIC_NAME, nullptr));
    // A switch port learns its identifier and is then refused.
    EXPECT_EQ(-7, write1(kPort0, VSTLATTR_NPORT_SYMBOLIC_NAME, name));
    // The lookup comes before the refusal, so the property is set on the port even though the
    // write failed with -7.
    EXPECT_TRUE(object(kPort0)->get("PortId", &id));
}

// ---- switches --------------------------------------------------------------------------

TEST_F(AttributeWrites, SwitchStateIsMappedAndKept) {
    std::string const sw = "0002" + kOne;
    // The caller's states are not all sent as given: 0x231 goes out as 2, while 7 goes out as 7.
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_STATE, num(0x231)));
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_STATE, num(7)));
    auto sets = msCalls(ONE, 0x506);
    ASSERT_EQ(2u, sets.size());
    EXPECT_EQ(4, sets[0].num("arg.gswitch.reserved1"));
    EXPECT_EQ(2, sets[0].num("arg.gswitch.state"));
    EXPECT_EQ(7, sets[1].num("arg.gswitch.state"));
    unsigned short state = 0;
    // Holds the value of the second write, since each accepted write replaces the one kept on the
    // object.
    EXPECT_TRUE(object(sw)->get("SwitchState", &state));
    EXPECT_EQ(7, state);
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_TIME_ZONE, num(5)));
    uint32_t zone = 0;
    EXPECT_TRUE(object(sw)->get("SwitchTimeZone", &zone));
    EXPECT_EQ(5u, zone);
}

TEST_F(AttributeWrites, SwitchNameIsRefusedRatherThanCut) {
    std::string const sw = "0002" + kOne;
    std::string name32(32, 'x'), name33(33, 'x');
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_NAME, const_cast<char*>(name32.c_str())));
    EXPECT_EQ(-3, write1(sw, VSTLATTR_SWITCH_NAME, const_cast<char*>(name33.c_str())));
    EXPECT_EQ(-3, write1(sw, VSTLATTR_SWITCH_NAME, nullptr));
    auto sets = msCalls(ONE, 0x506);
    // Three writes and one request: the 33 characters and the null were refused before sending.
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ(name32, sets[0].get("arg.gswitch.switch_name"));
    // On a port the name fails for that entry; the banner stops the call.
    EXPECT_EQ(-17, write1(kPort0, VSTLATTR_SWITCH_NAME, const_cast<char*>("p")));
    // The port stands first on purpose. Had the call gone on after the -17, the switch behind it
    // would have received a 0x817 request, and the next line would fail.
    EXPECT_EQ(-17, write({kPort0, sw}, VSTLATTR_SWITCH_SECURE_BANNER, const_cast<char*>("b")));
    EXPECT_TRUE(msCalls(ONE, 0x817).empty());
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_SECURE_BANNER, const_cast<char*>("Authorized")));
    EXPECT_EQ(1u, msCalls(ONE, 0x817).size());
}

TEST_F(AttributeWrites, BoxSerialNumberIsRefusedRatherThanCut) {
    std::string const sw = "0002" + kOne;
    std::string serial64(64, 's'), serial65(65, 's'), serial300(300, 's');
    // Far over the limit, one over it and exactly on it: 300 and 65 characters give -3 without a
    // request, 64 are sent.
    EXPECT_EQ(-3, write1(sw, TEQATTR_EMBD_SWITCH_BOX_SERIALNUMBER, const_cast<char*>(serial300.c_str())));
    EXPECT_EQ(-3, write1(sw, TEQATTR_EMBD_SWITCH_BOX_SERIALNUMBER, const_cast<char*>(serial65.c_str())));
    EXPECT_TRUE(msCalls(ONE, 0x508).empty());
    EXPECT_EQ(0, write1(sw, TEQATTR_EMBD_SWITCH_BOX_SERIALNUMBER, const_cast<char*>(serial64.c_str())));
    auto sets = msCalls(ONE, 0x508);
    ASSERT_EQ(1u, sets.size());
    // The serial is looked for in the whole journal line and not in one named field.
    EXPECT_NE(std::string::npos, sets[0].line.find(serial64));
}

// A name with a byte outside printable ASCII would be sent as it is and
// read back through the store without that byte: refused, nothing sent.
TEST_F(AttributeWrites, NamesWithBytesASwitchNameCannotHoldAreRefusedUnsent) {
    std::string const sw = "0002" + kOne;
    struct Case {
        std::string object;
        uint32_t tag;
    } const cases[] = {
        {sw, VSTLATTR_SWITCH_NAME},
        {kPort0, VSTLATTR_PORT_NAME},
    };
    clearJournals();
    // The texts hold accented letters in one-byte and two-byte form, control characters and 0x7f,
    // each of them tried on a switch name and on a port name.
    for (auto const& c : cases)
        for (char const* name : {"sw\xe9", "\xc3\xa9t\xc3\xa9", "a\x01b", "tab\there", "del\x7f"})
            EXPECT_EQ(-3, write1(c.object, c.tag, const_cast<char*>(name))) << c.object << " " << name;
    // This is the whole journal and not one procedure, so not even a lookup may have gone out for
    // a refused name.
    EXPECT_TRUE(sim.journal(addr(ONE)).empty());
    // Printable ASCII, blanks and marks included, is sent as it is.
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_NAME, const_cast<char*>("Core 1 (A&B)")));
    auto sets = msCalls(ONE, 0x506);
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ("Core 1 (A&B)", sets[0].get("arg.gswitch.switch_name"));
}

// Symbolic names go to the name server as counted bytes, and nothing is
// keyed by them: the bytes given are sent, whatever they are.
TEST_F(AttributeWrites, SymbolicNamesAreSentByteForByte) {
    std::string const node = "0004200000e08b00a001";
    for (std::string const& name : {std::string("h\xf4te"), std::string("\xc3\xa9t\xc3\xa9"),
                                    std::string("tab\there"), std::string("del\x7f")}) {
        // Node and node port names take the same path with different commands, so each text is run
        // through both.
        for (auto const& c : {std::make_pair(node, VSTLATTR_NODE_SYMBOLIC_NAME),
                              std::make_pair(kNLPort, VSTLATTR_NPORT_SYMBOLIC_NAME)}) {
            SCOPED_TRACE(c.first + " " + name);
            clearJournals();
            EXPECT_EQ(0, write1(c.first, c.second, const_cast<char*>(name.c_str())));
            // The name server's field: a length byte, then the bytes.
            char pair[4];
            // Builds the text the journal should show, two hex digits per byte. For "del\x7f",
            // which has four bytes, that is 04:64:65:6c:7f.
            std::snprintf(pair, sizeof pair, "%02x", static_cast<unsigned>(name.size()));
            std::string field = pair;
            for (char b : name) {
                // The cast keeps bytes from 0x80 up from being widened as negative numbers: 0xf4
                // has to print as f4, not as the tail of a sign-extended int. Colon, two digits
                // and the end mark fill the four bytes of pair.
                std::snprintf(pair, sizeof pair, ":%02x", static_cast<unsigned char>(b));
                field += pair;
            }
            bool const node = c.second == VSTLATTR_NODE_SYMBOLIC_NAME;
            std::vector<std::string> sent;
            // Picks command 0x239 with arg.ssnn.name for a node and 0x218 with arg.sspn.name for a
            // port. The field is cut to the expected text plus three characters, so the comparison
            // covers one byte after the name, which must be zero. Comparing whole vectors also
            // proves that exactly one registration was sent.
            for (auto const& e : sim.journal(addr(ONE)))
                if (e.num("arg.cmd") == (node ? 0x239 : 0x218))
                    sent.push_back(e.get(node ? "arg.ssnn.name" : "arg.sspn.name").substr(0, field.size() + 3));
            EXPECT_EQ(std::vector<std::string>{field + ":00"}, sent);
        }
    }
}

// A password is taken alone or as old:new. Alone it goes into request 0x506. With a colon, the
// part after it is tried there first, and the full text goes to pass-through request 0x63b if that
// is refused or the part is too long. Tracing runs meanwhile, to check that no password lands in
// the log.
TEST_F(AttributeWrites, LoginPasswordNeverSendsTheWholeOldNewTextAsThePassword) {
    std::string const sw = "0002" + kOne;
    std::string const trace = "/tmp/attrwrites-password-trace.log";
    // A log left by an earlier run could make the check for a non-empty trace pass without any
    // tracing in this one.
    std::remove(trace.c_str());
    char all[] = "Vstl_All";
    OrvAPI_TraceID id{all};
    ASSERT_EQ(0, OrvAPI_StartTracing(&id, const_cast<char*>(trace.c_str())));

    // The field for a plain password holds 32 characters. One more gives -84 here, not the -3 that
    // names get.
    std::string p32(32, 'q'), p33(33, 'q');
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_LOGIN_PW, const_cast<char*>(p32.c_str())));
    EXPECT_EQ(-84, write1(sw, VSTLATTR_SWITCH_LOGIN_PW, const_cast<char*>(p33.c_str())));
    auto sets = msCalls(ONE, 0x506);
    ASSERT_EQ(1u, sets.size()) << "33 characters are not sent";
    EXPECT_EQ("admin", sets[0].get("arg.gswitch.login_name"));
    EXPECT_EQ(p32, sets[0].get("arg.gswitch.login_password"));
    clearJournals();

    // The tail alone is tried first; the switch refuses it, so the whole
    // text goes to the newer password request only.
    sim.command("ms-status " + addr(ONE) + " 0x506 -1 times 1");
    char oldNew[] = "oldsecret:newsecret";
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_LOGIN_PW, oldNew));
    sets = msCalls(ONE, 0x506);
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ("newsecret", sets[0].get("arg.gswitch.login_password"));
    auto ng = passThrough(ONE, 0x63b);
    ASSERT_EQ(1u, ng.size());
    EXPECT_NE(std::string::npos, ng[0].line.find("oldsecret:newsecret"));
    clearJournals();
    // A tail the switch's field cannot hold goes to the newer request at once.
    std::string longTail = "old:" + std::string(40, 't');
    // The part after the colon has 40 characters, over the 32 the field holds, so the 0x506
    // attempt is left out altogether.
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_LOGIN_PW, const_cast<char*>(longTail.c_str())));
    EXPECT_TRUE(msCalls(ONE, 0x506).empty());
    EXPECT_EQ(1u, passThrough(ONE, 0x63b).size());
    // The newer request refused: its code comes back.
    sim.command("ms-status " + addr(ONE) + " 0x506 -1 times 1");
    // Both requests are set to fail once, so the attempt and its fallback are refused in the same
    // write.
    sim.command("ms-status " + addr(ONE) + " 0x63b -1 times 1");
    EXPECT_NE(0, write1(sw, VSTLATTR_SWITCH_LOGIN_PW, oldNew));

    // Tracing ends before the file is read, so that the reading does not race with lines still
    // being added.
    ASSERT_EQ(0, OrvAPI_StopTracing(&id));
    std::ifstream in(trace);
    std::stringstream all_text;
    all_text << in.rdbuf();
    // Without this the search below would also pass on a missing or empty log.
    EXPECT_FALSE(all_text.str().empty()) << "tracing was on";
    // The 33-character password needs no entry of its own: a log holding it would also hold the 32
    // characters of p32.
    for (std::string const& secret : {p32, std::string("newsecret"), std::string("oldsecret"), longTail})
        EXPECT_EQ(std::string::npos, all_text.str().find(secret)) << secret;
    std::remove(trace.c_str());
}

TEST_F(AttributeWrites, DnsTextIsBuiltAndChecked) {
    std::string const sw = "0002" + kOne;
    // One row more than the ten addresses filled in. The eleventh stays zeroed and ends the set,
    // as no count is passed.
    char servers[11][16] = {};
    for (int i = 0; i < 10; ++i) std::snprintf(servers[i], 16, "10.0.0.%d", i + 1);
    DNSInfo_t dns{};
    std::string domain(36, 'd');
    // Copied without an end mark, because the length set next tells how much of the text counts.
    std::memcpy(dns.DomainName.text, domain.data(), domain.size());
    dns.DomainName.length = 36;
    dns.NameServerAddrSet = servers;
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_DNSINFO, &dns));
    auto sets = msCalls(ONE, 0x50b);
    ASSERT_EQ(1u, sets.size());
    EXPECT_EQ(13, sets[0].num("arg.gswitch_ng.sw.reserved1"));
    std::string expected = domain;
    // The domain comes first and each address follows after a semicolon. That makes 36 characters,
    // nine addresses of 9 with their separator and one of 10, together 127.
    for (int i = 0; i < 10; ++i) expected += std::string(";") + servers[i];
    EXPECT_EQ(expected, sets[0].get("arg.gswitch_ng.sntp_address"));

    struct Bad {
        char const* why;
        // A plain function pointer is enough because the lambdas capture nothing; what they may
        // change is handed in as the structure and its address rows.
        void (*change)(DNSInfo_t&, char (*)[16]);
    } const bad[] = {
        {"37 characters", [](DNSInfo_t& d, char(*)[16]) { d.DomainName.length = 37, d.DomainName.text[36] = 'd'; }},
        {"eleven addresses", [](DNSInfo_t&, char(*s)[16]) { std::strcpy(s[10], "10.0.0.11"); }},
        {"no addresses", [](DNSInfo_t& d, char(*)[16]) { d.NameServerAddrSet = nullptr; }},
        {"no domain", [](DNSInfo_t& d, char(*)[16]) { d.DomainName.length = 0; }},
        {"a separator in the domain", [](DNSInfo_t& d, char(*)[16]) { d.DomainName.text[3] = ';'; }},
        {"a line break in an address", [](DNSInfo_t&, char(*s)[16]) { s[2][1] = '\n'; }},
        {"an address filling its field", [](DNSInfo_t&, char(*s)[16]) { std::memset(s[4], ';', 16); }},
        {"an address that is no address", [](DNSInfo_t&, char(*s)[16]) { std::strcpy(s[1], "notanip"); }},
        {"sixteen digits and dots without an end",
         [](DNSInfo_t&, char(*s)[16]) { std::memcpy(s[3], "192.168.100.1001", 16); }},
        {"an address with a leading zero", [](DNSInfo_t&, char(*s)[16]) { std::strcpy(s[5], "10.0.0.01"); }},
        {"none", [](DNSInfo_t&, char(*s)[16]) { std::strcpy(s[6], "none"); }},
    };
    // Each row starts from the accepted input and spoils one thing, so the -3 can only come from
    // that change.
    for (auto const& b : bad) {
        char copy[11][16];
        std::memcpy(copy, servers, sizeof copy);
        DNSInfo_t d = dns;
        // The copied structure still points at the shared rows, so it is pointed at this round's
        // copy first. It has to happen before change(), because one case sets the pointer to null.
        d.NameServerAddrSet = copy;
        b.change(d, copy);
        EXPECT_EQ(-3, write1(sw, VSTLATTR_SWITCH_DNSINFO, &d)) << b.why;
    }
    EXPECT_EQ(-3, write1(sw, VSTLATTR_SWITCH_DNSINFO, nullptr));
    EXPECT_EQ(1u, msCalls(ONE, 0x50b).size()) << "nothing refused was sent";
    // With neither domain nor addresses the write is accepted and sends empty text. Having one
    // without the other is refused above, so the two are either both present or both absent.
    DNSInfo_t none{};
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_DNSINFO, &none));
    EXPECT_EQ("", msCalls(ONE, 0x50b).back().get("arg.gswitch_ng.sntp_address"));
}

TEST_F(AttributeWrites, ServicesFailoverAndPortLog) {
    std::string const sw = "0002" + kOne;
    short zero = 0, one = 1, two = 2;
    // Zero is accepted and does nothing: the result is 0 for both switches, and the checks below
    // find no request on either.
    EXPECT_EQ(0, write({sw, "0002" + kTwo}, VSTLATTR_SWITCH_SEC_FCS_FAILOVER, &zero));
    EXPECT_EQ(-3, write1(sw, VSTLATTR_SWITCH_SEC_FCS_FAILOVER, &two));
    EXPECT_EQ(-3, write1(sw, VSTLATTR_SWITCH_SEC_FCS_FAILOVER, nullptr));
    EXPECT_TRUE(msCalls(ONE, 0x50b).empty());
    EXPECT_TRUE(msCalls(TWO, 0x50b).empty());
    // Failover ends the security transaction of the sessions of this fabric only.
    OID_t s{}, f{};
    ASSERT_EQ(0, OrvAPI_EstablishFabricSessionEx(addr(OLD).c_str(), "admin", "password", &s, &f) & ~500);
    // The second session belongs to the fabric of OLD and serves as the control: it holds the same
    // lock and must keep it.
    SessionRef other = SessionMgr::GetSessionMgr()->AcquireSession(s.sessionId);
    ASSERT_TRUE(other);
    other->SetTransactionLock(Session::TRANSACTION_SECURITY);
    session->SetTransactionLock(Session::TRANSACTION_SECURITY);
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_SEC_FCS_FAILOVER, &one));
    EXPECT_EQ(1u, msCalls(ONE, 0x50b).size());
    EXPECT_FALSE(session->IsTransactionLocked(Session::TRANSACTION_SECURITY));
    EXPECT_TRUE(other->IsTransactionLocked(Session::TRANSACTION_SECURITY)) << "another fabric's session";
    other->ClearTransactionLock(Session::TRANSACTION_SECURITY);
    // The reference is given up before the session is closed, so the test does not hold on to a
    // session that is going away.
    other.reset();
    EXPECT_EQ(0, OrvAPI_CloseSession(&s));

    EXPECT_EQ(-3, write1(sw, VSTLATTR_SWITCH_BEACON_ENABLE, num(2)));
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_BEACON_ENABLE, num(1)));
    // The port log's switch failing at the RPC level: not supported.
    sim.command("fault " + addr(ONE) + " unavail proc 40 times 1");
    // The error of the failed call is reported as -36 here, whereas the FICON write turns a failed
    // call into -56; the translation belongs to the attribute.
    EXPECT_EQ(-36, write1(sw, VSTLATTR_SWITCH_PORT_LOG_ENABLE, num(1)));
    sim.command("clear " + addr(ONE));
}

TEST_F(AttributeWrites, ControlProcessorHighAvailability) {
    // CP 0: status 1, state 3 (HA disabled); CP 1: status 0.
    EXPECT_EQ(-233, write1(kCp0, VSTLATTR_CONTROL_PROCESSOR_HASTATE, num(5)));
    EXPECT_TRUE(msCalls(ONE, 0x616).empty());
    EXPECT_EQ(-3, write1(kCp0, VSTLATTR_CONTROL_PROCESSOR_HASTATE, num(6)));
    EXPECT_EQ(-13, write1("0033" + kOne + "00000001", VSTLATTR_CONTROL_PROCESSOR_HASTATE, num(4)));
    EXPECT_EQ(0, write1(kCp0, VSTLATTR_CONTROL_PROCESSOR_HASTATE, num(4)));
    auto fru = msCalls(ONE, 0x616);
    ASSERT_EQ(1u, fru.size());
    // The caller's state is translated: 4 is sent as 2. State 3 is sent as 3 in the chassis test,
    // so the two numberings must not be mixed.
    EXPECT_EQ(2, fru[0].num("arg.fru_set.unit2"));
    // The switch keeps the state it was given: the CP's record shows it.
    ObjTypeCP* cp = nullptr;
    OID_t id = orvtest::oidOf(kCp0, sid());
    // Reads the CP back through the public call, which hands out a record that the caller has to
    // release with orvFreeObject.
    ASSERT_EQ(0, GetSingleObject(&id, reinterpret_cast<ObjTypeGeneric**>(&cp)));
    EXPECT_EQ(2, cp->CPHAState);
    orvFreeObject(cp);
}

TEST_F(AttributeWrites, EnclosureChassisNameAndReset) {
    std::string const enclosure = "0026" + kOne;
    char name[] = "director-b";
    EXPECT_EQ(0, write1(enclosure, VSTLATTR_SWITCH_ENCLOSURE_CHASSIS_NAME, name));
    auto chassis = passThrough(ONE, 0x63a);
    ASSERT_EQ(1u, chassis.size());
    EXPECT_NE(std::string::npos, chassis[0].line.find("director-b"));
    short zero = 0, one = 1;
    // Zero is a valid value that asks for nothing: it succeeds without a request. One sends the
    // reset, and null is an error.
    EXPECT_EQ(0, write1(enclosure, VSTLATTR_SWITCH_ENCLOSURE_RESET_FRUCFG, &zero));
    EXPECT_TRUE(passThrough(ONE, 0x636).empty());
    EXPECT_EQ(0, write1(enclosure, VSTLATTR_SWITCH_ENCLOSURE_RESET_FRUCFG, &one));
    EXPECT_EQ(1u, passThrough(ONE, 0x636).size());
    EXPECT_EQ(-3, write1(enclosure, VSTLATTR_SWITCH_ENCLOSURE_RESET_FRUCFG, nullptr));
}

TEST_F(AttributeWrites, PortModuleStateAndBeacon) {
    // The module's identifier is taken from the port's own parent set and not written out here, as
    // the module number in it comes from the built records.
    std::string const module = objmodel::firstSetMember(object(kPort0), "setParent");
    // Four digits of type, sixteen of WWN and eight of module number make 28. The substr(20)
    // further down relies on this layout.
    ASSERT_EQ(28u, module.size()) << module;
    EXPECT_EQ(0, write1(module, VSTLATTR_PORTMODULE_STATE, num(5)));
    auto states = msCalls(ONE, 0x610);
    ASSERT_EQ(1u, states.size());
    EXPECT_EQ(1, states[0].num("arg.sslot.settings.len"));
    // A module object whose identifier carries no module number.
    unsigned char const one[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0xa0, 0x01};
    // Type 23 is 0x17, which gives the "0017" used below. The identifier ends after the WWN, so
    // there is no number to send and the write gives -3.
    sdd* bare = session->CreateObject(23, one);
    ASSERT_NE(nullptr, bare);
    bindLevelObject(bare, new LogSanElement(session.get()));
    EXPECT_EQ(-3, write1("0017" + kOne, VSTLATTR_PORTMODULE_STATE, num(5))) << "no module number";
    EXPECT_EQ(-20, write1(kPort0, VSTLATTR_PORTMODULE_STATE, num(5)));
    EXPECT_EQ(1u, msCalls(ONE, 0x610).size());

    EXPECT_EQ(0, write1(module, VSTLATTR_PORTMODULE_BEACON_ENABLE, num(1)));
    auto beacons = msCalls(ONE, 0x616);
    ASSERT_EQ(1u, beacons.size());
    EXPECT_EQ(0, beacons[0].num("arg.fru_set.op"));
    // Skips the 4 + 16 digits of type and WWN and reads the rest as a hexadecimal module number.
    EXPECT_EQ(std::stoll(module.substr(20), nullptr, 16), beacons[0].num("arg.fru_set.unit1"));
    EXPECT_EQ(0, beacons[0].num("arg.fru_set.unit2")) << "beacon on is state 0";
    // The port is the wrong object for this tag in both calls. Value 2 gives -3 and value 1 gives
    // -17, which shows the order of the two checks.
    EXPECT_EQ(-3, write1(kPort0, VSTLATTR_PORTMODULE_BEACON_ENABLE, num(2))) << "the value is checked first";
    EXPECT_EQ(-17, write1(kPort0, VSTLATTR_PORTMODULE_BEACON_ENABLE, num(1)));
    EXPECT_EQ(1u, msCalls(ONE, 0x616).size());
}

TEST_F(AttributeWrites, NodeNameGroupNameAndTimeServers) {
    std::string const node = "0004200000e08b00a001";
    ASSERT_NE(nullptr, object(node));
    // An empty name is refused with -11, and the switch behind the node does not change that
    // result.
    EXPECT_EQ(-11, write({node, "0002" + kOne}, VSTLATTR_NODE_SYMBOLIC_NAME, const_cast<char*>("")));
    EXPECT_EQ(0, write1(node, VSTLATTR_NODE_SYMBOLIC_NAME, const_cast<char*>("host-one")));
    int registrations = 0;
    for (auto const& e : sim.journalOf(addr(ONE), 60))
        if (e.num("arg.cmd") == 0x239) ++registrations;
    // One registration for two calls: the empty name was not sent.
    EXPECT_EQ(1, registrations);

    // The physical switch group renames the group its switch is in.
    unsigned char const one[8] = {0x10, 0, 0, 0x05, 0x1e, 0, 0xa0, 0x01};
    // Type 35 is 0x23, so the object answers to "0023" + kOne. The session has to hold it before
    // the write, and the identity check below ties the two together.
    sdd* group = session->CreateObject(35, one);
    ASSERT_NE(nullptr, group);
    bindLevelObject(group, new LogSanElement(session.get()));
    std::string const groupId = "0023" + kOne;
    ASSERT_EQ(group, object(groupId));
    EXPECT_EQ(0, write1(groupId, TEQATTR_PHYS_GROUP_NAME, const_cast<char*>("bay-2")));
    auto renames = msCalls(ONE, 0x804);
    ASSERT_EQ(1u, renames.size());
    // The caller gives just the new name. The old one, bay-1, is the group that the scenario puts
    // switch .1 in, and the request needs both.
    EXPECT_NE(std::string::npos, renames[0].line.find("bay-1"));
    EXPECT_NE(std::string::npos, renames[0].line.find("bay-2"));
    EXPECT_EQ(-17, write1("0002" + kOne, TEQATTR_PHYS_GROUP_NAME, const_cast<char*>("bay-3")));

    // Time servers: the switch's refusal of the list stops the call.
    std::string const sw = "0002" + kOne;
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_SNTPADDRESSLIST, const_cast<char*>("10.0.0.1;10.0.0.2")));
    // The switch answers the next list with -80169, and the caller sees -3: a status from below is
    // translated here as well.
    sim.command("ms-status " + addr(ONE) + " 0x50b -80169 times 1");
    EXPECT_EQ(-3, write1(sw, VSTLATTR_SWITCH_SNTPADDRESSLIST, const_cast<char*>("10.0.0.1")));
}

TEST_F(AttributeWrites, StartingATransactionOpenOnTheFabricIsRefused) {
    short one = 1, zero = 0;
    // The lock is set on the session directly, which stands in for a zoning transaction already
    // open on the fabric.
    session->SetTransactionLock(Session::TRANSACTION_ZONING);
    EXPECT_EQ(-66, write1(kFabric, VSTLATTR_ZONINGCAPS_TR_ACTIVE, &one));
    // Ending one is not checked there; the fabric object is no zoning
    // capabilities object.
    EXPECT_EQ(-17, write1(kFabric, VSTLATTR_ZONINGCAPS_TR_ACTIVE, &zero));
    session->ClearTransactionLock(Session::TRANSACTION_ZONING);
    // With the lock gone the same write gives -17 instead of -66, so the earlier refusal came from
    // the lock and not from the object.
    EXPECT_EQ(-17, write1(kFabric, VSTLATTR_ZONINGCAPS_TR_ACTIVE, &one));
}

// ---- writes settled before the dispatch -----------------------------------------------

TEST_F(AttributeWrites, RetrySettingsChangeTheFirstSessionsConnectionOnly) {
    OID_t s2{}, f2{}, s3{}, f3{};
    ASSERT_EQ(0, OrvAPI_EstablishFabricSessionEx(addr(TWO).c_str(), "admin", "password", &s2, &f2) & ~500);
    ASSERT_EQ(0, OrvAPI_EstablishFabricSessionEx(addr(OLD).c_str(), "admin", "password", &s3, &f3) & ~500);
    // Reads the retry count through the public call. The identifier is copied because that call
    // wants a pointer it may write to, and a failed read gives 0 after the failure is noted.
    auto retries = [](OID_t const& s) {
        ObjTypeSession* r = nullptr;
        OID_t id = s;
        EXPECT_EQ(0, GetSingleObject(&id, reinterpret_cast<ObjTypeGeneric**>(&r)));
        uint32_t n = r == nullptr ? 0 : r->retryCount;
        orvFreeObject(r);
        return n;
    };
    // Taken from s2 but compared with s3 as well, which relies on both sessions starting out with
    // the same count.
    uint32_t before = retries(s2);
    // Three entries are filled; the fourth stays zeroed and ends the list.
    OID_t list[4] = {};
    std::strcpy(list[0].oid, kFabric.c_str());
    list[0].sessionId = sid();
    list[1] = f2;
    list[2] = f3;
    EXPECT_EQ(0, AddAttributes(list, VSTLATTR_SESSION_RETRY_COUNT, num(7)));
    EXPECT_EQ(7u, retries(sessionOid));
    EXPECT_EQ(before, retries(s2));
    EXPECT_EQ(before, retries(s3));
    // A caller's number may not hold a connection for days.
    EXPECT_EQ(0, AddAttributes(list, VSTLATTR_SESSION_RETRY_COUNT, num(10)));
    // Both limits are inclusive: 10 retries and an interval of 300 are taken, 11 and 301 are not.
    EXPECT_EQ(-3, AddAttributes(list, VSTLATTR_SESSION_RETRY_COUNT, num(11)));
    EXPECT_EQ(0, AddAttributes(list, VSTLATTR_SESSION_RETRY_INTERVAL, num(300)));
    EXPECT_EQ(-3, AddAttributes(list, VSTLATTR_SESSION_RETRY_INTERVAL, num(301)));
    // The count is still 10, so neither the refused 11 nor the interval writes touched it.
    EXPECT_EQ(10u, retries(sessionOid));
    EXPECT_EQ(0, OrvAPI_CloseSession(&s2));
    EXPECT_EQ(0, OrvAPI_CloseSession(&s3));
}

TEST_F(AttributeWrites, ObjectsThatTakeTheirOwnWrites) {
    // The SNMP object enters the session through its switch.
    std::string const snmp = "0045" + kOne;
    // Shows that the object was not in the session, so the -3 below comes from an object fetched
    // for this write; an unknown one would give -21.
    ASSERT_EQ(nullptr, object(snmp));
    EXPECT_EQ(-3, write1(snmp, VSTLATTR_SWITCH_STATE, num(2))) << "the SNMP class refuses a tag it does not take";
    // The port log refuses the error log's tag itself.
    ObjTypePort* port = nullptr;
    OID_t id = orvtest::oidOf(kPort0, sid());
    // The port's record names its port log. The text is copied out before the record is freed,
    // since it would be gone afterwards.
    ASSERT_EQ(0, GetSingleObject(&id, reinterpret_cast<ObjTypeGeneric**>(&port)));
    std::string const portLog = text(port->PortLog);
    orvFreeObject(port);
    ASSERT_FALSE(portLog.empty());
    EXPECT_EQ(-34, write1(portLog, VSTLATTR_SWITCHERROR_LOG_SAVELEVEL, num(2)));
    // A platform takes only its type.
    ObjTypeGeneric* fabric = nullptr;
    OID_t fid = orvtest::oidOf(kFabric, sid());
    // The result is not checked: the call is made for its effect on the session, and an empty
    // platform set would be caught by the assertion below.
    GetSingleObject(&fid, &fabric);  // the fabric's build lists its platforms
    if (fabric != nullptr) orvFreeObject(fabric);
    std::string const platform = objmodel::firstSetMember(object(kFabric), "setPlatform");
    ASSERT_FALSE(platform.empty());
    EXPECT_EQ(-34, write1(platform, VSTLATTR_SWITCH_STATE, num(2)));
    // A failing threshold write ends the call at once: the second entry
    // (no session has it) is not visited.
    // (class 1 has no area 6: refused before anything is sent).
    std::string const kt = "0024" + kOne + "000100060000";
    // The second identifier would end the call with -21 if it were looked up, so the -102 shows
    // that the call stopped at the first entry.
    EXPECT_EQ(-102, write({kt, "0002ffffffffffffffff"}, VSTLATTR_KT_THRESHCLASSAREA_APPLY_BOUNDARY_CHANGES, num(0)));
}

TEST_F(AttributeWrites, FabricEventNotificationAndThresholdEvents) {
    std::string const sw = "0002" + kOne;
    // The order of these calls matters. The threshold events depend on the fabric's notification:
    // the same write gives -44 before it is switched on and 0 after.
    EXPECT_EQ(-44, write1(sw, VSTLATTR_SWITCH_KT_EVENTS_ENABLE, num(1))) << "notification is off";
    EXPECT_EQ(-17, write1(sw, VSTLATTR_FABRIC_ENABLE_EVENT, num(1)));
    EXPECT_EQ(0, write1(kFabric, VSTLATTR_FABRIC_ENABLE_EVENT, num(1)));
    EXPECT_EQ(-3, write1(kFabric, VSTLATTR_FABRIC_ENABLE_EVENT, num(4)));
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_KT_EVENTS_ENABLE, num(1)));
    EXPECT_EQ(0, write1(sw, VSTLATTR_SWITCH_KT_EVENTS_ENABLE, num(0x10000))) << "low 16 bits 0: disables";
    // Switches the notification off again, so the test leaves the fabric as it found it.
    EXPECT_EQ(0, write1(kFabric, VSTLATTR_FABRIC_ENABLE_EVENT, num(0)));
}

}  // namespace
