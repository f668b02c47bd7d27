// The main of every benchmark program.
//
//   <program> [--smoke] [--unprivileged] [Google Benchmark flags]
//
// --smoke runs each figure once at its smallest size (what CI runs: it keeps
// the programs building and running and measures nothing). --unprivileged,
// given to a program started as root, drops to the user "nobody" once the
// simulator's control connection is open, so that the same run measures the
// library as an ordinary user. ORV_BENCH_TSV=<file> appends one line per
// measured run (the median of repeated runs): the figure's place in the table
// (ORV_BENCH_RUN times 1000 plus its registration order), figure id,
// variant, wall-clock and CPU microseconds per operation, RPC calls per
// operation, calls required, label, heap bytes per port ("peak/kept", or -).
#include <grp.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/BenchSupport.h"

namespace orvbench {
Options& mutableOptions();
}

namespace {

class TableReporter : public benchmark::ConsoleReporter {
public:
    TableReporter(std::FILE* out, int run) : out_(out), run_(run) {}

    void ReportRuns(std::vector<Run> const& runs) override {
        ConsoleReporter::ReportRuns(runs);
        if (out_ == nullptr) return;
        for (Run const& run : runs) {
            // Single runs, or the median of repeated ones.
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            std::string name = run.run_name.function_name;  // a figure's: "<figure>/<variant>"
            size_t slash = name.rfind('/');
            std::string id = slash == std::string::npos ? name : name.substr(0, slash);
            std::string variant = slash == std::string::npos ? "" : name.substr(slash + 1);
            std::string label, need = "-";
            double required = 0;
            int order = 0;
            if (orvbench::figureInfo(id, &label, &required, &order)) {
                char text[32];
                std::snprintf(text, sizeof text, "%g", required);
                need = text;
            } else {
                // A benchmark of its own (no bare reference, no switch).
                id = name;
                variant = "lib";
                label = name;
                order = 999;
            }
            double toUs = 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
            double us = run.GetAdjustedRealTime() * toUs;
            std::string cpu = std::to_string(run.GetAdjustedCPUTime() * toUs);
            auto per = run.counters.find("us_per_op");
            if (per != run.counters.end()) {
                us = per->second.value;
                cpu = "-";  // the calls ran on threads of their own
            }
            auto calls = run.counters.find("calls");
            std::string heap = "-";
            auto peak = run.counters.find("peak_bytes_per_port");
            auto kept = run.counters.find("kept_bytes_per_port");
            if (peak != run.counters.end() && kept != run.counters.end()) {
                char text[64];
                std::snprintf(text, sizeof text, "%.0f/%.0f", peak->second.value, kept->second.value);
                heap = text;
            }
            std::fprintf(out_, "%d\t%s\t%s\t%.3f\t%s\t%s\t%s\t%s\t%s\n", run_ * 1000 + order, id.c_str(),
                         variant.c_str(), us, cpu.c_str(),
                         calls == run.counters.end() ? "-" : std::to_string(calls->second.value).c_str(),
                         need.c_str(), label.c_str(), heap.c_str());
        }
        std::fflush(out_);
    }

private:
    std::FILE* out_;
    int run_;  // the program's place in the table (ORV_BENCH_RUN)
};

void dropRoot() {
    if (geteuid() != 0) return;
    uid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) {
        std::perror("bench: dropping root");
        std::exit(2);
    }
}

}  // namespace

// A program of plain benchmarks (BENCHMARK) registers no figure.
__attribute__((weak)) void orvbench::registerFigures() {}

int main(int argc, char** argv) {
    std::vector<char*> rest;
    static char once[] = "--benchmark_min_time=0";  // one iteration of benchmarks that set none
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            orvbench::mutableOptions().smoke = true;
            rest.push_back(once);
        } else if (std::strcmp(argv[i], "--unprivileged") == 0) {
            orvbench::mutableOptions().unprivileged = true;
        } else {
            rest.push_back(argv[i]);
        }
    }
    int n = static_cast<int>(rest.size());
    rest.push_back(nullptr);
    benchmark::Initialize(&n, rest.data());
    if (benchmark::ReportUnrecognizedArguments(n, rest.data())) return 1;

    // The control connection and the table file are opened with the program's
    // own rights, before it drops them.
    if (orvbench::options().unprivileged) orvbench::sim();
    std::FILE* tsv = nullptr;
    if (char const* path = std::getenv("ORV_BENCH_TSV"))
        if (*path) tsv = std::fopen(path, "a");
    if (orvbench::options().unprivileged) dropRoot();
    int rc = OrvAPI_InitializeOrvaneAPI(nullptr);
    if (rc != 0) {
        std::fprintf(stderr, "bench: the library did not start (%d)\n", rc);
        return 2;
    }
    orvbench::registerFigures();

    char const* run = std::getenv("ORV_BENCH_RUN");
    TableReporter reporter(tsv, run != nullptr ? std::atoi(run) : 0);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    if (tsv != nullptr) std::fclose(tsv);
    OrvAPI_ShutdownOrvaneAPI();
    benchmark::Shutdown();
    return 0;
}
