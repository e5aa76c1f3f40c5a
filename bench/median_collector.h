// A console reporter that also keeps each benchmark's median, for the tables
// the benchmark programs print after their runs.
#ifndef ZURUREDU_BENCH_MEDIAN_COLLECTOR_H
#define ZURUREDU_BENCH_MEDIAN_COLLECTOR_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>
#include <vector>

// Shows the usual console output and keeps each benchmark's median real time
// per call (per call across all threads for the threaded runs), in ns.
class MedianCollector : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override;
    const std::map<std::string, double>& medians() const { return medians_; }

private:
    std::map<std::string, double> medians_;  // benchmark name -> ns
};

// The median of `name`, or a negative value when it did not run.
double Median(const std::map<std::string, double>& medians, const std::string& name);

#endif  // ZURUREDU_BENCH_MEDIAN_COLLECTOR_H
