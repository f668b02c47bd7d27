// Eight threads calling one switch at once, each beside eight bare clients
// (one per thread) making the same switch calls with the plain stubs:
//  - an exported call through one session: GetSingleObject of a port, whose
//    record takes two switch calls (the port's information 0x618, the ports
//    attached to it 0x124). Beyond its switch calls it borrows the session's
//    connection for each and gives it back, finds the port and builds its
//    record: what a caller's threads meet;
//  - the raw call (procedure 3) on the connection a session handle lends;
//  - the same through the connection manager's pool of the switch.
// The figure is the wall time of a batch divided by the operations it made.
#include "support/BareSwitchName.h"

#include <atomic>
#include <cstring>
#include <memory>
#include <vector>

#include <orvane/orvapi.h>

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

// A session of a switch of four ports, the first port's identifier and WWN,
// and eight bare clients of the switch; made on first use.
struct PortTarget {
    Scenario scenario;
    OID_t session{}, fabric{}, port{};
    unsigned char wwn[8] = {0};
    std::vector<CLIENT*> bare;
    bool ok = false;

    static PortTarget& get() {
        static PortTarget* t = [] {
            auto* o = new PortTarget;
            o->scenario = loadFabrics(1, 1, 4);
            std::string const address = o->scenario.fabrics[0][0];
            o->ok = OrvAPI_EstablishFabricSessionEx(address.c_str(), "admin", "password", &o->session, &o->fabric) == 0;
            ObjTypeGeneric** ports = nullptr;
            if (o->ok && GetObjectsByType(&o->fabric, ORV_OBJTYPE_PORT, &ports) == 0 && ports != nullptr &&
                ports[0] != nullptr) {
                ObjTypePort const* p = reinterpret_cast<ObjTypePort const*>(ports[0]);
                o->port = p->oid;
                std::memcpy(o->wwn, p->WWN, sizeof o->wwn);
            } else {
                o->ok = false;
            }
            for (size_t i = 0; ports != nullptr && ports[i] != nullptr; ++i) orvFreeObject(ports[i]);
            if (ports != nullptr) orvFreeObject(ports);
            for (int i = 0; i < kThreads; ++i) o->bare.push_back(bareClient(address));
            return o;
        }();
        return *t;
    }
};

bool exportedCall(PortTarget& t, int) {
    OID_t oid = t.port;
    ObjTypeGeneric* record = nullptr;
    int rc = GetSingleObject(&oid, &record);
    if (record != nullptr) orvFreeObject(record);
    return rc == 0;
}

// The two requests of a port's record with the plain stub, each answer
// decoded and freed: the port's information (0x618) and the names of the
// ports attached to it (0x124).
bool barePortRecord(PortTarget& t, int thread) {
    for (int code : {0x618, 0x124}) {
        ms_req_arg req;
        std::memset(&req, 0, sizeof req);
        req.code = static_cast<ms_cmd_code>(code);
        std::memcpy(req.ms_req_arg_u.def.target, t.wwn, 8);
        char empty[1] = {0};
        req.ms_req_arg_u.def.key = empty;
        if (!bareCall(rmgmt_svr_request_1, &req, reinterpret_cast<xdrproc_t>(xdr_ms_result), t.bare[thread]))
            return false;
    }
    return true;
}

template <class T>
std::function<void(benchmark::State&)> body(bool (*op)(T&, int)) {
    return [op](benchmark::State& state) {
        T& t = T::get();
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
        // Per operation: an exported call, or a raw call.
        state.counters["us_per_op"] = total * 1e6 / (double(state.iterations()) * kThreads * kCallsPerThread);
        double calls = callsDuring({t.scenario.block}, [&] { runThreads(kThreads, kCallsPerThread, each); });
        reportCalls(state, calls / (kThreads * kCallsPerThread));
    };
}

}  // namespace

void orvbench::registerFigures() {
    addFigure("threads8.exported", "8 threads, an exported call through one session (a port's record, per call)", 2,
              true, body(exportedCall), body(barePortRecord), true);
    addFigure("threads8.handle", "8 threads, the raw call on one session handle's connection (per call)", 1, true,
              body(throughHandle), body(bare), true);
    addFigure("threads8.pool", "8 threads through the connection pool (per call)", 1, true, body(throughPool),
              body(bare), true);
}
