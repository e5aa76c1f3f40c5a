// The module filter with and without its remembered list: TraceModulePasses
// (the memo, then the scan when the memo cannot settle the call) against the
// plain scan ModuleListAdmits on DConfig.modules, for admitted and refused
// calls, from one thread and from several at once. Linked with the library's
// internals, so it needs no settings and writes no file.
//   zururedu_filter_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../median_collector.h"
#include "../workload.h"
#include "trace/dconfig.h"
#include "trace/module_filter.h"
#include "trace/setting_text.h"

namespace {
struct FilterCase {
    const char* name;
    const char* list;
    const char* module;
    bool admitted;
};

const FilterCase kCases[] = {
    {"admitted_listed", kListedModules, kModule, true},
    {"admitted_all", "all", kModule, true},
    {"refused_first_byte", kOtherModules, kModule, false},   // no entry begins with 'N'
    {"refused_scanned", kListedModules, "SECURITY", false},  // "SQL" begins with 'S'
};

const int kThreadCounts[] = {1, kWriterThreads};
constexpr double kMinSecondsPerRun = 0.1;

bool WithMemo(const char* module) { return TraceModulePasses(module); }
bool ScanOnly(const char* module) { return ModuleListAdmits(DConfig.modules, module); }

struct Way {
    const char* name;
    bool (*filter)(const char*);
};
const Way kWays[] = {{"memo", &WithMemo}, {"scan", &ScanOnly}};

std::string RunName(const FilterCase& c, int threads, const Way& way) {
    return std::string(c.name) + "/" + std::to_string(threads) + "_threads/" + way.name;
}

// Thread 0 writes the list before the run's start barrier; no thread writes it during the run.
void BM_Filter(benchmark::State& state, const FilterCase* c, const Way* way) {
    if (state.thread_index() == 0) {
        std::memset(DConfig.modules, 0, sizeof DConfig.modules);
        std::strcpy(DConfig.modules, c->list);
        if (way->filter(c->module) != c->admitted) state.SkipWithError("the filter answered wrongly");
    }
    for (auto _ : state) benchmark::DoNotOptimize(way->filter(c->module));
}

void RegisterRuns() {
    for (const FilterCase& c : kCases) {
        for (int threads : kThreadCounts) {
            for (const Way& way : kWays) {
                benchmark::RegisterBenchmark(RunName(c, threads, way).c_str(), BM_Filter, &c, &way)
                    ->Threads(threads)
                    ->UseRealTime()
                    ->MinTime(kMinSecondsPerRun)
                    ->Repetitions(kRepetitions);
            }
        }
    }
}

// Per case and thread count: the time of a call in each thread (the wall time
// per call over all threads, times the threads) with the memo and with the
// scan, and whether the memo pays.
bool PrintComparison(const std::map<std::string, double>& medians) {
    bool paysEverywhere = true;
    std::printf("\nMedians of the repetitions, wall time of a call in each thread, ns\n");
    std::printf("%-20s %8s %10s %10s %10s\n", "case", "threads", "memo", "scan", "memo/scan");
    for (const FilterCase& c : kCases) {
        for (int threads : kThreadCounts) {
            const double memo = Median(medians, RunName(c, threads, kWays[0])) * threads;
            const double scan = Median(medians, RunName(c, threads, kWays[1])) * threads;
            if (memo < 0 || scan <= 0) continue;  // filtered out of this run
            const bool pays = memo < scan;
            paysEverywhere = paysEverywhere && pays;
            std::printf("%-20s %8d %10.2f %10.2f %9.3fx  %s\n", c.name, threads, memo, scan, memo / scan,
                        pays ? "pays" : "does not pay");
        }
    }
    return paysEverywhere;
}
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterRuns();
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const bool pays = PrintComparison(collector.medians());
    benchmark::Shutdown();
    std::printf("\n%s\n", pays ? "the memo pays in every case" : "the memo does NOT pay in every case");
    return 0;
}
