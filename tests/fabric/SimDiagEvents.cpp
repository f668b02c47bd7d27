// Port-test events of the simulated switches (type 199): on a control
// command a switch sends one event line to the event receiver the library
// registered with it, through the event sender ("event", EventSender.cpp).
//
//   diag-event <switch> <list> [count <n>] [of <wwn>] [tail <text>]
//
// The line is "199:0:<now>:<fabric WWN>:<text>" with the text
//   <switch WWN>:0:<count>:<list>
// as eight decimal numbers each; <list> is the ports' state and status words
// in port order ("129:0:2:1": port 0 testing and reported, port 1 idle),
// <count> defaults to the number of pairs in it, "of" names another switch
// WWN than the sender's, and "tail" replaces the whole text after the fabric
// WWN (malformed texts). Answers as "event" does.
#include <ctime>
#include <string>
#include <vector>

#include "Sim.h"
#include "SimExtensions.h"

namespace fabricsim {

namespace {

std::string numbers(const Wwn& w) {
    std::string s;
    for (int i = 0; i < 8; ++i) s += (i == 0 ? "" : ":") + std::to_string(w.b[i]);
    return s;
}

std::string hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

ControlReply diagEventCommand(Sim& sim, const std::vector<std::string>& w, int owner,
                              const std::function<bool(std::string&)>& readLine) {
    const char* usage = "err usage: diag-event <switch> <list> [count <n>] [of <wwn>] [tail <text>]";
    if (w.size() < 3 || w.size() % 2 == 0) return {usage};
    std::string list = w[2], count, tail, of;
    for (size_t i = 3; i + 1 < w.size(); i += 2) {
        if (w[i] == "count") count = w[i + 1];
        else if (w[i] == "of") of = w[i + 1];
        else if (w[i] == "tail") tail = w[i + 1];
        else return {usage};
    }
    Wwn fabric, sw;
    {
        std::lock_guard<std::mutex> g(sim.mu);
        auto st = sim.findLocked(w[1]);
        if (!st || !st->fabric) return {"err no switch at " + w[1]};
        fabric = st->fabric->wwn;
        sw = st->sw->wwn;
    }
    if (!of.empty() && !Wwn::parse(of, sw)) return {"err bad WWN '" + of + "'"};
    if (count.empty()) {
        size_t words = 1;
        for (char c : list) words += c == ':';
        count = std::to_string(words / 2);
    }
    std::string text = tail.empty() ? numbers(sw) + ":0:" + count + ":" + list : tail;
    std::string line = "199:0:" + std::to_string(static_cast<long>(std::time(nullptr))) + ":" + numbers(fabric) +
                       ":" + text + "\n";
    auto sender = controlCommands().find("event");
    if (sender == controlCommands().end()) return {"err no event sender"};
    return sender->second(sim, {"event", w[1], "hex", hex(line)}, owner, readLine);
}

CommandRegistration diagEventCmd("diag-event", &diagEventCommand);

}  // namespace

}  // namespace fabricsim
