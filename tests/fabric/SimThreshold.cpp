// The threshold-monitoring service of the simulated switches (management-
// server codes 0x706 to 0x71f, 0x730 and 0x731): configurations by class and
// area and thresholds by index, changed by the setters; the profile download
// (start, lines, end, commit: the committed lines are the profile); and the
// event receivers the library names for threshold-monitoring and Tc events.
//
// Configurations and thresholds keep the switch's record layouts (below) and
// start from the scenario's "kt-config" and "kt-threshold" lines.
// An enable for a switch that does not support it: "ms-status <sw> 0x71e -21".
#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "remapi.h"
#include "remapi_walk.h"
#include "SimExtensions.h"
#include "SimLines.h"
#include "SimState.h"

namespace fabricsim {

namespace {

struct KtState {
    std::map<int, ktConfigStruct> configs;
    std::map<std::pair<int, int>, ktThStruct> thresholds;
    std::vector<std::string> pendingProfile;
    std::vector<std::string> profile;
    std::set<std::string> ktEvents, tcEvents;  // "<wwn> <address>:<port>"
};

// A configuration as the switch keeps it: default unit, default time base,
// low, high and buffer size; the custom unit and the same custom values;
// boundary level; five default then five custom alarm values; one unused
// word; alarm level.
ktConfigStruct newConfig(const std::vector<std::string>* line) {
    ktConfigStruct c;
    std::memset(&c, 0, sizeof c);
    auto number = [line](const char* key, long long dflt) {
        return static_cast<int>(line ? wordNumber(*line, 2, key, dflt) : dflt);
    };
    std::string unit = line ? wordValue(*line, 2, "unit", "Error(s)") : "Error(s)";
    putText(c.name, sizeof c.name, unit);
    putText(c.text, sizeof c.text, unit);
    c.v1[0] = c.v2[0] = number("tb", 1);
    c.v1[1] = c.v2[1] = number("low", 0);
    c.v1[2] = c.v2[2] = number("high", 100);
    c.v1[3] = c.v2[3] = number("buffer", 5);
    c.v2[4] = 1;
    for (int i = 5; i < 15; ++i) c.v2[i] = number("alarm", 3);
    c.v2[16] = 1;
    return c;
}

// A threshold entry: status, name, label, current value, last event type
// and value, last event time, last event state, behaviour type and interval.
ktThStruct newThreshold(int index, const std::vector<std::string>* line) {
    ktThStruct t;
    std::memset(&t, 0, sizeof t);
    auto number = [line](const char* key, long long dflt) {
        return static_cast<int>(line ? wordNumber(*line, 3, key, dflt) : dflt);
    };
    t.v1 = number("status", 1);
    putText(t.text1, sizeof t.text1, line ? wordValue(*line, 3, "name", "th-" + std::to_string(index))
                                          : "th-" + std::to_string(index));
    putText(t.text2, sizeof t.text2, line ? wordValue(*line, 3, "label", "label") : "label");
    t.v2[0] = number("current", 0);
    putText(t.text3, sizeof t.text3, "Thu Jan  1 00:00:00 2026");
    t.v3[1] = number("bt", 1);
    t.v3[2] = number("bi", 10);
    return t;
}

// Scenario lines of a switch: "kt-config <class/area code> [unit=<text>]
// [tb=<n>] [low=<n>] [high=<n>] [buffer=<n>] [alarm=<n>]" and "kt-threshold
// <code> <index> [name=<text>] [label=<text>] [status=<n>] [current=<n>]
// [bt=<n>] [bi=<n>]" give what the switch keeps before any change.
PerSwitch<KtState> g_kt([](CallCtx&, Switch& sw, KtState& st) {
    for (const auto* l : linesOf(sw, "kt-config"))
        if (l->size() >= 2) st.configs[std::atoi((*l)[1].c_str())] = newConfig(l);
    for (const auto* l : linesOf(sw, "kt-threshold"))
        if (l->size() >= 3) {
            int ca = std::atoi((*l)[1].c_str()), index = std::atoi((*l)[2].c_str());
            st.thresholds[{ca, index}] = newThreshold(index, l);
        }
});

ScenarioKeywordRegistration ktConfigKw("kt-config", [](const std::vector<std::string>& w, std::string& e) {
    return w.size() >= 2 && checkWords(w, 2, {"tb", "low", "high", "buffer", "alarm"}, {"unit"}, INT32_MIN, INT32_MAX, e);
});
ScenarioKeywordRegistration ktThresholdKw("kt-threshold", [](const std::vector<std::string>& w, std::string& e) {
    return w.size() >= 3 &&
           checkWords(w, 3, {"status", "current", "bt", "bi"}, {"name", "label"}, INT32_MIN, INT32_MAX, e);
});

ktConfigStruct& config(KtState& st, int classArea) {
    auto it = st.configs.find(classArea);
    if (it != st.configs.end()) return it->second;
    return st.configs[classArea] = newConfig(nullptr);
}

ktThStruct& threshold(KtState& st, int classArea, int index) {
    auto key = std::make_pair(classArea, index);
    auto it = st.thresholds.find(key);
    if (it != st.thresholds.end()) return it->second;
    return st.thresholds[key] = newThreshold(index, nullptr);
}

void thresholdService(CallCtx& ctx, const void* arg, void* res) {
    const ms_req_arg* a = static_cast<const ms_req_arg*>(arg);
    auto& u = static_cast<ms_result*>(res)->resp.ms_resp_res_u;
    int code = a->code;
    if (code >= 0x71e) {
        KtState& st = g_kt.of(ctx);  // event receivers: 0x71e, 0x71f, 0x730, 0x731
        const ms_kt_event_msg& m = a->ms_req_arg_u.kt_event;
        uint32_t ip = m.ip_addr;
        std::string entry = wwnOf(m.wwn).text() + " " + std::to_string(ip >> 24) + "." +
                            std::to_string((ip >> 16) & 255) + "." + std::to_string((ip >> 8) & 255) + "." +
                            std::to_string(ip & 255) + ":" + std::to_string(m.port);
        auto& set = code == 0x71e || code == 0x71f ? st.ktEvents : st.tcEvents;
        if (code == 0x71e || code == 0x730) set.insert(entry); else set.erase(entry);
        return;
    }
    const kt_req_arg& k = a->ms_req_arg_u.kt;
    auto sw = fabricSwitch(ctx, k.wwn);
    if (!sw) return refuse(ctx, res, -21, "no such switch");
    KtState& st = g_kt.of(ctx, *sw);
    int ca = k.values[0];
    switch (code) {
    case 0x706: u.kt_config = config(st, ca); break;
    case 0x707: u.kt_threshold = threshold(st, ca, k.values[1]); break;
    case 0x708: case 0x709: case 0x70a: case 0x70b: config(st, ca); break;
    case 0x70c: config(st, ca).v2[16] = k.values[2]; break;
    case 0x70d:  // custom alarm 1 to 5
        if (k.values[3] >= 1 && k.values[3] <= 5) config(st, ca).v2[9 + k.values[3]] = k.values[4];
        break;
    case 0x70e: config(st, ca).v2[4] = k.values[2]; break;
    case 0x70f: config(st, ca).v2[3] = k.values[5]; break;
    case 0x710: config(st, ca).v2[2] = k.values[6]; break;
    case 0x711: config(st, ca).v2[1] = k.values[7]; break;
    case 0x712: config(st, ca).v2[0] = k.values[8]; break;
    case 0x713: std::memcpy(config(st, ca).text, k.text, sizeof k.text); break;
    case 0x714: threshold(st, ca, k.values[1]).v1 = k.values2[0]; break;
    case 0x715: threshold(st, ca, k.values[1]).v3[2] = k.values2[1]; break;
    case 0x716: threshold(st, ca, k.values[1]).v3[1] = k.values2[2]; break;
    case 0x717: st.pendingProfile.clear(); break;
    case 0x718: st.pendingProfile.push_back(std::string(k.profile, strnlen(k.profile, sizeof k.profile))); break;
    case 0x719: break;
    case 0x71a: st.profile = st.pendingProfile; break;
    }
}

MgmtCommandRegistration ktCodes({0x706, 0x707, 0x708, 0x709, 0x70a, 0x70b, 0x70c, 0x70d, 0x70e, 0x70f, 0x710, 0x711,
                              0x712, 0x713, 0x714, 0x715, 0x716, 0x717, 0x718, 0x719, 0x71a, 0x71e, 0x71f, 0x730,
                              0x731},
                             thresholdService);

}  // namespace

}  // namespace fabricsim
