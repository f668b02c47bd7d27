// Port diagnostics of the simulated switches (procedure 150): a test is
// started (257), stopped (258) and its report read (259) per port, the port
// named by the switch's WWN and the port's index. The request's parameters
// are journaled with it.
//
// Scenario lines of a switch section:
//   diag <port> [status=<n>] [text="<report>"]   the status that port answers
//       (default 0) and the report it gives (default below)
// A port the switch does not have, or a WWN that is not the switch's, is
// answered with status 2 (invalid parameter). The default report is
//   diag.ptTest:<port>,<interval>,<iterations>,<timeout>,<pattern>,<payload>,<seed>,0,...,0,<STATE>
// with the parameters of the port's last start (0 before one), fifteen
// numbers in all, and the state IDLE, RUNNING or STOPPED.
#include <cstring>
#include <string>
#include <vector>

#include "Procedures.h"
#include "SimExtensions.h"
#include "SimLines.h"
#include "remapi.h"

namespace fabricsim {

namespace {

ScenarioKeywordRegistration diagWord("diag", [](const std::vector<std::string>& w, std::string& e) {
    long long v = 0;
    if (w.size() < 2 || !parseInt(w[1], INT32_MIN, INT32_MAX, v)) {
        e = "usage: diag <port> [status=<n>] [text=<report>]";
        return false;
    }
    return checkWords(w, 2, {"status"}, {"text"}, INT32_MIN, INT32_MAX, e);
});

void diagnostics(CallCtx& ctx, const void* arg, void* res) {
    const auto* req = static_cast<const diag_request*>(arg);
    auto* r = static_cast<diag_result*>(res);
    int cmd = static_cast<int>(req->code);
    const diag_port_key& key = cmd == DIAG_PORT_TEST_START ? req->diag_request_u.start.key : req->diag_request_u.key;
    Switch& sw = ctx.sw();
    Wwn asked;
    std::memcpy(asked.b, key.wwn, 8);
    bool known = asked == sw.wwn;
    bool hasPort = false;
    for (const auto& p : sw.ports) hasPort = hasPort || p.index == key.port_index;
    r->resp.code = req->code;
    if (cmd == DIAG_PORT_TEST_STATUS || cmd == DIAG_PORT_TEST_RESULT) r->resp.diag_resp_res_u.text = ctx.text("");
    if (!known || !hasPort) {
        r->status = 2;
        return;
    }
    std::string text;
    for (const auto* l : linesOf(sw, "diag")) {
        long long port = 0;
        parseInt((*l)[1], INT32_MIN, INT32_MAX, port);
        if (port != key.port_index) continue;
        r->status = static_cast<int>(wordNumber(*l, 2, "status", 0));
        text = wordValue(*l, 2, "text");
    }
    if (r->status != 0) return;
    std::string prefix = "_diag-" + std::to_string(key.port_index);
    if (cmd == DIAG_PORT_TEST_START) {
        const diag_port_params& p = req->diag_request_u.start.params;
        sw.props[prefix + "-params"] = std::to_string(p.common.v1) + "," + std::to_string(p.common.v2) + "," +
                                       std::to_string(p.common.v3) + "," + std::to_string(static_cast<int>(p.pattern)) +
                                       "," + std::to_string(p.v1) + "," + std::to_string(p.v2);
        sw.props[prefix + "-state"] = "RUNNING";
    } else if (cmd == DIAG_PORT_TEST_STOP) {
        sw.props[prefix + "-state"] = "STOPPED";
    } else {
        if (text.empty())
            text = "diag.ptTest:" + std::to_string(key.port_index) + "," +
                   sw.prop(prefix + "-params", "0,0,0,0,0,0") + ",0,0,0,0,0,0,0,0," + sw.prop(prefix + "-state", "IDLE");
        r->resp.diag_resp_res_u.text = ctx.text(text);
    }
}

ProcedureRegistration diagProc(150, diagnostics);

}  // namespace

}  // namespace fabricsim
