// Opening a session (OrvAPI_EstablishFabricSessionEx through one switch) on
// fabrics of 1, 10, 60, 239 and 500 switches of 64 ports each, beside the same RPC
// calls made with the rpcgen stubs on a bare client made as the library makes
// its connections (and, in a second column, on a client from clnt_create).
// The session is closed after each opening, outside the measured time
// (wall-clock and CPU time of the calling thread alike). The figure also
// gives the heap the opening takes per port of the fabric: the peak while it
// runs and what the open session keeps (counted by this program's malloc and
// free, through which operator new goes too, on one more opening after the
// timed ones; not counted in sanitizer builds, whose run-time owns the
// allocator). Closing a session has a figure of its
// own: OrvAPI_CloseSession beside its calls on the bare client.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include <orvane/orvapi.h>

#include "support/BenchSupport.h"
#include "support/HeapCount.h"
#include "support/fabricsim_rpc.h"

#include "remapi.h"

namespace {

using namespace orvbench;

constexpr int kPorts = 64;

Scenario const& fabricOf(int switches) { return loadedFabric(switches, kPorts); }

// Opens a session through the fabric's first switch; the session identifier
// is written. False when the opening failed.
bool libOpen(Scenario const& sc, OID_t* session) {
    OID_t fabric;
    int rc = OrvAPI_EstablishFabricSessionEx(sc.fabrics[0][0].c_str(), "admin", "password", session, &fabric);
    return rc == 0 || rc == 500;
}

void libClose(OID_t* session) { OrvAPI_CloseSession(session); }

bool bareVersion(CLIENT* c, unsigned char* wwn) {
    return bareCall(rswitch_sfversion_1, wwn, reinterpret_cast<xdrproc_t>(xdr_sfversion_res), c);
}

// Reads the fabric's switches with their ports (management-server command
// 0x501, the depth the library asks for).
bool bareDiscoverFabric(CLIENT* c) {
    ms_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = static_cast<ms_cmd_code>(0x501);
    req.ms_req_arg_u.gfabric.depth = static_cast<fabric_discover_depth>(256);
    return bareCall(rmgmt_svr_request_1, &req, reinterpret_cast<xdrproc_t>(xdr_ms_result), c);
}

// The fabric's security state (the fabric record makes its security
// capabilities from it).
bool bareSecurityState(CLIENT* c) {
    mps_req_arg request;
    std::memset(&request, 0, sizeof request);
    request.code = MPS_GET_STATE;
    return bareCall(rmps_svr_request_1, &request, reinterpret_cast<xdrproc_t>(xdr_mps_result), c);
}

// The topology reads of an opening: the fabric's stability and its
// interconnect elements, and the link list once there are links to read.
bool bareTopology(CLIENT* c, bool links) {
    void* none = nullptr;
    if (!bareCall(fabric_stability_1, none, reinterpret_cast<xdrproc_t>(xdr_fabric_stability_result_t), c)) return false;
    if (!bareCall(ie_list_1, none, reinterpret_cast<xdrproc_t>(xdr_ie_list_result), c)) return false;
    return !links || bareCall(route_info_1, none, reinterpret_cast<xdrproc_t>(xdr_route_info_result_t), c);
}

// The fabric's zoning capabilities object, made at the end of discovery:
// the names of the active zone sets (whether zoning is in force), and the
// fabric's element list for its default zoning behaviour, which is read
// afresh for every reading of that behaviour.
bool bareZoningCapabilities(CLIENT* c) {
    if (!bareCall(rgetcurrent_cfg_1, static_cast<void*>(nullptr), reinterpret_cast<xdrproc_t>(xdr_EnCfg_Name_ret), c)) return false;
    std::vector<Wwn> elements;
    return bareSwitchList(c, &elements);
}

// The calls of an opening through a bare client, 15 for one switch and 16
// for more: the certificate request of the secure login, the fabric's name (the
// fallback rule asks whether the fabric is known to be secure; the handle
// keeps it), the plain login, the switch's name (the handle), the fabric's
// switch list, the proxy's firmware version, the fabric's switches with their
// ports (0x501) and the name server's entries (the object model), the
// fabric's security state, the two reads of the zoning capabilities object
// (the active zone sets, the element list again for the default zoning
// behaviour), the topology reads (stability, interconnect elements, links),
// the announcement of the asynchronous responses' receiver, and the
// registration of the event receiver (the fabric's eventing starts with its
// first session); each of the last two finds the host's address to announce
// as the library does. The client is answered for closing outside the measured
// time; null when a call failed.
using Maker = CLIENT* (*)(std::string const&, bool, int);
CLIENT* bareOpen(Scenario const& sc, Maker make = bareClient) {
    CLIENT* c = make(sc.fabrics[0][0], false, 25);
    if (c == nullptr) return nullptr;
    auto failed = [&] {
        fsim::rpcDestroy(c);
        return nullptr;
    };
    bareCertificateRequest(c);
    pwwn_t fabric, proxy;
    if (rfabric_name_1(nullptr, fabric, c) != RPC_SUCCESS) return failed();
    if (fsim::rpcLogin(c, "admin", "password").level < 0) return failed();
    if (rswitch_name_1(nullptr, proxy, c) != RPC_SUCCESS) return failed();
    std::vector<Wwn> switches;
    if (!bareSwitchList(c, &switches)) return failed();
    if (!bareVersion(c, proxy)) return failed();
    if (!bareDiscoverFabric(c) || !bareNameServer(c)) return failed();
    if (!bareSecurityState(c) || !bareZoningCapabilities(c)) return failed();
    if (!bareTopology(c, switches.size() >= 2)) return failed();
    arrEnable_t arr;
    arr.ip_addr = bareHostAddress(sc.fabrics[0][0]);
    arr.port = 1;
    int answer = 0;
    if (renable_arr_1(&arr, &answer, c) != RPC_SUCCESS) return failed();
    socketAddrStruct receiver;
    receiver.ip_addr = bareHostAddress(sc.fabrics[0][0]);
    receiver.port = 1;
    receiver.heartbeat = 10;
    rapi_res registered;
    std::memset(&registered, 0, sizeof registered);
    if (revnt_svr_create_1(&receiver, &registered, c) != RPC_SUCCESS) return failed();
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_rapi_res), reinterpret_cast<char*>(&registered));
    return c;
}

double seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

void openingFigure(int switches, bool smallest) {
    double required = switches >= 2 ? 16 : 15;  // the calls of bareOpen
    std::string id = "session_open." + std::to_string(switches);
    auto lib = [switches](benchmark::State& state) {
        Scenario const& sc = fabricOf(switches);
        for (auto _ : state) {
            OID_t session;
            auto start = std::chrono::steady_clock::now();
            bool ok = libOpen(sc, &session);
            state.SetIterationTime(seconds(start));
            if (!ok) {
                state.SkipWithError("the session did not open");
                break;
            }
            // The close is no part of the figure, neither of its wall-clock
            // time nor of the calling thread's CPU time.
            state.PauseTiming();
            libClose(&session);
            state.ResumeTiming();
        }
        double ports = double(switches) * kPorts;
        if (heap::counting()) {
            heap::setCounting(true);
            OID_t session;
            long long before = heap::now();
            heap::restartPeak();
            if (libOpen(sc, &session)) {
                state.counters["peak_bytes_per_port"] = double(heap::peak() - before) / ports;
                state.counters["kept_bytes_per_port"] = double(heap::now() - before) / ports;
                libClose(&session);
            }
            heap::setCounting(false);
        }
        OID_t session;
        bool opened = false;
        reportCalls(state, callsDuring({sc.block}, [&] { opened = libOpen(sc, &session); }));
        if (opened) libClose(&session);
    };
    auto bare = [switches](Maker make) {
        return [switches, make](benchmark::State& state) {
        Scenario const& sc = fabricOf(switches);
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            CLIENT* c = bareOpen(sc, make);
            state.SetIterationTime(seconds(start));
            if (c == nullptr) {
                state.SkipWithError("bare opening failed");
                break;
            }
            state.PauseTiming();
            fsim::rpcDestroy(c);
            state.ResumeTiming();
        }
        CLIENT* c = nullptr;
        reportCalls(state, callsDuring({sc.block}, [&] { c = bareOpen(sc, make); }));
        if (c != nullptr) fsim::rpcDestroy(c);
        };
    };
    addFigure(id, "open a session, " + std::to_string(switches) + (switches == 1 ? " switch" : " switches") +
                      " of 64 ports",
              required, smallest, lib, bare(bareClient), true, bare(rpcgenClient));
}

