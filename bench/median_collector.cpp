/*
 * Stores median aggregates by benchmark name and passes every run on to the console.
 */
#include "median_collector.h"

void MedianCollector::ReportRuns(const std::vector<Run>& runs) {
    for (const Run& run : runs) {
        if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
            // function_name lacks the iteration, repetition and thread suffixes, so plain names
            // find it.
            medians_[run.run_name.function_name] = run.GetAdjustedRealTime();
        }
    }
    ConsoleReporter::ReportRuns(runs);
}

double Median(const std::map<std::string, double>& medians, const std::string& name) {
    auto it = medians.find(name);
    return it == medians.end() ? -1.0 : it->second;
}
