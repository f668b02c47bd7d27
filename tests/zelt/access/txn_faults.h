// What the tests of transactions meeting connection faults share: the
// faults a switch connection has, how the simulated switch is made to show
// them for the next request of a procedure, the short time-outs they run
// with, and the check that a new transaction starts within 30 s.
#ifndef TESTS_ZELT_ACCESS_TXN_FAULTS_H
#define TESTS_ZELT_ACCESS_TXN_FAULTS_H

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>

#include "support/fabricsim_client.h"

namespace txnfaults {

// The call time-out the rows run with, a reply later than it, and how long
// a bounced switch stays down.
constexpr unsigned int kTimeoutMs = 1500;
constexpr int kLateMs = 2600;
constexpr int kBounceMs = 400;

// Dropped before the call (the switch closed the connection), the reply lost
// or late or garbled after the switch carried the request out, the switch
// down at the call and up again.
enum class Fault { DroppedBefore, ReplyLost, ReplyLate, ReplyGarbled, SwitchDownAndUp };

inline char const* name(Fault f) {
    static char const* const names[] = {"DroppedBefore", "ReplyLost", "ReplyLate", "ReplyGarbled",
                                        "SwitchDownAndUp"};
    return names[static_cast<int>(f)];
}

inline bool carriedOut(Fault f) { return f == Fault::ReplyLost || f == Fault::ReplyLate || f == Fault::ReplyGarbled; }

// Arms the fault for the next request of the procedure (and, for 40 and
// 125, of the command code when not negative).
inline void arm(fsim::FabricSim& sim, std::string const& proxy, Fault f, uint32_t proc, long cmd = -1) {
    switch (f) {
    case Fault::DroppedBefore:
        ASSERT_TRUE(sim.setDown(proxy, true));
        ASSERT_TRUE(sim.setDown(proxy, false));
        return;
    case Fault::ReplyLost: ASSERT_TRUE(sim.faultNext(proxy, "lose", proc, cmd)); return;
    case Fault::ReplyLate: ASSERT_TRUE(sim.faultNext(proxy, "late " + std::to_string(kLateMs), proc, cmd)); return;
    case Fault::ReplyGarbled: ASSERT_TRUE(sim.faultNext(proxy, "garble", proc, cmd)); return;
    case Fault::SwitchDownAndUp:
        ASSERT_TRUE(sim.faultNext(proxy, "bounce " + std::to_string(kBounceMs), proc, cmd));
        return;
    }
}

// Starts a transaction within 30 s (start answers 0) and ends it again.
inline void startsAgain(std::function<int()> const& start, std::function<int()> const& end) {
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    int rc = -1;
    while ((rc = start()) != 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ASSERT_EQ(0, rc) << "no new transaction within 30 s";
    EXPECT_EQ(0, end());
}

}  // namespace txnfaults

#endif
