// Several threads on one session: listings of every object type (each walk
// that passes through ports rebuilds the port modules, which bind new level
// objects to their ports) run at once with a synchronisation, while the
// switches' ports change under them. No build may run in an object another
// thread's rebuild freed, and every call answers a code of its own.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <xercesc/util/PlatformUtils.hpp>

#include "session_support.h"
#include "support/xml_check.h"
#include "zelt/objects/ObjectModelUtil.h"

using namespace sesstest;

namespace {

// Two switches of level 33000, each with two port modules.
char const* const kScenario =
    "fabric 10:00:00:05:1e:61:00:00\n"
    "user admin password 4\n"
    "switch .1 10:00:00:05:1e:61:00:01 api-version=0x0300006d modules=2\n"
    "firmware v4.1.2\n"
    "domain 1\n"
    "name \"threads one\"\n"
    "port 0 20:00:00:05:1e:61:01:00 type=F type-code=2\n"
    "port 1 20:01:00:05:1e:61:01:00\n"
    "port 2 20:02:00:05:1e:61:01:00\n"
    "port 3 20:03:00:05:1e:61:01:00\n"
    "port 4 20:04:00:05:1e:61:01:00\n"
    "port 5 20:05:00:05:1e:61:01:00 type=F type-code=2\n"
    "port 6 20:06:00:05:1e:61:01:00\n"
    "port 7 20:07:00:05:1e:61:01:00\n"
    "slot 0 first=0 last=3\n"
    "slot 1 first=4 last=7\n"
    // One node behind two ports, its adapter holding the first.
    "device 0 21:00:00:e0:8b:61:01:01 20:00:00:e0:8b:61:01:00 type=1 fcid=0x010001\n"
    "device 5 21:00:00:e0:8b:61:01:02 20:00:00:e0:8b:61:01:00 type=1 fcid=0x010501\n"
    "hba 10:00:00:00:c9:61:01:01 20:00:00:e0:8b:61:01:00\n"
    "hba-port 10:00:00:00:c9:61:01:01 21:00:00:e0:8b:61:01:01\n"
    "switch .2 10:00:00:05:1e:61:00:02 api-version=0x0300006d modules=2\n"
    "firmware v4.1.2\n"
    "domain 2\n"
    "name \"threads two\"\n"
    "port 0 20:00:00:05:1e:61:02:00\n"
    "port 1 20:01:00:05:1e:61:02:00 type=F type-code=2\n"
    "port 2 20:02:00:05:1e:61:02:00\n"
    "port 3 20:03:00:05:1e:61:02:00\n"
    "slot 0 first=0 last=1\n"
    "slot 1 first=2 last=3\n";

// Every type the listing serves (the any type last).
unsigned short const kTypes[] = {1, 2, 4, 5, 7, 9, 23, 26, 38, 51, 52, 53, 65535};

// What every listing of the whole fabric, or of its switches or ports,
// holds while the ports change: both switches, and the ports the changes
// never touch (a module whose range runs past a removed port lists none).
char const* const kSwitches[] = {"0002100000051e610001", "0002100000051e610002"};
char const* const kSteadyPorts[] = {"0001200000051e610100", "0001200100051e610100", "0001200200051e610100",
                                    "0001200300051e610100", "0001200400051e610100", "0001200500051e610100",
                                    "0001200700051e610100", "0001200000051e610200", "0001200100051e610200"};

// -1000 when the listing of that type lacks one of them.
int complete(int rc, ObjTypeGeneric** list, unsigned short type) {
    if (rc != 0 && rc != -221) return rc;
    std::set<std::string> listed;
    for (ObjTypeGeneric** r = list; r != nullptr && *r != nullptr; ++r) listed.insert((*r)->oid.oid);
    auto has = [&](char const* oid) { return listed.count(oid) != 0; };
    if (type == 2 || type == 65535)
        for (char const* sw : kSwitches)
            if (!has(sw)) return -1000;
    if (type == 1 || type == 65535)
        for (char const* port : kSteadyPorts)
            if (!has(port)) return -1000;
    return rc;
}

int freeList(int rc, ObjTypeGeneric** list) {
    if (list != nullptr) {
        for (ObjTypeGeneric** r = list; *r != nullptr; ++r) orvFreeObject(*r);
        orvFreeObject(list);
    }
    return rc;
}

// A listing answers 0, or -221 when some of its records are error records.
bool listingCode(int rc) { return rc == 0 || rc == -221; }

class SessionThreads : public SessionSim {
protected:
    static void SetUpTestSuite() { xercesc::XMLPlatformUtils::Initialize(); }
    static void TearDownTestSuite() { xercesc::XMLPlatformUtils::Terminate(); }
    char const* scenario() const override { return kScenario; }

    void SetUp() override {
        objmodel::setBusyPauseMs(1);
        SessionSim::SetUp();
        sessionOid = open(0, &fabric);
    }
    void TearDown() override {
        SessionSim::TearDown();
        objmodel::setBusyPauseMs(1000);
    }