// The calls of closing a fabric's last session on the bare client (3 for one
// switch): the fabric's switch list, the threshold events' receiver removed
// from the switch (0x71f), and the event receiver removed.
bool bareClose(CLIENT* c) {
    std::vector<Wwn> switches;
    if (!bareSwitchList(c, &switches) || switches.empty()) return false;
    ms_req_arg req;
    std::memset(&req, 0, sizeof req);
    req.code = static_cast<ms_cmd_code>(0x71f);
    std::memcpy(req.ms_req_arg_u.kt_event.wwn, switches[0].data(), 8);
    req.ms_req_arg_u.kt_event.ip_addr = 0x7f000001u;
    req.ms_req_arg_u.kt_event.port = 1;
    ms_result res;
    std::memset(&res, 0, sizeof res);
    if (rmgmt_svr_request_1(&req, &res, c) != RPC_SUCCESS) return false;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_ms_result), reinterpret_cast<char*>(&res));
    socketAddrStruct receiver;
    receiver.ip_addr = 0x7f000001u;
    receiver.port = 1;
    receiver.heartbeat = 10;
    rapi_res removed;
    std::memset(&removed, 0, sizeof removed);
    if (revnt_svr_delete_1(&receiver, &removed, c) != RPC_SUCCESS) return false;
    xdr_free(reinterpret_cast<xdrproc_t>(xdr_rapi_res), reinterpret_cast<char*>(&removed));
    return true;
}

void closingFigure() {
    int const switches = 1;
    auto lib = [](benchmark::State& state) {
        Scenario const& sc = fabricOf(switches);
        for (auto _ : state) {
            state.PauseTiming();
            OID_t session;
            bool ok = libOpen(sc, &session);
            state.ResumeTiming();
            if (!ok) {
                state.SkipWithError("the session did not open");
                break;
            }
            auto start = std::chrono::steady_clock::now();
            libClose(&session);
            state.SetIterationTime(seconds(start));
        }
        OID_t session;
        if (libOpen(sc, &session)) reportCalls(state, callsDuring({sc.block}, [&] { libClose(&session); }));
    };
    auto bare = [](benchmark::State& state) {
        Scenario const& sc = fabricOf(switches);
        for (auto _ : state) {
            state.PauseTiming();
            CLIENT* c = bareOpen(sc);
            state.ResumeTiming();
            if (c == nullptr) {
                state.SkipWithError("bare opening failed");
                break;
            }
            auto start = std::chrono::steady_clock::now();
            bool ok = bareClose(c);
            fsim::rpcDestroy(c);
            state.SetIterationTime(seconds(start));
            if (!ok) {
                state.SkipWithError("bare closing failed");
                break;
            }
        }
        CLIENT* c = bareOpen(sc);
        if (c != nullptr) reportCalls(state, callsDuring({sc.block}, [&] { bareClose(c); }));
        if (c != nullptr) fsim::rpcDestroy(c);
    };
    addFigure("session_close.1", "close a session, 1 switch of 64 ports", 3, true, lib, bare, true);
}

}  // namespace

void orvbench::registerFigures() {
    // Every timed opening and closing allocates without the heap count,
    // which would add its own work to each allocation (the library's far
    // more than the bare client's); the heap figures come from one more
    // opening, counted, after the timed ones.
    heap::setCounting(false);
    for (int n : {1, 10, 60, 239, 500}) openingFigure(n, n == 1);
    closingFigure();
}
