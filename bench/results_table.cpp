/*
 * Looks up medians by "group/contender" names and derives the printed figures from them. The first
 * pass walks the sorted map once per group and sets each time beside the group's reference and
 * floor; the second compares fixed pairs with their limits and alone decides the return value. A
 * median of -1 marks a benchmark that did not run, and both passes treat it as nothing to compare.
 */
#include "results_table.h"

#include <cstdio>

namespace {
struct Group {
    const char* name;
    const char* title;
    const char* reference;  // the spdlog contender the ratios are taken to
    const char* floor;      // null: no floor in this group
};

const Group kGroups[] = {
    {"line", "a trace line to the file, one thread", "spdlog_st", "floor"},
    {"line_8_threads", "8 threads writing lines to one file (per line)", "spdlog_mt", "floor"},
    {"refused", "calls refused by a filter", "spdlog", nullptr},
    {"dump", "a 256-byte dump with a title", "spdlog_to_hex", nullptr},
};

struct Target {
    const char* benchmark;
    const char* against;
    double atMost;  // the ratio benchmark / against
};

const Target kTargets[] = {
    {"line/zururedu", "line/spdlog_st", 0.4},
    {"line/zururedu", "line/spdlog_st", 0.3},
    {"line/zururedu", "line/spdlog_st", 0.25},
    {"line/zururedu_listed", "line/spdlog_st", 0.3},
    {"line/zururedu", "line/floor", 2.0},
    {"line_8_threads/zururedu", "line_8_threads/spdlog_mt", 0.5},
    {"refused/zururedu_level", "refused/spdlog", 0.5},
    {"refused/zururedu_module", "refused/spdlog", 3.0},
    {"refused/zururedu_macro", "refused/spdlog", 0.1},
    {"dump/zururedu", "dump/spdlog_to_hex", 0.5},
    {"dump/zururedu", "dump/spdlog_to_hex", 0.4},
};

void PrintRatio(double value, double reference) {
    // The blank is as wide as a printed ratio, 11 characters, so the columns stay aligned.
    if (value < 0 || reference <= 0) {
        std::printf(" %10s", "");
    } else {
        std::printf(" %9.3fx", value / reference);
    }
}
}  // namespace

bool PrintResultsTable(const std::map<std::string, double>& medians) {
    std::printf("\nMedians of the repetitions, real time per call in ns\n");
    std::printf("%-32s %12s %10s %10s\n", "benchmark", "ns", "x spdlog", "x floor");
    for (const Group& group : kGroups) {
        std::printf("-- %s\n", group.title);
        // The slash keeps "line/" from also matching names such as "line_8_threads/floor".
        const std::string prefix = std::string(group.name) + "/";
        const double reference = Median(medians, prefix + group.reference);
        const double floor = group.floor ? Median(medians, prefix + group.floor) : -1.0;
        for (const auto& [name, ns] : medians) {
            if (name.rfind(prefix, 0) != 0) continue;
            std::printf("%-32s %12.1f", name.c_str(), ns);
            PrintRatio(ns, reference);
            PrintRatio(ns, floor);
            std::printf("\n");
        }
    }

    bool allMet = true;
    std::printf("\nTargets\n");
    for (const Target& target : kTargets) {
        const double value = Median(medians, target.benchmark);
        const double against = Median(medians, target.against);
        // A skipped target leaves allMet as it is, so a run in which no pair is complete returns
        // true.
        if (value < 0 || against <= 0) continue;  // filtered out of this run
        const double ratio = value / against;
        const bool met = ratio <= target.atMost;
        allMet = allMet && met;
        std::printf("%-32s <= %-4g x %-26s %7.3fx  %s\n", target.benchmark, target.atMost,
                    target.against, ratio, met ? "met" : "MISSED");
    }
    return allMet;
}
