// Port module slots (0x60f) and port statistics (0x607) set by the scenario.
//
// Switch-section keywords:
//   slot <number> [state=<n>] [status=<n>] [first=<n>] [last=<n>] [part=<t>]
//        [serial=<t>] [aux=<t>] [oem=<t>] [rev=<t>] [beacon=<t>] [mfg=<t>]
//        [temps=<a,b,...>]
//       A switch with slot lines answers 0x60f with exactly those slots, in
//       order: the five numbers (default 0), the seven texts in their fixed
//       fields (cut to the field, with no NUL when they fill it) and the
//       temperature readings. Without them the built-in slots (modules=).
//   pstats <port-index> [period=<n>] [<k>=<high>:<low> ...]
//       0x607 for that port answers the sample period and counter k (0 to 23)
//       as given; the other counters keep the built-in values.
#include <cstdlib>
#include <string>
#include <vector>

#include "SimLines.h"
#include "SimPortReadings.h"

namespace fabricsim {

namespace {

const std::vector<std::string> kSlotNumbers = {"state", "status", "first", "last"};
const std::vector<std::string> kSlotTexts = {"part", "serial", "aux", "oem", "rev", "beacon", "mfg", "temps"};

bool numberList(const std::string& text, std::vector<int>& out) {
    size_t at = 0;
    while (at <= text.size() && !text.empty()) {
        size_t comma = text.find(',', at);
        long long v = 0;
        if (!parseInt(text.substr(at, comma == std::string::npos ? std::string::npos : comma - at), INT32_MIN,
                      INT32_MAX, v))
            return false;
        out.push_back(static_cast<int>(v));
        if (comma == std::string::npos) break;
        at = comma + 1;
    }
    return true;
}

bool checkSlot(const std::vector<std::string>& w, std::string& e) {
    long long number = 0;
    if (w.size() < 2 || !parseInt(w[1], INT32_MIN, INT32_MAX, number)) {
        e = "slot <number> [key=value ...]";
        return false;
    }
    std::vector<int> temps;
    if (!numberList(wordValue(w, 2, "temps"), temps)) {
        e = "bad temps in 'slot' line";
        return false;
    }
    return checkWords(w, 2, kSlotNumbers, kSlotTexts, INT32_MIN, INT32_MAX, e);
}

// "<high>:<low>" of a counter.
bool counterPair(const std::string& text, c64_t& out) {
    size_t colon = text.find(':');
    long long hi = 0, lo = 0;
    if (colon == std::string::npos || !parseInt(text.substr(0, colon), 0, UINT32_MAX, hi) ||
        !parseInt(text.substr(colon + 1), 0, UINT32_MAX, lo))
        return false;
    out.hi = static_cast<u_int>(hi);
    out.lo = static_cast<u_int>(lo);
    return true;
}

bool checkStats(const std::vector<std::string>& w, std::string& e) {
    long long index = 0;
    if (w.size() < 2 || !parseInt(w[1], 0, INT32_MAX, index)) {
        e = "pstats <port-index> [period=<n>] [<k>=<high>:<low> ...]";
        return false;
    }
    for (size_t i = 2; i < w.size(); ++i) {
        size_t eq = w[i].find('=');
        long long k = 0, period = 0;
        c64_t pair{};
        bool good = eq != std::string::npos &&
                    (w[i].compare(0, eq, "period") == 0 ? parseInt(w[i].substr(eq + 1), INT32_MIN, INT32_MAX, period)
                                                        : parseInt(w[i].substr(0, eq), 0, 23, k) &&
                                                              counterPair(w[i].substr(eq + 1), pair));
        if (!good) {
            e = "bad word '" + w[i] + "' in 'pstats' line";
            return false;
        }
    }
    return true;
}

ScenarioKeywordRegistration slotWord("slot", checkSlot);
ScenarioKeywordRegistration pstatsWord("pstats", checkStats);

}  // namespace

bool answerSlotLines(CallCtx& ctx, const Switch& sw, ms_slot_resp& out) {
    auto lines = linesOf(sw, "slot");
    if (lines.empty()) return false;
    out.modules.modules_len = static_cast<u_int>(lines.size());
    out.modules.modules_val = keepArray<ms_portinfo>(ctx, lines.size());
    for (size_t k = 0; k < lines.size(); ++k) {
        const std::vector<std::string>& w = *lines[k];
        ms_portinfo& m = out.modules.modules_val[k];
        m.v[0] = static_cast<int>(propNumber(w[1], 0));
        for (size_t n = 0; n < kSlotNumbers.size(); ++n)
            m.v[n + 1] = static_cast<int>(wordNumber(w, 2, kSlotNumbers[n], 0));
        putFixed(m.text1, sizeof m.text1, wordValue(w, 2, "part"));
        putFixed(m.text2, sizeof m.text2, wordValue(w, 2, "serial"));
        putFixed(m.text3, sizeof m.text3, wordValue(w, 2, "aux"));
        putFixed(m.text4, sizeof m.text4, wordValue(w, 2, "oem"));
        putFixed(m.text5, sizeof m.text5, wordValue(w, 2, "rev"));
        putFixed(m.text6, sizeof m.text6, wordValue(w, 2, "beacon"));
        putFixed(m.text7, sizeof m.text7, wordValue(w, 2, "mfg"));
        std::vector<int> temps;
        numberList(wordValue(w, 2, "temps"), temps);
        m.ports.ports_len = static_cast<u_int>(temps.size());
        m.ports.ports_val = keepArray<int>(ctx, temps.size());
        for (size_t i = 0; i < temps.size(); ++i) m.ports.ports_val[i] = temps[i];
    }
    return true;
}

void applyStatsLines(const Switch& sw, const Port& port, ms_resp_pstats& out) {
    for (const auto* line : linesOf(sw, "pstats")) {
        const std::vector<std::string>& w = *line;
        if (propNumber(w[1], -1) != port.index) continue;
        for (size_t i = 2; i < w.size(); ++i) {
            size_t eq = w[i].find('=');
            std::string key = w[i].substr(0, eq), value = w[i].substr(eq + 1);
            c64_t pair{};
            if (key == "period")
                out.sample_period = static_cast<int>(propNumber(value, 0));
            else if (counterPair(value, pair))
                out.counters[propNumber(key, 0)] = pair;
        }
    }
}

}  // namespace fabricsim
