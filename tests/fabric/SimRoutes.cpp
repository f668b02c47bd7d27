// The static route table of the simulated switches: 0x408 sets the route of
// an entry port towards a destination switch (its exit port), 0x750 removes
// it; removing a route the switch does not hold is refused (status -1).
// Journal notes: route.first, route.second (0x750), route.exit (0x408).
#include <cstring>
#include <map>
#include <string>

#include "remapi.h"
#include "SimExtensions.h"
#include "SimState.h"

namespace fabricsim {

namespace {

struct Routes {
    std::map<std::string, std::string> exits;  // "<entry>-<destination>" -> exit port
};
PerSwitch<Routes> g_routes;

std::string text(const char* bytes) {
    Wwn w;
    std::memcpy(w.b, bytes, 8);
    return w.text();
}

void setRoute(CallCtx& ctx, const void* arg, void*) {
    const auto& k = static_cast<const ms_req_arg*>(arg)->ms_req_arg_u.gsrout;
    std::string entry = text(k.key1), exit = text(k.key2), dest = text(k.key3);
    g_routes.of(ctx).exits[entry + "-" + dest] = exit;
    ctx.notes += " route.first=" + entry + " route.exit=" + exit + " route.second=" + dest;
}

void deleteRoute(CallCtx& ctx, const void* arg, void* res) {
    const auto& k = static_cast<const ms_req_arg*>(arg)->ms_req_arg_u.delrout;
    std::string entry = text(k.key1), dest = text(k.key2);
    ctx.notes += " route.first=" + entry + " route.second=" + dest;
    if (g_routes.of(ctx).exits.erase(entry + "-" + dest) == 0) refuse(ctx, res, -1, "no such static route");
}

MgmtCommandRegistration setRouteReg({0x408}, &setRoute);
MgmtCommandRegistration deleteRouteReg({0x750}, &deleteRoute);

}  // namespace

}  // namespace fabricsim
