// A port's statistics and errors objects, which the session's store makes
// when they are first asked for: every lookup, creation, count and removal
// finds them as if they had been made with the port.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "foundation/sdd.h"
#include "zelt/objects/LevelBinding.h"
#include "zelt/objects/PortStatsElements.h"
#include "zelt/session/PortCounterTable.h"
#include "zelt/session/Session.h"

namespace {

const unsigned char kPort[8] = {0x20, 0x00, 0x00, 0x05, 0x1e, 0x16, 0x01, 0x0a};
const unsigned char kModule[8] = {0x10, 0x00, 0x00, 0x05, 0x1e, 0x16, 0x00, 0x01};
const std::string kPortKey = "0001200000051e16010a";
const std::string kStatsKey = "0012200000051e16010a";
const std::string kErrorsKey = "0013200000051e16010a";

struct Held {
    Session* s = new Session();
    ~Held() { s->Release(); }
    Session* operator->() const { return s; }
};

// The port with a module in its "setParent", as discovery leaves it.
sdd* makePort(Session* s) {
    sdd* module = s->CreateObject(23, kModule, 1);
    sdd* port = s->CreateObject(1, kPort);
    port->addSet("setParent", module);
    module->addSet("setPort", port);
    return port;
}

std::string dump(sdd* object) {
    std::string out;
    if (object != nullptr) object->emit_xml(out, false);
    return out;
}

}  // namespace

// The objects made on first use are those the port's discovery used to make
// at once: the same attributes, sets and level objects, the same count.
TEST(PortCounters, MadeOnFirstUseAsTheyWereMadeAtOnce) {
    Held eager, lazy;
    sdd* eagerPort = makePort(eager.s);
    sdd* errors = eager->CreateObject(19, kPort);
    errors->addSet("setParent", eagerPort);
    bindIfNone<PortErrors_2_3>(errors, eager.s, 0);
    sdd* stats = eager->CreateObject(18, kPort);
    stats->addSet("setParent", eagerPort);
    bindIfNone<PortStats_2_3>(stats, eager.s, 0);

    makePort(lazy.s);
    lazy->AddPortCounters(kPort);
    EXPECT_EQ(eager->ObjectCount(), lazy->ObjectCount());
    EXPECT_EQ(dump(stats), dump(lazy->FindObject(kStatsKey.c_str())));
    sdd* made = lazy->CreateObject(19, kPort);  // creation finds it made as well
    EXPECT_EQ(made, lazy->FindObject(kErrorsKey.c_str()));
    EXPECT_EQ(dump(errors), dump(made));
    EXPECT_TRUE(made->setExists("setParent", kPortKey));
    ASSERT_NE(nullptr, dynamic_cast<PortErrors_2_3*>(made->getVerObj()));
    EXPECT_EQ(0, made->getVerObj()->GetLevel());
    EXPECT_NE(nullptr, dynamic_cast<PortStats_2_3*>(lazy->FindObject(kStatsKey.c_str())->getVerObj()));
    EXPECT_EQ(eager->ObjectCount(), lazy->ObjectCount());

    // A second discovery of the port changes nothing.
    lazy->AddPortCounters(kPort);
    EXPECT_EQ(eager->ObjectCount(), lazy->ObjectCount());
    EXPECT_EQ(made, lazy->FindObject(kErrorsKey.c_str()));
}

// Only the exact key of a counter still to be made makes it.
TEST(PortCounters, OtherKeysMakeNothing) {
    Held s;
    makePort(s.s);
    s->AddPortCounters(kPort);
    size_t const count = s->ObjectCount();
    for (std::string key : {std::string("0012200000051E16010A"), std::string("0012200000051e16010b"),
                            std::string("0014200000051e16010a"), std::string("0012200000051e16010a00"),
                            std::string("0012"), std::string("")}) {
        EXPECT_EQ(nullptr, s->FindObject(key)) << key;
        s->DeleteObject(key);
    }
    EXPECT_EQ(count, s->ObjectCount());
    EXPECT_NE(nullptr, s->FindObject(kStatsKey.c_str()));
    EXPECT_NE(nullptr, s->FindObject(kErrorsKey.c_str()));
    EXPECT_EQ(count, s->ObjectCount());
}

// An object the store held before is completed at once; a counter removed
// before its first use is gone until the port's next discovery.
TEST(PortCounters, HeldBeforeAndRemovedBeforeFirstUse) {
    Held s;
    makePort(s.s);
    sdd* stats = s->CreateObject(18, kPort);
    EXPECT_EQ(nullptr, stats->getVerObj());
    s->AddPortCounters(kPort);
    EXPECT_TRUE(stats->setExists("setParent", kPortKey));
    EXPECT_NE(nullptr, dynamic_cast<PortStats_2_3*>(stats->getVerObj()));

    size_t const count = s->ObjectCount();
    std::string errorsKey = kErrorsKey;
    s->DeleteObject(errorsKey);
    EXPECT_EQ(count - 1, s->ObjectCount());
    EXPECT_EQ(nullptr, s->FindObject(kErrorsKey.c_str()));
    EXPECT_FALSE(s->RemoveObjects(kErrorsKey.c_str(), true));
    s->AddPortCounters(kPort);
    EXPECT_EQ(count, s->ObjectCount());
    EXPECT_NE(nullptr, s->FindObject(kErrorsKey.c_str()));
}

