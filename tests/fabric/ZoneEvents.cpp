// Zone events of the simulated switches: the line a switch sends to the
// event receivers of its fabric when a zoning transaction ends without a
// commit, and the control commands that make a switch send one.
//
//   zone-abort <target>                    the target's fabric drops its open
//                                          zoning transaction as another party
//                                          would, then the switch sends zone
//                                          event kind 3, action 0 (transaction
//                                          aborted); answers
//                                          "ok aborted=<0|1> sent=<receivers>"
//   zone-event <target> <kind> <action>    the switch sends a zone event of
//                                          that kind and action; answers
//                                          "ok sent=<receivers>"
//   zone-report-release <address>          the switch sends the reports of
//                                          rollbacks it holds back (switch
//                                          word "set zone-report hold": the
//                                          report of a rollback, 25, is kept
//                                          instead of sent after the reply);
//                                          answers "ok released=<reports>
//                                          sent=<receivers reached>"
//
// <target> is a switch address or a block number; of a block, the first
// switch of each fabric sends. The line is
//   162:0:<now>:<fabric WWN>:<switch WWN>:<kind>:<action>
// with both WWNs as eight decimal numbers: the fabric's WWN reports the event
// (as in heartbeats), the sending switch is the event's switch. It goes to
// every receiver registered (procedure 120) with any switch of the fabric,
// once each, over a connection from the sending switch's own address.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "Sim.h"
#include "SimExtensions.h"
#include "ZoneEvents.h"

namespace fabricsim {

namespace {

std::string numbers(const Wwn& w) {
    std::string s;
    for (int i = 0; i < 8; ++i) s += (i == 0 ? "" : ":") + std::to_string(w.b[i]);
    return s;
}

bool sendLine(const std::string& from, uint32_t host, uint16_t port, const std::string& line) {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    timeval limit{2, 0};  // a receiver that stopped reading does not hold the sender
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    sockaddr_in src{}, dst{};
    src.sin_family = AF_INET;
    dst.sin_family = AF_INET;
    dst.sin_port = htons(port);
    dst.sin_addr.s_addr = htonl(host);
    bool ok = inet_pton(AF_INET, from.c_str(), &src.sin_addr) == 1 &&
              ::bind(fd, reinterpret_cast<sockaddr*>(&src), sizeof src) == 0 &&
              ::connect(fd, reinterpret_cast<sockaddr*>(&dst), sizeof dst) == 0;
    size_t done = 0;
    while (ok && done < line.size()) {
        ssize_t k = ::send(fd, line.data() + done, line.size() - done, MSG_NOSIGNAL);
        if (k < 0 && errno == EINTR) continue;
        if (k <= 0) ok = false;
        else done += static_cast<size_t>(k);
    }
    ::close(fd);
    return ok;
}

// The switches 'target' names, one per fabric (the first of each).
std::vector<std::shared_ptr<SwitchState>> sendersLocked(Sim& sim, const std::string& target) {
    std::vector<std::shared_ptr<SwitchState>> out;
    std::set<const Fabric*> seen;
    for (auto& st : sim.selectLocked(target))
        if (st->fabric && seen.insert(st->fabric.get()).second) out.push_back(st);
    return out;
}

bool parseNumber(const std::string& s, int& out) {
    long long v = 0;
    if (!parseInt(s, INT32_MIN, INT32_MAX, v)) return false;
    out = static_cast<int>(v);
    return true;
}

ControlReply zoneAbortCommand(Sim& sim, const std::vector<std::string>& w, int,
                              const std::function<bool(std::string&)>&) {
    if (w.size() != 2) return {"err usage: zone-abort <target>"};
    std::vector<std::string> from;
    int aborted = 0;
    {
        std::lock_guard<std::mutex> g(sim.mu);
        for (auto& st : sendersLocked(sim, w[1])) {
            if (abortZoneTransaction(*st->fabric)) ++aborted;
            from.push_back(st->sw->address);
        }
    }
    if (from.empty()) return {"err no switch matches " + w[1]};
    int sent = 0;
    for (const auto& f : from) sent += sendZoneEvent(sim, f, kZoneEventTransaction, kZoneEventAborted);
    return {"ok aborted=" + std::to_string(aborted) + " sent=" + std::to_string(sent)};
}

ControlReply zoneEventCommand(Sim& sim, const std::vector<std::string>& w, int,
                              const std::function<bool(std::string&)>&) {
    int kind = 0, action = 0;
    if (w.size() != 4 || !parseNumber(w[2], kind) || !parseNumber(w[3], action))
        return {"err usage: zone-event <target> <kind> <action>"};
    std::vector<std::string> from;
    {
        std::lock_guard<std::mutex> g(sim.mu);
        for (auto& st : sendersLocked(sim, w[1])) from.push_back(st->sw->address);
    }
    if (from.empty()) return {"err no switch matches " + w[1]};
    int sent = 0;
    for (const auto& f : from) sent += sendZoneEvent(sim, f, kind, action);
    return {"ok sent=" + std::to_string(sent)};
}

// The reports of rollbacks a switch holds back.
struct HeldReports {
    int count = 0;
};

ControlReply zoneReportReleaseCommand(Sim& sim, const std::vector<std::string>& w, int,
                                      const std::function<bool(std::string&)>&) {
    if (w.size() != 2) return {"err usage: zone-report-release <address>"};
    int held = 0;
    {
        std::lock_guard<std::mutex> g(sim.mu);
        auto st = sim.findLocked(w[1]);
        if (!st) return {"err no switch at " + w[1]};
        HeldReports& reports = perSwitch<HeldReports>(st);
        held = reports.count;
        reports.count = 0;
    }
    int sent = 0;
    for (int i = 0; i < held; ++i) sent += sendZoneEvent(sim, w[1], kZoneEventTransaction, kZoneEventAborted);
    return {"ok released=" + std::to_string(held) + " sent=" + std::to_string(sent)};
}

CommandRegistration zoneAbortCmd("zone-abort", &zoneAbortCommand);
CommandRegistration zoneEventCmd("zone-event", &zoneEventCommand);
CommandRegistration zoneReportReleaseCmd("zone-report-release", &zoneReportReleaseCommand);

}  // namespace

bool holdRollbackReport(const std::shared_ptr<SwitchState>& st) {
    if (st->sw->prop("zone-report") != "hold") return false;
    ++perSwitch<HeldReports>(st).count;
    return true;
}

bool abortZoneTransaction(Fabric& fabric) {
    bool wasOpen = fabric.zoneTx.open;
    fabric.zoneTx = ZoneTransaction();
    return wasOpen;
}

int sendZoneEvent(Sim& sim, const std::string& from, int kind, int action) {
    std::string line;
    std::vector<Receiver> receivers;
    {
        std::lock_guard<std::mutex> g(sim.mu);
        auto st = sim.findLocked(from);
        if (!st || !st->fabric) return 0;
        line = "162:0:" + std::to_string(static_cast<long>(std::time(nullptr))) + ":" + numbers(st->fabric->wwn) +
               ":" + numbers(st->sw->wwn) + ":" + std::to_string(kind) + ":" + std::to_string(action) + "\n";
        for (const auto& sw : st->fabric->switches) {
            auto other = sim.findLocked(sw->address);
            if (!other) continue;
            for (const auto& r : other->eventReceivers)
                if (std::find(receivers.begin(), receivers.end(), r) == receivers.end()) receivers.push_back(r);
        }
    }
    int sent = 0;
    for (const auto& r : receivers)
        if (sendLine(from, r.address, r.port, line)) ++sent;
    return sent;
}

}  // namespace fabricsim
