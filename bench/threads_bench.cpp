// Eight threads calling one switch at once: through one session handle, and
// through the connection manager's pool of the switch, each beside eight bare
// clients (one per thread). The figure is the wall time of a batch divided by
// the calls it made.
#include "support/BareSwitchName.h"

#include <atomic>
#include <memory>
#include <vector>

#include "connection/Connection_Mgr_Impl_Std.h"
#include "support/BenchSupport.h"
#include "support/sim_session.h"

namespace {

using namespace orvbench;

constexpr int kThreads = 8;
constexpr int kCallsPerThread = 50;

struct Target {
    Scenario scenario;
    std::string address;
    _CONX_DESCRIPTOR* handle = nullptr;
    std::vector<CLIENT*> bare;

    static Target& get() {
        static Target* t = [] {
            auto* o = new Target;
            o->scenario = loadFabrics(1, 1);
            o->address = o->scenario.fabrics[0][0];
            o->handle = orvtest::openPlainHandle(o->address);
            for (int i = 0; i < kThreads; ++i) o->bare.push_back(bareClient(o->address));
            return o;
        }();
        return *t;
    }
};

ConnectionDescriptor poolDescriptor(std::string const& address) {
    ProtocolDescriptor rpc = ProtocolDescriptor::createProtocolDescriptor(ProtocolDescriptor::INT_FAMILY_RPC(),
                                                                          ProtocolDescriptor::INT_TYPE_RPC());
    return ConnectionDescriptor(rpc, FabricProxyEntry("admin", "password", IPAddress(address.c_str())),
                                ConnectionDescriptor::INT_NON_SECURE_SAN_MODE);
}

bool throughHandle(Target& t, int) {
    pwwn_t wwn;
    clnt_stat st = RPC_FAILED;
    return callOnBorrowed(t.handle, false, &st,
                          [&](Fabric_Connection_Impl_RPC* c) { return c->rswitch_name_1(nullptr, wwn); }) &&
           st == RPC_SUCCESS;
}

bool throughPool(Target& t, int) {
    static ConnectionDescriptor descriptor = poolDescriptor(t.address);
    Connection_Mgr_Impl_Std* mgr = Connection_Mgr_Impl_Std::getConnectionManager();
    Fabric_Connection_Ifc* c = mgr->getConnection(descriptor);
    auto* rpc = dynamic_cast<Fabric_Connection_Impl_RPC*>(c);
    pwwn_t wwn;
    bool ok = rpc != nullptr && rpc->rswitch_name_1(nullptr, wwn) == RPC_SUCCESS;
    mgr->returnConnection(c);
    return ok;
}

bool bare(Target& t, int thread) {
    pwwn_t wwn;
    return bare_rswitch_name_1(nullptr, wwn, t.bare[thread]) == RPC_SUCCESS;
}

std::function<void(benchmark::State&)> body(bool (*op)(Target&, int)) {
    return [op](benchmark::State& state) {
        Target& t = Target::get();
        std::atomic<int> failed{0};
        auto each = [&](int thread) {
            if (!op(t, thread)) ++failed;
        };
        runThreads(kThreads, 2, each);  // the pool and the sessions' connections are made before measuring
        double total = 0;
        for (auto _ : state) {
            double secs = runThreads(kThreads, kCallsPerThread, each);
            state.SetIterationTime(secs);
            total += secs;
        }
        if (failed != 0) state.SkipWithError("calls failed");
        state.counters["us_per_op"] = total * 1e6 / (double(state.iterations()) * kThreads * kCallsPerThread);
        double calls = callsDuring({t.scenario.block}, [&] { runThreads(kThreads, kCallsPerThread, each); });
        reportCalls(state, calls / (kThreads * kCallsPerThread));
    };
}

}  // namespace

void orvbench::registerFigures() {
    addFigure("threads8.handle", "8 threads through one session handle (per call)", 1, true, body(throughHandle),
              body(bare), true);
    addFigure("threads8.pool", "8 threads through the connection pool (per call)", 1, true, body(throughPool),
              body(bare), true);
}
