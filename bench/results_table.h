// The medians of the timed runs, and the table of ratios and targets built from them.
#ifndef ZURUREDU_BENCH_RESULTS_TABLE_H
#define ZURUREDU_BENCH_RESULTS_TABLE_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Shows the usual console output and keeps each benchmark's median real time
// per call (per line across all threads for the threaded runs), in ns.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::map<std::string, double>& medians() const { return medians_; }

private:
    std::map<std::string, double> medians_;  // "group/contender" -> ns
};

// Prints the medians by group with their ratios to the group's spdlog
// contender and to the floor, then every target with its verdict. False when
// a target is missed.
bool PrintResultsTable(const std::map<std::string, double>& medians);

#endif  // ZURUREDU_BENCH_RESULTS_TABLE_H
