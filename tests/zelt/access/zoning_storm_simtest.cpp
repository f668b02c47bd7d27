// Two library processes on one fabric (zoning_party.cpp), one with the
// default retries and one with none: each runs transactions of random edits
// of its own objects, ended by commits, zone set activations and
// deactivations of the database in effect, about a third of them meeting a
// fault (reply lost, late, garbled, switch down and up), while the other's
// starts, edits and listings go on. After every ending call each checks that
// an answer of 0 left exactly the transaction's edits (and the zone set in
// effect) on the switch, any other answer nothing of them, and that its
// session lists what the switch holds.
//
// ORV_ZONING_STORM_SECONDS sets how long each level's storm runs (default
// 20), ORV_ZONING_STORM_SEED the seed (default: from the clock, printed).
#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <string>

#include "support/scenario_test.h"
#include "tests/zelt/access/zoning_party_process.h"

namespace {

int settingOr(char const* name, long dflt) {
    char const* v = std::getenv(name);
    return v != nullptr && *v != '\0' ? static_cast<int>(std::strtol(v, nullptr, 10)) : static_cast<int>(dflt);
}

// The count after "key=" in the party's result line (-1 without one).
int counted(std::string const& output, std::string const& key) {
    size_t at = output.find("storm ");
    if (at == std::string::npos) return -1;
    at = output.find(key + "=", at);
    return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + key.size() + 1);
}

class ZoningStorm : public orvtest::ScenarioTest, public ::testing::WithParamInterface<int> {};

TEST_P(ZoningStorm, EveryEndingCallAnswersWhatTheSwitchDid) {
    ASSERT_NO_FATAL_FAILURE(loadScenario("zoning_level" + std::to_string(GetParam()) + ".scn"));
    std::string const seconds = std::to_string(settingOr("ORV_ZONING_STORM_SECONDS", 20));
    long const seed = settingOr("ORV_ZONING_STORM_SEED", std::chrono::system_clock::now().time_since_epoch().count() &
                                                             0x7fffffff);
    std::string const lock = "/tmp/zoning_storm_" + std::to_string(::getpid()) + ".lock";
    zoningdb::PartyProcess p({addr(0), "1500", "3", "storm", seconds, std::to_string(seed), "sa", lock});
    zoningdb::PartyProcess q({addr(0), "1500", "0", "storm", seconds, std::to_string(seed + 1), "sb", lock});
    ASSERT_TRUE(p.ready()) << p.output();
    ASSERT_TRUE(q.ready()) << q.output();
    int const pEnd = p.finish(), qEnd = q.finish();
    ::unlink(lock.c_str());
    for (auto const* party : {&p, &q}) {
        std::string const& out = party->output();
        size_t const result = out.find("storm ");
        if (result != std::string::npos) std::cout << "seed " << seed << ": " << out.substr(result);
        EXPECT_EQ(0, counted(out, "violations")) << "seed " << seed << "\n" << out;
        // The storm did what it is for: ending calls, some answered 0.
        EXPECT_GT(counted(out, "zero"), 0) << out;
    }
    EXPECT_EQ(0, pEnd) << p.output();
    EXPECT_EQ(0, qEnd) << q.output();
}

INSTANTIATE_TEST_SUITE_P(Levels, ZoningStorm, ::testing::Values(1, 5),
                         [](::testing::TestParamInfo<int> const& info) { return "L" + std::to_string(info.param); });

}  // namespace
