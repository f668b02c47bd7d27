// The threshold-monitoring service of the simulated switches (management-
// server codes 0x706 to 0x71f, 0x730 and 0x731): configurations by class and
// area and thresholds by index, changed by the setters; the profile download
// (start, lines, end, commit: the committed lines are the profile); and the
// event receivers the library names for threshold-monitoring and Tc events.
//
// A configuration (ktConfigStruct) keeps: name "class-<n>", v1[0] alarm level,
// v1[1..2] custom alarm matrix, v1[3] boundary level, the unit text, v2[0]
// buffer size, v2[1] high, v2[2] low, v2[3] TB. A threshold (ktThStruct):
// v1 its index, text1 "th-<index>", v2[0] status, v2[1] BI, v2[2] BT.
// An enable for a switch that does not support it: "ms-status <sw> 0x71e -21".
#include <cstring>
#include <map>
#include <set>
#include <vector>

#include "remapi.h"
#include "remapi_walk.h"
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
PerSwitch<KtState> g_kt;

ktConfigStruct& config(KtState& st, int classArea) {
    auto it = st.configs.find(classArea);
    if (it != st.configs.end()) return it->second;
    ktConfigStruct& c = st.configs[classArea];
    std::memset(&c, 0, sizeof c);
    putText(c.name, sizeof c.name, "class-" + std::to_string(classArea));
    c.v1[0] = 1;
    putText(c.text, sizeof c.text, "frames");
    c.v2[1] = 100;
    return c;
}

ktThStruct& threshold(KtState& st, int classArea, int index) {
    auto key = std::make_pair(classArea, index);
    auto it = st.thresholds.find(key);
    if (it != st.thresholds.end()) return it->second;
    ktThStruct& t = st.thresholds[key];
    std::memset(&t, 0, sizeof t);
    t.v1 = index;
    putText(t.text1, sizeof t.text1, "th-" + std::to_string(index));
    t.v2[0] = 1;
    return t;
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
    case 0x70c: config(st, ca).v1[0] = k.values[2]; break;
    case 0x70d:
        config(st, ca).v1[1] = k.values[3];
        config(st, ca).v1[2] = k.values[4];
        break;
    case 0x70e: config(st, ca).v1[3] = k.values[2]; break;
    case 0x70f: config(st, ca).v2[0] = k.values[5]; break;
    case 0x710: config(st, ca).v2[1] = k.values[6]; break;
    case 0x711: config(st, ca).v2[2] = k.values[7]; break;
    case 0x712: config(st, ca).v2[3] = k.values[8]; break;
    case 0x713: std::memcpy(config(st, ca).text, k.text, sizeof k.text); break;
    case 0x714: threshold(st, ca, k.values[1]).v2[0] = k.values2[0]; break;
    case 0x715: threshold(st, ca, k.values[1]).v2[1] = k.values2[1]; break;
    case 0x716: threshold(st, ca, k.values[1]).v2[2] = k.values2[2]; break;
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
