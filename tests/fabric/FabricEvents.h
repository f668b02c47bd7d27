// Events the simulated switches send on their own (FabricEvents.cpp).
#pragma once
#include <memory>

namespace fabricsim {

class Sim;
struct Fabric;

// The first switch of the fabric that has an event receiver registered sends
// it event 161 (fabric changed); nothing when none has. Takes Sim::mu itself.
void announceFabricChange(Sim& sim, const std::shared_ptr<Fabric>& fabric);

}  // namespace fabricsim
