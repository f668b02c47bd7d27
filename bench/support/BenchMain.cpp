// The main of every benchmark program.
//
//   <program> [--smoke] [--unprivileged] [--pairs=N] [Google Benchmark flags]
//
// --smoke runs each figure once at its smallest size (what CI runs: it keeps
// the programs building and running and measures nothing). --unprivileged,
// given to a program started as root, drops to the user "nobody" once the
// simulator's control connection is open, so that the same run measures the
// library as an ordinary user. --pairs=N measures each figure N times as
// interleaved pairs: its variants one after the other (the library first in
// one pair, last in the next), so that library and reference meet the same
// load. ORV_BENCH_TSV=<file> appends one line per variant: the figure's place
// in the table (ORV_BENCH_RUN times 1000 plus its registration order), figure
// id, variant, wall-clock and CPU microseconds per operation (with --pairs the
// medians over the pairs), RPC calls per operation, calls required, label,
// heap bytes per unit (per port of an opening, per zone of a first zone
// listing: "peak/kept", or -); a reference's line measured in
// pairs adds the median, lowest and highest of the pairs' wall-clock ratios
// (library / reference), the median of their CPU ratios, and the pairs.
#include <grp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include <orvane/orvapi.h>

#include "support/BenchSupport.h"

namespace orvbench {
Options& mutableOptions();
}

namespace {

// One measured run of a figure's variant (or of a plain benchmark).
struct Sample {
    std::string id, variant, label, need = "-", heap = "-", calls = "-";
    int order = 0;
    double us = 0;
    double cpu = -1;  // -1: the calls ran on threads of their own
};

// What a run reports, in microseconds per operation.
Sample sampleOf(benchmark::BenchmarkReporter::Run const& run) {
    Sample out;
    std::string name = run.run_name.function_name;  // a figure's: "<figure>/<variant>"
    size_t slash = name.rfind('/');
    out.id = slash == std::string::npos ? name : name.substr(0, slash);
    out.variant = slash == std::string::npos ? "" : name.substr(slash + 1);
    double required = 0;
    if (orvbench::figureInfo(out.id, &out.label, &required, &out.order)) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", required);
        out.need = text;
    } else {
        // A benchmark of its own (no bare reference, no switch).
        out.id = name;
        out.variant = "lib";
        out.label = name;
        out.order = 999;
    }
    double toUs = 1e6 / benchmark::GetTimeUnitMultiplier(run.time_unit);
    out.us = run.GetAdjustedRealTime() * toUs;
    out.cpu = run.GetAdjustedCPUTime() * toUs;
    auto per = run.counters.find("us_per_op");
    if (per != run.counters.end()) {
        out.us = per->second.value;
        auto cpu = run.counters.find("cpu_us_per_op");
        out.cpu = cpu != run.counters.end() ? cpu->second.value : -1;
    }
    auto calls = run.counters.find("calls");
    if (calls != run.counters.end()) out.calls = std::to_string(calls->second.value);
    // Heap per port (an opening) or per zone (a first zone listing).
    auto peak = run.counters.find("peak_bytes_per_port");
    auto kept = run.counters.find("kept_bytes_per_port");
    if (peak == run.counters.end()) {
        peak = run.counters.find("peak_bytes_per_zone");
        kept = run.counters.find("kept_bytes_per_zone");
    }
    if (peak != run.counters.end() && kept != run.counters.end()) {
        char text[64];
        std::snprintf(text, sizeof text, "%.0f/%.0f", peak->second.value, kept->second.value);
        out.heap = text;
    }
    return out;
}

// The console's report, and the runs kept (single runs, or the median of
// repeated ones).
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(std::vector<Run> const& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (Run const& run : runs) {
            if (run.error_occurred) continue;
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (run.run_type != Run::RT_Aggregate && run.repetitions > 1) continue;
            kept.push_back(sampleOf(run));
        }
    }
    std::vector<Sample> kept;
};

