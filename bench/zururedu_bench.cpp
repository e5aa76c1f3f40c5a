// The library's calls: a trace line, refused calls, a dump.
#include <benchmark/benchmark.h>

#include <cstring>

#include "allocation_probes.h"
#include "workload.h"
#include "zururedu.h"
#include "zururedu_setup.h"

namespace {
void TraceLine() { DebugMessage(kModule, kLevel, kFormat, kByteCount, kPeer); }

void DumpBuffer() { debug_dump_buffer(kModule, kLevel, kDumpTitle, DumpBytes(), kDumpLength, 0); }

void BM_Line(benchmark::State& state) {
    if (state.thread_index() == 0) EmptyFile(ZururuduTraceFile());
    for (auto _ : state) TraceLine();
}

// The settings of one refused-call run, changed in DConfig as a reload would
// change them (the benchmark is single-threaded then) and restored afterwards.
class RefusingSettings {
public:
    RefusingSettings(uint32_t level, const char* modules) : level_(DConfig.level) {
        std::strcpy(modules_, DConfig.modules);
        DConfig.level = level;
        std::strcpy(DConfig.modules, modules);
    }
    ~RefusingSettings() {
        DConfig.level = level_;
        std::strcpy(DConfig.modules, modules_);
    }

private:
    uint32_t level_;
    char modules_[sizeof DConfig.modules];
};

void BM_RefusedByLevel(benchmark::State& state) {
    RefusingSettings refusing(ZURUREDU_LEVEL_WARNING, "all");
    for (auto _ : state) TraceLine();
}

// The inline gate of the public header in front of the same call.
void BM_RefusedByLevelInline(benchmark::State& state) {
    RefusingSettings refusing(ZURUREDU_LEVEL_WARNING, "all");
    for (auto _ : state) ZURUREDU_TRACE(kModule, kLevel, kFormat, kByteCount, kPeer);
}

void BM_RefusedByModule(benchmark::State& state) {
    RefusingSettings refusing(ZURUREDU_LEVEL_VERBOSE, kOtherModules);
    for (auto _ : state) TraceLine();
}

void BM_Dump(benchmark::State& state) {
    EmptyFile(ZururuduTraceFile());
    for (auto _ : state) DumpBuffer();
}

BENCHMARK(BM_Line)->Name("line/zururedu")->Iterations(kLinesPerRun)->Repetitions(kRepetitions);
BENCHMARK(BM_Line)
    ->Name("line_8_threads/zururedu")
    ->Threads(kWriterThreads)
    ->UseRealTime()
    ->Iterations(kLinesPerWriterThread)
    ->Repetitions(kRepetitions);
BENCHMARK(BM_RefusedByLevel)->Name("refused/zururedu_level")->Repetitions(kRepetitions);
BENCHMARK(BM_RefusedByLevelInline)->Name("refused/zururedu_macro")->Repetitions(kRepetitions);
BENCHMARK(BM_RefusedByModule)->Name("refused/zururedu_module")->Repetitions(kRepetitions);
BENCHMARK(BM_Dump)->Name("dump/zururedu")->Iterations(kDumpsPerRun)->Repetitions(kRepetitions);

const AllocationProbe kLineProbe("line/zururedu", &TraceLine, 0);
const AllocationProbe kDumpProbe("dump/zururedu", &DumpBuffer, 1);
}  // namespace
