// The benchmark program: the library against spdlog, glog, snprintf with fwrite and a bare fwrite,
// every contender writing its file into one scratch directory.
//   zururedu_bench [benchmark flags] [scratch dir]
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>

#include "allocation_probes.h"
#include "results_table.h"
#include "scaling.h"
#include "workload.h"
#include "zururedu_setup.h"

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Absolute: the library ignores a relative store directory and would read
    // the machine's own settings instead.
    const std::string scratch = std::filesystem::absolute(
        argc > 1 ? std::filesystem::path(argv[1]) : std::filesystem::temp_directory_path() / "zururedu-bench").string();
    SetScratchDir(scratch);
    std::printf("scratch directory: %s\n", scratch.c_str());
    SetUpZururedu();

    MedianCollector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    const bool timesMet = PrintResultsTable(collector.medians());
    const bool scalingMet = PrintScalingTable(collector.medians());
    const bool allocationsMet = PrintAllocationTable();
    benchmark::Shutdown();
    std::printf("\n%s\n", timesMet && scalingMet && allocationsMet ? "all targets met" : "some targets MISSED");
    return 0;
}
