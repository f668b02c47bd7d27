// A second library process on the fabric of a zoning transaction test: it
// opens its own session on the proxy through the exported calls and acts on
// the zoning as another management station would, with a login of its own.
//
//   zoning_party <proxy> <timeout-ms> <retries> commit <zone> <port> <wait-ms>
//       starts a transaction as soon as the switch lets it (retrying for
//       wait-ms), creates the zone with the member "3,<port>" and commits
//   zoning_party <proxy> <timeout-ms> <retries> abandon <zone> <port>
//       starts a transaction, creates the zone and abandons it
//   zoning_party <proxy> <timeout-ms> <retries> storm <seconds> <seed> <prefix> <lock-file>
//       for that long, transactions of random edits of its own objects (names
//       beginning with the prefix), each ended by a commit, a zone set
//       activation or a deactivation of the database in effect, some with a
//       fault armed on the ending call; after each ending call it checks that
//       an answer of 0 left exactly the transaction's edits on the switch
//       (any other: nothing of them), and that its session lists what the
//       switch holds (prints each violation; the exit status counts them)
//
// It prints "ready" once its session is open, and one result line at the
// end; the exit status is 0 when everything answered as it should. The
// ending calls and their checks of the storm hold the lock file, so that the
// zone set in effect and an armed fault are the caller's own meanwhile.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <orvane/orvapi.h>

#include "rpc/RPCConnectionSettings.h"
#include "support/fabricsim_client.h"
#include "support/test_wait.h"
#include "tests/zelt/access/zoning_txn_model.h"
#include "zelt/session/InitializationMgr.h"
#include "zoning/ZoningSettings.h"

namespace {

using zoningdb::Db;

constexpr int ERR_TRANSACTION_IN_PROGRESS = -66;

struct Party {
    std::string proxy;
    OID_t session{};
    OID_t fabric{};
    zoningdb::Calls calls;

    bool open() {
        if (OrvAPI_InitializeOrvaneAPI(nullptr) != 0) return false;
        // A loaded machine may let a try of the session's discovery go
        // unanswered (without retries it fails then): tried again.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int rc = OrvAPI_EstablishFabricSessionEx(proxy.c_str(), "admin", "password", &session, &fabric);
        while (rc != 0 && rc != 500 && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            rc = OrvAPI_EstablishFabricSessionEx(proxy.c_str(), "admin", "password", &session, &fabric);
        }
        if (rc != 0 && rc != 500) {
            std::printf("session %d\n", rc);
            return false;
        }
        calls = zoningdb::Calls(fabric);
        std::printf("ready\n");
        std::fflush(stdout);
        return true;
    }
    void close() {
        CloseFabricSession(&session);
        OrvAPI_ShutdownOrvaneAPI();
    }
    // A start as soon as no other transaction holds the fabric.
    int startWithin(int ms) {
        auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        int rc = calls.start();
        while (rc == ERR_TRANSACTION_IN_PROGRESS && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            rc = calls.start();
        }
        return rc;
    }
};

int commitOne(Party& p, char const* zone, int port, int waitMs) {
    int const started = p.startWithin(waitMs);
    int const created = started == 0 ? p.calls.group(10, zone, port) : 1;
    int const committed = created == 0 ? p.calls.commit() : 1;
    std::printf("commit start=%d create=%d commit=%d\n", started, created, committed);
    return started == 0 && created == 0 && committed == 0 ? 0 : 1;
}

int abandonOne(Party& p, char const* zone, int port) {
    int const started = p.startWithin(30000);
    int const created = started == 0 ? p.calls.group(10, zone, port) : 1;
    int const abandoned = started == 0 ? p.calls.abandon() : 1;
    std::printf("abandon start=%d create=%d abandon=%d\n", started, created, abandoned);
    return started == 0 && created == 0 && abandoned == 0 ? 0 : 1;
}

// ---- the storm ----------------------------------------------------------------------

class Storm {
public:
    Storm(Party& p, std::string prefix, unsigned seed, std::string lockFile)
        : p_(p), prefix_(std::move(prefix)), random_(seed), lockFile_(std::move(lockFile)) {}

    int run(int seconds) {
        int fd = ::open(lockFile_.c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd < 0 || !sim_.ok()) return report("no lock file or no simulator"), 1;
        lock_ = fd;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
        while (std::chrono::steady_clock::now() < until) round();
        ::close(fd);
        std::printf("storm rounds=%d ended=%d zero=%d violations=%d\n", rounds_, ended_, zero_, violations_);
        return violations_ == 0 ? 0 : 2;
    }

private:
    enum class End { Commit, Activate, Deactivate };

    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    std::string name(char const* what, int k) const { return prefix_ + what + std::to_string(k); }
    void report(std::string const& what) {
        std::printf("VIOLATION %s round %d: %s\n", prefix_.c_str(), rounds_, what.c_str());
        std::fflush(stdout);
        ++violations_;
    }
    Db switchNow() { return zoningdb::only(zoningdb::switchDb(sim_.show(p_.proxy)), prefix_); }
    bool settled() {
        return orvtest::eventually([&] {
            auto show = sim_.show(p_.proxy);
            return std::find(show.begin(), show.end(), "down") == show.end();
        }, 10000);
    }