// Removing the port's module with what hangs below it takes the counters
// along, made or not; clearing the store takes them all.
TEST(PortCounters, CascadingRemovalAndClearing) {
    Held s;
    makePort(s.s);
    unsigned char other[8] = {0x20, 0x00, 0x00, 0x05, 0x1e, 0x16, 0x02, 0x00};
    s->CreateObject(1, other);
    s->AddPortCounters(kPort);
    s->AddPortCounters(other);
    ASSERT_EQ(7u, s->ObjectCount());  // module, two ports, four counters
    ASSERT_NE(nullptr, s->FindObject(kStatsKey.c_str()));
    std::string module;
    s->FindObject(kPortKey.c_str())->setNext("setParent", module);
    ASSERT_TRUE(s->RemoveObjects(module, true));
    EXPECT_EQ(nullptr, s->FindObject(kStatsKey.c_str()));
    EXPECT_EQ(nullptr, s->FindObject(kErrorsKey.c_str()));
    EXPECT_EQ(nullptr, s->FindObject(kPortKey.c_str()));
    EXPECT_EQ(3u, s->ObjectCount());  // the other port and its two counters
    EXPECT_NE(nullptr, s->FindObject("0013200000051e160200"));
    s->ClearAllSessionObjects();
    EXPECT_EQ(0u, s->ObjectCount());
    EXPECT_EQ(nullptr, s->FindObject("0012200000051e160200"));
}

// The table of ports still to be done against a plain map, through growth,
// room made in advance, cleared bits and ports added again.
TEST(PortCounterTable, KeepsWhatAMapWould) {
    PortCounterTable table;
    std::map<uint64_t, uint8_t> expected;
    uint64_t port = 0;  // the all-zero WWN is a port like any other
    table.reserve(100);
    for (int round = 0; round < 3; ++round) {
        table.reserve(round == 1 ? 5000 : 10);  // room made while it holds ports keeps them
        for (int i = 0; i < 5000; ++i, port += 0x0100000000000001ull) {
            uint8_t bits = static_cast<uint8_t>(1 + i % 3);
            uint8_t& had = expected[port];
            int fresh = 0;
            for (uint8_t bit : {uint8_t(1), uint8_t(2)})
                if ((bits & bit) != 0 && (had & bit) == 0) ++fresh;
            had = static_cast<uint8_t>(had | bits);
            EXPECT_EQ(fresh, table.add(port, bits));
        }
        for (auto& entry : expected) {
            if ((entry.first >> 3) % 2 != 0) continue;
            EXPECT_EQ((entry.second & 1) != 0, table.take(entry.first, 1));
            entry.second = static_cast<uint8_t>(entry.second & ~1);
            EXPECT_FALSE(table.take(entry.first, 1));
        }
        port = static_cast<uint64_t>(round + 1) * 1000 * 0x0100000000000001ull;  // half of them again
    }
    std::size_t bits = 0;
    std::map<uint64_t, uint8_t> seen;
    table.forEach([&](uint64_t p, uint8_t b) { seen[p] = b; });
    for (auto it = expected.begin(); it != expected.end();) {
        bits += (it->second & 1) + ((it->second >> 1) & 1);
        EXPECT_EQ(it->second, table.bitsOf(it->first));
        it = it->second == 0 ? expected.erase(it) : std::next(it);
    }
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(bits, table.count());
    EXPECT_EQ(0, table.bitsOf(0x123456789ull));
    table.clear();
    EXPECT_TRUE(table.empty());
    EXPECT_FALSE(table.take(0, 2));
}

// A module's run of ports given at once, as discovery gives them, leaves the
// store as the ports given one by one would: a counter held before is
// completed, the others are made on first use.
TEST(PortCounters, RunOfPortsAsEachAlone) {
    unsigned char const run[3][8] = {{0x20, 0x00, 0x00, 0x05, 0x1e, 0x16, 0x01, 0x0a},
                                     {0x20, 0x00, 0x00, 0x05, 0x1e, 0x16, 0x01, 0x0b},
                                     {0x21, 0x00, 0x00, 0x05, 0x1e, 0x16, 0x01, 0x0a}};
    Held alone, together;
    for (Session* s : {alone.s, together.s}) {
        for (auto const& port : run) s->CreateObject(1, port);
        s->CreateObject(18, run[1]);  // held before the discovery
    }
    for (auto const& port : run) alone->AddPortCounters(port);
    together->AddPortCounters(run, 3);
    together->AddPortCounters(nullptr, 3);  // nothing
    EXPECT_EQ(alone->ObjectCount(), together->ObjectCount());
    EXPECT_NE(nullptr, together->FindObject("0012200000051e16010b")->getVerObj());
    for (char const* key : {"0012200000051e16010a", "0013200000051e16010b", "0012210000051e16010a",
                            "0013210000051e16010a"}) {
        sdd* made = together->FindObject(key);
        ASSERT_NE(nullptr, made) << key;
        EXPECT_EQ(dump(alone->FindObject(key)), dump(made)) << key;
    }
    EXPECT_EQ(alone->ObjectCount(), together->ObjectCount());
}
