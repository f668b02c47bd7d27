// One switch call through a session handle, and the proxy switch's firmware
// version through a logged-in connection, each beside the bare rpcgen stub
// on a bare client of the same switch.
#include "support/BareSwitchName.h"

#include <cstring>
#include <memory>

#include "support/BenchSupport.h"
#include "support/sim_session.h"

namespace {

using namespace orvbench;

// One switch, a session handle on it (logged in as the library's session
// openers log in) and a bare logged-in client; made on first use.
struct OneSwitch {
    Scenario scenario;
    _CONX_DESCRIPTOR* handle = nullptr;
    CLIENT* bare = nullptr;
    unsigned char wwn[8] = {0};

    static OneSwitch& get() {
        static OneSwitch* s = [] {
            auto* o = new OneSwitch;
            o->scenario = loadFabrics(1, 1);
            std::string address = o->scenario.fabrics[0][0];
            o->handle = orvtest::openPlainHandle(address);
            o->bare = bareClient(address);
            std::memcpy(o->wwn, o->handle->switchWWN, 8);
            return o;
        }();
        return *s;
    }
    std::vector<int> blocks() const { return {scenario.block}; }
};

bool libSwitchCall(OneSwitch& s) {
    pwwn_t wwn;
    clnt_stat st = RPC_FAILED;
    return callOnBorrowed(s.handle, false, &st,
                          [&](Fabric_Connection_Impl_RPC* c) { return c->rswitch_name_1(nullptr, wwn); }) &&
           st == RPC_SUCCESS;
}

bool bareSwitchCall(OneSwitch& s) {
    pwwn_t wwn;
    return bare_rswitch_name_1(nullptr, wwn, s.bare) == RPC_SUCCESS;
}

bool libProxyVersion(OneSwitch& s) {
    BorrowedRPCConn c(s.handle, true);
    if (c.get() == nullptr) return false;
    try {
        benchmark::DoNotOptimize(c.get()->getProxyVersion());
        return true;
    } catch (ConnectionException const&) {
        return false;
    }
}

bool bareProxyVersion(OneSwitch& s) {
    sfversion_res res;
    std::memset(&res, 0, sizeof res);
    if (rswitch_sfversion_1(s.wwn, &res, s.bare) != RPC_SUCCESS) return false;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_sfversion_res), reinterpret_cast<char*>(&res));
    return true;
}

// A benchmark body: the operation in the loop, then its RPC calls counted
// over one more run.
std::function<void(benchmark::State&)> body(bool (*op)(OneSwitch&)) {
    return [op](benchmark::State& state) {
        OneSwitch& s = OneSwitch::get();
        for (auto _ : state)
            if (!op(s)) state.SkipWithError("call failed");
        reportCalls(state, callsDuring(s.blocks(), [&] { op(s); }));
    };
}

}  // namespace

void orvbench::registerFigures() {
    addFigure("switch_call", "one switch call (procedure 3 through a session handle)", 1, true, body(libSwitchCall),
              body(bareSwitchCall));
    addFigure("proxy_version", "getProxyVersion of a logged-in connection", 1, true, body(libProxyVersion),
              body(bareProxyVersion));
}