    // One random edit of the transaction on the model; false when it did not
    // answer 0 (the transaction is then over or the edit was refused).
    bool edit(Db& model) {
        std::vector<std::string> zones;
        for (auto const& e : model)
            if (e.first.compare(0, 5, "zone ") == 0) zones.push_back(e.first.substr(5));
        std::string const cfg = prefix_ + "cfg";
        bool const haveCfg = model.count("cfg " + cfg) != 0;
        int rc = 0;
        switch (pick(5)) {
        case 0: {  // a new zone
            std::string const z = name("z", pick(6));
            if (model.count("zone " + z) != 0) return true;
            int const port = 10 + pick(40);
            rc = p_.calls.group(10, z.c_str(), port);
            if (rc == 0) model["zone " + z] = "3," + std::to_string(port);
            break;
        }
        case 1: {  // a member more
            if (zones.empty()) return true;
            std::string const z = zones[pick(static_cast<int>(zones.size()))];
            int const port = 10 + pick(40);
            std::string const m = "3," + std::to_string(port);
            std::string& members = model["zone " + z];
            if ((";" + members + ";").find(";" + m + ";") != std::string::npos) return true;
            std::string memberOid;
            rc = p_.calls.portMember(port, &memberOid);
            if (rc == 0) rc = p_.calls.setMembers(true, p_.calls.oidOfName(10, z), memberOid);
            if (rc == 0) members = zoningdb::joined(split(members + ";" + m));
            break;
        }
        case 2: {  // a member less (never the last: the zone stays)
            if (zones.empty()) return true;
            std::string const z = zones[pick(static_cast<int>(zones.size()))];
            std::string const zoneOid = p_.calls.oidOfName(10, z);
            std::vector<std::string> members = p_.calls.membersOf(zoneOid);
            if (members.size() < 2) return true;
            std::string const gone = members[pick(static_cast<int>(members.size()))];
            std::string goneName;
            p_.calls.eachRecord(22, [&](ObjTypeGeneric const* r) {
                if (orvtest::text(r->oid) != gone) return;
                std::string const target = orvtest::text(reinterpret_cast<ObjTypeZoneMember const*>(r)->ZoneMemberTarget);
                goneName = std::to_string(std::stoul(target.substr(4, 2), nullptr, 16)) + "," +
                           std::to_string(std::stoul(target.substr(6, 2), nullptr, 16));
            });
            rc = p_.calls.setMembers(false, zoneOid, gone);
            if (rc == 0) {
                std::vector<std::string> left;
                for (auto const& m : split(model["zone " + z]))
                    if (m != goneName) left.push_back(m);
                model["zone " + z] = zoningdb::joined(left);
            }
            break;
        }
        case 3: {  // a zone deleted (one no zone set names)
            if (zones.empty()) return true;
            std::string const z = zones[pick(static_cast<int>(zones.size()))];
            if (haveCfg && (";" + model["cfg " + cfg] + ";").find(";" + z + ";") != std::string::npos) return true;
            rc = p_.calls.erase(p_.calls.oidOfName(10, z));
            if (rc == 0) model.erase("zone " + z);
            break;
        }
        default: {  // the zone set: made, or given a zone more
            if (zones.empty()) return true;
            std::string const z = zones[pick(static_cast<int>(zones.size()))];
            if (!haveCfg) {
                rc = p_.calls.zoneSet(cfg.c_str(), {p_.calls.oidOfName(10, z)});
                if (rc == 0) model["cfg " + cfg] = z;
            } else {
                std::string& members = model["cfg " + cfg];
                if ((";" + members + ";").find(";" + z + ";") != std::string::npos) return true;
                rc = p_.calls.setMembers(true, p_.calls.oidOfName(11, cfg), p_.calls.oidOfName(10, z));
                if (rc == 0) members = zoningdb::joined(split(members + ";" + z));
            }
            break;
        }
        }
        if (rc != 0) std::printf("%s edit answered %d\n", prefix_.c_str(), rc);
        return rc == 0;
    }

    static std::vector<std::string> split(std::string const& text) { return zoningview::words(text, ';'); }

    // The zone set in effect on the switch ("" for none), and the switch's
    // database as the call is to leave it with that set in effect.
    std::string effectiveNow() {
        Db const db = zoningdb::switchDb(sim_.show(p_.proxy));
        auto it = db.find("effective");
        return it == db.end() ? std::string() : it->second;
    }
    static Db withEffective(Db db, std::string const& effective) {
        db.erase("effective");
        if (!effective.empty()) db["effective"] = effective;
        return db;
    }

