// Port diagnostics of the simulated switches (procedure 150): a test is
// started (257), stopped (258) and its report read (259) per port, the port
// named by the switch's WWN and the port's index; port index -1 reads the
// reports of every port of the switch, one line each in port order. The
// request's parameters are journaled with it.
//
// Scenario lines of a switch section:
//   diag <port> [status=<n>] [state=<n>] [result=<n>] [text="<report>"]
//       the status that port answers (default 0; a switch's own failure such
//       as 0xFF110C), the test state (0 initialising, 1 testing, 2 idle;
//       default 1 while a started test runs, else 2) and test status (0
//       success, 1 failure) its report gives, or the whole report line.
//   diag -1 status=<n>   the status of the whole switch's report read
// A port the switch does not have, or a WWN that is not the switch's, is
// answered with status 2 (invalid parameter); so are start and stop with
// port -1. The default report of a port is the result line
//   diag.ptTest:<port>,0,0,0,0,<iterations>,0,<state>,<result>,<pattern>,<payload>,<seed>,<interval>,<timeout>,0,<RUN>\n
// with the parameters of the port's last start (0 before one) and the word
// IDLE, RUNNING or STOPPED in place of the error word.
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
        e = "usage: diag <port> [status=<n>] [state=<n>] [result=<n>] [text=<report>]";
        return false;
    }
    return checkWords(w, 2, {"status", "state", "result"}, {"text"}, INT32_MIN, INT32_MAX, e);
});

// The port's "diag" line (an empty one when it has none).
std::vector<std::string> lineOf(const Switch& sw, long long port) {
    std::vector<std::string> found;
    for (const auto* l : linesOf(sw, "diag")) {
        long long p = 0;
        if (parseInt((*l)[1], INT32_MIN, INT32_MAX, p) && p == port) found = *l;
    }
    return found;
}

// One port's report line: the scenario's text, or the result line made from
// the port's last start and its run state.
std::string report(Switch& sw, long long port) {
    std::vector<std::string> l = lineOf(sw, port);
    std::string text = wordValue(l, 2, "text");
    if (!text.empty()) return text + "\n";
    std::string prefix = "_diag-" + std::to_string(port);
    std::string run = sw.prop(prefix + "-state", "IDLE");
    std::vector<std::string> p;  // interval, iterations, timeout, pattern, payload, seed
    std::string params = sw.prop(prefix + "-params", "0,0,0,0,0,0");
    for (size_t at = 0;;) {
        size_t comma = params.find(',', at);
        p.push_back(params.substr(at, comma == std::string::npos ? std::string::npos : comma - at));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    p.resize(6, "0");
    long long state = wordNumber(l, 2, "state", run == "RUNNING" ? 1 : 2);
    long long result = wordNumber(l, 2, "result", 0);
    return "diag.ptTest:" + std::to_string(port) + ",0,0,0,0," + p[1] + ",0," + std::to_string(state) + "," +
           std::to_string(result) + "," + p[3] + "," + p[4] + "," + p[5] + "," + p[0] + "," + p[2] + ",0," + run +
           "\n";
}

void diagnostics(CallCtx& ctx, const void* arg, void* res) {
    const auto* req = static_cast<const diag_request*>(arg);
    auto* r = static_cast<diag_result*>(res);
    int cmd = static_cast<int>(req->code);
    const diag_port_key& key = cmd == DIAG_PORT_TEST_START ? req->diag_request_u.start.key : req->diag_request_u.key;
    Switch& sw = ctx.sw();
    Wwn asked;
    std::memcpy(asked.b, key.wwn, 8);
    bool known = asked == sw.wwn;
    bool read = cmd == DIAG_PORT_TEST_STATUS || cmd == DIAG_PORT_TEST_RESULT;
    bool hasPort = key.port_index == -1 && read;
    for (const auto& p : sw.ports) hasPort = hasPort || p.index == key.port_index;
    r->resp.code = req->code;
    if (read) r->resp.diag_resp_res_u.text = ctx.text("");
    if (!known || !hasPort) {
        r->status = 2;
        return;
    }
    r->status = static_cast<int>(wordNumber(lineOf(sw, key.port_index), 2, "status", 0));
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
    } else if (key.port_index != -1) {
        r->resp.diag_resp_res_u.text = ctx.text(report(sw, key.port_index));
    } else {
        std::string all;
        for (const auto& p : sw.ports) all += report(sw, p.index);
        r->resp.diag_resp_res_u.text = ctx.text(all);
    }
}

ProcedureRegistration diagProc(150, diagnostics);

}  // namespace

}  // namespace fabricsim
