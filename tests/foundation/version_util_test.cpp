/*
 * Drives VersionUtil through a fake set of probe calls and checks the firmware classes, fabric
 * levels and proxy levels it reports. A test fills the fake's switch map and the matching WWN set,
 * then queries VersionUtil, whose requests land in the fake and are logged there. The probe calls
 * are set through a static function and so are shared state, which is why the fixture installs
 * them before a test and removes them afterwards.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/VersionUtil.h"

namespace {

// The WWNs differ only in their last byte, so a set of them is ordered by that number.
WWNAddress sw(unsigned char last) {
    unsigned char b[8] = {0x10, 0x00, 0x00, 0x60, 0x69, 0x00, 0x00, last};
    return WWNAddress(b);
}

// A fabric of switches answering the two probe requests as set up; counts
// every block it hands out and every release, so leaks show.
class FakeProbe : public VersionProbeCalls_Ifc {
public:
    struct Switch {
        char const *firmware;  // null: the version request fails
        bool answersPortList;
    };
    std::map<std::string, Switch> switches;
    unsigned char proxy[8] = {0};
    int blocksOut = 0;
    std::vector<std::string> asked;

    unsigned char *conxGetSwitchName(_CONX_DESCRIPTOR *handle) override {
        static const unsigned char zero[8] = {0};
        // An all-zero proxy is reported like a null handle, so a test that never calls proxyIs
        // runs without a proxy switch.
        if (handle == nullptr || std::memcmp(proxy, zero, 8) == 0)
            return nullptr;
        // This points into the fake itself, so it is not counted in blocksOut and must not be
        // passed to freeMemoryObject.
        return proxy;
    }
    int getSFVersion(_CONX_DESCRIPTOR *, unsigned char *wwn, char **out) override {
        std::string key = WWNAddress(wwn).toString();
        // Logged before the lookup, so failed requests show up in the order check too.
        asked.push_back("version " + key);
        auto it = switches.find(key);
        if (it == switches.end() || it->second.firmware == nullptr)
            return -10023;
        // The block starts zeroed and at most 31 characters are copied, so even a longer text
        // stays terminated.
        char *block = new char[32]();
        std::strncpy(block, it->second.firmware, 31);
        *out = block;
        ++blocksOut;
        return 0;
    }
    int dscGetPortList(_CONX_DESCRIPTOR *, unsigned char *wwn, void **out) override {
        std::string key = WWNAddress(wwn).toString();
        asked.push_back("ports " + key);
        auto it = switches.find(key);
        if (it == switches.end() || !it->second.answersPortList)
            return -10200;
        *out = new char[16]();
        ++blocksOut;
        return 0;
    }
    // Releasing null would still lower the count, so it would fail the balance check in TearDown
    // just as a leak does.
    int freeMemoryObject(void *block) override {
        delete[] static_cast<char *>(block);
        --blocksOut;
        return 0;
    }
};

// Fake signature type: anything with getSwitchSet() can be probed.
struct Signature {
    std::set<WWNAddress> set;
    std::set<WWNAddress> getSwitchSet() const { return set; }
};

class VersionProbe : public ::testing::Test {
protected:
    void SetUp() override { VersionUtil::setProbeCalls(&fake); }
    void TearDown() override {
        // The fake dies with the fixture, so VersionUtil must let go of it first.
        VersionUtil::setProbeCalls(nullptr);
        EXPECT_EQ(0, fake.blocksOut) << "every block released";
    }
    // Keeps the fake's answers and the probed set in step; a WWN only in the set would behave like
    // a switch that answers nothing.
    void add(unsigned char last, char const *firmware, bool ports) {
        fake.switches[sw(last).toString()] = {firmware, ports};
        sig.set.insert(sw(last));
    }
    void proxyIs(unsigned char last) { sw(last).copyDataArray(fake.proxy); }

    FakeProbe fake;
    Signature sig;
    // Only a non-null token: the fake compares it with null and it must never be dereferenced.
    _CONX_DESCRIPTOR *handle = reinterpret_cast<_CONX_DESCRIPTOR *>(&sig);
};

TEST(VersionUtilFirmware, Classifies2_3CompatibleTexts) {
    struct Case {
        char const *text;
        int expected;
    } cases[] = {
        {"v2.4.1", 1}, {"a3.0.1", 1}, {"v3.0.2c", 2}, {"V2.3", 1},   {"A2.5.0", 1},
        {"3.0", 1},    {"v2.6.0", 0}, {"v3.1.0", 0},  {"v4.0.0", 0}, {"v2.2.1", 0},
        {"v2.30", 0},  {"v3.0.20", 1}, {"v30.0", 0},  {"", 0},       {"vv2.3", 0},
        {"unknown", 0}, {"v2", 0},
    };
    for (auto const &c : cases) {
        EXPECT_EQ(c.expected, VersionUtil::Is2_3CompatibleFirmware(c.text)) << c.text;
        EXPECT_EQ(c.expected, VersionUtil::Is2_3CompatibleFirmware(std::string(c.text))) << c.text;
    }
    EXPECT_EQ(0, VersionUtil::Is2_3CompatibleFirmware(static_cast<char const *>(nullptr)));
}

// Switch 1 stands for 22600 and switch 2 for 12300, so the fabric gets the lower, 12300. Switch 3
// is silent and does not pull it down.
TEST_F(VersionProbe, FabricLevelIsTheLowestAnsweringSwitch) {
    add(1, "v2.6.1", false);
    add(2, "v3.0.2", false);
    add(3, nullptr, false);  // answers neither request
    proxyIs(1);
    FabricVersionInfo info = VersionUtil::getFabricVersionInfo(handle, sig);
    EXPECT_EQ(12300, info.getFabricVersion());
    EXPECT_EQ(22600, info.getProxyVersion());
    // Switches are asked in the set's order; the port list only after a failed version request.
    std::vector<std::string> expected = {
        "version " + sw(1).toString(), "version " + sw(2).toString(),
        "version " + sw(3).toString(), "ports " + sw(3).toString()};
    EXPECT_EQ(expected, fake.asked);
}

// Switch 4 contributes 22600, so a lower fabric value can only come from switch 9, the proxy. When
// the proxy is silent its own level drops to 12200 while the fabric stays at 22600.
TEST_F(VersionProbe, ProxyLevels) {
    struct Case {
        char const *proxyFirmware;
        bool proxyPorts;
        uint16_t fabric, proxy;
    } cases[] = {
        {"v4.1.0", false, 22600, 22600},
        {"v2.4.1", false, 12300, 12300},
        {nullptr, true, 12200, 12200},   // answers only the port list
        {nullptr, false, 22600, 12200},  // answers nothing
    };
    for (auto const &c : cases) {
        // The cases share one fixture, so switches left from the previous case would affect the
        // minimum.
        fake.switches.clear();
        sig.set.clear();
        add(9, c.proxyFirmware, c.proxyPorts);
        add(4, "v5.0.0", false);
        proxyIs(9);
        FabricVersionInfo info = VersionUtil::getFabricVersionInfo(handle, sig.set);
        EXPECT_EQ(c.fabric, info.getFabricVersion()) << (c.proxyFirmware ? c.proxyFirmware : "none");
        EXPECT_EQ(c.proxy, info.getProxyVersion()) << (c.proxyFirmware ? c.proxyFirmware : "none");
    }
}

// The three switches count as 12300, 12200 and 22600, so the one answering only the port list
// decides the result.
TEST_F(VersionProbe, PortListAnswerLowersBelowOldFirmware) {
    add(1, "v2.3.0", false);
    add(2, nullptr, true);
    add(3, "v6.0", false);
    FabricVersionInfo info = VersionUtil::getFabricVersionInfo(handle, sig);
    EXPECT_EQ(12200, info.getFabricVersion());
    EXPECT_EQ(22600, info.getProxyVersion());  // no proxy switch among them
}

TEST_F(VersionProbe, IsProxySwitch) {
    proxyIs(5);
    unsigned char five[8], six[8];
    sw(5).copyDataArray(five);
    sw(6).copyDataArray(six);
    EXPECT_TRUE(VersionUtil::isProxySwitch(handle, reinterpret_cast<char *>(five)));
    EXPECT_FALSE(VersionUtil::isProxySwitch(handle, reinterpret_cast<char *>(six)));
    EXPECT_FALSE(VersionUtil::isProxySwitch(nullptr, reinterpret_cast<char *>(five)));
    EXPECT_FALSE(VersionUtil::isProxySwitch(handle, nullptr));
    std::memset(fake.proxy, 0, 8);  // a handle without proxy WWN matches nothing
    // Equal bytes alone must not count as a match when the handle has no proxy.
    unsigned char zero[8] = {0};
    EXPECT_FALSE(VersionUtil::isProxySwitch(handle, reinterpret_cast<char *>(zero)));
}

// Uses plain TEST because the fixture would install the fake. Both levels stay at 22600 although
// the set holds a switch.
TEST(VersionUtilNoCalls, WithoutProbeCallsNothingIsAsked) {
    VersionUtil::setProbeCalls(nullptr);
    std::set<WWNAddress> set = {sw(1)};
    FabricVersionInfo info = VersionUtil::getFabricVersionInfo(nullptr, set);
    EXPECT_EQ(22600, info.getFabricVersion());
    EXPECT_EQ(22600, info.getProxyVersion());
}

}  // namespace