    void round() {
        ++rounds_;
        Db const before = withEffective(switchNow(), "");
        if (p_.startWithin(5000) != 0) return;
        Db after = before;
        int const edits = 1 + pick(4);
        for (int i = 0; i < edits; ++i) {
            if (!edit(after)) {
                // The transaction is over or the edit refused: nothing of it
                // may stand on the switch.
                p_.calls.abandon();
                if (withEffective(switchNow(), "") != before) report("an edit that failed left something of its transaction");
                return;
            }
        }
        std::string const cfg = prefix_ + "cfg";
        End end = static_cast<End>(pick(3));
        if (end == End::Activate && after.count("cfg " + cfg) == 0) end = End::Commit;
        ::flock(lock_, LOCK_EX);
        std::string const effective = effectiveNow();
        if (end == End::Deactivate && effective.empty()) end = End::Commit;
        if (withEffective(switchNow(), "") != before) report("another party changed this party's objects");
        after = withEffective(after, end == End::Activate ? cfg : end == End::Deactivate ? std::string() : effective);
        Db const unchanged = withEffective(before, effective);
        uint32_t const proc = end == End::Commit ? 24 : end == End::Activate ? 17 : 18;
        static char const* const faults[] = {"lose", "late 2600", "garble", "bounce 400"};
        if (pick(10) < 3) sim_.faultNext(p_.proxy, faults[pick(4)], proc);
        int rc = 0;
        switch (end) {
        case End::Commit: rc = p_.calls.commit(); break;
        case End::Activate: rc = p_.calls.activate(p_.calls.oidOfName(11, cfg)); break;
        case End::Deactivate: rc = p_.calls.deactivateDb(); break;
        }
        sim_.clearFaults(p_.proxy);
        ++ended_;
        if (!settled()) report("the switch stayed down");
        Db const now = switchNow();
        if (rc == 0) {
            ++zero_;
            if (now != after)
                report("an ending call answered 0 but the switch holds\n" + zoningdb::dump(now) + "instead of\n" +
                       zoningdb::dump(after));
        } else if (rc == -56) {
            if (now != after && now != unchanged) report("an unknown outcome is neither the result nor nothing");
        } else if (now != unchanged) {
            report("an ending call answered " + std::to_string(rc) + " but the switch holds\n" + zoningdb::dump(now));
        }
        // A call refused before it reached the switch leaves the transaction
        // open; any other failure ended it: the first abandon answers 0.
        if (rc != 0) {
            int const abandoned = p_.calls.abandon();
            if (abandoned != 0) report("the abandon after a failed end answered " + std::to_string(abandoned));
        }
        // The session's view equals the switch.
        Db listed;
        if (zoningdb::sessionDb(p_.fabric, &listed) == 0 && zoningdb::only(listed, prefix_) != switchNow())
            report("the session lists\n" + zoningdb::dump(zoningdb::only(listed, prefix_)) +
                   "after an ending call answered " + std::to_string(rc));
        ::flock(lock_, LOCK_UN);
    }

    Party& p_;
    std::string prefix_;
    std::mt19937 random_;
    std::string lockFile_;
    fsim::FabricSim sim_;
    int lock_ = -1;
    int rounds_ = 0, ended_ = 0, zero_ = 0, violations_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: zoning_party <proxy> <timeout-ms> <retries> commit|abandon|storm ...\n");
        return 64;
    }
    Party p;
    p.proxy = argv[1];
    unsigned const timeout = static_cast<unsigned>(std::strtoul(argv[2], nullptr, 10));
    RPCConnectionSettings::setRetryCount(static_cast<unsigned>(std::strtoul(argv[3], nullptr, 10)));
    RPCConnectionSettings::setCallTimeoutMs(timeout);
    RPCConnectionSettings::setSecurityServerTimeoutMs(timeout);
    ZoningSettings::setLongCallTimeoutMs(timeout);
    InitializationMgr::setShutdownPollMillis(5);
    std::string const what = argv[4];
    if (!p.open()) return 3;
    int rc = 64;
    if (what == "commit" && argc == 8) rc = commitOne(p, argv[5], std::atoi(argv[6]), std::atoi(argv[7]));
    if (what == "abandon" && argc == 7) rc = abandonOne(p, argv[5], std::atoi(argv[6]));
    if (what == "storm" && argc == 9)
        rc = Storm(p, argv[7], static_cast<unsigned>(std::strtoul(argv[6], nullptr, 10)), argv[8])
                 .run(std::atoi(argv[5]));
    std::fflush(stdout);
    p.close();
    return rc;
}