double median(std::vector<double> v) {
    if (v.empty()) return -1;
    std::sort(v.begin(), v.end());
    size_t n = v.size();
    return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// One table line (see the file's head): the extra columns of a reference's
// line are the median, lowest and highest of the pairs' wall-clock ratios
// (library / reference) and the median of their CPU ratios, and the pairs.
void writeLine(std::FILE* out, int run, Sample const& s, std::string const& extra) {
    if (out == nullptr) return;
    std::string cpu = s.cpu < 0 ? "-" : std::to_string(s.cpu);
    std::fprintf(out, "%d\t%s\t%s\t%.3f\t%s\t%s\t%s\t%s\t%s%s\n", run * 1000 + s.order, s.id.c_str(),
                 s.variant.c_str(), s.us, cpu.c_str(), s.calls.c_str(), s.need.c_str(), s.label.c_str(),
                 s.heap.c_str(), extra.c_str());
    std::fflush(out);
}

std::string exactSpec(std::string const& name) {
    std::string spec = "^";
    for (char c : name) {
        if (std::strchr(".^$|()[]{}*+?\\", c) != nullptr) spec += '\\';
        spec += c;
    }
    return spec + "(/|$)";  // a benchmark's name goes on with "/real_time" and the like
}

// Each figure's variants measured in turn, `pairs` times, the library first
// in one pair and last in the next, so that both meet the same load; each
// line of the table is the median of its variant's runs, and a reference's
// line also gives the pairs' ratios.
void runPairs(int pairs, std::FILE* tsv, int run) {
    std::string const filter = benchmark::GetBenchmarkFilter();
    std::regex const wanted(filter.empty() || filter == "all" ? std::string(".") : filter);
    for (auto const& figure : orvbench::figureList()) {
        std::vector<std::string> variants;
        for (std::string const& v : figure.second)
            if (std::regex_search(figure.first + "/" + v, wanted)) variants.push_back(v);
        if (variants.empty()) continue;
        std::map<std::string, std::vector<Sample>> byVariant;
        std::vector<std::map<std::string, Sample>> byPair(static_cast<size_t>(pairs));
        for (int i = 0; i < pairs; ++i) {
            std::vector<std::string> order = variants;
            if (i % 2 == 1) std::reverse(order.begin(), order.end());
            for (std::string const& v : order) {
                KeepingReporter reporter;
                benchmark::RunSpecifiedBenchmarks(&reporter, exactSpec(figure.first + "/" + v));
                for (Sample const& sample : reporter.kept) {
                    byVariant[v].push_back(sample);
                    byPair[static_cast<size_t>(i)][v] = sample;
                }
            }
        }
        for (std::string const& v : variants) {
            auto const& samples = byVariant[v];
            if (samples.empty()) continue;
            Sample line = samples.back();
            std::vector<double> us, cpu, ratio, cpuRatio;
            for (Sample const& x : samples) {
                us.push_back(x.us);
                if (x.cpu >= 0) cpu.push_back(x.cpu);
            }
            line.us = median(us);
            line.cpu = cpu.empty() ? -1 : median(cpu);
            std::string extra;
            if (v != "lib") {
                for (auto const& pair : byPair) {
                    auto lib = pair.find("lib"), ref = pair.find(v);
                    if (lib == pair.end() || ref == pair.end() || ref->second.us <= 0) continue;
                    ratio.push_back(lib->second.us / ref->second.us);
                    if (lib->second.cpu > 0 && ref->second.cpu > 0) cpuRatio.push_back(lib->second.cpu / ref->second.cpu);
                }
                if (!ratio.empty()) {
                    char text[96];
                    std::snprintf(text, sizeof text, "\t%.3f\t%.3f\t%.3f\t%s\t%zu", median(ratio),
                                  *std::min_element(ratio.begin(), ratio.end()),
                                  *std::max_element(ratio.begin(), ratio.end()),
                                  cpuRatio.empty() ? "-" : std::to_string(median(cpuRatio)).c_str(), ratio.size());
                    extra = text;
                }
            }
            writeLine(tsv, run, line, extra);
        }
    }
}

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
    int pairs = 0;  // 0: each benchmark as Google Benchmark's flags say
    static char once[] = "--benchmark_min_time=0";  // one iteration of benchmarks that set none
    for (int i = 0; i < argc; ++i) {
        if (std::strcmp(argv[i], "--smoke") == 0) {
            orvbench::mutableOptions().smoke = true;
            rest.push_back(once);
        } else if (std::strcmp(argv[i], "--unprivileged") == 0) {
            orvbench::mutableOptions().unprivileged = true;
        } else if (std::strncmp(argv[i], "--pairs=", 8) == 0) {
            pairs = std::atoi(argv[i] + 8);
        } else {
            rest.push_back(argv[i]);
        }
    }
    orvbench::registerFigures();
    if (pairs > 0 && !orvbench::figureList().empty()) {
        // The pairs are the repetitions: each run in a pair is one.
        std::vector<char*> kept;
        for (char* a : rest)
            if (std::strncmp(a, "--benchmark_repetitions", 23) != 0 &&
                std::strncmp(a, "--benchmark_report_aggregates_only", 34) != 0 &&
                std::strncmp(a, "--benchmark_enable_random_interleaving", 38) != 0)
                kept.push_back(a);
        rest.swap(kept);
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

    char const* runText = std::getenv("ORV_BENCH_RUN");
    int const run = runText != nullptr ? std::atoi(runText) : 0;
    if (pairs > 0 && !orvbench::figureList().empty()) {
        runPairs(pairs, tsv, run);
    } else {
        KeepingReporter reporter;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        for (Sample const& sample : reporter.kept) writeLine(tsv, run, sample, "");
    }
    if (tsv != nullptr) std::fclose(tsv);
    OrvAPI_ShutdownOrvaneAPI();
    benchmark::Shutdown();
    return 0;
}
