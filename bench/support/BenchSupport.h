// What the benchmark programs share: the control connection to the simulated
// fabric, scenarios generated for a size, the count of RPC calls one
// operation makes (read from the simulator's journal), bare RPC clients made
// the way a plain rpcgen client makes them, and the registration of figures.
//
// A figure is one measured operation of the library beside its bare
// reference: two benchmarks named "<figure>/lib" and "<figure>/bare". Each
// program registers its figures in registerFigures(); the shared main
// (BenchMain.cpp) runs them and, when ORV_BENCH_TSV names a file, appends one
// line per run to it, from which scripts/bench prints the table.
#pragma once

#include <benchmark/benchmark.h>
#include <rpc/rpc.h>

#include <array>
#include <cstring>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/fabricsim_client.h"

namespace orvbench {

struct Options {
    bool smoke = false;         // each figure once, at its smallest size (CI)
    bool unprivileged = false;  // drop root before measuring
};
Options const& options();

// "root", "nobody" (a run as root with --unprivileged) or "user": how the
// program runs while it measures.
std::string privilege();

// One control connection for the whole program (scenarios loaded through it
// go when the program ends). Aborts the program when the simulator is not
// running.
fsim::FabricSim& sim();

// A loaded scenario: its block and the switch addresses of each fabric.
struct Scenario {
    int block = 0;
    std::vector<std::vector<std::string>> fabrics;
    std::vector<std::string> fabricWwns;                // "10:00:..." of each fabric
    std::vector<std::vector<std::string>> switchWwns;   // of each fabric's switches
    std::vector<std::string> all() const;
};

// Loads `fabrics` fabrics of `switches` switches each (firmware v6.1.0, the
// account admin/password at level 4, `ports` ports per switch). Switch
// addresses are taken from 127.200.0.0/13 so that a fabric may hold more
// switches than one block of 127.0.N.0/24. Aborts on failure.
// `fabricLines` are scenario lines of each fabric (its zone database, say).
Scenario loadFabrics(int fabrics, int switches, int ports = 0, std::string const& fabricLines = "");
// One fabric of `switches` switches of `ports` ports, loaded on first use and
// kept for the rest of the program.
Scenario const& loadedFabric(int switches, int ports);

// The RPC calls the switches of the blocks received while `op` ran once.
int callsDuring(std::vector<int> const& blocks, std::function<void()> const& op);

// The bare reference's client, made as the library makes its connections and
// nothing more: the program's port asked of the address's rpcbind once and
// remembered, its own socket (as root bound to a reserved source port taken
// by a moving cursor), TCP_NODELAY, and clnt_vc_create with the library's
// record buffer sizes. Logged in with the plain login unless `login` is
// false; null when the connect or the login fails. `timeoutSec` is the call
// time-out.
CLIENT* bareClient(std::string const& address, bool login = true, int timeoutSec = 25);
// A client made with clnt_create through rpcbind, as a plain rpcgen program
// makes one (a query of rpcbind per client, a second connection, as root a
// probe of reserved ports from one start, 64 KiB buffers): the second,
// labelled column of the figures that make clients.
CLIENT* rpcgenClient(std::string const& address, bool login = true, int timeoutSec = 25);
// Destroys a client of either kind (with its credentials).
void bareDestroy(CLIENT* client);

// Calls the library's operations make, with the bare stubs: the certificate
// request that starts the secure login (its answer is not looked at), and
// the fabric's switch list (management-server request 0x101) into `switches`
// (false when the call failed).
using Wwn = std::array<unsigned char, 8>;
void bareCertificateRequest(CLIENT* client);
// The address (network byte order) a switch is told to call back, found as
// the library finds it for every announcement: the host name's address when
// it has one only and that is no loopback address, else the local address of
// a short TCP connection to port 111 of the proxy switch. 0 when neither can
// be had.
uint32_t bareHostAddress(std::string const& proxy);
// One call of a plain stub, its result of type Res decoded and freed again:
// true when the switch answered it.
template <class Res, class Arg>
bool bareCall(enum clnt_stat (*stub)(Arg*, Res*, CLIENT*), Arg* arg, xdrproc_t freeResult, CLIENT* client) {
    Res result;
    std::memset(&result, 0, sizeof result);
    if (stub(arg, &result, client) != RPC_SUCCESS) return false;
    xdr_free(freeResult, reinterpret_cast<char*>(&result));
    return true;
}
bool bareSwitchList(CLIENT* client, std::vector<Wwn>* switches);
// Every entry of the fabric's name server (command 0x300), decoded and freed:
// the opening reads them for the object model, zoning reads to type WWN
// members.
bool bareNameServer(CLIENT* client);

// One figure: `label` is how the table names it, `required` the RPC calls one
// operation must make. `smallest` marks the size CI runs (--smoke). The
// functions are ordinary benchmark bodies: the library's, the bare
// reference's, and optionally the same work on clients from clnt_create
// (variant "rpcgen", the table's last column).
using Body = std::function<void(benchmark::State&)>;
void addFigure(std::string const& id, std::string const& label, double required, bool smallest, Body lib,
               Body bare, bool manualTime = false, Body rpcgen = nullptr);

// The registered figures in registration order, each with its variants
// ("lib", "bare", "rpcgen").
std::vector<std::pair<std::string, std::vector<std::string>>> figureList();

// The label, required call count and registration order of a registered
// figure (for the table).
bool figureInfo(std::string const& id, std::string* label, double* required, int* order);

// Sets the counters the table reads: the calls one operation made.
void reportCalls(benchmark::State& state, double callsPerOp);

// Runs `perThread(k)` on `threads` threads at once, each `calls` times, and
// answers the wall time of the whole batch in seconds.
double runThreads(int threads, int calls, std::function<void(int thread)> const& perThread);

// Provided by each program.
void registerFigures();

}  // namespace orvbench
