// The scaling runs: contenders writing the same line from 1 to 16 threads into
// one file each, and the table of lines per second with its targets.
#ifndef ZURUREDU_BENCH_SCALING_H
#define ZURUREDU_BENCH_SCALING_H

#include <benchmark/benchmark.h>

#include <map>
#include <string>

// The group of the runs with `threads` writers: "line" for one, else "line_<threads>_threads".
std::string LineGroup(int threads);

// Registers `run` as "<LineGroup(n)>/<contender>" for every n of
// kScalingThreads (n threads, kLinesPerRun / n lines each, wall time, every
// repetition) and adds `contender` to the scaling table. Called at static
// initialisation; thread 0 of `run` prepares its file before the start barrier.
bool RegisterLineRuns(const char* contender, void (*run)(benchmark::State&));

// Prints millions of lines per second per thread count and contender, then
// the scaling targets with their verdicts. False when a target is missed.
bool PrintScalingTable(const std::map<std::string, double>& medians);

#endif  // ZURUREDU_BENCH_SCALING_H
