// The medians of the timed runs, and the table of ratios and targets built from them.
#ifndef ZURUREDU_BENCH_RESULTS_TABLE_H
#define ZURUREDU_BENCH_RESULTS_TABLE_H

#include <map>
#include <string>

#include "median_collector.h"

// Prints the medians by group with their ratios to the group's spdlog
// contender and to the floor, then every target with its verdict. False when
// a target is missed.
bool PrintResultsTable(const std::map<std::string, double>& medians);

#endif  // ZURUREDU_BENCH_RESULTS_TABLE_H
