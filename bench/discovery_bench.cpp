// OrvAPI_DiscoverFabrics over generated fabrics: 1, 10, 100 and 500 proxies of
// one fabric, 16 proxies spread over 1, 4 and 16 fabrics, and one proxy of a
// fabric of 500 switches. The bare reference makes the same RPC calls with
// the rpcgen stubs on clients made as the library makes its own (bareClient:
// rpcbind asked once per address, its own socket): per proxy a client and the
// fabric name; per fabric the certificate request of the secure login, the
// plain login and the switch list. A second reference makes them on clients
// from clnt_create (rpcbind asked per client). The library's figures also give the calling
// thread's CPU time per proxy, split into user and kernel time (counters
// user_us_per_proxy and sys_us_per_proxy).
#include <array>
#include <cstring>
#include <map>
#include <set>

#include <sys/resource.h>

#include <orvane/orvapi.h>

#include "support/BenchSupport.h"
#include "support/fabricsim_rpc.h"
#include "zelt/session/FabricProxyEntryList.h"

#include "remapi.h"

namespace {

using namespace orvbench;

Scenario const& scenario(int fabrics, int switches) {
    static std::map<std::pair<int, int>, Scenario> loaded;
    auto key = std::make_pair(fabrics, switches);
    auto it = loaded.find(key);
    if (it == loaded.end()) it = loaded.emplace(key, loadFabrics(fabrics, switches)).first;
    return it->second;
}

// The proxies of a figure: the first `perFabric` switches of each fabric.
std::vector<std::string> proxies(Scenario const& sc, int perFabric) {
    std::vector<std::string> out;
    for (auto const& f : sc.fabrics)
        for (int i = 0; i < perFabric && i < static_cast<int>(f.size()); ++i) out.push_back(f[i]);
    return out;
}

void useProxies(std::vector<std::string> const& hosts) {
    FabricProxyEntryList::getProxyEntryList().clearList();
    for (auto const& h : hosts) {
        OrvAPI_ProxyEntry e{const_cast<char*>(h.c_str()), const_cast<char*>("admin"), const_cast<char*>("password")};
        OrvAPI_AppendProxyEntry(&e);
    }
}

// One discovery through the library; false when it did not find what the
// scenario holds.
bool libDiscovery(int fabrics, int switchesPerFabric) {
    OrvAPI_FabricDiscoveryInfo* info = nullptr;
    if (OrvAPI_DiscoverFabrics(&info) != 0 || info == nullptr) return false;
    bool ok = info->structFabIdentities.iNumIdentities == fabrics && info->structUnreachableEntries.iNumEntries == 0;
    for (int i = 0; ok && i < fabrics; ++i)
        ok = info->structFabIdentities.pIdentities[i].structFabSig.structSwitchOIDs.iNumOIDs == switchesPerFabric;
    orvFreeObject(info);
    return ok;
}

// The same RPC calls through bare clients, made by `make`.
using Maker = CLIENT* (*)(std::string const&, bool, int);
bool bareDiscovery(Maker make, std::vector<std::string> const& hosts, int fabrics, int switchesPerFabric) {
    std::map<std::array<unsigned char, 8>, std::set<std::array<unsigned char, 8>>> found;
    for (auto const& h : hosts) {
        CLIENT* c = make(h, false, 25);
        if (c == nullptr) return false;
        pwwn_t fabric;
        if (rfabric_name_1(nullptr, fabric, c) != RPC_SUCCESS) {
            fsim::rpcDestroy(c);
            return false;
        }
        std::array<unsigned char, 8> key;
        std::memcpy(key.data(), fabric, 8);
        if (!found.count(key)) {
            bareCertificateRequest(c);
            std::vector<Wwn> switches;
            if (fsim::rpcLogin(c, "admin", "password").level < 0 || !bareSwitchList(c, &switches)) {
                fsim::rpcDestroy(c);
                return false;
            }
            found[key].insert(switches.begin(), switches.end());
        }
        fsim::rpcDestroy(c);
    }
    if (static_cast<int>(found.size()) != fabrics) return false;
    for (auto const& f : found)
        if (static_cast<int>(f.second.size()) != switchesPerFabric) return false;
    return true;
}

// A figure: `fabrics` fabrics of `switches` switches, `perFabric` of each a proxy.
void discoveryFigure(std::string const& id, std::string const& label, int fabrics, int switches, int perFabric,
                     bool smallest) {
    double required = fabrics * perFabric + 3.0 * fabrics;  // fabric name each; certificate request, login, list
    auto lib = [=](benchmark::State& state) {
        Scenario const& sc = scenario(fabrics, switches);
        useProxies(proxies(sc, perFabric));
        // The calling thread's CPU time per proxy, split into the library's
        // own work and the kernel's (sockets, connects, closes): the kernel
        // takes most of it.
        rusage before, after;
        getrusage(RUSAGE_THREAD, &before);
        for (auto _ : state)
            if (!libDiscovery(fabrics, switches)) state.SkipWithError("discovery did not find the fabrics");
        getrusage(RUSAGE_THREAD, &after);
        double proxyRuns = static_cast<double>(state.iterations()) * fabrics * perFabric;
        auto us = [](timeval t) { return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_usec); };
        if (proxyRuns > 0) {
            state.counters["user_us_per_proxy"] = (us(after.ru_utime) - us(before.ru_utime)) / proxyRuns;
            state.counters["sys_us_per_proxy"] = (us(after.ru_stime) - us(before.ru_stime)) / proxyRuns;
        }
        reportCalls(state, callsDuring({sc.block}, [&] { libDiscovery(fabrics, switches); }));
    };
    auto reference = [=](Maker make) {
        return [=](benchmark::State& state) {
            Scenario const& sc = scenario(fabrics, switches);
            std::vector<std::string> hosts = proxies(sc, perFabric);
            for (auto _ : state)
                if (!bareDiscovery(make, hosts, fabrics, switches)) state.SkipWithError("bare discovery failed");
            reportCalls(state, callsDuring({sc.block}, [&] { bareDiscovery(make, hosts, fabrics, switches); }));
        };
    };
    addFigure(id, label, required, smallest, lib, reference(bareClient), false, reference(rpcgenClient));
}

}  // namespace

void orvbench::registerFigures() {
    std::string p = "discovery." + privilege();
    std::string as = " (" + privilege() + ")";
    auto count = [](int n, char const* one, char const* many) { return std::to_string(n) + (n == 1 ? one : many); };
    for (int n : {1, 10, 100, 500})
        discoveryFigure(p + ".proxies" + std::to_string(n),
                        "OrvAPI_DiscoverFabrics, " + count(n, " proxy", " proxies") + " of 1 fabric" + as, 1, n, n,
                        n == 1);
    for (int f : {1, 4, 16})
        discoveryFigure(p + ".fabrics" + std::to_string(f),
                        "OrvAPI_DiscoverFabrics, 16 proxies of " + count(f, " fabric", " fabrics") + as, f, 16 / f,
                        16 / f, false);
    discoveryFigure(p + ".bigfabric", "OrvAPI_DiscoverFabrics, 1 proxy of a 500-switch fabric" + as, 1, 500, 1,
                    false);
}
