#include "support/BenchSupport.h"

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <thread>

#include "support/fabricsim_rpc.h"

#include "remapi.h"

namespace orvbench {

namespace {

struct Figure {
    std::string label;
    double required = 0;
    int order = 0;
};

std::map<std::string, Figure>& figures() {
    static std::map<std::string, Figure> f;
    return f;
}

[[noreturn]] void fail(std::string const& what) {
    std::fprintf(stderr, "bench: %s\n", what.c_str());
    std::exit(2);
}

// Addresses of 127.200.0.0/13 (127.200.0.1 ... 127.207.255.254, never .0 or
// .255 in the last place), handed out from a place of the program's own, so
// that programs running at once (the smoke tests) rarely meet; a scenario
// that meets another's addresses is loaded again from another place.
uint32_t g_nextAddress = static_cast<uint32_t>(getpid()) * 7919u;

void jumpAddresses() { g_nextAddress += 0x10000u + static_cast<uint32_t>(std::rand()) % 0x10000u; }

std::string nextAddress() {
    for (;;) {
        uint32_t n = g_nextAddress++ % (8u << 16);
        uint32_t b = 200 + (n >> 16), c = (n >> 8) & 0xff, d = n & 0xff;
        if (d == 0 || d == 255) continue;
        return "127." + std::to_string(b) + "." + std::to_string(c) + "." + std::to_string(d);
    }
}

std::string wwn(unsigned a, unsigned b, unsigned c) {
    char text[32];
    std::snprintf(text, sizeof text, "10:00:00:05:%02x:%02x:%02x:%02x", a & 0xff, b & 0xff, (c >> 8) & 0xff, c & 0xff);
    return text;
}

}  // namespace

Scenario tryLoadFabrics(int fabrics, int switches, int ports);

Options& mutableOptions() {
    static Options o;
    return o;
}

Options const& options() { return mutableOptions(); }

std::string privilege() { return geteuid() == 0 ? "root" : "user"; }

fsim::FabricSim& sim() {
    static fsim::FabricSim* s = [] {
        auto* made = new fsim::FabricSim();
        if (!made->ok()) fail("no simulated fabric (" + made->error() + "); start it with scripts/bench");
        return made;
    }();
    return *s;
}

std::vector<std::string> Scenario::all() const {
    std::vector<std::string> out;
    for (auto const& f : fabrics) out.insert(out.end(), f.begin(), f.end());
    return out;
}

Scenario loadFabrics(int fabrics, int switches, int ports) {
    for (int attempt = 0;; ++attempt) {
        uint32_t start = g_nextAddress;
        Scenario sc = tryLoadFabrics(fabrics, switches, ports);
        if (sc.block != 0) return sc;
        if (attempt == 8 || sim().error().find("address in use") == std::string::npos)
            fail("scenario not loaded: " + sim().error());
        g_nextAddress = start;
        jumpAddresses();
    }
}

Scenario tryLoadFabrics(int fabrics, int switches, int ports) {
    static unsigned serial = 0;
    unsigned tag = ++serial;
    std::ostringstream text;
    Scenario sc;
    for (int f = 0; f < fabrics; ++f) {
        text << "fabric " << wwn(0x2e, tag, static_cast<unsigned>(f) << 12) << "\n";
        text << "user admin password 4\n";
        sc.fabrics.emplace_back();
        for (int s = 0; s < switches; ++s) {
            std::string address = nextAddress();
            sc.fabrics.back().push_back(address);
            text << "switch " << address << " " << wwn(0x1e, tag, (static_cast<unsigned>(f) << 12) + s + 1) << "\n";
            text << "domain " << (s % 239) + 1 << "\nfirmware v6.1.0\n";
            for (int p = 0; p < ports; ++p) {
                char port[32];
                std::snprintf(port, sizeof port, "20:%02x:00:05:%02x:%02x:%02x:%02x", p & 0xff, tag & 0xff,
                              f & 0xff, (s >> 8) & 0xff, s & 0xff);
                text << "port " << p << " " << port << " state=online type=F\n";
            }
        }
    }
    fsim::Loaded loaded = sim().loadText(text.str());
    sc.block = loaded.block;
    return sc;
}

int callsDuring(std::vector<int> const& blocks, std::function<void()> const& op) {
    for (int b : blocks) sim().clearJournal(std::to_string(b));
    op();
    // ORV_BENCH_JOURNAL=1 lists the calls counted (on standard error).
    static bool const show = std::getenv("ORV_BENCH_JOURNAL") != nullptr;
    int calls = 0;
    for (int b : blocks)
        for (auto const& e : sim().journal(std::to_string(b)))
            if (e.proc != 0) {
                ++calls;
                if (show)
                    std::fprintf(stderr, "  call %s %s%s%s\n", e.address.c_str(), e.name.c_str(),
                                 e.get("ms.code").empty() ? "" : " ", e.get("ms.code").c_str());
            }
    return calls;
}

CLIENT* bareClient(std::string const& address, bool login) {
    CLIENT* c = fsim::rpcClient(address, 25);
    if (c == nullptr || !login) return c;
    if (fsim::rpcLogin(c, "admin", "password").level < 0) {
        fsim::rpcDestroy(c);
        return nullptr;
    }
    return c;
}

void bareDestroy(CLIENT* client) { fsim::rpcDestroy(client); }

void bareCertificateRequest(CLIENT* client) {
    mps_req_arg request;
    std::memset(&request, 0, sizeof request);
    request.code = static_cast<mps_cmd_code>(0x125);
    mps_result cert;
    std::memset(&cert, 0, sizeof cert);
    if (rauthenticatesec_1(&request, &cert, client) == RPC_SUCCESS)
        xdr_free(reinterpret_cast<xdrproc_t>(xdr_mps_result), reinterpret_cast<char*>(&cert));
}

bool bareSwitchList(CLIENT* client, std::vector<Wwn>* switches) {
    ms_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = static_cast<ms_cmd_code>(0x101);
    char empty[1] = {0};
    req.ms_req_arg_u.def.key = empty;
    ms_result res;
    std::memset(&res, 0, sizeof res);
    if (rmgmt_svr_request_1(&req, &res, client) != RPC_SUCCESS) return false;
    ms_wwn_type_res const& list = res.resp.ms_resp_res_u.wwn_types;
    for (u_int i = 0; i < list.ms_wwn_type_res_len; ++i) {
        if ((list.ms_wwn_type_res_val[i].type & 0xff) != 1) continue;  // switches only
        Wwn w;
        std::memcpy(w.data(), list.ms_wwn_type_res_val[i].wwn, 8);
        switches->push_back(w);
    }
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(&res));
    return true;
}

