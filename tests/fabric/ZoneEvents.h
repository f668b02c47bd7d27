// Zone events of the simulated switches (ZoneEvents.cpp).
#pragma once
#include <memory>
#include <string>

namespace fabricsim {

class Sim;
struct Fabric;
struct SwitchState;

// Zone event kinds and actions as the switches number them.
constexpr int kZoneEventTransaction = 3;  // kind: the zoning transaction
constexpr int kZoneEventAborted = 0;      // action of that kind: aborted

// The switch at 'from' sends the zone event line (type 162) of that kind and
// action to every receiver registered with a switch of its fabric, each once
// however many switches it registered with; answers the number of receivers
// that took the line. Takes Sim::mu itself: call it without holding it.
int sendZoneEvent(Sim& sim, const std::string& from, int kind, int action);

// The report of the switch's rollback is held back when the switch says
// "set zone-report hold" (true; sent by the control command
// "zone-report-release"). Under Sim::mu.
bool holdRollbackReport(const std::shared_ptr<SwitchState>& st);

// Drops the fabric's open zoning transaction (its pending copy) as another
// party would; true when one was open. Under Sim::mu.
bool abortZoneTransaction(Fabric& fabric);

}  // namespace fabricsim