    // Runs the listers together for that many rounds each (with 'busy', while
    // a further thread synchronises the session and another changes the
    // switches' ports); answers the codes that were not expected.
    std::vector<std::string> race(std::vector<std::function<int(int)>> const& listers, int rounds, bool busy,
                                  std::function<std::string(size_t, int)> const& what = nullptr) {
        std::atomic<bool> stop{false};
        std::mutex m;
        std::vector<std::string> odd;
        auto note = [&](std::string const& what) {
            std::lock_guard<std::mutex> g(m);
            if (odd.size() < 20) odd.push_back(what);
        };
        std::vector<std::thread> threads;
        for (size_t t = 0; t < listers.size(); ++t)
            threads.emplace_back([&, t] {
                for (int r = 0; r < rounds; ++r) {
                    int rc = listers[t](r);
                    if (!listingCode(rc)) note("lister " + std::to_string(t) + " round " + std::to_string(r) +
                                               ": " + std::to_string(rc) + (what ? " " + what(t, r) : ""));
                }
            });
        std::thread syncer([&] {
            while (busy && !stop) {
                OrvAPI_FabricSignature* sig = nullptr;
                int rc = OrvAPI_SyncSession(&sessionOid, &sig);
                if (sig != nullptr) orvFreeObject(sig);
                if (rc != 0 && rc != 501 && rc != -209) note("sync: " + std::to_string(rc));
            }
        });
        std::thread changer([&] {
            fsim::FabricSim control;
            for (int n = 0; busy && !stop; ++n) {
                // A port comes and goes, another is replaced by one of
                // another WWN, and a device logs in and out.
                if (n % 2 == 0) {
                    control.modify(addr(1), "no-port 3");
                    control.modify(addr(0), "port 6 20:16:00:05:1e:61:01:00");
                    control.modify(addr(1), "device 1 21:00:00:e0:8b:61:02:01 20:00:00:e0:8b:61:02:00 type=1 "
                                            "fcid=0x020101");
                } else {
                    control.modify(addr(1), "port 3 20:03:00:05:1e:61:02:00");
                    control.modify(addr(0), "port 6 20:06:00:05:1e:61:01:00");
                    control.modify(addr(1), "no-device 21:00:00:e0:8b:61:02:01");
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
        for (auto& t : threads) t.join();
        stop = true;
        syncer.join();
        changer.join();
        return odd;
    }

    // The identifier texts of the session's ports as the listing gives them.
    std::vector<std::string> portTexts() {
        ObjTypeGeneric** list = nullptr;
        EXPECT_EQ(0, GetObjectsByType(&fabric, 1, &list));
        std::vector<std::string> out;
        for (ObjTypeGeneric** r = list; r != nullptr && *r != nullptr; ++r) out.push_back((*r)->oid.oid);
        freeList(0, list);
        std::sort(out.begin(), out.end());
        return out;
    }

    int rounds(int ci) const {
        char const* n = std::getenv("ORV_THREAD_ROUNDS");
        return n != nullptr && std::atoi(n) > 0 ? std::atoi(n) : ci;
    }

    OID_t sessionOid{}, fabric{};
};

}  // namespace

// Two threads listing the ports of one session: each port-module build binds
// new level objects to the module's ports while the other thread's port
// build still runs in the old one.
TEST_F(SessionThreads, TwoThreadsListingPorts) {
    auto ports = [&](int) {
        ObjTypeGeneric** list = nullptr;
        return freeList(GetObjectsByType(&fabric, 1, &list), list);
    };
    EXPECT_EQ(std::vector<std::string>{}, race({ports, ports}, rounds(20), false));
}

// Four threads list every object type of one session (the C listing by type
// and of everything, the XML listing of everything) while a fifth
// synchronises the session and the switches' ports change. Each call answers
// a code of its own, every listing holds the fabric's switches and the ports
// that do not change; afterwards the session's ports are the switches'.
TEST_F(SessionThreads, FourListersASynchronisationAndChangingPorts) {
    int const n = rounds(15);
    auto byType = [&](int offset) {
        return [&, offset](int r) {
            unsigned short type = kTypes[(static_cast<size_t>(r) + offset) % (sizeof kTypes / sizeof kTypes[0])];
            ObjTypeGeneric** list = nullptr;
            int rc = GetObjectsByType(&fabric, type, &list);
            return freeList(complete(rc, list, type), list);
        };
    };
    auto all = [&](int) {
        ObjTypeGeneric** list = nullptr;
        int rc = GetAllObjects(&list);
        return freeList(complete(rc, list, 65535), list);
    };
    auto xml = [&](int) {
        orvtest::XmlAnswer a = orvtest::runXml(orvtest::xmlRequest("GetAllObjects"));
        return a.ok && a.text.find("</TEQResponse>") != std::string::npos ? 0 : -1;
    };
    std::vector<std::string> before = portTexts();
    EXPECT_EQ(12u, before.size());
    auto what = [](size_t lister, int r) {
        if (lister > 1) return std::string();
        size_t const offset = lister == 0 ? 0 : 7;
        return "type " + std::to_string(kTypes[(static_cast<size_t>(r) + offset) % (sizeof kTypes / sizeof kTypes[0])]);
    };
    EXPECT_EQ(std::vector<std::string>{}, race({byType(0), byType(7), all, xml}, n, true, what));

    // The ports as the switches have them at the end.
    ASSERT_TRUE(sim.modify(addr(1), "port 3 20:03:00:05:1e:61:02:00"));
    ASSERT_TRUE(sim.modify(addr(0), "port 6 20:06:00:05:1e:61:01:00"));
    OrvAPI_FabricSignature* sig = nullptr;
    EXPECT_EQ(0, OrvAPI_SyncSession(&sessionOid, &sig));
    if (sig != nullptr) orvFreeObject(sig);
    std::vector<std::string> want;
    for (int sw = 0; sw < 2; ++sw)
        for (std::string const& line : sim.show(addr(sw))) {
            // "port <index> <wwn> ...": the port's identifier text.
            if (line.compare(0, 5, "port ") != 0) continue;
            std::string wwn = line.substr(line.find(' ', 5) + 1, 23);
            wwn.erase(std::remove(wwn.begin(), wwn.end(), ':'), wwn.end());
            want.push_back("0001" + wwn);
        }
    std::sort(want.begin(), want.end());
    EXPECT_EQ(want, portTexts());
}
