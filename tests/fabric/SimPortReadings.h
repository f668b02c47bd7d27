// Port module slots and port statistics that a scenario sets (SimPortReadings.cpp),
// consulted by the built-in answers of 0x60f (SimEnclosure.cpp) and 0x607
// (SimSwitchInfo.cpp).
#pragma once
#include "remapi.h"
#include "SimState.h"

namespace fabricsim {

// When the switch has "slot" lines: fills the answer with exactly those
// slots, in order, and answers true; else false (the built-in slots).
bool answerSlotLines(CallCtx& ctx, const Switch& sw, ms_slot_resp& out);
// Puts the sample period and counters of the port's "pstats" lines into
// the statistics answer.
void applyStatsLines(const Switch& sw, const Port& port, ms_resp_pstats& out);

}  // namespace fabricsim
