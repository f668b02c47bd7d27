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
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "support/fabricsim_client.h"

namespace orvbench {

struct Options {
    bool smoke = false;         // each figure once, at its smallest size (CI)
    bool unprivileged = false;  // drop root before measuring
};
Options const& options();

// "root" or "user": how the program runs while it measures.
std::string privilege();

// One control connection for the whole program (scenarios loaded through it
// go when the program ends). Aborts the program when the simulator is not
// running.
fsim::FabricSim& sim();

// A loaded scenario: its block and the switch addresses of each fabric.
struct Scenario {
    int block = 0;
    std::vector<std::vector<std::string>> fabrics;
    std::vector<std::string> all() const;
};

// Loads `fabrics` fabrics of `switches` switches each (firmware v6.1.0, the
// account admin/password at level 4, `ports` ports per switch). Switch
// addresses are taken from 127.200.0.0/13 so that a fabric may hold more
// switches than one block of 127.0.N.0/24. Aborts on failure.
Scenario loadFabrics(int fabrics, int switches, int ports = 0);

// The RPC calls the switches of the blocks received while `op` ran once.
int callsDuring(std::vector<int> const& blocks, std::function<void()> const& op);

// A client made with clnt_create through rpcbind, as a plain rpcgen program
// makes one, logged in with the plain login (null when that fails).
CLIENT* bareClient(std::string const& address, bool login = true);
void bareDestroy(CLIENT* client);

// Calls the library's operations make, with the bare stubs: the certificate
// request that starts the secure login (its answer is not looked at), and
// the fabric's switch list (management-server request 0x101) into `switches`
// (false when the call failed).
using Wwn = std::array<unsigned char, 8>;
void bareCertificateRequest(CLIENT* client);
bool bareSwitchList(CLIENT* client, std::vector<Wwn>* switches);

// One figure: `label` is how the table names it, `required` the RPC calls one
// operation must make. `smallest` marks the size CI runs (--smoke). The two
// functions are ordinary benchmark bodies.
void addFigure(std::string const& id, std::string const& label, double required, bool smallest,
               std::function<void(benchmark::State&)> lib, std::function<void(benchmark::State&)> bare,
               bool manualTime = false);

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
