// Control commands that change which fabric a simulated switch belongs to,
// as when switches join a fabric or two fabrics merge:
//   fabric-join <address> <into-address>          the switch leaves its fabric
//       and joins the fabric of the other switch
//   fabric-merge <into-address> <from-address> [<wwn>]   every switch of the
//       second switch's fabric joins the first one's; with a WWN the merged
//       fabric reports that WWN from now on
// Both switches must belong to the same loaded scenario (block). The fabric
// left behind keeps its accounts and zone database and may end up empty.
// After a change the resulting fabric announces it with event 161
// (FabricEvents.h).
#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

#include "FabricEvents.h"
#include "Sim.h"
#include "SimExtensions.h"

namespace fabricsim {

namespace {

// Moves the switch of 'st' into 'into'. Under Sim::mu.
void moveSwitch(const std::shared_ptr<SwitchState>& st, const std::shared_ptr<Fabric>& into) {
    auto& from = st->fabric->switches;
    from.erase(std::remove(from.begin(), from.end(), st->sw), from.end());
    into->switches.push_back(st->sw);
    st->sw->fabric = into.get();
    st->fabric = into;
}

ControlReply fabricJoin(Sim& sim, const std::vector<std::string>& w, int, const std::function<bool(std::string&)>&) {
    if (w.size() != 3) return {"err usage: fabric-join <address> <into-address>"};
    std::shared_ptr<Fabric> changed;
    {
        std::lock_guard<std::mutex> g(sim.mu);
        auto st = sim.findLocked(w[1]);
        auto into = sim.findLocked(w[2]);
        if (!st || !into) return {"err no switch at " + (st ? w[2] : w[1])};
        if (st->block != into->block) return {"err the switches belong to different scenarios"};
        if (st->fabric == into->fabric) return {"ok 0"};
        moveSwitch(st, into->fabric);
        changed = into->fabric;
    }
    announceFabricChange(sim, changed);
    return {"ok 1"};
}

ControlReply fabricMerge(Sim& sim, const std::vector<std::string>& w, int, const std::function<bool(std::string&)>&) {
    Wwn wwn;
    if ((w.size() != 3 && w.size() != 4) || (w.size() == 4 && !Wwn::parse(w[3], wwn)))
        return {"err usage: fabric-merge <into-address> <from-address> [<wwn>]"};
    int moved = 0;
    std::shared_ptr<Fabric> changed;
    {
        std::lock_guard<std::mutex> g(sim.mu);
        auto into = sim.findLocked(w[1]);
        auto from = sim.findLocked(w[2]);
        if (!into || !from) return {"err no switch at " + (into ? w[2] : w[1])};
        if (into->block != from->block) return {"err the switches belong to different scenarios"};
        if (into->fabric != from->fabric) {
            std::shared_ptr<Fabric> old = from->fabric;
            for (const auto& st : sim.selectLocked(std::to_string(from->block)))
                if (st->fabric == old) {
                    moveSwitch(st, into->fabric);
                    ++moved;
                }
        }
        if (w.size() == 4) into->fabric->wwn = wwn;
        changed = into->fabric;
    }
    if (moved > 0) announceFabricChange(sim, changed);
    return {"ok " + std::to_string(moved)};
}

CommandRegistration fabricJoinReg("fabric-join", &fabricJoin);
CommandRegistration fabricMergeReg("fabric-merge", &fabricMerge);

}  // namespace

}  // namespace fabricsim
