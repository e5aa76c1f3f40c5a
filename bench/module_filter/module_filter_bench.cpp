// The module filter as the trace path calls it, TraceModulePasses on
// DConfig.modules, for admitted and refused calls, from one thread and from
// several at once. Linked with the library's internals, so it needs no
// settings and writes no file.
//   zururedu_filter_bench [benchmark flags]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "../median_collector.h"
#include "../workload.h"
#include "trace/dconfig.h"
#include "trace/module_filter.h"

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

std::string RunName(const FilterCase& c, int threads) {
    return std::string(c.name) + "/" + std::to_string(threads) + "_threads";
}

// Thread 0 writes the list before the run's start barrier; no thread writes it during the run.
void BM_Filter(benchmark::State& state, const FilterCase* c) {
    if (state.thread_index() == 0) {
        std::memset(DConfig.modules, 0, sizeof DConfig.modules);
        std::strcpy(DConfig.modules, c->list);
        if (TraceModulePasses(c->module) != c->admitted) state.SkipWithError("the filter answered wrongly");
    }
    for (auto _ : state) benchmark::DoNotOptimize(TraceModulePasses(c->module));
}

void RegisterRuns() {
    for (const FilterCase& c : kCases) {
        for (int threads : kThreadCounts) {
            benchmark::RegisterBenchmark(RunName(c, threads).c_str(), BM_Filter, &c)
                ->Threads(threads)
                ->UseRealTime()
                ->MinTime(kMinSecondsPerRun)
                ->Repetitions(kRepetitions);
        }
    }
}

// Per case: the time of a call in each thread (the wall time per call over
// all threads, times the threads) for every thread count.
void PrintTable(const std::map<std::string, double>& medians) {
    std::printf("\nMedians of the repetitions, wall time of a call in each thread, ns\n");
    std::printf("%-20s", "case");
    for (int threads : kThreadCounts) std::printf(" %8d thr", threads);
    std::printf("\n");
    for (const FilterCase& c : kCases) {
        std::printf("%-20s", c.name);
        for (int threads : kThreadCounts) {
            const double ns = Median(medians, RunName(c, threads));
            if (ns < 0) {
                std::printf(" %12s", "");
            } else {
                std::printf(" %12.2f", ns * threads);
            }
        }
        std::printf("\n");
    }
}
}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RegisterRuns();
    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    PrintTable(collector.medians());
    benchmark::Shutdown();
    return 0;
}
