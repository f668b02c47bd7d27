// The interconnect-element list of the management server (command 0x101):
// the fabric's switches (element kind 1), then its hubs (kind 2).
//
// Setting of a switch ("set element-kind <n>", also through "modify"): the
// kind the list gives the switch (default 1); "none" leaves it out (a
// damaged or partial answer).
//
// Scenario line of a switch section:
//   hub <wwn>     a hub of the switch's fabric (any switch may carry it; the
//                 list gives the hubs of all switches in scenario order);
//                 may be added later with "modify <address> hub <wwn>"
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "remapi.h"
#include "remapi_walk.h"
#include "SimExtensions.h"
#include "SimLines.h"
#include "SimState.h"

namespace fabricsim {

namespace {

const uint32_t ELEMENT_SWITCH = 1;
const uint32_t ELEMENT_HUB = 2;

ScenarioKeywordRegistration hubWord("hub", [](const std::vector<std::string>& w, std::string& e) {
    Wwn wwn;
    if (w.size() != 2) {
        e = "usage: hub <wwn>";
        return false;
    }
    return wwnWord(w[1], wwn, w[0], e);
});

void elementList(CallCtx& ctx, const void*, void* res) {
    std::vector<std::pair<Wwn, uint32_t>> items;
    for (const auto& s : ctx.fabric().switches) {
        std::string kind = s->prop("element-kind", "1");
        if (kind == "none") continue;
        long long value = ELEMENT_SWITCH;
        parseInt(kind, 0, UINT32_MAX, value);
        items.push_back({s->wwn, static_cast<uint32_t>(value)});
    }
    for (const auto& s : ctx.fabric().switches)
        for (const auto* l : linesOf(*s, "hub")) {
            Wwn wwn;
            if (Wwn::parse((*l)[1], wwn)) items.push_back({wwn, ELEMENT_HUB});
        }
    ms_wwn_type_res& out = static_cast<ms_result*>(res)->resp.ms_resp_res_u.wwn_types;
    out.ms_wwn_type_res_len = static_cast<u_int>(items.size());
    out.ms_wwn_type_res_val = static_cast<ms_wwn_type_entry*>(ctx.alloc(sizeof(ms_wwn_type_entry) * (items.size() + 1)));
    for (size_t i = 0; i < items.size(); ++i) {
        std::memcpy(out.ms_wwn_type_res_val[i].wwn, items[i].first.b, 8);
        out.ms_wwn_type_res_val[i].type = items[i].second;
    }
}

MgmtCommandRegistration elementListCode({0x101}, elementList);

}  // namespace

}  // namespace fabricsim