void addFigure(std::string const& id, std::string const& label, double required, bool smallest,
               std::function<void(benchmark::State&)> lib, std::function<void(benchmark::State&)> bare,
               bool manualTime) {
    if (options().smoke && !smallest) return;
    int order = static_cast<int>(figures().size());
    figures()[id] = Figure{label, required, order};
    for (int variant = 0; variant < 2; ++variant) {
        std::string name = id + (variant == 0 ? "/lib" : "/bare");
        auto fn = variant == 0 ? lib : bare;
        auto* b = benchmark::RegisterBenchmark(name.c_str(), [fn](benchmark::State& s) { fn(s); });
        b->Unit(benchmark::kMicrosecond);
        if (manualTime)
            b->UseManualTime();
        else
            b->UseRealTime();
        if (options().smoke) b->Iterations(1);
    }
}

bool figureInfo(std::string const& id, std::string* label, double* required, int* order) {
    auto it = figures().find(id);
    if (it == figures().end()) return false;
    *label = it->second.label;
    *required = it->second.required;
    *order = it->second.order;
    return true;
}

void reportCalls(benchmark::State& state, double callsPerOp) { state.counters["calls"] = callsPerOp; }

double runThreads(int threads, int calls, std::function<void(int thread)> const& perThread) {
    std::vector<std::thread> pool;
    auto start = std::chrono::steady_clock::now();
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            for (int i = 0; i < calls; ++i) perThread(t);
        });
    for (auto& t : pool) t.join();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace orvbench
