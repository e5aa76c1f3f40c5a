// spdlog: the same line through basic_logger_st and basic_logger_mt, its
// refused call, and the dump with spdlog::to_hex.
#include <benchmark/benchmark.h>
#include <spdlog/fmt/bin_to_hex.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <memory>

#include "allocation_probes.h"
#include "scaling.h"
#include "workload.h"

namespace {
// The header fields of a trace line: date and time to the millisecond (year,
// day, month), pid, thread id, the logger name as a 14-character module.
const char kPattern[] = "%Y/%d/%m %H:%M:%S.%e [%P,%t]%-14!n - %v";

template <class Sink>
std::shared_ptr<spdlog::logger> OpenLogger(const std::string& path) {
    auto logger = std::make_shared<spdlog::logger>(kModule, std::make_shared<Sink>(path, true));
    logger->set_pattern(kPattern);
    logger->set_level(spdlog::level::info);
    return logger;
}

void Line(spdlog::logger& logger) { logger.info(kFmtFormat, kByteCount, kPeer); }

void Dump(spdlog::logger& logger) {
    logger.info("{}:{:a}", kDumpTitle, spdlog::to_hex(DumpBytes(), DumpBytes() + kDumpLength, 16));
}

// One logger and one fresh file per run; thread 0 opens it before the run's
// start barrier and closes it after the stop barrier.
template <class Sink, void (*Call)(spdlog::logger&)>
void BM_Logger(benchmark::State& state) {
    static std::shared_ptr<spdlog::logger> logger;
    const std::string path = ScratchFile("spdlog.log");
    if (state.thread_index() == 0) logger = OpenLogger<Sink>(path);
    for (auto _ : state) Call(*logger);
    if (state.thread_index() == 0) {
        logger.reset();
        std::remove(path.c_str());
    }
}

void BM_Refused(benchmark::State& state) {
    auto logger = OpenLogger<spdlog::sinks::basic_file_sink_st>(ScratchFile("spdlog_refused.log"));
    logger->set_level(spdlog::level::warn);
    for (auto _ : state) Line(*logger);
}

using StSink = spdlog::sinks::basic_file_sink_st;
using MtSink = spdlog::sinks::basic_file_sink_mt;

BENCHMARK(BM_Logger<StSink, Line>)->Name("line/spdlog_st")->Iterations(kLinesPerRun)->Repetitions(kRepetitions);
const bool kMtLineRuns = RegisterLineRuns("spdlog_mt", &BM_Logger<MtSink, Line>);
BENCHMARK(BM_Refused)->Name("refused/spdlog")->Repetitions(kRepetitions);
BENCHMARK(BM_Logger<StSink, Dump>)->Name("dump/spdlog_to_hex")->Iterations(kDumpsPerRun)->Repetitions(kRepetitions);

spdlog::logger& ProbeLogger() {
    static auto logger = OpenLogger<StSink>(ScratchFile("spdlog_probe.log"));
    return *logger;
}
const AllocationProbe kLineProbe("line/spdlog_st", [] { Line(ProbeLogger()); }, kNoAllocationTarget);
const AllocationProbe kDumpProbe("dump/spdlog_to_hex", [] { Dump(ProbeLogger()); }, kNoAllocationTarget);
}  // namespace
