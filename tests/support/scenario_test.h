// Base of the tests against the simulated fabric: a control connection to
// the fixture's simulator and one scenario loaded into a block of loopback
// addresses of its own (removed when the test's connection closes).
//
//   class MyTest : public orvtest::ScenarioTest {
//       void SetUp() override { ASSERT_NO_FATAL_FAILURE(loadScenario("basic.scn")); ... }
//   };
#ifndef TESTS_SUPPORT_SCENARIO_TEST_H
#define TESTS_SUPPORT_SCENARIO_TEST_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

#include "support/fabricsim_client.h"

namespace orvtest {

class ScenarioTest : public ::testing::Test {
protected:
    // Loads the scenario file of tests/fabric/scenarios; a simulator that
    // cannot be reached or a scenario that does not load fails the test.
    void loadScenario(const std::string& name) {
        ASSERT_TRUE(sim.ok()) << sim.error();
        fab = sim.loadFile(fsim::scenarioPath(name));
        ASSERT_TRUE(fab.ok()) << sim.error();
    }
    // The address of the scenario's i-th switch.
    std::string addr(int i) const { return fab.address(static_cast<size_t>(i)); }

    fsim::FabricSim sim;
    fsim::Loaded fab;
};

}  // namespace orvtest

#endif
